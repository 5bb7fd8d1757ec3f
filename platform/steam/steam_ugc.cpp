// platform/steam/steam_ugc.cpp: workshop items through the service's workshop interface, their result events and the whitelist of installed items.
#include "platform/steam/steam_ugc.h"

#include <iterator>
#include <memory>

#include "core/console.h"
#include "core/mutex.h"
#include "core/platform_paths.h"
#include "library/ds/ds_builtins.h"
#include "library/ds/ds_id_access.h"
#include "library/ds/ds_tables.h"
#include "library/file_system.h"
#include "library/path_form.h"
#include "library/path_list.h"
#include "library/save_area.h"
#include "platform/steam/steam.h"
#include "platform/steam/steam_events.h"

namespace {

// Wraps the workshop interface for scripts: creating, updating, subscribing to and querying items.
// Asynchronous calls take a request id, attach a handler that carries it and return it; the
// handler later posts an event map with the same id. Separate listeners report subscriptions and
// installs that no request asked for. Updates and queries are built on a handle: create it, set
// its options, then submit or send it. Folders of installed items go into PrefixWhitelist at
// start-up, on an install callback and when a script asks for install info.
constexpr uint32_t kFolderBytes = 1024;
constexpr uint32_t kInstallInfoFolderBytes = 512;
// Indexed by the service's status number, so the order matters: status 3 is "UploadingContent".
constexpr const char* kUpdateStatusNames[] = {"Invalid", "PreparingConfig", "PreparingContent", "UploadingContent",
                                              "UploadingPreviewFile", "CommittingChanges"};

// Turns a flag into 0 or 1 instead of its mask value: state 5 with bit 4 gives 1, state 5 with bit
// 2 gives 0.
double Bit(uint32_t state, uint32_t bit) { return (state & bit) ? 1.0 : 0.0; }

// "result" is the service's code, or 0 after an I/O failure.
int32_t ResultOf(int32_t result, bool ioFailure) { return ioFailure ? 0 : result; }

// Shared by the single-item details event and the items of a query result, so both have the same
// keys. The 64-bit ids and handles go in as Int64, because a double holds whole numbers exactly
// only up to 2^53. The last field is the low 32 bits of the owner's id: 0x0000000500000007 gives
// 7.
void AddItemFields(SteamEventMap& m, const SteamUgcDetails& d) {
    m.Int64("published_file_id", int64_t(d.fileId))
        .Real("result", d.result)
        .Real("file_type", d.fileType)
        .Real("creator_app_id", d.creatorAppId)
        .Real("consumer_app_id", d.consumerAppId)
        .Text("title", d.title.c_str())
        .Text("description", d.description.c_str())
        .Int64("steam_id_owner", int64_t(d.owner))
        .Real("time_created", d.timeCreated)
        .Real("time_updated", d.timeUpdated)
        .Real("time_added_to_user_list", d.timeAddedToUserList)
        .Real("visibility", d.visibility)
        .Real("banned", d.banned)
        .Real("accepted_for_use", d.acceptedForUse)
        .Real("tags_truncated", d.tagsTruncated)
        .Text("tags", d.tags.c_str())
        .Int64("handle_file", int64_t(d.file))
        .Int64("handle_preview_file", int64_t(d.previewFile))
        .Text("filename", d.fileName.c_str())
        .Real("file_size", d.fileSize)
        .Real("preview_file_size", d.previewFileSize)
        .Text("url", d.url.c_str())
        .Real("votes_up", d.votesUp)
        .Real("votes_down", d.votesDown)
        .Real("score", d.score)
        .Real("num_children", d.numChildren)
        .Real("account_id_owner", double(uint32_t(d.owner)));
}

// One class serves three callback kinds; each instance registers for one, and the variant's type
// picks the branch.
class CUGCCallbacks : public CSteamCallback {
public:
    explicit CUGCCallbacks(SteamCallbackKind kind) : CSteamCallback(kind) {}
    void OnCallback(const SteamCallback& callback) override {
        if (const auto* s = std::get_if<SteamItemSubscribed>(&callback)) {
            // Callbacks can concern another app's items; those are ignored here and in the
            // branches below.
            if (s->appId != Steam_AppId()) return;
            DebugConsole->Output("Steam UGC - an item was subscribed (%ld)\n", long(s->fileId));
            SteamEventMap("ugc_item_subscribed").Int64("published_file_id", int64_t(s->fileId)).Post();
        } else if (const auto* u = std::get_if<SteamItemUnsubscribed>(&callback)) {
            if (u->appId != Steam_AppId()) return;
            DebugConsole->Output("Steam UGC - an item was unsubscribed (%ld)\n", long(u->fileId));
            SteamEventMap("ugc_item_unsubscribed").Int64("published_file_id", int64_t(u->fileId)).Post();
        } else if (const auto* i = std::get_if<SteamItemInstalled>(&callback)) {
            if (i->appId != Steam_AppId()) return;
            DebugConsole->Output("SteamUGC - an item was installed (%x)\n", unsigned(i->fileId));
            // Whitelisting comes before the post, so the folder has been handled by the time a
            // script reacts to the event.
            Steam_UGC_WhitelistItem(i->fileId);
            SteamEventMap("ugc_item_installed").Int64("published_file_id", int64_t(i->fileId)).Post();
        }
    }
};

// Held behind one pointer, so that Init creates and Shutdown drops the three listeners together.
struct UgcCallbacks {
    std::unique_ptr<CUGCCallbacks> subscribed, unsubscribed, installed;
};
std::unique_ptr<UgcCallbacks> Callbacks;

class CUGCDownloadResultHandler : public CSteamCallResult<SteamUgcDownloaded> {
public:
    // The destination is the name as the script gave it, not the full path, so the script can
    // recognise it in the event.
    CUGCDownloadResultHandler(int32_t id, std::string destination) : id(id), destination(std::move(destination)) {}

protected:
    bool Handle(const SteamUgcDownloaded& r, bool ioFailure) override {
        SteamEventMap("ugc_download")
            .Real("id", id)
            .Real("result", ResultOf(r.result, ioFailure))
            .Text("original_filename", r.fileName.c_str())
            .Text("dest_filename", destination.c_str())
            .Int64("ugc_handle", int64_t(r.file))
            .Post();
        // This handler, like the others in this file, is made for one call and returns false after
        // its single result.
        return false;
    }

private:
    int32_t id;
    std::string destination;
};

class CCreateItemResultHandler : public CSteamCallResult<SteamItemCreated> {
public:
    explicit CCreateItemResultHandler(int32_t id) : id(id) {}

protected:
    // Posts the new item's id, which the script needs to start an update of that item. The result
    // must be looked at first, since the id is copied whatever the outcome.
    bool Handle(const SteamItemCreated& r, bool ioFailure) override {
        SteamEventMap("ugc_create_item")
            .Real("id", id)
            .Real("result", ResultOf(r.result, ioFailure))
            .Real("legal_agreement_required", r.legalAgreementRequired)
            .Int64("published_file_id", int64_t(r.fileId))
            .Post();
        return false;
    }

private:
    int32_t id;
};

class CSubmitItemUpdateResultHandler : public CSteamCallResult<SteamItemUpdateSubmitted> {
public:
    explicit CSubmitItemUpdateResultHandler(int32_t id) : id(id) {}

protected:
    bool Handle(const SteamItemUpdateSubmitted& r, bool ioFailure) override {
        // This event carries no item id; a script matches it to its item by the request id.
        SteamEventMap("ugc_update_item")
            .Real("id", id)
            .Real("result", ResultOf(r.result, ioFailure))
            .Real("legal_agreement_required", r.legalAgreementRequired)
            .Post();
        return false;
    }

private:
    int32_t id;
};

// Subscribing and unsubscribing report the same fields and differ only in result type and event
// name, so one template covers both.
template <typename Result>
class CSubscriptionResultHandler : public CSteamCallResult<Result> {
public:
    CSubscriptionResultHandler(int32_t id, const char* eventType) : id(id), eventType(eventType) {}

protected:
    bool Handle(const Result& r, bool ioFailure) override {
        SteamEventMap(eventType)
            .Real("id", id)
            .Real("result", ResultOf(r.result, ioFailure))
            .Int64("published_file_id", int64_t(r.fileId))
            .Post();
        return false;
    }

private:
    int32_t id;
    // Only the pointer is kept, so the name must outlive the pending call. The callers pass string
    // literals, which do.
    const char* eventType;
};
using CSubscribeItemResultHandler = CSubscriptionResultHandler<SteamSubscribeDone>;
using CUnsubscribeItemResultHandler = CSubscriptionResultHandler<SteamUnsubscribeDone>;

class CRequestUGCDetailsResultHandler : public CSteamCallResult<SteamItemDetailsDone> {
public:
    explicit CRequestUGCDetailsResultHandler(int32_t id) : id(id) {}

protected:
    bool Handle(const SteamItemDetailsDone& r, bool ioFailure) override {
        // The service's code sits inside the details here, not beside them.
        const int32_t result = ResultOf(r.details.result, ioFailure);
        SteamEventMap event("ugc_item_details");
        event.Real("id", id).Real("result", result).Real("cached_data", r.cachedData);
        // The item fields are added only on success; otherwise the event holds just the id, the
        // result and the cached flag besides its type.
        if (result == kSteamResultOK) AddItemFields(event, r.details);
        event.Post();
        return false;
    }

private:
    int32_t id;
};

class CQueryUGCResultHandler : public CSteamCallResult<SteamUgcQueryDone> {
public:
    // The query handle is kept because the results are read through it when the call completes,
    // and it is released after that.
    CQueryUGCResultHandler(int32_t id, uint64_t query) : id(id), query(query) {}

protected:
    bool Handle(const SteamUgcQueryDone& r, bool ioFailure) override {
        const int32_t result = ResultOf(r.result, ioFailure);
        SteamEventMap event("ugc_query");
        event.Real("id", id)
            .Real("result", result)
            .Real("num_results", r.numResults)
            .Real("total_matching", r.totalMatching)
            .Int64("ugc_query_handle", int64_t(query))
            .Real("cached_data", r.cachedData);
        SteamUgcApi* ugc = Steam_Ugc();
        // "results_list" exists only when the query succeeded with at least one result and the
        // interface is there, so a script must check for the key.
        if (result == kSteamResultOK && r.numResults > 0 && ugc) {
            // Held while the list is filled and nested into the event map, and released at the end
            // of this block, before the event is posted.
            MutexGuard guard(DsMutex());
            const int32_t list = DsList_CreateEmpty();
            for (uint32_t i = 0; i < r.numResults; ++i) {
                SteamUgcDetails details;
                // An entry that cannot be read is skipped, so the list can be shorter than
                // "num_results".
                if (!ugc->GetQueryUGCResult(query, i, &details)) continue;
                SteamEventMap item;
                AddItemFields(item, details);
                // The item is never posted. SteamEventMap has no destructor that frees the map, so
                // the map lives on in the list after this object is gone.
                DsList_AddMap(list, item.Id());
            }
            DsMap_SetNestedList(event.Id(), "results_list", list);
        }
        event.Post();
        // Released after the last read, and on failure as well. The handle in the event therefore
        // only identifies the query and cannot be used for another send.
        if (ugc) ugc->ReleaseQueryUGCRequest(query);
        return false;
    }

private:
    int32_t id;
    uint64_t query;
};

// Attaches the handler and hands back the request id it reports with.
int32_t Attach(SteamCallResultHandler* handler, SteamAPICall call, int32_t id) {
    // The handler already holds the id, which is why callers take the id before they construct it.
    // No pointer to the handler is kept here.
    Steam_AttachCallResult(handler, call);
    return id;
}

// True when one whole step of the path is "..", with either slash as separator. "a/../b" and
// "a/.." match, "a..b" and "..." do not. The name must not be null; the caller checks that first.
bool HasParentStep(const char* name) {
    std::string part;
    for (const char* p = name;; ++p) {
        // The terminator closes a step just as a slash does, so a ".." at the very end is tested
        // too before the loop returns.
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (part == "..") return true;
            part.clear();
            if (!*p) return false;
        } else {
            part += *p;
        }
    }
}

