// tests/library/buffers/buffer_test.cpp: typed values, the aligned cursor, the three end behaviours and the copy engine.
#include "library/buffers/buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "library/buffers/buffer_standard.h"
#include "tests/core/builtin_call.h"

namespace {

using builtin_test::Real;

// The tests here write, read, fill, resize, copy and compress Buffer_Standard objects without the
// buffer table, then compare return codes, raw bytes and the cursor with values worked out by
// hand. Multi-byte values are expected with the low byte first. A new buffer counts its whole size
// as used, so tests that watch usedSize set it to 0 first. Scalars go in through WriteReal and
// results come back in a Value, which releases what it holds.
RValue Text(const char* text) {
    RValue v;
    RValue_InitString(&v, text);
    v.flags = 0;
    return v;
}

// An owned value that is released when the test ends.
struct Value {
    RValue v;
    Value() { RValue_SetUndefined(&v); }
    explicit Value(const RValue& from) : v(from) {}
    ~Value() { RValue_FreeIfNeeded(&v); }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    // Lets &out go straight to Read, Peek and Write as an RValue*. The address of the Value itself
    // would need std::addressof.
    RValue* operator&() { return &v; }
};

std::unique_ptr<Buffer_Standard> MakeBuffer(int32_t size, int32_t kind, int32_t alignment = 1) {
    return std::make_unique<Buffer_Standard>(size, kind, alignment);
}

// Copies the whole block and not just the used part, so the expected lists also cover bytes that
// must stay untouched.
std::vector<uint8_t> Bytes(const IBuffer& b) { return std::vector<uint8_t>(b.data, b.data + b.size); }

int32_t WriteReal(IBuffer& b, int32_t type, double d) {
    Value v(Real(d));
    return b.Write(type, &v);
}

TEST(Buffer, SizesAndAlignmentRounding) {
    // The index is the type number, so the order of this list matters. Numbers without a fixed
    // size give 0, as does -1.
    const int32_t sizes[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0, 0};
    for (int32_t type = 0; type < 15; ++type) EXPECT_EQ(Buffer_SizeOfType(type), sizes[type]) << type;
    EXPECT_EQ(Buffer_SizeOfType(-1), 0);

    struct Case {
        int32_t requested, alignment;
    };
    // Requests round up to a power of two between 1 and 1024: 3 becomes 4, 5 becomes 8 and 600
    // becomes 1024. Zero and negative requests become 1, and 5000 is held at 1024.
    const Case cases[] = {{-5, 1}, {0, 1}, {1, 1}, {3, 4}, {4, 4}, {5, 8}, {512, 512}, {600, 1024}, {1000, 1024},
                          {1024, 1024}, {5000, 1024}};
    for (const Case& c : cases) {
        EXPECT_EQ(Buffer_RoundAlignment(c.requested), c.alignment) << c.requested;
        Buffer_Standard b(16, buffer_fixed, c.requested);
        EXPECT_EQ(b.alignment, c.alignment);
        // The start address must be aligned too, because the cursor is padded only relative to the
        // start of the block.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data) % uintptr_t(c.alignment), 0u);
        EXPECT_EQ(b.usedSize, 16);
    }
}

// Each type written from a real, its bytes, and the kind and value it reads back as.
TEST(Buffer, EveryValueTypeEncodesAndDecodes) {
    struct Case {
        int32_t type;
        double in;
        std::vector<uint8_t> bytes;
        uint32_t kind;
        double out;
    };
    const double nan = std::nan("");
    // Integers keep only their low bytes: 300 is 0x12C, so a u8 holds 0x2C, or 44, and 40000 read
    // as s16 is 40000 - 65536 = -25536. Fractions are cut toward zero, so -2.9 becomes -2. A bool
    // is not simply nonzero: 0.7 is stored as 1 but 0.3 as 0. A u32 reads back as a 64-bit
    // integer, since 4294967295 does not fit in 32 signed bits.
    const std::vector<Case> cases = {
        {buffer_u8, 300, {0x2C}, kKindInt32, 44},
        {buffer_s8, -1, {0xFF}, kKindInt32, -1},
        {buffer_u16, -1, {0xFF, 0xFF}, kKindInt32, 65535},
        {buffer_s16, 40000, {0x40, 0x9C}, kKindInt32, -25536},
        {buffer_u32, -1, {0xFF, 0xFF, 0xFF, 0xFF}, kKindInt64, 4294967295.0},
        {buffer_s32, -2.9, {0xFE, 0xFF, 0xFF, 0xFF}, kKindInt32, -2},
        {buffer_f32, 1.5, {0x00, 0x00, 0xC0, 0x3F}, kKindNumber, 1.5},
        {buffer_f64, -2.0, {0, 0, 0, 0, 0, 0, 0x00, 0xC0}, kKindNumber, -2.0},
        {buffer_f64, INFINITY, {0, 0, 0, 0, 0, 0, 0xF0, 0x7F}, kKindNumber, INFINITY},
        {buffer_bool, 0.7, {0x01}, kKindInt32, 1},
        {buffer_bool, 0.3, {0x00}, kKindInt32, 0},
        {buffer_u64, 4294967296.0, {0, 0, 0, 0, 1, 0, 0, 0}, kKindInt64, 4294967296.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.in);
        auto b = MakeBuffer(8, buffer_fixed);
        ASSERT_EQ(WriteReal(*b, c.type, c.in), kBufferWriteDone);
        EXPECT_EQ(b->position, int32_t(c.bytes.size()));
        EXPECT_EQ(std::vector<uint8_t>(b->data, b->data + c.bytes.size()), c.bytes);

        b->Seek(buffer_seek_start, 0);
        Value out;
        ASSERT_EQ(b->Read(c.type, &out), 0);
        EXPECT_EQ(out.v.Kind(), c.kind);
        // The number sits in a different member for each kind, so the kind has to be checked
        // before the value is taken.
        double got = c.kind == kKindNumber ? out.v.real : c.kind == kKindInt64 ? double(out.v.v64) : out.v.v32;
        EXPECT_EQ(got, c.out);

        Value peeked;
        b->Peek(0, c.type, &peeked);
        EXPECT_EQ(peeked.v.Kind(), c.kind);
    }
    // A byte store keeps NaN.
    auto b = MakeBuffer(8, buffer_fixed);
    // NaN never equals itself, so it cannot go through the table's comparison and needs isnan.
    WriteReal(*b, buffer_f64, nan);
    Value out;
    b->Seek(buffer_seek_start, 0);
    b->Read(buffer_f64, &out);
    EXPECT_TRUE(std::isnan(out.v.real));
}

TEST(Buffer, TextsAndTypesWithoutEncoding) {
    auto b = MakeBuffer(16, buffer_fixed);
    Value hello(Text("hi"));
    EXPECT_EQ(b->Write(buffer_string, &hello), kBufferWriteDone);
    EXPECT_EQ(b->Write(buffer_text, &hello), kBufferWriteDone);
    // A string stores its NUL and a text does not: 3 bytes and then 2 bring the cursor to 5.
    EXPECT_EQ(b->position, 5);
    EXPECT_EQ(std::memcmp(b->data, "hi\0hi", 5), 0);
    Value number(Real(12));
    EXPECT_EQ(b->Write(buffer_text, &number), kBufferWriteDone);  // a number writes its text
    EXPECT_EQ(std::memcmp(b->data + 5, "12", 2), 0);

    // Built by hand to get a value of string kind whose text pointer is null, which a write must
    // refuse.
    RValue noText;
    noText.str = nullptr;
    noText.flags = 0;
    noText.kind = kKindString;
    EXPECT_EQ(b->Write(buffer_string, &noText), kBufferWriteNoEncoding);
    EXPECT_EQ(b->Write(buffer_f16, &number), kBufferWriteNoEncoding);
    EXPECT_EQ(b->Write(99, &number), kBufferWriteNoEncoding);
    // Only the two digits of "12" moved the cursor on from 5. The three refused writes left it
    // alone.
    EXPECT_EQ(b->position, 7);

    // f16 reads as 0 with -1 and moves past its two bytes; an unknown type stays put.
    b->Seek(buffer_seek_start, 0);
    Value out(Real(5));
    EXPECT_EQ(b->Read(buffer_f16, &out), -1);
    EXPECT_EQ(out.v.real, 0.0);
    EXPECT_EQ(b->position, 2);
    EXPECT_EQ(b->Read(0, &out), -1);
    EXPECT_EQ(b->position, 2);

    b->Seek(buffer_seek_start, 0);
    EXPECT_EQ(b->Read(buffer_string, &out), 0);
    EXPECT_STREQ(RValue_StringText(&out.v), "hi");
    EXPECT_EQ(b->Read(buffer_text, &out), 0);  // no NUL before the used end: the rest of the text
    EXPECT_STREQ(RValue_StringText(&out.v), "hi12");
    // From offset 3, the four characters of "hi12" and one byte more bring the cursor to 8.
    // Reading a text takes that extra step although writing one adds no NUL.
    EXPECT_EQ(b->position, 8);
}

TEST(Buffer, StringWithoutNulReadsToTheUsedEnd) {
    auto b = MakeBuffer(16, buffer_grow);
    // Without this the whole 16-byte block would count as written, and the read would not stop
    // after "abc".
    b->usedSize = 0;
    b->WriteBytes("abc", 1, 3);
    b->Seek(buffer_seek_start, 0);
    Value out;
    EXPECT_EQ(b->Read(buffer_string, &out), 0);
    EXPECT_STREQ(RValue_StringText(&out.v), "abc");
    // The cursor moves one past the three characters as if a NUL had been there, so it ends beyond
    // the used size of 3.
    EXPECT_EQ(b->position, 4);
    // Inside the block but past the written bytes: an empty text.
    EXPECT_EQ(b->Read(buffer_string, &out), 0);
    EXPECT_STREQ(RValue_StringText(&out.v), "");
    EXPECT_EQ(b->position, 5);
}

TEST(Buffer, AlignmentPadsTheCursor) {
    auto b = MakeBuffer(16, buffer_fixed, 4);
    WriteReal(*b, buffer_u8, 1);
    WriteReal(*b, buffer_u32, 2);
    // The u8 leaves the cursor at 1. The u32 first moves up to 4, the next multiple of the
    // alignment, and ends at 8. Reading pads in the same way, so values must be read in the order
    // and with the types they were written.
    EXPECT_EQ(b->position, 8);
    EXPECT_EQ(b->data[4], 2);
    b->Seek(buffer_seek_start, 0);
    Value out;
    b->Read(buffer_u8, &out);
    EXPECT_EQ(out.v.v32, 1);
    b->Read(buffer_u32, &out);
    EXPECT_EQ(out.v.v64, 2);
}

TEST(Buffer, WrapKeepsAlignmentAcrossTheEnd) {
    auto b = MakeBuffer(10, buffer_wrap, 4);
    // Cursor 9 is padded to 12, which in a 10-byte block is byte 2, so the value fills bytes 2 and
    // 3. Ten bytes leave a remainder of 2 against alignment 4. wrapOffset keeps that remainder, so
    // boundaries in this round fall at 2 and 6, not at 0 and 4.
    b->Seek(buffer_seek_start, 9);
    EXPECT_EQ(WriteReal(*b, buffer_u16, 0x0201), kBufferWriteDone);
    EXPECT_EQ(b->data[2], 1);
    EXPECT_EQ(b->data[3], 2);
    EXPECT_EQ(b->position, 4);
    EXPECT_EQ(b->wrapOffset, 2);

    // A value that runs over the end continues at byte 0 and marks the whole block written.
    auto w = MakeBuffer(6, buffer_wrap);
    w->usedSize = 0;
    w->Seek(buffer_seek_start, 4);
    EXPECT_EQ(WriteReal(*w, buffer_u32, 0x04030201), kBufferWriteDone);
    // Bytes 1 and 2 go to offsets 4 and 5, then 3 and 4 to offsets 0 and 1, which leaves the
    // cursor at 2.
    EXPECT_EQ(Bytes(*w), (std::vector<uint8_t>{3, 4, 0, 0, 1, 2}));
    EXPECT_EQ(w->position, 2);
    EXPECT_EQ(w->usedSize, 6);
    w->Seek(buffer_seek_start, 4);
    Value out;
    EXPECT_EQ(w->Read(buffer_u32, &out), 0);
    EXPECT_EQ(out.v.v64, 0x04030201);
    EXPECT_EQ(w->position, 2);
}

TEST(Buffer, FixedRefusesAndGrowDoubles) {
    auto fixed = MakeBuffer(3, buffer_fixed);
    // A typed write that does not fit is refused whole: no part of it is stored and the cursor
    // stays put.
    EXPECT_EQ(WriteReal(*fixed, buffer_u32, 7), kBufferWriteNoRoom);
    EXPECT_EQ(Bytes(*fixed), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(fixed->position, 0);
    fixed->Seek(buffer_seek_start, 3);
    EXPECT_EQ(WriteReal(*fixed, buffer_u8, 7), kBufferWriteNoRoom);
    Value out;
    EXPECT_EQ(fixed->Read(buffer_u8, &out), -1);
    // On failure the return code is -1 and the out value carries the past-end marker, so a caller
    // can notice either.
    EXPECT_EQ(out.v.real, kBufferReadPastEnd);
    fixed->Seek(buffer_seek_start, 1);
    EXPECT_EQ(fixed->Read(buffer_u32, &out), -1);  // does not fit before the end
    EXPECT_EQ(out.v.real, kBufferReadPastEnd);

    auto grow = MakeBuffer(3, buffer_grow);
    grow->Seek(buffer_seek_start, 2);
    WriteReal(*grow, buffer_u32, 0x11223344);
    // Four bytes from offset 2 need 6, one doubling of 3. The next four need 10, so the size
    // doubles to 12 while usedSize stops at 10.
    EXPECT_EQ(grow->size, 6);
    WriteReal(*grow, buffer_u32, 1);
    EXPECT_EQ(grow->size, 12);
    EXPECT_EQ(grow->usedSize, 10);
    // A u8 past the end doubles too, and a cursor far past the end grows straight to it.
    grow->Seek(buffer_seek_start, 40);
    WriteReal(*grow, buffer_u8, 9);
    // Offset 40 needs 41 bytes, so 12 doubles to 24 and then to 48.
    EXPECT_EQ(grow->size, 48);
    EXPECT_EQ(grow->data[40], 9);
    EXPECT_EQ(grow->data[2], 0x44);

    // An empty grow buffer starts from one byte instead of doubling zero for ever.
    auto empty = MakeBuffer(0, buffer_grow);
    EXPECT_EQ(WriteReal(*empty, buffer_f64, 1.0), kBufferWriteDone);
    EXPECT_EQ(empty->size, 8);
    auto emptyWrap = MakeBuffer(0, buffer_wrap);
    // An empty ring has no byte to come round to, so reads and writes fail, and a relative seek
    // gives 0 instead of dividing by a zero length.
    EXPECT_EQ(WriteReal(*emptyWrap, buffer_u8, 1.0), kBufferWriteNoRoom);
    EXPECT_EQ(emptyWrap->Read(buffer_u8, &out), -1);
    EXPECT_EQ(emptyWrap->Seek(buffer_seek_relative, -5), 0);
}

TEST(Buffer, CursorsNearTheInt32LimitFailWithoutOverflow) {
    // With alignment 1024, rounding a cursor of INT32_MAX up already leaves the int32 range, so
    // the padding step is tested along with the addition.
    auto grow = MakeBuffer(4, buffer_grow, 1024);
    grow->Seek(buffer_seek_start, INT32_MAX);
    // The sum of two INT32_MAX values stays at INT32_MAX and does not turn negative.
    EXPECT_EQ(grow->Seek(buffer_seek_relative, INT32_MAX), INT32_MAX);
    EXPECT_EQ(WriteReal(*grow, buffer_u32, 1), kBufferWriteNoRoom);
    EXPECT_EQ(grow->WriteBytes("ab", 1, 2), 0);
    EXPECT_EQ(grow->size, 4);
    Value out;
    EXPECT_EQ(grow->Read(buffer_u32, &out), -1);

    auto wrap = MakeBuffer(7, buffer_wrap, 4);
    wrap->Seek(buffer_seek_start, INT32_MAX);
    EXPECT_EQ(WriteReal(*wrap, buffer_u8, 1), kBufferWriteDone);
    // The ring still accepts the byte. The exact place is left open, but the cursor has to be back
    // inside the 7 bytes.
    EXPECT_LT(wrap->position, 7);
}

TEST(Buffer, Seeks) {
    auto b = MakeBuffer(10, buffer_fixed);
    EXPECT_EQ(b->Seek(buffer_seek_end, 0), 10);
    // Offsets from the end count backwards: 10 - 3 is 7, and 50 would be negative, so it stops at
    // 0.
    EXPECT_EQ(b->Seek(buffer_seek_end, 3), 7);
    EXPECT_EQ(b->Seek(buffer_seek_end, 50), 0);
    EXPECT_EQ(b->Seek(buffer_seek_start, -4), 0);
    EXPECT_EQ(b->Seek(buffer_seek_relative, 25), 25);  // no upper clamp
    EXPECT_EQ(b->Seek(buffer_seek_relative, -40), 0);
    EXPECT_EQ(b->Seek(7, 3), 0);  // unknown base

    // Wrap: relative seeks run round the block and keep the wrap offset in step.
    auto w = MakeBuffer(10, buffer_wrap, 4);
    w->Seek(buffer_seek_start, 8);
    // 8 + 5 is 13, one turn and 3. The turn of 10 bytes shifts the alignment boundaries by 2, and
    // seeking back over the end undoes the shift.
    EXPECT_EQ(w->Seek(buffer_seek_relative, 5), 3);
    EXPECT_EQ(w->wrapOffset, 2);
    EXPECT_EQ(w->Seek(buffer_seek_relative, -5), 8);
    EXPECT_EQ(w->wrapOffset, 0);
    // A thousand million is a whole number of 10-byte turns, so the cursor stays at 8.
    EXPECT_EQ(w->Seek(buffer_seek_relative, -1000000000), 8);
    // 8 + 25 is 33, three turns and 3. Thirty bytes leave 2 against alignment 4, which is the
    // wrapOffset expected next.
    EXPECT_EQ(w->Seek(buffer_seek_relative, 25), 3);
    EXPECT_EQ(w->wrapOffset, 2);
}

TEST(Buffer, PeekAndPokeStayInside) {
    auto b = MakeBuffer(8, buffer_fixed);
    b->usedSize = 0;
    Value v(Real(0x01020304));
    b->Poke(6, buffer_u32, &v);  // would pass the end: nothing
    EXPECT_EQ(Bytes(*b), std::vector<uint8_t>(8, 0));
    b->Poke(-1, buffer_u8, &v);
    b->Poke(8, buffer_u8, &v);
    EXPECT_EQ(b->usedSize, 0);
    b->Poke(4, buffer_u32, &v);
    // Poke raises the used size to the end of the value, 4 + 4, but does not touch the cursor.
    EXPECT_EQ(b->usedSize, 8);
    EXPECT_EQ(b->position, 0);

    Value out(Real(42));
    b->Peek(5, buffer_u32, &out);  // out of range: left as it was
    EXPECT_EQ(out.v.real, 42);
    b->Peek(-1, buffer_u8, &out);
    EXPECT_EQ(out.v.real, 42);
    b->Peek(4, buffer_u32, &out);
    EXPECT_EQ(out.v.v64, 0x01020304);
    // Peek does not return texts: the result is the number 0, and it replaces what was there.
    b->Peek(0, buffer_string, &out);
    EXPECT_EQ(out.v.Kind(), kKindNumber);
    EXPECT_EQ(out.v.real, 0.0);

    // Wrap: offsets past the end come round, values straddle the end.
    auto w = MakeBuffer(6, buffer_wrap);
    w->usedSize = 0;
    // 10 is one turn of 6 and 4, so the low bytes 4 and 3 land at offsets 4 and 5 and the rest at
    // 0 and 1. The peek at 16 is two turns and reaches the same place.
    w->Poke(10, buffer_u32, &v);  // offset 4
    EXPECT_EQ(Bytes(*w), (std::vector<uint8_t>{2, 1, 0, 0, 4, 3}));
    EXPECT_EQ(w->usedSize, 6);
    w->Peek(16, buffer_u32, &out);
    EXPECT_EQ(out.v.v64, 0x01020304);
    Value text(Text("abcdefgh"));  // longer than the block: the tail overwrites the head
    w->Poke(0, buffer_text, &text);
    // Eight characters in six bytes: "g" and "h" come round and replace "a" and "b".
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w->data), 6), "ghcdef");
}

