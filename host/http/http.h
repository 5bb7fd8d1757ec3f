// host/http/http.h: HTTP and HTTPS transfers, one at a time per calling thread. Two back ends: "curl"
// (libcurl) and "null" (every transfer fails to connect). Open and Close on the main thread; Perform
// on any thread once a back end is open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct HostHttpRequest {
    const char* url = nullptr;
    const char* method = "GET";
    const char* userAgent = nullptr;
    // "Name: value" lines, each ended by CR LF, or null. A Content-Length line is dropped: the body's
    // own length is what is announced.
    const char* headers = nullptr;
    const uint8_t* body = nullptr;  // null: no body
    size_t bodyLength = 0;
};

// What the transfer reports, on the thread that runs it.
class HostHttpReceiver {
public:
    // The final response's status code, raw header lines (CR LF separated, status line included) and
    // announced length (-1 when none), once, before its first body bytes.
    virtual void Response(int32_t status, const std::string& headers, int64_t contentLength) = 0;
    // Body bytes in order; false ends the transfer as failed.
    virtual bool Body(const uint8_t* data, size_t size) = 0;
    // Asked now and then; true ends the transfer as failed.
    virtual bool Cancelled() { return false; }

protected:
    ~HostHttpReceiver() = default;
};

// Where a failed transfer stopped.
enum class HostHttpStage : uint8_t { None, Url, Connect, Send, Read };
struct HostHttpResult {
    HostHttpStage failedAt = HostHttpStage::None;
    std::string error;  // the back end's message when failed
};

// driver "curl" or "null"; a null driver tries them in that order. False with the reason.
bool HostHttp_Open(const char* driver, std::string* whyNot);
void HostHttp_Close();
const char* HostHttp_Driver();
// Runs one transfer to its end. Only "http" and "https" are fetched, redirects included; TLS peers
// and host names are verified. Opens the default back end when none is open.
HostHttpResult HostHttp_Perform(const HostHttpRequest& request, HostHttpReceiver* receiver);
