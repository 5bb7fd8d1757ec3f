// runner/dialogs.cpp: modal and asynchronous dialogs over host/dialogs, the error dialog and the
// file-name dialogs.
#include "runner/dialogs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/console.h"
#include "core/mutex.h"
#include "graphics/gr_services.h"
#include "graphics/window_state.h"
#include "host/dialogs/dialogs.h"
#include "host/window/window.h"
#include "library/async_requests.h"
#include "library/ds/ds_map.h"
#include "library/path_list.h"
#include "net/debugger/debug_link.h"

namespace {

// Runs text, yes/no, message, login and file-name dialogs through the host's two window calls,
// either at once or as queued requests. Queue links a request into DialogList and shows it if it
// is alone; Show waits for the user and marks the request finished under HttpMutex. DialogComplete
// then builds the event map, unlinks the request and sets ShowNextPending, and
// DialogQueue_ShowPending opens the next one. So one queued dialog is shown at a time, oldest
// first. The file dialogs ask for a typed path until it fits or the user cancels.
enum DialogType : int32_t { kInputQuery = 0, kQuestion = 1, kMessage = 2, kLogin = 3 };

int32_t DialogComplete(HTTP_REQ_CONTEXT* record, void* userData, int32_t* map);

// One asynchronous dialog request. The request list owns it; DialogList only links it.
struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    // Copies the texts, so the caller's pointers need not outlive the call; null becomes empty
    // text. DialogComplete is handed to the base class as the completion callback.
    DIALOG_REQ_CONTEXT(int32_t kind, const char* first, const char* second, const char* third)
        : HTTP_REQ_CONTEXT(nullptr, 0, DialogComplete, nullptr, nullptr, false),
          type(kind),
          caption(first ? first : ""),
          message(second ? second : ""),
          defaultText(third ? third : "") {}
    ~DIALOG_REQ_CONTEXT() override;

    DIALOG_REQ_CONTEXT* nextDialog = nullptr;  // the next older request
    int32_t type;
    std::string caption;      // login: the user-name default
    std::string message;      // login: the password default
    std::string defaultText;  // input query only
    bool shown = false;
    std::string answer;      // login: user name, a zero byte, password
    int32_t userLength = 0;  // login only
};

DIALOG_REQ_CONTEXT* DialogList = nullptr;  // newest first; the last one is on screen
// Set by DialogComplete when requests remain, and taken by DialogQueue_ShowPending.
bool ShowNextPending = false;

// Overwrites the characters first, because clear() alone only resets the length and leaves them in
// the buffer.
void Wipe(std::string* text) {
    std::fill(text->begin(), text->end(), '\0');
    text->clear();
}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT() {
    // Covers a request destroyed before it completed, which would leave a dangling link. After
    // DialogComplete the search finds nothing. Walking by the address of each link treats the head
    // like any other entry.
    for (DIALOG_REQ_CONTEXT** link = &DialogList; *link; link = &(*link)->nextDialog) {
        if (*link != this) continue;
        *link = nextDialog;
        break;
    }
    Wipe(&message);
    Wipe(&answer);
}

// New requests go in at the head, so the tail is the oldest; null when the list is empty.
DIALOG_REQ_CONTEXT* Oldest() {
    DIALOG_REQ_CONTEXT* d = DialogList;
    while (d && d->nextDialog) d = d->nextDialog;
    return d;
}

void PostAnswer(DIALOG_REQ_CONTEXT* d, int32_t status, std::string text) {
    // Status, answer and state change under one lock, so a reader holding it never sees a finished
    // request without its answer.
    MutexGuard guard(HttpMutex());
    d->http_status = status;
    d->answer = std::move(text);
    d->state = kRequestFinished;
}

// While a modal window holds the main thread, a thread of the debugger link keeps serving it.
class ModalGuard {
public:
    explicit ModalGuard(const char* tag) {
        Debug_AddEventTag(1, "%s", tag);
        Debug_StartKeepAliveThread();
    }
    ~ModalGuard() { Debug_StopKeepAliveThread(); }
    // A copy would stop the keep-alive thread a second time.
    ModalGuard(const ModalGuard&) = delete;
    ModalGuard& operator=(const ModalGuard&) = delete;
};

