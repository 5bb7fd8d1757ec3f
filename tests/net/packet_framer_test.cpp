// tests/net/packet_framer_test.cpp: the packet header and handshake records byte by byte, and the framing of a stream fed in chunks.
#include "net/packet_framer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console.h"
#include "net/network_state.h"
#include "net/vx_socket.h"
#include "tests/net/net_fixture.h"

namespace {

using net_test::Words;

// Hands out one queued chunk per Available/Read cycle, as a socket does with segments.
class ChunkSource final : public IByteSource {
public:
    std::vector<std::string> chunks;
    size_t at = 0;  // read position inside chunks.front()
    // Reports only what is left of the front chunk, even when more are queued, so the framer meets
    // the same boundaries that segments would give it.
    int32_t Available() override { return chunks.empty() ? 0 : int32_t(chunks.front().size() - at); }
    // A read never crosses into the next chunk: asking for 12 bytes with 2 left in the front one
    // returns 2. An empty queue returns -1.
    int32_t Read(uint8_t* into, int32_t count) override {
        if (chunks.empty()) return -1;
        const std::string& c = chunks.front();
        const size_t n = std::min(size_t(count), c.size() - at);
        std::memcpy(into, c.data() + at, n);
        at += n;
        if (at == c.size()) {
            // c refers to the chunk being erased here, so nothing after this line may use it; the
            // count is already in n.
            chunks.erase(chunks.begin());
            at = 0;
        }
        return int32_t(n);
    }
};

// Shared by the tests, because Collect is passed a null context and has nowhere else to put its
// results. Each test that receives clears it first.
std::vector<std::string> Delivered;

// Copies the bytes, so a delivery stays intact while the framer goes on using its buffer.
bool Collect(void*, const uint8_t* bytes, int32_t length) {
    Delivered.emplace_back(reinterpret_cast<const char*>(bytes), size_t(length));
    return true;
}

std::string Packet(const std::string& payload) { return Words({kPacketMagic, 12, uint32_t(payload.size())}) + payload; }

TEST(PacketFrame, HeaderAndHandshakeRecordsAreTheWireBytes) {
    uint8_t header[12];
    // Words are little-endian: the length 0x01020304 appears as 04 03 02 01, behind the magic and
    // the header size 12.
    Packet_WriteHeader(header, 0x01020304);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header), 12),
              std::string("\xDE\xC0\xAD\xDE\x0C\x00\x00\x00\x04\x03\x02\x01", 12));

    EXPECT_EQ(std::strlen(kGreetingText), 17u);
    uint8_t answer[kAnswerSize], reply[kReplySize];
    Handshake_WriteAnswer(answer);
    Handshake_WriteReply(reply);
    EXPECT_EQ(Packet_ReadWord(answer + 8), 16u);
    EXPECT_EQ(Packet_ReadWord(answer + 12), 0u);
    EXPECT_EQ(Packet_ReadWord(reply + 8), 12u);
    const uint32_t words[] = {Packet_ReadWord(answer), Packet_ReadWord(answer + 4), Packet_ReadWord(reply),
                              Packet_ReadWord(reply + 4)};
    // Compares the six pairs of leading words, so that no word of the answer can pass for one of
    // the reply.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) EXPECT_NE(words[i], words[j]);
    EXPECT_TRUE(Handshake_IsAnswer(answer, kAnswerSize));
    EXPECT_FALSE(Handshake_IsAnswer(reply, kReplySize));
    EXPECT_TRUE(Handshake_IsReply(reply, kReplySize));
    // The bytes are right but one is missing from the count, and a partial record must not be
    // accepted.
    EXPECT_FALSE(Handshake_IsReply(reply, 11));
}

TEST(PacketFrame, HeadersClassifyWithTheLimitComputedIn64Bits) {
    struct Case {
        std::string bytes;
        PacketHeaderKind kind;
        int32_t whole;
    };
    // The limit is 100 and covers the header: 88 + 12 = 100 passes, 89 + 12 = 101 does not. In 32
    // bits 0xFFFFFFFF + 12 would wrap to 11 and look small. A packet's whole length adds the
    // header, 5 + 12 = 17, while a debugger header states the whole length itself, 60.
    const Case cases[] = {
        {Words({kPacketMagic, 12, 5}), PacketHeaderKind::Packet, 17},
        {Words({kPacketMagic, 12, 100 - 12}), PacketHeaderKind::Packet, 100},
        {Words({kPacketMagic, 12, 100 - 11}), PacketHeaderKind::TooLong, 0},
        {Words({kPacketMagic, 12, 0xFFFFFFFF}), PacketHeaderKind::TooLong, 0},  // wraps in 32 bits
        {Words({kPacketMagic, 13, 5}), PacketHeaderKind::Raw, 0},
        {Words({kDebugPacketMagic, 44, 60}), PacketHeaderKind::Debugger, 60},
        {Words({kDebugPacketMagic, 44, 0}), PacketHeaderKind::TooLong, 0},  // 0 would mean "no header"
        {Words({0x12345678, 12, 5}), PacketHeaderKind::Raw, 0},
    };
    for (const Case& c : cases) {
        int32_t whole = 0;
        EXPECT_EQ(PacketHeader_Classify(reinterpret_cast<const uint8_t*>(c.bytes.data()), 100, &whole), c.kind);
        // The whole length has a meaning only for these two kinds; for the others the test leaves
        // it unchecked.
        if (c.kind == PacketHeaderKind::Packet || c.kind == PacketHeaderKind::Debugger) {
            EXPECT_EQ(whole, c.whole);
        }
    }
}

