// tests/core/mutex_test.cpp: Mutex is recursive for its owner and excludes every other thread, favoured or not.
#include "core/mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "host/system/system.h"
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

// Plain and favoured alike, entries by Lock and by a guard nest: another thread gets in only once
// the owner has left every one.
TEST(Mutex, RecursiveForOwnerAndExcludesOthersUntilFullyLeft) {
    for (const bool favour : {false, true}) {
        SCOPED_TRACE(favour ? "favoured" : "plain");
        Mutex lock("TestMutex");
        if (favour) lock.FavourThisThread();
        ASSERT_TRUE(lock.Lock());
        ASSERT_TRUE(lock.Lock());  // a second entry by the owner must not block

        Contender c{&lock};
        CThread other;
        {
            MutexGuard third(lock);
            ASSERT_TRUE(other.Start(TakeLock, &c, kThreadPriorityNormal));
            GiveContenderTime(c);
            EXPECT_FALSE(c.acquired);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(c.acquired);

        lock.Unlock();  // still held once
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(c.acquired);

        lock.Unlock();
        other.Wait();
        EXPECT_TRUE(c.acquired);
    }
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

// The favoured thread enters without an atomic instruction; every other thread announces itself and
// waits for it. Both sides, each entering twice, must never be inside at once and lose no update.
TEST(Mutex, FavouredThreadAndOthersExcludeEachOther) {
    Mutex lock("Favoured");
    EXPECT_EQ(lock.FavourThisThread(), SystemLock_ProcessBarrierReady());
    constexpr int kRounds = 4000;
    constexpr int kOthers = 3;
    int counter = 0;  // plain: only the lock keeps the increments whole
    std::atomic<int> inside{0}, overlaps{0};
    auto round = [&] {
        lock.Lock();
        lock.Lock();
        if (inside.fetch_add(1) != 0) ++overlaps;
        ++counter;
        inside.fetch_sub(1);
        lock.Unlock();
        lock.Unlock();
    };
    std::vector<std::thread> others;
    for (int t = 0; t < kOthers; ++t)
        others.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) round();
        });
    for (int i = 0; i < kRounds * 4; ++i) round();
    for (std::thread& t : others) t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(counter, kRounds * (4 + kOthers));
}

// Hand-over in both directions, by states: an other thread waits for the favoured thread's hold,
// then holds while the favoured thread asks, which then waits and sees what was written meanwhile.
TEST(Mutex, FavouredThreadWaitsForAnOtherHolder) {
    Mutex lock("Favoured");
    lock.FavourThisThread();
    std::atomic<int> phase{0};
    std::atomic<bool> favouredAsking{false};
    int written = 0;
    lock.Lock();
    std::thread other([&] {
        phase = 1;
        lock.Lock();
        phase = 2;
        while (!favouredAsking) std::this_thread::yield();
        written = 42;
        phase = 3;
        lock.Unlock();
    });
    while (phase != 1) std::this_thread::yield();
    EXPECT_EQ(phase.load(), 1);  // cannot get past the favoured thread's hold
    lock.Unlock();
    while (phase != 2) std::this_thread::yield();
    favouredAsking = true;
    lock.Lock();
    EXPECT_EQ(phase.load(), 3);
    EXPECT_EQ(written, 42);
    other.join();
    // Entered through the section now: nested entries by Lock and a guard keep a contender out
    // until the last is left.
    Contender c{&lock};
    CThread contender;
    {
        MutexGuard nested(lock);
        lock.Lock();
        ASSERT_TRUE(contender.Start(TakeLock, &c, kThreadPriorityNormal));
        GiveContenderTime(c);
        EXPECT_FALSE(c.acquired);
        lock.Unlock();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(c.acquired);
    lock.Unlock();
    contender.Wait();
    EXPECT_TRUE(c.acquired);
}

// The favoured thread's first-entry way in: only its first entry takes it (a nested one, or any
// other thread, is turned away with nothing taken); it excludes other threads as Lock does, and
// when an other thread holds the lock it reports that, backs off and waits. Rounds by both ways
// on the favoured thread against others must never overlap.
TEST(Mutex, FavouredFirstEntryIsOnlyTheFavouredThreadsFirstAndExcludesOthers) {
    using Entry = Mutex::FavouredFirst;
    Mutex lock("FavouredFirst");
    if (!lock.FavourThisThread()) GTEST_SKIP() << "no process-wide barrier";
    ASSERT_EQ(lock.LockFavouredFirst(), Entry::In);
    EXPECT_EQ(lock.LockFavouredFirst(), Entry::Declined);
    {
        MutexGuard nested(lock);
        EXPECT_EQ(lock.LockFavouredFirst(), Entry::Declined);
    }
    Contender c{&lock};
    CThread contender;
    ASSERT_TRUE(contender.Start(TakeLock, &c, kThreadPriorityNormal));
    GiveContenderTime(c);
    EXPECT_FALSE(c.acquired);
    lock.UnlockFavouredFirst(Entry::In);
    contender.Wait();
    EXPECT_TRUE(c.acquired);
    Entry fromOther = Entry::In;
    std::thread([&] { fromOther = lock.LockFavouredFirst(); }).join();
    EXPECT_EQ(fromOther, Entry::Declined);

    // An other thread in: the favoured thread is told, backs off and gets in once it has left.
    std::atomic<int> phase{0};
    int written = 0;
    std::thread holder([&] {
        lock.Lock();
        phase = 1;
        while (phase != 2) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        written = 42;
        lock.Unlock();
    });
    while (phase != 1) std::this_thread::yield();
    const Entry contended = lock.LockFavouredFirst();
    EXPECT_EQ(contended, Entry::Contended);
    phase = 2;
    if (contended == Entry::Contended) lock.BackOffFavouredFirst();
    EXPECT_EQ(written, 42);
    lock.UnlockFavouredFirst(contended);
    holder.join();

    constexpr int kRounds = 4000;
    constexpr int kOthers = 3;
    int counter = 0;  // plain: only the lock keeps the increments whole
    std::atomic<int> inside{0}, overlaps{0};
    auto work = [&] {
        if (inside.fetch_add(1) != 0) ++overlaps;
        ++counter;
        inside.fetch_sub(1);
    };
    std::vector<std::thread> others;
    for (int t = 0; t < kOthers; ++t)
        others.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                MutexGuard guard(lock);
                work();
            }
        });
    for (int i = 0; i < kRounds * 4; ++i) {
        const Entry entry = lock.LockFavouredFirst();
        ASSERT_NE(entry, Entry::Declined);
        if (entry == Entry::Contended) lock.BackOffFavouredFirst();
        work();
        lock.UnlockFavouredFirst(entry);
    }
    for (std::thread& t : others) t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(counter, kRounds * (4 + kOthers));
}
