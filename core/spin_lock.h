// core/spin_lock.h: a small non-recursive lock for short holds: one atomic instruction to take, a plain store to leave.
#pragma once

#include <atomic>
#include <cassert>
#include <thread>

// For data touched by every allocation: taking a free lock is one compare-and-swap, leaving is a
// release store, and nothing is called. A thread that finds it held spins a little, then yields
// until it is free; no thread ever sleeps on it, so leaving needs no wake-up. Meant for holds of a
// few dozen instructions; a holder must not take it again.
class CSpinLock {
public:
    constexpr CSpinLock() = default;
    CSpinLock(const CSpinLock&) = delete;
    CSpinLock& operator=(const CSpinLock&) = delete;

    void Lock() {
        const void* me = ThreadTag();
        assert(owner.load(std::memory_order_relaxed) != me && "CSpinLock is not recursive");
        const void* expected = nullptr;
        if (__builtin_expect(owner.compare_exchange_strong(expected, me, std::memory_order_acquire, std::memory_order_relaxed), 1)) return;
        LockContended(me);
    }
    void Unlock() {
        assert(HeldByThisThread() && "CSpinLock left by a thread that does not hold it");
        owner.store(nullptr, std::memory_order_release);
    }
    bool HeldByThisThread() const { return owner.load(std::memory_order_relaxed) == ThreadTag(); }

private:
    // The holder's tag: one address per live thread, null while free.
    std::atomic<const void*> owner{nullptr};

    static const void* ThreadTag() {
        static thread_local const char tag = 0;
        return &tag;
    }

    static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }

    __attribute__((noinline)) void LockContended(const void* me) {
        // Spinning covers the usual hold of a few dozen instructions; past that the holder may have
        // been preempted, and this thread gives its processor away until the lock is free.
        constexpr int kSpins = 128;
        for (int round = 0;; ++round) {
            if (owner.load(std::memory_order_relaxed) == nullptr) {
                const void* expected = nullptr;
                if (owner.compare_exchange_weak(expected, me, std::memory_order_acquire, std::memory_order_relaxed)) return;
            }
            if (round < kSpins) {
                Pause();
            } else {
                std::this_thread::yield();
            }
        }
    }
};

// Holds a CSpinLock for one scope.
class SpinLockGuard {
public:
    explicit SpinLockGuard(CSpinLock& l) : lock(l) { lock.Lock(); }
    ~SpinLockGuard() { lock.Unlock(); }
    SpinLockGuard(const SpinLockGuard&) = delete;
    SpinLockGuard& operator=(const SpinLockGuard&) = delete;

private:
    CSpinLock& lock;
};
