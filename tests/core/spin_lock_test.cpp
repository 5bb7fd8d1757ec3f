// tests/core/spin_lock_test.cpp: CSpinLock excludes every other thread and knows its holder.
#include "core/spin_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(SpinLock, ExcludesOtherThreadsAndKnowsItsHolder) {
    CSpinLock lock;
    EXPECT_FALSE(lock.HeldByThisThread());
    // A plain counter: any two threads inside at once lose increments.
    int64_t counter = 0;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::atomic<int> ready{0};
    std::atomic<bool> heldSeenByOther{false};
    std::vector<std::thread> threads;
    lock.Lock();  // every thread queues behind the holder before the first round
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            ready.fetch_add(1);
            if (lock.HeldByThisThread()) heldSeenByOther = true;
            for (int i = 0; i < kRounds; ++i) {
                lock.Lock();
                int64_t seen = counter;
                std::atomic_signal_fence(std::memory_order_seq_cst);
                counter = seen + 1;
                lock.Unlock();
            }
        });
    }
    while (ready.load() < kThreads) std::this_thread::yield();
    EXPECT_TRUE(lock.HeldByThisThread());
    lock.Unlock();
    EXPECT_FALSE(lock.HeldByThisThread());
    for (std::thread& t : threads) t.join();
    EXPECT_FALSE(heldSeenByOther);
    EXPECT_EQ(counter, int64_t(kThreads) * kRounds);
}