TEST(Buffer, FillRepeatsAValueAtBoundaries) {
    struct Case {
        const char* name;
        int32_t size, kind, alignment, offset, count, type;
        double value;
        int32_t itemLength;
        bool zeroFill;
        std::vector<uint8_t> expect;
    };
    // In the first case offset 1 moves up to the boundary at 4, so 7 lands at 4 and 8, and the
    // other bytes from offset 1 on become 0. Byte 0 lies before the range and keeps its 9. The
    // item length of 3 cuts the u32 to the bytes 1, 2, 3, which fit twice into a count of 6. The
    // wrapping case covers offsets 4, 5, 0 and 1, with a value at each even offset.
    const std::vector<Case> cases = {
        {"every alignment boundary, gaps zeroed", 10, buffer_fixed, 4, 1, -1, buffer_u8, 7, -1, true,
         {9, 0, 0, 0, 7, 0, 0, 0, 7, 0}},
        {"gaps kept", 10, buffer_fixed, 4, 0, -1, buffer_u8, 7, -1, false, {7, 9, 9, 9, 7, 9, 9, 9, 7, 9}},
        {"u16 at alignment 1", 5, buffer_fixed, 1, 0, -1, buffer_u16, 0x0102, -1, false, {2, 1, 2, 1, 9}},
        {"tail shorter than a value is zeroed", 5, buffer_fixed, 1, 0, -1, buffer_u16, 0x0102, -1, true,
         {2, 1, 2, 1, 0}},
        {"item length cuts the value", 8, buffer_fixed, 1, 1, 6, buffer_u32, 0x04030201, 3, true,
         {9, 1, 2, 3, 1, 2, 3, 9}},
        {"wrap runs past the end", 6, buffer_wrap, 2, 4, 4, buffer_u8, 5, -1, true, {5, 0, 9, 9, 5, 0}},
        {"offset outside a fixed buffer", 4, buffer_fixed, 1, 4, -1, buffer_u8, 5, -1, true, {9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = MakeBuffer(c.size, c.kind, c.alignment);
        // A background of 9 separates bytes that were skipped from bytes that were zeroed.
        std::memset(b->data, 9, size_t(c.size));
        Value v(Real(c.value));
        b->Fill(c.offset, c.count, c.type, &v, c.itemLength, c.zeroFill);
        EXPECT_EQ(Bytes(*b), c.expect);
    }
    // An empty text at every boundary must still end the walk.
    auto b = MakeBuffer(8, buffer_fixed, 4);
    Value empty(Text(""));
    b->Fill(0, -1, buffer_text, &empty, -1, true);
    EXPECT_EQ(Bytes(*b), std::vector<uint8_t>(8, 0));
}

TEST(Buffer, ResizeKeepsBytesAndPullsTheCursorIn) {
    auto b = MakeBuffer(8, buffer_fixed, 16);
    for (int i = 0; i < 8; ++i) b->data[i] = uint8_t(i + 1);
    b->Seek(buffer_seek_start, 6);
    // Resize returns how many bytes were kept, the smaller of the old and new sizes: 8 here, 4
    // after shrinking, and 0 for a negative size, which counts as empty.
    EXPECT_EQ(b->Resize(12), 8);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b->data) % 16, 0u);
    EXPECT_EQ(Bytes(*b), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));
    EXPECT_EQ(b->position, 6);
    EXPECT_EQ(b->Resize(4), 4);
    // Cursor 6 is outside the 4 bytes that are left and goes back to 0, not to the new end.
    EXPECT_EQ(b->position, 0);
    EXPECT_EQ(Bytes(*b), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(b->Resize(-3), 0);
    EXPECT_EQ(b->size, 0);

    // Caller's memory that the buffer does not own is left to the caller.
    uint8_t mine[4] = {1, 2, 3, 4};
    {
        Buffer_Standard wrapped(mine, 4, buffer_grow, 1, false);
        EXPECT_EQ(wrapped.data, mine);
        // Four bytes fit, so this write goes into the caller's array, as mine[0] shows at the end.
        // The fifth byte needs room, so the buffer moves to a block of its own and from then on
        // owns it.
        WriteReal(wrapped, buffer_u32, 0);
        WriteReal(wrapped, buffer_u8, 5);
        EXPECT_NE(wrapped.data, mine);
        EXPECT_TRUE(wrapped.ownsMemory);
    }
    EXPECT_EQ(mine[0], 0);
}

