// core/mutex.h: the engine's named lock (a recursive critical section).
#pragma once

#include <cassert>

struct SystemLock;
// The host's lock calls (host/system/system.h), named here so that taking a Mutex is one call.
void SystemLock_Enter(SystemLock* lock);
void SystemLock_Leave(SystemLock* lock);

class Mutex {
public:
    Mutex() = default;
    explicit Mutex(const char* name) { Init(name); }
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Creates the section; the name is not stored. A second Init keeps the existing section.
    void Init(const char* name);
    // Recursive: the owning thread may enter again and leaves once per entry. Always true.
    bool Lock() {
        assert(section && "Mutex used before Init");
        SystemLock_Enter(section);
        return true;
    }
    void Unlock() {
        assert(section && "Mutex used before Init");
        SystemLock_Leave(section);
    }
    bool IsInitialised() const { return section != nullptr; }

private:
    SystemLock* section = nullptr;  // owned
};

// Holds a Mutex for one scope.
class MutexGuard {
public:
    explicit MutexGuard(Mutex& m) : mutex(m) { mutex.Lock(); }
    ~MutexGuard() { mutex.Unlock(); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    Mutex& mutex;
};
