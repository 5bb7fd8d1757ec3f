// library/async_requests.h: the asynchronous request list whose finished records reach the scripts as asynchronous events.
#pragma once

#include <cstdint>

class Mutex;

// One record on the list. Producers keep only its id; the list owns the record.
struct HTTP_REQ_CONTEXT {
    // Returns an Other event number (60 or more dispatches) and may store a ds_map index in *map.
    using CompleteFn = int32_t (*)(HTTP_REQ_CONTEXT* record, void* userData, int32_t* map);
    using RecordFn = void (*)(HTTP_REQ_CONTEXT* record);

    // Under "HttpMutex": links the record (at the tail when `append` and the list is not empty, else
    // at the head), takes the next id and creates the record's header map.
    HTTP_REQ_CONTEXT(const char* url, int32_t dataSize, CompleteFn complete, RecordFn cleanup, void* userData,
                     bool append);
    // Does not unlink: whoever deletes a record unlinks it first.
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    HTTP_REQ_CONTEXT* next = nullptr;
    uint8_t active = 1;
    int32_t state = 1;  // see the kRequest* states
    CompleteFn on_complete = nullptr;
    RecordFn on_cleanup = nullptr;
    RecordFn on_frame = nullptr;  // work done on the main thread in every pass
    void* user_data = nullptr;
    char* url = nullptr;
    int32_t id = 0;
    int32_t http_status = 200;
    int32_t header_map = -1;
    uint32_t header_map_serial = 0;  // the record destroys its header map only while the id still names it
    int32_t dialog_flag = 0;
    uint8_t* data = nullptr;  // data_size bytes of 0xFF at construction
    int32_t data_size = 0;
    int32_t data_received = 0;
    int32_t content_length = -1;
};

constexpr int32_t kRequestCreated = 1;
constexpr int32_t kRequestReceiving = 3;  // each pass posts a progress event (62)
constexpr int32_t kRequestFinished = 7;   // delivered and deleted by the next pass

// "HttpMutex": recursive; guards the list, the id counter, construction and destruction.
Mutex& HttpMutex();
// The id the next record will get.
int32_t AsyncRequests_NextId();
// Takes the next id for a request that keeps no record (the Steam calls): the counter moves on.
int32_t AsyncRequests_TakeId();
// The record on the list with that id; null when none. Call under "HttpMutex".
HTTP_REQ_CONTEXT* AsyncRequests_Find(int32_t id);
// The first record of the list (the newest of those pushed at the head); callers hold "HttpMutex".
HTTP_REQ_CONTEXT* AsyncRequests_Head();
// Unlinks the record and deletes it; nothing when it is not on the list.
void HttpRequest_Remove(HTTP_REQ_CONTEXT* record);

// Delivers one asynchronous event: `map` is the "async_load" map during the event.
using AsyncDispatchFn = void (*)(int32_t eventNumber, int32_t map);
// The per-frame pass: under "HttpMutex" then "DsMutex", runs the frame routines, posts progress
// events, and delivers and deletes every finished record.
void AsyncRequests_Perform(AsyncDispatchFn dispatch);
// Deletes every record undelivered (game end); the id counter keeps counting.
void AsyncRequests_Clear();

// Queues an already finished result: the map (and the buffer) now belong to the list and are freed
// after the event of that number is delivered, in posting order, by the next pass. Any thread.
void Async_PostMapEvent(int32_t map, int32_t eventNumber);
void Async_PostMapBufferEvent(int32_t map, int32_t buffer, int32_t eventNumber);
