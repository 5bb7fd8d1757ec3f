// tests/library/memory_stream_test.cpp: the memory stream: growth, typed values, hexadecimal text, copies, files, inflation and byte substitution.
#include "library/memory_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "tests/library/temp_root.h"

namespace {

// Copies from the start of the buffer whatever the stream position is. Nothing checks n, so the
// caller must keep it within GetSize().
std::vector<uint8_t> Bytes(const CStream& s, int64_t n) { return std::vector<uint8_t>(s.data, s.data + n); }

// ToHexString hands over a block that the caller must release with MemoryManager_Free. It is null
// for an empty stream, and building a std::string from null is undefined, hence the marker text.
std::string Hex(const CStream& s) {
    char* text = s.ToHexString();
    std::string out = text ? text : "<null>";
    MemoryManager_Free(text);
    return out;
}

// GetSize is the room in the buffer, not the number of bytes written; the position tells that. The
// first write needs 10 and gets exactly 10. The second needs 14, and doubling 10 gives 20, with
// the unused tail set to zero.
TEST(MemoryStream, GrowthDoublesOrTakesWhatIsNeeded) {
    CStream s;
    EXPECT_EQ(s.Write("0123456789", 10), 10);
    EXPECT_EQ(s.GetSize(), 10);
    EXPECT_EQ(s.Write("abcd", 4), 4);
    EXPECT_EQ(s.GetSize(), 20);
    EXPECT_EQ(s.GetPosition(), 14);
    EXPECT_EQ(s.data[19], 0);
    EXPECT_EQ(s.Write(nullptr, 4), 0);
    EXPECT_EQ(s.Write("x", -1), 0);
    EXPECT_EQ(s.Write("x", 0), 0);

    CStream fixed(4);
    EXPECT_EQ(fixed.GetSize(), 4);
    uint8_t block[2] = {1, 2};
    CStream borrowed;
    borrowed.borrowed = true;
    borrowed.SetMemory(block, 2);
    // Three bytes do not fit the two-byte block, and the write is refused whole, not cut to two.
    // The position does not move either, which is why the 'z' that follows lands in block[0].
    EXPECT_EQ(borrowed.Write("abc", 3), 0);  // a borrowed stream never grows
    EXPECT_EQ(borrowed.Write("z", 1), 1);
    EXPECT_EQ(block[0], 'z');
}

// The values carry no type marks, so the reads have to repeat the writes in the same order and
// with the same types. A null string is written in a form that reads back as null, not as an empty
// text.
TEST(MemoryStream, TypedValuesAreLittleEndianAndShortReadsGiveZero) {
    CStream s;
    s.WriteInteger(1);
    EXPECT_EQ(s.GetSize(), 4);
    EXPECT_EQ(Bytes(s, 4), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(Hex(s), "01000000");
    s.WriteInt64(-2);
    s.WriteReal(2.5);
    s.WriteString("ab");
    s.WriteString(nullptr);
    s.SetPosition(0);
    EXPECT_EQ(s.ReadInteger(), 1);
    EXPECT_EQ(s.ReadInt64(), -2);
    EXPECT_EQ(s.ReadReal(), 2.5);
    char* text = s.ReadString();
    EXPECT_STREQ(text, "ab");
    MemoryManager_Free(text);
    EXPECT_EQ(s.ReadString(), nullptr);

    CStream three;
    three.Write("abc", 3);
    three.SetPosition(0);
    EXPECT_EQ(three.ReadInteger(), 0);  // fewer than four bytes left: refused, the position stays
    EXPECT_EQ(three.GetPosition(), 0);
    three.SetPosition(3);
    EXPECT_EQ(three.ReadReal(), 0);
    EXPECT_EQ(three.GetPosition(), 3);
}

// The stream grows from 4 to 8 bytes on the second write, so four bytes follow the count: "abc"
// and a zero. 5 is therefore the smallest count that does not fit. With INT32_MAX, adding the
// count to position 4 would pass the int32 range. A refusal here moves the position to the end,
// unlike a short ReadInteger.
TEST(MemoryStream, StringCountsBeyondTheBytesLeftAreRefused) {
    for (int32_t count : {-1, 5, INT32_MAX}) {
        CStream s;
        s.WriteInteger(count);
        s.Write("abc", 3);
        s.SetPosition(0);
        EXPECT_EQ(s.ReadString(), nullptr) << count;
        EXPECT_EQ(s.GetPosition(), s.GetSize());
    }
}

TEST(MemoryStream, HexadecimalTextBothWays) {
    CStream s;
    EXPECT_EQ(Hex(s), "<null>");
    s.FromHexString("0aFF");
    EXPECT_EQ(s.GetSize(), 2);
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(Bytes(s, 2), (std::vector<uint8_t>{0x0A, 0xFF}));
    s.FromHexString("");
    EXPECT_EQ(s.GetSize(), 2);
    s.FromHexString("41zz42x");  // a pair with another character and a lone last digit do not count
    EXPECT_EQ(s.GetSize(), 2);
    EXPECT_EQ(Bytes(s, 2), (std::vector<uint8_t>{0x41, 0x42}));
    // The position is moved to the end first to show that ToHexString converts the whole buffer,
    // not just what is left to read.
    s.SetPosition(2);
    EXPECT_EQ(Hex(s), "4142");
}

// The second argument of Seek picks the base: 2 is the end (10 - 4 = 6), 1 the current position (6
// + 2 = 8) and 0 the start. An unknown base such as 7 leaves the position at 3.
TEST(MemoryStream, SeeksAndInitFromStream) {
    CStream s(10);
    EXPECT_EQ(s.Seek(-4, 2), 6);
    EXPECT_EQ(s.Seek(2, 1), 8);
    EXPECT_EQ(s.Seek(3, 0), 3);
    EXPECT_EQ(s.Seek(1, 7), 3);

    CStream source;
    source.Write("hello world", 11);
    source.SetPosition(6);
    CStream borrowed;
    // From position 6 of 11 only 5 bytes remain, so the 100 is cut to 5. The borrowed stream
    // points into the source's buffer, so the source must keep that buffer while it is in use.
    borrowed.InitFromStream(&source, 100, true);  // cut to what the source holds
    EXPECT_TRUE(borrowed.borrowed);
    EXPECT_EQ(borrowed.GetSize(), 5);
    EXPECT_EQ(borrowed.GetMemory(), source.data + 6);
    EXPECT_EQ(source.GetPosition(), 11);

    source.SetPosition(0);
    CStream part;
    part.InitFromStream(&source, 5, false);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(part.data), 5), "hello");
    CStream whole;
    // A count of 0 means the whole source, even though its position is 5 at this point, and it
    // overrides the request to borrow.
    whole.InitFromStream(&source, 0, true);  // a private copy, freed with the stream
    EXPECT_FALSE(whole.borrowed);
    EXPECT_EQ(whole.GetSize(), source.GetSize());
    EXPECT_EQ(source.GetPosition(), source.GetSize());
}