// A full path in the save area when the name names a folder there, else in the program folder.
std::string FindFolder(const char* name) {
    const std::string save = SaveAreaPath(name);
    if (!save.empty() && File_DirectoryExists(save.c_str())) return save;
    const std::string bundle = BundlePath(name);
    // Empty when neither place has such a folder; the caller treats that as not found.
    return !bundle.empty() && File_DirectoryExists(bundle.c_str()) ? bundle : "";
}

}  // namespace

// Puts an installed item's folder into the prefix whitelist. Nothing happens without an interface,
// or when the service has no install info for the item, as with one that is subscribed but not yet
// downloaded.
void Steam_UGC_WhitelistItem(uint64_t fileId) {
    SteamUgcApi* ugc = Steam_Ugc();
    if (!ugc) return;
    const uint32_t state = ugc->GetItemState(fileId);
    uint64_t size = 0;
    uint32_t stamp = 0;
    char folder[kFolderBytes] = {};
    if (!ugc->GetItemInstallInfo(fileId, &size, folder, kFolderBytes, &stamp)) return;
    // For a legacy item the service reports the path of a single file, so its directory is taken;
    // for other items the reported path is already the folder.
    const std::string path = (state & kSteamItemLegacy) ? File_GetDirectoryPart(folder) : std::string(folder);
    // Normalised, so that ".." cannot carry the entry, or a later test against it, somewhere else.
    const std::string full = Path_Full(path.c_str());
    // A folder that an entry already covers is not added again, so repeated calls for the same
    // item do not make the list grow.
    if (full.empty() || PathList_MatchesPrefix(PrefixWhitelist, full.c_str())) return;
    DebugConsole->Output("Adding Workshop Item to whitelist: %s\n", full.c_str());
    PathList_Add(&PrefixWhitelist, full.c_str(), true);
}

