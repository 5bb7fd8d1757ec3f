// host/steam/steam_local_ugc.cpp: the local service's workshop: items as folders under "workshop/", listed in "workshop/items.txt", with updates, subscriptions and queries.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "host/steam/steam_local_state.h"
#include "host/steam/steam_record_file.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kResultsPerPage = 50;
constexpr size_t kShortDescriptionBytes = 255;
constexpr int32_t kListPublished = 0, kListSubscribed = 6;
constexpr int32_t kVisibilityPublic = 0, kVisibilityPrivate = 2;

uint32_t Now() { return uint32_t(std::time(nullptr)); }

uint64_t U64(const std::string& text) { return std::strtoull(text.c_str(), nullptr, 10); }
int32_t I32(const std::string& text) { return int32_t(std::strtol(text.c_str(), nullptr, 10)); }

bool HasTag(const std::string& tags, const std::string& tag) {
    size_t at = 0;
    while (at <= tags.size()) {
        size_t end = tags.find(',', at);
        if (end == std::string::npos) end = tags.size();
        if (tags.compare(at, end - at, tag) == 0) return true;
        at = end + 1;
    }
    return false;
}

bool ContainsFolded(const std::string& text, const std::string& part) {
    auto fold = [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    std::string a, b;
    for (char c : text) a += fold(c);
    for (char c : part) b += fold(c);
    return a.find(b) != std::string::npos;
}

class CLocalUgc : public SteamUgcApi {
public:
    explicit CLocalUgc(LocalService& s) : s(s) {}

    uint64_t CreateQueryUserUGCRequest(uint32_t account, int32_t listType, int32_t, int32_t sortOrder, uint32_t,
                                       uint32_t, uint32_t page) override {
        if (page == 0) return 0;
        LocalQuery q;
        q.user = true;
        q.account = account;
        q.listType = listType;
        q.sortOrder = sortOrder;
        q.page = page;
        s.queries[s.nextQuery] = q;
        return s.nextQuery++;
    }
    uint64_t CreateQueryAllUGCRequest(int32_t queryType, int32_t, uint32_t, uint32_t, uint32_t page) override {
        if (page == 0) return 0;
        LocalQuery q;
        q.queryType = queryType;
        q.page = page;
        s.queries[s.nextQuery] = q;
        return s.nextQuery++;
    }
    SteamAPICall SendQueryUGCRequest(uint64_t query) override {
        LocalQuery* q = Query(query);
        if (!q) return 0;
        std::vector<SteamUgcDetails> matching;
        for (const auto& [id, item] : s.items) {
            if (Matches(*q, item)) matching.push_back(Described(item, q->longDescription));
        }
        Sort(*q, &matching);
        const uint32_t total = uint32_t(matching.size());
        const size_t first = size_t(q->page - 1) * kResultsPerPage;
        q->results.clear();
        if (!q->totalOnly && first < matching.size()) {
            const size_t last = std::min(matching.size(), first + kResultsPerPage);
            q->results.assign(matching.begin() + ptrdiff_t(first), matching.begin() + ptrdiff_t(last));
        }
        return s.Finish(SteamUgcQueryDone{query, kSteamResultOK, uint32_t(q->results.size()), total, false});
    }
    bool GetQueryUGCResult(uint64_t query, uint32_t index, SteamUgcDetails* details) override {
        LocalQuery* q = Query(query);
        if (!q || index >= q->results.size()) return false;
        *details = q->results[index];
        return true;
    }
    bool ReleaseQueryUGCRequest(uint64_t query) override { return s.queries.erase(query) != 0; }
    bool AddRequiredTag(uint64_t query, const char* tag) override {
        return Set(query, [&](LocalQuery& q) { q.requiredTags.push_back(tag ? tag : ""); });
    }
    bool AddExcludedTag(uint64_t query, const char* tag) override {
        return Set(query, [&](LocalQuery& q) { q.excludedTags.push_back(tag ? tag : ""); });
    }
    bool SetReturnLongDescription(uint64_t query, bool on) override {
        return Set(query, [&](LocalQuery& q) { q.longDescription = on; });
    }
    bool SetReturnTotalOnly(uint64_t query, bool on) override {
        return Set(query, [&](LocalQuery& q) { q.totalOnly = on; });
    }
    bool SetAllowCachedResponse(uint64_t query, uint32_t) override { return Query(query) != nullptr; }
    bool SetCloudFileNameFilter(uint64_t query, const char* name) override {
        return Set(query, [&](LocalQuery& q) { q.cloudFileName = name ? name : ""; });
    }
    bool SetMatchAnyTag(uint64_t query, bool on) override {
        return Set(query, [&](LocalQuery& q) { q.matchAnyTag = on; });
    }
    bool SetSearchText(uint64_t query, const char* text) override {
        return Set(query, [&](LocalQuery& q) { q.searchText = text ? text : ""; });
    }
    bool SetRankedByTrendDays(uint64_t query, uint32_t) override { return Query(query) != nullptr; }

    SteamAPICall RequestUGCDetails(uint64_t fileId, uint32_t) override {
        auto found = s.items.find(fileId);
        SteamUgcDetails details;
        details.fileId = fileId;
        details.result = kSteamResultFileNotFound;
        if (found != s.items.end()) details = Described(found->second, true);
        return s.Finish(SteamItemDetailsDone{details, false});
    }
    SteamAPICall CreateItem(uint32_t appId, int32_t fileType) override {
        const uint64_t id = s.nextItem++;
        LocalItem& item = s.items[id];
        SteamUgcDetails& d = item.details;
        d.fileId = id;
        d.result = kSteamResultOK;
        d.fileType = fileType;
        d.creatorAppId = d.consumerAppId = appId;
        d.owner = s.UserId();
        d.timeCreated = d.timeUpdated = Now();
        d.visibility = kVisibilityPrivate;
        d.acceptedForUse = true;
        s.SaveItems();
        return s.Finish(SteamItemCreated{kSteamResultOK, id, false});
    }
    uint64_t StartItemUpdate(uint32_t, uint64_t fileId) override {
        auto found = s.items.find(fileId);
        if (found == s.items.end() || found->second.details.owner != s.UserId()) return 0;
        s.updates[s.nextUpdate].fileId = fileId;
        return s.nextUpdate++;
    }
    bool SetItemTitle(uint64_t update, const char* title) override {
        return Change(update, [&](LocalUpdate& u) { u.title = title ? title : "", u.hasTitle = true; });
    }
    bool SetItemDescription(uint64_t update, const char* description) override {
        return Change(update, [&](LocalUpdate& u) { u.description = description ? description : "", u.hasDescription = true; });
    }
    bool SetItemVisibility(uint64_t update, int32_t visibility) override {
        if (visibility < kVisibilityPublic || visibility > kVisibilityPrivate) return false;
        return Change(update, [&](LocalUpdate& u) { u.visibility = visibility, u.hasVisibility = true; });
    }
    bool SetItemTags(uint64_t update, const std::vector<std::string>& tags) override {
        return Change(update, [&](LocalUpdate& u) { u.tags = tags, u.hasTags = true; });
    }
    bool SetItemContent(uint64_t update, const char* folder) override {
        std::error_code error;
        if (!folder || !fs::is_directory(folder, error)) return false;
        return Change(update, [&](LocalUpdate& u) { u.contentFolder = folder; });
    }
    bool SetItemPreview(uint64_t update, const char* file) override {
        std::error_code error;
        if (!file || !fs::is_regular_file(file, error)) return false;
        return Change(update, [&](LocalUpdate& u) { u.previewFile = file; });
    }
    // The update is applied at once; its result comes with the next turn.
    SteamAPICall SubmitItemUpdate(uint64_t update, const char*) override {
        auto found = s.updates.find(update);
        if (found == s.updates.end()) return 0;
        const LocalUpdate u = found->second;
        s.updates.erase(found);
        LocalItem& item = s.items[u.fileId];
        SteamUgcDetails& d = item.details;
        if (u.hasTitle) d.title = u.title;
        if (u.hasDescription) d.description = u.description;
        if (u.hasVisibility) d.visibility = u.visibility;
        if (u.hasTags) {
            d.tags.clear();
            for (size_t i = 0; i < u.tags.size(); ++i) d.tags += (i ? "," : "") + u.tags[i];
        }
        int32_t result = kSteamResultOK;
        if (!u.contentFolder.empty()) {
            item.content = "workshop/" + std::to_string(u.fileId);
            item.legacy = false;
            const int64_t size = LocalFiles_Copy(u.contentFolder, s.Path(item.content));
            if (size < 0) result = kSteamResultFail;
            d.fileSize = int32_t(std::max<int64_t>(size, 0));
        }
        if (!u.previewFile.empty()) {
            const std::string target = s.Path("workshop/" + std::to_string(u.fileId) + ".preview" +
                                              fs::path(u.previewFile).extension().string());
            const int64_t size = LocalFiles_Copy(u.previewFile, target);
            if (size < 0) result = kSteamResultFail;
            d.previewFileSize = int32_t(std::max<int64_t>(size, 0));
        }
        d.timeUpdated = Now();
        s.SaveItems();
        if (item.subscribed && !u.contentFolder.empty()) s.Post(SteamItemInstalled{s.appId, u.fileId});
        return s.Finish(SteamItemUpdateSubmitted{result, false});
    }
    int32_t GetItemUpdateProgress(uint64_t, uint64_t* processed, uint64_t* total) override {
        *processed = *total = 0;
        return 0;
    }
    SteamAPICall SubscribeItem(uint64_t fileId) override { return Subscribe(fileId, true); }
    SteamAPICall UnsubscribeItem(uint64_t fileId) override { return Subscribe(fileId, false); }
    uint32_t GetNumSubscribedItems() override {
        return uint32_t(std::count_if(s.items.begin(), s.items.end(), [](const auto& i) { return i.second.subscribed; }));
    }
    uint32_t GetSubscribedItems(uint64_t* ids, uint32_t maxEntries) override {
        uint32_t n = 0;
        for (const auto& [id, item] : s.items) {
            if (item.subscribed && n < maxEntries) ids[n++] = id;
        }
        return n;
    }
    uint32_t GetItemState(uint64_t fileId) override {
        auto found = s.items.find(fileId);
        if (found == s.items.end() || !found->second.subscribed) return 0;
        uint32_t state = kSteamItemSubscribed;
        if (Installed(found->second)) state |= kSteamItemInstalled;
        if (found->second.legacy) state |= kSteamItemLegacy;
        return state;
    }
    bool GetItemInstallInfo(uint64_t fileId, uint64_t* sizeOnDisk, char* folder, uint32_t folderSize,
                            uint32_t* timeStamp) override {
        auto found = s.items.find(fileId);
        if (found == s.items.end() || !found->second.subscribed || !Installed(found->second)) return false;
        const std::string path = s.Path(found->second.content);
        if (folder && folderSize > 0) {
            const size_t n = std::min<size_t>(path.size(), folderSize - 1);
            std::memcpy(folder, path.data(), n);
            folder[n] = '\0';
        }
        *sizeOnDisk = uint64_t(found->second.details.fileSize);
        *timeStamp = found->second.details.timeUpdated;
        return true;
    }
    bool GetItemDownloadInfo(uint64_t fileId, uint64_t* downloaded, uint64_t* total) override {
        auto found = s.items.find(fileId);
        if (found == s.items.end() || !found->second.subscribed) return false;
        *downloaded = *total = uint64_t(found->second.details.fileSize);
        return true;
    }

private:
    LocalQuery* Query(uint64_t query) {
        auto found = s.queries.find(query);
        return found != s.queries.end() ? &found->second : nullptr;
    }
    template <typename F>
    bool Set(uint64_t query, F change) {
        LocalQuery* q = Query(query);
        if (q) change(*q);
        return q != nullptr;
    }
    template <typename F>
    bool Change(uint64_t update, F change) {
        auto found = s.updates.find(update);
        if (found == s.updates.end()) return false;
        change(found->second);
        return true;
    }
    bool Installed(const LocalItem& item) const {
        std::error_code error;
        return !item.content.empty() && fs::exists(s.Path(item.content), error);
    }
    bool Matches(const LocalQuery& q, const LocalItem& item) const {
        const SteamUgcDetails& d = item.details;
        if (q.user) {
            if (q.listType == kListPublished && uint32_t(d.owner) != q.account) return false;
            if (q.listType == kListSubscribed && !item.subscribed) return false;
            if (q.listType != kListPublished && q.listType != kListSubscribed) return false;
        } else if (d.visibility != kVisibilityPublic && d.owner != s.UserId()) {
            return false;
        }
        if (!q.requiredTags.empty()) {
            const auto has = [&d](const std::string& t) { return HasTag(d.tags, t); };
            const bool ok = q.matchAnyTag ? std::any_of(q.requiredTags.begin(), q.requiredTags.end(), has)
                                          : std::all_of(q.requiredTags.begin(), q.requiredTags.end(), has);
            if (!ok) return false;
        }
        for (const std::string& t : q.excludedTags) {
            if (HasTag(d.tags, t)) return false;
        }
        if (!q.searchText.empty() && !ContainsFolded(d.title, q.searchText) && !ContainsFolded(d.description, q.searchText))
            return false;
        return q.cloudFileName.empty() || d.fileName == q.cloudFileName;
    }
    // Creation order is the id order; 2 sorts by title; 0, 3 and 4 put the newest first.
    static void Sort(const LocalQuery& q, std::vector<SteamUgcDetails>* items) {
        const int32_t order = q.user ? q.sortOrder : (q.queryType == 1 ? 0 : 1);
        std::stable_sort(items->begin(), items->end(), [order](const SteamUgcDetails& a, const SteamUgcDetails& b) {
            if (order == 2) return a.title < b.title;
            if (order == 0 || order == 3 || order == 4) return a.fileId > b.fileId;
            return a.fileId < b.fileId;
        });
    }
    SteamUgcDetails Described(const LocalItem& item, bool longDescription) const {
        SteamUgcDetails d = item.details;
        d.result = kSteamResultOK;
        if (!longDescription && d.description.size() > kShortDescriptionBytes) d.description.resize(kShortDescriptionBytes);
        return d;
    }
    SteamAPICall Subscribe(uint64_t fileId, bool on) {
        auto found = s.items.find(fileId);
        const int32_t result = found == s.items.end() ? kSteamResultFileNotFound : kSteamResultOK;
        if (found != s.items.end() && found->second.subscribed != on) {
            found->second.subscribed = on;
            found->second.details.timeAddedToUserList = on ? Now() : 0;
            s.SaveItems();
            if (on) {
                s.Post(SteamItemSubscribed{s.appId, fileId});
                if (Installed(found->second)) s.Post(SteamItemInstalled{s.appId, fileId});
            } else {
                s.Post(SteamItemUnsubscribed{s.appId, fileId});
            }
        }
        if (on) return s.Finish(SteamSubscribeDone{result, fileId});
        return s.Finish(SteamUnsubscribeDone{result, fileId});
    }

    LocalService& s;
};

}  // namespace

