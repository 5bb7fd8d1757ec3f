// tests/net/network_tcp_test.cpp: TCP servers and clients on loopback: handshake, framed and raw data both ways, disconnections, refusals and hostile peers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/vx_socket.h"
#include "tests/net/net_fixture.h"

namespace {

using net_test::RawPeer;
using net_test::Real;
using net_test::Text;
using net_test::Words;

// Runs real TCP connections over loopback within one process and judges them by the events the
// fixture records. A test starts a server, connects script sockets or a RawPeer that writes its
// bytes by hand, then ticks the network until the expected events are there. Server stores the
// port that Connect later reads, so it has to run first unless a test sets the port itself. Events
// pile up until a test clears them, so the counts given to TickUntilEvents are totals since the
// last clear.
class NetworkTcp : public net_test::NetFixture {
protected:
    // A server on a free port: its id, with the port in `port`.
    int32_t Server(bool raw, int32_t maxClients = 8) {
        // Each call picks a new port and overwrites the old one, so after a second Server call
        // Connect reaches the newer server.
        port = net_test::FreePort();
        const int32_t id = int32_t(Call(raw ? "network_create_server_raw" : "network_create_server",
                                        {Real(0), Real(port), Real(maxClients)}));
        EXPECT_GE(id, 0);
        return id;
    }
    int32_t Client() { return int32_t(Call("network_create_socket", {Real(0)})); }
    // Connects to whatever port currently holds and returns the built-in's result. 0 means
    // connected for a blocking connect, but only started when connects are non-blocking.
    double Connect(int32_t client, bool raw = false) {
        RValue address = Text("127.0.0.1");
        const double r = Call(raw ? "network_connect_raw" : "network_connect", {Real(client), address, Real(port)});
        RValue_FreeIfNeeded(&address);
        return r;
    }
    // The result counts the 12 header bytes as well: sending "hello" returns 17.
    double SendPacket(int32_t socket, const std::string& bytes) {
        return Call("network_send_packet", {Real(socket), Real(BufferOf(bytes)), Real(double(bytes.size()))});
    }
    // No header is added, so five bytes return 5.
    double SendRaw(int32_t socket, const std::string& bytes) {
        return Call("network_send_raw", {Real(socket), Real(BufferOf(bytes)), Real(double(bytes.size()))});
    }
    // The events of one type, in order.
    std::vector<net_test::SeenEvent> OfType(int type) const {
        // The matches are copied, so a caller may keep them after clearing events.
        std::vector<net_test::SeenEvent> found;
        for (const auto& e : events)
            if (e.Number("type") == type) found.push_back(e);
        return found;
    }

