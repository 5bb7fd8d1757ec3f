// tests/net/reliable_udp_test.cpp: reliable datagrams: checks, duplicates, acknowledgements, repeats and their bounds, and delivery through a lossy relay.
#include "net/reliable_udp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>

#include "host/system/system.h"
#include "library/crc32.h"
#include "tests/net/net_fixture.h"

namespace {

using net_test::RawPeer;
using net_test::Real;
using net_test::Text;
using net_test::Words;

// The engine's clock runs real time plus an offset the test moves forward.
std::atomic<int64_t> ClockOffset{0};
// Monotonic time does not jump when the wall clock is set. Seconds are widened before the
// multiplication so that the product cannot overflow a 32-bit time_t; 2 s and 5,500 ns give
// 2,000,005.
int64_t RealMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
int64_t OffsetClock() { return RealMicroseconds() + ClockOffset.load(); }
// Splits the wait because tv_nsec must stay below one second: 1,500,000 microseconds become 1 s
// and 500,000,000 ns. Sleeping leaves ClockOffset alone.
void RealSleep(int64_t microseconds) {
    const timespec wait{time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000};
    nanosleep(&wait, nullptr);
}

// {crc, type, sequence} and the body, with a correct CRC unless told otherwise.
std::string Datagram(uint32_t type, uint32_t sequence, const std::string& body, bool goodCrc = true) {
    // The zero holds the place of the CRC, which covers everything after its own four bytes.
    // Flipping the lowest bit gives a value that is certain to differ from the right one.
    std::string bytes = Words({0, type, sequence}) + body;
    const uint32_t crc = Crc32_Bytes(bytes.data() + 4, int32_t(bytes.size() - 4)) ^ (goodCrc ? 0u : 1u);
    return Words({crc}) + bytes.substr(4);
}

// A datagram without a sequence: its header is two words, so the body starts at byte 8 instead of
// 12.
std::string Plain(const std::string& body) {
    const std::string rest = Words({kRelyPlain}) + body;
    return Words({Crc32_Bytes(rest.data(), int32_t(rest.size()))}) + rest;
}

class ReliableUdp : public net_test::NetFixture {
protected:
    // RelyState and ClockOffset are globals that outlive a test, so both are cleared before the
    // test clock goes in. TearDown takes the clock out again before the base fixture ends.
    void SetUp() override {
        NetFixture::SetUp();
        Rely_Reset();
        ClockOffset = 0;
        SystemClock_SetSource(OffsetClock, RealSleep);
    }
    void TearDown() override {
        SystemClock_SetSource(nullptr, nullptr);
        NetFixture::TearDown();
    }
    // Calls add up: two of 3.1 s put the engine's clock 6.2 s ahead without any waiting.
    static void Advance(double seconds) { ClockOffset += int64_t(seconds * 1e6); }

    // Hands the bytes straight to the engine, past any real socket, so a test can claim any sender
    // and use socket numbers that were never opened.
    bool Receive(int32_t socket, const std::string& bytes, const char* from, int32_t port, int32_t* offset) {
        return Rely_Receive(socket, reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), from, port,
                            offset);
    }
};

// The cases share one engine state and their order matters: the second is a repeat only because
// the first was accepted with sequence 7 from the same sender.
TEST_F(ReliableUdp, DamagedUnknownAndRepeatedDatagramsAreNotDelivered) {
    struct Case {
        std::string bytes;
        bool delivered;
        int32_t offset;
    };
    const Case cases[] = {
        {Datagram(kRelyData, 7, "payload"), true, 12},
        {Datagram(kRelyData, 7, "payload"), false, 0},          // the same sequence again
        {Datagram(kRelyData, 8, "payload", false), false, 0},   // wrong CRC
        {Plain("plain"), true, 8},                             // type 0 has no sequence word
        {Datagram(0x101, 9, "x"), true, 12},                   // only the type's low byte counts
        {Datagram(5, 10, "x"), false, 0},
        {std::string("abc"), false, 0},
    };
    for (const Case& c : cases) {
        int32_t offset = 0;
        EXPECT_EQ(Receive(3, c.bytes, "127.0.0.1", 4000, &offset), c.delivered);
        // The offset is compared for delivered datagrams only; a refused one promises nothing
        // about it.
        if (c.delivered) {
            EXPECT_EQ(offset, c.offset);
        }
    }
}