TEST(Buffer, RawBytesGrowWrapAndCut) {
    auto grow = MakeBuffer(2, buffer_grow);
    EXPECT_EQ(grow->WriteBytes("abcde", 1, 5), 5);
    EXPECT_EQ(grow->size, 5);  // exactly what the write needs
    EXPECT_EQ(grow->WriteBytes(nullptr, 1, 5), 0);
    EXPECT_EQ(grow->WriteBytes("x", 0, 5), 0);
    // 65536 times 65536 is 2 to the power 32, which would be 0 in 32 bits. The product has to be
    // rejected, not wrapped.
    EXPECT_EQ(grow->WriteBytes("x", 65536, 65536), 0);

    auto fixed = MakeBuffer(4, buffer_fixed);
    fixed->usedSize = 0;
    fixed->Seek(buffer_seek_start, 2);
    // Raw writes may be cut short, unlike typed ones: two of the five bytes fit, and the result
    // says so.
    EXPECT_EQ(fixed->WriteBytes("abcde", 1, 5), 2);
    EXPECT_EQ(fixed->usedSize, 4);
    EXPECT_EQ(fixed->WriteBytes("abcde", 1, 5), 0);
    char got[8] = {};
    fixed->Seek(buffer_seek_start, 1);
    EXPECT_EQ(fixed->ReadBytes(got, 1, 8), 3);
    EXPECT_EQ(std::string(got, 3), std::string("\0ab", 3));

    auto wrap = MakeBuffer(4, buffer_wrap);
    wrap->Seek(buffer_seek_start, 3);
    // Three items of 2 bytes make 6. From offset 3, "a" lands on 3, "bcd" on 0 to 2, "e" on 3
    // again and "f" on 0, which gives "fcde" and cursor 9 mod 4 = 1.
    EXPECT_EQ(wrap->WriteBytes("abcdef", 2, 3), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(wrap->data), 4), "fcde");
    EXPECT_EQ(wrap->position, 1);
    wrap->Seek(buffer_seek_start, 2);
    EXPECT_EQ(wrap->ReadBytes(got, 1, 6), 6);
    EXPECT_EQ(std::string(got, 6), "defcde");

    // A grow buffer written from its own bytes: the source moves with the resize.
    auto self = MakeBuffer(4, buffer_grow);
    std::memcpy(self->data, "wxyz", 4);
    self->Seek(buffer_seek_start, 4);
    // Growing may move the block that the source pointer points into, so the copy has to follow
    // the bytes to their new place.
    EXPECT_EQ(self->WriteBytes(self->data, 1, 4), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(self->data), 8), "wxyzwxyz");
}

