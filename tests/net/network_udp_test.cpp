// tests/net/network_udp_test.cpp: datagrams on loopback between sockets and UDP servers, with and without the packet header.
#include <gtest/gtest.h>

#include <string>

#include "tests/net/net_fixture.h"

namespace {

using net_test::RawPeer;
using net_test::Real;
using net_test::Text;
using net_test::Words;

// Exchanges datagrams over loopback, both between script sockets and with a RawPeer whose bytes
// are written by hand, and checks the events they raise. Each datagram is one event: a leading
// packet header is stripped, and anything else is delivered whole. There is no handshake and no
// connect event, so the first event of a test is already data.
class NetworkUdp : public net_test::NetFixture {
protected:
    // The built-in's name chooses between framed and raw sending. The address is a host name on
    // purpose, so each send also has to resolve it.
    double SendUdp(const char* name, int32_t socket, int32_t toPort, const std::string& bytes) {
        RValue address = Text("localhost");
        const double r = Call(name, {Real(socket), address, Real(toPort), Real(BufferOf(bytes)), Real(double(bytes.size()))});
        RValue_FreeIfNeeded(&address);
        return r;
    }
};

TEST_F(NetworkUdp, DatagramsArriveWithTheHeaderStrippedOrWhole) {
    // TCP and UDP ports are separate, so the port has to be probed with the same socket type that
    // will bind it.
    const int32_t port = net_test::FreePort(SOCK_DGRAM);
    const int32_t receiver = int32_t(Call("network_create_socket_ext", {Real(1), Real(port)}));
    const int32_t sender = int32_t(Call("network_create_socket", {Real(1)}));
    ASSERT_GE(receiver, 0);
    EXPECT_EQ(SendUdp("network_send_udp", sender, port, "framed"), 6 + 12);
    EXPECT_EQ(SendUdp("network_send_udp_raw", sender, port, "raw!"), 4);
    ASSERT_TRUE(TickUntilEvents(2));
    EXPECT_EQ(events[0].payload, "framed");
    EXPECT_EQ(events[0].Number("id"), receiver);
    EXPECT_EQ(events[0].Get("ip"), "127.0.0.1");
    EXPECT_EQ(events[1].payload, "raw!");
    // The datagram's sender is the socket's peer now: the reply goes straight back.
    events.clear();
    // The sender was created without a port of its own, so the port it was given is learned from
    // the receiver's entry after a datagram has arrived.
    const int32_t senderPort = SocketTable_SocketOf(receiver)->port;
    EXPECT_EQ(SendUdp("network_send_udp", receiver, senderPort, "reply"), 5 + 12);
    ASSERT_TRUE(TickUntilEvents(1));
    EXPECT_EQ(events[0].Number("id"), sender);
    EXPECT_EQ(events[0].payload, "reply");
}

TEST_F(NetworkUdp, AnnouncedLengthNeverExceedsTheDatagram) {
    const int32_t port = net_test::FreePort(SOCK_DGRAM);
    Call("network_create_socket_ext", {Real(1), Real(port)});
    RawPeer peer(SOCK_DGRAM);
    // The datagram is 15 bytes long, so 3 are left after the header although it announces 4000.
    peer.SendTo(Words({kPacketMagic, 12, 4000}) + "abc", port);
    ASSERT_TRUE(TickUntilEvents(1));
    // The smaller of the announced and the received length wins; a script reading size bytes must
    // not run past the data.
    EXPECT_EQ(events[0].Number("size"), 3);
    EXPECT_EQ(events[0].payload, "abc");
}

TEST_F(NetworkUdp, UdpServerDeliversEveryDatagramUnderItsOwnId) {
    const int32_t port = net_test::FreePort(SOCK_DGRAM);
    const int32_t server = int32_t(Call("network_create_server", {Real(1), Real(port), Real(4)}));
    ASSERT_GE(server, 0);
    RawPeer a(SOCK_DGRAM), b(SOCK_DGRAM);
    // Binding b gives it a known port, which the event is checked against and the answer is later
    // sent to.
    const int32_t portB = b.Bind();
    a.SendTo("one", port);
    b.SendTo(Words({kPacketMagic, 12, 3}) + "two", port);
    ASSERT_TRUE(TickUntilEvents(2));
    // A UDP server has no accepted sockets: both peers arrive under the server's id, and a script
    // tells them apart by ip and port.
    EXPECT_EQ(events[0].Number("id"), server);
    EXPECT_EQ(events[0].payload, "one");
    EXPECT_EQ(events[1].payload, "two");
    // Here the port key is the sender's port, unlike a TCP server's data events, which carry the
    // server's own.
    EXPECT_EQ(events[1].Number("port"), portB);
    // A server id sends on the server's own socket.
    RValue address = Text("127.0.0.1");
    EXPECT_EQ(Call("network_send_udp_raw", {Real(server), address, Real(portB), Real(BufferOf("pong")), Real(4)}), 4);
    RValue_FreeIfNeeded(&address);
    EXPECT_EQ(b.Receive(4), "pong");
}

}  // namespace
