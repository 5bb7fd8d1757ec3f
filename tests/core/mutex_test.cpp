// tests/core/mutex_test.cpp: Mutex is recursive for its owner and excludes every other thread.
#include "core/mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "runner/thread.h"

namespace {
struct Contender {
    Mutex* lock;
    std::atomic<bool> trying{false};
    std::atomic<bool> acquired{false};
};

int32_t TakeLock(CThread* thread) {
    auto* c = static_cast<Contender*>(thread->UserData());
    c->trying = true;
    c->lock->Lock();
    c->acquired = true;
    c->lock->Unlock();
    return 0;
}

void GiveContenderTime(const Contender& c) {
    while (!c.trying) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}
}  // namespace

TEST(Mutex, RecursiveForOwnerAndExcludesOthersUntilFullyLeft) {
    Mutex lock("TestMutex");
    ASSERT_TRUE(lock.Lock());
    ASSERT_TRUE(lock.Lock());  // a second entry by the owner must not block

    Contender c{&lock};
    CThread other;
    ASSERT_TRUE(other.Start(TakeLock, &c, kThreadPriorityNormal));
    GiveContenderTime(c);
    EXPECT_FALSE(c.acquired);

    lock.Unlock();  // still held once
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(c.acquired);

    lock.Unlock();
    other.Wait();
    EXPECT_TRUE(c.acquired);
}

TEST(Mutex, InitOnAnExistingObjectKeepsOneSection) {
    Mutex lock;
    EXPECT_FALSE(lock.IsInitialised());
    lock.Init("First");
    lock.Lock();
    lock.Init("Second");  // must not replace the held section
    Contender c{&lock};
    CThread other;
    ASSERT_TRUE(other.Start(TakeLock, &c, kThreadPriorityNormal));
    GiveContenderTime(c);
    EXPECT_FALSE(c.acquired);
    lock.Unlock();
    other.Wait();
    EXPECT_TRUE(c.acquired);
}