void Steam_UGC_Init() {
    // The listeners are created before the interface check below, so they exist even when Init
    // stops there.
    Callbacks = std::make_unique<UgcCallbacks>();
    Callbacks->subscribed = std::make_unique<CUGCCallbacks>(kSteamCbItemSubscribed);
    Callbacks->unsubscribed = std::make_unique<CUGCCallbacks>(kSteamCbItemUnsubscribed);
    Callbacks->installed = std::make_unique<CUGCCallbacks>(kSteamCbItemInstalled);
    if (Steam_LoggedOn()) DebugConsole->Output("Logged in steam user id %ld\n", long(Steam_User()->GetSteamID()));
    SteamUgcApi* ugc = Steam_Ugc();
    if (!ugc) {
        DebugConsole->Output("SteamUGC is NULL, stopping init\n");
        return;
    }
    const uint32_t count = ugc->GetNumSubscribedItems();
    DebugConsole->Output("Found %d subscribed items\n", int(count));
    std::vector<uint64_t> ids(count);
    // The service may fill in fewer ids than it counted, so the loop runs to the returned number.
    // With no subscriptions the call is skipped.
    const uint32_t listed = count ? ugc->GetSubscribedItems(ids.data(), count) : 0;
    // Covers items installed before this start. One still to be downloaded is passed over here and
    // added by its install callback.
    for (uint32_t i = 0; i < listed; ++i) Steam_UGC_WhitelistItem(ids[i]);
}

