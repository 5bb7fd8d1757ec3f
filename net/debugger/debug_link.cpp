// net/debugger/debug_link.cpp: the debugger link's state, opening and closing, the per-frame tick, pausing, stepping, tags and the keep-alive thread.
#include "net/debugger/debug_link.h"

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/clock.h"
#include "core/console.h"
#include "core/game_header.h"
#include "core/pending_room.h"
#include "core/profiler.h"
#include "net/debugger/debug_breakpoints.h"
#include "net/debugger/debug_commands.h"
#include "net/debugger/debug_handles.h"
#include "net/debugger/debug_watch.h"
#include "net/socket_table.h"
#include "net/vx_server.h"
#include "net/vx_socket.h"
#include "world/instance.h"
#include "world/room_instances.h"
#include "vm/vm_debug.h"
#include "vm/vm_exec.h"
#include "vm/vm_interpreter.h"

// Runs the debugger link beside the game and holds the game while it is paused. PollServer drives
// the network side and is called from the tick, the pause loop and the keep-alive thread; packets
// go on to ProcessDebugPacket, and the pause loop watches the pause and step fields of the shared
// Debugger state to know when to let go. Frame times, tags and console text gather in that state,
// within limits, until a reply takes them. Until Debug_Open succeeds the tick does nothing, and
// Debug_Close puts the state back to its defaults.
DebuggerState Debugger;
DebugShellHooks DebugShell_Hooks;

struct DebugKeepAlive {
    std::thread thread;
    std::atomic<bool> stop{false};
};

namespace {

constexpr size_t kMostFrameSamples = 128;
constexpr size_t kMostConsoleBytes = 32766;
constexpr size_t kMostTags = 4096;
constexpr int32_t kTagTextBytes = 512;

thread_local bool OnKeepAliveThread = false;

void Connected(vxSocket* socket) {
    // One debugger at a time: the server takes one client, so this is it.
    Debugger.connection = socket;
    Debug_OnConnect(true);
}

// A socket that is not the attached debugger changes nothing. Clearing the pause also ends a
// running Debug_WaitWhilePaused loop, so the game does not stay held with nobody left to resume
// it.
void Disconnected(vxSocket* socket) {
    if (socket != Debugger.connection) return;
    Debug_ClearBreakpoints();
    Debug_SetPaused(false);
    Debug_OnConnect(false);
    Debugger.connection = nullptr;
}

void Packet(vxSocket* socket, const uint8_t* bytes, int32_t length) { ProcessDebugPacket(socket, bytes, length); }

// A watch that runs long ticks the link from inside the interpreter, which may itself be answering
// a packet of this server: the server is never polled inside its own poll.
void PollServer() {
    // The flag is shared by all threads, so it also keeps the keep-alive thread and the game
    // thread from polling at once. Whoever finds it set skips its poll instead of waiting. With no
    // server the test stops before the exchange, so the flag is not left set.
    static std::atomic<bool> polling{false};
    if (!Debugger.server || polling.exchange(true)) return;
    Debugger.server->Poll();
    polling = false;
}

// Accepted debugger sockets have no table slot: the link releases them with its server.
void CloseServer() {
    vxServer* server = Debugger.server;
    if (!server) return;
    // Cleared before any socket is released, so code that checks Debugger.server during the
    // release already finds the link closed.
    Debugger.server = nullptr;
    for (vxSocket*& socket : server->clients) {
        // The listener can stand in the client list too; it is left out here because it is not an
        // accepted socket.
        if (socket && socket != server->listener) Network_Release(socket);
        socket = nullptr;
    }
    Network_Release(server);
}

void ClearStep() {
    Debugger.stepKind = kStepNone;
    Debugger.stepLine = -1;
    Debugger.stepCode = nullptr;
    Debugger.stepDepth = 0;
}

// Version-2 mode keeps single samples and drops those past 128 until a status reply empties the
// list. The other mode keeps only a sum and a count, from which that reply makes an average.
void CountFrameTime() {
    const float time = DebugShell_Hooks.lastFrameTime();
    if (LayerMode) {
        if (Debugger.frameSamples.size() < kMostFrameSamples) Debugger.frameSamples.push_back(time);
    } else {
        Debugger.frameSum += time;
        ++Debugger.frameCount;
    }
}

}  // namespace