TEST_F(ReliableUdp, AcknowledgementsClearOnlyDatagramsSentToTheirSender) {
    const int32_t buffer = BufferOf("data");
    Rely_Send(5, "localhost", 4000, buffer, 4);  // no such socket: the send fails, the datagram waits all the same
    ASSERT_EQ(RelyState.pending.size(), 1u);
    const uint32_t sequence = RelyState.pending.front().sequence;
    int32_t offset = 0;
    const std::string ack = Words({sequence});
    // Each acknowledgement has its own sequence, so none can be dropped as a repeat of an earlier
    // one. The first three differ from the true receiver in just one of port, socket and address.
    EXPECT_FALSE(Receive(5, Datagram(kRelyAck, 100, ack), "127.0.0.1", 4001, &offset));  // other port
    EXPECT_FALSE(Receive(6, Datagram(kRelyAck, 101, ack), "127.0.0.1", 4000, &offset));  // other socket
    EXPECT_FALSE(Receive(5, Datagram(kRelyAck, 102, ack), "127.0.0.2", 4000, &offset));  // other address
    EXPECT_EQ(RelyState.pending.size(), 1u);
    // Still false although it clears the datagram: an acknowledgement is used up by the engine and
    // not delivered.
    EXPECT_FALSE(Receive(5, Datagram(kRelyAck, 103, ack), "127.0.0.1", 4000, &offset));
    EXPECT_TRUE(RelyState.pending.empty());
}

TEST_F(ReliableUdp, AFullRingIsAcknowledgedAtOnce) {
    int32_t offset = 0;
    // Sequences 1 to 253 leave nothing pending; the 254th sets off the acknowledgement. No tick
    // runs in this test, so it must come from the receiving call itself.
    for (uint32_t s = 0; s < 253; ++s) Receive(1, Datagram(kRelyData, s + 1, "x"), "127.0.0.1", 4000, &offset);
    EXPECT_TRUE(RelyState.pending.empty());
    Receive(1, Datagram(kRelyData, 254, "x"), "127.0.0.1", 4000, &offset);
    ASSERT_EQ(RelyState.pending.size(), 1u);  // the acknowledgement, itself repeated until acknowledged
    const RelyPeer& peer = RelyState.peers.front();
    // Equal indices mean an empty ring: the acknowledgement took every sequence that was waiting.
    EXPECT_EQ(peer.readIndex, peer.writeIndex);
}

TEST_F(ReliableUdp, RepeatsOnePerFrameEveryThreeSecondsUntilTheLimit) {
    const int32_t port = net_test::FreePort(SOCK_DGRAM);
    RawPeer sink(SOCK_DGRAM);
    sink.Bind(port);
    const int32_t socket = int32_t(Call("network_create_socket", {Real(1)}));
    // With this option on the socket, each one-byte send below leaves as 13 bytes, a 12-byte
    // header and the body.
    Call("network_set_config", {Real(2), Real(socket)});
    for (const char* text : {"a", "b"}) {
        RValue address = Text("127.0.0.1");
        EXPECT_EQ(Call("network_send_udp", {Real(socket), address, Real(port), Real(BufferOf(text)), Real(1)}), 1);
        RValue_FreeIfNeeded(&address);
    }
    EXPECT_EQ(sink.Receive(2 * 13, 200).size(), 26u);
    Rely_Tick();
    EXPECT_TRUE(sink.Receive(1, 20).empty());  // not due yet
    // Both datagrams are now overdue, yet the next tick may send only one. Asking the sink for 100
    // bytes would show a second repeat as 26 bytes instead of 13.
    Advance(3.1);
    Rely_Tick();
    EXPECT_EQ(sink.Receive(100, 50).size(), 13u);  // one repeat per frame
    Rely_Tick();
    EXPECT_EQ(sink.Receive(100, 50).size(), 13u);
    // Each datagram is repeated at most kRelyMaxRepeats times, then forgotten.
    for (int i = 0; i < 2 * kRelyMaxRepeats + 4; ++i) {
        // Two ticks follow each jump so that both datagrams get a turn, and the number of rounds
        // leaves slack beyond the limit.
        Advance(3.1);
        Rely_Tick();
        Rely_Tick();
    }
    EXPECT_TRUE(RelyState.pending.empty());
}

