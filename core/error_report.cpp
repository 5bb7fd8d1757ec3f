// core/error_report.cpp: building, showing and recording run-time error reports.
#include "core/error_report.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/error_hooks.h"
#include "core/event_context.h"
#include "core/game_options.h"
#include "core/pending_room.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"
#include "core/shell_hooks.h"
#include "core/stack_trace.h"
#include "core/vm_running.h"
#include "host/system/system.h"

// Turns a run-time error into a text report, shows and records it, and ends the run when the error
// is fatal. Error_Fatal and VM_Error format the message and pass it to Error_BuildReport, which
// adds a heading from EventContext, the virtual machine's position and the call chain, then hands
// the text to Error_Display. Error_Display stores it in ErrorState and, on an abort, sets
// quittingAfterError, which silences later reports. FinishFatal then ends the game or the process.
// While swallowErrors is set, both entry points return before formatting anything.
ErrorStateData ErrorState = {false, false, false, nullptr, false};
ErrorHooks Error_Hooks;
ShaderErrorStateData Shader_ErrorState = {"", false};
StackTraceRecord* StackTraceHead = nullptr;
StackTraceRecord** StackTraceChain = &StackTraceHead;

namespace {

const std::string kDashLine = std::string(92, '-') + "\n";
const std::string kHashLine = std::string(92, '#') + "\n";

// The action number a compiled object event names in its trailing digits ("quill_Object_..._3").
bool TrailingNumber(const char* name, int* out) {
    size_t n = std::strlen(name);
    // Walks back over the digits at the end: a name ending in "_12" yields 12. With no trailing
    // digit it returns false and leaves *out alone, so the caller's default survives.
    size_t i = n;
    while (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1]))) --i;
    if (i == n) return false;
    *out = std::atoi(name + i);
    return true;
}

// Ends the run after a fatal report: the game in a launched game, else the process.
void FinishFatal(int exitCode) {
    // In a launched game this only requests the end and returns, so Error_Fatal and VM_Error
    // return to their callers too; code after such a call must cope with running on.
    if (LaunchedGameMode) {
        Game_RequestEnd();
        return;
    }
    // Flushed before the hook, so the printed report is out even if releasing resources hangs or
    // crashes; the second flush covers what the hook itself prints.
    std::fflush(stdout);
    Error_Hooks.beforeExit();
    std::fflush(stdout);
    std::exit(exitCode);
}

}  // namespace

void Error_ResetState() {
    // Must come before the assignment below, which overwrites the pointer and would lose the
    // string.
    ErrorState.lastError = SharedString::ReleaseChecked(ErrorState.lastError);
    ErrorState = {false, false, false, nullptr, false};
}

void Error_Fatal(const char* format, ...) {
    if (ErrorState.swallowErrors) {
        // codeError is set here only when the error is swallowed, whereas VM_Error sets it in
        // either case.
        ErrorState.codeError = true;
        return;
    }
    char message[1024];
    va_list args;
    va_start(args, format);
    // Messages longer than 1023 characters are cut, with the terminator kept.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (ErrorState.swallowErrors) return;
    Error_BuildReport(message, 1);
    FinishFatal(1);
}

void VM_Error(VMExec* context, const char* format, ...) {
    ErrorState.codeError = true;
    if (ErrorState.swallowErrors) {
        VMExec_LeaveNow(context);
        return;
    }
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (ErrorState.swallowErrors) return;
    Error_BuildReport(message, 1);
    // Exit code -1 reaches a POSIX parent process as 255.
    FinishFatal(-1);
}

