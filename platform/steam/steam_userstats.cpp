// platform/steam/steam_userstats.cpp: statistics, achievements and leaderboards: the lookup table, the pending queue and the result events.
#include "platform/steam/steam_userstats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/mutex.h"
#include "library/async_requests.h"
#include "library/base64.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_table.h"
#include "platform/steam/steam.h"
#include "platform/steam/steam_events.h"

namespace {

// Drives the user's statistics, achievements and leaderboards through Steam, with one State object
// shared by the callbacks, the call handlers and the public functions. Statistics setters work
// only after the received callback has set statsReceived, and they just raise storeNeeded; the
// frame's store step does the sending. Leaderboard posts and gets need a handle, so those made
// before the name is resolved wait in State.pending until the find handler sends or drops them. A
// download's result travels in its request's data buffer from the call handler to
// DownloadComplete, which turns it into the event. Steam_UserStats_Init must run first, since it
// registers the callbacks and requests the statistics.
constexpr size_t kNameBytes = 128;
constexpr int32_t kMaxEntries = 100;
constexpr int32_t kMaxDetails = 64;
// 64 words of 4 bytes give 256 bytes, the limit that DetailsOf cuts to and DownloadComplete sizes
// its Base64 buffer by.
constexpr int32_t kMaxDetailBytes = kMaxDetails * 4;
constexpr int32_t kKeepBest = 1, kForceUpdate = 2;

// The download's result, kept in its request's data buffer (made filled with 0xFF bytes).
struct DownloadEntry {
    uint64_t user;
    int32_t globalRank;
    int32_t score;
    int32_t detailCount;
    uint64_t ugc;
};
struct DetailBlock {
    int32_t count;
    int32_t words[kMaxDetails];
};
// Plain data of fixed size, because the request's raw byte buffer is viewed as this struct by both
// Fill and DownloadComplete. entries[i] and details[i] belong together. The detail blocks alone
// take 100 * 260 = 26000 bytes for each download, however few entries come back.
struct DownloadRecord {
    uint64_t leaderboard;
    // Padded with zeros, but a name that fills all 128 bytes has no terminator, so read it with
    // strnlen.
    char name[kNameBytes];
    int32_t count;
    DownloadEntry entries[kMaxEntries];
    DetailBlock details[kMaxEntries];
};

// Names are compared over their first 128 bytes, as the table keeps them.
std::string TableName(const char* name) { return std::string(name ? name : "").substr(0, kNameBytes); }

// A row exists from the moment a lookup starts. While found is false the handle means nothing and
// work for that name has to queue.
struct LeaderboardEntry {
    uint64_t handle = 0;
    std::string name;
    bool found = false;
    bool requested = false;  // a find-or-create was asked for
};

// One record for both kinds of waiting work: a post uses score, postId and details, a get uses
// requestId, type, start and end. isPost has no default, so whoever makes an entry must set it.
struct PendingEntry {
    std::string name;
    bool isPost;
    int32_t score = 0;
    int32_t postId = 0;
    std::vector<int32_t> details;
    int32_t requestId = -1;
    int32_t type = 0, start = 0, end = 0;
};

// One class serves three registrations; each object is registered for a single kind, and
// OnCallback tells the results apart by the variant's type.
class CUserStatCallbacks : public CSteamCallback {
public:
    explicit CUserStatCallbacks(SteamCallbackKind kind) : CSteamCallback(kind) {}
    void OnCallback(const SteamCallback& callback) override;
};

struct UserStatsState {
    // Owned here, so assigning a fresh UserStatsState also destroys the callback objects.
    std::unique_ptr<CUserStatCallbacks> stored, achievementStored, received;
    bool statsReceived = false;
    bool storeNeeded = false;
    // FindEntry returns pointers into this vector, so do not keep one across a push_back or
    // pop_back.
    std::vector<LeaderboardEntry> table;
    std::list<PendingEntry> pending;  // new entries at the front
    int32_t nextPostId = 1;
};
UserStatsState State;

bool ForThisGame(uint64_t gameId) { return gameId == uint64_t(Steam_AppId()); }

// Results for another game id are ignored. Only a successful receive changes State; the outcomes
// of a store are just logged, and a failed one does not raise storeNeeded again.
void CUserStatCallbacks::OnCallback(const SteamCallback& callback) {
    if (const auto* r = std::get_if<SteamStatsReceived>(&callback)) {
        if (!ForThisGame(r->gameId)) return;
        if (r->result == kSteamResultOK) {
            DebugConsole->Output("Received stats and achievements from Steam\n");
            State.statsReceived = true;
        } else {
            DebugConsole->Output("RequestStats - failed: %d\n", r->result);
        }
    } else if (const auto* s = std::get_if<SteamStatsStored>(&callback)) {
        if (!ForThisGame(s->gameId)) return;
        if (s->result == kSteamResultOK) DebugConsole->Output("StoreStats - success\n");
        else if (s->result == kSteamResultInvalidParam) DebugConsole->Output("StoreStats - some failed to validate\n");
        else DebugConsole->Output("Error storing stats\n");
    } else if (const auto* a = std::get_if<SteamAchievementStored>(&callback)) {
        if (ForThisGame(a->gameId)) DebugConsole->Output("achievement store SUCCESS\n");
    }
}

// Linear search by exact name. Callers pass names already cut by TableName, otherwise a long name
// would not match its own row.
LeaderboardEntry* FindEntry(const std::string& name) {
    for (LeaderboardEntry& e : State.table) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

// Posts the script event for an upload. post_id is the number Steam_UploadScore returned, which
// lets the script match the answer to its call.
void PostUpload(const std::string& name, bool success, bool updated, int32_t postId, int32_t score) {
    SteamEventMap("leaderboard_upload")
        .Text("lb_name", name.c_str())
        .Real("success", success)
        .Real("updated", updated)
        .Real("post_id", postId)
        .Real("score", score)
        .Post();
}

class CLeaderboardUploadHandler : public CSteamCallResult<SteamScoreUploaded> {
public:
    explicit CLeaderboardUploadHandler(int32_t postId) : postId(postId) {}

protected:
    bool Handle(const SteamScoreUploaded& r, bool ioFailure) override {
        SteamUserStatsApi* stats = Steam_UserStats();
        // The name is asked of Steam by handle, so the event carries Steam's own name for the
        // leaderboard; without the interface it is empty.
        const std::string name = stats ? stats->GetLeaderboardName(r.leaderboard) : "";
        bool success = false, updated = false;
        if (ioFailure) {
            DebugConsole->Output("IO Error uploading score %d to \"%s\"\n", r.score, name.c_str());
        } else if (r.success) {
            DebugConsole->Output(r.scoreChanged ? "uploaded score %d to lb %s - score was updated\n"
                                                : "uploaded score %d to lb %s - score was not updated\n",
                                 r.score, name.c_str());
            success = true;
            updated = r.scoreChanged != 0;
        } else {
            DebugConsole->Output("Failed to upload score %d to \"%s\"\n", r.score, name.c_str());
        }
        // Reached on I/O error, refusal and success alike, so every upload result handled here
        // yields one event. updated can be 0 while success is 1, when the score was accepted but
        // not changed.
        PostUpload(name, success, updated, postId, r.score);
        return false;
    }

private:
    int32_t postId;
};

// The request's record: finished with -1 in its status field (a failure) or 1 and the entries.
class CLeaderboardDownloadHandler : public CSteamCallResult<SteamScoresDownloaded> {
public:
    explicit CLeaderboardDownloadHandler(int32_t requestId) : requestId(requestId) {}

protected:
    bool Handle(const SteamScoresDownloaded& r, bool ioFailure) override {
        // The lock covers both the search and the filling, so the request cannot be changed by
        // other holders of this mutex while its buffer is written.
        MutexGuard guard(HttpMutex());
        // The handler keeps an id instead of a pointer, so a request that no longer exists shows
        // up as null here.
        HTTP_REQ_CONTEXT* request = AsyncRequests_Find(requestId);
        if (!request || !request->data) {
            DebugConsole->Output("ERROR: failed to identify context for leaderboard download result\n");
            return false;
        }
        if (ioFailure) {
            request->http_status = -1;
            DebugConsole->Output("Download leaderboard scores: IO Failure\n");
        } else {
            Fill(reinterpret_cast<DownloadRecord*>(request->data), r);
            request->http_status = 1;
        }
        // Set last, after the status and the record are complete, on the failing path as well, so
        // that the request ends either way.
        request->state = kRequestFinished;
        return false;
    }

private:
    static void Fill(DownloadRecord* record, const SteamScoresDownloaded& r) {
        SteamUserStatsApi* stats = Steam_UserStats();
        record->leaderboard = r.leaderboard;
        std::memset(record->name, 0, kNameBytes);
        const std::string name = stats ? stats->GetLeaderboardName(r.leaderboard) : "";
        std::memcpy(record->name, name.data(), std::min(name.size(), kNameBytes));
        // Capped to the arrays' size: 250 entries from Steam are stored as 100, and the event's
        // num_entries then says 100 too.
        record->count = std::min(r.entryCount, kMaxEntries);
        for (int32_t i = 0; i < record->count; ++i) {
            SteamLeaderboardEntry entry{};
            DetailBlock& block = record->details[i];
            // An entry that cannot be read keeps its place as zeros. Its detailCount is then 0 as
            // well, so whatever block.words holds is not used.
            if (!stats || !stats->GetDownloadedLeaderboardEntry(r.entries, i, &entry, block.words, kMaxDetails)) entry = {};
            // The detail count is capped at 64, the number of words the block can hold, because
            // DownloadComplete encodes count * 4 bytes from it.
            record->entries[i] = {entry.user, entry.globalRank, entry.score, std::min(entry.detailCount, kMaxDetails),
                                  entry.ugc};
            block.count = record->entries[i].detailCount;
        }
        DebugConsole->Output("got scores for lb:%s %d entries\n", name.c_str(), record->count);
    }

    int32_t requestId;
};

void SendPost(uint64_t handle, const PendingEntry& p, int32_t method) {
    SteamUserStatsApi* stats = Steam_UserStats();
    const SteamAPICall call =
        stats->UploadLeaderboardScore(handle, method, p.score, p.details.data(), int32_t(p.details.size()));
    Steam_AttachCallResult(new CLeaderboardUploadHandler(p.postId), call);
}

void SendGet(uint64_t handle, const PendingEntry& p) {
    const SteamAPICall call = Steam_UserStats()->DownloadLeaderboardEntries(handle, p.type, p.start, p.end);
    Steam_AttachCallResult(new CLeaderboardDownloadHandler(p.requestId), call);
}

// A queued get that can no longer be sent ends its request with status -1.
void FailRequest(int32_t requestId) {
    // Same lock and same order as the download handler: status first, then the finished state. A
    // request already gone is passed over.
    MutexGuard guard(HttpMutex());
    if (HTTP_REQ_CONTEXT* request = AsyncRequests_Find(requestId)) {
        request->http_status = -1;
        request->state = kRequestFinished;
    }
}

// Resolves one leaderboard name. It keeps the name instead of a row pointer, because the table may
// move or shrink before the result arrives. sortMethod and displayType matter only when create is
// true.
class CLeaderboardFindHandler : public CSteamCallResult<SteamLeaderboardFound> {
public:
    CLeaderboardFindHandler(std::string name, bool create, int32_t sortMethod, int32_t displayType)
        : name(std::move(name)), create(create), sortMethod(sortMethod), displayType(displayType) {}

    // Used for the first call and again for each retry, which is why the handler stores its
    // arguments.
    SteamAPICall Issue() {
        SteamUserStatsApi* stats = Steam_UserStats();
        return create ? stats->FindOrCreateLeaderboard(name.c_str(), sortMethod, displayType)
                      : stats->FindLeaderboard(name.c_str());
    }

protected:
    bool Handle(const SteamLeaderboardFound& r, bool ioFailure) override {
        LeaderboardEntry* entry = FindEntry(name);
        if (!entry) {
            DebugConsole->Output("ERROR: failed to find entry for leaderboard: %s\n", name.c_str());
            return false;
        }
        if (ioFailure) {
            DebugConsole->Output("IO Error finding leaderboard \"%s\" - retrying\n", name.c_str());
            // An I/O error says nothing about whether the leaderboard exists, so the same question
            // is asked again with this same object. This is the only path that returns true: the
            // object is in use for the new call.
            Steam_AttachCallResult(this, Issue());
            return true;
        }
        if (r.found) {
            DebugConsole->Output("found leaderboard: %s\n", name.c_str());
            entry->handle = r.leaderboard;
            // Must be set before SendWaiting, which sends only work whose row is marked found.
            entry->found = true;
            SendWaiting();
        } else {
            DebugConsole->Output("Failed to find leaderboard \"%s\"\n", name.c_str());
            // Waiting work for this name can no longer be sent, so it is removed along with the
            // row. With the row gone, a later call for the name starts a new lookup.
            DropWaiting();
            *entry = State.table.back();
            // The last row has been copied over the failed one, so dropping the tail removes it
            // without shifting the others. Row order has no meaning. If the failed row is the
            // last, this simply drops it.
            State.table.pop_back();
        }
        return false;
    }

private:
    // Walks the whole queue, not just one name, and sends whatever has a found row. Entries were
    // pushed at the front, so the newest goes out first. The iterator moves by ++ or by erase's
    // result, never both.
    static void SendWaiting() {
        SteamUserStatsApi* stats = Steam_UserStats();
        for (auto p = State.pending.begin(); p != State.pending.end();) {
            const LeaderboardEntry* e = FindEntry(p->name);
            if (!e || !e->found) {
                ++p;
                continue;
            }
            const std::string lbName = stats->GetLeaderboardName(e->handle);
            if (p->isPost) {
                DebugConsole->Output("Sending queued LB post: %s, %d \n", lbName.c_str(), p->score);
                SendPost(e->handle, *p, kKeepBest);
            } else {
                DebugConsole->Output("Sending queued LB get: %s, %d, %d, %d, %d \n", lbName.c_str(), p->requestId,
                                     p->type, p->start, p->end);
                SendGet(e->handle, *p);
            }
            p = State.pending.erase(p);
        }
    }
    void DropWaiting() {
        for (auto p = State.pending.begin(); p != State.pending.end();) {
            if (p->name != name) {
                ++p;
                continue;
            }
            // A get has a request behind it that would otherwise never finish; ending it with -1
            // makes DownloadComplete report the failure.
            if (!p->isPost) FailRequest(p->requestId);
            p = State.pending.erase(p);
        }
    }

    std::string name;
    bool create;
    int32_t sortMethod, displayType;
};

void StartFind(const std::string& name, bool create, int32_t sortMethod, int32_t displayType) {
    auto* handler = new CLeaderboardFindHandler(name, create, sortMethod, displayType);
    Steam_AttachCallResult(handler, handler->Issue());
}

// The handle when the leaderboard is known, else 0: a lookup is then under way, started here if needed.
uint64_t LookUp(const std::string& name) {
    // A known row without a handle returns 0 and starts nothing, so repeated calls during a lookup
    // do not issue more finds.
    if (const LeaderboardEntry* e = FindEntry(name)) return e->found ? e->handle : 0;
    // The row goes in before the find is issued, since the handler gives up when it cannot find
    // the name.
    State.table.push_back({0, name, false, false});
    StartFind(name, false, 0, 0);
    return 0;
}

// The buffer's bytes up to its position, as 32-bit words of a zeroed 256-byte block.
std::vector<int32_t> DetailsOf(int32_t index) {
    if (index < 0) return {};
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) {
        DebugConsole->Output("buffer index %d does not exist - no data will be uploaded\n", index);
        return {};
    }
    // The position marks the end of the written data; clamping it to the buffer's size keeps the
    // copy inside the buffer.
    int32_t bytes = std::clamp(buffer->position, 0, buffer->size);
    if (bytes > kMaxDetailBytes) {
        DebugConsole->Output(
            "steam_upload_score_buffer: requested upload of %d bytes was truncated to max of 256 bytes\n", bytes);
        bytes = kMaxDetailBytes;
    }
    // Zeroed so that a last word filled only in part has defined bytes. For example, 10 bytes give
    // (10 + 3) / 4 = 3 words, the third holding 2 data bytes and 2 zeros.
    int32_t block[kMaxDetails] = {};
    if (bytes > 0) std::memcpy(block, buffer->data, size_t(bytes));
    return std::vector<int32_t>(block, block + (bytes + 3) / 4);
}

// The event of a finished download request.
int32_t DownloadComplete(HTTP_REQ_CONTEXT* request, void*, int32_t* map) {
    SteamEventMap event("leaderboard_download");
    event.Real("id", request->id);
    const auto* record = reinterpret_cast<const DownloadRecord*>(request->data);
    // A negative status or an absent buffer yields an event of the same shape with status -1, so
    // scripts can read the same keys in both cases.
    if (request->http_status < 0 || !record) {
        event.Real("status", -1).Real("lb_name", 0).Real("num_entries", 0).Real("entries", 0);
        *map = event.Id();
        return kSteamAsyncEvent;
    }
    SteamFriendsApi* friends = Steam_Friends();
    std::string text = "{\n\"entries\": [\n";
    std::vector<char> data(size_t(Base64_EncodedSize(kMaxDetailBytes)));
    for (int32_t i = 0; i < record->count; ++i) {
        const DownloadEntry& e = record->entries[i];
        std::string name;
        for (char c : friends ? friends->GetFriendPersonaName(e.user) : std::string()) {
            // Quotes and backslashes in a persona name would break the JSON text, so each gets a
            // backslash: a"b becomes a\"b.
            if (c == '"' || c == '\\') name += '\\';
            name += c;
        }
        const DetailBlock& block = record->details[i];
        // Sized from the escaped name and the full Base64 buffer; the 128 spare characters cover
        // the fixed text and two integers of at most 11 characters each.
        std::vector<char> line(name.size() + data.size() + 128);
        if (block.count > 0) {
            Base64_Encode(block.words, block.count * 4, data.data());
            std::snprintf(line.data(), line.size(), "{ \"name\":\"%s\" , \"score\":%d , \"rank\":%d, \"data\":\"%s\" }",
                          name.c_str(), e.score, e.globalRank, data.data());
        } else {
            std::snprintf(line.data(), line.size(), "{ \"name\":\"%s\" , \"score\":%d , \"rank\":%d }", name.c_str(),
                          e.score, e.globalRank);
        }
        text += line.data();
        // The comma is left out after the last entry, as JSON allows no trailing one.
        text += i + 1 < record->count ? ",\n" : "\n";
    }
    text += "]}";
    const std::string lbName(record->name, strnlen(record->name, kNameBytes));
    // The request's internal status of 1 is reported to scripts as 0. entries is the JSON as one
    // string, not a nested map.
    event.Real("status", 0).Text("lb_name", lbName.c_str()).Real("num_entries", record->count).Text("entries", text.c_str());
    *map = event.Id();
    return kSteamAsyncEvent;
}

// The user-stats interface, when the statistics have been received.
SteamUserStatsApi* ReadyStats() { return State.statsReceived ? Steam_UserStats() : nullptr; }

// Shared ending of the setters: storeNeeded is raised only if Steam accepted the change, so a
// refused one causes no store.
double Changed(bool done) {
    if (done) State.storeNeeded = true;
    return done ? 1.0 : 0.0;
}

}  // namespace

