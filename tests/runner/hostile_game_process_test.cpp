// tests/runner/hostile_game_process_test.cpp: games that push the runner at its limits from script code, played by the runner program for real frames: they end with their error, never a crash.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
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

// Whether the run ended as a report says, never through a signal, a sanitizer or the clock.
void ExpectEndedWithReason(const ProcessRun& r) {
    const std::string all = r.out + r.err;
    EXPECT_EQ(r.signal, 0) << all.substr(0, 4000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(all.find("runtime error"), std::string::npos) << all.substr(0, 4000);
    EXPECT_EQ(all.find("AddressSanitizer"), std::string::npos) << all.substr(0, 4000);
}

// Calls METHOD of the script object in local VAR (also its this) with ARGS pushed before.
std::string Method(const std::string& var, const std::string& method, const std::string& args, int argc) {
    return args + "push.v local." + var + "\npush.v local." + var + "\npush.v -9." + method + "\ncall.v " +
           std::to_string(argc) + "\n";
}

// The game data numbers its instance variables by their first reference: with `before` names ahead
// of it, "length" takes slot `before`. Every Array the runtime makes then gets the length accessor and
// its elements, whatever slot the game gave the name.
TEST(HostileGameProcess, ArraysHoldTheirElementsWhateverSlotTheGameGivesLength) {
    const std::string work =
        "pushi 3\nconv.i.v\npushi 2\nconv.i.v\npushi 1\nconv.i.v\ncall.i @@NewArray@@ 3\npop.v.v local.a\n" +
        Say("literal ", "push.v local.a\n") + Say("length ", "push.v local.a\npush.v -9.length\n") +
        "push.s \"a,b,c\"\nconv.s.v\npop.v.v local.t\n" +
        Method("t", "split", "push.s \",\"\nconv.s.v\n", 1) + "pop.v.v local.parts\n" +
        Say("split ", "push.v local.parts\n") + Say("parts ", "push.v local.parts\npush.v -9.length\n") +
        "call.i @@GlobalScope@@ 0\npush.v -9.JSON\npop.v.v local.json\n" +
        Method("json", "parse", "push.s \"[4,[5,6]]\"\nconv.s.v\n", 1) + "pop.v.v local.parsed\n" +
        Say("parsed ", "push.v local.parsed\n") + Say("parsed length ", "push.v local.parsed\npush.v -9.length\n");
    const std::vector<std::string> expected = {"literal 1,2,3", "length 3",       "split a,b,c",       "parts 3",
                                               "parsed 4,5,6",  "parsed length 2", "end"};
    for (int before : {0, 1, 5}) {
        SCOPED_TRACE("length at slot " + std::to_string(before));
        std::string names;
        for (int i = 0; i < before; ++i) names += "pushi 0\npop.v.i self.v" + std::to_string(i) + "\n";
        const ProcessRun r = Play(OneObjectGame(names + "pushi 0\npop.v.i self.length\n" + work, kSayAndEnd, true), "slots");
        ExpectEndedWithReason(r);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        std::vector<std::string> said;
        for (const std::string& l : Lines(r.out))
            if (std::find(expected.begin(), expected.end(), l) != expected.end()) said.push_back(l);
        EXPECT_EQ(said, expected) << r.out << r.err;
    }
}

// Compiled code reaches a function's prototype through slot 0 (the game data names it "prototype"
// there): a method put on it is found from an object the function constructs, while "length" and
// "constructor", which the runtime puts on every function, keep their own slots.
TEST(HostileGameProcess, AFunctionsPrototypeIsItsSlotZeroForCompiledCode) {
    FormWriter game = OneObjectGame(
        "push.i 100000\nconv.i.v\ncall.i @@script_ref@@ 1\npop.v.v local.f\n"
        "pushi 5\nconv.i.v\npush.v local.f\npush.v -9.prototype\npop.v.v -9.greet\n"
        "push.v local.f\ncall.i @@new@@ 1\npop.v.v local.o\n" +
            Say("greet ", "push.v local.o\npush.v -9.greet\n") + Say("length ", "push.v local.f\npush.v -9.length\n") +
            Say("same ", "push.v local.o\npush.v -9.constructor\npush.v local.f\nset.v.v eq\nconv.b.v\n") + kSayAndEnd,
        "", true);
    game.codes.push_back(GameCode("gml_Script_made", "pushi 0\nconv.i.v\nret.v\n", &game.stringTable));
    game.scripts = {FormScript{"made", uint32_t(game.codes.size() - 1)}};
    const ProcessRun r = Play(game, "prototype");
    ExpectEndedWithReason(r);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const char* line : {"greet 5", "length 0", "same 1", "end"}) EXPECT_TRUE(Said(r, line)) << line << r.out << r.err;
}

