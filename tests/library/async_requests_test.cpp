// tests/library/async_requests_test.cpp: the asynchronous request list: delivery order, maps, ids and progress events.
#include "library/async_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/ds/ds_map.h"
#include "library/ds/ds_tables.h"

namespace {

// The tests post results or build request records in one shared list, then call
// AsyncRequests_Perform with Record as the dispatcher and compare what it pushed into Seen with
// what was queued. Tags are looked up during dispatch, because the list frees a posted map once
// its event has run. SetUp empties Seen, and TearDown clears the request list so that a leftover
// record cannot be delivered in the next test.
struct Delivered {
    int32_t eventNumber;
    int32_t map;
    double tag;  // the map's "tag" value, -1 when missing
};
std::vector<Delivered> Seen;

// Gives -1 both for a map id that no longer resolves and for a map without the key, so tests post
// tags other than -1. The lookup key is freed before the entry is read, since the entry belongs to
// the map.
double TagOf(int32_t map) {
    CDS_Map* m = DsMap_Get(map);
    if (!m) return -1;
    RValue key;
    RValue_InitString(&key, "tag");
    DsMapEntry* entry = m->Find(&key);
    RValue_FreeIfNeeded(&key);
    return entry ? entry->value.real : -1;
}

void Record(int32_t eventNumber, int32_t map) { Seen.push_back({eventNumber, map, TagOf(map)}); }

// Posting hands the map to the list. The id is returned only so that a test can check later
// whether the map is gone.
int32_t PostTagged(double tag, int32_t eventNumber) {
    const DsMapPair pair{"tag", tag, nullptr};
    const int32_t map = DsMap_CreateFromPairs(&pair, 1);
    Async_PostMapEvent(map, eventNumber);
    return map;
}

class AsyncRequests : public ::testing::Test {
protected:
    void SetUp() override { Seen.clear(); }
    void TearDown() override { AsyncRequests_Clear(); }
};

TEST_F(AsyncRequests, PostedResultsArriveInPostingOrderAndTheirMapsAreFreedAfter) {
    const int32_t first = PostTagged(1, 70);
    const int32_t second = PostTagged(2, 72);
    AsyncRequests_Perform(Record);
    ASSERT_EQ(Seen.size(), 2u);
    EXPECT_EQ(Seen[0].eventNumber, 70);
    EXPECT_EQ(Seen[0].tag, 1);
    EXPECT_EQ(Seen[1].eventNumber, 72);
    EXPECT_EQ(Seen[1].tag, 2);
    EXPECT_EQ(DsMap_Get(first), nullptr);
    EXPECT_EQ(DsMap_Get(second), nullptr);
    // A second pass with nothing new queued delivers nothing, so a posted record leaves the list
    // with its first delivery.
    Seen.clear();
    AsyncRequests_Perform(Record);
    EXPECT_TRUE(Seen.empty());
}

TEST_F(AsyncRequests, ANumberBelowSixtyDispatchesNothingButFreesTheMap) {
    // 59 is the last number under the limit. The event is dropped, yet the map must still be
    // freed, because the poster gave it away.
    const int32_t map = PostTagged(3, 59);
    AsyncRequests_Perform(Record);
    EXPECT_TRUE(Seen.empty());
    EXPECT_EQ(DsMap_Get(map), nullptr);
}

int Cleanups = 0;

TEST_F(AsyncRequests, FinishedWithoutCompletionIsCleanedUpSilentlyAndInactiveRecordsWait) {
    Cleanups = 0;
    // With no completion callback there is no event number to dispatch, so only the cleanup
    // callback shows that the record was handled.
    auto* silent = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, [](HTTP_REQ_CONTEXT*) { ++Cleanups; }, nullptr, false);
    silent->state = kRequestFinished;
    auto* idle = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, [](HTTP_REQ_CONTEXT*) { ++Cleanups; }, nullptr, false);
    // Both records are finished, so the active flag alone decides that this one stays in the list.
    idle->active = 0;
    idle->state = kRequestFinished;
    AsyncRequests_Perform(Record);
    EXPECT_TRUE(Seen.empty());
    EXPECT_EQ(Cleanups, 1);
    // Removing a record by hand does not run its cleanup callback, hence the count stays at 1.
    HttpRequest_Remove(idle);
    EXPECT_EQ(Cleanups, 1);
}