constexpr const char* kModalTag = "Show modal dialog";

// The entry window with one field; true with *text when accepted.
bool AskText(const char* caption, const char* message, const char* preset, std::string* text) {
    HostDialogField field{nullptr, false, preset ? preset : ""};
    ModalGuard modal(kModalTag);
    // Any other result counts as cancelled and leaves *text untouched.
    if (HostDialog_Entry(caption, message, &field, 1) != 1) return false;
    *text = std::move(field.text);
    return true;
}

bool AskYesNo(const char* caption, const char* message) {
    const char* const buttons[] = {"Yes", "No"};
    ModalGuard modal(kModalTag);
    // Button 0 is "Yes"; any other result counts as no.
    const bool yes = HostDialog_Buttons(caption, message, buttons, 2, 0, 1) == 0;
    DebugConsole->Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
    return yes;
}

void Show(DIALOG_REQ_CONTEXT* d) {
    // Set before the window opens, so ShowNext does not show the same request twice.
    d->shown = true;
    const char* caption = d->caption.c_str();
    const char* message = d->message.c_str();
    switch (d->type) {
        case kInputQuery: {
            std::string text;
            if (AskText(caption, message, d->defaultText.c_str(), &text)) PostAnswer(d, 1, std::move(text));
            else PostAnswer(d, 0, "");
            break;
        }
        case kQuestion:
            if (AskYesNo(caption, message)) PostAnswer(d, 1, "1");
            else PostAnswer(d, 0, "");
            break;
        case kMessage:
            // Dialog_Message brings its own ModalGuard. Its result is not used: a message is
            // answered with "OK" however it was closed.
            Dialog_Message(caption, message);
            PostAnswer(d, 1, "OK");
            break;
        case kLogin: {
            // A login request carries its defaults in the caption and message fields.
            HostDialogField fields[2] = {{"Username", false, d->caption}, {"Password", true, d->message}};
            bool accepted;
            {
                // The inner scope ends the guard when the window closes, before the lock is taken.
                ModalGuard modal(kModalTag);
                accepted = HostDialog_Entry("Login", "", fields, 2) == 1;
            }
            const int32_t userLength = accepted ? int32_t(fields[0].text.size()) : 0;
            std::string text;
            if (accepted) text = fields[0].text + '\0' + fields[1].text;
            {
                MutexGuard guard(HttpMutex());
                d->userLength = userLength;
                // For user "bob" and password "pw" the answer is "bob", a zero byte, "pw";
                // userLength is 3 and the status 4, which is where the password starts. Cancelling
                // or an empty user name gives 0.
                d->http_status = userLength > 0 ? userLength + 1 : 0;
                d->answer = std::move(text);
                d->state = kRequestFinished;
            }
            // The typed texts are not kept anywhere once the answer is on its request.
            for (HostDialogField& f : fields) Wipe(&f.text);
            // The password default is of no use once the window has closed.
            Wipe(&d->message);
            break;
        }
        default: break;
    }
}

void ShowNext() {
    DIALOG_REQ_CONTEXT* d = Oldest();
    // Does nothing while the oldest request has been shown but not yet completed.
    if (d && !d->shown) Show(d);
}

int32_t DialogComplete(HTTP_REQ_CONTEXT* record, void*, int32_t* map) {
    auto* d = static_cast<DIALOG_REQ_CONTEXT*>(record);
    const double id = d->id, status = d->http_status;
    if (d->type == kLogin) {
        const std::string user = d->answer.substr(0, size_t(d->userLength));
        // A cancelled login has an empty answer, and substr(1) on it would throw. An accepted one
        // with no user name still holds the zero byte, so its password is found at 1.
        const std::string password = d->userLength > 0 || !d->answer.empty() ? d->answer.substr(size_t(d->userLength) + 1) : "";
        const DsMapPair pairs[] = {
            {"id", id, nullptr}, {"username", 0, user.c_str()}, {"password", 0, password.c_str()}, {"status", status, nullptr}};
        *map = DsMap_CreateFromPairs(pairs, 4);
    } else if (d->type == kMessage) {
        const DsMapPair pairs[] = {{"id", id, nullptr}, {"status", 1, nullptr}};
        *map = DsMap_CreateFromPairs(pairs, 2);
    } else {
        // Typing 3.5 gives result "3.5", value 3.5 and status 1; cancelling gives empty text, 0
        // and 0.
        const DsMapPair pairs[] = {{"id", id, nullptr},
                                   {"result", 0, d->answer.c_str()},
                                   {"value", std::strtod(d->answer.c_str(), nullptr), nullptr},
                                   {"status", status, nullptr}};
        *map = DsMap_CreateFromPairs(pairs, 4);
    }
    // Unlinked here; the next request is shown outside the request list's lock.
    for (DIALOG_REQ_CONTEXT** link = &DialogList; *link; link = &(*link)->nextDialog) {
        if (*link != d) continue;
        *link = d->nextDialog;
        break;
    }
    ShowNextPending = DialogList != nullptr;
    return kDialogEvent;
}