TEST(Buffer, GetBytesClampsTheRange) {
    auto b = MakeBuffer(6, buffer_fixed);
    std::memcpy(b->data, "abcdef", 6);
    struct Case {
        int32_t offset, count;
        std::string expect;
    };
    // A negative offset becomes 0 and one past the end becomes the last byte, so offset 50 gives
    // "f". A count of -1 or one too large stops at the end.
    const Case cases[] = {{0, -1, "abcdef"}, {2, 2, "cd"}, {-5, 2, "ab"}, {4, 100, "ef"}, {50, 3, "f"}, {3, 0, ""}};
    for (const Case& c : cases) {
        uint8_t* block;
        int32_t length;
        b->GetBytes(&block, &length, c.offset, c.count);
        std::string got = length ? std::string(reinterpret_cast<char*>(block), size_t(length)) : std::string();
        EXPECT_EQ(got, c.expect) << c.offset << "," << c.count;
        // The block is a copy that belongs to the caller, and it is freed here even when its
        // length is 0.
        MemoryManager_Free(block);
    }
}

TEST(Buffer, EngineHelpersWriteAndReadItems) {
    auto b = MakeBuffer(4, buffer_grow);
    b->usedSize = 0;
    EXPECT_EQ(b->WriteString("name"), 0);
    // A null text is stored as the one-character string "\x04", which the second ReadString below
    // returns. A null written does not come back as null.
    EXPECT_EQ(b->WriteString(nullptr), 0);
    EXPECT_EQ(b->WriteInt32(-7), 0);
    EXPECT_EQ(b->WriteUInt32(0xFFFFFFFFu), 0);
    EXPECT_EQ(b->WriteInt64(-2), 0);
    // The top bit is set, so the value is held as a signed 64-bit integer and has to be cast back
    // to unsigned after reading.
    EXPECT_EQ(b->WriteUInt64(0x8000000000000000ull), 0);
    EXPECT_EQ(b->scratch.Kind(), kKindInt64);
    b->Seek(buffer_seek_start, 0);
    char* text = b->ReadString();
    EXPECT_STREQ(text, "name");
    // ReadString hands its block to the caller, who frees it with MemoryManager_Free.
    MemoryManager_Free(text);
    text = b->ReadString();
    EXPECT_STREQ(text, "\x04");
    MemoryManager_Free(text);
    EXPECT_EQ(b->ReadInt32(), -7);
    Value out;
    b->Read(buffer_u32, &out);
    EXPECT_EQ(out.v.v64, 0xFFFFFFFFll);
    b->Read(buffer_u64, &out);
    EXPECT_EQ(out.v.v64, -2);
    b->Read(buffer_u64, &out);
    EXPECT_EQ(uint64_t(out.v.v64), 0x8000000000000000ull);
    b->Seek(buffer_seek_end, 0);
    EXPECT_EQ(b->ReadString(), nullptr);  // at the end: no string came back
    // There is no separate error code: past the end the result is -3, a number that could also
    // have been stored.
    EXPECT_EQ(b->ReadInt32(), -3);
    EXPECT_EQ(b->scratch.Kind(), kKindUndefined);
}

