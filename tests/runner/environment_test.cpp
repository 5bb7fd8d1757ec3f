// tests/runner/environment_test.cpp: environment lookup.
#include "runner/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/memory_manager.h"

// The lookup must return the variable's UTF-8 bytes unchanged in a block the memory manager owns
// and the caller frees, or null for an unset, empty or null name.
TEST(Environment, LookupGivesUtf8CopyOrNull) {
    const char* kValue = "caf\xC3\xA9 \xE2\x9C\x93";  // "café ✓"
    ASSERT_EQ(setenv("RUNNER_TEST_ENV", kValue, 1), 0);
    unsetenv("RUNNER_TEST_UNSET");

    char* value = Platform_GetEnvUTF8("RUNNER_TEST_ENV");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, kValue);
    EXPECT_TRUE(MemoryManager_Owns(value));
    MemoryManager_Free(value);

    // The cast gives the list one element type; a bare nullptr would not deduce to const char*.
    for (const char* name : {"RUNNER_TEST_UNSET", "", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(Platform_GetEnvUTF8(name), nullptr);
    }

    ASSERT_EQ(setenv("RUNNER_TEST_ENV", "", 1), 0);  // set but empty is a value, not none
    value = Platform_GetEnvUTF8("RUNNER_TEST_ENV");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "");
    MemoryManager_Free(value);
    unsetenv("RUNNER_TEST_ENV");
}