void Steam_UserStats_Init() {
    // Starts from nothing: statistics count as not received until the answer to the request below
    // arrives.
    State = UserStatsState{};
    State.stored = std::make_unique<CUserStatCallbacks>(kSteamCbStatsStored);
    State.achievementStored = std::make_unique<CUserStatCallbacks>(kSteamCbAchievementStored);
    State.received = std::make_unique<CUserStatCallbacks>(kSteamCbStatsReceived);
    State.table.reserve(64);
    // Asked only after the received callback exists, since that callback is what opens the
    // statistics functions.
    if (SteamUserStatsApi* stats = Steam_UserStats()) stats->RequestCurrentStats();
}

void Steam_UserStats_Shutdown() { State = UserStatsState{}; }

void Steam_UserStats_StoreStep() {
    SteamUserStatsApi* stats = ReadyStats();
    if (!stats || !State.storeNeeded) return;
    DebugConsole->Output("StoreStats called\n");
    // If StoreStats refuses, the flag stays up and the next step tries again; if it accepts, the
    // flag drops until another change.
    State.storeNeeded = !stats->StoreStats();
}

double Steam_SetAchievement(const char* name) {
    SteamUserStatsApi* stats = ReadyStats();
    return stats ? Changed(stats->SetAchievement(name)) : 0.0;
}

