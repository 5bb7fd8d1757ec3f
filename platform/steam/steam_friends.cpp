// platform/steam/steam_friends.cpp: the overlay and its callback, persona names, screenshots and the user's identity.
#include "platform/steam/steam_friends.h"

#include <iterator>
#include <memory>

#include "core/console.h"
#include "library/save_area.h"
#include "platform/steam/steam.h"
#include "platform/steam/steam_events.h"

namespace {

// Answers questions about the user and the app, opens overlay pages and adds screenshots to the
// user's library. Functions that need a service interface fetch it on each call and carry on
// without it when it is missing. Two listeners, alive between their Init and Shutdown, turn
// service callbacks into flags that scripts poll: the overlay flag follows the latest state, the
// screenshot flag is cleared by the read. The array below is indexed by the script's dialog
// number, so its order must stay as it is.
constexpr const char* kOverlayDialogs[] = {"Friends", "Community", "Players", "Settings", "OfficialGameGroup", "Achievements"};

class CSteamFriendsCallbacks : public CSteamCallback {
public:
    CSteamFriendsCallbacks() : CSteamCallback(kSteamCbOverlayActivated) {}
    void OnCallback(const SteamCallback& callback) override {
        const auto* overlay = std::get_if<SteamOverlayActivated>(&callback);
        if (!overlay) return;
        overlayActive = overlay->active != 0;
        DebugConsole->Output(overlayActive ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
    }
    bool overlayActive = false;
};

class ScreenshotCallbacks : public CSteamCallback {
public:
    ScreenshotCallbacks() : CSteamCallback(kSteamCbScreenshotRequested) {}
    void OnCallback(const SteamCallback& callback) override {
        // The flag stays up until a script polls it, so several requests before one poll count as
        // one.
        if (std::holds_alternative<SteamScreenshotRequested>(callback)) requested = true;
    }
    bool requested = false;
};

std::unique_ptr<CSteamFriendsCallbacks> Friends;
std::unique_ptr<ScreenshotCallbacks> Screenshots;

}  // namespace

void Steam_Friends_Init() { Friends = std::make_unique<CSteamFriendsCallbacks>(); }
void Steam_Friends_Shutdown() { Friends.reset(); }

void Steam_Screenshots_Init() {
    Screenshots = std::make_unique<ScreenshotCallbacks>();
    // Hooking makes the service send a request callback instead of taking the picture itself, so
    // the listener is created first.
    if (SteamScreenshotsApi* api = Steam_Screenshots()) api->HookScreenshots(true);
}
void Steam_Screenshots_Shutdown() { Screenshots.reset(); }

double Steam_IsUserLoggedOn() { return Steam_LoggedOn() ? 1.0 : 0.0; }

int64_t Steam_GetUserSteamId() {
    SteamUserApi* user = Steam_User();
    return user ? int64_t(user->GetSteamID()) : 0;
}

// The account id is the low 32 bits of the 64-bit id: 0x0000000500000007 gives 7. Without a user
// interface the result is 0.
double Steam_GetUserAccountId() { return double(uint32_t(Steam_GetUserSteamId())); }
double Steam_GetAppIdValue() { return Steam_AppId(); }

std::string Steam_CurrentGameLanguage() {
    SteamAppsApi* apps = Steam_Apps();
    return apps ? apps->GetCurrentGameLanguage() : "";
}

std::string Steam_AvailableLanguages() {
    SteamAppsApi* apps = Steam_Apps();
    return apps ? apps->GetAvailableGameLanguages() : "";
}

double Steam_ActivateOverlay(int32_t dialog) {
    SteamFriendsApi* friends = Steam_Friends();
    // The array has six names, so 5 is the last index accepted; 6 and negative numbers return 0
    // before the array is read.
    if (!friends || dialog < 0 || dialog >= int32_t(std::size(kOverlayDialogs))) return 0.0;
    friends->ActivateGameOverlay(kOverlayDialogs[dialog]);
    return 1.0;
}

double Steam_ActivateOverlayBrowser(const char* url) {
    if (SteamFriendsApi* friends = Steam_Friends()) friends->ActivateGameOverlayToWebPage(url);
    return 1.0;
}

double Steam_ActivateOverlayStore(uint32_t appId) {
    if (SteamFriendsApi* friends = Steam_Friends()) friends->ActivateGameOverlayToStore(appId, 0);
    return 1.0;
}

double Steam_ActivateOverlayUser(const char* dialog, uint64_t user) {
    if (SteamFriendsApi* friends = Steam_Friends()) friends->ActivateGameOverlayToUser(dialog, user);
    return 1.0;
}

double Steam_IsOverlayEnabled() {
    SteamUtilsApi* utils = Steam_Utils();
    return utils && utils->IsOverlayEnabled() ? 1.0 : 0.0;
}

// Before Init and after Shutdown there is no listener, and the answer is 0.
double Steam_IsOverlayActivated() { return Friends && Friends->overlayActive ? 1.0 : 0.0; }

std::string Steam_GetPersonaName() {
    SteamFriendsApi* friends = Steam_Friends();
    return friends ? friends->GetPersonaName() : "Unknown";
}

int32_t Steam_GetUserPersonaName(uint64_t user) {
    SteamFriendsApi* friends = Steam_Friends();
    // The second argument asks for the name only. True means the data is still being fetched; a
    // missing interface is treated the same way, so past the return below friends is not null.
    const bool fetching = !friends || friends->RequestUserInformation(user, true);
    const int32_t id = Steam_TakeRequestId();
    // The caller gets its id, but no event is posted from here in this case.
    if (fetching) return id;
    const std::string name = friends->GetFriendPersonaName(user);
    SteamEventMap("user_persona_name")
        .Real("id", id)
        .Text("persona_name", name.c_str())
        .Int64("steamid", int64_t(user))
        .Post();
    return id;
}

double Steam_IsScreenshotRequested() {
    if (!Screenshots || !Screenshots->requested) return 0.0;
    // Lowering the flag here is what makes each request report 1 only once.
    Screenshots->requested = false;
    return 1.0;
}

double Steam_SendScreenshot(const char* file, int32_t width, int32_t height) {
    std::string path;
    // The save area wins over the program folder when both hold the file; path stays empty when
    // neither does.
    if (LoadSave_SaveFileExists(file)) path = SaveAreaPath(file);
    else if (LoadSave_BundleFileExists(file)) path = BundlePath(file);
    SteamScreenshotsApi* api = Steam_Screenshots();
    if (path.empty() || !api) {
        DebugConsole->Output("steam_send_screenshot: failed to find file %s\n", file ? file : "");
        return -1.0;
    }
    // The null argument means that no thumbnail is supplied.
    return double(api->AddScreenshotToLibrary(path.c_str(), nullptr, width, height));
}
