// host/steam/steam_backends.cpp: the store service's back ends in the order they are tried.
#include "host/steam/steam_local_state.h"

namespace {

struct SteamBackEnd {
    const char* name;
    SteamLibrary* (*create)(const SteamServiceConfig& config, std::string* whyNot);
};

constexpr SteamBackEnd kSteamBackEnds[] = {
    {"local", SteamLocal_Create},
    {"null", SteamNull_Create},  // last: cannot fail
};

}  // namespace

SteamLibrary* SteamLibrary_Load(const SteamServiceConfig& config, std::string* whyNot) {
    for (const SteamBackEnd& backEnd : kSteamBackEnds) {
        std::string reason;
        if (SteamLibrary* library = backEnd.create(config, &reason)) return library;
        if (whyNot) *whyNot += std::string(backEnd.name) + ": " + reason + "\n";
    }
    return nullptr;
}