bool Debug_Open(const char* address, int32_t port, bool waitForDebugger) {
    // An open link is kept as it is, even when the address or port asked for now differs.
    if (Debugger.server) return true;
    in_addr bindTo{};
    if (!address || inet_pton(AF_INET, address, &bindTo) != 1) {
        DebugConsole->Output("Debugger: \"%s\" is no IPv4 address; the link stays closed\n", address ? address : "");
        return false;
    }
    auto* server = new vxServer(false);
    server->bindAddress = ntohl(bindTo.s_addr);
    if (server->Open(0, port, 1, true) != 0) {
        DebugConsole->Output("Debugger: cannot listen on %s port %d; the link stays closed\n", address, port);
        delete server;
        return false;
    }
    Debugger.server = server;
    Debugger.waitingForDebugger = waitForDebugger;
    Debugger.consoleForwarding = true;
    Debugger.lastTick = MicrosecondClock();
    DebugConsole->Output("Debugger listening on %s port %d\n", address, port);
    return true;
}

void Debug_Close() {
    // The thread goes first: it polls the server released below, and its pointer would be lost
    // when the state is reset.
    Debug_StopKeepAliveThread();
    if (Debugger.connection) Disconnected(Debugger.connection);
    CloseServer();
    Debug_FreeWatchPlaceholder();
    Debugger = DebuggerState{};
    Debug_InitBreakpoints();
    DebugHandle_Reset();
    VM_DebugLoopOn = false;
}

void Debug_InstallHooks() {
    Network_DebuggerHooks.connected = Connected;
    Network_DebuggerHooks.disconnected = Disconnected;
    Network_DebuggerHooks.packet = Packet;
    VM_DebugHooks.beforeInstruction = Debug_BeforeInstruction;
    VM_DebugHooks.atBreak = Debug_AtBreak;
    VM_DebugHooks.afterBreak = Debug_ArmBreakpoints;
}

bool Debug_IsConnected() { return Debugger.connected; }

bool Debug_WaitRequested() { return Debugger.server && Debugger.waitingForDebugger; }

void Debug_Tick() {
    if (!Debugger.server) return;
    Debugger.lastTick = MicrosecondClock();
    // Requests are handled between the disarm and the arm, so a breakpoint list changed by a
    // packet is what gets armed afterwards.
    Debug_DisarmBreakpoints();
    PollServer();
    Debug_ArmBreakpoints();
    // Handling a packet may have closed the link, so the server is checked again.
    if (!Debugger.server) return;
    if (Debugger.waitingForDebugger && !Debugger.paused) {
        // Cleared before the call so that the first room is started once. With script objects
        // enabled only the flag is cleared.
        Debugger.waitingForDebugger = false;
        if (!ScriptObjectsEnabled) DebugShell_Hooks.startFirstRoom();
    }
    if (Debugger.paused) {
        Debug_PickInstanceUnderMouse();
    } else {
        CountFrameTime();
    }
    // A quit request takes effect only once the debugger has gone, and after the poll has returned
    // rather than from inside the packet that asked for it.
    if (!Debugger.connected && Debugger.quitRequested) {
        DebugConsole->Output("Killing debug server\n");
        Debugger.quitRequested = false;
        CloseServer();
    }
}

