// tests/platform/steam/steam_leaderboard_test.cpp: leaderboard lookups, queued uploads and downloads, their events and the entries text.
#include "host/steam/steam_local.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_table.h"
#include "tests/platform/steam/steam_fixture.h"

namespace {

class SteamLeaderboards : public SteamGame {
protected:
    // Other players' scores and names, written where the local service keeps them.
    void SeedBoard(const std::string& board, int players, const std::string& extraFriend = "") {
        Stop();
        std::string users = extraFriend, scores = "board\t" + board + "\t2\t1\n";
        for (int i = 0; i < players; ++i) {
            const uint64_t id = kSteamIdIndividualBase | uint64_t(1000 + i);
            scores += "score\t" + board + "\t" + std::to_string(id) + "\t" + std::to_string(i) + "\t\n";
        }
        WriteText(ServiceFolder() + "leaderboards.txt", scores);
        if (!users.empty()) WriteText(ServiceFolder() + "user.txt", "user\t77\tMe\t1\n" + users);
        Start();
    }
};

TEST_F(SteamLeaderboards, UploadsWaitForTheLookupAndScoresPersistAcrossRuns) {
    EXPECT_EQ(R("steam_create_leaderboard", {T("Best"), N(2), N(1)}), 1);
    // Two uploads in one frame before the board is known: both queued, one lookup.
    const double first = R("steam_upload_score", {T("Best"), N(100)});
    const double second = R("steam_upload_score_ext", {T("Best"), N(90), N(1)});
    EXPECT_EQ(second, first + 1);
    const std::string log = Logged([&] { FramesFor("", 1); });
    EXPECT_NE(log.find("found leaderboard: Best\n"), std::string::npos);
    EXPECT_NE(log.find("Sending queued LB post: Best, 100 \n"), std::string::npos);
    EXPECT_NE(log.find("Sending queued LB post: Best, 90 \n"), std::string::npos);
    const auto uploads = FramesFor("leaderboard_upload");
    ASSERT_EQ(uploads.size(), 2u);
    // The newest queued post goes first; queued posts keep the best score even when forced.
    EXPECT_EQ(uploads[0]["score"], "90");
    EXPECT_EQ(uploads[1]["score"], "100");
    for (const SteamTestEvent& e : uploads) {
        EXPECT_EQ(e["lb_name"], "Best");
        EXPECT_EQ(e["success"], "1");
        EXPECT_EQ(e["updated"], "1");
        EXPECT_EQ(e["post_id"], std::to_string(int(e["score"] == "100" ? first : second)));
    }
    R("steam_upload_score", {T("Best"), N(95)});
    const auto worse = FramesFor("leaderboard_upload");
    ASSERT_EQ(worse.size(), 1u);
    EXPECT_EQ(worse[0]["updated"], "0");
    // Known now: a forced upload replaces the best score at once.
    R("steam_upload_score_ext", {T("Best"), N(42), N(1)});
    const auto forced = FramesFor("leaderboard_upload");
    ASSERT_EQ(forced.size(), 1u);
    EXPECT_EQ(forced[0]["updated"], "1");

    Restart();
    const double request = R("steam_download_scores", {T("Best"), N(1), N(10)});
    const auto downloads = FramesFor("leaderboard_download");
    ASSERT_EQ(downloads.size(), 1u);
    const SteamTestEvent& d = downloads[0];
    EXPECT_EQ(d.number, 69);
    EXPECT_EQ(d["id"], std::to_string(int(request)));
    EXPECT_EQ(d["status"], "0");
    EXPECT_EQ(d["lb_name"], "Best");
    EXPECT_EQ(d["num_entries"], "1");
    EXPECT_EQ(d["entries"], "{\n\"entries\": [\n{ \"name\":\"" + S("steam_get_persona_name") +
                                "\" , \"score\":42 , \"rank\":1 }\n]}");
}

TEST_F(SteamLeaderboards, AMissingBoardEndsItsQueuedDownloadsWithStatusMinusOne) {
    const double request = R("steam_download_scores_around_user", {T("Nowhere"), N(-2), N(2)});
    R("steam_upload_score", {T("Nowhere"), N(5)});
    std::vector<SteamTestEvent> all;
    const std::string log = Logged([&] {
        for (int i = 0; i < 3; ++i)
            for (const SteamTestEvent& e : Frame()) all.push_back(e);
    });
    EXPECT_NE(log.find("Failed to find leaderboard \"Nowhere\"\n"), std::string::npos);
    ASSERT_EQ(all.size(), 1u);  // the queued upload is dropped without an event
    EXPECT_EQ(all[0]["event_type"], "leaderboard_download");
    EXPECT_EQ(all[0]["id"], std::to_string(int(request)));
    EXPECT_EQ(all[0]["status"], "-1");
    EXPECT_EQ(all[0]["lb_name"], "0");
    EXPECT_EQ(all[0]["entries"], "0");
}

TEST_F(SteamLeaderboards, ADownloadDeliversAtMostAHundredEntries) {
    SeedBoard("Many", 150);
    R("steam_download_scores", {T("Many"), N(1), N(150)});
    const auto downloads = FramesFor("leaderboard_download");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0]["num_entries"], "100");
    EXPECT_NE(downloads[0]["entries"].find("\"score\":149 , \"rank\":1 }"), std::string::npos);
}

