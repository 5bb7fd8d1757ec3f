// core/mutex.h: the engine's named lock (a recursive critical section).
#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>

struct SystemLock;
// The host's lock calls (host/system/system.h), named here so that taking a Mutex is one call.
void SystemLock_Enter(SystemLock* lock);
void SystemLock_Leave(SystemLock* lock);
void SystemLock_ProcessBarrier();

// One address per live thread: the lock tells its holders apart by it.
inline const void* Mutex_ThreadTag() {
    static thread_local const char tag = 0;
    return &tag;
}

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
        LockTelling();
        return true;
    }
    void Unlock() { UnlockAs(favoured == Mutex_ThreadTag()); }
    // Lock, telling whether the caller is the favoured thread; UnlockAs leaves with that answer, so
    // a scope that holds the lock asks for its thread once. A thread is favoured or not for the
    // lock's whole life, so the answer holds until the matching leave.
    bool LockTelling() {
        assert(section && "Mutex used before Init");
        if (!favoured) {
            SystemLock_Enter(section);
            return false;
        }
        if (favoured == Mutex_ThreadTag()) {
            FavouredLock();
            return true;
        }
        OtherLock();
        return false;
    }
    void UnlockAs(bool favouredThread) {
        assert(section && "Mutex used before Init");
        if (favouredThread) {
            FavouredUnlock();
        } else if (!favoured) {
            SystemLock_Leave(section);
        } else {
            OtherUnlock();
        }
    }
    bool IsInitialised() const { return section != nullptr; }

    // For a lock that one thread takes all the time and others seldom: from now on the calling
    // thread enters without an atomic instruction while no other thread is in or waiting, and every
    // other thread pays a process-wide memory barrier per first entry instead. Call it before any
    // other thread can use the lock. False, and nothing changes, when the system has no such barrier.
    bool FavourThisThread();

private:
    SystemLock* section = nullptr;  // owned

    // The favoured thread's side: a flag it raises and then checks for other threads. An other
    // thread announces itself, makes the favoured thread's raised flag visible with the barrier, and
    // waits for it to drop before it takes the section. The favoured thread backs off to the section
    // whenever an other thread is in or waiting.
    const void* favoured = nullptr;
    // The favoured thread's entries without the section; other threads only ask whether it is 0.
    std::atomic<uint32_t> favouredInside{0};
    std::atomic<uint32_t> othersIn{0};  // other threads between their entry and their exit
    int32_t favouredSectionDepth = 0;   // its entries while it holds the section
    std::atomic<const void*> sectionOwner{nullptr};  // the other thread holding the section
    int32_t sectionDepth = 0;                         // that thread's entries

    void FavouredLock() {
        // Only this thread writes the count, so a plain read and write of it suffice.
        const uint32_t depth = favouredInside.load(std::memory_order_relaxed);
        if (depth != 0) {
            favouredInside.store(depth + 1, std::memory_order_relaxed);
            return;
        }
        if (favouredSectionDepth > 0) {
            ++favouredSectionDepth;
            return;
        }
        favouredInside.store(1, std::memory_order_relaxed);
        // Only the compiler is kept from moving the check above the flag: the processor's side is
        // the barrier the other thread runs.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (othersIn.load(std::memory_order_acquire) == 0) return;
        FavouredBackOff();
    }
    void FavouredUnlock() {
        const uint32_t depth = favouredInside.load(std::memory_order_relaxed);
        if (depth > 1) {
            favouredInside.store(depth - 1, std::memory_order_relaxed);
        } else if (depth == 1) {
            favouredInside.store(0, std::memory_order_release);
            if (othersIn.load(std::memory_order_relaxed) != 0) favouredInside.notify_all();
        } else if (--favouredSectionDepth == 0) {
            SystemLock_Leave(section);
        }
    }
    void FavouredBackOff();
    void OtherLock();
    void OtherUnlock();
};

// Holds a Mutex for one scope.
class MutexGuard {
public:
    explicit MutexGuard(Mutex& m) : mutex(m), favouredThread(m.LockTelling()) {}
    ~MutexGuard() { mutex.UnlockAs(favouredThread); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    Mutex& mutex;
    const bool favouredThread;
};
