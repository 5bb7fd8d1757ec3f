// tests/runner/hostile_game_process_test.cpp: games that push the runner at its limits from script code, played by the runner program for real frames: they end with their error, never a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/game_header.h"
#include "host/system/system_info.h"
#include "tests/fixtures/game_code.h"
#include "tests/fixtures/game_play.h"
#include "tests/fixtures/process_run.h"
#include "tools/packer/formwriter.h"

namespace {

constexpr auto Say = GamePlay_Say;

std::vector<std::string> Lines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

bool Said(const ProcessRun& r, const std::string& line) {
    for (const std::string& l : Lines(r.out))
        if (l == line) return true;
    return false;
}

ProcessRun Play(const FormWriter& game, const char* name) {
    char pattern[] = "/tmp/hostilegameXXXXXX";
    EXPECT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = std::string(pattern) + "/";
    const std::string path = folder + name + ".win";
    const std::vector<uint8_t> bytes = game.Build();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    ProcessRun r = ProcessRun_Start(RUNNER_EXECUTABLE, {"-game", path}, folder, std::chrono::seconds(120));
    std::system(("rm -rf '" + folder + "'").c_str());
    return r;
}

// One object whose instance in the first room runs `create` and then `step` each frame.
FormWriter OneObjectGame(const std::string& create, const std::string& step, bool scriptObjects) {
    FormWriter game;
    if (scriptObjects) game.header.infoFlags |= kHeaderFlagScriptObjects;
    auto& s = game.stringTable;
    game.codes.push_back(GameCode("gml_Object_hero_Create_0", create, &s));
    game.codes.push_back(GameCode("gml_Object_hero_Step_0", step, &s));
    FormObject hero;
    hero.name = "hero";
    hero.events = {{0, 0, 0}, {3, 0, 1}};
    game.objects = {hero};
    FormRoom room;
    room.name = "rm_first";
    room.instances = {FormRoomInstance{}};
    room.instances[0].id = 100001;
    game.rooms = {room};
    game.header.roomOrder = {0};
    game.header.lastInstanceId = 100001;
    return game;
}

const char* kSayAndEnd = R"(
    push.s "end"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    call.i game_end 0
    popz.v
)";

