// tests/platform/steam/steam_layer_test.cpp: Steam start-up and defaults, statistics and achievements, cloud files, the overlay, names and screenshots over the local service.
#include <filesystem>
#include <fstream>

#include "core/platform_paths.h"
#include "host/steam/steam_local.h"
#include "library/path_list.h"
#include "tests/platform/steam/steam_fixture.h"

namespace {

using SteamLayer = SteamGame;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SteamLayer, StartsForAnAppIdWritingItBesideTheProgram) {
    EXPECT_TRUE(Steam_IsInitialised());
    EXPECT_EQ(R("steam_initialised"), 1);
    EXPECT_EQ(ReadFile(PlatformPaths_ProgramFolder() + "steam_appid.txt"), "480");
    EXPECT_EQ(R("steam_get_app_id"), 480);
    EXPECT_EQ(R("steam_is_user_logged_on"), 1);
    const int64_t id = I64("steam_get_user_steam_id");
    EXPECT_EQ(uint64_t(id) >> 32, kSteamIdIndividualBase >> 32);
    EXPECT_EQ(R("steam_get_user_account_id"), double(uint32_t(id)));
    EXPECT_FALSE(S("steam_get_persona_name").empty());
    EXPECT_EQ(S("steam_current_game_language", {N(0)}), "english");
    EXPECT_NE(Logged([this] { Start(); }).find("Steam already initialised\n"), std::string::npos);
}

// Without an app id nothing starts, and every built-in answers with its default.
TEST_F(SteamLayer, WithoutAnAppIdEveryBuiltinKeepsItsDefault) {
    Stop();
    std::filesystem::remove_all(ServiceFolder());
    Start(0);
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_EQ(R("steam_initialised"), 0);
    EXPECT_EQ(I64("steam_get_user_steam_id"), -1);
    EXPECT_EQ(R("steam_activate_overlay_browser", {T("https://example.org")}), 0);
    EXPECT_EQ(R("steam_get_user_persona_name", {I(1)}), 0);
    EXPECT_EQ(S("steam_file_read", {T("a.txt")}), "");
    EXPECT_EQ(S("steam_get_persona_name"), "");
    EXPECT_EQ(R("steam_set_achievement", {T("A")}), -1);
    EXPECT_EQ(I64("steam_ugc_create_query_user_ex", {N(0), N(0), N(0), N(1), N(1), N(480), N(480)}), -1);
    RValue kept = builtin_test::CallPrepared("steam_reset_all_stats", 7, {});
    EXPECT_EQ(kept.real, 7);
    EXPECT_FALSE(std::filesystem::exists(ServiceFolder()));
}

TEST_F(SteamLayer, StatisticsAndAchievementsPersistAcrossRuns) {
    // Nothing before the statistics arrive with the first frame.
    EXPECT_EQ(R("steam_stats_ready"), 0);
    EXPECT_EQ(R("steam_set_stat_int", {T("kills"), N(3)}), 0);
    Frame();
    EXPECT_EQ(R("steam_stats_ready"), 1);
    EXPECT_EQ(R("steam_set_stat_int", {T("kills"), N(5.9)}), 1);
    EXPECT_EQ(R("steam_set_stat_float", {T("distance"), N(2.5)}), 1);
    EXPECT_EQ(R("steam_set_stat_avg_rate", {T("rate"), N(10), N(4)}), 1);
    EXPECT_EQ(R("steam_set_achievement", {T("FIRST")}), 1);
    EXPECT_EQ(R("steam_set_achievement", {T("SECOND")}), 1);
    EXPECT_EQ(R("steam_clear_achievement", {T("SECOND")}), 1);
    // A statistic keeps its type.
    EXPECT_EQ(R("steam_set_stat_float", {T("kills"), N(1)}), 0);
    const std::string log = Logged([this] { Frame(), Frame(); });
    EXPECT_NE(log.find("StoreStats called\n"), std::string::npos);
    EXPECT_NE(log.find("StoreStats - success\n"), std::string::npos);
    EXPECT_NE(log.find("achievement store SUCCESS\n"), std::string::npos);

    Restart();
    Frame();
    EXPECT_EQ(R("steam_get_stat_int", {T("kills")}), 5);
    EXPECT_EQ(R("steam_get_stat_float", {T("distance")}), 2.5);
    EXPECT_EQ(R("steam_get_stat_avg_rate", {T("rate")}), 2.5);
    EXPECT_EQ(R("steam_get_achievement", {T("FIRST")}), 1);
    EXPECT_EQ(R("steam_get_achievement", {T("SECOND")}), 0);
    EXPECT_EQ(R("steam_get_stat_int", {T("missing")}), 0);

    // Resetting without achievements keeps them; the reset is stored with the next frame.
    CallFreeing("steam_reset_all_stats", {});
    Frame();
    Restart();
    Frame();
    EXPECT_EQ(R("steam_get_stat_int", {T("kills")}), 0);
    EXPECT_EQ(R("steam_get_achievement", {T("FIRST")}), 1);
    CallFreeing("steam_reset_all_stats_achievements", {});
    EXPECT_EQ(R("steam_get_achievement", {T("FIRST")}), 0);
}

