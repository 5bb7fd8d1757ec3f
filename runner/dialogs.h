// runner/dialogs.h: the dialogs the scripts and the shell show through host/dialogs: the modal
// input query and question, the asynchronous requests answered as Other event 63, the error
// dialog and the file-name dialogs. A dialog that cannot be shown counts as cancelled (a question
// as No). Main thread only.
#pragma once

#include <cstdint>
#include <string>

// The asynchronous dialog event (Other event 63).
constexpr int32_t kDialogEvent = 63;

// True when accepted; *answer then holds the answer. Cancelled or not shown: false, *answer as it was.
bool Dialog_InputQuery(const char* caption, const char* message, const char* defaultText, std::string* answer);
// 1 for "Yes", 0 for "No" (or when the question cannot be shown).
int32_t Dialog_Question(const char* caption, const char* message);
// A message box with "OK"; false when it could not be shown.
bool Dialog_Message(const char* caption, const char* text);

// Each queues a request on the asynchronous request list and returns its id. Only the oldest
// unanswered request is on screen; the next is shown once the one before it has been delivered.
int32_t InputQueryAsync(const char* caption, const char* message, const char* defaultText);
int32_t QuestionAsync(const char* caption, const char* message);
int32_t MessageAsync(const char* caption, const char* message);
int32_t LoginAsync(const char* userDefault, const char* passwordDefault);
// Shows the next queued request when the one before it was delivered (the services tick calls it,
// outside the request list's lock, since a dialog blocks until it is answered).
void DialogQueue_ShowPending();

// The error dialog: 1 "Abort", 0 "Ignore" (offered only when mayContinue), -1 when it cannot be
// shown. "Copy" puts the text on the clipboard and "Clear" empties it; neither ends the dialog.
int32_t ErrorDialog_Run(const char* text, bool mayContinue);

// The file-name dialogs; filter as "description|pattern|description|pattern". Any argument may be
// null. True with the full path when accepted; an open dialog asks again until the file exists, a
// save dialog adds the filter's first extension to a name without one. The chosen path joins the
// picked-file list (open) or the save whitelist (save).
bool FileDialog_Open(const char* filter, const char* name, const char* dir, const char* title, std::string* path);
bool FileDialog_Save(const char* filter, const char* name, const char* dir, const char* title, std::string* path);

// The open dialog for a game file when none was named or found; true with its path.
bool Runner_ChooseGameFile(std::string* path);
