// host/steam/steam_local_state.h: what the local service's interfaces share: its folder, user, queues and stores.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "host/steam/steam_api.h"

struct LocalStat {
    bool isFloat = false;
    bool isRate = false;
    int32_t intValue = 0;
    float floatValue = 0;
    double rateCount = 0;  // an average rate: count over seconds, summed over sessions
    double rateSeconds = 0;
};

struct LocalScore {
    uint64_t user = 0;
    int32_t score = 0;
    std::vector<int32_t> details;
};

struct LocalBoard {
    std::string name;
    int32_t sortMethod = 2;  // 1 ascending, 2 descending
    int32_t displayType = 1;
    std::vector<LocalScore> scores;
};

struct LocalItem {
    SteamUgcDetails details;
    bool subscribed = false;
    bool legacy = false;  // published from a cloud file: its content is that one file
    std::string content;  // the item's folder under "workshop/"
};

struct LocalUpdate {
    uint64_t fileId = 0;
    bool submitting = false;
    bool hasTitle = false, hasDescription = false, hasVisibility = false, hasTags = false;
    std::string title, description, contentFolder, previewFile;
    int32_t visibility = 0;
    std::vector<std::string> tags;
};

struct LocalQuery {
    bool user = false;
    uint32_t account = 0;
    int32_t listType = 0;
    int32_t queryType = 0;
    int32_t sortOrder = 0;
    uint32_t page = 1;
    std::vector<std::string> requiredTags, excludedTags;
    bool matchAnyTag = false, totalOnly = false, longDescription = false;
    std::string searchText, cloudFileName;
    std::vector<SteamUgcDetails> results;  // filled when sent
};

struct LocalShare {
    std::string name;
    uint64_t owner = 0;
};

// One running service. Main thread only.
struct LocalService {
    SteamServiceConfig config;
    uint32_t appId = 0;
    uint32_t accountId = 0;
    std::string personaName;
    bool loggedOn = true;
    std::map<uint64_t, std::string> knownUsers;  // the user's friends and other players, by id

    // Queued for the next RunCallbacks.
    std::deque<SteamCallback> callbacks;
    struct Finished {
        SteamAPICall call;
        SteamCallResult result;
        bool ioFailure;
    };
    std::deque<Finished> finished;
    SteamAPICall nextCall = 1;
    int32_t failCallResults = 0;  // the next n call results report an I/O failure
    std::vector<std::pair<SteamCallbackHandler*, SteamCallbackKind>> callbackHandlers;
    std::map<SteamAPICall, SteamCallResultHandler*> resultHandlers;

    // Statistics: changed in memory, written by StoreStats.
    std::map<std::string, LocalStat> stats;
    std::map<std::string, uint32_t> achievements;  // name -> unlock time
    std::vector<std::string> achievedSinceStore;
    bool statsRequested = false;

    std::vector<LocalBoard> boards;  // handle = index + 1
    std::map<uint64_t, std::vector<std::pair<SteamLeaderboardEntry, std::vector<int32_t>>>> downloads;
    uint64_t nextDownload = 1;

    std::map<std::string, bool> forgotten;  // cloud files no longer kept in the cloud
    std::map<uint64_t, LocalShare> shares;  // shared cloud files by UGC handle

    std::map<uint64_t, LocalItem> items;
    uint64_t nextItem = 1000;
    std::map<uint64_t, LocalUpdate> updates;
    uint64_t nextUpdate = 1;
    std::map<uint64_t, LocalQuery> queries;
    uint64_t nextQuery = 1;

    bool overlayHooked = false;
    bool screenshotsHooked = false;
    std::string lastOverlay;
    uint32_t nextScreenshot = 1;

    uint64_t UserId() const { return kSteamIdIndividualBase | accountId; }
    uint64_t GameId() const { return appId; }
    std::string Path(const std::string& name) const { return config.dataFolder + name; }

    SteamAPICall Finish(SteamCallResult result);
    // Made in place: a callback moved through a variant temporary reads as uninitialised to the
    // optimiser.
    template <typename Callback>
    void Post(Callback&& callback) {
        using Kind = std::decay_t<Callback>;
        callbacks.emplace_back(std::in_place_type<Kind>, std::forward<Callback>(callback));
    }
    std::string UserName(uint64_t user) const;

    void LoadStats();
    bool SaveStats() const;
    void LoadBoards();
    bool SaveBoards() const;
    void LoadItems();
    bool SaveItems() const;
    // The cloud folder's path of a cloud file name, "" when the name is refused.
    std::string CloudPath(const char* name) const;
};

// The interfaces of one service; each keeps a reference to it.
std::unique_ptr<SteamUserStatsApi> LocalUserStats_Create(LocalService& service);
std::unique_ptr<SteamRemoteStorageApi> LocalRemoteStorage_Create(LocalService& service);
std::unique_ptr<SteamUgcApi> LocalUgc_Create(LocalService& service);

// The back ends of SteamLibrary_Load.
SteamLibrary* SteamLocal_Create(const SteamServiceConfig& config, std::string* whyNot);
SteamLibrary* SteamNull_Create(const SteamServiceConfig& config, std::string* whyNot);

// Copies a file or a folder tree over what is at `to`; its size in bytes, -1 when it failed.
int64_t LocalFiles_Copy(const std::string& from, const std::string& to);
