// tests/runner/runner_hooks_test.cpp: the lower layers' sound hooks as the runner fills them, under
// each audio engine.
#include "runner/runner_hooks.h"

#include "resources/chunk_readers.h"
#include "resources/sprites/skeleton_sprite.h"
#include "room/sound_hooks.h"
#include "room/sound_resource_builtins.h"
#include "sound/audio_flags.h"
#include "sound/legacy_sound_table.h"
#include "tests/core/builtin_call.h"
#include "tests/core/fatal_capture.h"
#include "tests/runner/console_log.h"

namespace {

// Runs the sound built-ins and the room's sound hooks against an emptied legacy table, once under
// each audio engine. Set-up installs the hooks before a test picks its engine, so one installation
// has to serve both values of the flag. Built-ins are judged by the result they leave, hooks by
// the fatal message they record.
class RunnerSoundHooks : public FatalCapture {
protected:
    void SetUp() override {
        FatalCapture::SetUp();
        savedNew_ = NewAudioEngine;
        savedDisabled_ = AudioDisabled;
        AudioDisabled = false;
        Sound_ResetTable();
        Runner_InstallHooks();
    }
    void TearDown() override {
        NewAudioEngine = savedNew_;
        AudioDisabled = savedDisabled_;
        // The hooks go back to a default-constructed set, not to saved values as the two flags do.
        Room_SoundHooks = RoomSoundHooks();
        FatalCapture::TearDown();
    }
    // The routine's result on sound 0, prepared as 7 so that "no result" shows.
    static double Run(BuiltinRoutine routine) {
        RValue result, sound;
        RValue_SetReal(&result, 7);
        RValue_SetReal(&sound, 0);
        routine(&result, nullptr, nullptr, 1, &sound);
        return result.real;
    }

private:
    bool savedNew_ = false, savedDisabled_ = false;
};

TEST_F(RunnerSoundHooks, UnderTheNewEngineTheLegacyRowsAnswerAsForAnEmptyTable) {
    NewAudioEngine = true;
    EXPECT_EQ(Run(F_SoundExists), 0);
    EXPECT_EQ(Run(F_SoundGetKind), -1);
    EXPECT_EQ(Run(F_SoundGetPreload), 0);
    EXPECT_EQ(Run(F_SoundDelete), 7);  // returns at once
    EXPECT_EQ(TakeFatal(), "");
}

TEST_F(RunnerSoundHooks, WithoutItTheLegacyTableAnswersAndActions) {
    NewAudioEngine = false;
    EXPECT_EQ(Run(F_SoundExists), 0);
    // The prepared 7 becomes 0 here, so unlike under the new engine the routine does write a
    // result.
    EXPECT_EQ(Run(F_SoundDelete), 0);
    EXPECT_EQ(TakeFatal(), "Trying to delete non-existing sound.");
    Room_SoundHooks.playSound(0, false);
    EXPECT_EQ(TakeFatal(), "Trying to play non-existing sound.");
    Room_SoundHooks.stopSound(0);
    EXPECT_EQ(TakeFatal(), "Trying to stop non-existing sound.");
    EXPECT_FALSE(Room_SoundHooks.isPlaying(0));
    // "-noaudio" keeps the actions quiet.
    AudioDisabled = true;
    Room_SoundHooks.playSound(0, false);
    // Taking a message also clears it, so the empty text covers both isPlaying above and the muted
    // play.
    EXPECT_EQ(TakeFatal(), "");
}

}  // namespace

namespace {

// A skeleton that fails to load says why on the debug console.
TEST(RunnerHooks, SkeletonRuntimeErrorsReachTheDebugConsole) {
    Runner_InstallHooks();
    DebugConsoleLog log;
    CSkeletonSpriteData data;
    const char bad[] = "not json";
    // The size leaves out the terminating zero: 9 - 1 = 8 bytes are parsed.
    EXPECT_FALSE(data.FromChunk(reinterpret_cast<const uint8_t*>(bad), sizeof bad - 1, 0, 0, 0, 0));
    EXPECT_NE(log.Take().find("Spine Error:"), std::string::npos);
}

}  // namespace
