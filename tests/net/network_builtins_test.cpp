// tests/net/network_builtins_test.cpp: the network built-ins' argument checks, limits, messages and configuration.
#include <gtest/gtest.h>

#include <string>

#include "net/vx_server.h"
#include "net/vx_socket.h"
#include "tests/net/net_fixture.h"

namespace {

using net_test::Real;
using net_test::Text;

// Calls the network built-ins by name with script values and compares the numeric result, then
// whatever the call should have left behind: a message from TakeFatal, a field of NetworkSettings,
// a slot of the socket table. Real and Text build the arguments, and the tests release the strings
// they made once the call has returned. Socket ids come from the results of earlier create calls,
// so the order of calls inside a test matters.
class NetworkBuiltins : public net_test::NetFixture {};

TEST_F(NetworkBuiltins, RegisterInTheirFixedOrder) {
    const char* const names[] = {"network_create_socket", "network_create_socket_ext", "network_create_server",
                                 "network_create_server_raw", "network_connect", "network_connect_raw",
                                 "network_send_packet", "network_send_raw", "network_send_broadcast",
                                 "network_send_udp", "network_send_udp_raw", "network_resolve", "network_destroy",
                                 "network_set_timeout", "network_set_config"};
    int previous = -1;
    for (const char* name : names) {
        // Reset for each name, so a lookup that succeeds without writing the id leaves -1 and
        // fails the comparison below.
        int id = -1;
        ASSERT_TRUE(Builtin_ResolveName(name, &id)) << name;
        // previous starts at -1, so the first name must have id 0 and the fifteenth id 14. A
        // built-in inserted in the middle shifts the ids after it and fails here.
        EXPECT_EQ(id, previous + 1) << name;
        previous = id;
    }
}

TEST_F(NetworkBuiltins, ServerClientLimitsAndBadArguments) {
    struct Case {
        const char* name;
        std::vector<double> args;
        double result;
        const char* message;  // "" when none
    };
    const int32_t port = net_test::FreePort();
    // The order of the rows matters: the accepted server expects id 0, so the three refused calls
    // above it must not have kept a slot. 1015 and 1014 clients sit on the two sides of the upper
    // limit.
    const Case cases[] = {
        {"network_create_server", {0, double(port), 1015}, -1,
         "Maximum number of clients for server must be less than 1014 on this platform"},
        {"network_create_server", {0, double(port), 0}, -1, "Maximum number of clients for server cannot be less than 1"},
        {"network_create_server", {2, double(port), 4}, -1, "Error: Bluetooth not yet implemented"},
        {"network_create_server", {0, double(port), 1014}, 0, ""},
        {"network_set_config", {9, 0}, -1, "network_set_config : unknown parameter"},
        {"network_connect_raw", {-1, 0, 80}, 0, "Illegal socket index"},
        {"network_connect_raw", {500, 0, 80}, -1, ""},
        {"network_send_packet", {1023, 0, 4}, -1, ""},
        {"network_send_packet", {1024, 0, 4}, -1, ""},
        {"network_send_broadcast", {0, 9, 77, 4}, -1, "Illegal Buffer ID"},
        {"network_set_timeout", {700, 10, 10}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Real(d));
        // The table holds only numbers, so the 0 in the address position is a placeholder that
        // becomes a string here, before the call.
        if (std::string(c.name).find("connect") != std::string::npos) args[1] = Text("127.0.0.1");
        EXPECT_EQ(Call(c.name, args), c.result);
        for (RValue& a : args) RValue_FreeIfNeeded(&a);
        // Compared for the silent rows too: an index of 500 gives -1 with no message, and a
        // message there would fail the row.
        EXPECT_EQ(TakeFatal(), c.message);
    }
}

TEST_F(NetworkBuiltins, ConfigurationAndResolving) {
    const int32_t socket = int32_t(Call("network_create_socket", {Real(0)}));
    const int32_t udp = int32_t(Call("network_create_socket", {Real(1)}));
    EXPECT_EQ(Call("network_set_config", {Real(0), Real(1234)}), 0);
    // Parameter 0 changes a process-wide setting, while parameters 2 and 3 below take a socket id
    // and change only that socket's entry.
    EXPECT_EQ(NetworkSettings.connectTimeoutMs, 1234);
    EXPECT_EQ(Call("network_set_config", {Real(2), Real(udp)}), 0);
    EXPECT_TRUE(SocketTable_SocketOf(udp)->reliable);
    Call("network_set_config", {Real(3), Real(udp)});
    EXPECT_FALSE(SocketTable_SocketOf(udp)->reliable);
    EXPECT_EQ(Call("network_set_config", {Real(4), Real(udp)}), 0);
    EXPECT_EQ(Call("network_set_timeout", {Real(udp), Real(30), Real(40)}), 0);
    EXPECT_EQ(SocketTable_SocketOf(udp)->receiveTimeoutMs, 30);
    EXPECT_GE(socket, 0);

    RValue name = Text("localhost");
    // This Call hands back the whole value instead of a number, because the result is a string
    // that the test must read and then free.
    RValue resolved = builtin_test::Call("network_resolve", {name});
    EXPECT_STREQ(RValue_StringText(&resolved), "127.0.0.1");
    RValue_FreeIfNeeded(&resolved);
    RValue_FreeIfNeeded(&name);
    name = Text("no such host.invalid");
    resolved = builtin_test::Call("network_resolve", {name});
    // A failed lookup still returns the string kind, but its text is null, so a caller has to test
    // the text and not the kind.
    EXPECT_EQ(resolved.Kind(), kKindString);
    EXPECT_EQ(RValue_StringText(&resolved), nullptr);
    RValue_FreeIfNeeded(&resolved);
    RValue_FreeIfNeeded(&name);
}

TEST_F(NetworkBuiltins, SocketsTakeTheLowestFreeSlotAndFailedBindsGiveItBack) {
    const int32_t a = int32_t(Call("network_create_socket", {Real(0)}));
    const int32_t b = int32_t(Call("network_create_socket", {Real(0)}));
    EXPECT_EQ(b, a + 1);
    Destroy(a);
    // The slot freed in the middle is reused although b above it is taken, and the socket type
    // makes no difference: a TCP socket left it, a UDP socket takes it.
    EXPECT_EQ(Call("network_create_socket", {Real(1)}), a);
    // The port is taken by a server that listens on it.
    const int32_t port = net_test::FreePort();
    ASSERT_GE(Call("network_create_server", {Real(0), Real(port), Real(2)}), 0);
    // Creating and destroying a socket reveals which slot is the lowest free one, and so which
    // slot the failing call below will take for a while.
    const int32_t before = int32_t(Call("network_create_socket", {Real(0)}));
    Destroy(before);
    EXPECT_EQ(Call("network_create_socket_ext", {Real(0), Real(port)}), -1);
    // A bind that fails after the slot was claimed must release it, or each failed attempt would
    // use up one entry of the table.
    EXPECT_FALSE(SocketTable_InUse(before));
}

}  // namespace
