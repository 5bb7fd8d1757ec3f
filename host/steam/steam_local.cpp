// host/steam/steam_local.cpp: the local service: a signed-in local user, its callbacks and call results, friends, overlay, apps and screenshots.
#include "host/steam/steam_local.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/steam/steam_local_state.h"
#include "host/steam/steam_record_file.h"

namespace fs = std::filesystem;

namespace {

LocalService* Running = nullptr;

uint32_t HashName(const std::string& text) {
    uint32_t h = 2166136261u;
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return (h & 0x7FFFFFFFu) | 1u;
}

// "user" (account id, name, logged on) and "friend" (user id, name) records; made at the first start.
void LoadUser(LocalService& s) {
    const std::string path = s.Path("user.txt");
    for (const SteamRecord& r : SteamRecordFile_Read(path)) {
        if (r[0] == "user" && r.size() >= 4) {
            s.accountId = uint32_t(std::strtoul(r[1].c_str(), nullptr, 10));
            s.personaName = r[2];
            s.loggedOn = r[3] != "0";
        } else if (r[0] == "friend" && r.size() >= 3) {
            s.knownUsers[std::strtoull(r[1].c_str(), nullptr, 10)] = r[2];
        }
    }
    if (s.accountId != 0) return;
    const char* login = std::getenv("USER");
    s.personaName = login && *login ? login : "Player";
    s.accountId = HashName(s.personaName);
    SteamRecordFile_Write(path, {{"user", std::to_string(s.accountId), s.personaName, "1"}});
}

class CLocalUser : public SteamUserApi {
public:
    explicit CLocalUser(LocalService& s) : s(s) {}
    bool BLoggedOn() override { return s.loggedOn; }
    uint64_t GetSteamID() override { return s.UserId(); }

private:
    LocalService& s;
};

class CLocalFriends : public SteamFriendsApi {
public:
    explicit CLocalFriends(LocalService& s) : s(s) {}
    std::string GetPersonaName() override { return s.personaName; }
    std::string GetFriendPersonaName(uint64_t user) override { return s.UserName(user); }
    // Known users answer at once; others are never found here, so they stay "being fetched".
    bool RequestUserInformation(uint64_t user, bool) override {
        return user != s.UserId() && s.knownUsers.find(user) == s.knownUsers.end();
    }
    void ActivateGameOverlay(const char* dialog) override { s.lastOverlay = dialog ? dialog : ""; }
    void ActivateGameOverlayToUser(const char* dialog, uint64_t user) override {
        s.lastOverlay = std::string(dialog ? dialog : "") + " " + std::to_string(user);
    }
    void ActivateGameOverlayToWebPage(const char* url) override { s.lastOverlay = url ? url : ""; }
    void ActivateGameOverlayToStore(uint32_t appId, int32_t) override { s.lastOverlay = "store " + std::to_string(appId); }

private:
    LocalService& s;
};

class CLocalUtils : public SteamUtilsApi {
public:
    explicit CLocalUtils(LocalService& s) : s(s) {}
    uint32_t GetAppID() override { return s.appId; }
    // There is no overlay to draw over the game here.
    bool IsOverlayEnabled() override { return false; }

private:
    LocalService& s;
};

class CLocalApps : public SteamAppsApi {
public:
    std::string GetCurrentGameLanguage() override { return "english"; }
    std::string GetAvailableGameLanguages() override { return "english"; }
};

class CLocalScreenshots : public SteamScreenshotsApi {
public:
    explicit CLocalScreenshots(LocalService& s) : s(s) {}
    void HookScreenshots(bool hook) override { s.screenshotsHooked = hook; }
    // Copied into the library folder "screenshots/" as its handle and the file's extension.
    uint32_t AddScreenshotToLibrary(const char* path, const char*, int32_t, int32_t) override {
        if (!path) return 0;
        const uint32_t handle = s.nextScreenshot;
        const std::string target = s.Path("screenshots/") + std::to_string(handle) + fs::path(path).extension().string();
        if (LocalFiles_Copy(path, target) < 0) return 0;
        ++s.nextScreenshot;
        return handle;
    }

private:
    LocalService& s;
};

// Offered under a version text the layer asks for but does not use.
class CUnusedInterface : public SteamInterfaceApi {};

class CLocalClient : public SteamClientApi {
public:
    explicit CLocalClient(LocalService& s)
        : user(s), friends(s), utils(s), screenshots(s), stats(LocalUserStats_Create(s)),
          storage(LocalRemoteStorage_Create(s)), ugc(LocalUgc_Create(s)) {}

    SteamInterfaceApi* GetInterface(int32_t, int32_t, const char* version) override {
        if (!version) return nullptr;
        const struct {
            const char* version;
            SteamInterfaceApi* api;
        } offered[] = {
            {"SteamUser018", &user},
            {"SteamFriends015", &friends},
            {"SteamUtils007", &utils},
            {"STEAMUSERSTATS_INTERFACE_VERSION011", stats.get()},
            {"STEAMAPPS_INTERFACE_VERSION007", &apps},
            {"STEAMREMOTESTORAGE_INTERFACE_VERSION013", storage.get()},
            {"STEAMSCREENSHOTS_INTERFACE_VERSION002", &screenshots},
            {"STEAMUGC_INTERFACE_VERSION007", ugc.get()},
        };
        for (const auto& o : offered) {
            if (std::strcmp(o.version, version) == 0) return o.api;
        }
        return &unused;
    }
    void SetWarningMessageHook(SteamWarningHook hook) override { warningHook = hook; }

private:
    CLocalUser user;
    CLocalFriends friends;
    CLocalUtils utils;
    CLocalApps apps;
    CLocalScreenshots screenshots;
    std::unique_ptr<SteamUserStatsApi> stats;
    std::unique_ptr<SteamRemoteStorageApi> storage;
    std::unique_ptr<SteamUgcApi> ugc;
    CUnusedInterface unused;
    SteamWarningHook warningHook = nullptr;
};

class CLocalLibrary : public SteamLibrary {
public:
    explicit CLocalLibrary(const SteamServiceConfig& config) { service.config = config; }
    ~CLocalLibrary() override {
        if (Running == &service) Running = nullptr;
    }