TEST(Buffer, CopyBetweenBuffers) {
    auto source = MakeBuffer(6, buffer_fixed);
    std::memcpy(source->data, "abcdef", 6);

    auto fixed = MakeBuffer(4, buffer_fixed);
    fixed->usedSize = 0;
    // "bcdef" is asked for, but only three bytes are free after offset 1, so "bcd" arrives and
    // byte 0 stays zero.
    source->Copy(1, -1, fixed.get(), 1);  // cut at the destination's end
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed->data), 4), std::string("\0bcd", 4));
    EXPECT_EQ(fixed->usedSize, 4);

    auto grow = MakeBuffer(2, buffer_grow);
    source->Copy(0, 3, grow.get(), 4);  // grows to exactly offset + count
    EXPECT_EQ(grow->size, 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(grow->data) + 4, 3), "abc");

    auto wrap = MakeBuffer(4, buffer_wrap);
    source->Copy(0, 6, wrap.get(), 3);  // "abcdef" from offset 3 runs round twice: "cdef" survives
    EXPECT_EQ(std::string(reinterpret_cast<char*>(wrap->data), 4), "fcde");

    // A wrap source is read round its end.
    auto ring = MakeBuffer(4, buffer_wrap);
    std::memcpy(ring->data, "wxyz", 4);
    auto into = MakeBuffer(6, buffer_fixed);
    // Offset -1 in the 4-byte ring is its last byte, so the six bytes read z, w, x, y, z, w.
    ring->Copy(-1, 6, into.get(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(into->data), 6), "zwxyzw");

    // A grow buffer copied into itself past its end: the source moves with the resize.
    auto self = MakeBuffer(4, buffer_grow);
    std::memcpy(self->data, "pqrs", 4);
    self->Copy(0, -1, self.get(), 6);
    // Four bytes placed at offset 6 need 10. Bytes 4 and 5, which neither the old data nor the
    // copy covers, are zero.
    EXPECT_EQ(self->size, 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(self->data), 10), std::string("pqrs\0\0pqrs", 10));
}