void Steam_UGC_Shutdown() { Callbacks.reset(); }

int32_t Steam_UGC_Download(uint64_t ugcHandle, const char* destination) {
    SteamRemoteStorageApi* storage = Steam_RemoteStorage();
    // The null test must stand first, because HasParentStep reads the string. A refusal returns -1
    // before an id is taken, so no event follows it.
    if (!destination || HasParentStep(destination) || !storage) {
        DebugConsole->Output("steam_ugc_download: refused destination %s\n", destination ? destination : "");
        return -1;
    }
    const int32_t id = Steam_TakeRequestId();
    // The destination is appended to the save directory as it stands, and the service gets the
    // combined path.
    const std::string location = Platform_GetSaveDirectory() + destination;
    // At most 1023 bytes go into the event; the path used for the download is not cut.
    const std::string given = std::string(destination).substr(0, kFolderBytes - 1);
    return Attach(new CUGCDownloadResultHandler(id, given), storage->UGCDownloadToLocation(ugcHandle, location.c_str(), 0), id);
}

int32_t Steam_UGC_CreateItem(uint32_t consumerAppId, int32_t fileType) {
    const int32_t id = Steam_TakeRequestId();
    SteamUgcApi* ugc = Steam_Ugc();
    // Without an interface the call handle is 0, yet the script still gets its id. The other
    // requests below follow the same pattern.
    return Attach(new CCreateItemResultHandler(id), ugc ? ugc->CreateItem(consumerAppId, fileType) : 0, id);
}

