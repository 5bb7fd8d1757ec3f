// tests/host/system_library_test.cpp: a system library and its entry points loaded on first use.
#include <gtest/gtest.h>

#include "host/system/system_library.h"

namespace {

TEST(SystemLibrary, FillsEverySlotOrSaysWhichPartIsMissing) {
    void* version = nullptr;
    void* missing = nullptr;
    // Pairs an entry point's name with the address of the pointer to fill.
    const SystemLibrarySymbol found[] = {{"zlibVersion", &version}};
    // An empty string means success.
    EXPECT_EQ(SystemLibrary_Load("libz.so.1", found, 1), "");
    EXPECT_NE(version, nullptr);

    const SystemLibrarySymbol lacking[] = {{"zlibVersion", &version}, {"no_such_entry_point", &missing}};
    EXPECT_EQ(SystemLibrary_Load("libz.so.1", lacking, 2), "libz.so.1 has no no_such_entry_point");

    const std::string why = SystemLibrary_Load("libno-such-library.so.9", found, 1);
    // rfind from position 0 is a starts-with test. What follows the colon is the system loader's
    // own wording.
    EXPECT_EQ(why.rfind("libno-such-library.so.9 cannot be loaded: ", 0), 0u) << why;
}

}  // namespace
