// platform/steam/steam.cpp: Steam start-up, the frame's turn and shutdown, the library and the interface holder.
#include "platform/steam/steam.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "core/console.h"
#include "core/game_header.h"
#include "core/platform_paths.h"
#include "platform/steam/steam_friends.h"
#include "platform/steam/steam_remotestorage.h"
#include "platform/steam/steam_ugc.h"
#include "platform/steam/steam_userstats.h"

namespace {

// Requested from the client in this order; the first one refused ends the acquisition.
constexpr const char* kInterfaceVersions[] = {
    "SteamUser018",
    "SteamFriends015",
    "SteamUtils007",
    "SteamMatchMaking009",
    "SteamMatchMakingServers002",
    "STEAMUSERSTATS_INTERFACE_VERSION011",
    "STEAMAPPS_INTERFACE_VERSION007",
    "SteamNetworking005",
    "STEAMREMOTESTORAGE_INTERFACE_VERSION013",
    "STEAMSCREENSHOTS_INTERFACE_VERSION002",
    "STEAMHTTP_INTERFACE_VERSION002",
    "STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001",
    "SteamController003",
    "STEAMUGC_INTERFACE_VERSION007",
    "STEAMAPPLIST_INTERFACE_VERSION001",
    "STEAMMUSIC_INTERFACE_VERSION001",
    "STEAMMUSICREMOTE_INTERFACE_VERSION001",
    "STEAMHTMLSURFACE_INTERFACE_VERSION_003",
    "STEAMINVENTORY_INTERFACE_V001",
    "STEAMVIDEO_INTERFACE_V001",
};
// The values index kInterfaceVersions, so they must follow its order; the jumps pass over
// interfaces without an accessor. kApps is 6 and kScreenshots is 9.
enum InterfaceSlot { kUser, kFriends, kUtils, kUserStats = 5, kApps, kRemoteStorage = 8, kScreenshots, kUgc = 13 };
constexpr int kInterfaceCount = int(std::size(kInterfaceVersions));
// Catches an entry added or removed, but not two swapped, which would put the wrong interface in a
// slot.
static_assert(kInterfaceCount == 20, "the holder keeps the 20 interfaces of the service's client");

struct SteamInterfaces {
    SteamInterfaceApi* slots[kInterfaceCount] = {};
};

bool Initialised = false;
// Set by Fail and cleared by Steam_Shutdown; in between Steam_Init returns without another try.
bool StartupFailed = false;
SteamLibrary* Library = nullptr;
std::unique_ptr<SteamInterfaces> Interfaces;
std::string LastError;
// Owned here until the handler is finished or the library is unloaded.
std::set<SteamCallResultHandler*> WaitingHandlers;

// The text goes through "%s" so that percent signs in it are not taken as a format.
void PrintWarning(int32_t, const char* text) { DebugConsole->Output("%s", text ? text : ""); }

// Gives null when no holder exists, the slot was not filled or the object has another type, so
// callers need a single null test.
template <typename T>
T* Slot(int index) {
    return Interfaces ? dynamic_cast<T*>(Interfaces->slots[index]) : nullptr;
}

// The user handle and the utils interface's pipe alone; the first refusal stops the rest.
void AcquireInterfaces() {
    Interfaces = std::make_unique<SteamInterfaces>();
    SteamClientApi* client = Library->Client();
    if (!client) return;
    const int32_t user = Library->GetHSteamUser();
    const int32_t pipe = Library->GetHSteamPipe();
    for (int i = 0; i < kInterfaceCount; ++i) {
        SteamInterfaceApi* api = client->GetInterface(i == kUtils ? 0 : user, pipe, kInterfaceVersions[i]);
        // The slots after a refusal stay null. If index 5 is refused, user, friends and utils
        // still work, but the accessors from user stats onwards return null.
        if (!api) return;
        Interfaces->slots[i] = api;
    }
}

void WriteAppIdFile(int32_t appId) {
    std::string folder = PlatformPaths_ProgramFolder();
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    const std::string path = folder + "/steam_appid.txt";
    DebugConsole->Output("steamfile:%s\n", path.c_str());
    // A negative id asks for a start without the file: -1234 is reported as 1234 and nothing is
    // written.
    if (appId < 0) {
        DebugConsole->Output("Steam being initialised with appId %d\n", -appId);
        return;
    }
    // Written beside and renamed over it, so a reader never sees the file half written.
    const std::string written = path + ".new";
    std::FILE* file = std::fopen(written.c_str(), "wb");
    if (!file) {
        DebugConsole->Output("Failed to open %s\n", path.c_str());
        return;
    }
    std::fprintf(file, "%d", appId);
    // Closing can fail when buffered bytes are written out, so it is checked before the rename. If
    // either step fails, the temporary file is removed and the old one is left alone.
    if (std::fclose(file) != 0 || std::rename(written.c_str(), path.c_str()) != 0) std::remove(written.c_str());
}

// Logs before unloading and leaves StartupFailed set. The flag for the library step only adds one
// more line to the log.
void Fail(bool libraryStep) {
    StartupFailed = true;
    if (libraryStep) DebugConsole->Output("Failed LoadSteamLib() call: %s\n", LastError.c_str());
    if (!LastError.empty()) DebugConsole->Output("SteamInit failed: %s\n", LastError.c_str());
    else DebugConsole->Output("SteamInit failed with no msg\n");
    UnloadSteamLib();
}

}  // namespace