TEST_F(ReliableUdp, ThePeerTableIsBounded) {
    int32_t offset = 0;
    // The senders differ only by port, so each counts as a new peer, and sequence 1 is new for
    // each. Ten more come than the table may hold.
    for (int32_t p = 0; p < kRelyMaxPeers + 10; ++p) Receive(1, Datagram(kRelyData, 1, "x"), "127.0.0.1", 5000 + p, &offset);
    EXPECT_EQ(int32_t(RelyState.peers.size()), kRelyMaxPeers);
    Rely_Reset();
    Receive(1, Datagram(kRelyData, 1, "x"), "127.0.0.1", 4000, &offset);
    Rely_Tick();
    // The idle limit is turned into seconds, with one second more to be clearly past it.
    Advance(kRelyPeerIdleMicroseconds / 1e6 + 1);
    Rely_Tick();  // acknowledgements go out first
    Rely_Tick();
    EXPECT_TRUE(RelyState.peers.empty());
}

// Forwards datagrams between two engine sockets, dropping those the test names.
class LossyRelay {
public:
    LossyRelay(int32_t aPort, int32_t bPort) : socket(SOCK_DGRAM), a(aPort), b(bPort) { port = socket.Bind(); }
    // Forwards what has arrived: from a's port to b and back; every `dropEvery`-th datagram is dropped.
    void Pump(int dropEvery) {
        // The bound keeps one call finite even if datagrams keep coming; usually the non-blocking
        // read ends it by returning -1 when nothing waits.
        for (int i = 0; i < 256; ++i) {
            char bytes[2048];
            sockaddr_in from{};
            socklen_t length = sizeof(from);
            const ssize_t n = recvfrom(socket.fd, bytes, sizeof(bytes), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 0) return;
            // The count runs on across calls and both directions: with 4, the 4th, 8th and 12th
            // datagrams are lost, acknowledgements included. dropEvery must not be zero.
            if (++count % dropEvery == 0) {
                ++dropped;
                continue;
            }
            // Either side sees the relay's port as its peer, so replies come back through here
            // too.
            socket.SendTo(std::string(bytes, size_t(n)), ntohs(from.sin_port) == a ? b : a);
        }
    }
    RawPeer socket;
    int32_t a, b, port = 0;
    int count = 0, dropped = 0;
};

TEST_F(ReliableUdp, EveryDatagramArrivesOnceThroughALossyRelay) {
    const int32_t portA = net_test::FreePort(SOCK_DGRAM), portB = net_test::FreePort(SOCK_DGRAM);
    const int32_t a = int32_t(Call("network_create_socket_ext", {Real(1), Real(portA)}));
    const int32_t b = int32_t(Call("network_create_socket_ext", {Real(1), Real(portB)}));
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    Call("network_set_config", {Real(2), Real(a)});
    Call("network_set_config", {Real(2), Real(b)});
    LossyRelay relay(portA, portB);
    constexpr int kCount = 30;
    for (int i = 0; i < kCount; ++i) {
        RValue address = Text("127.0.0.1");
        // Distinct texts, "m0" to "m29", let the set below tell a repeated delivery from a new
        // one.
        const std::string text = "m" + std::to_string(i);
        Call("network_send_udp", {Real(a), address, Real(relay.port), Real(BufferOf(text)), Real(double(text.size()))});
        RValue_FreeIfNeeded(&address);
    }
    // Bounded: each round moves the clock past the repeat time; every round repeats one datagram.
    for (int round = 0; round < 400 && !(events.size() >= size_t(kCount) && RelyState.pending.size() <= 2); ++round) {
        for (int f = 0; f < 3; ++f) {
            relay.Pump(4);
            Network_Tick();
            // A short real wait gives the loopback time to carry datagrams; moving the offset
            // would not.
            RealSleep(500);
        }
        Advance(1.1);
    }
    // Without a loss the test would say nothing about repeats.
    EXPECT_GT(relay.dropped, 0);
    std::set<std::string> seen;
    for (const auto& e : events) {
        EXPECT_EQ(e.Number("id"), b);
        EXPECT_TRUE(seen.insert(e.payload).second) << "delivered twice: " << e.payload;
    }
    // As no text came twice, 30 distinct ones mean that none is missing.
    EXPECT_EQ(seen.size(), size_t(kCount));
}

}  // namespace