TEST_F(AsyncRequests, IdsKeepIncreasingAndDataStartsAsFF) {
    // Reads the next id without using it up: the first record built afterwards gets this very
    // number.
    const int32_t next = AsyncRequests_NextId();
    auto* a = new HTTP_REQ_CONTEXT("http://x", 4, nullptr, nullptr, nullptr, false);
    auto* b = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(a->id, next);
    EXPECT_EQ(b->id, next + 1);
    // Index 3 is the last of the 4 bytes asked for, so the fill reaches the end. A size of 0
    // leaves data null instead.
    EXPECT_EQ(a->data[3], 0xFF);
    EXPECT_EQ(std::string(a->url), "http://x");
    EXPECT_EQ(b->data, nullptr);
    EXPECT_NE(DsMap_Get(a->header_map), nullptr);
    HttpRequest_Remove(a);
    HttpRequest_Remove(b);
}

TEST_F(AsyncRequests, AReceivingRecordPostsProgressEveryPass) {
    // The callback's return value, 62, is the event number for progress passes as well as for
    // completion.
    auto* record = new HTTP_REQ_CONTEXT("u", 0, [](HTTP_REQ_CONTEXT*, void*, int32_t*) { return 62; }, nullptr,
                                        nullptr, false);
    record->state = kRequestReceiving;
    record->data_received = 10;
    AsyncRequests_Perform(Record);
    AsyncRequests_Perform(Record);
    ASSERT_EQ(Seen.size(), 2u);
    EXPECT_EQ(Seen[0].eventNumber, 62);
    EXPECT_EQ(DsMap_Get(Seen[0].map), nullptr);
    // Two receiving passes gave two events and left the record listed. Finishing adds one last
    // event, which makes three.
    record->state = kRequestFinished;
    AsyncRequests_Perform(Record);
    EXPECT_EQ(Seen.size(), 3u);
}

}  // namespace

namespace {

// A map freed under a posted record (a restart clears every structure) and made again under its id
// belongs to its new owner: the record neither hands it to the event nor frees it.
TEST_F(AsyncRequests, APostedMapFreedAndRemadeUnderItsIdIsLeftToItsNewOwner) {
    const int32_t posted = PostTagged(1, 70);
    DsMap_DestroyByIndex(posted);
    const DsMapPair pair{"tag", 9, nullptr};
    const int32_t remade = DsMap_CreateFromPairs(&pair, 1);
    // The test means something only if the new map got the old id, so it stops here otherwise.
    ASSERT_EQ(remade, posted);
    AsyncRequests_Perform(Record);
    ASSERT_EQ(Seen.size(), 1u);
    // The event still runs, but with -1 for its map, because the posted one no longer exists.
    EXPECT_EQ(Seen[0].map, -1);
    EXPECT_EQ(TagOf(remade), 9);

    // The same when the event itself destroys async_load and makes a map that takes its id.
    PostTagged(2, 71);
    AsyncRequests_Perform([](int32_t eventNumber, int32_t map) {
        Record(eventNumber, map);
        DsMap_DestroyByIndex(map);
        const DsMapPair mine{"tag", 5, nullptr};
        DsMap_CreateFromPairs(&mine, 1);
    });
    ASSERT_EQ(Seen.size(), 2u);
    // Record read the tag before the handler destroyed the map, so it shows the posted 2. The
    // lookup after the pass finds the handler's own map with 5.
    EXPECT_EQ(Seen[1].tag, 2);
    EXPECT_EQ(TagOf(Seen[1].map), 5);
    // The list left both remade maps alone, so the test has to free them.
    DsMap_DestroyByIndex(Seen[1].map);
    DsMap_DestroyByIndex(remade);
}

}  // namespace