bool LoadSteamLib() {
    SteamServiceConfig config;
    config.dataFolder = Platform_GetSaveDirectory() + "steam/";
    // Widened to 64 bits first, because the most negative 32-bit id has no positive 32-bit
    // counterpart.
    config.appId = uint32_t(std::abs(int64_t(SteamAppId)));
    std::string whyNot;
    Library = SteamLibrary_Load(config, &whyNot);
    // Printed whether or not the load succeeded, so a library that loaded may still leave a
    // message.
    if (!whyNot.empty()) DebugConsole->Output("%s", whyNot.c_str());
    if (!Library) {
        DebugConsole->Output("ERROR: Failed to load steam_api.dll error %d\n", 0);
        LastError = "Error loading steam_api.dll";
        return false;
    }
    return true;
}

void UnloadSteamLib() {
    // A handler's destructor must not change WaitingHandlers, since the loop is still walking the
    // set.
    for (SteamCallResultHandler* handler : WaitingHandlers) delete handler;
    WaitingHandlers.clear();
    // The holder goes before the library, so the accessors return null instead of pointers
    // obtained from a deleted library's client.
    Interfaces.reset();
    delete Library;
    Library = nullptr;
}

void Steam_Init() {
    if (Initialised || StartupFailed) {
        DebugConsole->Output("Steam already initialised\n");
        return;
    }
    // An id of 0 means the game does not use Steam; this is not recorded as a failure.
    if (SteamAppId == 0) return;
    WriteAppIdFile(SteamAppId);
    // Clears a message from an earlier try, which Fail would otherwise report as the cause of a
    // new one.
    LastError.clear();
    DebugConsole->Output("Steam_Init\n");
    if (!LoadSteamLib()) return Fail(true);
    DebugConsole->Output("Steam - SteamAPI_InitSafe\n");
    if (!Library->InitSafe()) {
        DebugConsole->Output("SteamAPI_InitSafe() failed\n");
        LastError = "Steam must be running to play this game (SteamAPI_InitSafe() failed)";
        return Fail(false);
    }
    // Must come before the Init calls below, as the interface accessors return null until the
    // holder is filled.
    AcquireInterfaces();
    DebugConsole->Output("Steam - SteamClient()->SetWarningMessageHook()\n");
    if (SteamClientApi* client = Library->Client()) client->SetWarningMessageHook(PrintWarning);
    DebugConsole->Output("Steam - Steam_UserStats_Init()\n");
    Steam_UserStats_Init();
    DebugConsole->Output("Steam - Steam_RemoteStorage_Init()\n");
    Steam_RemoteStorage_Init();
    DebugConsole->Output("Steam - Steam_Screenshots_Init()\n");
    Steam_Screenshots_Init();
    DebugConsole->Output("Steam - Steam_Friends_Init()\n");
    Steam_Friends_Init();
    DebugConsole->Output("Steam - Steam_UGC_Init()\n");
    Steam_UGC_Init();
    // Set last, so Steam_IsInitialised still answers false while the parts above are starting.
    Initialised = true;
    DebugConsole->Output("g_bSteamInitialised being set to true");
    DebugConsole->Output("Steam_Init\n");
    DebugConsole->Output("LoadSteamLib and _steamInit both ok\n");
}

