// platform/steam/steam_remotestorage.cpp: cloud files and the share-then-publish sequence of a workshop file.
#include "platform/steam/steam_remotestorage.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/console.h"
#include "core/memory_manager.h"
#include "library/save_area.h"
#include "platform/steam/steam.h"

namespace {

// Reads, writes and shares cloud files, and publishes one to the workshop in several asynchronous
// steps. Publishing first shares the file and, if given, its preview; each share result counts
// down a shared counter, and the last one either gives up or starts the real publish, whose result
// goes to one long-lived handler. The Publish state carries the strings and flags between these
// steps and admits one publish at a time. Init must run before a publish, since it creates that
// handler. The constant below sets every platform bit.
constexpr uint32_t kAllPlatforms = 0xFFFFFFFFu;

// State of the one publish that may run. inProgress goes up when the shares start and comes down
// on a failed share, on a publish call that did not start, or on the publish result.
struct PublishState {
    bool inProgress = false;
    bool failed = false;
    int32_t sharesPending = 0;
    // Copies, because the publish call is made from a later callback, when the caller's pointers
    // may no longer be valid.
    std::string file, preview, title, description;
};
PublishState Publish;

class RemoteStorageCallbacks : public CSteamCallResult<SteamWorkshopPublished> {
protected:
    bool Handle(const SteamWorkshopPublished& r, bool ioFailure) override {
        if (ioFailure || r.result != kSteamResultOK) DebugConsole->Output("Error publishing to workshop - error code %d\n", r.result);
        else DebugConsole->Output("workshop publish success\n");
        // Cleared on success and failure alike, so that another publish can start.
        Publish.inProgress = false;
        return true;  // kept from start-up to shutdown, reused for every publish
    }
};
std::unique_ptr<RemoteStorageCallbacks> PublishHandler;

// A share of its own ("steam_file_share"), or one of the shares before a publish.
class CFileShareResultHandler : public CSteamCallResult<SteamFileShared> {
public:
    // forPublish decides whether a result is only logged or also moves the Publish state on.
    explicit CFileShareResultHandler(bool forPublish) : forPublish(forPublish) {}

protected:
    bool Handle(const SteamFileShared& r, bool ioFailure) override {
        if (!forPublish) {
            if (ioFailure) DebugConsole->Output("File share failed : IO Failure\n");
            else if (r.result == kSteamResultOK) DebugConsole->Output("File share success\n");
            else DebugConsole->Output("File share failed with error: %d\n", r.result);
            // False, unlike the publish handler's true: this object was made for a single share.
            return false;
        }
        if (ioFailure) {
            DebugConsole->Output("File share failed: IO Failure\n");
            // Only remembered here. The other share may still be pending, and inProgress must stay
            // up until its result is in too.
            Publish.failed = true;
        } else if (r.result != kSteamResultOK) {
            DebugConsole->Output("File share failed with error: %d\n", r.result);
            Publish.failed = true;
        } else {
            DebugConsole->Output("File share success\n");
        }
        // With a preview the counter starts at 2: the first result leaves 1 and returns, the
        // second leaves 0 and goes on. Without one it starts at 1 and the only result goes on at
        // once.
        if (--Publish.sharesPending > 0) return false;
        if (Publish.failed) {
            Publish.inProgress = false;
            return false;
        }
        SteamRemoteStorageApi* storage = Steam_RemoteStorage();
        const SteamAPICall call =
            storage ? storage->PublishWorkshopFile(Publish.file.c_str(), Publish.preview.c_str(), Steam_AppId(),
                                                   Publish.title.c_str(), Publish.description.c_str(), 0, {}, 0)
                    : 0;
        // A call handle of 0 means nothing was started and no result will arrive, so the state is
        // released here instead of in the publish handler.
        if (call == 0) Publish.inProgress = false;
        else if (Steam_Library()) Steam_Library()->RegisterCallResult(PublishHandler.get(), call);
        return false;
    }

private:
    bool forPublish;
};

void Share(SteamRemoteStorageApi* storage, const char* name, bool forPublish) {
    // One new handler per share, since two shares can be pending at the same time. The storage
    // pointer must not be null; both callers have passed Exists first.
    Steam_AttachCallResult(new CFileShareResultHandler(forPublish), storage->FileShare(name));
}

bool Exists(const char* name) {
    SteamRemoteStorageApi* storage = Steam_RemoteStorage();
    return storage && storage->FileExists(name);
}

bool Write(const char* name, const void* data, int32_t size) {
    SteamRemoteStorageApi* storage = Steam_RemoteStorage();
    if (!storage) return false;
    // The result is ignored, so a name that is not in the cloud yet does not stop the write.
    storage->FileForget(name);
    if (!storage->FileWrite(name, data, size)) return false;
    // Set after the write, when the file is there to carry the setting.
    storage->SetSyncPlatforms(name, kAllPlatforms);
    return true;
}

}  // namespace

void Steam_RemoteStorage_Init() {
    // Starts from a clean state, so a publish cut off by an earlier shutdown does not block new
    // ones.
    Publish = PublishState{};
    PublishHandler = std::make_unique<RemoteStorageCallbacks>();
}

void Steam_RemoteStorage_Shutdown() {
    PublishHandler.reset();
    Publish = PublishState{};
}

double Steam_IsCloudEnabledForApp() {
    SteamRemoteStorageApi* storage = Steam_RemoteStorage();
    return storage && storage->IsCloudEnabledForApp() ? 1.0 : 0.0;
}

double Steam_IsCloudEnabledForAccount() {
    SteamRemoteStorageApi* storage = Steam_RemoteStorage();
    return storage && storage->IsCloudEnabledForAccount() ? 1.0 : 0.0;
}

