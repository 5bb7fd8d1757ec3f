// tests/fuzz/steam_local_fuzz.cpp: the local store service reading its record files (user, statistics, leaderboards, shares, workshop items) made of arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/steam/steam_api.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

// The trailing slash is needed because file names are appended to the result directly.
std::string Folder() {
    static const std::string folder = std::string(FuzzScratchFolder("steamfuzz")) + "/";
    return folder;
}

}  // namespace

volatile uint64_t Sink;

// Writes the input out as the service's record files, loads a new library over them, and then
// queries statistics, leaderboards and workshop items. Loading anew for each input makes the
// service read the files just written, not records kept from the last input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = Folder();
    std::filesystem::create_directories(folder + "workshop");
    // Every file gets the same bytes: each reader takes the records it knows and skips the rest.
    for (const char* name : {"user.txt", "stats.txt", "leaderboards.txt", "shared.txt", "workshop/items.txt"}) {
        // Truncation removes what a longer earlier input left behind. The stream is a temporary,
        // so it is flushed and closed at the end of this statement, before the library reads the
        // file.
        std::ofstream(folder + name, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    std::string whyNot;
    SteamLibrary* library = SteamLibrary_Load({folder, 480}, &whyNot);
    if (library && library->InitSafe()) {
        SteamClientApi* client = library->Client();
        // The cast yields null for an interface of another type, so each block below runs only if
        // its own interface was obtained.
        auto* stats = dynamic_cast<SteamUserStatsApi*>(client->GetInterface(1, 1, "STEAMUSERSTATS_INTERFACE_VERSION011"));
        auto* ugc = dynamic_cast<SteamUgcApi*>(client->GetInterface(1, 1, "STEAMUGC_INTERFACE_VERSION007"));
        uint64_t sum = 0;
        if (stats) {
            stats->RequestCurrentStats();
            int32_t value = 0;
            sum += uint64_t(stats->GetStat("kills", &value)) + uint64_t(value);
            for (uint64_t board = 1; board <= 3; ++board) {
                stats->DownloadLeaderboardEntries(board, 0, 1, 100);
                stats->DownloadLeaderboardEntries(board, 1, -5, 5);
            }
        }
        if (ugc) {
            const uint32_t count = ugc->GetNumSubscribedItems();
            // The count sizes the buffer and is also passed as its limit. With no items the call
            // is skipped, as the vector has no storage to offer.
            std::vector<uint64_t> ids(count);
            if (count) ugc->GetSubscribedItems(ids.data(), count);
            for (uint64_t id : ids) {
                uint64_t bytes = 0;
                uint32_t stamp = 0;
                char path[64];
                sum += ugc->GetItemState(id) + uint64_t(ugc->GetItemInstallInfo(id, &bytes, path, sizeof path, &stamp));
            }
            const uint64_t query = ugc->CreateQueryAllUGCRequest(0, 0, 0, 0, 1);
            ugc->SendQueryUGCRequest(query);
            ugc->ReleaseQueryUGCRequest(query);
        }
        // Callbacks run before the shutdown, while the service that the requests above were made
        // to is still up.
        library->RunCallbacks();
        library->Shutdown();
        Sink = sum;
    }
    // Reached on every path: a library that failed to initialize is deleted without a shutdown,
    // and deleting null does nothing.
    delete library;
    return 0;
}
