// core/error_report.h: run-time errors: the report with its event heading and call chain, and its display.
#pragma once

struct SharedString;

// Fatal run-time error: report, then end the process (exit code 1) or, in a launched game, the game.
void Error_Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Builds the report for a message (null counts as "") and displays it; fatal 0 lets the game go on.
void Error_BuildReport(const char* message, int fatal);
// Shows, prints and records a finished report; abort ends the game.
void Error_Display(const char* text, bool abort);

struct ErrorStateData {
    bool swallowErrors;      // set while the remote debugger evaluates; errors then only set codeError
    bool codeError;          // set by every VM error and swallowed fatal error
    bool errorOccurred;      // script variable "error_occurred"
    SharedString* lastError; // script variable "error_last"
    bool quittingAfterError; // once set, no report is built or shown again
};
extern ErrorStateData ErrorState;

// Set by the shader compiler (with event type -1) before it reports a compile failure.
struct ShaderErrorStateData {
    const char* shaderName;
    bool fragmentStage;
};
extern ShaderErrorStateData Shader_ErrorState;

// Native call stack of the current thread as text, one line per frame; a new system-heap text
// (free with std::free), or null when nothing was captured.
char* Debug_CaptureStackText();

// The skeleton runtime's error callback.
void Spine_ReportError(const char* message);

// Forgets every error state (for an in-process restart and tests).
void Error_ResetState();

struct VMExec;
// The virtual machine's fatal error: like Error_Fatal, but the process exit code is -1; while errors
// are swallowed the context is made to leave at once instead.
void VM_Error(VMExec* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
