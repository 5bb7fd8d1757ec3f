// runner/achievement_cache.cpp: the pending-post list, its cache file and the posting state machine.
#include "runner/achievement_cache.h"

#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "library/save_area.h"

// Keeps the posts that wait for a service in one shared list and mirrors that list to a save file.
// Loading parses the file's bytes into the list, while adding or dropping a post changes the list,
// sets `changed` and saves. While the service is available, Achievements_Tick works on the front
// post one state per frame: idle, posting, then posted or failed, with a wait after a failure.
// AchievementCache_Init sets up the lock and so comes before the ticks.
AchievementState Achievements;

namespace {

// Achievements_Tick holds it while it calls AchievementCache_Drop and AchievementCache_Save, which
// do not take it themselves.
Mutex CacheLock;

constexpr const char* kCacheFileSuffix = "achievementcache.dat";

uint32_t ReadWord(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void PutWord(std::vector<uint8_t>* out, uint32_t word) {
    // Lowest byte first, the order ReadWord expects, whatever the byte order of the machine.
    for (int shift = 0; shift < 32; shift += 8) out->push_back(uint8_t(word >> shift));
}

// The service back ends: nothing answers on this platform.
bool PostAchievement(const AchievementPost&) { return false; }
bool PostScore(const AchievementPost&) { return false; }

}  // namespace

const char* Achievements_GetUserName() { return "player"; }

std::string AchievementCache_FileName() { return std::string(Achievements_GetUserName()) + kCacheFileSuffix; }

void AchievementCache_Init() {
    CacheLock.Init("comsachievementcache");
    Achievements_Reset();
}

// A post is a 4-byte kind, the name with its zero byte, and a 4-byte value. With the name "ab" at
// offset 0 the value starts at 4 + 2 + 1 = 7 and the next post at 11.
int32_t AchievementCache_Parse(const uint8_t* data, size_t size) {
    size_t at = 0;
    int32_t added = 0;
    // Every length comes from the file: a post whose name has no terminator, or whose value is cut
    // short, ends the reading.
    while (at + 4 <= size) {
        const int32_t kind = int32_t(ReadWord(data + at));
        const uint8_t* name = data + at + 4;
        // The search covers only the bytes left after the kind word. With none left it finds
        // nothing and the loop ends.
        const void* end = std::memchr(name, 0, size - (at + 4));
        if (!end) break;
        const size_t nameLength = size_t(static_cast<const uint8_t*>(end) - name);
        const size_t valueAt = at + 4 + nameLength + 1;
        if (valueAt + 4 > size) break;
        // At the cap the remaining posts are still stepped over, but neither kept nor counted.
        if (int32_t(Achievements.pending.size()) < kAchievementMaxPosts) {
            Achievements.pending.push_back(
                AchievementPost{kind, std::string(reinterpret_cast<const char*>(name), nameLength), ReadWord(data + valueAt)});
            ++added;
        }
        at = valueAt + 4;
    }
    return added;
}

bool AchievementCache_Load() {
    // Posts already in the list stop the load, since the file's posts would otherwise be appended
    // behind them and could appear twice.
    if (!Achievements.pending.empty() || !Achievements_GetUserName()) return false;
    size_t size = 0;
    uint8_t* data = LoadSave_ReadSaveFile(AchievementCache_FileName().c_str(), &size);
    if (!data) return false;
    const int32_t added = AchievementCache_Parse(data, size);
    // The buffer is ours to free, and can go now because parsing copied the names into strings.
    MemoryManager_Free(data);
    // One write for the whole file instead of one per post read: the file ends as the posts kept.
    if (added > 0) {
        Achievements.changed = true;
        AchievementCache_Save();
    }
    return false;
}

void AchievementCache_Add(int32_t kind, const char* name, uint32_t value) {
    if (int32_t(Achievements.pending.size()) >= kAchievementMaxPosts) return;
    // A null name is stored as an empty one, because a std::string can't be built from a null
    // pointer.
    Achievements.pending.push_back(AchievementPost{kind, name ? name : "", value});
    Achievements.changed = true;
    AchievementCache_Save();
}

bool AchievementCache_Save() {
    if (!Achievements_GetUserName()) return false;
    if (Achievements.pending.empty()) {
        Achievements.changed = false;
        return true;
    }
    std::vector<uint8_t> bytes;
    for (const AchievementPost& post : Achievements.pending) {
        PutWord(&bytes, uint32_t(post.kind));
        // Names hold no zero byte, as they come from C strings or from the parser, which stops at
        // the first one. The terminator added next is therefore enough to read them back.
        bytes.insert(bytes.end(), post.name.begin(), post.name.end());
        bytes.push_back(0);
        PutWord(&bytes, post.value);
    }
    const std::string name = AchievementCache_FileName();
    if (!LoadSave_WriteFile(name.c_str(), bytes.data(), bytes.size())) {
        DebugConsole->Output("Achievement cache %s could not be written; retrying at the next save\n", name.c_str());
        Achievements.changed = true;
        return false;
    }
    Achievements.changed = false;
    return true;
}

void AchievementCache_Drop(std::list<AchievementPost>::iterator post) {
    // Compared before the erase, which invalidates the iterator. Clearing hasCurrent keeps
    // `current` from being used afterwards.
    if (Achievements.hasCurrent && Achievements.current == post) Achievements.hasCurrent = false;
    Achievements.pending.erase(post);
    Achievements.changed = true;
    AchievementCache_Save();
}

void Achievements_SetAvailable(bool available) { Achievements.serviceAvailable = available; }
void Achievements_MarkUnavailable() { Achievements_SetAvailable(false); }

void Achievements_Tick() {
    AchievementState& a = Achievements;
    // While this returns early the wait count stands still too, so a retry pause is measured in
    // frames with the service available and a post pending.
    if (!a.serviceAvailable || a.pending.empty()) return;
    MutexGuard guard(CacheLock);
    switch (a.state) {
        case kAchievementIdle: {
            a.current = a.pending.begin();
            a.hasCurrent = true;
            a.state = kAchievementPosting;
            const AchievementPost& post = *a.current;
            if (post.kind == 1) PostAchievement(post);
            else if (post.kind == 2 || post.kind == 3) PostScore(post);
            else {
                // A kind other than 1, 2 or 3 has nowhere to go and is removed. `post` refers to
                // the erased element from here on and must not be read.
                AchievementCache_Drop(a.current);
                a.wait = kAchievementRetryFrames;
                a.state = kAchievementWaiting;
            }
            break;
        }
        case kAchievementPosting: break;  // the service's answer moves it on
        case kAchievementPosted:
            if (a.hasCurrent) AchievementCache_Drop(a.current);
            a.state = kAchievementIdle;
            break;
        case kAchievementFailed:
            a.wait = kAchievementRetryFrames;
            a.state = kAchievementWaiting;
            if (a.hasCurrent) {
                // Moves the failed post to the back so that the others get their turn: A, B, C
                // becomes B, C, A. Splicing relinks the node without a copy, so `current` stays
                // valid during the move.
                a.pending.splice(a.pending.end(), a.pending, a.current);
                a.changed = true;
                AchievementCache_Save();
                a.hasCurrent = false;
            }
            break;
        case kAchievementWaiting:
            if (a.wait > 0) --a.wait;
            // Tested in the same frame as the decrement: a wait of 600 ends on the 600th waiting
            // tick, and the tick after that takes the next post.
            if (a.wait == 0) a.state = kAchievementIdle;
            break;
        default: break;
    }
}

void Achievements_Reset() {
    AchievementState& a = Achievements;
    a.pending.clear();
    a.serviceAvailable = false;
    a.changed = false;
    a.state = kAchievementIdle;
    // Clearing the list has invalidated `current`, which is not reset itself; this flag marks it
    // as unusable.
    a.hasCurrent = false;
    a.wait = 0;
}
