// tests/sound/sound_builtins_test.cpp: the sound family's registration order, its rows under "-noaudio", the
// audio overlay switches and the CD command texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/error_report.h"
#include "host/audio/mci_stand_in.h"
#include "sound/audio_flags.h"
#include "sound/sound_builtins.h"
#include "tests/core/builtin_call.h"
#include "world/misc_functions.h"

namespace {

// Checks the sound built-ins by calling them by name and comparing the result, the error text, the
// overlay flags or the CD command log. Each test starts from an emptied registry holding just what
// RegisterSoundFunctions adds. CallPrepared puts a known value in the result first, so a call that
// leaves it alone can be told from one that answers. The CD tests add a scripted responder on top.
// The switches are globals, so the tests that change them put them back.
class SoundFamily : public ::testing::Test {
protected:
    // The registry is emptied first so that the ids start at 0, which the table of ids below
    // relies on.
    void SetUp() override {
        Builtin_FreeAll();
        RegisterSoundFunctions();
    }
    void TearDown() override { Builtin_FreeAll(); }
};

TEST_F(SoundFamily, RegistersItsNamesInTheirFixedOrder) {
    // Stops the test on a wrong count, since a row added or dropped in the middle would shift the
    // later ids and fail the table row by row.
    ASSERT_EQ(Builtin_Count(), 135);
    struct Row {
        int id;
        const char* name;
        int argc;
        int flag;
    };
    // The sub-families' boundaries, both flag kinds, and every name the puzzle links.
    const Row rows[] = {
        {0, "sound_play", 1, 0},           {5, "sound_volume", 2, 0},
        {10, "sound_set_search_directory", 1, 0}, {11, "sound_effect_set", 2, 1},
        {22, "sound_3d_set_sound_cone", 7, 1}, {23, "cd_init", 0, 1},
        {40, "cd_close_door", 0, 1},       {41, "MCI_command", 1, 1},
        {42, "audio_listener_position", 3, 1}, {50, "audio_play_sound", 3, 1},
        {52, "audio_play_sound_at", 9, 1}, {54, "audio_stop_sound", 1, 1},
        {59, "audio_is_playing", 1, 1},    {69, "audio_play_music", 2, 0},
        {77, "audio_stop_all", 0, 1},      {98, "audio_group_load", 1, 0},
        {114, "audio_sound_get_listener_mask", 1, 1}, {121, "audio_get_listener_count", 0, 1},
        {122, "audio_create_sync_group", 1, 0}, {134, "audio_debug", 1, 0},
        // Both read one argument.
        {108, "audio_free_play_queue", 1, 0}, {120, "audio_get_listener_info", 1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        // No row expects -2, so a lookup that fills in nothing can't pass by chance.
        int argc = -2, flag = -2;
        Builtin_GetInfo(r.id, &name, &routine, &argc, &flag);
        EXPECT_STREQ(name, r.name);
        EXPECT_EQ(argc, r.argc);
        EXPECT_EQ(flag, r.flag);
        EXPECT_NE(routine, nullptr);
    }
    // A set drops duplicates, so 135 names left over from 135 rows means that no name is
    // registered twice.
    std::set<std::string> names;
    for (int id = 0; id < Builtin_Count(); ++id) names.insert(Builtin_Record(id)->name);
    EXPECT_EQ(names.size(), 135u);
}

using builtin_test::CallPrepared;

TEST_F(SoundFamily, NoAudioLeavesEveryResultAsTheCallerPreparedIt) {
    AudioDisabled = true;
    const char* names[] = {"audio_play_sound", "audio_is_playing", "audio_exists", "audio_get_type",
                           "audio_get_name", "audio_sound_length", "audio_group_load", "audio_group_is_loaded",
                           "audio_group_name", "audio_system", "audio_music_is_playing", "audio_sync_group_is_playing",
                           "sound_isplaying", "audio_sound_get_track_position"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The 7.0 stands for whatever the caller had in the result; a row that wrote its own 0 or
        // -1 would show up here.
        RValue result = CallPrepared(name, 7.0, {builtin_test::Real(0), builtin_test::Real(1), builtin_test::Real(0)});
        ASSERT_EQ(result.Kind(), kKindNumber);
        EXPECT_EQ(result.real, 7.0);
    }
    AudioDisabled = false;
}

// The mixer lists no capture device: nothing can record, and stopping still answers under "-noaudio".
TEST_F(SoundFamily, NoRecorderCanStart) {
    EXPECT_EQ(CallPrepared("audio_get_recorder_count", 7.0, {}).real, 0.0);
    for (const double device : {-1.0, 0.0, 1.0}) {
        EXPECT_EQ(CallPrepared("audio_start_recording", 7.0, {builtin_test::Real(device)}).real, -1.0);
        EXPECT_EQ(CallPrepared("audio_get_recorder_info", 7.0, {builtin_test::Real(device)}).real, -1.0);
    }
    AudioDisabled = true;
    EXPECT_EQ(CallPrepared("audio_stop_recording", 7.0, {builtin_test::Real(0)}).real, -1.0);
    AudioDisabled = false;
}

TEST_F(SoundFamily, DeprecatedMusicAnswersNothingAndEachOverlayReplacesTheWord) {
    EXPECT_EQ(CallPrepared("audio_music_is_playing", 7.0, {}).real, 0.0);
    EXPECT_EQ(CallPrepared("audio_play_music", 7.0, {builtin_test::Real(1), builtin_test::Real(1)}).real, 7.0);
    // Starts with a bit that neither call uses: its absence from 0x20 afterwards shows that the
    // word is replaced, not added to. An argument of 0 still switches the overlay on, and -1
    // clears the word.
    DebugOverlay_Flags = 0x4;
    CallPrepared("audio_sync_group_debug", 0, {builtin_test::Real(0)});
    EXPECT_EQ(DebugOverlay_Flags, 0x20u);
    CallPrepared("audio_debug", 0, {builtin_test::Real(1)});
    EXPECT_EQ(DebugOverlay_Flags, 0x10u);
    CallPrepared("audio_sync_group_debug", 0, {builtin_test::Real(-1)});
    EXPECT_EQ(DebugOverlay_Flags, 0u);
}

// No legacy sound ever exists: under the new engine only the 3D hooks still look for one.
TEST_F(SoundFamily, LegacySoundsAreSilentUnderTheNewEngineExceptThe3dHooks) {
    // Copies the text before resetting the error state, so that the next case can't see this one's
    // error.
    auto lastError = [] {
        std::string text = ErrorState.lastError && ErrorState.lastError->text ? ErrorState.lastError->text : "";
        Error_ResetState();
        return text;
    };
    struct Case {
        bool newEngine;
        const char* name;
        bool reports;
    };
    const Case cases[] = {
        {true, "sound_play", false},
        {true, "sound_3d_set_sound_position", true},
        {false, "sound_play", true},
        {false, "sound_stop_all", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewAudioEngine = c.newEngine;
        // Clears anything left from before the case, or an older report could be taken for this
        // call's.
        Error_ResetState();
        CallPrepared(c.name, 0, {builtin_test::Real(0), builtin_test::Real(1), builtin_test::Real(2), builtin_test::Real(3)});
        EXPECT_EQ(lastError().find("Sound does not exist.") != std::string::npos, c.reports);
    }
    NewAudioEngine = false;
    EXPECT_EQ(CallPrepared("sound_isplaying", 7.0, {builtin_test::Real(0)}).real, 0.0);
}

// A ten-track CD, stopped on track 4 unless a test says it plays.
bool CdPlaying = false;
// Answers by exact command text. Any other command succeeds with an empty reply, so open, set and
// play need no entries here.
int32_t TenTrackCd(const char* command, char* reply, uint32_t replySize) {
    const char* answer = "";
    if (std::strcmp(command, "status cdaudio media present") == 0) answer = "true";
    if (std::strcmp(command, "status cdaudio number of tracks") == 0) answer = "10";
    if (std::strcmp(command, "status cdaudio mode") == 0) answer = CdPlaying ? "playing" : "stopped";
    if (std::strcmp(command, "status cdaudio position") == 0) answer = "04:01:00:00";
    std::snprintf(reply, replySize, "%s", answer);
    return 0;
}

class CdAudio : public SoundFamily {
protected:
    void SetUp() override {
        SoundFamily::SetUp();
        Host_MciClearCommands();
        CdPlaying = false;
    }
    // The responder and the log outlive a test, so both are reset; a responder left in place would
    // give the test without a media device a CD to find.
    void TearDown() override {
        Host_MciSetResponder(nullptr);
        Host_MciClearCommands();
        SoundFamily::TearDown();
    }
    // The commands after the presence check, which opens the CD and asks for media first.
    std::vector<std::string> SentAfterPresence() const {
        const std::vector<std::string>& sent = Host_MciCommands();
        EXPECT_GE(sent.size(), 2u);
        return {sent.begin() + 2, sent.end()};
    }
};

TEST_F(CdAudio, PlayCommandsFollowTheTrackRange) {
    Host_MciSetResponder(TenTrackCd);
    struct Case {
        int first, last;
        const char* play;  // null: nothing is played
    };
    // A first track of 0 becomes 1, and a last track beyond the tenth leaves the end open. Playing
    // 2 to 5 names track 6, because the end position is the start of that track. A reversed range
    // stops after the time format is set.
    const Case cases[] = {
        {0, 99, "play cdaudio from 1"},
        {2, 5, "play cdaudio from 2 to 6"},
        {3, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        // The log grows with each command, so it is emptied for the expected list to match this
        // case alone.
        Host_MciClearCommands();
        CallPrepared("cd_play", 0, {builtin_test::Real(c.first), builtin_test::Real(c.last)});
        std::vector<std::string> want{"set cdaudio time format tmsf wait"};
        if (c.play) {
            // The track count asks again whether a CD is there.
            want.insert(want.end(), {"open cdaudio", "open cdaudio", "status cdaudio media present",
                                     "status cdaudio number of tracks", c.play});
        }
        EXPECT_EQ(SentAfterPresence(), want);
    }
}

TEST_F(CdAudio, TrackPositionTextWhilePlaying) {
    Host_MciSetResponder(TenTrackCd);
    CdPlaying = true;
    // 125500 is in milliseconds: 125 whole seconds make 2 minutes 5 seconds, and the half second
    // is dropped. Track 4 comes from the responder's position reply.
    CallPrepared("cd_set_track_position", 0, {builtin_test::Real(125500)});
    const std::vector<std::string>& sent = Host_MciCommands();
    // An ASSERT, because with fewer than two commands the index size() - 2 would wrap round.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2], "play cdaudio from 4:2:5");
    EXPECT_EQ(sent.back(), "set cdaudio time format tmsf");
    EXPECT_EQ(CallPrepared("cd_paused", 7.0, {}).real, 0.0);
    CdPlaying = false;
    EXPECT_EQ(CallPrepared("cd_paused", 7.0, {}).real, 1.0);  // stopped counts as paused
}

TEST_F(CdAudio, WithoutAMediaDeviceEveryCommandFailsAndIsRecorded) {
    for (const char* query : {"cd_present", "cd_number", "cd_length", "cd_position", "cd_track"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(CallPrepared(query, 7.0, {}).real, 0.0);
    }
    Host_MciClearCommands();
    CallPrepared("cd_play", 7.0, {builtin_test::Real(0), builtin_test::Real(99)});
    // The log ends at the media question, so cd_play gives up there without setting a time format
    // or asking for the track count.
    EXPECT_EQ(Host_MciCommands(), (std::vector<std::string>{"open cdaudio", "status cdaudio media present"}));

    RValue text = builtin_test::Text("status cdaudio mode");
    RValue reply = CallPrepared("MCI_command", 7.0, {text});
    EXPECT_STREQ(RValue_StringText(&reply), "");
    EXPECT_EQ(Host_MciCommands().back(), "status cdaudio mode");
    // Starts out non-empty so that the check below proves a failed send clears the reply.
    char buffer[8] = "x";
    EXPECT_NE(Host_MciSendString("open cdaudio", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_STRNE(Host_MciErrorText(kMciNoDevice), "");
    RValue_Free(&reply);
    RValue_Free(&text);
}

}  // namespace