// The property "length" that every Array gets is the first name a game adds while it runs; with one
// declared instance variable it must not land on the slot that holds the Array's elements.
TEST(HostileGameProcess, ArrayLiteralsWithOneDeclaredInstanceVariable) {
    const ProcessRun r = Play(OneObjectGame(R"(
        pushi 5
        pop.v.i self.hp
        call.i @@NewArray@@ 0
        popz.v
        pushi 3
        conv.i.v
        pushi 4
        conv.i.v
        call.i @@NewArray@@ 2
        call.i string 1
        call.i show_debug_message 1
        popz.v
        push.v self.hp
        call.i string 1
        call.i show_debug_message 1
        popz.v
    )", kSayAndEnd, true), "literal");
    EXPECT_EQ(r.signal, 0) << r.out << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    std::vector<std::string> said;
    for (const std::string& l : Lines(r.out))
        if (l == "4,3" || l == "5" || l == "end") said.push_back(l);
    EXPECT_EQ(said, (std::vector<std::string>{"4,3", "5", "end"})) << r.out << r.err;
}

// The hero's Create event deletes the hero's own definition, the code that is running, and goes on
// with more of that code; a watcher then sees it gone and ends the game.
FormWriter SelfDeletingGame(const std::string& heroObject) {
    FormWriter game;
    auto& s = game.stringTable;
    game.codes.push_back(GameCode("gml_Object_hero_Create_0",
                                  Say("before ", "push.s \"x\"\nconv.s.v\n") +
                                      Say("deleted ", heroObject + "call.i object_delete 1\n") +
                                      Say("after ", "pushi 1\npushi 2\nadd.i.i\nconv.i.v\n"),
                                  &s));
    game.codes.push_back(GameCode("gml_Object_watcher_Step_0",
                                  "push.v self.steps\npushi 1\nadd.i.v\npop.v.v self.steps\n"
                                  "push.v self.steps\npushi 2\nset.i.v eq\nbf done\n" +
                                      Say("exists ", "pushi 0\nconv.i.v\ncall.i object_exists 1\n") + kSayAndEnd +
                                      "done:\n",
                                  &s));
    game.codes.push_back(GameCode("gml_Object_watcher_Create_0", "pushi 0\npop.v.i self.steps\n", &s));
    FormObject hero, watcher;
    hero.name = "hero";
    hero.events = {{0, 0, 0}};
    watcher.name = "watcher";
    watcher.events = {{0, 0, 2}, {3, 0, 1}};
    game.objects = {hero, watcher};
    FormRoom room;
    room.name = "rm_first";
    room.instances = {FormRoomInstance{}, FormRoomInstance{}};
    room.instances[0].id = 100001;
    room.instances[0].object = 1;
    room.instances[1].id = 100002;
    game.rooms = {room};
    game.header.roomOrder = {0};
    game.header.lastInstanceId = 100002;
    return game;
}

// Deleting a definition keeps its running code alive until the code is done: the rest of the event
// runs, the game goes on without the object and ends cleanly.
TEST(HostileGameProcess, DeletingTheObjectWhoseCodeRunsLetsTheCodeFinish) {
    const struct {
        const char* what;
        const char* object;
    } cases[] = {
        {"by index", "pushi 0\nconv.i.v\n"},
        {"by name", "push.s \"hero\"\nconv.s.v\ncall.i asset_get_index 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessRun r = Play(SelfDeletingGame(c.object), "selfdelete");
        EXPECT_EQ(r.signal, 0) << r.out << r.err;
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
        std::vector<std::string> said;
        for (const std::string& l : Lines(r.out))
            if (l.rfind("before", 0) == 0 || l.rfind("deleted", 0) == 0 || l.rfind("after", 0) == 0 ||
                l.rfind("exists", 0) == 0 || l == "end")
                said.push_back(l);
        EXPECT_EQ(said, (std::vector<std::string>{"before x", "deleted 1", "after 3", "exists 0", "end"}))
            << r.out << r.err;
    }
}

// Leaves in self.deep an array nested `depth` deep: each level holds the one before as its only element.
std::string NestArrays(int depth) {
    return R"(
        pushi 0
        conv.i.v
        pop.v.v self.deep
        pushi 0
        pop.v.i self.n
    nest:
        push.v self.n
        push.i )" + std::to_string(depth) + R"(
        set.i.v lt
        bf nested
        pushi 1
        conv.i.v
        call.i array_create 1
        pop.v.v self.box
        push.v self.deep
        pushi 0
        conv.i.v
        push.v self.box
        call.i array_set 3
        popz.v
        push.v self.box
        pop.v.v self.deep
        push.v self.n
        pushi 1
        add.i.v
        pop.v.v self.n
        b nest
    nested:
    )";
}

// An array nested 100,000 deep prints and encodes cut at a depth bound that is reported, not on a
// stack that runs out; the game goes on and frees it when it ends.
TEST(HostileGameProcess, AnArrayNestedDeepPrintsAndEncodesWithAReportedCut) {
    const ProcessRun r = Play(OneObjectGame(NestArrays(100000) +
                                                Say("length ", "push.v self.deep\ncall.i string 1\ncall.i string_length 1\n") +
                                                "push.v self.deep\ncall.i show_debug_message 1\npopz.v\n"
                                                "call.i ds_map_create 0\npop.v.v self.map\npush.v self.deep\n"
                                                "push.s \"a\"\nconv.s.v\npush.v self.map\ncall.i ds_map_add 3\npopz.v\n" +
                                                Say("json ", "push.v self.map\ncall.i json_encode 1\ncall.i string_length 1\n"),
                                            kSayAndEnd, false),
                              "deep");
    const std::string all = r.out + r.err;
    EXPECT_EQ(r.signal, 0) << all.substr(0, 4000);
    EXPECT_EQ(r.status, 0) << all.substr(0, 4000);
    // Each level below the cut prints as "{ { " and " },  }", the cut one as "{  }".
    EXPECT_TRUE(Said(r, "length " + std::to_string(512 * 10 + 4))) << all.substr(0, 4000);
    EXPECT_TRUE(Said(r, "end")) << all.substr(0, 4000);
    EXPECT_NE(all.find("Value text :: values nested deeper than 512 levels are cut"), std::string::npos);
    EXPECT_NE(all.find("json_encode :: values nested deeper than 512 levels are left out"), std::string::npos);
}

// Pushes an int32 argument (the arguments go on the stack last one first).
std::string Int(int64_t n) { return "push.i " + std::to_string(n) + "\nconv.i.v\n"; }
std::string Text(const char* t) { return std::string("push.s \"") + t + "\"\nconv.s.v\n"; }

// Built-ins called with arguments at the ends of their ranges. Each game runs its call from a
// Create event and then says "done"; a case ends as the built-in's own rules say: its result, its
// error report, or nothing at all, never a crash or an overflow the sanitizers see.
TEST(HostileGameProcess, HostileArgumentsEndInResultsOrReports) {
    const int64_t kMax = 2147483647, kMin = -2147483648LL;
    struct Case {
        const char* what;
        std::string code;
        std::string line;   // a line the game must say ("" none)
        std::string error;  // a report it must show ("" none)
        bool goesOn;        // the game reaches "done"
    };
    const std::string nest2 = "pushi 2\nconv.i.v\ncall.i array_create 1\npop.v.v self.small\n";
    std::vector<Case> cases = {
        {"string_repeat past the longest text", Say("repeat ", Int(1073741825) + Text("ab") + "call.i string_repeat 2\ncall.i string_length 1\n"),
         "", "string_repeat :: result of 2147483650 bytes is longer than a string can be", false},
        {"string_repeat within it", Say("repeat ", Int(3) + Text("ab") + "call.i string_repeat 2\n"), "repeat ababab", "", true},
        {"array_copy of a long run from a short array",
         nest2 + "pushi 0\nconv.i.v\ncall.i array_create 1\npop.v.v self.copy\n" + Int(kMax) + Int(0) +
             "push.v self.small\n" + Int(0) + "push.v self.copy\ncall.i array_copy 5\npopz.v\n" +
             Say("copied ", "push.v self.copy\ncall.i array_length_1d 1\n"),
         "copied 2", "", true},
        {"array_copy from before the source's start",
         nest2 + "pushi 0\nconv.i.v\ncall.i array_create 1\npop.v.v self.copy\n" + Int(kMax) + Int(kMin) +
             "push.v self.small\n" + Int(5) + "push.v self.copy\ncall.i array_copy 5\npopz.v\n" +
             Say("copied ", "push.v self.copy\ncall.i array_length_1d 1\n"),
         "copied 0", "", true},
        {"virtual_key_add at the far corner",
         Say("key ", Int(65) + Int(kMax) + Int(kMax) + Int(kMax) + Int(kMax) + "call.i virtual_key_add 5\n"), "key 1", "", true},
        {"virtual_key_delete of the lowest id", Int(kMin) + "call.i virtual_key_delete 1\npopz.v\n", "",
         "Illegal virtual key handle", true},
        {"audio_channel_num of the most", Int(kMax) + "call.i audio_channel_num 1\npopz.v\n", "", "", true},
        {"event_user past every event", Int(kMax) + "call.i event_user 1\npopz.v\n", "", "", true},
        {"window_mouse_set far off", Int(kMax) + Int(kMax) + "call.i window_mouse_set 2\npopz.v\n", "", "", true},
        {"display_mouse_set far off", Int(kMin) + Int(kMin) + "call.i display_mouse_set 2\npopz.v\n", "", "", true},
        {"@@script_ref@@ of the lowest id", Say("ref ", Int(kMin) + "call.i @@script_ref@@ 1\ncall.i typeof 1\n"), "ref number", "", true},  // the result left as it was
        {"date_create_datetime with the lowest month",
         Say("date ", Int(0) + Int(0) + Int(0) + Int(1) + Int(kMin) + Int(2000) + "call.i date_create_datetime 6\n"), "",
         "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect", false},
        {"date_inc_month by the most",
         Say("later ", Int(kMax) + Int(0) + Int(0) + Int(0) + Int(1) + Int(1) + Int(2000) +
                           "call.i date_create_datetime 6\ncall.i date_inc_month 2\ncall.i is_real 1\n"),
         "later 1", "", true},
        {"draw_highscore across the whole range", Int(kMax) + Int(kMax) + Int(kMin) + Int(kMin) + "call.i draw_highscore 4\npopz.v\n",
         "", "", true},
    };
    // Refused only where the machine could not hold the elements; elsewhere the call would fill 32 GB.
    if (SystemInfo_PhysicalMemoryBytes() < (int64_t(1) << 35))
        cases.push_back({"array_create of the most elements", Int(0) + Int(kMax) + "call.i array_create 2\npopz.v\n", "",
                         "array_create :: size 2147483647 needs more memory than the machine has", false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessRun r = Play(OneObjectGame(c.code + Say("done", "push.s \"\"\nconv.s.v\n") + "call.i game_end 0\npopz.v\n",
                                                "", false),
                                  "hostile");
        const std::string all = r.out + r.err;
        EXPECT_EQ(r.signal, 0) << all;
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(all.find("runtime error"), std::string::npos) << all;
        EXPECT_EQ(all.find("AddressSanitizer"), std::string::npos) << all;
        if (!c.line.empty()) {
            EXPECT_TRUE(Said(r, c.line)) << all;
        }
        if (!c.error.empty()) {
            EXPECT_NE(all.find(c.error), std::string::npos) << all;
        }
        EXPECT_EQ(Said(r, "done"), c.goesOn) << all;
    }
}

}  // namespace
