// host/steam/steam_null.cpp: the null back end: it loads, but its start fails, so every Steam built-in keeps its default.
#include "host/steam/steam_local_state.h"

namespace {

class CNullLibrary : public SteamLibrary {
public:
    bool Init() override { return false; }
    bool InitSafe() override { return false; }
    SteamClientApi* Client() override { return nullptr; }
    void RunCallbacks() override {}
    void Shutdown() override {}
    int32_t GetHSteamUser() override { return 0; }
    int32_t GetHSteamPipe() override { return 0; }
    void RegisterCallback(SteamCallbackHandler*, SteamCallbackKind) override {}
    void UnregisterCallback(SteamCallbackHandler*) override {}
    void RegisterCallResult(SteamCallResultHandler*, SteamAPICall) override {}
    void UnregisterCallResult(SteamCallResultHandler*, SteamAPICall) override {}
};

}  // namespace

SteamLibrary* SteamNull_Create(const SteamServiceConfig&, std::string*) { return new CNullLibrary(); }
