// library/async_requests.cpp: the asynchronous request list, its per-frame delivery and posted results.
#include "library/async_requests.h"

#include <cstdlib>
#include <iterator>
#include <cstring>

#include "core/mutex.h"
#include "library/buffers/buffer_table.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_tables.h"

namespace {

// Keeps asynchronous requests on a singly linked list and turns finished ones into script events.
// The constructor links and numbers a record; AsyncRequests_Perform walks the list, runs frame
// routines, posts progress and passes a finished record to Deliver, which calls on_complete,
// dispatches, cleans up and deletes. Posted results take the same path as records that are marked
// finished at once. Code that needs both locks takes HttpMutex before DsMutex, and map serials
// decide whether an id still names the map it was stored for.
HTTP_REQ_CONTEXT* Head = nullptr;
int32_t NextId = 0;

// The map's serial, 0 when there is none.
uint32_t SerialOf(int32_t map) {
    const CDS_Map* m = map >= 0 ? DsMap_Get(map) : nullptr;
    return m ? m->serial : 0;
}

// An already finished result queued by Async_PostMapEvent.
struct AsyncPostRecord {
    int32_t map;
    uint32_t mapSerial;  // tells the posted map from one made later under the same id
    int32_t eventNumber;
    int32_t buffer;  // -1: none
};

// The record's map when it is still the one posted, else -1 (freed meanwhile, say by a restart).
int32_t PostedMap(const AsyncPostRecord* record) {
    // A post without a map holds serial 0, and SerialOf also gives 0 for a missing map; without
    // the first test those two would count as a match.
    return record->mapSerial != 0 && SerialOf(record->map) == record->mapSerial ? record->map : -1;
}

int32_t AsyncPost_Complete(HTTP_REQ_CONTEXT*, void* userData, int32_t* map) {
    auto* record = static_cast<AsyncPostRecord*>(userData);
    *map = PostedMap(record);
    return record->eventNumber;
}

void DestroyMapIfLive(int32_t map) {
    if (map >= 0 && DsMap_Get(map)) DsMap_DestroyByIndex(map);
}

// After a delivery Deliver has already destroyed the map, so PostedMap gives -1 and only the
// buffer and the record remain to be freed. After AsyncRequests_Clear no event has run, and the
// map is destroyed here.
void AsyncPost_Cleanup(HTTP_REQ_CONTEXT* request) {
    auto* record = static_cast<AsyncPostRecord*>(request->user_data);
    DestroyMapIfLive(PostedMap(record));
    if (record->buffer >= 0) Buffer_FreeSlot(record->buffer);
    delete record;
}

// Walks the links rather than the records, so removing the first record needs no special case:
// link then points at Head itself.
bool Unlink(HTTP_REQ_CONTEXT* record) {
    for (HTTP_REQ_CONTEXT** link = &Head; *link; link = &(*link)->next) {
        if (*link != record) continue;
        *link = record->next;
        record->next = nullptr;
        return true;
    }
    return false;
}

void PostProgress(HTTP_REQ_CONTEXT* record, AsyncDispatchFn dispatch) {
    const DsMapPair pairs[] = {
        {"id", double(record->id), nullptr},
        {"status", 1.0, nullptr},
        {"url", 0.0, record->url ? record->url : ""},
        {"contentLength", double(record->content_length), nullptr},
        {"sizeDownloaded", double(record->data_received), nullptr},
    };
    const int32_t map = DsMap_CreateFromPairs(pairs, int32_t(std::size(pairs)));
    dispatch(62, map);
    DestroyMapIfLive(map);
}

// The record must be off the list by now: an HttpRequest_Remove for it during the event then finds
// nothing, and the delete below stays the only one.
void Deliver(HTTP_REQ_CONTEXT* record, AsyncDispatchFn dispatch) {
    int32_t map = -1;
    uint32_t serial = 0;
    if (record->on_complete) {
        const int32_t eventNumber = record->on_complete(record, record->user_data, &map);
        serial = SerialOf(map);
        // A number below 60 sends no event, but the map is still destroyed and the record cleaned
        // up.
        if (eventNumber >= 60) dispatch(eventNumber, map);
    }
    // The event may have destroyed the map and made another under its id: that one stays.
    if (serial != 0 && SerialOf(map) == serial) DsMap_DestroyByIndex(map);
    if (record->on_cleanup) record->on_cleanup(record);
    delete record;
}

HTTP_REQ_CONTEXT* Post(int32_t map, int32_t buffer, int32_t eventNumber) {
    auto* record = new AsyncPostRecord{map, SerialOf(map), eventNumber, buffer};
    auto* request = new HTTP_REQ_CONTEXT(nullptr, 0, AsyncPost_Complete, AsyncPost_Cleanup, record, true);
    request->state = kRequestFinished;
    return request;
}

}  // namespace