void LocalService::LoadItems() {
    items.clear();
    for (const SteamRecord& r : SteamRecordFile_Read(Path("workshop/items.txt"))) {
        if (r[0] == "next" && r.size() >= 2) nextItem = std::max<uint64_t>(nextItem, U64(r[1]));
        if (r[0] != "item" || r.size() < 22) continue;
        LocalItem item;
        SteamUgcDetails& d = item.details;
        d.fileId = U64(r[1]);
        d.result = kSteamResultOK;
        d.owner = U64(r[2]);
        d.fileType = I32(r[3]);
        d.creatorAppId = uint32_t(U64(r[4]));
        d.consumerAppId = uint32_t(U64(r[5]));
        d.visibility = I32(r[6]);
        d.timeCreated = uint32_t(U64(r[7]));
        d.timeUpdated = uint32_t(U64(r[8]));
        item.subscribed = r[9] == "1";
        item.legacy = r[10] == "1";
        d.title = r[11];
        d.description = r[12];
        d.tags = r[13];
        item.content = r[14];
        d.fileName = r[15];
        d.fileSize = I32(r[16]);
        d.file = U64(r[17]);
        d.previewFile = U64(r[18]);
        d.previewFileSize = I32(r[19]);
        d.timeAddedToUserList = uint32_t(U64(r[20]));
        d.acceptedForUse = r[21] == "1";
        items[d.fileId] = item;
        nextItem = std::max(nextItem, d.fileId + 1);
    }
}

bool LocalService::SaveItems() const {
    std::vector<SteamRecord> records{{"next", std::to_string(nextItem)}};
    for (const auto& [id, item] : items) {
        const SteamUgcDetails& d = item.details;
        records.push_back({"item", std::to_string(id), std::to_string(d.owner), std::to_string(d.fileType),
                           std::to_string(d.creatorAppId), std::to_string(d.consumerAppId), std::to_string(d.visibility),
                           std::to_string(d.timeCreated), std::to_string(d.timeUpdated), item.subscribed ? "1" : "0",
                           item.legacy ? "1" : "0", d.title, d.description, d.tags, item.content, d.fileName,
                           std::to_string(d.fileSize), std::to_string(d.file), std::to_string(d.previewFile),
                           std::to_string(d.previewFileSize), std::to_string(d.timeAddedToUserList),
                           d.acceptedForUse ? "1" : "0"});
    }
    return SteamRecordFile_Write(Path("workshop/items.txt"), records);
}

std::unique_ptr<SteamUgcApi> LocalUgc_Create(LocalService& service) { return std::make_unique<CLocalUgc>(service); }
