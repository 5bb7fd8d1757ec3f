// tests/room/sound_resource_builtins_test.cpp: the resource family's sound rows and the sound
// replacement and CD actions, over fake audio hooks.
#include "room/sound_resource_builtins.h"

#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "room/action_builtins.h"
#include "room/sound_hooks.h"
#include "tests/core/builtin_call.h"
#include "tests/library/temp_root.h"

namespace {

using builtin_test::Real;
using builtin_test::Text;

// One legacy sound at index 0 (kind 1, preloaded); every call to the table is logged.
std::vector<std::string> Log;

// Fixture that puts fakes in the global hook table before each test. Individual tests replace
// single hooks afterwards.
class SoundResourceBuiltins : public TempRoot {
protected:
    void SetUp() override {
        TempRoot::SetUp();
        Log.clear();
        // Only sound 0 is found. For another index the outputs stay unwritten, so a caller must
        // look at the return value before it uses them.
        Room_SoundHooks.legacyRecord = [](int32_t sound, int32_t* kind, bool* preload) {
            if (sound != 0) return false;
            *kind = 1;
            *preload = true;
            return true;
        };
        // True lets the legacy members act; one test below turns it to false.
        Room_SoundHooks.legacyMembersAct = [] { return true; };
        Room_SoundHooks.setLegacyLoaded = [](int32_t sound, bool loaded) {
            Log.push_back((loaded ? "load " : "unload ") + std::to_string(sound));
        };
        // The returned index 4 differs from the arguments passed in the tests, so a result of 4
        // can only come from this hook.
        Room_SoundHooks.addLegacy = [](const char* file, int32_t kind, bool preload) {
            Log.push_back("add " + std::string(file) + " " + std::to_string(kind) + " " + std::to_string(preload));
            return 4;
        };
        // The preload flag is logged as 0 or 1, because std::to_string takes a bool as an int.
        Room_SoundHooks.replaceLegacy = [](int32_t sound, const char* file, int32_t kind, bool preload) {
            Log.push_back("replace " + std::to_string(sound) + " " + file + " " + std::to_string(kind) + " " +
                          std::to_string(preload));
            return true;
        };
        Room_SoundHooks.deleteLegacy = [](int32_t sound) {
            Log.push_back("delete " + std::to_string(sound));
            return true;
        };
    }
    void TearDown() override {
        // The hooks are global, so a fresh table is assigned to keep these fakes out of later
        // tests.
        Room_SoundHooks = RoomSoundHooks();
        TempRoot::TearDown();
    }

