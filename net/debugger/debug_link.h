// net/debugger/debug_link.h: the remote debugger link: its state, opening and closing, the per-frame tick, pausing and stepping.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class vxServer;
class vxSocket;
class VMBuffer;
struct DebugKeepAlive;

constexpr uint32_t kDebugReplyMagic = 0xBE11C0DE;
// The port the link listens on unless told otherwise ("-debugport").
constexpr int32_t kDebugDefaultPort = 6502;

struct DebugTag {
    uint16_t kind;
    std::string text;
};

// Step kinds.
constexpr int32_t kStepNone = -1, kStepInto = 0, kStepOver = 1, kStepOut = 2;

// One for the process; main thread, except the keep-alive thread's polls during a modal dialog.
struct DebuggerState {
    vxServer* server = nullptr;  // owned; null until opened
    vxSocket* connection = nullptr;  // the attached debugger's socket, null when none
    bool connected = false;
    bool paused = false;
    bool quitRequested = false;
    bool waitingForDebugger = false;
    int32_t stepKind = kStepNone;
    int32_t stepLine = -1;
    const VMBuffer* stepCode = nullptr;
    int32_t stepDepth = 0;
    int32_t mouseInstance = -1;
    bool mouseWasDown = false;
    std::vector<float> frameSamples;  // version-2 mode, at most 128
    float frameSum = 0.0f;
    int32_t frameCount = 0;
    bool consoleForwarding = false;
    std::string console;
    std::string pendingError;  // an error shown to the debugger instead of the dialog; "" when none
    std::vector<DebugTag> tags;
    bool tagLimitReported = false;
    std::vector<uint8_t> globalNameSent;  // a byte per global index named once (version-2 mode)
    int64_t lastTick = 0;  // microseconds
    int32_t instructionCount = 0;
    DebugKeepAlive* keepAlive = nullptr;  // owned; only around a modal dialog
};
extern DebuggerState Debugger;

// Opens the link: a debugger server on the address (dotted IPv4; "127.0.0.1" unless told
// otherwise) and port. False, with the link left closed, when it cannot listen there.
bool Debug_Open(const char* address, int32_t port, bool waitForDebugger);
// Closes the server and forgets the connection, breakpoints and handles.
void Debug_Close();
// Fills the server's, the virtual machine's and the consoles' hooks with the link's.
void Debug_InstallHooks();

void Debug_Tick();
// Holds the game while paused: true when a step was requested, false when resumed or quitting.
bool Debug_WaitWhilePaused();
void Debug_SetStep(int32_t kind);
void Debug_SetPaused(bool paused);
void Debug_OnConnect(bool connected);
bool Debug_IsConnected();
// Start-up asked to wait for the debugger before the first room.
bool Debug_WaitRequested();
void Debug_AddEventTag(uint16_t kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Debug_AppendConsole(const char* text);
void Debug_StartKeepAliveThread();
void Debug_StopKeepAliveThread();
// True on the keep-alive thread: what it answers must not touch the game thread's device.
bool Debug_OnKeepAliveThread();
void Debug_PickInstanceUnderMouse();
// The call depth of the running code: the sum over the frame chain of 1 + the frame's nested calls.
int32_t Debug_CallDepth();
// An error the game would show: while a debugger is attached it becomes the pending error text and
// the game waits here instead. False when no debugger took it.
bool Debug_TakeError(const char* text);

// What the link asks of the runner above it; the runner fills it at start-up.
struct DebugShellHooks {
    void (*processMessages)() = [] {};
    void (*bringToFront)() = [] {};
    // Turns the main loop's wait for the frame time on or off.
    void (*setFrameWait)(bool on) = [](bool) {};
    // The last frame's time (microseconds) and the frames counted in the last second.
    float (*lastFrameTime)() = [] { return 0.0f; };
    int32_t (*framesLastSecond)() = [] { return 0; };
    // The mouse in room coordinates; false when there is no room to map it to.
    bool (*mouseInRoom)(float* x, float* y) = [](float*, float*) { return false; };
    bool (*leftButtonDown)() = [] { return false; };
    // Starts the first room (the game waited for the debugger).
    void (*startFirstRoom)() = [] {};
};
extern DebugShellHooks DebugShell_Hooks;

// Sent a reply: the header {magic, length, command} is the caller's to write first.
void Debug_Send(vxSocket* socket, const std::vector<uint8_t>& reply);