bool Debug_WaitWhilePaused() {
    Debugger.paused = true;
    while (Debugger.paused && !Debugger.quitRequested && Debugger.server) {
        Debug_PickInstanceUnderMouse();
        Debugger.lastTick = MicrosecondClock();
        DebugShell_Hooks.processMessages();
        PollServer();
        // Debug_SetStep clears paused as well, so the step is tested first; otherwise the loop
        // would end and report a plain resume.
        if (Debugger.stepKind != kStepNone) return true;
        if (Debugger.paused) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Counts every frame, nested calls included: a context with 2 nested calls inside an outer one
// with none gives (1 + 2) + (1 + 0) = 4.
int32_t Debug_CallDepth() {
    int32_t depth = 0;
    for (const VMExec* ctx = VM_CurrentContext; ctx; ctx = ctx->outer) depth += 1 + ctx->depth;
    return depth;
}

void Debug_SetStep(int32_t kind) {
    const VMExec* ctx = VM_CurrentContext;
    if (ctx) {
        // Line, code and depth record where the step began, taken before the game moves on.
        Debugger.stepLine = Debug_SourceLine(ctx);
        Debugger.stepCode = ctx->buffer;
        Debugger.stepDepth = Debug_CallDepth();
    } else {
        ClearStep();
    }
    Debugger.paused = false;
    // Set after the branch above, because ClearStep would put it back to kStepNone.
    Debugger.stepKind = kind;
    DebugHandle_ReleaseValues();
}

// Either direction drops a step in progress. Resuming also releases the value handles, and with
// them the references that keep arrays alive for the debugger.
void Debug_SetPaused(bool paused) {
    CProfiler::SetPaused(paused);
    Debugger.paused = paused;
    ClearStep();
    if (!paused) {
        DebugHandle_ReleaseValues();
        DebugShell_Hooks.bringToFront();
    }
}

void Debug_OnConnect(bool connected) {
    DebugConsole->Output(connected ? "Debugger connected\n" : "Debugger disconnected\n");
    Debugger.connected = connected;
    VM_DebugLoopOn = connected;
    // A newly attached debugger knows no global names yet, so each is sent again.
    Debugger.globalNameSent.clear();
    if (!connected) {
        // What the debugger switched on is undone: profiling stops and the main loop waits for the
        // frame time again.
        CProfiler::SetEnabled(false);
        DebugShell_Hooks.setFrameWait(true);
        DebugHandle_Reset();
    }
}

bool Debug_TakeError(const char* text) {
    if (!Debugger.connected || !Debugger.server) return false;
    Debugger.pendingError = text ? text : "";
    // Blocks here until a resume, a step, a quit request or the closing of the link. The result is
    // true in each case, since the debugger took the error.
    Debug_WaitWhilePaused();
    return true;
}

void Debug_AddEventTag(uint16_t kind, const char* format, ...) {
    // Only a link that is open collects them: nothing else would ever send and free them.
    if (!Debugger.server) return;
    if (Debugger.tags.size() >= kMostTags) {
        // Reported once; the status reply that empties the tags allows the next report.
        if (!Debugger.tagLimitReported) {
            DebugConsole->Output(
                "Tag name array exceeds max length of %i per frame (reduce calls to debug_event)\n", int(kMostTags));
            Debugger.tagLimitReported = true;
        }
        return;
    }
    char text[kTagTextBytes];
    va_list args;
    va_start(args, format);
    // Longer texts are cut to 511 characters and the NUL.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Debugger.tags.push_back({kind, text});
}

void Debug_AppendConsole(const char* text) {
    if (!Debugger.consoleForwarding || !text) return;
    const size_t length = std::strlen(text);
    // A text that does not fit is dropped whole, not cut: with 32760 bytes held, 6 more are taken
    // and 7 are not. A shorter one may still fit later.
    if (Debugger.console.size() + length > kMostConsoleBytes) return;
    Debugger.console.append(text, length);
}

void Debug_StartKeepAliveThread() {
    if (!Debugger.server) return;
    // Comes before the check for a running thread, so a repeated start pauses the profiler again
    // but makes no second thread.
    CProfiler::SetPaused(true);
    if (Debugger.keepAlive) return;
    auto* keepAlive = new DebugKeepAlive;
    keepAlive->thread = std::thread([keepAlive] {
        OnKeepAliveThread = true;
        while (!keepAlive->stop.load()) {
            PollServer();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    });
    Debugger.keepAlive = keepAlive;
}

void Debug_StopKeepAliveThread() {
    DebugKeepAlive* keepAlive = Debugger.keepAlive;
    if (!keepAlive) return;
    CProfiler::SetPaused(false);
    keepAlive->stop.store(true);
    // The thread reads the stop flag from this object, so it must have ended before the delete.
    // The wait is at most the poll under way and one 16 ms sleep.
    keepAlive->thread.join();
    delete keepAlive;
    Debugger.keepAlive = nullptr;
}

bool Debug_OnKeepAliveThread() { return OnKeepAliveThread; }

void Debug_PickInstanceUnderMouse() {
    const bool down = DebugShell_Hooks.leftButtonDown();
    // Only the change from up to down counts, so holding the button picks once. A press that hits
    // nothing leaves -1.
    const bool pressed = down && !Debugger.mouseWasDown;
    Debugger.mouseWasDown = down;
    if (!pressed) return;
    Debugger.mouseInstance = -1;
    float x = 0.0f, y = 0.0f;
    if (!CurrentRoomInstances || !DebugShell_Hooks.mouseInRoom(&x, &y)) return;
    for (CInstance* instance = CurrentRoomInstances->active.head; instance; instance = instance->next) {
        if (instance->markedDestroyed || instance->deactivated) continue;
        if (instance->CollisionPoint(x, y, true)) {
            Debugger.mouseInstance = instance->id;
            return;
        }
    }
}

void Debug_Send(vxSocket* socket, const std::vector<uint8_t>& reply) {
    if (socket && !reply.empty()) socket->Send(reply.data(), int32_t(reply.size()));
}