TEST_F(SteamLayer, CloudFilesPersistAcrossRuns) {
    EXPECT_EQ(R("steam_is_cloud_enabled_for_app"), 1);
    EXPECT_EQ(R("steam_file_write", {T("saves\\slot1.txt"), T("hello world"), N(5)}), 1);
    EXPECT_EQ(R("steam_file_exists", {T("saves/slot1.txt")}), 1);
    EXPECT_EQ(R("steam_file_size", {T("saves/slot1.txt")}), 5);
    EXPECT_EQ(R("steam_file_persisted", {T("saves/slot1.txt")}), 1);
    EXPECT_LT(R("steam_get_quota_free"), R("steam_get_quota_total"));
    // A size past the text's end is cut to the text.
    EXPECT_EQ(R("steam_file_write", {T("short.txt"), T("ab"), N(1000)}), 1);
    EXPECT_EQ(R("steam_file_size", {T("short.txt")}), 2);
    WriteText(Save() + "local.bin", "from the save area");
    EXPECT_EQ(R("steam_file_write_file", {T("copy.bin"), T("local.bin")}), 1);
    EXPECT_EQ(R("steam_file_write_file", {T("copy2.bin"), T("nowhere.bin")}), 0);

    Restart();
    EXPECT_EQ(S("steam_file_read", {T("saves/slot1.txt")}), "hello");
    EXPECT_EQ(S("steam_file_read", {T("copy.bin")}), "from the save area");
    EXPECT_EQ(R("steam_file_delete", {T("saves/slot1.txt")}), 1);
    EXPECT_EQ(R("steam_file_exists", {T("saves/slot1.txt")}), 0);
    std::string text = "<unset>";
    const std::string log = Logged([&] { text = S("steam_file_read", {T("saves/slot1.txt")}); });
    EXPECT_EQ(text, "");
    EXPECT_NE(log.find("File read failed: file does not exist\n"), std::string::npos);
}

// Names that would leave their folder are refused; normalised ones stay inside it.
TEST(SteamPaths, ConfinesNamesToTheirFolder) {
    const struct {
        const char* name;
        const char* path;  // "" refused
    } cases[] = {
        {"a.txt", "/c/a.txt"},         {"sub/a.txt", "/c/sub/a.txt"}, {"sub\\a.txt", "/c/sub/a.txt"},
        {"./a//b.txt", "/c/a/b.txt"},  {"../a.txt", ""},              {"sub/../../a.txt", ""},
        {"sub\\..\\a.txt", ""},        {"/etc/passwd", ""},           {"\\etc\\passwd", ""},
        {"", ""},                      {"..", ""},                    {"a/..", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SteamLocal_ConfinedPath("/c/", c.name), c.path);
    }
}

TEST(SteamPaths, WhitelistedFoldersCoverWholeComponentsOnly) {
    PathList list;
    PathList_Add(&list, "/data/workshop/12", true);
    const struct {
        const char* path;
        bool covered;
    } cases[] = {
        {"/data/workshop/12", true},    {"/data/workshop/12/level.txt", true}, {"/data/workshop/123", false},
        {"/data/workshop/123/a", false}, {"/data/workshop/1", false},          {"/data/workshop", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PathList_MatchesPrefix(list, c.path), c.covered);
    }
}

