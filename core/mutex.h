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
        // The favoured thread is asked for first: it takes nearly every entry of a favoured lock.
        if (favoured == Mutex_ThreadTag()) {
            FavouredLock();
            return true;
        }
        if (!favoured) {
            SystemLock_Enter(section);
            return false;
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

    // The favoured thread's entry while it holds none, for a scope whose usual path makes no call:
    // it skips the thread test's other branches and the recursion count's, and needs nothing kept
    // across the scope. Declined: nothing is taken (an other thread, or a nested entry), lock as
    // usual. In: entered without the section. Contended: entered with the flag raised while an
    // other thread is in or waiting; BackOffFavouredFirst must follow before anything guarded is
    // touched. Either entry leaves with UnlockFavouredFirst, and whatever the scope takes inside
    // it is left inside it.
    enum class FavouredFirst : uint8_t { Declined, In, Contended };
    FavouredFirst LockFavouredFirst() {
        assert(section && "Mutex used before Init");
        if (favoured != Mutex_ThreadTag() || favouredDepth != 0) return FavouredFirst::Declined;
        favouredDepth = 1;
        return RaiseFlag() ? FavouredFirst::In : FavouredFirst::Contended;
    }
    void BackOffFavouredFirst() { FavouredBackOff(); }
    // UnlockFavouredFirst after an In entry, leaving the wake of a waiting thread to the caller:
    // true when one waits, and WakeWaiting must follow. A scope that calls nothing else can then
    // end in that call alone.
    bool UnlockFavouredFirstIn() {
        assert(favouredDepth == 1 && "UnlockFavouredFirstIn without its LockFavouredFirst");
        favouredDepth = 0;
        favouredInside.store(0, std::memory_order_release);
        return othersIn.load(std::memory_order_relaxed) != 0;
    }
    void WakeWaiting() { WakeOthers(); }
    // entry: what LockFavouredFirst answered. Entries nested inside never back off, so the way in
    // is still the way out.
    void UnlockFavouredFirst(FavouredFirst entry) {
        assert(favouredDepth == 1 && entry != FavouredFirst::Declined && "UnlockFavouredFirst without its LockFavouredFirst");
        favouredDepth = 0;
        if (entry == FavouredFirst::In) {
            DropFlag();
        } else {
            SystemLock_Leave(section);
        }
    }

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
    // The favoured thread's entries, with or without the section: only it reads or writes the count,
    // and only its first entry and last leave touch anything else.
    int32_t favouredDepth = 0;
    // 1 while the favoured thread is in without the section; other threads only ask whether it is 0.
    std::atomic<uint32_t> favouredInside{0};
    std::atomic<uint32_t> othersIn{0};  // other threads between their entry and their exit
    std::atomic<const void*> sectionOwner{nullptr};  // the other thread holding the section
    int32_t sectionDepth = 0;                         // that thread's entries

    void FavouredLock() {
        if (favouredDepth++ == 0 && !RaiseFlag()) FavouredBackOff();
    }
    void FavouredUnlock() {
        if (--favouredDepth == 0) LeaveFavoured();
    }
    // The first entry's side of the protocol (the count is already 1): false when an other thread
    // is in or waiting, and the thread must back off.
    bool RaiseFlag() {
        favouredInside.store(1, std::memory_order_relaxed);
        // Only the compiler is kept from moving the check above the flag: the processor's side is
        // the barrier the other thread runs.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        return othersIn.load(std::memory_order_acquire) == 0;
    }
    // The last leave's: its own flag tells how the thread got in (raised: without the section).
    void LeaveFavoured() {
        if (favouredInside.load(std::memory_order_relaxed) != 0) {
            DropFlag();
        } else {
            SystemLock_Leave(section);
        }
    }
    void DropFlag() {
        favouredInside.store(0, std::memory_order_release);
        if (othersIn.load(std::memory_order_relaxed) != 0) WakeOthers();
    }
    void FavouredBackOff();
    void WakeOthers();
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