// An object whose toString is a text, not a method, prints as often as a game asks: the look-up
// lends the property's own value, which stays the object's.
TEST(HostileGameProcess, AnObjectWhoseToStringIsATextPrintsAndKeepsIt) {
    std::string code = "call.i @@NewObject@@ 0\npop.v.v local.o\npush.s \"shown\"\nconv.s.v\npush.v local.o\npop.v.v -9.toString\n";
    for (int i = 0; i < 3; ++i) code += Say("text ", "push.v local.o\n") + "push.v local.o\ncall.i show_debug_message 1\npopz.v\n";
    code += Say("name ", "push.v local.o\npush.v -9.toString\n");
    const ProcessRun r = Play(OneObjectGame(code + kSayAndEnd, "", true), "tostring");
    ExpectEndedWithReason(r);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Said(r, "name shown")) << r.out << r.err;
    EXPECT_TRUE(Said(r, "end")) << r.out << r.err;
}

// A comparator that reads the Array being sorted sees all its elements each time, in some order:
// its text is always three numbers long. The game counts the times it is not. (The script's block
// also runs once at the start, before the Array exists.)
TEST(HostileGameProcess, AComparatorReadsEveryElementOfTheArrayItSorts) {
    FormWriter game = OneObjectGame(
        "pushi 0\npop.v.i global.bad\n"
        "pushi 2\nconv.i.v\npushi 1\nconv.i.v\npushi 3\nconv.i.v\ncall.i @@NewArray@@ 3\npop.v.v local.a\n"
        "push.v local.a\npop.v.v global.arr\n"
        "push.i 100000\nconv.i.v\ncall.i @@script_ref@@ 1\npop.v.v local.f\n" +
            Method("a", "sort", "push.v local.f\n", 1) + "popz.v\n" + Say("sorted ", "push.v local.a\n") +
            Say("bad ", "push.v global.bad\n") + kSayAndEnd,
        "", true);
    const std::string compare =
        "push.v global.arr\ncall.i typeof 1\npush.s \"unknown\"\nconv.s.v\nset.v.v eq\nbt start\n"
        "push.v global.arr\ncall.i string 1\ncall.i string_length 1\npushi 5\nset.i.v ne\nbf whole\n"
        "push.v global.bad\npushi 1\nadd.i.v\npop.v.v global.bad\nwhole:\n"
        "push.v arg.0\npush.v arg.1\nsub.v.v\nret.v\nstart:\npushi 0\nconv.i.v\nret.v\n";
    game.codes.push_back(GameCode("gml_Script_cmp", compare, &game.stringTable));
    game.codes.back()->argumentWord = 2;
    game.scripts = {FormScript{"cmp", uint32_t(game.codes.size() - 1)}};
    const ProcessRun r = Play(game, "sort");
    ExpectEndedWithReason(r);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const char* line : {"sorted 1,2,3", "bad 0", "end"}) EXPECT_TRUE(Said(r, line)) << line << r.out << r.err;
}

// Leaves in local.d Arrays nested `depth` deep, level n holding level n - 1 and the number n, so
// that its text is ",1,2,...,depth".
std::string NestScriptArrays(int depth) {
    return "call.i @@NewArray@@ 0\npop.v.v local.d\npushi 0\nconv.i.v\npop.v.v local.n\nnest:\npush.v local.n\npush.i " +
           std::to_string(depth) +
           "\nset.i.v lt\nbf nested\npush.v local.n\npushi 1\nadd.i.v\npop.v.v local.n\n"
           "push.v local.n\npush.v local.d\ncall.i @@NewArray@@ 2\npop.v.v local.d\nb nest\nnested:\n";
}

// A game that nests script Arrays `depth` deep and then runs `code`. An addition of two values of
// any kind is an addition in mode 1, which the assembler does not write: its add.v.v are patched.
FormWriter NestedArraysGame(int depth, const std::string& code) {
    FormWriter game = OneObjectGame(NestScriptArrays(depth) + code + kSayAndEnd, "", true);
    std::vector<uint8_t>& bytes = game.codes[0]->bytecode;
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        if (Form_Read32(bytes, uint32_t(at)) >> 16 == 0x0C55) Form_Write32(bytes, uint32_t(at), Form_Read32(bytes, uint32_t(at)) | 0x100);
    }
    return game;
}

