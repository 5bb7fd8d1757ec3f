// host/steam/steam_api.h: the store service's contract as the Steam layer uses it: its library, client, interfaces, callbacks and call results.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// A running asynchronous call; 0: the call did not start.
using SteamAPICall = uint64_t;

// Result codes the layer tells apart.
constexpr int32_t kSteamResultOK = 1;
constexpr int32_t kSteamResultFail = 2;
constexpr int32_t kSteamResultFileNotFound = 9;
constexpr int32_t kSteamResultInvalidParam = 8;

// A 64-bit user id: the account id in the low 32 bits, the individual-account marks above it.
constexpr uint64_t kSteamIdIndividualBase = 0x0110000100000000ull;

// ---- Callbacks: broadcast to every handler registered for their kind ----------------------------
struct SteamStatsReceived {
    uint64_t gameId = 0;
    int32_t result = 0;
};
struct SteamStatsStored {
    uint64_t gameId = 0;
    int32_t result = 0;
};
struct SteamAchievementStored {
    uint64_t gameId = 0;
    std::string name;
};
struct SteamOverlayActivated {
    uint8_t active = 0;
};
struct SteamScreenshotRequested {};
struct SteamItemSubscribed {
    uint32_t appId = 0;
    uint64_t fileId = 0;
};
struct SteamItemUnsubscribed {
    uint32_t appId = 0;
    uint64_t fileId = 0;
};
struct SteamItemInstalled {
    uint32_t appId = 0;
    uint64_t fileId = 0;
};
// The kind of a callback is its index here (SteamCallbackKind).
using SteamCallback = std::variant<SteamStatsReceived, SteamStatsStored, SteamAchievementStored, SteamOverlayActivated,
                                   SteamScreenshotRequested, SteamItemSubscribed, SteamItemUnsubscribed,
                                   SteamItemInstalled>;
enum SteamCallbackKind : int32_t {
    kSteamCbStatsReceived,
    kSteamCbStatsStored,
    kSteamCbAchievementStored,
    kSteamCbOverlayActivated,
    kSteamCbScreenshotRequested,
    kSteamCbItemSubscribed,
    kSteamCbItemUnsubscribed,
    kSteamCbItemInstalled,
};

// ---- Call results: delivered once, to the handler registered for their call ---------------------
struct SteamLeaderboardFound {
    uint64_t leaderboard;
    uint8_t found;
};
struct SteamScoreUploaded {
    uint8_t success;
    uint64_t leaderboard;
    int32_t score;
    uint8_t scoreChanged;
    int32_t globalRankNew;
    int32_t globalRankPrevious;
};
struct SteamScoresDownloaded {
    uint64_t leaderboard;
    uint64_t entries;  // read with GetDownloadedLeaderboardEntry
    int32_t entryCount;
};
struct SteamUgcDownloaded {
    int32_t result;
    uint64_t file;
    uint32_t appId;
    int32_t sizeInBytes;
    std::string fileName;
    uint64_t owner;
};
struct SteamItemCreated {
    int32_t result;
    uint64_t fileId;
    bool legalAgreementRequired;
};
struct SteamItemUpdateSubmitted {
    int32_t result;
    bool legalAgreementRequired;
};
struct SteamSubscribeDone {
    int32_t result;
    uint64_t fileId;
};
struct SteamUnsubscribeDone {
    int32_t result;
    uint64_t fileId;
};
// One workshop item as queries and detail requests describe it.
struct SteamUgcDetails {
    uint64_t fileId = 0;
    int32_t result = 0;
    int32_t fileType = 0;
    uint32_t creatorAppId = 0;
    uint32_t consumerAppId = 0;
    std::string title;
    std::string description;
    uint64_t owner = 0;
    uint32_t timeCreated = 0;
    uint32_t timeUpdated = 0;
    uint32_t timeAddedToUserList = 0;
    int32_t visibility = 0;
    bool banned = false;
    bool acceptedForUse = false;
    bool tagsTruncated = false;
    std::string tags;  // comma separated
    uint64_t file = 0;
    uint64_t previewFile = 0;
    std::string fileName;
    int32_t fileSize = 0;
    int32_t previewFileSize = 0;
    std::string url;
    uint32_t votesUp = 0;
    uint32_t votesDown = 0;
    float score = 0;
    uint32_t numChildren = 0;
};
struct SteamItemDetailsDone {
    SteamUgcDetails details;
    bool cachedData;
};
struct SteamUgcQueryDone {
    uint64_t query;
    int32_t result;
    uint32_t numResults;
    uint32_t totalMatching;
    bool cachedData;
};
struct SteamFileShared {
    int32_t result;
    uint64_t file;
    std::string name;
};
struct SteamWorkshopPublished {
    int32_t result;
    uint64_t fileId;
    bool legalAgreementRequired;
};
using SteamCallResult =
    std::variant<SteamLeaderboardFound, SteamScoreUploaded, SteamScoresDownloaded, SteamUgcDownloaded, SteamItemCreated,
                 SteamItemUpdateSubmitted, SteamSubscribeDone, SteamUnsubscribeDone, SteamItemDetailsDone,
                 SteamUgcQueryDone, SteamFileShared, SteamWorkshopPublished>;

