// library/http_client.cpp: request records, their worker threads over the host's HTTP transfers, and the per-frame poll.
#include "library/http_client.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "core/console.h"
#include "core/mutex.h"
#include "host/http/http.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_tables.h"

bool HttpErrorLogging = false;

namespace {

constexpr int32_t kMaxThreads = 8;
// Size of the response buffer each record starts with, 131072 bytes; RecordReceiver enlarges it
// when needed.
constexpr int32_t kInitialDataSize = 0x20000;
constexpr size_t kErrorSize = 512;
constexpr const char* kUserAgent = "Lumora HTTP";

// A running worker. The slot owns the ended flag and deletes it after the join. The thread must be
// joined before the slot is overwritten, because assigning over a joinable std::thread ends the
// process.
struct WorkerSlot {
    std::thread thread;
    HTTP_REQ_CONTEXT_WIN32* record = nullptr;
    std::atomic<bool>* ended = nullptr;
};
// Entries 0 to ThreadCount - 1 are in use, without gaps. No lock covers them, so starting, polling
// and stopping must all happen on the same thread.
WorkerSlot Threads[kMaxThreads];
int32_t ThreadCount = 0;

char* Copy(const char* text) { return text ? strdup(text) : nullptr; }

void SetError(HTTP_REQ_CONTEXT_WIN32* record, const char* call, const std::string& message) {
    // The first failure is kept. When Body refuses an oversized response, its message survives the
    // more general read failure that Work may report afterwards.
    if (record->error) return;
    record->error = static_cast<char*>(std::malloc(kErrorSize));
    if (record->error) std::snprintf(record->error, kErrorSize, "%s: %s\n", call, message.c_str());
}

// Names the failing step in the error text. A stage not listed here counts as a read failure.
const char* CallName(HostHttpStage stage) {
    switch (stage) {
        case HostHttpStage::Url: return "InternetCanonicalizeUrl";
        case HostHttpStage::Connect: return "InternetConnect";
        case HostHttpStage::Send: return "HttpSendRequest";
        default: return "InternetReadFile";
    }
}

// A release store: a thread that reads the new value with acquire order also sees everything
// written before it. Data must therefore be written first and published after.
template <typename T>
void Publish(T* field, T value) {
    __atomic_store_n(field, value, __ATOMIC_RELEASE);
}

// Writes the response into the record; runs on the record's worker thread.
class RecordReceiver final : public HostHttpReceiver {
public:
    explicit RecordReceiver(HTTP_REQ_CONTEXT_WIN32* record) : r(record) {}

    void Response(int32_t status, const std::string& headers, int64_t contentLength) override {
        r->http_status = status;
        // The headers are in the map before the state says that the response is being received.
        Http_ParseResponseHeaders(r, headers.c_str());
        Publish(&r->state, kRequestReceiving);
        if (contentLength < 0) return;
        // The field is 32 bits wide, so a longer announced length is stored as INT32_MAX.
        Publish(&r->content_length, int32_t(std::min<int64_t>(contentLength, INT32_MAX)));
        // One early growth saves repeated steps: 1000000 announced bytes grow the buffer to
        // 1000001 at once, while 100000 already fit. From 64 MiB up the announcement is not
        // trusted, and Body grows the buffer as bytes arrive.
        if (contentLength < r->data_size || contentLength + 1 > kHttpMaxPreallocation) return;
        // A failure can be ignored here, because the old buffer stays valid and Body tries again
        // when it needs the room.
        Grow(int32_t(contentLength + 1));
    }

    bool Body(const uint8_t* bytes, size_t size) override {
        if (r->cancel) return false;
        // Added in 64 bits, since the sum of two sizes could overflow 32. Tested before growing,
        // so an endless response can't take memory past the limit.
        if (int64_t(r->data_received) + int64_t(size) > kHttpMaxBody) {
            SetError(r, "InternetReadFile", "the response is larger than " + std::to_string(kHttpMaxBody) + " bytes");
            return false;
        }
        const int64_t needed = int64_t(r->data_received) + int64_t(size);
        if (needed > r->data_size) {
            // Half as much again, or what is needed if that is more: from 131072, a need of 150000
            // gives 196608 and a need of 300000 gives 300000. The cap below can't fall under the
            // need, which was checked against the same limit.
            const int64_t grown = std::max<int64_t>(int64_t(r->data_size) * 3 / 2, needed);
            if (!Grow(int32_t(std::min<int64_t>(grown, kHttpMaxBody)))) {
                SetError(r, "InternetReadFile", "out of memory");
                return false;
            }
        }
        std::memcpy(r->data + r->data_received, bytes, size);
        // Published after the copy, so the count never covers bytes that are not there yet.
        Publish(&r->data_received, int32_t(needed));
        return true;
    }

    bool Cancelled() override { return r->cancel; }

private:
    bool Grow(int32_t size) {
        // When realloc fails, the old block is still allocated, so data and data_size are changed
        // only on success.
        auto* grown = static_cast<uint8_t*>(std::realloc(r->data, size_t(size)));
        if (!grown) return false;
        r->data = grown;
        r->data_size = size;
        return true;
    }

