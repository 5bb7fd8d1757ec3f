// host/steam/steam_local_cloud.cpp: the local service's cloud: files in the folder "cloud/", shared copies in "shared/", and publishing a cloud file.
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "host/steam/steam_local.h"
#include "host/steam/steam_local_state.h"
#include "host/steam/steam_record_file.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kCloudQuotaBytes = 100ull << 20;

uint64_t HashName(const std::string& text) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h | 1;
}

class CLocalRemoteStorage : public SteamRemoteStorageApi {
public:
    explicit CLocalRemoteStorage(LocalService& s) : s(s) {}

    bool FileWrite(const char* name, const void* data, int32_t size) override {
        const std::string path = s.CloudPath(name);
        if (path.empty() || size < 0 || (size > 0 && !data)) return false;
        std::error_code error;
        fs::create_directories(fs::path(path).parent_path(), error);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), size);
        out.close();
        if (!out) return false;
        s.forgotten.erase(path);
        return true;
    }
    int32_t FileRead(const char* name, void* data, int32_t size) override {
        const std::string path = s.CloudPath(name);
        if (path.empty() || size <= 0 || !data) return 0;
        std::ifstream in(path, std::ios::binary);
        in.read(static_cast<char*>(data), size);
        return int32_t(in.gcount());
    }
    bool FileForget(const char* name) override {
        if (!FileExists(name)) return false;
        s.forgotten[s.CloudPath(name)] = true;
        return true;
    }
    bool FileDelete(const char* name) override {
        const std::string path = s.CloudPath(name);
        std::error_code error;
        return !path.empty() && fs::is_regular_file(path, error) && fs::remove(path, error);
    }
    SteamAPICall FileShare(const char* name) override {
        if (!FileExists(name)) return s.Finish(SteamFileShared{kSteamResultFileNotFound, 0, name ? name : ""});
        const uint64_t handle = HashName(s.CloudPath(name));
        if (LocalFiles_Copy(s.CloudPath(name), s.Path("shared/") + std::to_string(handle)) < 0)
            return s.Finish(SteamFileShared{kSteamResultFail, 0, name});
        s.shares[handle] = {name, s.UserId()};
        SaveShares();
        return s.Finish(SteamFileShared{kSteamResultOK, handle, name});
    }
    bool SetSyncPlatforms(const char* name, uint32_t) override { return FileExists(name); }
    bool FileExists(const char* name) override {
        const std::string path = s.CloudPath(name);
        std::error_code error;
        return !path.empty() && fs::is_regular_file(path, error);
    }
    bool FilePersisted(const char* name) override { return FileExists(name) && !s.forgotten.count(s.CloudPath(name)); }
    int32_t GetFileSize(const char* name) override {
        std::error_code error;
        return FileExists(name) ? int32_t(fs::file_size(s.CloudPath(name), error)) : 0;
    }
    bool GetQuota(uint64_t* total, uint64_t* available) override {
        uint64_t used = 0;
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(s.Path("cloud"), error)) {
            if (entry.is_regular_file(error)) used += entry.file_size(error);
        }
        *total = kCloudQuotaBytes;
        *available = used < kCloudQuotaBytes ? kCloudQuotaBytes - used : 0;
        return true;
    }
    bool IsCloudEnabledForAccount() override { return true; }
    bool IsCloudEnabledForApp() override { return true; }

    // The cloud file becomes a legacy item: its content is that one file.
    SteamAPICall PublishWorkshopFile(const char* file, const char* preview, uint32_t appId, const char* title,
                                     const char* description, int32_t visibility,
                                     const std::vector<std::string>& tags, int32_t fileType) override {
        if (!FileExists(file)) return s.Finish(SteamWorkshopPublished{kSteamResultFileNotFound, 0, false});
        const uint64_t id = s.nextItem++;
        LocalItem& item = s.items[id];
        item.legacy = true;
        const std::string fileName = fs::path(s.CloudPath(file)).filename().string();
        item.content = "workshop/" + std::to_string(id) + "/" + fileName;
        SteamUgcDetails& d = item.details;
        d.fileId = id;
        d.result = kSteamResultOK;
        d.fileType = fileType;
        d.creatorAppId = d.consumerAppId = appId;
        d.title = title ? title : "";
        d.description = description ? description : "";
        d.owner = s.UserId();
        d.timeCreated = d.timeUpdated = uint32_t(std::time(nullptr));
        d.visibility = visibility;
        d.acceptedForUse = true;
        for (size_t i = 0; i < tags.size(); ++i) d.tags += (i ? "," : "") + tags[i];
        d.fileName = fileName;
        d.file = HashName(s.CloudPath(file));
        d.fileSize = int32_t(LocalFiles_Copy(s.CloudPath(file), s.Path(item.content)));
        if (preview && *preview && FileExists(preview)) {
            d.previewFile = HashName(s.CloudPath(preview));
            d.previewFileSize = GetFileSize(preview);
        }
        s.SaveItems();
        return s.Finish(SteamWorkshopPublished{kSteamResultOK, id, false});
    }

    SteamAPICall UGCDownloadToLocation(uint64_t file, const char* location, uint32_t) override {
        auto found = s.shares.find(file);
        if (found == s.shares.end() || !location)
            return s.Finish(SteamUgcDownloaded{kSteamResultFileNotFound, file, s.appId, 0, "", 0});
        const int64_t size = LocalFiles_Copy(s.Path("shared/") + std::to_string(file), location);
        const int32_t result = size < 0 ? kSteamResultFail : kSteamResultOK;
        return s.Finish(SteamUgcDownloaded{result, file, s.appId, int32_t(size < 0 ? 0 : size), found->second.name,
                                           found->second.owner});
    }

private:
    void SaveShares() {
        std::vector<SteamRecord> records;
        for (const auto& [handle, share] : s.shares)
            records.push_back({"share", std::to_string(handle), share.name, std::to_string(share.owner)});
        SteamRecordFile_Write(s.Path("shared.txt"), records);
    }

    LocalService& s;
};

}  // namespace

std::string LocalService::CloudPath(const char* name) const { return SteamLocal_ConfinedPath(Path("cloud/"), name); }

std::unique_ptr<SteamRemoteStorageApi> LocalRemoteStorage_Create(LocalService& service) {
    for (const SteamRecord& r : SteamRecordFile_Read(service.Path("shared.txt"))) {
        if (r[0] == "share" && r.size() >= 4)
            service.shares[std::strtoull(r[1].c_str(), nullptr, 10)] = {r[2], std::strtoull(r[3].c_str(), nullptr, 10)};
    }
    return std::make_unique<CLocalRemoteStorage>(service);
}