class SteamCallbackHandler {
public:
    virtual ~SteamCallbackHandler() = default;
    virtual void OnCallback(const SteamCallback& callback) = 0;
};

class SteamCallResultHandler {
public:
    virtual ~SteamCallResultHandler() = default;
    // ioFailure: the call never reached the service; the record then holds its defaults.
    virtual void OnCallResult(const SteamCallResult& result, bool ioFailure) = 0;
};

// ---- Interfaces, requested from the client by version text ---------------------------------------
class SteamInterfaceApi {
public:
    virtual ~SteamInterfaceApi() = default;
};

class SteamUserApi : public SteamInterfaceApi {
public:
    virtual bool BLoggedOn() = 0;
    virtual uint64_t GetSteamID() = 0;
};

class SteamFriendsApi : public SteamInterfaceApi {
public:
    virtual std::string GetPersonaName() = 0;
    // "[unknown]" for a user the service does not know.
    virtual std::string GetFriendPersonaName(uint64_t user) = 0;
    // True while the user's data is still being fetched.
    virtual bool RequestUserInformation(uint64_t user, bool namesOnly) = 0;
    virtual void ActivateGameOverlay(const char* dialog) = 0;
    virtual void ActivateGameOverlayToUser(const char* dialog, uint64_t user) = 0;
    virtual void ActivateGameOverlayToWebPage(const char* url) = 0;
    virtual void ActivateGameOverlayToStore(uint32_t appId, int32_t flag) = 0;
};

class SteamUtilsApi : public SteamInterfaceApi {
public:
    virtual uint32_t GetAppID() = 0;
    virtual bool IsOverlayEnabled() = 0;
};

struct SteamLeaderboardEntry {
    uint64_t user;
    int32_t globalRank;
    int32_t score;
    int32_t detailCount;  // before the cut to the caller's room
    uint64_t ugc;
};

class SteamUserStatsApi : public SteamInterfaceApi {
public:
    virtual bool RequestCurrentStats() = 0;
    virtual bool GetStat(const char* name, int32_t* value) = 0;
    virtual bool GetStat(const char* name, float* value) = 0;
    virtual bool SetStat(const char* name, int32_t value) = 0;
    virtual bool SetStat(const char* name, float value) = 0;
    virtual bool UpdateAvgRateStat(const char* name, float countThisSession, double sessionLength) = 0;
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    virtual bool StoreStats() = 0;
    virtual bool ResetAllStats(bool achievementsToo) = 0;
    virtual SteamAPICall FindOrCreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType) = 0;
    virtual SteamAPICall FindLeaderboard(const char* name) = 0;
    virtual std::string GetLeaderboardName(uint64_t leaderboard) = 0;
    // type 0 global (ranks start .. end), 1 around the user (start .. end from the user's rank), 2 friends.
    virtual SteamAPICall DownloadLeaderboardEntries(uint64_t leaderboard, int32_t type, int32_t start, int32_t end) = 0;
    // Writes up to maxDetails detail words.
    virtual bool GetDownloadedLeaderboardEntry(uint64_t entries, int32_t index, SteamLeaderboardEntry* entry,
                                               int32_t* details, int32_t maxDetails) = 0;
    // method 1 keeps the best score, 2 replaces it.
    virtual SteamAPICall UploadLeaderboardScore(uint64_t leaderboard, int32_t method, int32_t score,
                                                const int32_t* details, int32_t detailCount) = 0;
};