// Builds what ZDecompressStream reads: a four-byte count, then that many bytes of zlib data. A
// negative count stands for the true length; any other value is written as given, so a test can
// make the prefix disagree with the data.
std::vector<uint8_t> Framed(const std::vector<uint8_t>& data, int32_t count = -1) {
    uLongf length = compressBound(uLong(data.size()));
    std::vector<uint8_t> z(length);
    compress(z.data(), &length, data.data(), uLong(data.size()));
    z.resize(length);
    if (count < 0) count = int32_t(z.size());
    std::vector<uint8_t> out(4);
    std::memcpy(out.data(), &count, 4);
    out.insert(out.end(), z.begin(), z.end());
    return out;
}

TEST(MemoryStream, ZDecompressStream) {
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
    std::vector<uint8_t> framed = Framed(data);
    // One byte beyond the counted data shows that only the counted part is consumed: the position
    // must end one short of the size.
    framed.push_back(0xEE);
    CStream s;
    s.Write(framed.data(), int32_t(framed.size()));
    s.SetPosition(0);
    CStream* out = s.ZDecompressStream();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetPosition(), 0);
    ASSERT_GE(out->GetSize(), 100);
    EXPECT_EQ(Bytes(*out, 100), data);
    EXPECT_EQ(s.GetPosition(), int32_t(framed.size()) - 1);
    CStream_Delete(out);

    // A count past the bytes present, a broken stream and a truncated one give null.
    for (const std::vector<uint8_t>& bad :
         {Framed(data, 4000), std::vector<uint8_t>{5, 0, 0, 0, 1, 2, 3, 4, 5},
          std::vector<uint8_t>(framed.begin(), framed.begin() + 12)}) {
        CStream b;
        b.Write(bad.data(), int32_t(bad.size()));
        b.SetPosition(0);
        // Twelve bytes are the count and the first 8 bytes of zlib data. The copied count still
        // gives the full length and would be refused like the 4000 case, so it is lowered to 8 to
        // let inflation start and run out of input.
        if (bad.size() == 12) {
            const int32_t n = 8;  // the count fits, the zlib stream inside it ends early
            std::memcpy(b.data, &n, 4);
        }
        EXPECT_EQ(b.ZDecompressStream(), nullptr);
    }
}

