// runner/dialog_builtins.cpp: the dialog rows of the interaction family. Their caption is the
// window caption; messages are formatted from any value, "#" making a line break.
#include "runner/dialog_builtins.h"

#include <cstdlib>
#include <string>

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "graphics/window_state.h"
#include "room/action_builtins.h"
#include "runner/dialogs.h"
#include "runner/input/io_state.h"
#include "runner/main_window.h"

// Each function here turns script arguments into plain text, runs a dialog and stores the outcome
// in the result. The modal ones wait for the user and return the answer itself; the asynchronous
// ones return a request id, and the answer arrives later with the dialog event. Missing arguments
// become empty text or null, depending on the helper that reads them. Most of the modal rows call
// IO_Clear once the dialog has returned.
#define BUILTIN(name) void name(RValue* result, CInstance*, CInstance*, int argc, RValue* args)

namespace {

// The pointer belongs to Window_State.caption and holds only until that string changes.
const char* Caption() { return Window_State.caption.c_str(); }

// A text argument, or an empty text for a call that passed too few.
std::string Formatted(const RValue* args, int argc, int index) {
    // Returned by value: a caller's c_str() on the temporary lasts until the end of the full call,
    // which covers a modal dialog.
    return index < argc ? Action_FormatText(&args[index]) : std::string();
}

const char* TextOrNull(const RValue* args, int argc, int index) {
    return index < argc ? Argument_GetString(args, index) : nullptr;
}

void SetPath(RValue* result, bool accepted, const std::string& path) {
    // A cancelled dialog passes null rather than an empty path.
    RValue_SetString(result, accepted ? path.c_str() : nullptr);
}

}  // namespace

BUILTIN(F_ShowMessage) {
    (void)result;
    Platform_ShowMessageBox(Formatted(args, argc, 0).c_str());
    // Comes after the box returns, so input gathered while it was up is covered too.
    IO_Clear();
}

BUILTIN(F_ShowQuestion) {
    const int32_t answer = Dialog_Question(Caption(), Formatted(args, argc, 0).c_str());
    IO_Clear();
    RValue_SetReal(result, answer);
}

BUILTIN(F_ShowMessageAsync) {
    // When no other dialog is queued, the window opens inside this call, which then returns only
    // after it closes.
    const int32_t id = MessageAsync(Caption(), Formatted(args, argc, 0).c_str());
    IO_Clear();
    RValue_SetReal(result, id);
}

BUILTIN(F_ShowQuestionAsync) {
    const int32_t id = QuestionAsync(Caption(), Formatted(args, argc, 0).c_str());
    IO_Clear();
    RValue_SetReal(result, id);
}

BUILTIN(F_ShowError) {
    (void)result, (void)argc;
    // Both arguments must be present, since argc is not consulted.
    const std::string text = Action_DrawnText(&args[0]);
    Error_BuildReport(text.c_str(), Argument_GetBool(args, 1));
}

BUILTIN(F_GetInteger) {
    std::string answer;
    const char* message = TextOrNull(args, argc, 0);
    const bool accepted = Dialog_InputQuery(Caption(), message, Formatted(args, argc, 1).c_str(), &answer);
    IO_Clear();
    // On cancel the result is left as the caller set it. strtod reads the leading number: "12abc"
    // gives 12, "abc" gives 0.
    if (accepted) RValue_SetReal(result, std::strtod(answer.c_str(), nullptr));
}

BUILTIN(F_GetString) {
    std::string answer;
    const char* message = TextOrNull(args, argc, 0);
    const bool accepted = Dialog_InputQuery(Caption(), message, Formatted(args, argc, 1).c_str(), &answer);
    IO_Clear();
    RValue_SetString(result, accepted ? answer.c_str() : nullptr);
}

BUILTIN(F_GetIntegerAsync) {
    const char* message = TextOrNull(args, argc, 0);
    RValue_SetReal(result, InputQueryAsync(Caption(), message, Formatted(args, argc, 1).c_str()));
}

// One request serves both rows, because the event map carries the answer as text ("result") and as
// a number ("value").
BUILTIN(F_GetStringAsync) { F_GetIntegerAsync(result, nullptr, nullptr, argc, args); }

BUILTIN(F_GetLoginAsync) {
    // The two arguments are the user name and password defaults, not a caption and a message.
    RValue_SetReal(result, LoginAsync(TextOrNull(args, argc, 0), TextOrNull(args, argc, 1)));
}

BUILTIN(F_GetOpenFilename) {
    std::string path;
    // Null folder and title select the current directory and the caption "Open".
    const bool accepted = FileDialog_Open(TextOrNull(args, argc, 0), TextOrNull(args, argc, 1), nullptr, nullptr, &path);
    IO_Clear();
    SetPath(result, accepted, path);
}

BUILTIN(F_GetSaveFilename) {
    std::string path;
    const bool accepted = FileDialog_Save(TextOrNull(args, argc, 0), TextOrNull(args, argc, 1), nullptr, nullptr, &path);
    IO_Clear();
    SetPath(result, accepted, path);
}

BUILTIN(F_GetOpenFilenameExt) {
    std::string path;
    const bool accepted = FileDialog_Open(TextOrNull(args, argc, 0), TextOrNull(args, argc, 1),
                                          TextOrNull(args, argc, 2), TextOrNull(args, argc, 3), &path);
    IO_Clear();
    SetPath(result, accepted, path);
}

BUILTIN(F_GetSaveFilenameExt) {
    std::string path;
    const bool accepted = FileDialog_Save(TextOrNull(args, argc, 0), TextOrNull(args, argc, 1),
                                          TextOrNull(args, argc, 2), TextOrNull(args, argc, 3), &path);
    IO_Clear();
    SetPath(result, accepted, path);
}