TEST(Buffer, CopyEngineResultsAndRefusals) {
    uint8_t source[5] = {1, 2, 3, 4, 5};
    auto b = MakeBuffer(4, buffer_fixed);
    // The result is the destination offset just after the last byte copied, or -1 when nothing
    // could be copied: null pointers, an empty source or a start outside the destination.
    EXPECT_EQ(Buffer_CopyFromMemory(nullptr, source, 5, 0, -1, 0, false, false, false), -1);
    EXPECT_EQ(Buffer_CopyFromMemory(b.get(), nullptr, 5, 0, -1, 0, false, false, false), -1);
    EXPECT_EQ(Buffer_CopyFromMemory(b.get(), source, 0, 0, -1, 0, false, false, false), -1);
    EXPECT_EQ(Buffer_CopyFromMemory(b.get(), source, 5, 0, -1, 4, false, false, false), -1);
    EXPECT_EQ(Buffer_CopyFromMemory(b.get(), source, 5, 0, -1, -3, false, false, false), 4);
    // The source is not wrapped here, so from offset 3 only the bytes 4 and 5 are left of the 9
    // asked for. They go to offsets 1 and 2, and the result is 3.
    EXPECT_EQ(Buffer_CopyFromMemory(b.get(), source, 5, 3, 9, 1, false, true, false), 3);  // 2 bytes from offset 1
    EXPECT_EQ(Bytes(*b), (std::vector<uint8_t>{1, 4, 5, 4}));
    // Both sides wrap: 1, 2, 3, 4, 5, 1 go to offsets 2, 3, 0, 1, 2, 3, so the last two overwrite
    // the first two. The end, 2 + 6, comes round to 0.
    EXPECT_EQ(Buffer_CopyFromMemory(b.get(), source, 5, 0, 6, 2, false, true, true), 0);  // 6 bytes wrap both
    EXPECT_EQ(Bytes(*b), (std::vector<uint8_t>{3, 4, 5, 1}));
    auto empty = MakeBuffer(0, buffer_fixed);
    EXPECT_EQ(Buffer_CopyFromMemory(empty.get(), source, 5, 0, -1, 0, false, false, false), -1);
    // The same copy that failed on an empty destination works once growing is allowed, and the
    // size becomes exactly 5.
    EXPECT_EQ(Buffer_CopyFromMemory(empty.get(), source, 5, 0, -1, 0, true, false, false), 5);
    EXPECT_EQ(empty->size, 5);

    uint8_t out[3] = {};
    EXPECT_EQ(Buffer_CopyToMemory(out, 3, source, 5, 1, -1, 0, false, false), 3);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{2, 3, 4}));
    // Source byte 4 holds 5 and goes to offset 2. Then both sides come round, so 1 goes to offset
    // 0 and the next offset is 1.
    EXPECT_EQ(Buffer_CopyToMemory(out, 3, source, 5, 4, 2, 2, true, true), 1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{1, 3, 5}));
    EXPECT_EQ(Buffer_CopyToMemory(out, 3, source, 5, 0, 1, 3, false, false), -1);
    EXPECT_EQ(Buffer_CopyToMemory(out, 0, source, 5, 0, 1, 0, false, false), -1);
    // A huge wrapping copy is as fast as its last block.
    EXPECT_EQ(Buffer_CopyToMemory(out, 3, source, 5, 0, INT32_MAX, 0, true, true), INT32_MAX % 3);
}