// 256 distinct results from 256 inputs mean that no two bytes share a substitute, so an inverse
// exists. The count of moved bytes rules out a table that is nearly the identity.
TEST(MemoryStream, SubstitutionIsAPermutationThatItsInverseUndoes) {
    const ByteSubstitutionTables tables = ByteSubstitution_Build(kScriptTextSubstitution.seed);
    std::vector<bool> seen(256);
    int moved = 0;
    for (int i = 0; i < 256; ++i) {
        seen[tables.forward[i]] = true;
        moved += tables.forward[i] != i;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
    EXPECT_GT(moved, 16);

    const std::string text = "show_message(\"hi\");";
    CStream s;
    s.WriteInteger(int32_t(text.size()));
    for (char c : text) {
        const uint8_t scrambled = tables.forward[uint8_t(c)];
        s.Write(&scrambled, 1);
    }
    // The 4 skips the count, which was written unscrambled. If it were substituted as well,
    // ReadString would take a wrong length instead of 19.
    s.SubstituteBytes(kScriptTextSubstitution.seed, 4, 0);
    s.SetPosition(0);
    char* back = s.ReadString();
    EXPECT_EQ(text, back);
    MemoryManager_Free(back);

    // Another seed gives another table; any seed stays inside the table.
    EXPECT_NE(std::memcmp(ByteSubstitution_Build(7).forward, tables.forward, 256), 0);
    ByteSubstitution_Build(-123456789);
    // INT32_MIN has no positive counterpart in int32, so negating a seed cannot be relied on to
    // make it positive.
    ByteSubstitution_Build(INT32_MIN);
}

class MemoryStreamFiles : public TempRoot {};

// The second argument is the offset to start from: 2 turns "bundle" into "ndle". Each call
// replaces what the stream held before, so an offset past the end or a missing name leaves it
// empty, not with the earlier content.
TEST_F(MemoryStreamFiles, ReadFileTakesTheSaveAreaFirstThenTheBundle) {
    WriteText(Bundle + "a.bin", "bundle");
    CStream s;
    s.ReadFile("a.bin", 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.data), size_t(s.GetSize())), "ndle");
    WriteText(Save() + "a.bin", "saved");
    s.ReadFile("a.bin", 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.data), size_t(s.GetSize())), "saved");
    s.ReadFile("a.bin", 9);
    EXPECT_EQ(s.GetSize(), 0);
    s.ReadFile("missing", 0);
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.GetMemory(), nullptr);
}

}  // namespace
