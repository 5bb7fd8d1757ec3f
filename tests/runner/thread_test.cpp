// tests/runner/thread_test.cpp: CThread start, stop request, join, priority kinds and failures.
#include "runner/thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {
struct LoopState {
    std::atomic<int> rounds{0};
    std::atomic<bool> returned{false};
};

// Loops until asked to stop, the way the keep-alive and mixer threads do.
int32_t LoopUntilStopped(CThread* thread) {
    auto* s = static_cast<LoopState*>(thread->UserData());
    while (!thread->StopRequested()) {
        ++s->rounds;
        std::this_thread::yield();
    }
    s->returned = true;
    return 42;
}

int32_t RecordNice(CThread* thread) {
    errno = 0;
    *static_cast<int*>(thread->UserData()) = getpriority(PRIO_PROCESS, id_t(gettid()));
    return 7;
}
}  // namespace

TEST(Thread, RunsUntilStopRequestThenJoins) {
    LoopState s;
    CThread thread;
    EXPECT_FALSE(thread.IsRunning());
    ASSERT_TRUE(thread.Start(LoopUntilStopped, &s, kThreadPriorityNormal));
    while (s.rounds < 3) std::this_thread::yield();
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(s.returned);

    thread.Stop();
    EXPECT_TRUE(s.returned);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.ExitCode(), 42);
    EXPECT_EQ(thread.LastError(), 0u);
    thread.Stop();  // a second stop or wait on a joined thread returns at once
    thread.Wait();
}

TEST(Thread, DeletingTheOwnerStopsAndJoinsTheThread) {
    LoopState s;
    {
        CThread thread;
        ASSERT_TRUE(thread.Start(LoopUntilStopped, &s, kThreadPriorityTimeCritical));
        while (s.rounds < 1) std::this_thread::yield();
    }
    EXPECT_TRUE(s.returned);
}

TEST(Thread, StartWhileNotJoinedIsRefusedAndRestartAfterStopRuns) {
    LoopState first, second;
    CThread thread;
    ASSERT_TRUE(thread.Start(LoopUntilStopped, &first, kThreadPriorityNormal));
    EXPECT_FALSE(thread.Start(LoopUntilStopped, &second, kThreadPriorityNormal));
    EXPECT_EQ(thread.LastError(), uint32_t(EBUSY));
    EXPECT_EQ(thread.UserData(), &first);
    thread.Stop();

    // The earlier stop request must not end the new run at once.
    ASSERT_TRUE(thread.Start(LoopUntilStopped, &second, kThreadPriorityNormal));
    while (second.rounds < 3 && !second.returned) std::this_thread::yield();
    EXPECT_FALSE(second.returned);
    thread.Stop();
    EXPECT_TRUE(second.returned);
}

TEST(Thread, PriorityKinds) {
    errno = 0;
    const int ownNice = getpriority(PRIO_PROCESS, id_t(gettid()));
    struct Case { int kind; bool mayDiffer; };
    // Below normal must lower the priority unless it is at the floor already; time-critical may be
    // refused without privileges; other kinds keep the default.
    const Case cases[] = {{kThreadPriorityBelowNormal, true}, {kThreadPriorityNormal, false},
                          {kThreadPriorityTimeCritical, true}, {3, false}, {-1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        int nice = 1000;
        CThread thread;
        ASSERT_TRUE(thread.Start(RecordNice, &nice, c.kind));
        thread.Wait();
        EXPECT_EQ(thread.ExitCode(), 7);
        if (!c.mayDiffer) {
            EXPECT_EQ(nice, ownNice);
        } else if (c.kind == kThreadPriorityBelowNormal) {
            if (ownNice < 19) {
                EXPECT_GT(nice, ownNice);
            }
        } else {
            EXPECT_LE(nice, ownNice);
        }
    }
}