TEST_F(SteamLayer, RefusesCloudAndDownloadNamesThatLeaveTheirFolder) {
    EXPECT_EQ(R("steam_file_write", {T("../escape.txt"), T("x"), N(1)}), 0);
    EXPECT_EQ(R("steam_file_write", {T("/tmp/escape.txt"), T("x"), N(1)}), 0);
    EXPECT_FALSE(std::filesystem::exists(Save() + "steam/escape.txt"));
    EXPECT_EQ(R("steam_ugc_download", {I(5), T("../up.dat")}), -1);
    EXPECT_EQ(R("steam_ugc_download", {I(5), T("a\\..\\..\\up.dat")}), -1);
    EXPECT_GE(R("steam_ugc_download", {I(5), T("in/save.dat")}), 0);
}

TEST_F(SteamLayer, OverlayOpensItsSixDialogsAndNoticesWhenShown) {
    const struct {
        double index;
        double result;
        const char* dialog;
    } cases[] = {{0, 1, "Friends"}, {5, 1, "Achievements"}, {6, 0, "Achievements"}, {-1, 0, "Achievements"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(R("steam_activate_overlay", {N(c.index)}), c.result);
        EXPECT_EQ(SteamLocal_LastOverlayRequest(), c.dialog);
    }
    EXPECT_EQ(R("steam_activate_overlay_browser", {T("https://example.org")}), 1);
    EXPECT_EQ(SteamLocal_LastOverlayRequest(), "https://example.org");
    EXPECT_EQ(R("steam_is_overlay_activated"), 0);
    SteamLocal_SetOverlayShown(true);
    EXPECT_EQ(R("steam_is_overlay_activated"), 0);  // only inside the frame's Steam step
    Frame();
    EXPECT_EQ(R("steam_is_overlay_activated"), 1);
    SteamLocal_SetOverlayShown(false);
    Frame();
    EXPECT_EQ(R("steam_is_overlay_activated"), 0);
}

TEST_F(SteamLayer, PersonaNamesTakeANewRequestIdEachTime) {
    const int64_t me = I64("steam_get_user_steam_id");
    const double first = R("steam_get_user_persona_name", {I(me)});
    const double second = R("steam_get_user_persona_name", {I(me)});
    // A user the service does not know yet: an id, and no event from here.
    const double third = R("steam_get_user_persona_name", {I(12345)});
    // Posting an event takes an id of the same counter too.
    EXPECT_GT(second, first);
    EXPECT_GT(third, second);
    const auto events = FramesFor("user_persona_name", 1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].number, 69);
    EXPECT_EQ(events[0]["id"], std::to_string(int(first)));
    EXPECT_EQ(events[0]["persona_name"], S("steam_get_persona_name"));
    EXPECT_EQ(events[0]["steamid"], std::to_string(me));
}

TEST_F(SteamLayer, ScreenshotsAreRequestedOnceAndHandedToTheLibrary) {
    EXPECT_EQ(R("steam_is_screenshot_requested"), 0);
    SteamLocal_RequestScreenshot();
    Frame();
    EXPECT_EQ(R("steam_is_screenshot_requested"), 1);
    EXPECT_EQ(R("steam_is_screenshot_requested"), 0);
    WriteText(Save() + "shot.png", "png bytes");
    EXPECT_EQ(R("steam_send_screenshot", {T("shot.png"), N(4), N(3)}), 1);
    EXPECT_EQ(R("steam_send_screenshot", {T("shot.png"), N(4), N(3)}), 2);
    EXPECT_EQ(ReadFile(ServiceFolder() + "screenshots/2.png"), "png bytes");
    EXPECT_EQ(R("steam_send_screenshot", {T("missing.png"), N(4), N(3)}), -1);
}

TEST_F(SteamLayer, AServiceThatCannotStartLeavesTheLayerOff) {
    Stop();
    std::filesystem::remove_all(ServiceFolder());
    // The local service's folder cannot be made: the null back end loads and refuses to start.
    WriteText(ServiceFolder().substr(0, ServiceFolder().size() - 1), "a file in the way");
    const std::string log = Logged([this] { Start(); });
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_NE(log.find("SteamAPI_InitSafe() failed\n"), std::string::npos);
    EXPECT_NE(log.find("SteamInit failed: Steam must be running to play this game (SteamAPI_InitSafe() failed)\n"),
              std::string::npos);
    EXPECT_NE(Logged([this] { Start(); }).find("Steam already initialised\n"), std::string::npos);
    EXPECT_EQ(R("steam_stats_ready"), -1);
}

}  // namespace
