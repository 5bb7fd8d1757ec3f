// library/http_client.h: HTTP requests for the scripts and the engine's downloads: one worker thread
// per request (at most 8 at a time) whose record on the asynchronous request list delivers the result.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "library/async_requests.h"

// The kinds of worker, and the states of a request waiting for a thread.
enum class HttpKind : uint8_t { Get, Post, General };
constexpr int32_t kRequestPostWaiting = 8;
constexpr int32_t kRequestGetWaiting = 9;
constexpr int32_t kRequestGeneralWaiting = 10;
constexpr int32_t kRequestSending = 5;
constexpr int32_t kRequestPosting = 6;

// At most this many body bytes are kept; a longer response ends as a read failure. An announced
// length is believed for the first buffer only up to kHttpMaxPreallocation.
constexpr int64_t kHttpMaxBody = int64_t(1) << 30;
constexpr int64_t kHttpMaxPreallocation = int64_t(64) << 20;

struct HTTP_REQ_CONTEXT_WIN32 : HTTP_REQ_CONTEXT {
    HTTP_REQ_CONTEXT_WIN32(const char* url, HttpKind kind, const uint8_t* body, int64_t bodyLength,
                           CompleteFn complete, RecordFn cleanup, void* userData);
    ~HTTP_REQ_CONTEXT_WIN32() override;

    HttpKind kind;
    std::vector<uint8_t> body;  // sent as is; kept apart from the response's bytes
    bool hasBody = false;
    char* error = nullptr;      // "<call>: <message>\n" of the first failure
    std::atomic<bool> cancel{false};
};

struct HTTP_REQ_CONTEXT_FULL : HTTP_REQ_CONTEXT_WIN32 {
    HTTP_REQ_CONTEXT_FULL(const char* url, const char* method, const char* headers, const uint8_t* body,
                          int64_t bodyLength, CompleteFn complete, RecordFn cleanup, void* userData);
    ~HTTP_REQ_CONTEXT_FULL() override;

    char* method = nullptr;
    char* headers = nullptr;
};

// Each starts a request (or leaves it waiting while 8 run); the completion routine runs on the main
// thread in the frame after the transfer ends. False when no transfer back end opens: no record is
// made and the user data stays the caller's.
bool Http_Get(const char* url, HTTP_REQ_CONTEXT::CompleteFn complete, HTTP_REQ_CONTEXT::RecordFn cleanup,
              void* userData);
bool Http_Post(const char* url, const char* body, HTTP_REQ_CONTEXT::CompleteFn complete,
               HTTP_REQ_CONTEXT::RecordFn cleanup, void* userData);
// bodyLength below 0: the body is a NUL-terminated text; a null body sends nothing.
bool Http_Request(const char* url, const char* method, const char* headers, const uint8_t* body,
                  HTTP_REQ_CONTEXT::CompleteFn complete, HTTP_REQ_CONTEXT::RecordFn cleanup, void* userData,
                  int64_t bodyLength);

// Once per frame, before the request list's pass: ended workers make their records finished.
void HttpPollThreads();
// Starts the oldest waiting request.
void HttpStartWaiting();
// Number of worker threads running.
int32_t Http_RunningThreads();
// Game end: running transfers are told to stop and their threads joined; their records stay listed.
void Http_StopAll();

// Set by the scripts' HTTP built-ins and the image downloads; while set, the poll prints each failed
// request's error.
extern bool HttpErrorLogging;

// Fills the record's header map from raw header text (under "DsMutex"); a repeated key keeps its
// first value.
void Http_ParseResponseHeaders(HTTP_REQ_CONTEXT* record, const char* raw);