TEST(Buffer, CompressRoundTripAndBadStreams) {
    auto b = MakeBuffer(4000, buffer_fixed);
    // A pattern that repeats every 7 bytes compresses well and still shows misplaced bytes in the
    // comparison.
    for (int i = 0; i < 4000; ++i) b->data[i] = uint8_t(i % 7);
    int32_t packedLength = 0;
    uint8_t* packed = b->Compress(0, -1, &packedLength);
    ASSERT_NE(packed, nullptr);
    EXPECT_LT(packedLength, 4000);
    EXPECT_EQ(packed[0], 0x78);  // a zlib stream

    // The buffer is exactly as long as the stream, because Decompress takes usedSize as the end of
    // its input.
    Buffer_Standard z(packedLength, buffer_fixed, 1);
    std::memcpy(z.data, packed, size_t(packedLength));
    MemoryManager_Free(packed);
    int32_t length = 0;
    uint8_t* unpacked = z.Decompress(&length);
    ASSERT_NE(unpacked, nullptr);
    ASSERT_EQ(length, 4000);
    EXPECT_EQ(std::memcmp(unpacked, b->data, 4000), 0);
    MemoryManager_Free(unpacked);

    // A truncated stream and plain bytes both give null.
    z.usedSize = packedLength / 2;
    EXPECT_EQ(z.Decompress(&length), nullptr);
    EXPECT_EQ(length, 0);
    z.usedSize = 0;
    EXPECT_EQ(z.Decompress(&length), nullptr);
    EXPECT_EQ(b->Decompress(&length), nullptr);
    auto empty = MakeBuffer(0, buffer_grow);
    EXPECT_EQ(empty->Compress(0, -1, &length), nullptr);
}

}  // namespace