// Returns the update handle that the SetItem functions and the submit take, or 0 without an
// interface. The unsigned handle is passed to scripts as a signed 64-bit number with the same
// bits.
int64_t Steam_UGC_StartItemUpdate(uint32_t appId, uint64_t fileId) {
    SteamUgcApi* ugc = Steam_Ugc();
    return ugc ? int64_t(ugc->StartItemUpdate(appId, fileId)) : 0;
}

double Steam_UGC_SetItemTitle(uint64_t update, const char* title) {
    SteamUgcApi* ugc = Steam_Ugc();
    return ugc && ugc->SetItemTitle(update, title) ? 1.0 : 0.0;
}

double Steam_UGC_SetItemDescription(uint64_t update, const char* description) {
    SteamUgcApi* ugc = Steam_Ugc();
    return ugc && ugc->SetItemDescription(update, description) ? 1.0 : 0.0;
}

double Steam_UGC_SetItemVisibility(uint64_t update, int32_t visibility) {
    SteamUgcApi* ugc = Steam_Ugc();
    return ugc && ugc->SetItemVisibility(update, visibility) ? 1.0 : 0.0;
}

double Steam_UGC_SetItemTags(uint64_t update, const std::vector<std::string>& tags) {
    SteamUgcApi* ugc = Steam_Ugc();
    // An empty tag list gives 0 without reaching the service, so this call cannot be used to
    // remove all tags.
    return ugc && !tags.empty() && ugc->SetItemTags(update, tags) ? 1.0 : 0.0;
}

double Steam_UGC_SetItemContent(uint64_t update, const char* folder) {
    // The service needs a full path, so the script's name is resolved against the save area first,
    // then the program folder.
    const std::string path = FindFolder(folder);
    if (path.empty()) {
        DebugConsole->Output("ERROR:failed to find content directory %s\n", folder ? folder : "");
        return 0.0;
    }
    DebugConsole->Output("Found content directory: %s\n", path.c_str());
    SteamUgcApi* ugc = Steam_Ugc();
    const bool done = ugc && ugc->SetItemContent(update, path.c_str());
    DebugConsole->Output("SetItemContent result=%d\n", int(done));
    return done ? 1.0 : 0.0;
}

double Steam_UGC_SetItemPreview(uint64_t update, const char* file) {
    std::string path;
    // Same order as for the content folder: a file in the save area hides one in the program
    // folder.
    if (LoadSave_SaveFileExists(file)) path = SaveAreaPath(file);
    else if (LoadSave_BundleFileExists(file)) path = BundlePath(file);
    if (path.empty()) {
        DebugConsole->Output("ERROR:failed to find preview file %s\n", file ? file : "");
        return 0.0;
    }
    DebugConsole->Output("found preview file: %s\n", path.c_str());
    SteamUgcApi* ugc = Steam_Ugc();
    const bool done = ugc && ugc->SetItemPreview(update, path.c_str());
    DebugConsole->Output("SetItemPreview result=%d\n", int(done));
    return done ? 1.0 : 0.0;
}

// Ends the sequence begun by StartItemUpdate: the values set on the handle are sent together, and
// the outcome arrives as "ugc_update_item".
int32_t Steam_UGC_SubmitItemUpdate(uint64_t update, const char* changeNote) {
    const int32_t id = Steam_TakeRequestId();
    SteamUgcApi* ugc = Steam_Ugc();
    return Attach(new CSubmitItemUpdateResultHandler(id), ugc ? ugc->SubmitItemUpdate(update, changeNote) : 0, id);
}

double Steam_UGC_GetItemUpdateProgress(uint64_t update, int32_t map) {
    uint64_t processed = 0, total = 0;
    SteamUgcApi* ugc = Steam_Ugc();
    // Without an interface the status is 0, which reads as "Invalid", with both byte counts 0.
    const int32_t status = ugc ? ugc->GetItemUpdateProgress(update, &processed, &total) : 0;
    // A negative map id means there is nowhere to write; the function still returns 1.
    if (map >= 0) {
        DsMap_ClearById(map);
        // Guards the array: 5 gives "CommittingChanges", while 6 or -1 gives "unknown". The raw
        // number is stored either way.
        const bool named = status >= 0 && status < int32_t(std::size(kUpdateStatusNames));
        DsMap_SetReal(map, "status_code", status);
        DsMap_SetString(map, "status_string", named ? kUpdateStatusNames[status] : "unknown");
        DsMap_SetReal(map, "bytes_processed", double(processed));
        DsMap_SetReal(map, "bytes_total", double(total));
    }
    return 1.0;
}

