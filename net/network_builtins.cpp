// net/network_builtins.cpp: the network_* built-ins over the socket table, the sends and the reliable layer.
#include "net/network_builtins.h"

#include <cstdio>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "library/buffers/buffer_table.h"
#include "net/network_address.h"
#include "net/network_sends.h"
#include "net/network_state.h"
#include "net/reliable_udp.h"
#include "net/socket_table.h"
#include "net/vx_server.h"
#include "net/vx_socket.h"

namespace {

using Args = RValue*;

int32_t I(const RValue* args, int i) { return Argument_GetInt32(args, i); }

// Scripts' mistakes are reported without ending the game.
void Report(const char* message) { Error_BuildReport(message, 0); }

// A new socket in the lowest free slot: its id, or -1.
int32_t CreateSocket(int32_t kind, const char* tableFull) {
    if (kind == kSocketBluetooth) Report("Error: Bluetooth not yet implemented");
    const int32_t id = SocketTable_Alloc();
    if (id < 0) {
        Report(tableFull);
        return -1;
    }
    auto* socket = new vxSocket(kind);
    socket->id = id;
    socket->framer.buffer.resize(kSocketReceiveCapacity);
    // For kinds other than these two no handle is requested here; F_NetworkCreateSocketExt
    // therefore tests for one and requests it before it binds.
    if (kind == kSocketUdp) socket->Create();
    else if (kind == 4) socket->CreateHandle();
    SocketTable[id].socket = socket;
    return id;
}

// Backs both server built-ins, which differ only in the raw flag handed to vxServer. The order is
// check, reserve a slot, open, then enter the server in the table, so each failure has to undo
// only the steps before it.
int32_t CreateServer(const RValue* args, bool raw) {
    const int32_t kind = I(args, 0), port = I(args, 1), most = I(args, 2);
    // Both range checks come before SocketTable_Alloc, so a refused client count leaves no slot to
    // give back.
    if (most > kMaxServerClients) {
        char text[128];
        std::snprintf(text, sizeof(text), "Maximum number of clients for server must be less than %d on this platform",
                      kMaxServerClients);
        Report(text);
        return -1;
    }
    if (most <= 0) {
        Report("Maximum number of clients for server cannot be less than 1");
        return -1;
    }
    if (kind == kSocketBluetooth) Report("Error: Bluetooth not yet implemented");
    const int32_t id = SocketTable_Alloc();
    if (id < 0) {
        Report("Cannot allocate anymore sockets");
        return -1;
    }
    auto* server = new vxServer(raw);
    // A server that fails to open is not in the table yet, so it is deleted directly and its slot
    // released by hand. Without the reset of inUse the slot would stay taken with no server in it.
    if (server->Open(kind, port, most, false) != 0) {
        delete server;
        SocketTable[id].inUse = 0;
        return -1;
    }
    server->SetId(id);
    SocketTable[id].server = server;
    return id;
}

// The socket of a socket slot (not a server's), or null.
vxSocket* PlainSocket(int32_t id) { return SocketTable_InUse(id) ? SocketTable[id].socket : nullptr; }

void F_NetworkCreateSocket(RValue* result, CInstance*, CInstance*, int, Args args) {
    // The result holds -1 before an argument is converted, so a call that does not reach the
    // second assignment still leaves the failure value.
    RValue_AssignReal(result, -1);
    RValue_AssignReal(result, CreateSocket(I(args, 0), "Cannot allocate any more sockets"));
}

void F_NetworkCreateSocketExt(RValue* result, CInstance*, CInstance*, int, Args args) {
    RValue_AssignReal(result, -1);
    const int32_t kind = I(args, 0);
    const int32_t id = CreateSocket(kind, "Cannot allocate any more sockets");
    // CreateSocket has already reported the full table, and the result is still -1.
    if (id < 0) return;
    vxSocket* socket = SocketTable[id].socket;
    if (socket->handle < 0) socket->CreateHandle();
    // Kind 3 is neither bound nor tested for a handle, so the port argument has no effect on it
    // here. For the other kinds a missing handle or a failed Bind gives the slot back, and the
    // script sees the -1 stored at the start.
    if (kind != 3 && (socket->handle < 0 || socket->Bind(I(args, 1)) != 0)) {
        SocketTable_Destroy(id);
        return;
    }
    RValue_AssignReal(result, id);
}

void F_NetworkCreateServer(RValue* result, CInstance*, CInstance*, int, Args args) {
    RValue_AssignReal(result, -1);
    RValue_AssignReal(result, CreateServer(args, false));
}

void F_NetworkCreateServerRaw(RValue* result, CInstance*, CInstance*, int, Args args) {
    RValue_AssignReal(result, -1);
    RValue_AssignReal(result, CreateServer(args, true));
}

// The id of a connect: reported when negative; -1 when it names no socket.
vxSocket* ConnectTarget(RValue* result, int32_t id) {
    // Both callers store 0 beforehand, so a negative id is reported and yields 0, while a
    // non-negative id without a plain socket gets -1 and no report.
    if (id < 0) {
        Report("Illegal socket index");
        return nullptr;
    }
    vxSocket* socket = PlainSocket(id);
    if (!socket) RValue_AssignReal(result, -1);
    return socket;
}

void F_NetworkConnect(RValue* result, CInstance*, CInstance*, int argc, Args args) {
    RValue_AssignReal(result, 0);
    if (argc != 3) return Report("Illegal argument count");
    // Null means ConnectTarget has settled the result, so there is no else branch.
    if (vxSocket* socket = ConnectTarget(result, I(args, 0)))
        RValue_AssignReal(result, socket->ConnectWithHandshake(Argument_GetString(args, 1), I(args, 2)));
}

void F_NetworkConnectRaw(RValue* result, CInstance*, CInstance*, int, Args args) {
    RValue_AssignReal(result, 0);
    if (vxSocket* socket = ConnectTarget(result, I(args, 0)))
        RValue_AssignReal(result, socket->Connect(Argument_GetString(args, 1), I(args, 2)));
}

void F_NetworkSendPacket(RValue* result, CInstance*, CInstance*, int, Args args) {
    RValue_AssignReal(result, Network_SendPacket(I(args, 0), I(args, 1), I(args, 2)));
}

void F_NetworkSendRaw(RValue* result, CInstance*, CInstance*, int, Args args) {
    RValue_AssignReal(result, Network_SendRaw(I(args, 0), I(args, 1), I(args, 2)));
}

void F_NetworkSendBroadcast(RValue* result, CInstance*, CInstance*, int, Args args) {
    RValue_AssignReal(result, -1);
    // Network_SendBroadcast would also return -1 for a missing buffer, but silently; testing here
    // is what gives the script a message.
    if (!Buffer_Get(I(args, 2))) return Report("Illegal Buffer ID");
    RValue_AssignReal(result, Network_SendBroadcast(I(args, 0), I(args, 1), I(args, 2), I(args, 3)));
}

void F_NetworkSendUdp(RValue* result, CInstance*, CInstance*, int, Args args) {
    RValue_AssignReal(result, -1);
    const int32_t id = I(args, 0), buffer = I(args, 3);
    vxSocket* socket = SocketTable_SocketOf(id);
    // A missing socket or buffer ends the call with -1 and no report, before either way of sending
    // is chosen.
    if (!socket || !Buffer_Get(buffer)) return;
    const char* address = Argument_GetString(args, 1);
    // The flag is set by network_set_config option 2 and cleared by option 3. F_NetworkSendUdpRaw
    // does not consult it: that one goes straight to Network_SendUdp, without the packet header.
    if (socket->reliable) RValue_AssignReal(result, Rely_Send(id, address, I(args, 2), buffer, I(args, 4)));
    else RValue_AssignReal(result, Network_SendUdp(id, address, I(args, 2), buffer, I(args, 4), true));
}

void F_NetworkSendUdpRaw(RValue* result, CInstance*, CInstance*, int, Args args) {
    RValue_AssignReal(result, -1);
    RValue_AssignReal(result,
                      Network_SendUdp(I(args, 0), Argument_GetString(args, 1), I(args, 2), I(args, 3), I(args, 4), false));
}

void F_NetworkResolve(RValue* result, CInstance*, CInstance*, int, Args args) {
    char text[64];
    // After a failed look-up `text` was never written, so null is passed on instead of it.
    RValue_SetString(result, Network_ResolveText(Argument_GetString(args, 0), text, sizeof(text)) ? text : nullptr);
}

void F_NetworkDestroy(RValue*, CInstance*, CInstance*, int, Args args) { SocketTable_Destroy(I(args, 0)); }

void F_NetworkSetTimeout(RValue* result, CInstance*, CInstance*, int, Args args) {
    RValue_AssignReal(result, 0);
    // An id that names no socket leaves the result at 0.
    if (vxSocket* socket = SocketTable_SocketOf(I(args, 0)))
        RValue_AssignReal(result, socket->SetTimeouts(I(args, 1), I(args, 2)));
}

void F_NetworkSetConfig(RValue* result, CInstance*, CInstance*, int, Args args) {
    RValue_AssignReal(result, 0);
    const int32_t option = I(args, 0);
    // The second argument changes meaning with the option: for 0 and 1 it is the value of a
    // setting shared by the whole socket layer, for 2 to 4 it is the id of the one socket to
    // change.
    switch (option) {
        case 0: NetworkSettings.connectTimeoutMs = I(args, 1); return;
        case 1: NetworkSettings.nonBlockingConnect = Argument_GetBool(args, 1); return;
        case 2:
        case 3:
        case 4: {
            vxSocket* socket = SocketTable_SocketOf(I(args, 1));
            if (!socket) return;
            // Option 4 returns what the socket answers. Options 2 and 3 share the assignment
            // below, where the comparison gives true for 2 and false for 3, and their result stays
            // 0.
            if (option == 4) RValue_AssignReal(result, socket->SetHardClose());
            else socket->reliable = option == 2;
            return;
        }
        default:
            Report("network_set_config : unknown parameter");
            RValue_AssignReal(result, -1);
    }
}

// The number after each handler equals the count of arguments it reads: network_send_udp has 5 and
// reads indexes 0 to 4. Apart from F_NetworkConnect the handlers do not look at argc, so a handler
// that starts reading another argument needs its row changed too.
constexpr BuiltinRow kNetworkBuiltins[] = {
    {"network_create_socket", F_NetworkCreateSocket, 1, 0, When::Always},
    {"network_create_socket_ext", F_NetworkCreateSocketExt, 2, 0, When::Always},
    {"network_create_server", F_NetworkCreateServer, 3, 0, When::Always},
    {"network_create_server_raw", F_NetworkCreateServerRaw, 3, 0, When::Always},
    {"network_connect", F_NetworkConnect, 3, 0, When::Always},
    {"network_connect_raw", F_NetworkConnectRaw, 3, 0, When::Always},
    {"network_send_packet", F_NetworkSendPacket, 3, 0, When::Always},
    {"network_send_raw", F_NetworkSendRaw, 3, 0, When::Always},
    {"network_send_broadcast", F_NetworkSendBroadcast, 4, 0, When::Always},
    {"network_send_udp", F_NetworkSendUdp, 5, 0, When::Always},
    {"network_send_udp_raw", F_NetworkSendUdpRaw, 5, 0, When::Always},
    {"network_resolve", F_NetworkResolve, 1, 0, When::Always},
    {"network_destroy", F_NetworkDestroy, 1, 0, When::Always},
    {"network_set_timeout", F_NetworkSetTimeout, 3, 0, When::Always},
    {"network_set_config", F_NetworkSetConfig, 2, 0, When::Always},
};

}  // namespace

void Network_RegisterBuiltins() {
    // Done before registration, so the slots are already marked when a script first reaches the
    // table through a built-in.
    SocketTable_MarkAllFree();
    Builtin_RegisterTable(kNetworkBuiltins);
}
