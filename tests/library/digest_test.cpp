// tests/library/digest_test.cpp: CRC-32, base64, MD5 and SHA-1 against published vectors and the engine's variants.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "library/base64.h"
#include "library/crc32.h"
#include "library/md5.h"
#include "library/sha1.h"

namespace {

// The register starts at all ones and is returned without the usual final inversion. That is why
// empty and null input give 0xFFFFFFFF, and why a result can be passed back to Crc32_Update as the
// starting value for the next piece.
TEST(Crc32, IsTheComplementOfTheCommonValue) {
    EXPECT_EQ(Crc32_String("abc"), 0xCADBBE3Du);
    EXPECT_EQ(Crc32_String("123456789"), ~0xCBF43926u);
    EXPECT_EQ(Crc32_String(""), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32_String(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32_Bytes("x", 0), 0xFFFFFFFFu);
    // Feeding in pieces continues the same register.
    EXPECT_EQ(Crc32_Update("789", 3, Crc32_Bytes("123456", 6)), Crc32_String("123456789"));
}

TEST(Base64, EncodesWithPadding) {
    struct Case {
        std::string_view in, out;
    };
    // The lengths cover each remainder modulo 3, so two, one and no padding signs. The bytes ff fe
    // split into the six-bit groups 63, 63 and 56, giving "//4=", which also shows that high bytes
    // are not sign-extended.
    constexpr Case kCases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
                               {"\xff\xfe", "//4="}};
    for (const Case& c : kCases) {
        char out[32];
        // Filling with 'x' makes a missing terminator visible, as the comparison reads up to the
        // first zero byte.
        std::memset(out, 'x', sizeof out);
        Base64_Encode(c.in.data(), int32_t(c.in.size()), out);
        EXPECT_EQ(std::string_view(out), c.out) << c.in;
        // The size counts the terminator: four bytes encode to eight characters, so it is 9.
        EXPECT_EQ(Base64_EncodedSize(int64_t(c.in.size())), int64_t(c.out.size()) + 1);
    }
}

// With termination asked for, one byte of the size is held back from the data. Size 5 stores "abc"
// and a zero, size 4 stores "abc" without one, and size 3 keeps only "ab". The returned count
// leaves the terminator out. Missing padding is accepted, and an equals sign ends the decoding
// even when more text follows.
TEST(Base64, DecodesLenientlyWithinTheSize) {
    struct Case {
        const char* text;
        int32_t size;
        bool terminate;
        std::string stored;  // bytes written, terminator included when one is written
        int32_t count;       // bytes decoded and kept
    };
    const Case kCases[] = {
        {"YWJj", 5, true, std::string("abc\0", 4), 3},
        {"YWJj", 4, true, "abc", 3},
        {"YWJj", 3, true, "ab", 2},
        {"YWJj", 5, false, "abc", 3},
        {"YWJj\nZGVm", 16, false, "abc", 3},  // a line break ends the decoding
        {"Zm9vYg==", 16, false, "foob", 4},
        {"Zm9vYg", 16, false, "foob", 4},
        {"Zm9vYmE", 16, false, "fooba", 5},
        {"Zm9vY", 16, false, "foo", 3},  // a single leftover character gives nothing
        {"Zm9v=Zm9v", 16, false, "foo", 3},
        {"", 4, true, std::string("\0", 1), 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // The '#' filling shows the first byte past the expected output was left alone. The buffer
        // is twice the largest size passed.
        std::string out(32, '#');
        const int32_t n = Base64_Decode(c.text, c.size, reinterpret_cast<uint8_t*>(out.data()), c.terminate);
        EXPECT_EQ(out.substr(0, c.stored.size()), c.stored);
        EXPECT_EQ(out[c.stored.size()], '#');
        EXPECT_EQ(n, c.count);
    }
}

// The piece must be above zero or the loop would not advance. Empty text skips the loop, so the
// digest is taken straight after initialisation.
std::string Md5Of(std::string_view text, size_t piece) {
    MD5Context context;
    MD5_Init(&context);
    for (size_t at = 0; at < text.size(); at += piece) {
        const size_t n = std::min(piece, text.size() - at);
        MD5_Update(&context, text.data() + at, uint32_t(n));
    }
    MD5_Final(&context);
    return MD5_HexDigest(context);
}

std::string Sha1Of(std::string_view text, size_t piece) {
    SHA1Context context;
    SHA1_Reset(&context);
    for (size_t at = 0; at < text.size(); at += piece) {
        SHA1_Input(&context, text.data() + at, int32_t(std::min(piece, text.size() - at)));
    }
    // The result call finishes the digest and must report 1 before the hex text means anything.
    EXPECT_EQ(SHA1_Result(&context), 1);
    return SHA1_HexDigest(context);
}

struct DigestCase {
    std::string text, md5, sha1;
};

TEST(Digests, PublishedVectorsWholeAndInPieces) {
    const std::string digits = "1234567890123456789012345678901234567890123456789012345678901234567890123456789"
                               "0";
    // Lengths are chosen around the 64-byte block: 56 characters leave no room for the padding and
    // length field, so a second block is needed, and the 80 digits cross a block border.
    const DigestCase kCases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {digits, "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const DigestCase& c : kCases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        // The first size passes each text in one call and the second goes byte by byte. With 63,
        // the 80 digits arrive as 63 and 17, so the second call completes a block and starts
        // another.
        for (size_t piece : {size_t(1000000), size_t(1), size_t(63)}) {
            // A million single-byte calls are skipped to keep the test quick.
            if (piece == 1 && c.text.size() > 1000) continue;
            EXPECT_EQ(Md5Of(c.text, piece), c.md5) << piece;
            EXPECT_EQ(Sha1Of(c.text, piece), c.sha1) << piece;
        }
    }
}

// Taking the result closes the context. It may be asked for again, but input after it marks the
// context as corrupted, and the next result call returns 0.
TEST(Digests, Sha1InputAfterTheResultCorrupts) {
    SHA1Context context;
    SHA1_Reset(&context);
    SHA1_Input(&context, "abc", 3);
    ASSERT_EQ(SHA1_Result(&context), 1);
    EXPECT_EQ(SHA1_Result(&context), 1);  // a second result changes nothing
    EXPECT_EQ(SHA1_HexDigest(context), "a9993e364706816aba3e25717850c26c9cd0d89d");
    SHA1_Input(&context, "d", 1);
    EXPECT_EQ(SHA1_Result(&context), 0);
}

}  // namespace