class SteamAppsApi : public SteamInterfaceApi {
public:
    virtual std::string GetCurrentGameLanguage() = 0;
    virtual std::string GetAvailableGameLanguages() = 0;
};

class SteamScreenshotsApi : public SteamInterfaceApi {
public:
    virtual void HookScreenshots(bool hook) = 0;
    // The new screenshot's handle, 0 when the file could not be taken.
    virtual uint32_t AddScreenshotToLibrary(const char* path, const char* thumbnail, int32_t width, int32_t height) = 0;
};

class SteamRemoteStorageApi : public SteamInterfaceApi {
public:
    // Cloud file names are relative, "/" or "\" separated; a name that would leave the cloud folder fails.
    virtual bool FileWrite(const char* name, const void* data, int32_t size) = 0;
    virtual int32_t FileRead(const char* name, void* data, int32_t size) = 0;
    virtual bool FileForget(const char* name) = 0;
    virtual bool FileDelete(const char* name) = 0;
    virtual SteamAPICall FileShare(const char* name) = 0;
    virtual bool SetSyncPlatforms(const char* name, uint32_t platforms) = 0;
    virtual bool FileExists(const char* name) = 0;
    virtual bool FilePersisted(const char* name) = 0;
    virtual int32_t GetFileSize(const char* name) = 0;
    virtual bool GetQuota(uint64_t* total, uint64_t* available) = 0;
    virtual bool IsCloudEnabledForAccount() = 0;
    virtual bool IsCloudEnabledForApp() = 0;
    virtual SteamAPICall PublishWorkshopFile(const char* file, const char* preview, uint32_t appId, const char* title,
                                             const char* description, int32_t visibility,
                                             const std::vector<std::string>& tags, int32_t fileType) = 0;
    // location: a full path; its folder is created.
    virtual SteamAPICall UGCDownloadToLocation(uint64_t file, const char* location, uint32_t priority) = 0;
};

constexpr uint32_t kSteamItemLegacy = 2, kSteamItemInstalled = 4, kSteamItemNeedsUpdate = 8,
                   kSteamItemDownloading = 16, kSteamItemDownloadPending = 32, kSteamItemSubscribed = 1;