TEST_F(SteamLeaderboards, DetailsTravelAsBase64AndNamesAreEscaped) {
    const uint64_t other = kSteamIdIndividualBase | 1000;
    SeedBoard("Details", 1, "friend\t" + std::to_string(other) + "\tBob \"the\" \\\\B\n");
    const int32_t buffer = Buffer_Create(512, buffer_fixed, 1);
    IBuffer* b = Buffer_Get(buffer);
    for (int i = 0; i < 300; ++i) b->data[i] = uint8_t(i);
    b->position = 300;
    std::string log = Logged([&] { R("steam_upload_score_buffer", {T("Details"), N(7), N(buffer)}); });
    EXPECT_NE(log.find("requested upload of 300 bytes was truncated to max of 256 bytes\n"), std::string::npos);
    FramesFor("leaderboard_upload");
    R("steam_download_friends_scores", {T("Details")});
    const auto downloads = FramesFor("leaderboard_download");
    ASSERT_EQ(downloads.size(), 1u);
    const std::string entries = downloads[0]["entries"];
    EXPECT_NE(entries.find("{ \"name\":\"Bob \\\"the\\\" \\\\B\" , \"score\":0 , \"rank\":2 }"), std::string::npos)
        << entries;
    // 64 words: 256 bytes, 344 base64 characters.
    const size_t data = entries.find("\"data\":\"");
    ASSERT_NE(data, std::string::npos);
    const size_t end = entries.find('"', data + 8);
    EXPECT_EQ(end - (data + 8), 344u);
    EXPECT_EQ(entries.substr(data + 8, 8), "AAECAwQF");
    Buffer_Delete(buffer);
}

TEST_F(SteamLeaderboards, FindsThatFailOnTheWayAreRetried) {
    SteamLocal_FailNextCallResults(1);
    R("steam_upload_score", {T("Retry"), N(1)});
    R("steam_create_leaderboard", {T("Retry"), N(1), N(1)});
    const std::string log = Logged([&] { FramesFor("", 2); });
    EXPECT_NE(log.find("IO Error finding leaderboard \"Retry\" - retrying\n"), std::string::npos);
}

TEST_F(SteamLeaderboards, NotLoggedOnRefusesEveryLeaderboardCall) {
    Stop();
    WriteText(ServiceFolder() + "user.txt", "user\t77\tMe\t0\n");
    Start();
    std::string log = Logged([&] {
        EXPECT_EQ(R("steam_create_leaderboard", {T("B"), N(1), N(1)}), 0);
        EXPECT_EQ(R("steam_upload_score", {T("B"), N(1)}), -1);
        EXPECT_EQ(R("steam_download_scores", {T("B"), N(1), N(2)}), -1);
    });
    EXPECT_NE(log.find("Create leaderboard failed: must be logged on\n"), std::string::npos);
    EXPECT_NE(log.find("Upload score failed: must be logged on\n"), std::string::npos);
    EXPECT_NE(log.find("Download scores failed: must be logged on\n"), std::string::npos);
}

}  // namespace