    bool Init() override { return InitSafe(); }
    bool InitSafe() override {
        service.appId = service.config.appId;
        if (service.appId == 0) return false;
        LoadUser(service);
        service.LoadBoards();
        service.LoadItems();
        std::error_code error;
        service.nextScreenshot = 1;
        for (const auto& entry : fs::directory_iterator(service.Path("screenshots"), error)) {
            (void)entry;
            ++service.nextScreenshot;
        }
        client = std::make_unique<CLocalClient>(service);
        Running = &service;
        return true;
    }
    SteamClientApi* Client() override { return client.get(); }

    void RunCallbacks() override {
        // What a handler starts now is delivered in the next turn.
        std::deque<SteamCallback> callbacks;
        std::deque<LocalService::Finished> finished;
        callbacks.swap(service.callbacks);
        finished.swap(service.finished);
        for (const SteamCallback& callback : callbacks) {
            const auto handlers = service.callbackHandlers;
            for (const auto& [handler, kind] : handlers) {
                if (int32_t(callback.index()) == kind && IsRegistered(handler)) handler->OnCallback(callback);
            }
        }
        for (const LocalService::Finished& f : finished) {
            auto found = service.resultHandlers.find(f.call);
            if (found == service.resultHandlers.end()) continue;
            SteamCallResultHandler* handler = found->second;
            service.resultHandlers.erase(found);
            handler->OnCallResult(f.result, f.ioFailure);
        }
    }
    void Shutdown() override {
        client.reset();
        if (Running == &service) Running = nullptr;
    }
    int32_t GetHSteamUser() override { return 1; }
    int32_t GetHSteamPipe() override { return 1; }
    void RegisterCallback(SteamCallbackHandler* handler, SteamCallbackKind kind) override {
        service.callbackHandlers.emplace_back(handler, kind);
    }
    void UnregisterCallback(SteamCallbackHandler* handler) override {
        std::erase_if(service.callbackHandlers, [handler](const auto& h) { return h.first == handler; });
    }
    void RegisterCallResult(SteamCallResultHandler* handler, SteamAPICall call) override {
        if (call != 0) service.resultHandlers[call] = handler;
    }
    void UnregisterCallResult(SteamCallResultHandler* handler, SteamAPICall call) override {
        auto found = service.resultHandlers.find(call);
        if (found != service.resultHandlers.end() && found->second == handler) service.resultHandlers.erase(found);
    }

private:
    bool IsRegistered(SteamCallbackHandler* handler) const {
        for (const auto& h : service.callbackHandlers) {
            if (h.first == handler) return true;
        }
        return false;
    }

    LocalService service;
    std::unique_ptr<CLocalClient> client;
};

}  // namespace

SteamAPICall LocalService::Finish(SteamCallResult result) {
    const SteamAPICall call = nextCall++;
    const bool ioFailure = failCallResults > 0;
    if (ioFailure) --failCallResults;
    finished.push_back({call, std::move(result), ioFailure});
    return call;
}

std::string LocalService::UserName(uint64_t user) const {
    if (user == UserId()) return personaName;
    auto found = knownUsers.find(user);
    return found != knownUsers.end() ? found->second : "[unknown]";
}

int64_t LocalFiles_Copy(const std::string& from, const std::string& to) {
    std::error_code error;
    const fs::path target(to);
    fs::remove_all(target, error);
    fs::create_directories(target.parent_path(), error);
    if (fs::is_directory(from, error)) {
        fs::copy(from, target, fs::copy_options::recursive, error);
        if (error) return -1;
        int64_t size = 0;
        for (const auto& entry : fs::recursive_directory_iterator(target, error)) {
            if (entry.is_regular_file(error)) size += int64_t(entry.file_size(error));
        }
        return size;
    }
    if (!fs::is_regular_file(from, error)) return -1;
    fs::copy_file(from, target, error);
    return error ? -1 : int64_t(fs::file_size(target, error));
}

std::string SteamLocal_ConfinedPath(const std::string& folder, const char* name) {
    if (!name || !*name || name[0] == '/' || name[0] == '\\') return "";
    std::string out, part;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (part == "..") return "";
            if (!part.empty() && part != ".") out += (out.empty() ? "" : "/") + part;
            part.clear();
            if (!*p) break;
        } else {
            part += *p;
        }
    }
    return out.empty() ? "" : folder + out;
}

SteamLibrary* SteamLocal_Create(const SteamServiceConfig& config, std::string* whyNot) {
    std::error_code error;
    fs::create_directories(config.dataFolder, error);
    if (config.dataFolder.empty() || !fs::is_directory(config.dataFolder, error)) {
        *whyNot = "the local service cannot make its folder " + config.dataFolder;
        return nullptr;
    }
    return new CLocalLibrary(config);
}

void SteamLocal_SetOverlayShown(bool shown) {
    if (Running) Running->Post(SteamOverlayActivated{uint8_t(shown ? 1 : 0)});
}

void SteamLocal_RequestScreenshot() {
    if (Running) Running->Post(SteamScreenshotRequested{});
}

void SteamLocal_FailNextCallResults(int32_t n) {
    if (Running) Running->failCallResults = n;
}

std::string SteamLocal_LastOverlayRequest() { return Running ? Running->lastOverlay : ""; }