    int32_t port = 0;
};

TEST_F(NetworkTcp, ServerAndClientsHandshakeExchangePacketsAndDisconnect) {
    const int32_t server = Server(false);
    const int32_t a = Client(), b = Client();
    // The waiting client polls this process's servers, so the blocking handshake completes in process.
    ASSERT_EQ(Connect(a), 0);
    ASSERT_EQ(Connect(b), 0);
    const auto connects = OfType(kNetworkConnect);
    // No tick has run since the server started: both events were raised while the clients waited
    // inside Connect.
    ASSERT_EQ(connects.size(), 2u);
    const std::set<std::string> connectKeys = {"type", "id", "socket", "port", "other_port", "ip"};
    EXPECT_EQ(connects[0].KeySet(), connectKeys);
    EXPECT_EQ(connects[0].Number("id"), server);
    EXPECT_EQ(connects[0].Number("port"), port);
    EXPECT_EQ(connects[0].Get("ip"), "127.0.0.1");
    // The event's id is the listening server, while its socket key is the slot of the accepted
    // end. Data and replies on that connection use the accepted slot.
    const int32_t acceptedA = int32_t(connects[0].Number("socket"));
    const int32_t acceptedB = int32_t(connects[1].Number("socket"));
    EXPECT_NE(acceptedA, acceptedB);
    // Both ends of the connection live in the same table, so the accepted end needs a slot apart
    // from the client's own.
    for (int32_t id : {server, a, b}) EXPECT_NE(acceptedA, id);

    events.clear();
    EXPECT_EQ(SendPacket(a, "hello"), 5 + 12);
    // The explicit length keeps the leading zero byte; built from the bare literal, the string
    // would be empty.
    EXPECT_EQ(SendPacket(b, std::string("\0bin\xFF", 5)), 5 + 12);
    ASSERT_TRUE(TickUntilEvents(2));
    const std::set<std::string> dataKeys = {"type", "id", "buffer", "size", "ip", "port"};
    EXPECT_EQ(events[0].KeySet(), dataKeys);
    EXPECT_EQ(events[0].Number("id"), acceptedA);
    EXPECT_EQ(events[0].payload, "hello");
    EXPECT_EQ(events[0].Number("size"), 5);
    // On an accepted socket the port key is the server's port, not the port of the remote end.
    EXPECT_EQ(events[0].Number("port"), port);
    EXPECT_EQ(events[1].payload, std::string("\0bin\xFF", 5));
    // One map for every networking event, emptied before each.
    EXPECT_EQ(events[0].map, events[1].map);
    // The connect events before this used socket and other_port, which a data event lacks. Had
    // they stayed in the map there would be 8 keys.
    EXPECT_EQ(events[0].keys.size(), 6u);
    // The event's buffer is gone after the event.
    EXPECT_EQ(Buffer_Get(int32_t(events[0].Number("buffer"))), nullptr);

    events.clear();
    EXPECT_EQ(SendPacket(acceptedB, "back"), 4 + 12);
    ASSERT_TRUE(TickUntilEvents(1));
    // The client receives under the id it created itself, since no server stands between it and
    // the data.
    EXPECT_EQ(events[0].Number("id"), b);
    EXPECT_EQ(events[0].payload, "back");

    events.clear();
    // Destroying the client raises no event for its own id. The one event comes from the server's
    // side, when a later tick notices the closed connection.
    Destroy(a);
    ASSERT_TRUE(TickUntilEvents(1));
    EXPECT_EQ(events[0].Number("type"), kNetworkDisconnect);
    EXPECT_EQ(events[0].KeySet(), connectKeys);
    EXPECT_EQ(events[0].Number("socket"), acceptedA);
    // By the time the test looks, the slot named in the disconnect event is free again, so a
    // script must not keep using that id.
    EXPECT_FALSE(SocketTable_InUse(acceptedA));
}

TEST_F(NetworkTcp, RawServerAndRawClientTalkWithoutHeaders) {
    const int32_t server = Server(true);
    const int32_t client = Client();
    ASSERT_EQ(Connect(client, true), 0);
    ASSERT_TRUE(TickUntilEvents(1));  // connect event as soon as the server accepts
    EXPECT_EQ(events[0].Number("type"), kNetworkConnect);
    EXPECT_EQ(events[0].Number("id"), server);
    const int32_t accepted = int32_t(events[0].Number("socket"));

    events.clear();
    EXPECT_EQ(SendRaw(client, "12345"), 5);
    ASSERT_TRUE(TickUntilEvents(1));
    EXPECT_EQ(events[0].payload, "12345");
    EXPECT_EQ(events[0].Number("id"), accepted);

    // Raw data that begins with a packet header is cut as a packet.
    events.clear();
    // The header words are the magic, the header size 12 and the payload length 2. Sent raw, the
    // 14 bytes are still recognised as a packet by the receiver, which delivers only the last two.
    SendRaw(accepted, Words({kPacketMagic, 12, 2}) + "ok");
    ASSERT_TRUE(TickUntilEvents(1));
    EXPECT_EQ(events[0].payload, "ok");
}

TEST_F(NetworkTcp, PacketsSplitAcrossSegmentsAndFramesArriveWhole) {
    // A raw server skips the handshake, so the hand-written bytes below reach the framing from the
    // first one on.
    Server(true);
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_TRUE(TickUntilEvents(1));
    events.clear();
    // 22 bytes in all: 12 of header and 10 of payload, sent below as 12, 3 and 7.
    const std::string packet = Words({kPacketMagic, 12, 10}) + "0123456789";
    const std::string two = Words({kPacketMagic, 12, 1}) + "A" + Words({kPacketMagic, 12, 1}) + "B" + Words({kPacketMagic, 12, 0});
    peer.Send(packet.substr(0, 12));
    // Ticking between the sends makes the receiver read each piece by itself instead of finding
    // them joined.
    TickFor(5);
    peer.Send(packet.substr(12, 3));
    TickFor(5);
    // 15 of the 22 bytes have arrived, and a part of a packet must not be delivered as raw data.
    EXPECT_TRUE(events.empty());
    // The last 7 bytes come together with packets of 13, 13 and 12 bytes, so a single run of data
    // has to be cut into four events.
    peer.Send(packet.substr(15) + two);
    ASSERT_TRUE(TickUntilEvents(4));
    EXPECT_EQ(events[0].payload, "0123456789");
    EXPECT_EQ(events[1].payload, "A");
    EXPECT_EQ(events[2].payload, "B");
    EXPECT_EQ(events[3].Number("size"), 0);  // an empty packet is an event of its own
}

TEST_F(NetworkTcp, ServerHandshakeRejectsAWrongAnswerWithoutEvents) {
    const int32_t server = Server(false);
    RawPeer good, bad, quitter;
    ASSERT_TRUE(good.Connect(port));
    // The server needs ticks to accept and greet, so the peer's short read is repeated between
    // them. An attempt counts only when it returns the whole greeting.
    ASSERT_TRUE(TickUntil([&] { return good.Receive(kGreetingSize, 5).size() == size_t(kGreetingSize); }));
    uint8_t answer[kAnswerSize];
    Handshake_WriteAnswer(answer);
    good.Send(std::string(reinterpret_cast<char*>(answer), kAnswerSize));
    // For a server with a handshake, an accepted TCP connection is not yet a client: the event
    // waits for the right answer.
    ASSERT_TRUE(TickUntilEvents(1));
    EXPECT_EQ(events[0].Number("type"), kNetworkConnect);
    EXPECT_EQ(good.Receive(kReplySize).size(), size_t(kReplySize));

    // A wrong answer: "ERROR: login failed", the slot freed, no event; one that leaves mid-handshake: no event.
    ASSERT_TRUE(bad.Connect(port));
    ASSERT_TRUE(quitter.Connect(port));
    ASSERT_TRUE(TickUntil([&] { return bad.Receive(kGreetingSize, 5).size() == size_t(kGreetingSize); }));
    // Sixteen bytes are enough to fill all four words of an answer, so the content is what gets it
    // rejected, not the length.
    bad.Send(std::string(16, 'x'));
    close(quitter.fd);
    // The descriptor is closed already, and the system may give its number to another socket, so
    // the peer must not hold on to it.
    quitter.fd = -1;
    // There is no event to wait for when the point is that none comes, so the network simply runs
    // for a while.
    TickFor(60);
    EXPECT_EQ(events.size(), 1u);
    // Only the good client still holds a slot besides the server.
    int32_t slots = 0;
    for (int32_t i = 0; i < kSocketTableSize; ++i) slots += SocketTable_InUse(i);
    EXPECT_EQ(slots, 2);
    // Neither the rejected peer nor the one that left may count towards the server's client limit.
    EXPECT_EQ(SocketTable[server].server->clientCount, 1);
}

TEST_F(NetworkTcp, ClientsOverTheLimitAreRefusedWithoutASlot) {
    Server(true, 1);
    RawPeer first, second;
    ASSERT_TRUE(first.Connect(port));
    ASSERT_TRUE(TickUntilEvents(1));
    // The TCP connect itself succeeds even over the limit; the refusal arrives afterwards as bytes
    // on the open connection.
    ASSERT_TRUE(second.Connect(port));
    std::string refusal;
    ASSERT_TRUE(TickUntil([&] {
        // Appending across attempts gathers the refusal even if it arrives in pieces.
        refusal += second.Receive(kRefusalSize, 1);
        return refusal.size() >= size_t(kRefusalSize);
    }));
    EXPECT_EQ(refusal, "LR:BYE");
    // The single event is still the first client's connect; the refused one raised none.
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(NetworkTcp, NonBlockingConnectReportsItsResultAsAnEvent) {
    // Keeps the wait for the silent server further down short.
    NetworkSettings.connectTimeoutMs = 200;
    Call("network_set_config", {Real(1), Real(1)});
    Server(false);
    const int32_t client = Client();
    // Here 0 only says that the attempt has begun. Whether it succeeded is told later by the
    // event's succeeded key.
    ASSERT_EQ(Connect(client), 0);
    ASSERT_TRUE(TickUntil([&] { return !OfType(kNetworkConnectResult).empty(); }));
    const auto result = OfType(kNetworkConnectResult)[0];
    EXPECT_EQ(result.KeySet(), (std::set<std::string>{"type", "socket", "id", "succeeded", "ip", "port"}));
    EXPECT_EQ(result.Number("succeeded"), 1);
    EXPECT_EQ(result.Number("id"), client);
    EXPECT_EQ(result.Get("ip"), "127.0.0.1");
    EXPECT_EQ(result.Number("port"), port);
    // The server side reports the same connection with its own event, so the two types must be
    // counted apart.
    EXPECT_EQ(OfType(kNetworkConnect).size(), 1u);

    // A raw server never greets: the handshake times out. A closed port refuses at once.
    events.clear();
    Server(true);
    const int32_t silent = Client();
    ASSERT_EQ(Connect(silent), 0);
    // The larger bound leaves time for the 200 ms limit to expire, so the failure is reported by
    // the timeout and not missed by the test.
    ASSERT_TRUE(TickUntil([&] { return !OfType(kNetworkConnectResult).empty(); }, 1000));
    EXPECT_EQ(OfType(kNetworkConnectResult)[0].Number("succeeded"), 0);

    events.clear();
    // Nothing listens on this port, as no server is created for it.
    port = net_test::FreePort();
    const int32_t refused = Client();
    // The refusal may come back from connect itself, or as the event.
    if (const double r = Connect(refused); r != 0) {
        // An immediate refusal comes back as a positive value, which sets it apart from the 0 of
        // an attempt under way.
        EXPECT_GT(r, 0);
    } else {
        ASSERT_TRUE(TickUntil([&] { return !OfType(kNetworkConnectResult).empty(); }, 100));
        EXPECT_EQ(OfType(kNetworkConnectResult)[0].Number("succeeded"), 0);
        EXPECT_EQ(OfType(kNetworkConnectResult)[0].Number("id"), refused);
    }
}

TEST_F(NetworkTcp, PeersAnnouncingTooMuchOrSendingGarbageAreDealtWith) {
    NetworkSettings.maxPacketLength = 256;
    const int32_t server = Server(true);
    RawPeer liar;
    ASSERT_TRUE(liar.Connect(port));
    ASSERT_TRUE(TickUntilEvents(1));
    const int32_t accepted = int32_t(events[0].Number("socket"));
    events.clear();
    // The packet would be 2147483644 bytes long with its header, against a limit of 256. The
    // announcement alone ends the connection: only two payload bytes were sent, and no data event
    // comes first.
    liar.Send(Words({kPacketMagic, 12, 0x7FFFFFF0}) + "xx");
    ASSERT_TRUE(TickUntilEvents(1));
    EXPECT_EQ(events[0].Number("type"), kNetworkDisconnect);
    EXPECT_FALSE(SocketTable_InUse(accepted));
    EXPECT_TRUE(liar.Receive(1, 200).empty());  // closed by the server

    // A flood of bad frames is delivered as data or refused, and the server keeps serving.
    events.clear();
    RawPeer flooder;
    ASSERT_TRUE(flooder.Connect(port));
    ASSERT_TRUE(TickUntilEvents(1));
    // A fixed seed gives the same junk in each run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int i = 0; i < 200; ++i) {
        std::string junk;
        // Lengths run from 13 to 52, so the junk by itself is longer than a 12-byte header.
        for (int j = 0; j < 13 + i % 40; ++j) {
            seed = seed * 1103515245u + 12345u;
            junk.push_back(char(seed >> 24));
        }
        // The announced length is at least 13 bytes less than what follows, so each such packet
        // leaves a tail to be framed next. For i = 21 it announces 1 byte of 34.
        if (i % 3 == 0) junk = Words({kPacketMagic, 12, uint32_t(i % 20)}) + junk;
        // In a debugger header the third word is the whole length, so 12 + i goes from 12, the
        // bare header, up to 208, still within the limit of 256.
        if (i % 7 == 0) junk = Words({kDebugPacketMagic, 44, uint32_t(12 + i)}) + junk;
        // The server may have closed this connection already. Without MSG_NOSIGNAL the write would
        // then raise SIGPIPE and end the test process, and a failed send does not matter here.
        send(flooder.fd, junk.data(), junk.size(), MSG_NOSIGNAL);
        Network_Tick();
    }
    TickFor(20);
    RawPeer after;
    ASSERT_TRUE(after.Connect(port));
    events.clear();
    // Only the new peer can raise a connect event after the clear, which shows that the server
    // still accepts.
    ASSERT_TRUE(TickUntil([&] { return !OfType(kNetworkConnect).empty(); }));
    EXPECT_TRUE(SocketTable_InUse(server));
}

TEST_F(NetworkTcp, ScriptsMayDestroyTheSocketOrServerInsideItsEvent) {
    const int32_t server = Server(true);
    // The handler runs during delivery, so it destroys the very socket whose received bytes are
    // still being worked through.
    onEvent = [&](const net_test::SeenEvent& e) {
        if (e.Number("type") == kNetworkData) Destroy(e.Number("id"));
        if (e.payload == "stop") Destroy(server);
    };
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_TRUE(TickUntilEvents(1));
    // Both packets go out in one send, so the second can already be waiting when the event of the
    // first destroys the socket.
    peer.Send(Words({kPacketMagic, 12, 1}) + "a" + Words({kPacketMagic, 12, 1}) + "b");
    ASSERT_TRUE(TickUntilEvents(2));
    TickFor(5);
    EXPECT_EQ(events.size(), 2u);  // the second packet's socket was gone

    // This time the client's socket is left alone and only the server is destroyed, from within an
    // event of one of its clients.
    onEvent = [&](const net_test::SeenEvent& e) {
        if (e.payload == "stop") Destroy(server);
    };
    RawPeer other;
    ASSERT_TRUE(other.Connect(port));
    // Events were not cleared: two from the first half and this peer's connect make three, and
    // "stop" becomes the fourth.
    ASSERT_TRUE(TickUntilEvents(3));
    other.Send(Words({kPacketMagic, 12, 4}) + "stop" + Words({kPacketMagic, 12, 4}) + "more");
    ASSERT_TRUE(TickUntilEvents(4));
    TickFor(5);
    EXPECT_FALSE(SocketTable_InUse(server));
}

TEST_F(NetworkTcp, ABlockingConnectInsideAnEventPollsTheServerAgainSafely) {
    Server(false);
    const int32_t a = Client(), b = Client();
    ASSERT_EQ(Connect(a), 0);
    bool connected = false;
    onEvent = [&](const net_test::SeenEvent& e) {
        if (e.payload != "connect b" || connected) return;
        // Set before connecting, because Connect polls the network and can deliver further events
        // to this same handler.
        connected = true;
        EXPECT_EQ(Connect(b), 0);  // polls the server whose receive delivered this event
    };
    events.clear();
    SendPacket(a, "connect b");
    SendPacket(a, "after");
    // Waits by type, since the nested connect adds an event of its own to the list.
    ASSERT_TRUE(TickUntil([&] { return OfType(kNetworkData).size() >= 2; }));
    TickFor(10);
    EXPECT_EQ(OfType(kNetworkConnect).size(), 1u);
    EXPECT_TRUE(OfType(kNetworkDisconnect).empty());
    // The packet queued behind the one being handled must survive the nested poll and arrive in
    // order.
    EXPECT_EQ(OfType(kNetworkData)[1].payload, "after");
}

TEST_F(NetworkTcp, DestroyingAServerLeavesItsClientsOpenAsPlainSockets) {
    const int32_t server = Server(true);
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_TRUE(TickUntilEvents(1));
    const int32_t accepted = int32_t(events[0].Number("socket"));
    Destroy(server);
    EXPECT_TRUE(SocketTable_InUse(accepted));
    // With its server gone, the socket is no longer marked as an accepted one and behaves like a
    // socket the script made itself.
    EXPECT_FALSE(SocketTable[accepted].accepted);
    events.clear();
    peer.Send(Words({kPacketMagic, 12, 3}) + "hey");
    ASSERT_TRUE(TickUntilEvents(1));
    EXPECT_EQ(events[0].Number("id"), accepted);
    EXPECT_EQ(events[0].payload, "hey");
    events.clear();
    Destroy(accepted);
    TickFor(5);
    // No server is left to be told, so destroying the socket raises no disconnect event.
    EXPECT_TRUE(events.empty());
    // The empty read shows the peer that the connection ended, with no farewell bytes before it.
    EXPECT_TRUE(peer.Receive(1, 100).empty());
}

// The step's pass stops after the highest slot taken, and a socket there is read with every slot
// under it free.
TEST_F(NetworkTcp, TheStepReadsASocketInTheHighestSlotTaken) {
    // The fillers take the low slots first, which pushes the server and its accepted socket above
    // them.
    std::vector<int32_t> fillers;
    for (int i = 0; i < 6; ++i) fillers.push_back(Client());
    const int32_t server = Server(true);
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_TRUE(TickUntilEvents(1));
    const int32_t accepted = int32_t(events[0].Number("socket"));
    EXPECT_GT(accepted, server);
    // With the fillers and the server destroyed, the accepted socket has only free slots below it.
    // A pass that stopped at the first free slot, or by a plain count of sockets in use, would
    // miss it.
    for (int32_t id : fillers) Destroy(id);
    Destroy(server);
    events.clear();
    peer.Send(Words({kPacketMagic, 12, 3}) + "top");
    ASSERT_TRUE(TickUntilEvents(1));
    EXPECT_EQ(events[0].Number("id"), accepted);
    EXPECT_EQ(events[0].payload, "top");
}

}  // namespace