    HTTP_REQ_CONTEXT_WIN32* r;
};

// Body of a worker thread. The request points into the record's own strings and body, so the
// record must stay alive and unchanged until the thread has been joined.
void Work(HTTP_REQ_CONTEXT_WIN32* record, std::atomic<bool>* ended) {
    HostHttpRequest request;
    request.url = record->url;
    request.userAgent = kUserAgent;
    // A separate flag, because an empty body is still a body: a POST of "" has one of length 0.
    if (record->hasBody) {
        request.body = record->body.data();
        request.bodyLength = record->body.size();
    }
    switch (record->kind) {
        case HttpKind::Get:
            Publish(&record->state, kRequestSending);
            break;
        case HttpKind::Post:
            request.method = "POST";
            request.headers = "Content-Type: application/x-www-form-urlencoded\r\n";
            Publish(&record->state, kRequestSending);
            break;
        case HttpKind::General: {
            auto* full = static_cast<HTTP_REQ_CONTEXT_FULL*>(record);
            request.method = full->method ? full->method : "GET";
            request.headers = full->headers;
            // Methods other than POST and GET, such as PUT, leave the state as it was until the
            // response arrives.
            if (std::strcmp(request.method, "POST") == 0) Publish(&record->state, kRequestPosting);
            if (std::strcmp(request.method, "GET") == 0) Publish(&record->state, kRequestSending);
            break;
        }
    }
    RecordReceiver receiver(record);
    const HostHttpResult result = HostHttp_Perform(request, &receiver);
    if (result.failedAt != HostHttpStage::None) SetError(record, CallName(result.failedAt), result.error);
    // Must stay the last step: once the poll sees the flag, it joins the thread and hands the
    // record on as finished.
    ended->store(true, std::memory_order_release);
}

// False when 8 threads run. A thread that cannot start takes its record off the list.
bool HttpThreadStart(HTTP_REQ_CONTEXT_WIN32* record) {
    if (ThreadCount >= kMaxThreads) return false;
    auto* ended = new std::atomic<bool>(false);
    WorkerSlot& slot = Threads[ThreadCount];
    try {
        // The slot's other fields and ThreadCount are set only after the thread exists, so a
        // failed start leaves the slot free.
        slot.thread = std::thread(Work, record, ended);
    } catch (const std::system_error& e) {
        DebugConsole->Output("Create Http Thread: %s\n", e.what());
        delete ended;
        MutexGuard guard(HttpMutex());
        HttpRequest_Remove(record);
        // True although nothing runs: it keeps Start from writing a waiting state into a record
        // that was just removed.
        return true;
    }
    slot.record = record;
    slot.ended = ended;
    ++ThreadCount;
    return true;
}

int32_t WaitingState(HttpKind kind) {
    switch (kind) {
        case HttpKind::Post: return kRequestPostWaiting;
        case HttpKind::General: return kRequestGeneralWaiting;
        default: return kRequestGetWaiting;
    }
}

// The host's transfers stand in for the internet handle: opened by the first request.
bool OpenInternet() {
    // A failed opening is not remembered, so the next request tries again.
    if (*HostHttp_Driver()) return true;
    std::string why;
    if (HostHttp_Open(nullptr, &why)) return true;
    DebugConsole->Output("InternetOpen: %s\n", why.c_str());
    return false;
}

void Start(HTTP_REQ_CONTEXT_WIN32* record) {
    // The waiting state differs by kind, but HttpStartWaiting picks up all three alike.
    if (!HttpThreadStart(record)) record->state = WaitingState(record->kind);
}

}  // namespace

HTTP_REQ_CONTEXT_WIN32::HTTP_REQ_CONTEXT_WIN32(const char* url, HttpKind kind, const uint8_t* body, int64_t bodyLength,
                                               CompleteFn complete, RecordFn cleanup, void* userData)
    : HTTP_REQ_CONTEXT(url, kInitialDataSize, complete, cleanup, userData, false), kind(kind) {
    if (!body) return;
    hasBody = true;
    // A negative length means text, measured up to its NUL. The bytes are copied, so the caller's
    // memory is free to change once the constructor returns.
    const size_t length = bodyLength < 0 ? std::strlen(reinterpret_cast<const char*>(body)) : size_t(bodyLength);
    this->body.assign(body, body + length);
}

HTTP_REQ_CONTEXT_WIN32::~HTTP_REQ_CONTEXT_WIN32() { std::free(error); }

// Method and headers are copied for the same reason. A null method stays null, and Work then uses
// GET.
HTTP_REQ_CONTEXT_FULL::HTTP_REQ_CONTEXT_FULL(const char* url, const char* method, const char* headers,
                                             const uint8_t* body, int64_t bodyLength, CompleteFn complete,
                                             RecordFn cleanup, void* userData)
    : HTTP_REQ_CONTEXT_WIN32(url, HttpKind::General, body, bodyLength, complete, cleanup, userData),
      method(Copy(method)),
      headers(Copy(headers)) {}