// Script Arrays nested 10,000 deep convert through their toString and join, one native call per
// level: each way of turning one into text ends with the script error the nesting bound raises, not
// on a stack that runs out. Nested 500 deep, they print in full as ever.
TEST(HostileGameProcess, ScriptArraysNestedDeepEndWithAScriptErrorNotASignal) {
    struct Case {
        const char* what;
        std::string code;
    };
    const std::vector<Case> cases = {
        {"string", Say("text ", "push.v local.d\n")},
        {"show_debug_message", "push.v local.d\ncall.i show_debug_message 1\npopz.v\n"},
        {"an addition to a text", Say("text ", "push.v local.d\npush.s \"\"\nconv.s.v\nadd.v.v\n")},
        {"join", Say("text ", Method("d", "join", "push.s \",\"\nconv.s.v\n", 1))},
        {"json_encode", Say("json ", "push.v local.d\ncall.i json_encode 1\ncall.i string_length 1\n")},
    };
    std::string text;
    for (int n = 1; n <= 500; ++n) text += "," + std::to_string(n);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessRun deep = Play(NestedArraysGame(10000, c.code), "nested");
        ExpectEndedWithReason(deep);
        const std::string all = deep.out + deep.err;
        if (std::string(c.what) == "json_encode") {
            // The encoder's own bound cuts the value and the game goes on, unless the calls it makes
            // for each level reach the nesting bound first (frames are larger under the sanitizers).
            const bool cut = all.find("json_encode :: values nested deeper than 512 levels are left out") != std::string::npos;
            EXPECT_TRUE(cut ? Said(deep, "end") : all.find("Unable to find a handler for exception RangeError") != std::string::npos)
                << all.substr(0, 4000);
        } else {
            EXPECT_NE(all.find("Unable to find a handler for exception"), std::string::npos) << all.substr(0, 4000);
            EXPECT_FALSE(Said(deep, "end")) << all.substr(0, 4000);
        }
        const ProcessRun common = Play(NestedArraysGame(500, c.code), "nested");
        ExpectEndedWithReason(common);
        EXPECT_EQ(common.status, 0) << common.out.substr(0, 4000) << common.err.substr(0, 4000);
        if (std::string(c.what) == "show_debug_message") {
            EXPECT_TRUE(Said(common, text)) << common.out.substr(0, 4000);
        } else if (std::string(c.what) != "json_encode") {
            EXPECT_TRUE(Said(common, "text " + text)) << common.out.substr(0, 4000);
        }
        EXPECT_TRUE(Said(common, "end")) << common.out.substr(0, 4000) << common.err.substr(0, 4000);
    }
}

// The script "rec" stores its argument in local.big, then calls itself with one more until `depth`.
// With `bigSlot`, local.big's references name slot 65,535 themselves, as references the load leaves
// as they are do (the game data could only number a local that far with as many variables).
FormWriter RecursionGame(int depth, bool bigSlot, uint16_t localCount) {
    FormWriter game = OneObjectGame("pushi 1\nconv.i.v\ncall.i rec 1\npopz.v\n" + std::string(kSayAndEnd), "", false);
    auto& s = game.stringTable;
    game.codes.push_back(GameCode("gml_Script_rec",
                                  "push.v arg.0\npop.v.v local.big\npush.v arg.0\npush.i " + std::to_string(depth) +
                                      "\nset.i.v lt\nbf bottom\npush.l local.big\npushi 1\nadd.i.v\ncall.i rec 1\npopz.v\n"
                                      "b back\nbottom:\n" + Say("deepest ", "push.l local.big\n") + "back:\npushi 0\nconv.i.v\nret.v\n",
                                  &s));
    FormCode& rec = *game.codes.back();
    rec.argumentWord = 1;
    if (bigSlot) {
        std::vector<FormCodeRef> kept;
        for (const FormCodeRef& ref : rec.variables) {
            if (ref.name != "big") {
                kept.push_back(ref);
                continue;
            }
            const uint32_t at = ref.offset + 4;
            Form_Write32(rec.bytecode, at, (Form_Read32(rec.bytecode, at) & 0xF0000000u) | uint32_t(100000 + 0xFFFF));
        }
        rec.variables = kept;
    }
    for (auto& code : game.codes) code->localCount = localCount;
    game.scripts = {FormScript{"rec", uint32_t(game.codes.size() - 1)}};
    return game;
}

// The largest resident size of the children reaped so far.
int64_t LargestChildBytes() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return int64_t(usage.ru_maxrss) * 1024;
}

// A recursive script whose one instruction names local slot 65,535: where the game's code declares
// no local count the slot is there, and the calls end with the stack overflow report once their
// locals pass the memory budget, long before the machine's memory; where it declares two, the slot
// names nothing. With the local at its usual slot, the recursion goes 20,000 deep and the game ends.
TEST(HostileGameProcess, ACallsLocalsCostWhatTheGameDeclaresAndDeepRecursionHasAMemoryBudget) {
    const ProcessRun wide = Play(RecursionGame(20000, true, 0), "wide");
    ExpectEndedWithReason(wide);
    EXPECT_NE((wide.out + wide.err).find("Stack overflow detected - gml_Script_rec"), std::string::npos) << wide.out << wide.err;
    EXPECT_FALSE(Said(wide, "end")) << wide.out;
    EXPECT_LT(LargestChildBytes(), int64_t(1) << 30);

    const ProcessRun declared = Play(RecursionGame(20000, true, 2), "declared");
    ExpectEndedWithReason(declared);
    EXPECT_NE((declared.out + declared.err).find("not set before reading it"), std::string::npos) << declared.out << declared.err;
    EXPECT_FALSE(Said(declared, "end")) << declared.out;

    for (uint16_t count : {uint16_t(0), uint16_t(2)}) {
        const ProcessRun common = Play(RecursionGame(20000, false, count), "common");
        ExpectEndedWithReason(common);
        EXPECT_EQ(common.status, 0) << common.out << common.err;
        EXPECT_TRUE(Said(common, "deepest 20000")) << common.out << common.err;
        EXPECT_TRUE(Said(common, "end")) << common.out << common.err;
    }
    EXPECT_LT(LargestChildBytes(), int64_t(1) << 30);
}

}  // namespace