int32_t Steam_UGC_SubscribeItem(uint64_t fileId) {
    const int32_t id = Steam_TakeRequestId();
    SteamUgcApi* ugc = Steam_Ugc();
    // The returned id only says which event to wait for; success is known from that event's
    // "result".
    return Attach(new CSubscribeItemResultHandler(id, "ugc_subscribe_item"), ugc ? ugc->SubscribeItem(fileId) : 0, id);
}

int32_t Steam_UGC_UnsubscribeItem(uint64_t fileId) {
    const int32_t id = Steam_TakeRequestId();
    SteamUgcApi* ugc = Steam_Ugc();
    return Attach(new CUnsubscribeItemResultHandler(id, "ugc_unsubscribe_item"), ugc ? ugc->UnsubscribeItem(fileId) : 0, id);
}

double Steam_UGC_NumSubscribedItems() {
    SteamUgcApi* ugc = Steam_Ugc();
    return ugc ? ugc->GetNumSubscribedItems() : 0.0;
}

double Steam_UGC_GetSubscribedItems(int32_t list) {
    SteamUgcApi* ugc = Steam_Ugc();
    // An invalid list id or a missing interface leaves the list untouched. Past this point it is
    // cleared, so no subscriptions means an empty list.
    if (list < 0 || !ugc) return 0.0;
    DsList_ClearById(list);
    const uint32_t count = ugc->GetNumSubscribedItems();
    if (count == 0) return 0.0;
    std::vector<uint64_t> ids(count);
    const uint32_t listed = ugc->GetSubscribedItems(ids.data(), count);
    for (uint32_t i = 0; i < listed; ++i) DsList_AddInt64(list, int64_t(ids[i]));
    // The number of ids really added, which may be below the count asked for first.
    return listed;
}

double Steam_UGC_GetItemInstallInfo(uint64_t fileId, int32_t map) {
    SteamUgcApi* ugc = Steam_Ugc();
    if (!ugc) return 0.0;
    const uint32_t state = ugc->GetItemState(fileId);
    uint64_t size = 0;
    uint32_t stamp = 0;
    char folder[kInstallInfoFolderBytes] = {};
    const bool done = ugc->GetItemInstallInfo(fileId, &size, folder, kInstallInfoFolderBytes, &stamp);
    if (map >= 0) {
        // Cleared even when the lookup failed, so that values of an earlier item are not taken for
        // this one.
        DsMap_ClearById(map);
        if (done) {
            DsMap_SetReal(map, "size_on_disk", double(size));
            DsMap_SetReal(map, "legacy_item", Bit(state, kSteamItemLegacy));
            // The path exactly as the service gave it; for a legacy item that is the file, not its
            // directory.
            DsMap_SetString(map, "folder", folder);
        }
    }
    // Runs whether or not a map was given. It asks the service for the path again and skips a
    // folder that is already covered.
    if (done) Steam_UGC_WhitelistItem(fileId);
    return done ? 1.0 : 0.0;
}

double Steam_UGC_GetItemUpdateInfo(uint64_t fileId, int32_t map) {
    SteamUgcApi* ugc = Steam_Ugc();
    if (!ugc) return 0.0;
    uint64_t downloaded = 0, total = 0;
    // The return value depends on this call alone; the state flags are read separately and stored
    // only when it succeeded.
    const bool done = ugc->GetItemDownloadInfo(fileId, &downloaded, &total);
    const uint32_t state = ugc->GetItemState(fileId);
    if (map >= 0) {
        // As with the install info, a failed call leaves the map empty, not filled with old
        // values.
        DsMap_ClearById(map);
        if (done) {
            DsMap_SetReal(map, "needs_update", Bit(state, kSteamItemNeedsUpdate));
            // Several flags can be 1 at once, for example an installed item that needs an update
            // and is downloading it.
            DsMap_SetReal(map, "is_downloading", Bit(state, kSteamItemDownloading));
            DsMap_SetReal(map, "bytes_downloaded", double(downloaded));
            DsMap_SetReal(map, "bytes_total", double(total));
            DsMap_SetReal(map, "is_legacy", Bit(state, kSteamItemLegacy));
            DsMap_SetReal(map, "is_download_pending", Bit(state, kSteamItemDownloadPending));
            DsMap_SetReal(map, "is_installed", Bit(state, kSteamItemInstalled));
        }
    }
    return done ? 1.0 : 0.0;
}

