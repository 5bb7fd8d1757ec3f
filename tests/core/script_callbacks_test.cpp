// tests/core/script_callbacks_test.cpp: the per-frame drain with no queue leaves its lock free.
#include "core/script_callbacks.h"

#include <gtest/gtest.h>

#include "core/mutex.h"
#include "runner/thread.h"

namespace {
int32_t TakeAndLeave(CThread*) {
    MutexGuard guard(ScriptCallbacks_Lock());
    return 1;
}
}  // namespace

TEST(ScriptCallbacks, DrainWithoutQueueReleasesItsLock) {
    RunQueuedScriptCallbacks();
    RunQueuedScriptCallbacks();
    // Another thread can take the lock (a leaked entry would hang here until the test times out).
    CThread other;
    ASSERT_TRUE(other.Start(TakeAndLeave, nullptr, kThreadPriorityNormal));
    other.Wait();
    EXPECT_EQ(other.ExitCode(), 1);
}
