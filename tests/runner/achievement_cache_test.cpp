// tests/runner/achievement_cache_test.cpp: the pending-post cache file read and written back, posts
// cut short, the cap, a write that fails and is retried, the state machine, and the achievement and
// cloud built-ins' checks and answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "library/async_requests.h"
#include "runner/achievement_cache.h"
#include "runner/platform_builtins.h"
#include "tests/core/builtin_call.h"
#include "tests/library/temp_root.h"
#include "tests/runner/console_log.h"

namespace {

using builtin_test::Call;
using builtin_test::CallReal;
using builtin_test::Real;
using builtin_test::Text;

using Bytes = std::vector<uint8_t>;

// Checks the list of pending achievement posts and its cache file in the save folder, then the
// built-ins in front of them. The cache tests build the file's raw bytes with PutPost, load or add
// posts, and compare both the global Achievements list and the bytes left on disk. The state
// machine is then stepped by hand, one tick at a time. The built-in tests call by name through
// CallReal and read what was reported from the fatal text or the console log.
void PutPost(Bytes* out, int32_t kind, const std::string& name, uint32_t value) {
    // A post is its kind in four bytes, lowest first, the name up to a zero byte, then the value
    // in four bytes. It takes 9 bytes plus the name's length, so "a" makes 10.
    for (int s = 0; s < 32; s += 8) out->push_back(uint8_t(uint32_t(kind) >> s));
    out->insert(out->end(), name.begin(), name.end());
    out->push_back(0);
    for (int s = 0; s < 32; s += 8) out->push_back(uint8_t(value >> s));
}

class AchievementCache : public TempRoot {
protected:
    void SetUp() override {
        TempRoot::SetUp();
        AchievementCache_Init();  // the lock and an empty list, as the registration makes them
        Builtin_FreeAll();
    }
    void TearDown() override {
        Achievements_Reset();
        Builtin_FreeAll();
        TempRoot::TearDown();
    }
    std::string CachePath() const { return Save() + "playerachievementcache.dat"; }
    void WriteCache(const Bytes& bytes) const {
        // The stream is a temporary, so it is flushed and closed when this statement ends and a
        // load right after it sees the whole file. Opening it also cuts off whatever the file held
        // before.
        std::ofstream(CachePath(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    Bytes ReadCache() const {
        std::ifstream in(CachePath(), std::ios::binary);
        // A file that can't be opened gives an empty vector, the same as a file without bytes.
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(AchievementCache, ThreePostsAreReadInOrderAndWrittenBackByteForByte) {
    Bytes file;
    PutPost(&file, 1, "ach_first_dish", 0x3F800000u);
    PutPost(&file, 2, "board_time", 0x42C80000u);  // 100.0f
    // An empty name is a valid post: only its zero byte stands between kind and value.
    PutPost(&file, 3, "", 7);
    WriteCache(file);
    AchievementCache_Init();
    AchievementCache_Load();
    ASSERT_EQ(Achievements.pending.size(), 3u);
    auto post = Achievements.pending.begin();
    EXPECT_EQ(post->kind, 1);
    EXPECT_EQ(post->name, "ach_first_dish");
    // Each ++post moves on one post, so this line looks at the second and the next at the third;
    // their order matters.
    EXPECT_EQ((++post)->value, 0x42C80000u);
    EXPECT_EQ((++post)->name, "");
    // With the loaded file gone, the bytes compared below can only come from the save.
    std::filesystem::remove(CachePath());
    EXPECT_TRUE(AchievementCache_Save());
    EXPECT_EQ(ReadCache(), file);
}

TEST_F(AchievementCache, PostsThatDoNotFitTheFileAreNotAdded) {
    Bytes whole;
    PutPost(&whole, 1, "kept", 1);
    struct Case {
        const char* what;
        Bytes tail;
        size_t expected;
    };
    const Case kCases[] = {
        {"empty file", {}, 0},
        {"a kind alone", {2, 0, 0}, 1},
        {"a name without its terminator", {2, 0, 0, 0, 'a', 'b'}, 1},
        {"a value cut short", {2, 0, 0, 0, 'a', 0, 1, 2, 3}, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Achievements_Reset();
        // The expected count also picks the file's start: 1 puts the whole post before the broken
        // tail, 0 leaves the tail alone, which for the first case is a file of no bytes.
        Bytes file = c.expected ? whole : Bytes{};
        file.insert(file.end(), c.tail.begin(), c.tail.end());
        WriteCache(file);
        AchievementCache_Load();
        EXPECT_EQ(Achievements.pending.size(), c.expected);
        // An empty list leaves the old file; a loaded one is written back without the broken tail.
        EXPECT_EQ(ReadCache(), c.expected ? whole : file);
    }
}

TEST_F(AchievementCache, AtMost2049PostsAreKept) {
    Bytes file;
    // Each value is the post's own index, so the last value kept tells which posts stayed.
    for (int i = 0; i < 2100; ++i) PutPost(&file, 1, "a", uint32_t(i));
    WriteCache(file);
    AchievementCache_Load();
    EXPECT_EQ(Achievements.pending.size(), 2049u);
    AchievementCache_Add(2, "late", 0);
    EXPECT_EQ(Achievements.pending.size(), 2049u);
    // The 2049 posts from the front hold the values 0 to 2048. A last value of 2048 shows that
    // later posts, and "late" with its 0, are turned away instead of pushing out older ones.
    EXPECT_EQ(Achievements.pending.back().value, 2048u);
}

TEST_F(AchievementCache, AFailedWriteIsReportedAndRetriedAtTheNextSave) {
    // A folder where the file goes makes every write fail, for root too.
    std::filesystem::create_directory(CachePath());
    DebugConsoleLog log;
    AchievementCache_Add(1, "first", 1);
    // Add writes the file itself; the flag stays set because that write failed, while the post
    // remains in the list.
    EXPECT_TRUE(Achievements.changed);
    EXPECT_NE(log.Take().find("playerachievementcache.dat could not be written"), std::string::npos);
    std::filesystem::remove(CachePath());
    // This add writes the whole list, so "first" reaches the file along with "second" and the flag
    // is cleared.
    AchievementCache_Add(2, "second", 2);
    EXPECT_FALSE(Achievements.changed);
    Bytes expected;
    PutPost(&expected, 1, "first", 1);
    PutPost(&expected, 2, "second", 2);
    EXPECT_EQ(ReadCache(), expected);
}

TEST_F(AchievementCache, TheStateMachineHandsOnPostsOnlyWhenTheServiceIsThere) {
    AchievementCache_Add(1, "a", 0);
    AchievementCache_Add(9, "unknown kind", 0);
    Achievements_Tick();
    EXPECT_EQ(Achievements.state, kAchievementIdle);  // no service: nothing moves
    Achievements_SetAvailable(true);
    Achievements_Tick();
    EXPECT_EQ(Achievements.state, kAchievementPosting);
    // A failed post waits 600 frames at the end of the list.
    Achievements.state = kAchievementFailed;
    // The failure was set by hand in place of a service's answer. This tick moves "a" behind the
    // post of kind 9 and starts the wait.
    Achievements_Tick();
    EXPECT_EQ(Achievements.state, kAchievementWaiting);
    EXPECT_EQ(Achievements.pending.back().name, "a");
    // The last of these ticks only ends the wait; taking up the next post needs one more.
    for (int i = 0; i < kAchievementRetryFrames; ++i) Achievements_Tick();
    EXPECT_EQ(Achievements.state, kAchievementIdle);
    // A kind no back end takes is dropped.
    Achievements_Tick();
    // The post of kind 9 was at the front, so "a" is the one left. Dropping a post also leads to a
    // wait, not straight back to idle.
    EXPECT_EQ(Achievements.pending.size(), 1u);
    EXPECT_EQ(Achievements.state, kAchievementWaiting);
}

TEST_F(AchievementCache, PostBuiltinsCheckTheirArguments) {
    RegisterPlatformFunctions();
    RValue asInt;
    // Set as a real first, then turned into an int32 by hand: the built-in takes the real 50 but
    // refuses this integer 3.
    RValue_SetReal(&asInt, 0);
    asInt.kind = kKindInt32;
    asInt.v32 = 3;
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* report;
    };
    // Not const, because the values in it are freed in place after the loop.
    Case kCases[] = {
        {"achievement_post", {Text("a"), Real(50)}, ""},
        {"achievement_post", {Text("a"), asInt}, "Illegal argument type"},
        {"achievement_increment", {Real(1), Real(50)}, "Illegal argument type"},
        {"Vexo_PostScore", {Text("a"), Real(1), Real(2)}, "Illegal argument count"},
        {"cloud_string_save", {Real(1), Real(2)}, "Illegal argument type"},
        {"cloud_file_save", {Text("a")}, "Illegal argument count"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // An accepted call answers 0 here as well, so only the report tells it from a refused one.
        EXPECT_EQ(CallReal(c.name, c.args), 0);
        EXPECT_EQ(TakeFatal(), c.report);
    }
    for (Case& c : kCases)
        for (RValue& a : c.args) RValue_FreeIfNeeded(&a);
    EXPECT_EQ(CallReal("achievement_available"), 0);
    EXPECT_TRUE(Achievements.pending.empty());
}

TEST_F(AchievementCache, CloudCallsAnswerTheNextRequestIdWithoutTakingIt) {
    RegisterPlatformFunctions();
    const double id = CallReal("cloud_synchronise");
    // The id is only looked at: had the call taken it, this number would already be one further
    // on, and the second call would answer another.
    EXPECT_EQ(id, AsyncRequests_NextId());
    EXPECT_EQ(CallReal("cloud_synchronise"), id);
    RValue data = Text("data"), description = Text("d");
    EXPECT_EQ(CallReal("cloud_string_save", {data, description}), id);
    // A file in neither the save area nor the bundle says so and answers 0.
    DebugConsoleLog log;
    RValue missing = Text("missing.txt");
    EXPECT_EQ(CallReal("cloud_file_save", {missing, description}), 0);
    EXPECT_EQ(log.Take(), "ERROR!!! :: Failed to open file: missing.txt\n");
    WriteText(Save() + "present.txt", "x");
    RValue present = Text("present.txt");
    EXPECT_EQ(CallReal("cloud_file_save", {present, description}), id);
    // The description is shared by several calls, so the values are freed only once all calls are
    // done.
    for (RValue* v : {&data, &description, &missing, &present}) RValue_FreeIfNeeded(v);
}

}  // namespace