bool Steam_IsInitialised() { return Initialised; }

// Library needs no test here: Initialised becomes true only after a successful load, and
// Steam_Shutdown clears it before unloading.
void Steam_Update() {
    if (!Initialised) return;
    Library->RunCallbacks();
    Steam_UserStats_StoreStep();
}

void Steam_Shutdown() {
    if (Initialised) {
        DebugConsole->Output("Steam_Shutdown\n");
        // The parts close while the library is still running; its own shutdown and the unloading
        // come after them.
        Steam_UserStats_Shutdown();
        Steam_RemoteStorage_Shutdown();
        Steam_Screenshots_Shutdown();
        Steam_Friends_Shutdown();
        Steam_UGC_Shutdown();
        Library->Shutdown();
        Initialised = false;
    }
    // A failed start holds for the rest of this run; a relaunch in the same process tries again.
    StartupFailed = false;
    // Runs even when Steam never started, which is harmless because the set is then empty and the
    // pointers are null.
    UnloadSteamLib();
}

SteamLibrary* Steam_Library() { return Library; }
SteamUserApi* Steam_User() { return Slot<SteamUserApi>(kUser); }
SteamFriendsApi* Steam_Friends() { return Slot<SteamFriendsApi>(kFriends); }
SteamUtilsApi* Steam_Utils() { return Slot<SteamUtilsApi>(kUtils); }
SteamUserStatsApi* Steam_UserStats() { return Slot<SteamUserStatsApi>(kUserStats); }
SteamAppsApi* Steam_Apps() { return Slot<SteamAppsApi>(kApps); }
SteamRemoteStorageApi* Steam_RemoteStorage() { return Slot<SteamRemoteStorageApi>(kRemoteStorage); }
SteamScreenshotsApi* Steam_Screenshots() { return Slot<SteamScreenshotsApi>(kScreenshots); }
SteamUgcApi* Steam_Ugc() { return Slot<SteamUgcApi>(kUgc); }

bool Steam_LoggedOn() {
    SteamUserApi* user = Steam_User();
    return user && user->BLoggedOn();
}

uint32_t Steam_AppId() {
    SteamUtilsApi* utils = Steam_Utils();
    return utils ? utils->GetAppID() : 0;
}

// Takes over the handler. With a call of 0 or no library it is deleted at once, so the caller must
// not use it after this returns.
void Steam_AttachCallResult(SteamCallResultHandler* handler, SteamAPICall call) {
    if (call == 0 || !Library) {
        Steam_FinishCallResult(handler);
        return;
    }
    WaitingHandlers.insert(handler);
    Library->RegisterCallResult(handler, call);
}

// Erasing a handler that was never inserted does nothing, which the early exit of
// Steam_AttachCallResult relies on. The pointer is dead afterwards.
void Steam_FinishCallResult(SteamCallResultHandler* handler) {
    WaitingHandlers.erase(handler);
    delete handler;
}

// Registers only if the library is already loaded; an object built earlier is not registered later
// by this class.
CSteamCallback::CSteamCallback(SteamCallbackKind kind) {
    if (Library) Library->RegisterCallback(this, kind);
}

// An object that outlives UnloadSteamLib finds Library null and skips the call.
CSteamCallback::~CSteamCallback() {
    if (Library) Library->UnregisterCallback(this);
}