Mutex& HttpMutex() {
    static Mutex lock("HttpMutex");
    return lock;
}

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, int32_t dataSize, CompleteFn complete, RecordFn cleanup,
                                   void* userData, bool append)
    : on_complete(complete), on_cleanup(cleanup), user_data(userData) {
    MutexGuard guard(HttpMutex());
    if (dataSize > 0) {
        data = static_cast<uint8_t*>(std::malloc(size_t(dataSize)));
        // When the allocation fails, data stays null and data_size stays 0, so the two still
        // agree.
        if (data) {
            std::memset(data, 0xFF, size_t(dataSize));
            data_size = dataSize;
        }
    }
    if (append && Head) {
        HTTP_REQ_CONTEXT* tail = Head;
        while (tail->next) tail = tail->next;
        tail->next = this;
    } else {
        next = Head;
        Head = this;
    }
    if (url) this->url = strdup(url);
    id = NextId++;
    MutexGuard maps(DsMutex());
    header_map = DsMap_CreateFromPairs(nullptr, 0);
    header_map_serial = SerialOf(header_map);
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
    MutexGuard guard(HttpMutex());
    std::free(data);
    std::free(url);
    if (header_map != -1) {
        MutexGuard maps(DsMutex());
        // A script may have destroyed it during the event and another map taken the id since.
        if (header_map_serial != 0 && SerialOf(header_map) == header_map_serial) DsMap_DestroyByIndex(header_map);
    }
}

int32_t AsyncRequests_NextId() {
    MutexGuard guard(HttpMutex());
    return NextId;
}

int32_t AsyncRequests_TakeId() {
    MutexGuard guard(HttpMutex());
    return NextId++;
}

HTTP_REQ_CONTEXT* AsyncRequests_Find(int32_t id) {
    MutexGuard guard(HttpMutex());
    for (HTTP_REQ_CONTEXT* record = Head; record; record = record->next) {
        if (record->id == id) return record;
    }
    return nullptr;
}
HTTP_REQ_CONTEXT* AsyncRequests_Head() { return Head; }

void HttpRequest_Remove(HTTP_REQ_CONTEXT* record) {
    if (Unlink(record)) delete record;
}

void AsyncRequests_Perform(AsyncDispatchFn dispatch) {
    MutexGuard guard(HttpMutex());
    MutexGuard maps(DsMutex());
    for (HTTP_REQ_CONTEXT* record = Head; record;) {
        // An inactive record keeps its place on the list but gets no frame routine, progress event
        // or delivery.
        if (!record->active) {
            record = record->next;
            continue;
        }
        // The state is read after the routine, so a record that finishes here is delivered in the
        // same pass. The routine must not delete its record, which is used again below.
        if (record->on_frame) record->on_frame(record);
        if (record->state == kRequestReceiving && record->on_complete) PostProgress(record, dispatch);
        if (record->state != kRequestFinished) {
            record = record->next;
            continue;
        }
        Unlink(record);
        Deliver(record, dispatch);
        // The event may have added or removed records, so a next pointer saved earlier could be
        // stale. The walk restarts at the head, and active records still ahead of the delivered
        // one get another turn in this pass: with A receiving and B finished behind it, A's frame
        // routine runs twice.
        record = Head;
    }
}

void AsyncRequests_Clear() {
    MutexGuard guard(HttpMutex());
    while (HTTP_REQ_CONTEXT* record = Head) {
        // Head moves on before the cleanup runs, so the routine sees a list without this record.
        // on_complete is not called.
        Head = record->next;
        if (record->on_cleanup) record->on_cleanup(record);
        delete record;
    }
}

void Async_PostMapEvent(int32_t map, int32_t eventNumber) { Post(map, -1, eventNumber); }

void Async_PostMapBufferEvent(int32_t map, int32_t buffer, int32_t eventNumber) { Post(map, buffer, eventNumber); }