void Error_BuildReport(const char* message, int fatal) {
    if (!message) message = "";
    constexpr size_t kHeadingBytes = 32768;

    // The stored action counts from 0 and the report from 1, so action 2 prints as 3. A number
    // taken from the source name below replaces it as it stands, without adding 1.
    int actionNumber = EventContext.action + 1;
    VMRunningInfo vm{};
    const bool vmRunning = VM_GetRunningInfo(&vm);
    // 12 is the length of the prefix being compared; the two must change together.
    if (vmRunning && vm.hasLineTable && vm.sourceName && std::strncmp(vm.sourceName, "quill_Object", 12) == 0) {
        TrailingNumber(vm.sourceName, &actionNumber);
    }

    // The call chain is collected in its own buffer first and appended after the heading. A record
    // with a negative line prints without a line number.
    TErrStreamConsole stack;
    stack.Output("%s", kDashLine.c_str());
    for (const StackTraceRecord* r = StackTrace_Innermost(); r; r = r->previous) {
        if (r->line < 0) {
            stack.Output("called from - %s\n", r->functionName);
        } else {
            stack.Output("called from - %s (line %d)\n", r->functionName, r->line);
        }
    }

    // Reports are built on the main thread only; every formatting step is cut at 32767 characters.
    static char headingText[kHeadingBytes];
    // Only the value 1 earns the prefix, but any non-zero value aborts in the Error_Display call
    // at the end.
    const char* prefix = fatal == 1 ? "FATAL " : "";
    // Shader failures carry "FATAL" in their own text, so neither the prefix nor the action number
    // is used here.
    if (EventContext.type == kEventTypeShaderError) {
        const char* kind = Shader_ErrorState.fragmentStage ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                                          : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ";
        std::snprintf(headingText, kHeadingBytes, "%s%s\n\n\n%s\n", kind,
                      Shader_ErrorState.shaderName ? Shader_ErrorState.shaderName : "", message);
    } else if (EventContext.type == kEventTypeTimeline) {
        std::snprintf(headingText, kHeadingBytes, "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s",
                      prefix, actionNumber, EventContext.number, Error_Hooks.timeLineName(EventContext.objectIndex), message);
    } else {
        // The string returned by eventName is a temporary that lives until this whole call ends,
        // so its c_str() must not be kept beyond it.
        std::snprintf(headingText, kHeadingBytes, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix,
                      actionNumber, Error_Hooks.eventName(EventContext.type, EventContext.number).c_str(),
                      Error_Hooks.objectName(EventContext.objectIndex), message);
    }
    const char* heading = headingText;

    TErrStreamConsole report;
    report.Output("%s", kHashLine.c_str());
    // Passed as an argument rather than as the format, so percent signs in a message print
    // literally.
    report.Output("%s\n", heading);
    if (vmRunning) {
        if (vm.hasLineTable) {
            report.Output(" at %s (line %d) - %s\n", vm.sourceName ? vm.sourceName : vm.codeName, vm.line,
                          vm.lineText ? vm.lineText : "");
        } else {
            report.Output("at %s\n", vm.codeName);
        }
    }
    report.Output("%s", kHashLine.c_str());
    report.Output("%s", stack.Text());

    if (!ErrorState.quittingAfterError) Error_Display(report.Text(), fatal != 0);
}

void Error_Display(const char* text, bool abort) {
    if (ErrorState.quittingAfterError) return;
    // The game option overrides the caller: even a report built with fatal 0 then ends the game.
    if (GameOptions.abortOnError) abort = true;
    if (!RunnerHeadless) {
        Shell_Hooks.showWindowAndReset();
        if (RunnerShowErrors) {
            // When the abort is already decided the dialog's answer is ignored; otherwise a true
            // answer turns this error into an abort.
            if (abort) {
                Error_Hooks.showDialog(text, false);
            } else if (Error_Hooks.showDialog(text, true)) {
                abort = true;
            }
        }
    }
    Shell_Hooks.clearInput();
    // The old text is released before the new one is created, so the text passed in must not point
    // into lastError.
    SharedString::ReleaseChecked(ErrorState.lastError);
    ErrorState.lastError = SharedString::Create(text);
    if (!ErrorState.swallowErrors) OutputConsole->Output("ERROR!!! :: %s\n", text);
    ErrorState.errorOccurred = true;
    if (abort) {
        // An abort does not leave from here: it marks the state, selects the quitting room and
        // posts the quit, then returns. For a fatal report, FinishFatal runs after that.
        ErrorState.quittingAfterError = true;
        PendingRoom = kPendingQuitAfterError;
        Shell_Hooks.postQuit();
    }
}

char* Debug_CaptureStackText() {
    void* frames[100];
    int count = System_CaptureStack(frames, 100, 0);
    if (count <= 0) return nullptr;
    std::string text;
    char symbol[256];
    char line[400];
    for (int i = 0; i < count; ++i) {
        System_SymbolName(frames[i], symbol, sizeof symbol);
        // Frames are numbered downwards, so with 5 captured the first line is 4 and the last is 0.
        std::snprintf(line, sizeof line, "%i: %s - 0x%0lX\r\n", count - i - 1, symbol,
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(frames[i])));
        text += line;
    }
    // Allocated with malloc because the caller releases it with std::free; the extra byte holds
    // the terminator. A failed allocation also returns null.
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// Only logs to the debug console: ErrorState is untouched and the game goes on.
void Spine_ReportError(const char* message) { DebugConsole->Output("Spine Error:%s\n", message); }