int32_t Queue(int32_t type, const char* first, const char* second, const char* third) {
    GR_D3D_ShowWindowAndReset();
    auto* d = new DIALOG_REQ_CONTEXT(type, first, second, third);
    // Copied before ShowNext can finish the request, since the request list owns it and the return
    // must not depend on it.
    const int32_t id = d->id;
    d->nextDialog = DialogList;
    DialogList = d;
    // With older requests waiting, this one is shown later, through ShowNextPending.
    if (!d->nextDialog) ShowNext();
    return id;
}

// The filter's descriptions for the prompt, and the first pattern's extension ("txt" of "*.txt").
void ReadFilter(const char* filter, std::string* descriptions, std::string* extension) {
    // Without a filter both outputs stay empty, giving a plain prompt and no added extension.
    if (!filter || !*filter) return;
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = filter;; ++p) {
        if (*p == '|' || *p == '\0') {
            parts.push_back(part);
            part.clear();
            // The end of the text closes the last part too, so it is stored before the loop stops.
            if (!*p) break;
        } else {
            part += *p;
        }
    }
    // Descriptions sit at the even places and patterns at the odd ones: "Text|*.txt|All|*.*" gives
    // "Text, All".
    for (size_t i = 0; i < parts.size(); i += 2) *descriptions += (i ? ", " : "") + parts[i];
    if (parts.size() > 1) {
        const size_t dot = parts[1].find('.');
        // For "*.txt;*.md" the dot is at 1 and the semicolon at 5, so 3 characters are taken:
        // "txt". With no semicolon the count is huge and substr stops at the end.
        if (dot != std::string::npos) *extension = parts[1].substr(dot + 1, parts[1].find(';', dot) - dot - 1);
    }
}

bool FileDialog(bool save, const char* filter, const char* name, const char* dir, const char* title, std::string* path) {
    std::string descriptions, extension;
    ReadFilter(filter, &descriptions, &extension);
    // Relative names are resolved against this folder.
    const std::filesystem::path folder = dir && *dir ? std::filesystem::path(dir) : std::filesystem::current_path();
    std::string preset = name ? std::string(name).substr(0, 259) : std::string();
    std::string prompt = descriptions.empty() ? "File name:" : "File name (" + descriptions + "):";
    const char* caption = title && *title ? title : save ? "Save As" : "Open";
    for (;;) {
        std::string typed;
        // Accepting an empty name counts as cancelling.
        if (!AskText(caption, prompt.c_str(), preset.c_str(), &typed) || typed.empty()) return false;
        std::filesystem::path chosen(typed);
        if (chosen.is_relative()) chosen = folder / chosen;
        // Saving "notes" under "*.txt" gives "notes.txt". A pattern such as "*.*" yields "*",
        // which is not a usable extension.
        if (save && chosen.extension().empty() && !extension.empty() && extension.find('*') == std::string::npos)
            chosen += "." + extension;
        std::error_code error;
        // Saving needs only an existing folder, opening an existing regular file. The error_code
        // forms return false on a failed lookup instead of throwing, so the user is asked again.
        if (save ? std::filesystem::is_directory(chosen.parent_path(), error)
                 : std::filesystem::is_regular_file(chosen, error)) {
            *path = chosen.lexically_normal().string();
            // The normalised path is recorded exactly as it is returned: a save in
            // PrefixWhitelist, an open in PickedFileList.
            PathList_Add(save ? &PrefixWhitelist : &PickedFileList, path->c_str(), false);
            return true;
        }
        prompt = (save ? "The folder does not exist: " : "The file does not exist: ") + chosen.string();
        // Offers the rejected name again so that it can be corrected.
        preset = typed;
    }
}

}  // namespace