double Steam_GetAchievement(const char* name) {
    SteamUserStatsApi* stats = ReadyStats();
    bool achieved = false;
    // 1 needs three things: statistics received, the call succeeding and the achievement being
    // unlocked. An unknown name therefore reads like a locked one.
    return stats && stats->GetAchievement(name, &achieved) && achieved ? 1.0 : 0.0;
}

double Steam_ClearAchievement(const char* name) {
    SteamUserStatsApi* stats = ReadyStats();
    return stats ? Changed(stats->ClearAchievement(name)) : 0.0;
}

double Steam_SetStatInt(const char* name, int32_t value) {
    SteamUserStatsApi* stats = ReadyStats();
    return stats ? Changed(stats->SetStat(name, value)) : 0.0;
}

double Steam_SetStatFloat(const char* name, double value) {
    SteamUserStatsApi* stats = ReadyStats();
    return stats ? Changed(stats->SetStat(name, float(value))) : 0.0;
}

double Steam_SetStatAvgRate(const char* name, double countThisSession, double sessionLength) {
    SteamUserStatsApi* stats = ReadyStats();
    return stats ? Changed(stats->UpdateAvgRateStat(name, float(countThisSession), sessionLength)) : 0.0;
}

double Steam_GetStatInt(const char* name) {
    SteamUserStatsApi* stats = ReadyStats();
    int32_t value = 0;
    // A failed read also gives 0, so the result cannot be told from a statistic whose value is 0.
    return stats && stats->GetStat(name, &value) ? double(value) : 0.0;
}