double Steam_FilePersisted(const char* name) {
    SteamRemoteStorageApi* storage = Steam_RemoteStorage();
    return storage && storage->FilePersisted(name) ? 1.0 : 0.0;
}

double Steam_GetQuotaTotal() {
    uint64_t total = 0, available = 0;
    SteamRemoteStorageApi* storage = Steam_RemoteStorage();
    // Without an interface both numbers keep their 0, which is then the result.
    if (storage) storage->GetQuota(&total, &available);
    return double(total);
}

double Steam_GetQuotaFree() {
    uint64_t total = 0, available = 0;
    SteamRemoteStorageApi* storage = Steam_RemoteStorage();
    if (storage) storage->GetQuota(&total, &available);
    return double(available);
}

double Steam_FileWrite(const char* name, const char* text, int32_t size) {
    // The size never reaches past the text's own bytes.
    const int32_t length = text ? int32_t(std::strlen(text)) : 0;
    // For "abc", a size of 2 writes "ab", while 10 and -1 both write all 3 bytes. A null text has
    // length 0 and writes an empty file.
    if (size < 0 || size > length) size = length;
    return Write(name, text, size) ? 1.0 : 0.0;
}

double Steam_FileWriteFile(const char* cloudName, const char* localName) {
    std::string path;
    // The save area is looked at first, so a saved file hides one of the same name in the program
    // folder.
    if (LoadSave_SaveFileExists(localName)) path = SaveAreaPath(localName);
    else if (LoadSave_BundleFileExists(localName)) path = BundlePath(localName);
    if (path.empty()) {
        DebugConsole->Output("Failed to find local file %s\n", localName ? localName : "");
        return 0.0;
    }
    size_t size = 0;
    uint8_t* bytes = LoadSave_ReadWholeFile(path.c_str(), &size);
    if (!bytes) {
        DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return 0.0;
    }
    // The service takes a 32-bit signed size; a larger file is turned down before the cast could
    // change its size.
    const bool written = size <= size_t(INT32_MAX) && Write(cloudName, bytes, int32_t(size));
    // The buffer belongs to this function and is freed whether or not the write succeeded.
    MemoryManager_Free(bytes);
    return written ? 1.0 : 0.0;
}

bool Steam_FileRead(const char* name, std::string* text) {
    SteamRemoteStorageApi* storage = Steam_RemoteStorage();
    if (!storage || !storage->FileExists(name)) {
        DebugConsole->Output("File read failed: file does not exist\n");
        return false;
    }
    const int32_t size = storage->GetFileSize(name);
    if (size <= 0) return false;
    std::vector<char> bytes(static_cast<size_t>(size));
    // A short read counts as a failure, and text is left untouched.
    if (storage->FileRead(name, bytes.data(), size) != size) return false;
    // Assigned with its length, so zero bytes inside the file are kept.
    text->assign(bytes.data(), bytes.size());
    return true;
}

double Steam_FileDelete(const char* name) {
    SteamRemoteStorageApi* storage = Steam_RemoteStorage();
    return storage && storage->FileDelete(name) ? 1.0 : 0.0;
}

double Steam_FileExists(const char* name) { return Exists(name) ? 1.0 : 0.0; }

double Steam_FileSize(const char* name) {
    SteamRemoteStorageApi* storage = Steam_RemoteStorage();
    return storage ? storage->GetFileSize(name) : 0.0;
}

double Steam_FileShare(const char* name) {
    if (!Steam_LoggedOn()) {
        DebugConsole->Output("File share failed: must be logged on\n");
        return 0.0;
    }
    if (!Exists(name)) {
        DebugConsole->Output("File share failed: \"%s\" does not exist, must write first\n", name ? name : "");
        return 0.0;
    }
    DebugConsole->Output("Uploading %s to cloud...\n", name);
    // Exists above returned true, which it does only with a storage interface, so the pointer is
    // not null here.
    Share(Steam_RemoteStorage(), name, false);
    return 1.0;
}

double Steam_PublishWorkshopFile(const char* file, const char* preview, const char* title, const char* description) {
    // Checked before anything is stored, because the pending share results still use the strings
    // and counter of the running publish.
    if (Publish.inProgress) {
        DebugConsole->Output("Workshop publish already in progress...\n");
        return 0.0;
    }
    // A null and an empty preview both mean that there is none.
    const bool hasPreview = preview && *preview;
    const char* missing = nullptr;
    // Both files must already be in the cloud. A null file name fails Exists without an interface
    // or a match, and is then logged as an empty string.
    if (!Exists(file)) missing = file ? file : "";
    else if (hasPreview && !Exists(preview)) missing = preview;
    if (missing) {
        DebugConsole->Output("Write file \"%s\" to remote storage first\n", missing);
        return 0.0;
    }
    if (!Steam_LoggedOn()) {
        DebugConsole->Output("Workshop publish error - user must be logged on\n");
        return 0.0;
    }
    DebugConsole->Output("workshop publish - uploading to cloud...\n");
    // The whole state is filled before the first share starts, because each share result counts
    // down and reads it.
    Publish.sharesPending = hasPreview ? 2 : 1;
    Publish.inProgress = true;
    Publish.failed = false;
    Publish.file = file;
    Publish.preview = hasPreview ? preview : "";
    Publish.title = title ? title : "";
    Publish.description = description ? description : "";
    SteamRemoteStorageApi* storage = Steam_RemoteStorage();
    Share(storage, file, true);
    if (hasPreview) Share(storage, preview, true);
    return 1.0;
}