    // The routine's result, prepared as 7 so that "no result" shows.
    static double Run(BuiltinRoutine routine, std::vector<RValue> args) {
        RValue result;
        RValue_SetReal(&result, 7);
        routine(&result, nullptr, nullptr, int(args.size()), args.data());
        // Text arguments hold strings, and they are released only after the routine has finished
        // with them.
        for (RValue& a : args) RValue_FreeIfNeeded(&a);
        return result.real;
    }
};

TEST_F(SoundResourceBuiltins, LegacyMembersActOnTheTableAndReportAMissingSound) {
    struct Case {
        const char* what;
        BuiltinRoutine routine;
        std::vector<double> numbers;  // after a file name argument where `file` is set
        const char* file;
        double result;
        const char* logged;  // null: the table was not touched
        const char* report;
    };
    // Sound 0 exists and sound 5 does not. A result of 7 means the routine wrote none, as with
    // discard and restore. For "add", the file and the numbers 2 and 1 are logged as "add b.wav 2
    // 1", and the hook's 4 comes back.
    const Case cases[] = {
        {"kind", F_SoundGetKind, {0}, nullptr, 1, nullptr, ""},
        {"kind of a missing sound", F_SoundGetKind, {5}, nullptr, -1, nullptr, ""},
        {"preload", F_SoundGetPreload, {0}, nullptr, 1, nullptr, ""},
        {"preload of a missing sound", F_SoundGetPreload, {5}, nullptr, 0, nullptr, ""},
        {"discard", F_SoundDiscard, {0}, nullptr, 7, "unload 0", ""},
        {"restore", F_SoundRestore, {0}, nullptr, 7, "load 0", ""},
        {"add", F_SoundAdd, {2, 1}, "b.wav", 4, "add b.wav 2 1", ""},
        {"delete", F_SoundDelete, {0}, nullptr, 1, "delete 0", ""},
        {"delete of a missing sound", F_SoundDelete, {5}, nullptr, 0, nullptr, "Trying to delete non-existing sound."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row is compared with the complete log, so entries of the row before must be gone.
        Log.clear();
        std::vector<RValue> args;
        // The file name goes in front of the numbers, which is the argument order of F_SoundAdd.
        if (c.file) args.push_back(Text(c.file));
        for (double n : c.numbers) args.push_back(Real(n));
        EXPECT_EQ(Run(c.routine, std::move(args)), c.result);
        EXPECT_EQ(Log, c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
        EXPECT_EQ(TakeFatal(), c.report);
    }
    // Replacing names the sound first: a missing one is not replaced and gives 0.
    EXPECT_EQ(Run(F_SoundReplace, {Real(0), Text("c.wav"), Real(3), Real(0)}), 1);
    EXPECT_EQ(Run(F_SoundReplace, {Real(5), Text("c.wav"), Real(3), Real(0)}), 0);
    // The last row of the loop left the log empty, so the single entry is from sound 0; the call
    // for sound 5 never reached the hook.
    EXPECT_EQ(Log, (std::vector<std::string>{"replace 0 c.wav 3 0"}));
}

TEST_F(SoundResourceBuiltins, WithTheNewEngineOnTheMembersReturnAtOnce) {
    Room_SoundHooks.legacyMembersAct = [] { return false; };
    // With nothing in the table the two queries give their answers for a missing sound, -1 and 0,
    // while the other members leave the prepared 7.
    Room_SoundHooks.legacyRecord = RoomSoundHooks().legacyRecord;  // the legacy table is empty
    EXPECT_EQ(Run(F_SoundGetKind, {Real(0)}), -1);
    EXPECT_EQ(Run(F_SoundGetPreload, {Real(0)}), 0);
    EXPECT_EQ(Run(F_SoundDiscard, {Real(0)}), 7);
    EXPECT_EQ(Run(F_SoundRestore, {Real(0)}), 7);
    EXPECT_EQ(Run(F_SoundAdd, {Text("a.wav"), Real(0), Real(1)}), 7);
    EXPECT_EQ(Run(F_SoundReplace, {Real(0), Text("a.wav"), Real(0), Real(1)}), 7);
    EXPECT_EQ(Run(F_SoundDelete, {Real(0)}), 7);
    EXPECT_TRUE(Log.empty());
    // Deleting a missing sound is normally reported. No message here shows that the engine check
    // comes before the look-up.
    EXPECT_EQ(TakeFatal(), "");
}

TEST_F(SoundResourceBuiltins, QueriesAskTheEngineThatIsOn) {
    // Sound 2 is the only one these fakes know, so 3 stands for a missing sound in both queries.
    Room_SoundHooks.exists = [](int32_t sound) { return sound == 2; };
    Room_SoundHooks.name = [](int32_t sound) { return sound == 2 ? "snd_chop" : "<undefined>"; };
    EXPECT_EQ(Run(F_SoundExists, {Real(2)}), 1);
    EXPECT_EQ(Run(F_SoundExists, {Real(3)}), 0);
    for (int32_t sound : {2, 3}) {
        // Run hands back only a number, so the routine is called directly here to get at its
        // string result.
        RValue args[1];
        RValue_SetReal(&args[0], sound);
        RValue result;
        RValue_SetUndefined(&result);
        F_SoundGetName(&result, nullptr, nullptr, 1, args);
        // The kind is asserted before the text is read, since the text is only meaningful for a
        // string.
        ASSERT_EQ(result.Kind(), kKindString);
        EXPECT_STREQ(RValue_StringText(&result), sound == 2 ? "snd_chop" : "<undefined>");
        RValue_FreeIfNeeded(&result);
    }
}

TEST_F(SoundResourceBuiltins, ReplacingASoundKeepsItsKindAndPreloadFlag) {
    // The file is written to the save directory so that the bare name "new.wav" resolves to it;
    // "missing.wav" is never created.
    WriteText(Save() + "new.wav", "RIFF");
    struct Case {
        double sound;
        const char* file;
        const char* report;
        const char* logged;
    };
    // The first two rows each fail one check, the sound and then the file, and neither reaches the
    // hook. In the last row the action passes only an index and a file, so the logged "1 1" is the
    // kind and preload flag from legacyRecord.
    const Case cases[] = {
        {5, "new.wav", "Trying to replace non-existing resource.", nullptr},
        {0, "missing.wav", "File does not exist.", nullptr},
        {0, "new.wav", "", "replace 0 new.wav 1 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Log.clear();
        Run(F_ActionReplaceSound, {Real(c.sound), Text(c.file)});
        EXPECT_EQ(TakeFatal(), c.report);
        EXPECT_EQ(Log, c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
    }
}

TEST_F(SoundResourceBuiltins, CdActionsGoToTheCd) {
    Room_SoundHooks.cdPlay = [](int32_t first, int32_t last) { Log.push_back("play " + std::to_string(first) + " " + std::to_string(last)); };
    Room_SoundHooks.cdStop = [] { Log.push_back("stop"); };
    Room_SoundHooks.cdPause = [] { Log.push_back("pause"); };
    Room_SoundHooks.cdResume = [] { Log.push_back("resume"); };
    Room_SoundHooks.cdPresent = [] { return true; };
    Room_SoundHooks.cdPlaying = [] { return false; };
    // The registry is emptied first, so the names called below come from RegisterActionFunctions.
    Builtin_FreeAll();
    RegisterActionFunctions();
    // Calls go through the registered name, which tests the registration along with the routine.
    // The result starts as 7 here too.
    const auto action = [](const char* name, std::vector<RValue> args) {
        return builtin_test::CallPrepared(name, 7, std::move(args)).real;
    };
    action("action_cd_play", {Real(2), Real(4)});
    action("action_cd_play", {Real(2)});  // too few arguments: nothing
    action("action_cd_stop", {});
    action("action_cd_pause", {});
    action("action_cd_resume", {});
    // There is one "play" entry for two calls: the call with a single argument adds none.
    EXPECT_EQ(Log, (std::vector<std::string>{"play 2 4", "stop", "pause", "resume"}));
    // The two hooks answer differently, so names bound to the wrong hook would be noticed.
    EXPECT_EQ(action("action_cd_present", {}), 1);
    EXPECT_EQ(action("action_cd_playing", {}), 0);
    // The registry is global and is left empty for whichever test runs next.
    Builtin_FreeAll();
}

}  // namespace