double Steam_GetStatFloat(const char* name) {
    SteamUserStatsApi* stats = ReadyStats();
    float value = 0;
    return stats && stats->GetStat(name, &value) ? double(value) : 0.0;
}

double Steam_GetStatAvgRate(const char* name) { return Steam_GetStatFloat(name); }

double Steam_ResetAllStats(bool withAchievements) {
    if (!State.statsReceived) return 0.0;
    SteamUserStatsApi* stats = Steam_UserStats();
    if (!stats) return 0.0;
    stats->ResetAllStats(withAchievements);
    State.storeNeeded = true;
    return 1.0;
}

double Steam_StatsReady() { return State.statsReceived ? 1.0 : 0.0; }

double Steam_CreateLeaderboard(const char* text, int32_t sortMethod, int32_t displayType) {
    if (!Steam_LoggedOn()) {
        DebugConsole->Output("Create leaderboard failed: must be logged on\n");
        return 0.0;
    }
    const std::string name = TableName(text);
    LeaderboardEntry* entry = FindEntry(name);
    // 1 here means the leaderboard is known or its creation is already asked for. A row made by a
    // plain lookup passes this test while unresolved, and then reuses its row for the create call.
    if (entry && (entry->found || entry->requested)) return 1.0;
    if (entry) {
        entry->requested = true;
    } else {
        State.table.push_back({0, name, false, true});
    }
    StartFind(name, true, sortMethod, displayType);
    return 1.0;
}