HTTP_REQ_CONTEXT_FULL::~HTTP_REQ_CONTEXT_FULL() {
    std::free(method);
    std::free(headers);
}

bool Http_Get(const char* url, HTTP_REQ_CONTEXT::CompleteFn complete, HTTP_REQ_CONTEXT::RecordFn cleanup,
              void* userData) {
    // Opened before the record is made, so false means there is no record and the caller still
    // owns userData.
    if (!OpenInternet()) return false;
    Start(new HTTP_REQ_CONTEXT_WIN32(url, HttpKind::Get, nullptr, 0, complete, cleanup, userData));
    return true;
}

bool Http_Post(const char* url, const char* body, HTTP_REQ_CONTEXT::CompleteFn complete,
               HTTP_REQ_CONTEXT::RecordFn cleanup, void* userData) {
    if (!OpenInternet()) return false;
    // A null body becomes "", so a POST always carries a body, if only an empty one.
    Start(new HTTP_REQ_CONTEXT_WIN32(url, HttpKind::Post, reinterpret_cast<const uint8_t*>(body ? body : ""), -1,
                                     complete, cleanup, userData));
    return true;
}

bool Http_Request(const char* url, const char* method, const char* headers, const uint8_t* body,
                  HTTP_REQ_CONTEXT::CompleteFn complete, HTTP_REQ_CONTEXT::RecordFn cleanup, void* userData,
                  int64_t bodyLength) {
    if (!OpenInternet()) return false;
    Start(new HTTP_REQ_CONTEXT_FULL(url, method, headers, body, bodyLength, complete, cleanup, userData));
    return true;
}

void HttpPollThreads() {
    for (int32_t i = 0; i < ThreadCount; ++i) {
        WorkerSlot& slot = Threads[i];
        // Acquire pairs with the release in Work: once the flag reads true, all that the worker
        // wrote is visible here.
        if (!slot.ended->load(std::memory_order_acquire)) continue;
        slot.thread.join();
        if (slot.record->error && HttpErrorLogging) DebugConsole->Output("HttpError:%s\n", slot.record->error);
        // Set only after the join, so no worker is still writing when the completion reads the
        // record.
        slot.record->state = kRequestFinished;
        delete slot.ended;
        // The last entry moves here and is looked at in the next frame.
        slot = std::move(Threads[ThreadCount - 1]);
        Threads[ThreadCount - 1] = WorkerSlot{};
        --ThreadCount;
        // True just when the count drops from 8 to 7, the only moment a request can have been
        // waiting for a slot. If two of 8 workers end, the first drop starts a waiting request,
        // which brings the count back to 8, and the second drop starts another.
        if (ThreadCount == kMaxThreads - 1) HttpStartWaiting();
    }
}

void HttpStartWaiting() {
    MutexGuard guard(HttpMutex());
    HTTP_REQ_CONTEXT* oldest = nullptr;
    // The walk doesn't stop at a match but keeps the last one, which is the oldest as long as new
    // records join at the head.
    for (HTTP_REQ_CONTEXT* r = AsyncRequests_Head(); r; r = r->next) {
        if (r->active && (r->state == kRequestPostWaiting || r->state == kRequestGetWaiting ||
                          r->state == kRequestGeneralWaiting))
            oldest = r;
    }
    if (!oldest) return;
    // Reset before the thread starts; set afterwards, it could overwrite the state the worker
    // publishes.
    oldest->state = kRequestCreated;
    HttpThreadStart(static_cast<HTTP_REQ_CONTEXT_WIN32*>(oldest));
}

int32_t Http_RunningThreads() { return ThreadCount; }

void Http_StopAll() {
    // All are told first and joined after, so the transfers wind down together and not one after
    // another.
    for (int32_t i = 0; i < ThreadCount; ++i) Threads[i].record->cancel = true;
    for (int32_t i = 0; i < ThreadCount; ++i) {
        Threads[i].thread.join();
        delete Threads[i].ended;
        Threads[i] = WorkerSlot{};
    }
    ThreadCount = 0;
}

void Http_ParseResponseHeaders(HTTP_REQ_CONTEXT* record, const char* raw) {
    if (!raw) return;
    MutexGuard guard(DsMutex());
    CDS_Map* map = DsMap_Get(record->header_map);
    // The script may have deleted the map and its id may belong to a new one; the serial tells
    // them apart, so headers never land in a foreign map.
    if (!map || map->serial != record->header_map_serial) return;
    for (const char* p = raw + std::strspn(raw, "\r\n"); *p;) {
        const size_t length = std::strcspn(p, "\r\n");
        const std::string line(p, length);
        const size_t colon = line.find(": ");
        // Split at the first ": ", so a value may contain another. "Content-Type: text/html" gives
        // key "Content-Type" and value "text/html", while the status line "HTTP/1.1 200 OK" has no
        // ": " and is skipped.
        if (colon != std::string::npos) map->AddPair(line.substr(0, colon).c_str(), 0, line.c_str() + colon + 2);
        p += length;
        // Skips the whole run of line ends, blank lines included, so the next pass starts on text
        // or at the end.
        p += std::strspn(p, "\r\n");
    }
}