class SteamUgcApi : public SteamInterfaceApi {
public:
    virtual uint64_t CreateQueryUserUGCRequest(uint32_t account, int32_t listType, int32_t matching, int32_t sortOrder,
                                               uint32_t creatorAppId, uint32_t consumerAppId, uint32_t page) = 0;
    virtual uint64_t CreateQueryAllUGCRequest(int32_t queryType, int32_t matching, uint32_t creatorAppId,
                                              uint32_t consumerAppId, uint32_t page) = 0;
    virtual SteamAPICall SendQueryUGCRequest(uint64_t query) = 0;
    virtual bool GetQueryUGCResult(uint64_t query, uint32_t index, SteamUgcDetails* details) = 0;
    virtual bool ReleaseQueryUGCRequest(uint64_t query) = 0;
    virtual bool AddRequiredTag(uint64_t query, const char* tag) = 0;
    virtual bool AddExcludedTag(uint64_t query, const char* tag) = 0;
    virtual bool SetReturnLongDescription(uint64_t query, bool on) = 0;
    virtual bool SetReturnTotalOnly(uint64_t query, bool on) = 0;
    virtual bool SetAllowCachedResponse(uint64_t query, uint32_t maxAgeSeconds) = 0;
    virtual bool SetCloudFileNameFilter(uint64_t query, const char* name) = 0;
    virtual bool SetMatchAnyTag(uint64_t query, bool on) = 0;
    virtual bool SetSearchText(uint64_t query, const char* text) = 0;
    virtual bool SetRankedByTrendDays(uint64_t query, uint32_t days) = 0;
    virtual SteamAPICall RequestUGCDetails(uint64_t fileId, uint32_t maxAgeSeconds) = 0;
    virtual SteamAPICall CreateItem(uint32_t appId, int32_t fileType) = 0;
    virtual uint64_t StartItemUpdate(uint32_t appId, uint64_t fileId) = 0;
    virtual bool SetItemTitle(uint64_t update, const char* title) = 0;
    virtual bool SetItemDescription(uint64_t update, const char* description) = 0;
    virtual bool SetItemVisibility(uint64_t update, int32_t visibility) = 0;
    virtual bool SetItemTags(uint64_t update, const std::vector<std::string>& tags) = 0;
    // Full paths of an existing folder and file.
    virtual bool SetItemContent(uint64_t update, const char* folder) = 0;
    virtual bool SetItemPreview(uint64_t update, const char* file) = 0;
    virtual SteamAPICall SubmitItemUpdate(uint64_t update, const char* changeNote) = 0;
    // The status code (0 invalid .. 5 committing).
    virtual int32_t GetItemUpdateProgress(uint64_t update, uint64_t* processed, uint64_t* total) = 0;
    virtual SteamAPICall SubscribeItem(uint64_t fileId) = 0;
    virtual SteamAPICall UnsubscribeItem(uint64_t fileId) = 0;
    virtual uint32_t GetNumSubscribedItems() = 0;
    virtual uint32_t GetSubscribedItems(uint64_t* ids, uint32_t maxEntries) = 0;
    virtual uint32_t GetItemState(uint64_t fileId) = 0;
    // folder: a NUL-terminated path cut to folderSize bytes.
    virtual bool GetItemInstallInfo(uint64_t fileId, uint64_t* sizeOnDisk, char* folder, uint32_t folderSize,
                                    uint32_t* timeStamp) = 0;
    virtual bool GetItemDownloadInfo(uint64_t fileId, uint64_t* downloaded, uint64_t* total) = 0;
};

using SteamWarningHook = void (*)(int32_t severity, const char* text);

class SteamClientApi {
public:
    virtual ~SteamClientApi() = default;
    // Null for a version the service does not offer.
    virtual SteamInterfaceApi* GetInterface(int32_t user, int32_t pipe, const char* version) = 0;
    virtual void SetWarningMessageHook(SteamWarningHook hook) = 0;
};

// The library's flat entry points.
class SteamLibrary {
public:
    virtual ~SteamLibrary() = default;
    virtual bool Init() = 0;
    // False: the service cannot be used (no user, no app id).
    virtual bool InitSafe() = 0;
    virtual SteamClientApi* Client() = 0;
    // Delivers every queued callback and finished call result, on the calling thread.
    virtual void RunCallbacks() = 0;
    virtual void Shutdown() = 0;
    virtual int32_t GetHSteamUser() = 0;
    virtual int32_t GetHSteamPipe() = 0;
    virtual void RegisterCallback(SteamCallbackHandler* handler, SteamCallbackKind kind) = 0;
    virtual void UnregisterCallback(SteamCallbackHandler* handler) = 0;
    virtual void RegisterCallResult(SteamCallResultHandler* handler, SteamAPICall call) = 0;
    virtual void UnregisterCallResult(SteamCallResultHandler* handler, SteamAPICall call) = 0;
};

// What the local service runs on.
struct SteamServiceConfig {
    std::string dataFolder;  // where it keeps its files, with its final "/"; created when missing
    uint32_t appId = 0;      // the game's; 0 makes InitSafe fail
};

// The first back end that starts (the local service, then the null one, which cannot fail). The
// caller owns the library. A back end that fails says why in *whyNot.
SteamLibrary* SteamLibrary_Load(const SteamServiceConfig& config, std::string* whyNot);
