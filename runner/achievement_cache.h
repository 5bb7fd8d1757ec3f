// runner/achievement_cache.h: pending achievement and score posts, kept in "playerachievementcache.dat"
// in the save area, and the per-frame state machine that would hand them to an achievement service
// (there is none on this platform: the service stays unavailable and the machine idle). Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

// Kind 1 an achievement (value passed on as its word), 2 and 3 scores (value read as a float).
struct AchievementPost {
    int32_t kind = 0;
    std::string name;
    uint32_t value = 0;
};

constexpr int32_t kAchievementIdle = 0, kAchievementPosting = 1, kAchievementPosted = 2, kAchievementFailed = 3,
                  kAchievementWaiting = 4;
constexpr int32_t kAchievementMaxPosts = 2049;  // a post is added only while fewer are pending
constexpr int32_t kAchievementRetryFrames = 600;

struct AchievementState {
    bool serviceAvailable = false;
    std::list<AchievementPost> pending;  // oldest first
    bool changed = false;               // cleared by a save that reached the file
    int32_t state = kAchievementIdle;
    std::list<AchievementPost>::iterator current;  // valid only in states 1 .. 3
    bool hasCurrent = false;
    int32_t wait = 0;
};
extern AchievementState Achievements;

// "player" on this platform.
const char* Achievements_GetUserName();
// The user name followed by "achievementcache.dat".
std::string AchievementCache_FileName();

// Creates the "comsachievementcache" lock and empties the list (registration).
void AchievementCache_Init();
// Reads the cache file when the list is empty; a post that does not fit in the file's bytes is not
// added. False: nothing here reports success.
bool AchievementCache_Load();
// Appends the posts of a cache file's bytes to the list (up to the cap); how many were added.
int32_t AchievementCache_Parse(const uint8_t* data, size_t size);
// Appends a post and saves, unless kAchievementMaxPosts are pending already.
void AchievementCache_Add(int32_t kind, const char* name, uint32_t value);
// Writes the list when it is not empty (an empty list leaves the old file). A failed write is said
// on the debug console and leaves `changed` set, so the next save writes again. True when the list
// was written or had nothing to write.
bool AchievementCache_Save();
// Unlinks the post, frees it and saves.
void AchievementCache_Drop(std::list<AchievementPost>::iterator post);

void Achievements_SetAvailable(bool available);
void Achievements_MarkUnavailable();
// Every frame, from the services tick.
void Achievements_Tick();
// The state and list back to their start (restart and tests); the lock stays.
void Achievements_Reset();
