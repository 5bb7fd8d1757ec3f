// tests/library/buffers/buffer_files_test.cpp: a buffer's save and load through the save area, its base64 text and its digests.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/buffers/buffer_standard.h"
#include "tests/library/temp_root.h"

namespace {

// These tests use Buffer_Standard directly, without the buffer table, to check file access, base64
// and digests. Holding makes a buffer exactly as long as its bytes, Bytes reads the whole block
// back, and TakeText takes the text that an operation left in an out value. TempRoot supplies the
// save area and the bundle, so the order in which Load searches them can be seen from the contents
// that come back.
std::string Bytes(const IBuffer& b) { return std::string(reinterpret_cast<const char*>(b.data), size_t(b.size)); }

std::unique_ptr<Buffer_Standard> Holding(const std::string& bytes, int32_t type) {
    auto b = std::make_unique<Buffer_Standard>(int32_t(bytes.size()), type, 1);
    std::memcpy(b->data, bytes.data(), bytes.size());
    return b;
}

// The out value's text, released.
std::string TakeText(RValue* v) {
    std::string text = v->Kind() == kKindString && RValue_StringText(v) ? RValue_StringText(v) : "<none>";
    RValue_FreeIfNeeded(v);
    // Resetting the value after its text is released lets one out value serve several calls
    // without being freed twice.
    RValue_SetUndefined(v);
    return text;
}

using BufferFiles = TempRoot;

TEST_F(BufferFiles, SaveAndLoadThroughTheSaveArea) {
    auto b = Holding("hello world", buffer_fixed);
    // Offset 6 and length 5 cut "world" out of "hello world". The missing folder is created on the
    // way.
    EXPECT_TRUE(b->Save("dir/part.bin", 6, 5));
    EXPECT_TRUE(b->Save("whole.bin", 0, -1));
    // An absolute path outside the save area is refused. The next call discards any message this
    // raised.
    EXPECT_FALSE(b->Save("/etc/m14-refused.bin", 0, -1));
    TakeFatal();

    Buffer_Standard loaded;
    ASSERT_TRUE(loaded.Load("dir/part.bin", 0, -1, 0));
    // The buffer takes the grow kind from the load, whatever it was before.
    EXPECT_EQ(loaded.type, buffer_grow);
    EXPECT_EQ(Bytes(loaded), "world");

    // The save area wins over the bundle; the bundle serves what the save area lacks.
    WriteText(Bundle + "whole.bin", "shipped");
    WriteText(Bundle + "only.bin", "shipped");
    Buffer_Standard fromSave, fromBundle, missing;
    ASSERT_TRUE(fromSave.Load("whole.bin", 0, -1, 0));
    EXPECT_EQ(Bytes(fromSave), "hello world");
    ASSERT_TRUE(fromBundle.Load("only.bin", 0, -1, 0));
    EXPECT_EQ(Bytes(fromBundle), "shipped");
    EXPECT_FALSE(missing.Load("absent.bin", 0, -1, 0));
    EXPECT_FALSE(missing.Load("http://example.invalid/x", 0, -1, 0));
}

TEST_F(BufferFiles, Base64BothWays) {
    auto b = Holding("xabcx", buffer_fixed);
    RValue out;
    RValue_SetUndefined(&out);
    b->Base64Encode(&out, 1, 3);
    EXPECT_EQ(TakeText(&out), "YWJj");

    Buffer_Standard decoded;
    ASSERT_TRUE(decoded.Base64Decode("YWJj", 0, -1));
    // Four characters make a 7-byte block: 3 decoded bytes and 4 zeros after them.
    EXPECT_EQ(Bytes(decoded), std::string("abc\0\0\0\0", 7));
    EXPECT_FALSE(decoded.Base64Decode(nullptr, 0, -1));
}

TEST_F(BufferFiles, DigestsOfRanges) {
    // These are the standard test digests of "abc", so the check does not depend on the code under
    // test.
    constexpr const char* kMd5Abc = "900150983cd24fb0d6963f7d28e17f72";
    constexpr const char* kSha1Abc = "a9993e364706816aba3e25717850c26c9cd0d89d";
    RValue out;
    RValue_SetUndefined(&out);
    auto fixed = Holding("abc", buffer_fixed);
    fixed->MD5(&out, -5, 100);  // clamped to the whole buffer
    EXPECT_EQ(TakeText(&out), kMd5Abc);
    fixed->SHA1(&out, 0, -1);
    EXPECT_EQ(TakeText(&out), kSha1Abc);

    // A wrap buffer continues at byte 0.
    auto wrap = Holding("cab", buffer_wrap);
    // In a 3-byte ring, offset 4 is byte 1, and three bytes from there read a, b, c. Offset -2
    // below lands on the same byte.
    wrap->MD5(&out, 4, 3);
    EXPECT_EQ(TakeText(&out), kMd5Abc);
    wrap->SHA1(&out, -2, 3);
    EXPECT_EQ(TakeText(&out), kSha1Abc);

    Buffer_Standard empty;
    RValue_SetReal(&out, 7);
    // With no bytes to digest, MD5 leaves the out value at 7, while SHA1 writes the digest of
    // empty input.
    empty.MD5(&out, 0, -1);
    EXPECT_EQ(out.real, 7.0);
    empty.SHA1(&out, 0, -1);
    EXPECT_EQ(TakeText(&out), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

}  // namespace