TEST(PacketFrame, PayloadIsNeverLargerThanWhatWasReceived) {
    struct Case {
        std::string bytes;
        int32_t offset, size;
    };
    const Case cases[] = {
        {Words({kPacketMagic, 12, 3}) + "abc", 12, 3},
        {Words({kPacketMagic, 12, 1000}) + "abc", 12, 3},   // announces more than came
        {Words({kPacketMagic, 12, 1}) + "abc", 12, 1},      // the rest is not payload
        {Words({kPacketMagic, 12}), 0, 8},                  // too short to hold a header
        {"hello", 0, 5},
    };
    for (const Case& c : cases) {
        // Start values that no case expects, so an output left unwritten is noticed.
        int32_t offset = -1, size = -1;
        Packet_Payload(reinterpret_cast<const uint8_t*>(c.bytes.data()), int32_t(c.bytes.size()), &offset, &size);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(size, c.size);
    }
}

TEST(PacketFrame, StreamsCutIntoWholePacketsAndRawRuns) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> calls;  // chunks available at each receive call
        std::vector<std::string> delivered;
    };
    const std::string p1 = Packet("first"), p2 = Packet("second!");
    // Packets are delivered with their header still on. The split one has 17 bytes: 14 in the
    // first call, none in the second, 3 in the third. Raw chunks of one call are joined, but a run
    // ends with its call. Two bytes are too few to recognise a header, so that run stays raw and
    // takes in the packet behind it.
    const Case cases[] = {
        {"split over calls", {{p1.substr(0, 12), p1.substr(12, 2)}, {}, {p1.substr(14)}}, {p1}},
        {"two in one segment", {{p1 + p2}}, {p1, p2}},
        {"raw bytes", {{"abcde"}}, {"abcde"}},
        {"raw run per call", {{"ab", "cd"}, {"ef"}}, {"abcd", "ef"}},
        {"short first read stays raw", {{std::string("\xDE\xC0", 2), p1}}, {std::string("\xDE\xC0", 2) + p1}},
        {"debugger packet", {{Words({kDebugPacketMagic, 44, 16}) + "wxyz"}}, {Words({kDebugPacketMagic, 44, 16}) + "wxyz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Delivered.clear();
        // One framer serves the calls of a case, since it must remember a packet begun in an
        // earlier call.
        PacketFramer framer;
        framer.buffer.resize(64);
        ChunkSource source;
        for (const auto& call : c.calls) {
            // Replaces the queue rather than adding to it, so a chunk the previous call left
            // unread would be lost and show up as a wrong delivery.
            source.chunks = call;
            source.at = 0;
            PacketFramer_Receive(&framer, &source, 1 << 20, Collect, nullptr);
        }
        EXPECT_EQ(Delivered, c.delivered);
    }
}

TEST(PacketFrame, AnnouncementOverTheLimitResetsTheFraming) {
    Delivered.clear();
    PacketFramer framer;
    ChunkSource source;
    source.chunks = {Words({kPacketMagic, 12, 1000}) + "x"};
    // The announced packet is 1000 + 12 = 1012 bytes against a limit of 64, and is refused before
    // its payload is there.
    EXPECT_EQ(PacketFramer_Receive(&framer, &source, 64, Collect, nullptr), FrameResult::TooLong);
    // Zero means that no packet is pending; otherwise the next receive would go on waiting for the
    // refused one.
    EXPECT_EQ(framer.expectedLength, 0);
    EXPECT_TRUE(Delivered.empty());
    // The buffer must not have grown to the announced length, or a peer could claim memory with 12
    // bytes.
    EXPECT_LE(framer.buffer.size(), 64u);
}

TEST(PacketFrame, RawRunsStopGrowingAtTheLimit) {
    Delivered.clear();
    PacketFramer framer;
    // Starts below the limit, so 200 raw bytes force the buffer to grow and the growth has to stop
    // at 64.
    framer.buffer.resize(16);
    ChunkSource source;
    source.chunks = {std::string(200, 'r')};
    PacketFramer_Receive(&framer, &source, 64, Collect, nullptr);
    ASSERT_FALSE(Delivered.empty());
    EXPECT_LE(Delivered[0].size(), 64u);
    EXPECT_LE(framer.buffer.size(), 64u);
}

TEST(PacketFrame, HexDumpShowsSixteenBytesALine) {
    TErrStreamConsole console;
    // The explicit length keeps the zero byte. 6 + 12 = 18 bytes fill one line of 16 and leave two
    // for a second line at offset 0x10. In the text column the '-' becomes a dot, as 00 and ff do.
    const std::string bytes = std::string("Ab-1\x00\xff", 6) + std::string(12, 'z');
    Network_HexDump(&console, reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
    EXPECT_STREQ(console.Text(),
                 "00000000 ::  41 62 2d 31 00 ff 7a 7a 7a 7a 7a 7a 7a 7a 7a 7a\t A b . 1 . . z z z z z z z z z z\n"
                 "00000010 ::  7a 7a\t z z\n");
}

}  // namespace
