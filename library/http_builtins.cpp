// library/http_builtins.cpp: the scripts' HTTP built-ins and the completions that build their event maps.
#include "library/http_builtins.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "core/argument_fetch.h"
#include "core/mutex.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_table.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_tables.h"
#include "library/http_client.h"
#include "library/save_area.h"

namespace {

// All three completions return this number, so scripts get text, buffer and file results through
// the same event.
constexpr int32_t kHttpEvent = 62;

bool IsHttpUrl(const char* url) {
    return url && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

// Copied by length because the received bytes carry no terminator of their own; the string adds
// one. With no data the result is empty.
std::string Received(const HTTP_REQ_CONTEXT* r) {
    return r->data && r->data_received > 0 ? std::string(reinterpret_cast<const char*>(r->data), size_t(r->data_received))
                                           : std::string();
}

double Status(bool ok) { return ok ? 0 : -1; }

int32_t TextComplete(HTTP_REQ_CONTEXT* r, void* userData, int32_t* map) {
    // Kept in a local because the pairs below hold a pointer into it until the map has been built.
    const std::string text = Received(r);
    // Numbers go with a null text and texts with 0. "status" tells only whether body bytes
    // arrived: a 404 with a page gives 0, an empty 204 gives -1. The code itself is in
    // "http_status".
    const DsMapPair pairs[] = {
        {"id", double(r->id), nullptr},
        {"url", 0, r->url ? r->url : ""},
        {"result", 0, text.c_str()},
        {"http_status", double(r->http_status), nullptr},
        {"response_headers", double(r->header_map), nullptr},
        {"status", Status(r->data_received > 0), nullptr},
    };
    *map = DsMap_CreateFromPairs(pairs, int32_t(std::size(pairs)));
    std::free(userData);
    // Cleared so that FreeUserData, if it runs on this record later, frees null and not the same
    // block twice.
    r->user_data = nullptr;
    return kHttpEvent;
}

int32_t BufferComplete(HTTP_REQ_CONTEXT* r, void* userData, int32_t* map) {
    // The pointer holds the buffer's id itself, so it must never be dereferenced or freed.
    const auto bufferId = int32_t(reinterpret_cast<intptr_t>(userData));
    double position = -1;
    // Looked up only now, because the script may have deleted the buffer during the transfer.
    // "result" is then -1.
    if (IBuffer* buffer = Buffer_Get(bufferId)) {
        position = buffer->position;
        if (r->data_received > 0) {
            const int32_t end = Buffer_CopyFromMemory(buffer, r->data, r->data_received, 0, r->data_received,
                                                      buffer->position, true, false, false);
            // A negative end means the copy failed, and the buffer's position stays where it was.
            // On success the position moves to the end of the copied bytes, and the script gets
            // that same number.
            if (end >= 0) {
                buffer->position = end;
                position = end;
            }
        }
    }
    const DsMapPair pairs[] = {
        {"id", double(r->id), nullptr},
        {"url", 0, r->url ? r->url : ""},
        {"result", position, nullptr},
        {"http_status", double(r->http_status), nullptr},
        {"response_headers", double(r->header_map), nullptr},
        {"contentLength", double(r->data_received), nullptr},
        {"sizeDownloaded", double(r->data_received), nullptr},
        {"status", Status(r->data_received > 0), nullptr},
    };
    *map = DsMap_CreateFromPairs(pairs, int32_t(std::size(pairs)));
    return kHttpEvent;
}

// A failed transfer writes nothing, so it never replaces a file with an empty one.
int32_t FileComplete(HTTP_REQ_CONTEXT* r, void* userData, int32_t* map) {
    const char* path = static_cast<const char*>(userData);
    const bool failed = static_cast<HTTP_REQ_CONTEXT_WIN32*>(r)->error != nullptr;
    // The cast holds because Http_Get makes this kind of record. A transfer that ends without
    // error and without bytes does write an empty file and gives status 0, unlike the other two
    // completions.
    const bool written = path && !failed && LoadSave_WriteFile(path, r->data, size_t(r->data_received > 0 ? r->data_received : 0));
    const DsMapPair pairs[] = {
        {"id", double(r->id), nullptr},
        {"url", 0, r->url ? r->url : ""},
        {"result", 0, path ? path : ""},
        {"http_status", double(r->http_status), nullptr},
        {"response_headers", double(r->header_map), nullptr},
        {"status", Status(written), nullptr},
    };
    *map = DsMap_CreateFromPairs(pairs, int32_t(std::size(pairs)));
    // Freed only after the map is built, since "result" points at this text.
    std::free(userData);
    r->user_data = nullptr;
    return kHttpEvent;
}

// A request dropped before its event still frees what it was given.
void FreeUserData(HTTP_REQ_CONTEXT* r) {
    // Freeing null does nothing, so this may also follow a completion that has already freed the
    // data.
    std::free(r->user_data);
    r->user_data = nullptr;
}

// Sets the flag and the result -1; the URL when it may be requested, else null.
const char* Begin(RValue* result, int argc, RValue* args) {
    // From the first HTTP built-in on, HttpPollThreads prints the errors of failed requests.
    HttpErrorLogging = true;
    RValue_SetReal(result, -1);
    const char* url = argc >= 1 ? Argument_GetString(args, 0) : nullptr;
    if (!IsHttpUrl(url)) return nullptr;
    // The id goes into the result before a record exists, so a caller that refuses the request
    // afterwards has to put -1 back.
    RValue_SetReal(result, AsyncRequests_NextId());
    return url;
}

bool HasLineBreak(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }

}  // namespace

std::string Http_HeaderText(int32_t mapId, int32_t* contentLength) {
    *contentLength = -1;
    std::string text;
    // Held for the whole walk, because worker threads add response headers to maps under the same
    // mutex.
    MutexGuard guard(DsMutex());
    const CDS_Map* map = DsMap_Get(mapId);
    // An id without a map gives no headers and a length of -1; the request itself still goes
    // ahead.
    if (!map) return text;
    for (const DsMapEntry* e = map->FindFirst(); e; e = e->next) {
        if (e->key.Kind() != kKindString || e->value.Kind() != kKindString) continue;
        const char* key = RValue_StringText(&e->key);
        const char* value = RValue_StringText(&e->value);
        // A line break inside a key or value would start a header line of its own, so the entry is
        // dropped.
        if (!key || !value || HasLineBreak(key) || HasLineBreak(value)) continue;
        text.append(key).append(": ").append(value).append("\r\n");
        // The key must match in exact case. The entry is still sent as a header, and its number
        // also limits a buffer body in F_HttpRequest. Only text counts: "12" gives 12, a real 12
        // was skipped above.
        if (std::strcmp(key, "Content-Length") == 0) *contentLength = std::atoi(value);
    }
    return text;
}

void F_HttpGet(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // No user data is passed, so there is nothing to release when the request can't start.
    if (const char* url = Begin(result, argc, args)) Http_Get(url, TextComplete, FreeUserData, nullptr);
}

void F_HttpPostString(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* url = Begin(result, argc, args);
    if (!url) return;
    const char* body = argc >= 2 ? Argument_GetString(args, 1) : nullptr;
    Http_Post(url, body ? body : "", TextComplete, FreeUserData, nullptr);
}

// The file lands only inside the save area: a name it refuses starts nothing.
void F_HttpGetFile(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* url = Begin(result, argc, args);
    if (!url) return;
    const std::string path = SaveAreaPath(argc >= 2 ? Argument_GetString(args, 1) : nullptr);
    if (path.empty()) {
        RValue_SetReal(result, -1);
        return;
    }
    // The folder is made now, while the file itself is written only when FileComplete runs.
    File_CreateDirectoryForFile(path.c_str());
    // The completion runs in a later frame, after path is gone, so it needs its own copy. The
    // record owns the copy once Http_Get returns true; on false it is still ours to free.
    char* copy = strdup(path.c_str());
    if (!Http_Get(url, FileComplete, FreeUserData, copy)) std::free(copy);
}

void F_HttpRequest(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* url = Begin(result, argc, args);
    // All four arguments are required. Begin may already have stored an id, which -1 replaces
    // here.
    if (!url || argc < 4) {
        RValue_SetReal(result, -1);
        return;
    }
    const char* method = Argument_GetString(args, 1);
    int32_t contentLength = -1;
    const std::string headers = Http_HeaderText(Argument_GetInt32(args, 2), &contentLength);
    if (args[3].Kind() == kKindString) {
        const char* body = RValue_StringText(&args[3]);
        // The length -1 makes the record measure the text itself, so "Content-Length" does not
        // shorten a string body.
        Http_Request(url, method, headers.c_str(), reinterpret_cast<const uint8_t*>(body ? body : ""), TextComplete,
                     FreeUserData, nullptr, -1);
        return;
    }
    const int32_t bufferId = Argument_GetInt32(args, 3);
    IBuffer* buffer = Buffer_Get(bufferId);
    // A buffer with a position other than 0 holds data to send, and the reply comes back as text.
    // At position 0 the buffer is where the reply goes.
    if (buffer && buffer->position != 0) {
        // Never past the buffer's end, whatever "Content-Length" says; without it, up to the first NUL.
        int64_t length = contentLength;
        if (length < 0) length = int64_t(strnlen(reinterpret_cast<const char*>(buffer->data), size_t(buffer->size)));
        // For a buffer of 256 bytes, a "Content-Length" of 300 sends 256 and one of 12 sends 12.
        // Without the header, "hello" followed by a NUL sends 5.
        if (length > buffer->size) length = buffer->size;
        // The record copies the bytes as it is made, so the script may change or delete the buffer
        // right afterwards.
        Http_Request(url, method, headers.c_str(), buffer->data, TextComplete, FreeUserData, nullptr, length);
        return;
    }
    // The cleanup is null because the user data is an id and not a heap block. A missing buffer
    // also comes this way, and BufferComplete then reports -1.
    Http_Request(url, method, headers.c_str(), nullptr, BufferComplete, nullptr,
                 reinterpret_cast<void*>(intptr_t(bufferId)), 0);
}