bool Dialog_InputQuery(const char* caption, const char* message, const char* defaultText, std::string* answer) {
    GR_D3D_ShowWindowAndReset();
    // Defaults are cut to 8193 bytes, and null becomes empty text.
    const std::string preset = defaultText ? std::string(defaultText).substr(0, 8193) : std::string();
    return AskText(caption, message, preset.c_str(), answer);
}

int32_t Dialog_Question(const char* caption, const char* message) {
    GR_D3D_ShowWindowAndReset();
    return AskYesNo(caption, message) ? 1 : 0;
}

bool Dialog_Message(const char* caption, const char* text) {
    const char* const buttons[] = {"OK"};
    ModalGuard modal(kModalTag);
    return HostDialog_Buttons(caption, text, buttons, 1, 0, 0) == 0;
}

int32_t InputQueryAsync(const char* caption, const char* message, const char* defaultText) {
    const std::string preset = defaultText ? std::string(defaultText).substr(0, 8193) : std::string();
    return Queue(kInputQuery, caption, message, preset.c_str());
}
int32_t QuestionAsync(const char* caption, const char* message) { return Queue(kQuestion, caption, message, nullptr); }
int32_t MessageAsync(const char* caption, const char* message) { return Queue(kMessage, caption, message, nullptr); }
int32_t LoginAsync(const char* userDefault, const char* passwordDefault) {
    const std::string user = userDefault ? std::string(userDefault).substr(0, 8193) : std::string();
    std::string password = passwordDefault ? std::string(passwordDefault).substr(0, 8193) : std::string();
    // The user name takes the caption slot and the password the message slot; Show reads them back
    // in that order.
    const int32_t id = Queue(kLogin, user.c_str(), password.c_str(), nullptr);
    // The request holds its own copy by now.
    Wipe(&password);
    return id;
}

void DialogQueue_ShowPending() {
    if (!ShowNextPending) return;
    // Cleared before ShowNext, which can block in a modal window; clearing it afterwards could
    // lose a flag set in the meantime.
    ShowNextPending = false;
    ShowNext();
}

// Returns 1 for Abort, 0 for Ignore and -1 when the window could not be run. Copy and Clear keep
// the dialog open.
int32_t ErrorDialog_Run(const char* text, bool mayContinue) {
    std::string shown = text ? text : "";
    bool cleared = false;
    ModalGuard modal("Show error");
    for (;;) {
        // Buttons: Abort, [Ignore,] Copy, Clear.
        std::vector<const char*> buttons = {"Abort"};
        if (mayContinue) buttons.push_back("Ignore");
        // The index depends on the optional button: 2 with "Ignore", 1 without it.
        const int copy = int(buttons.size());
        buttons.push_back("Copy");
        buttons.push_back("Clear");
        const int pressed = HostDialog_Buttons("Code Error", shown.c_str(), buttons.data(), int(buttons.size()), 0,
                                               mayContinue ? 1 : 0);
        if (pressed == kHostDialogFailed) return -1;
        if (pressed == 0) return 1;
        if (mayContinue && pressed == 1) return 0;
        if (pressed == copy) {
            // After Clear there is no error text left to copy, so the clipboard keeps what it had.
            if (!cleared && Window_State.window) HostClipboard_SetText(Window_State.window, shown.c_str());
        } else {
            cleared = true;
            shown.assign(1, ' ');
        }
    }
}

bool FileDialog_Open(const char* filter, const char* name, const char* dir, const char* title, std::string* path) {
    return FileDialog(false, filter, name, dir, title, path);
}

bool FileDialog_Save(const char* filter, const char* name, const char* dir, const char* title, std::string* path) {
    return FileDialog(true, filter, name, dir, title, path);
}

bool Runner_ChooseGameFile(std::string* path) {
    // The null arguments leave the name empty, start in the current directory and use the caption
    // "Open".
    return FileDialog_Open("All Files (*.*)|*.*", nullptr, nullptr, nullptr, path);
}