int32_t Steam_UploadScore(const char* text, int32_t score, int32_t buffer, bool force) {
    if (!Steam_LoggedOn()) {
        DebugConsole->Output("Upload score failed: must be logged on\n");
        return -1;
    }
    PendingEntry post;
    post.name = TableName(text);
    post.isPost = true;
    post.score = score;
    // The id is copied here and the counter advanced at the return, so the event's post_id equals
    // the returned value. Calls refused for lack of a login use up no id.
    post.postId = State.nextPostId;
    post.details = DetailsOf(buffer);
    if (const uint64_t handle = LookUp(post.name)) {
        SendPost(handle, post, force ? kForceUpdate : kKeepBest);
    } else {
        State.pending.push_front(std::move(post));
    }
    return State.nextPostId++;
}

int32_t Steam_DownloadScores(const char* text, int32_t type, int32_t start, int32_t end) {
    if (!Steam_LoggedOn()) {
        DebugConsole->Output("Download scores failed: must be logged on\n");
        return -1;
    }
    // The buffer size must be that of DownloadRecord, because the result handler writes the whole
    // struct into it. DownloadComplete builds the event from it afterwards.
    auto* request = new HTTP_REQ_CONTEXT(nullptr, int32_t(sizeof(DownloadRecord)), DownloadComplete, nullptr, nullptr, false);
    PendingEntry get;
    get.name = TableName(text);
    get.isPost = false;
    get.requestId = request->id;
    get.type = type;
    get.start = start;
    get.end = end;
    if (const uint64_t handle = LookUp(get.name)) {
        SendGet(handle, get);
    } else {
        State.pending.push_front(std::move(get));
    }
    return request->id;
}
