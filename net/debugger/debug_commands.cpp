// net/debugger/debug_commands.cpp: ProcessDebugPacket and Debug_ReadCommand: what each command does and which reply it writes.
#include "net/debugger/debug_commands.h"

#include <vector>

#include "core/console.h"
#include "core/game_header.h"
#include "core/pending_room.h"
#include "net/debugger/debug_breakpoints.h"
#include "net/debugger/debug_game_data.h"
#include "net/debugger/debug_io.h"
#include "net/debugger/debug_link.h"
#include "net/debugger/debug_state.h"
#include "net/debugger/debug_values.h"
#include "net/debugger/debug_watch.h"
#include "net/vx_socket.h"

namespace {

// Turns a debugger request packet into an action and, for some commands, a framed reply.
// ProcessDebugPacket passes the packet to Debug_HandlePacket, which reads the command number and
// dispatches it, then sends whatever was written. Requests for data go through Debug_ReadCommand
// and its table, either alone or several at a time under command 19. The request reader is shared
// along the way, so each step continues where the one before stopped reading.
constexpr int32_t kRequestHeaderWords = 4;
// Has no row in kSubCommands, so a 19 listed inside a command 19 is reported as unknown and cannot
// recurse.
constexpr uint32_t kSeveralCommands = 19;

// Sub-commands by number; a row's reply follows the reply header (or its number, in command 19).
struct SubCommandRow {
    uint32_t number;
    // A row has to read exactly its own request fields: in command 19 the next sub-command reads
    // on from there.
    void (*write)(DebugReader& request, DebugWriter& reply, int32_t replyBuffer);
};

const SubCommandRow kSubCommands[] = {
    {1, [](DebugReader& q, DebugWriter& r, int32_t) { Debug_WriteStatus(q, r); }},
    {7, [](DebugReader& q, DebugWriter& r, int32_t) { Debug_WriteInstances(q, r); }},
    {8, [](DebugReader& q, DebugWriter& r, int32_t) { Debug_WriteObjects(q, r); }},
    {10, [](DebugReader& q, DebugWriter& r, int32_t) { Debug_WriteWatches(q, r); }},
    {11, [](DebugReader& q, DebugWriter& r, int32_t) { Debug_WriteVMState(q, r); }},
    {12, [](DebugReader& q, DebugWriter& r, int32_t) { Debug_WriteArrayRows(q, r); }},
    {13, [](DebugReader& q, DebugWriter& r, int32_t) { Debug_WriteStructures(q, r); }},
    {15, [](DebugReader&, DebugWriter& r, int32_t) { r.U32(uint32_t(Debugger.mouseInstance)); }},
    {16, [](DebugReader& q, DebugWriter& r, int32_t buffer) { Debug_WriteBufferPages(q, r, buffer); }},
    {17, [](DebugReader& q, DebugWriter& r, int32_t) { Debug_SetStructureEntry(q, r); }},
    {18, [](DebugReader& q, DebugWriter& r, int32_t) { Debug_WriteImages(q, r); }},
};

// Expects an empty reply, because EndReply patches the length at the fixed offset 4. The header
// takes 12 bytes.
void BeginReply(DebugWriter& reply, uint32_t command) {
    reply.U32(kDebugReplyMagic);
    reply.U32(0);  // the whole length, patched at the end
    reply.U32(command);
}

void EndReply(DebugWriter& reply) {
    // The length includes the header: command 15 adds one word to it and gives 16.
    if (reply.Size() >= 8) reply.Patch(4, uint32_t(reply.Size()));
}

void Pause() { Debug_SetPaused(true); }
void Resume() { Debug_SetPaused(false); }

void Restart() {
    // Only leaves a request; no room changes during this call.
    PendingRoom = kPendingRestart;
    if (LayerMode) Debug_AddEventTag(2, "Game restarted");
}

void Quit() {
    DebugConsole->Output("Got Debugger quit command\n");
    Debugger.quitRequested = true;
}

void SeveralCommands(DebugReader& request, DebugWriter& reply, int32_t replyBuffer) {
    BeginReply(reply, kSeveralCommands);
    const int32_t count = request.S32();
    // A negative count becomes 0 before the conversion, which would turn -1 into 4294967295.
    const uint32_t fit = request.Fits(count > 0 ? uint32_t(count) : 0, 4);
    std::vector<uint32_t> numbers;
    for (uint32_t i = 0; i < fit; ++i) numbers.push_back(uint32_t(request.S32()));
    // The sub-commands' own fields follow the list of numbers, in order.
    reply.U32(uint32_t(numbers.size()));
    for (uint32_t number : numbers) {
        // The number stands in for a header of its own. For the list 15, 99 the reply holds the
        // count 2, then 15 and its instance, then 99 with nothing after it: 28 bytes in all.
        reply.U32(number);
        Debug_ReadCommand(number, reply, request, replyBuffer);
    }
    EndReply(reply);
}

}  // namespace

bool Debug_ReadCommand(uint32_t number, DebugWriter& reply, DebugReader& request, int32_t replyBuffer) {
    for (const SubCommandRow& row : kSubCommands) {
        if (row.number == number) {
            row.write(request, reply, replyBuffer);
            return true;
        }
    }
    DebugConsole->Output("Debug_ReadCommand: unknown command %d\n", int32_t(number));
    return false;
}

void Debug_HandlePacket(const uint8_t* packet, int32_t length, DebugWriter& reply, int32_t replyBuffer) {
    // Commands that write nothing rely on this to leave an empty reply.
    reply.Clear();
    DebugReader request(packet, length);
    // The first three words are skipped unchecked, so the command sits at byte 12 and a packet
    // under 16 bytes is dropped below.
    for (int32_t i = 0; i < kRequestHeaderWords - 1; ++i) request.U32();
    const uint32_t command = request.U32();
    if (request.Short()) return;
    switch (command) {
        // These numbers all have a row in kSubCommands. A new sub-command needs a row to work
        // inside command 19 and a case here to work alone.
        case 1:
        case 7:
        case 8:
        case 10:
        case 11:
        case 12:
        case 13:
        case 16:
        case 17:
        case 18:
            BeginReply(reply, command);
            Debug_ReadCommand(command, reply, request, replyBuffer);
            EndReply(reply);
            return;
        case 2:
            // Writes its own header and length, so BeginReply and EndReply must not wrap it; the
            // same goes for command 21.
            Debug_WriteGameStructure(reply);
            return;
        case 3:
            Pause();
            return;
        case 4:
            Resume();
            return;
        case 6: {
            const int32_t kind = request.S32();
            // A kind outside the range cancels stepping.
            Debug_SetStep(kind >= kStepInto && kind <= kStepOut ? kind : kStepNone);
            return;
        }
        case 9:
            Debug_SetBreakpoints(request);
            return;
        case 14:
            Restart();
            return;
        case 15:
            BeginReply(reply, command);
            reply.U32(uint32_t(Debugger.mouseInstance));
            EndReply(reply);
            return;
        case kSeveralCommands:
            SeveralCommands(request, reply, replyBuffer);
            return;
        case 20:
            Quit();
            return;
        case 21:
            Debug_WriteVxDebug(reply);
            return;
        default:
            DebugConsole->Output("ProcessDebugPacket called with unknown command %d\n", int32_t(command));
            return;
    }
}

void ProcessDebugPacket(vxSocket* socket, const uint8_t* packet, int32_t length) {
    DebugWriter reply;
    Debug_HandlePacket(packet, length, reply, socket ? socket->datagramBuffer : -1);
    Debug_Send(socket, reply.bytes);
}