// maxAgeSeconds goes to the service as the age up to which a cached answer will do; "cached_data"
// in the event tells whether one was used.
int32_t Steam_UGC_RequestItemDetails(uint64_t fileId, uint32_t maxAgeSeconds) {
    const int32_t id = Steam_TakeRequestId();
    SteamUgcApi* ugc = Steam_Ugc();
    return Attach(new CRequestUGCDetailsResultHandler(id), ugc ? ugc->RequestUGCDetails(fileId, maxAgeSeconds) : 0, id);
}

// The low 32 bits of the user's id, the form in which CreateQueryUser takes an account; 0 without
// a user interface.
uint32_t Steam_UGC_DefaultAccount() { return uint32_t(Steam_User() ? Steam_User()->GetSteamID() : 0); }

int64_t Steam_UGC_CreateQueryUser(int32_t listType, int32_t matching, int32_t sortOrder, uint32_t page, uint32_t account,
                                  uint32_t creatorAppId, uint32_t consumerAppId) {
    SteamUgcApi* ugc = Steam_Ugc();
    // The service takes its arguments in another order than this function: the account comes first
    // and the page last. Several are plain integers, so a swap would still compile.
    return ugc ? int64_t(ugc->CreateQueryUserUGCRequest(account, listType, matching, sortOrder, creatorAppId,
                                                        consumerAppId, page))
               : 0;
}

// Like the user query but without an account or a sort order. The handle takes its settings
// through SetQuery and is then passed to SendQuery.
int64_t Steam_UGC_CreateQueryAll(int32_t queryType, int32_t matching, uint32_t page, uint32_t creatorAppId,
                                 uint32_t consumerAppId) {
    SteamUgcApi* ugc = Steam_Ugc();
    return ugc ? int64_t(ugc->CreateQueryAllUGCRequest(queryType, matching, creatorAppId, consumerAppId, page)) : 0;
}

// One entry for all query options: the setting decides whether text or number is used, and the
// other is ignored. Settings belong before SendQuery, since the handle is released once the result
// is in.
double Steam_UGC_SetQuery(uint64_t query, UgcQuerySetting setting, const char* text, int32_t number) {
    SteamUgcApi* ugc = Steam_Ugc();
    if (!ugc) return 0.0;
    // Stays false for a setting that no case matches, so an unknown one returns 0.
    bool done = false;
    switch (setting) {
        case UgcQuerySetting::CloudFileName: done = ugc->SetCloudFileNameFilter(query, text); break;
        // Switches take any non-zero number as on.
        case UgcQuerySetting::MatchAnyTag: done = ugc->SetMatchAnyTag(query, number != 0); break;
        case UgcQuerySetting::SearchText: done = ugc->SetSearchText(query, text); break;
        case UgcQuerySetting::RankedByTrendDays: done = ugc->SetRankedByTrendDays(query, uint32_t(number)); break;
        case UgcQuerySetting::RequiredTag: done = ugc->AddRequiredTag(query, text); break;
        case UgcQuerySetting::ExcludedTag: done = ugc->AddExcludedTag(query, text); break;
        case UgcQuerySetting::LongDescription: done = ugc->SetReturnLongDescription(query, number != 0); break;
        case UgcQuerySetting::TotalOnly: done = ugc->SetReturnTotalOnly(query, number != 0); break;
        case UgcQuerySetting::AllowCachedResponse: done = ugc->SetAllowCachedResponse(query, uint32_t(number)); break;
    }
    return done ? 1.0 : 0.0;
}

int32_t Steam_UGC_SendQuery(uint64_t query) {
    const int32_t id = Steam_TakeRequestId();
    SteamUgcApi* ugc = Steam_Ugc();
    // The handler gets the query handle as well as the id, because it reads the results through
    // the handle and then releases it. Each handle is therefore good for one send.
    return Attach(new CQueryUGCResultHandler(id, query), ugc ? ugc->SendQueryUGCRequest(query) : 0, id);
}
