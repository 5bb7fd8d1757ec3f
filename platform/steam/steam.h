// platform/steam/steam.h: the Steam layer's start, its turn in every frame, its end, and the service interfaces it holds.
#pragma once

#include "host/steam/steam_api.h"

// Starts the layer when the game has a Steam app id (SteamAppId); the Steam family's registration
// calls it first. A second call only logs.
void Steam_Init();
bool Steam_IsInitialised();
// Once per frame: the service's callbacks and call results, then the statistics store step.
void Steam_Update();
// The runner's shutdown: the sub-modules, the service, the library; a failed start is forgotten.
void Steam_Shutdown();
bool LoadSteamLib();
void UnloadSteamLib();

// The interfaces acquired at start-up; null when the layer is off or the interface was not acquired.
SteamLibrary* Steam_Library();
SteamUserApi* Steam_User();
SteamFriendsApi* Steam_Friends();
SteamUtilsApi* Steam_Utils();
SteamUserStatsApi* Steam_UserStats();
SteamAppsApi* Steam_Apps();
SteamRemoteStorageApi* Steam_RemoteStorage();
SteamScreenshotsApi* Steam_Screenshots();
SteamUgcApi* Steam_Ugc();

// BLoggedOn, false without a user interface; GetAppID, 0 without utils.
bool Steam_LoggedOn();
uint32_t Steam_AppId();

// Registers a call-result handler (new-allocated; the layer owns it from here) for a call. A call that
// did not start (0) deletes the handler at once; handlers still waiting are deleted at shutdown.
void Steam_AttachCallResult(SteamCallResultHandler* handler, SteamAPICall call);
// A handler is done with its result: it is deleted.
void Steam_FinishCallResult(SteamCallResultHandler* handler);

// A call-result handler for one kind of result. Handle returns true when the handler attached itself
// to a new call (a retry) and stays; otherwise it is deleted after Handle.
template <typename Result>
class CSteamCallResult : public SteamCallResultHandler {
public:
    void OnCallResult(const SteamCallResult& record, bool ioFailure) final {
        const Result* result = std::get_if<Result>(&record);
        const Result none{};
        if (!Handle(result ? *result : none, ioFailure || !result)) Steam_FinishCallResult(this);
    }

protected:
    virtual bool Handle(const Result& result, bool ioFailure) = 0;
};

// Registers itself for one kind of callback and unregisters when destroyed.
class CSteamCallback : public SteamCallbackHandler {
public:
    explicit CSteamCallback(SteamCallbackKind kind);
    ~CSteamCallback() override;
    CSteamCallback(const CSteamCallback&) = delete;
    CSteamCallback& operator=(const CSteamCallback&) = delete;
};
