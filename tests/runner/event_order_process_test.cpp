// tests/runner/event_order_process_test.cpp: the order in which a frame runs the events of several objects, with Pre- and Post-Draw on some, instances made and destroyed mid-frame, an object change and a deactivation, played by the runner program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/game_header.h"
#include "tests/fixtures/game_code.h"
#include "tests/fixtures/game_play.h"
#include "tools/packer/formwriter.h"

namespace {

enum : int { kCtrl, kA, kB, kC, kD };

// Prints "ev <frame> <what>".
std::string Ev(const std::string& what) { return GamePlay_Say("ev ", "push.v global.f\ncall.i string 1\npush.s \" " + what + "\"\nadd.s.v\n"); }
// Runs `then` on frame `frame` only.
std::string OnFrame(int frame, const std::string& then) {
    static int label = 0;
    const std::string skip = "skip" + std::to_string(++label);
    return "push.v global.f\npushi " + std::to_string(frame) + "\nset.i.v eq\nbf " + skip + "\n" + then + skip + ":\n";
}
std::string Call(const std::string& name, std::vector<int> arguments) {
    std::string code;
    for (auto a = arguments.rbegin(); a != arguments.rend(); ++a) code += "pushi " + std::to_string(*a) + "\nconv.i.v\n";
    return code + "call.i " + name + " " + std::to_string(arguments.size()) + "\npopz.v\n";
}

struct Handler {
    int object;
    int type;
    int number;
    std::string code;
};

// Each handler's code, named as the container names event codes, goes into the game and onto its
// object's events; the objects then go in.
void AddHandlers(FormWriter* game, std::vector<FormObject>* objects, const char* const* names, const std::vector<Handler>& handlers) {
    for (const Handler& h : handlers) {
        const std::string name = "gml_Object_" + std::string(names[h.object]) + "_" + std::to_string(h.type) + "_" +
                                 std::to_string(h.number);
        (*objects)[size_t(h.object)].events.push_back({uint32_t(h.type), uint32_t(h.number), uint32_t(game->codes.size())});
        game->codes.push_back(GameCode(name.c_str(), h.code, &game->stringTable));
    }
    game->objects.assign(objects->begin(), objects->end());
}

// One room of the given objects' instances, ids from 100001 in that order, and the game built.
std::vector<uint8_t> BuildWithRoom(FormWriter* game, const char* roomName, const std::vector<int>& placedObjects) {
    FormRoom room;
    room.name = roomName;
    for (int o : placedObjects) {
        FormRoomInstance placed;
        placed.object = o;
        placed.id = 100001 + int32_t(room.instances.size());
        room.instances.push_back(placed);
    }
    game->rooms = {room};
    game->header.roomOrder = {0};
    game->header.lastInstanceId = 100000 + int32_t(placedObjects.size());
    return game->Build();
}

// ctrl (depth 0) counts frames from 0 (its Create) in its Begin Step and ends the game on the fifth. a (30) has Step, Draw
// and Pre-Draw, and turns into c on frame 2. b (20) is made by ctrl's Step on frame 1, has Create,
// Step, End Step, Post-Draw and Destroy, and destroys itself in its End Step on frame 3. c (10) has
// Step, Draw and Animation End (which, without a sprite, runs at every step's start). d (5) has Step and Draw End; ctrl deactivates it in its End Step on frame 3 and brings
// it back in its Begin Step on frame 4.
std::vector<uint8_t> OrderGame() {
    const std::vector<Handler> handlers = {
        {kCtrl, 0, 0, "pushi 0\npop.v.i global.f\n"},
        {kCtrl, 3, 1, "push.v global.f\npushi 1\nadd.i.v\npop.v.v global.f\n" + Ev("ctrl begin") +
                          OnFrame(4, Call("instance_activate_object", {kD})) + OnFrame(5, "call.i game_end 0\npopz.v\n")},
        {kCtrl, 3, 0, Ev("ctrl step") + OnFrame(1, Call("instance_create_depth", {0, 0, 20, kB}))},
        {kCtrl, 3, 2, Ev("ctrl end") + OnFrame(3, Call("instance_deactivate_object", {kD}))},
        {kCtrl, 8, 0, Ev("ctrl draw")},
        {kA, 3, 0, Ev("a step") + OnFrame(2, Call("instance_change", {kC, 0}))},
        {kA, 8, 0, Ev("a draw")},
        {kA, 8, 76, Ev("a predraw")},
        {kB, 0, 0, Ev("b create")},
        {kB, 3, 0, Ev("b step")},
        {kB, 3, 2, Ev("b end") + OnFrame(3, "call.i instance_destroy 0\npopz.v\n")},
        {kB, 8, 0, Ev("b draw")},
        {kB, 8, 77, Ev("b postdraw")},
        {kB, 1, 0, Ev("b destroy")},
        {kC, 3, 0, Ev("c step")},
        {kC, 8, 0, Ev("c draw")},
        {kC, 7, 7, Ev("c animend")},
        {kD, 3, 0, Ev("d step")},
        {kD, 8, 73, Ev("d drawend")},
    };
    FormWriter game;
    std::vector<FormObject> objects(5);
    const char* const names[] = {"ctrl", "a", "b", "c", "d"};
    const int depths[] = {0, 30, 20, 10, 5};
    for (int o = 0; o < 5; ++o) {
        objects[size_t(o)].name = names[o];
        objects[size_t(o)].depth = depths[o];
    }
    AddHandlers(&game, &objects, names, handlers);
    return BuildWithRoom(&game, "rm_order", {kCtrl, kA, kD});
}

// Begin Step, Step and End Step go object by object in index order; an instance made during a pass
// waits for the next pass; the draw goes deepest first, Pre-Draw before and Draw End and Post-Draw
// after every Draw; a deactivated instance runs nothing and an object change takes effect for the
// passes after it.
TEST(EventOrderGame, AFrameRunsItsEventsInThePassOrder) {
    const ProcessRun r = GamePlay_Run(RUNNER_EXECUTABLE, OrderGame());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    const std::vector<std::string> expected = {
        "ev 1 ctrl begin", "ev 1 ctrl step", "ev 1 b create", "ev 1 a step", "ev 1 d step", "ev 1 ctrl end",
        "ev 1 b end", "ev 1 a predraw", "ev 1 a draw", "ev 1 b draw", "ev 1 ctrl draw", "ev 1 d drawend",
        "ev 1 b postdraw",
        // a turns into c in its Step: c's Draw, at c's depth, and no Pre-Draw from the next frame's draw on.
        "ev 2 ctrl begin", "ev 2 ctrl step", "ev 2 a step", "ev 2 b step", "ev 2 d step", "ev 2 ctrl end",
        "ev 2 b end", "ev 2 b draw", "ev 2 c draw", "ev 2 ctrl draw", "ev 2 d drawend", "ev 2 b postdraw",
        // The next step starts with the animation: c's Animation End, before frame 3 counts.
        "ev 2 c animend",
        // b destroys itself and d is deactivated in End Step: neither draws.
        "ev 3 ctrl begin", "ev 3 ctrl step", "ev 3 b step", "ev 3 c step", "ev 3 d step", "ev 3 ctrl end",
        "ev 3 b end", "ev 3 b destroy", "ev 3 c draw", "ev 3 ctrl draw", "ev 3 c animend",
        // d is back from frame 4's Begin Step on.
        "ev 4 ctrl begin", "ev 4 ctrl step", "ev 4 c step", "ev 4 d step", "ev 4 ctrl end", "ev 4 c draw",
        "ev 4 ctrl draw", "ev 4 d drawend", "ev 4 c animend"};
    EXPECT_EQ(GamePlay_LinesStarting(r.out, {"ev 1 ", "ev 2 ", "ev 3 ", "ev 4 "}), expected) << r.out << r.err;
}

// ctrl counts frames in its Begin Step; c inherits its Step from pa until ctrl moves it under pb on
// frame 2, and then from nobody on frame 3; the game ends on frame 4.
std::vector<uint8_t> ParentChangeGame() {
    enum : int { kCtrlObject, kPa, kPb, kChild };
    const std::vector<Handler> handlers = {
        {kCtrlObject, 0, 0, "pushi 0\npop.v.i global.f\n"},
        {kCtrlObject, 3, 1, "push.v global.f\npushi 1\nadd.i.v\npop.v.v global.f\n" +
                                OnFrame(2, Call("object_set_parent", {kChild, kPb})) +
                                OnFrame(3, Call("object_set_parent", {kChild, -1})) + OnFrame(4, "call.i game_end 0\npopz.v\n")},
        {kPa, 3, 0, Ev("pa step")},
        {kPb, 3, 0, Ev("pb step")},
    };
    FormWriter game;
    std::vector<FormObject> objects(4);
    const char* const names[] = {"ctrl", "pa", "pb", "c"};
    for (int o = 0; o < 4; ++o) objects[size_t(o)].name = names[o];
    objects[kChild].parent = kPa;
    AddHandlers(&game, &objects, names, handlers);
    return BuildWithRoom(&game, "rm_parents", {kCtrlObject, kChild});
}

// The handler an instance runs follows its object's parent as it is when the event runs, however
// many times the same event was run before the parent changed.
TEST(EventOrderGame, AParentChangedWhileTheGameRunsChangesTheHandlerItsChildRuns) {
    const ProcessRun r = GamePlay_Run(RUNNER_EXECUTABLE, ParentChangeGame());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    const std::vector<std::string> expected = {"ev 1 pa step", "ev 2 pb step"};
    EXPECT_EQ(GamePlay_LinesStarting(r.out, {"ev "}), expected) << r.out << r.err;
}

// Forty units at three depths (a unit object and two children of it deeper down, which inherit its
// events) draw each frame; each Step destroys the two whose number matches the frame, a few
// against the many that live on. ctrl counts frames and ends the game on the fifth.
std::vector<uint8_t> FewDestroyedGame() {
    const std::string number = "push.v self.%id\npush.i 100000\nsub.i.v\n";
    const std::vector<Handler> handlers = {
        {0, 0, 0, "pushi 0\npop.v.i global.f\n"},
        {0, 3, 1, "push.v global.f\npushi 1\nadd.i.v\npop.v.v global.f\n" +
                      // A unit destroyed last frame is swept: its id finds no tag any more (a
                      // destroyed unit still waiting for the sweep would show its 7).
                      GamePlay_Say("gone ", "push.s \"tag\"\nconv.s.v\npush.v global.f\npush.i 99999\nadd.i.v\ncall.i variable_instance_get 2\n") +
                      OnFrame(5, "call.i game_end 0\npopz.v\n")},
        {1, 0, 0, "pushi 7\npop.v.i self.tag\n"},
        {1, 3, 0, number + "pushi 20\nmod.i.v\npush.v global.f\nset.v.v eq\nbf keep\ncall.i instance_destroy 0\npopz.v\nkeep:\n"},
        {1, 8, 0, Ev("d") + GamePlay_Say("n ", number)},
    };
    FormWriter game;
    std::vector<FormObject> objects(4);
    const char* const names[] = {"ctrl", "unit", "deeper", "deepest"};
    for (int o = 0; o < 4; ++o) objects[size_t(o)].name = names[o];
    for (int o = 2; o < 4; ++o) {
        objects[size_t(o)].parent = 1;
        objects[size_t(o)].depth = (o - 1) * 10;
    }
    AddHandlers(&game, &objects, names, handlers);
    std::vector<int> placed;
    for (int i = 0; i <= 40; ++i) placed.push_back(i < 40 ? 1 + i % 3 : 0);
    return BuildWithRoom(&game, "rm_units", placed);
}

// A few instances destroyed each frame among many live ones leave the room before its draw, the
// next frame finds nothing by their ids, and the rest draw in the order they drew before.
TEST(EventOrderGame, AFewDestroyedAmongManyLeaveTheRestInTheirOrder) {
    const ProcessRun r = GamePlay_Run(RUNNER_EXECUTABLE, FewDestroyedGame());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(GamePlay_LinesStarting(r.out, {"gone "}), std::vector<std::string>(5, "gone 0")) << r.out;
    std::map<int, std::vector<int>> drawn;
    const std::vector<std::string> lines = GamePlay_LinesStarting(r.out, {"ev ", "n "});
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        int frame = 0, n = 0;
        if (std::sscanf(lines[i].c_str(), "ev %d d", &frame) == 1 && std::sscanf(lines[i + 1].c_str(), "n %d", &n) == 1)
            drawn[frame].push_back(n);
    }
    std::vector<int> previous;
    for (int n = 1; n <= 40; ++n) previous.push_back(n);
    for (int frame = 1; frame <= 4; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(drawn[frame].size(), previous.size() - 2) << r.out;
        std::vector<int> expected;
        for (int n : previous)
            if (n % 20 != frame) expected.push_back(n);
        if (frame > 1) {
            EXPECT_EQ(drawn[frame], expected);
        }
        previous = drawn[frame];
        for (int gone : {frame, frame + 20}) EXPECT_EQ(std::count(previous.begin(), previous.end(), gone), 0);
    }
}

// ctrl (persistent) counts frames in its Begin Step and ends the game on frame 4. Three units
// inherit their Step from pa; on frame 2 the first of them moves the unit object under pb, and on
// frame 3 it asks for the next room, which has no units.
std::vector<uint8_t> MidPassGame() {
    enum : int { kCtrlObject, kPa, kPb, kUnit };
    const std::string say = "push.v global.f\ncall.i string 1\npush.s \" %s \"\nadd.s.v\npush.v self.%%id\ncall.i string 1\nadd.v.v\n";
    auto step = [&](const char* what) {
        char code[256];
        std::snprintf(code, sizeof code, say.c_str(), what);
        return GamePlay_Say("ev ", code);
    };
    const std::string first = "push.v self.%id\npush.i 100002\nset.i.v eq\n";
    const std::vector<Handler> handlers = {
        {kCtrlObject, 0, 0, "pushi 0\npop.v.i global.f\n"},
        {kCtrlObject, 3, 1, "push.v global.f\npushi 1\nadd.i.v\npop.v.v global.f\n" + OnFrame(4, "call.i game_end 0\npopz.v\n")},
        {kPa, 3, 0, step("pa") + first + "bf notfirst\n" + OnFrame(2, Call("object_set_parent", {kUnit, kPb})) + "notfirst:\n"},
        {kPb, 3, 0, step("pb") + first + "bf notfirst\n" + OnFrame(3, "call.i room_goto_next 0\npopz.v\n") + "notfirst:\n"},
    };
    FormWriter game;
    std::vector<FormObject> objects(4);
    const char* const names[] = {"ctrl", "pa", "pb", "unit"};
    for (int o = 0; o < 4; ++o) objects[size_t(o)].name = names[o];
    objects[kCtrlObject].persistent = true;
    objects[kUnit].parent = kPa;
    AddHandlers(&game, &objects, names, handlers);
    BuildWithRoom(&game, "rm_units", {kCtrlObject, kUnit, kUnit, kUnit});
    FormRoom next;
    next.name = "rm_after";
    game.rooms.push_back(next);
    game.header.roomOrder = {0, 1};
    return game.Build();
}

// An event pass over many instances of one object runs, for each, the handler its object has when
// its turn comes: a parent changed by the first instance's Step gives the rest the new parent's,
// and a room change asked for by the first leaves the rest without a Step.
TEST(EventOrderGame, AChangeMadeByTheFirstInstanceOfAPassReachesTheRestOfThatPass) {
    const ProcessRun r = GamePlay_Run(RUNNER_EXECUTABLE, MidPassGame());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    const std::vector<std::string> expected = {"ev 1 pa 100002", "ev 1 pa 100003", "ev 1 pa 100004",
                                               "ev 2 pa 100002", "ev 2 pb 100003", "ev 2 pb 100004",
                                               "ev 3 pb 100002"};
    EXPECT_EQ(GamePlay_LinesStarting(r.out, {"ev "}), expected) << r.out << r.err;
}

// The values' texts, one space apart.
std::string Words(const std::vector<std::string>& values) {
    std::string code;
    for (size_t i = 0; i < values.size(); ++i) {
        code += values[i] + "call.i string 1\n";
        if (i > 0) code += "add.v.v\n";
        if (i + 1 < values.size()) code += "push.s \" \"\nconv.s.v\nadd.v.v\n";
    }
    return code;
}

// ctrl (id 100001) counts frames and ends the game in frame 3's Begin Step. Five units (100002 ..
// 100006, k = id - 100002) run one Step each, in which every run is cut by something that must not
// reach the next unit's run: each stores its id at local a[k] and shows a[0] (its own id for k 0,
// the array's fill 0 for the rest, unless locals lived on); k 0 makes a unit on frame 1 (its Create
// runs inside the Step) and destroys unit 4 on frame 2; k 1 leaves by exit; k 2 runs its User 0
// event, a with over ctrl and a script 600 calls deep (which grows the run's stack); k 3 throws and
// catches (with script objects on; `uncaught`: throws only). Each Step shows the frame, id, event type, number and object.
std::vector<uint8_t> SeriesGame(bool scriptObjects, bool uncaught = false) {
    const std::string f = "push.v global.f\n", id = "push.v self.%id\n";
    const std::string k = "push.v self.%id\npush.i 100002\nsub.i.v\n";
    const std::string type = "push.v builtin.%event_type\n", number = "push.v builtin.%event_number\n",
                      object = "push.v builtin.%event_object\n";
    auto say = [&](const std::string& label, const std::vector<std::string>& values) {
        std::vector<std::string> all = {f};
        all.insert(all.end(), values.begin(), values.end());
        return GamePlay_Say(label, Words(all));
    };
    static int label = 0;
    auto onK = [&](int which, const std::string& then) {
        const std::string skip = "notk" + std::to_string(++label);
        return k + "pushi " + std::to_string(which) + "\nset.i.v eq\nbf " + skip + "\n" + then + skip + ":\n";
    };
    // The throw and its handler come first, so that the handler's offset is that of the text before it.
    auto tryPart = [&](int catchAt) {
        return onK(3, "push.i -1\nconv.i.v\npush.i " + std::to_string(catchAt) + "\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\n"
                      "push.s \"boom\"\nconv.s.v\ncall.i @@throw@@ 1\npopz.v\ncall.i @@try_unhook@@ 0\npopz.v\nb caught\n");
    };
    std::string step;
    if (uncaught) {
        step = onK(3, "push.s \"boom\"\nconv.s.v\ncall.i @@throw@@ 1\npopz.v\n");
    } else if (scriptObjects) {
        FormCode probe;
        std::vector<std::string> strings;
        std::string why;
        const int first = label;
        // Units other than 3 go round the handler.
        EXPECT_TRUE(Bytecode_Assemble(tryPart(0) + "b caught\ncaught:\n", &probe, &strings, &why)) << why;
        label = first;
        step = tryPart(int(probe.bytecode.size())) + "b caught\n" +
               "call.i @@try_unhook@@ 0\npopz.v\ncall.i show_debug_message 1\npopz.v\ncall.i @@finish_catch@@ 0\npopz.v\ncaught:\n";
    }
    step += id + k + "conv.v.i\npop.v.v local.a[]\n" +
            onK(0, OnFrame(1, Call("instance_create_depth", {0, 0, 0, 1})) +
                       OnFrame(2, "push.i 100006\npushenv leave1\nbody1:\ncall.i instance_destroy 0\npopz.v\nleave1:\npopenv body1\n")) +
            onK(1, say("exit ", {id}) + "exit.i\n") +
            onK(2, "pushi 0\nconv.i.v\ncall.i event_user 1\npopz.v\n" +
                       std::string("push.i 100001\npushenv leave2\nbody2:\n") + say("with ", {id, "push.v other.%id\n"}) +
                       "leave2:\npopenv body2\n" + (scriptObjects ? "" : say("deep ", {"push.i 600\nconv.i.v\ncall.i deep 1\n"}))) +
            say("step ", {id, type, number, object, "pushi 0\npush.v local.a[]\n"});
    const std::vector<Handler> handlers = {
        {0, 0, 0, "pushi 0\npop.v.i global.f\n"},
        {0, 3, 1, "push.v global.f\npushi 1\nadd.i.v\npop.v.v global.f\n" + OnFrame(3, "call.i game_end 0\npopz.v\n")},
        {1, 0, 0, say("create ", {id, type, number, object})},
        {1, 3, 0, step},
        {1, 7, 10, say("user ", {id, type, number, object})},
    };
    FormWriter game;
    if (scriptObjects) game.header.infoFlags |= kHeaderFlagScriptObjects;
    std::vector<FormObject> objects(2);
    const char* const names[] = {"ctrl", "unit"};
    objects[0].name = names[0];
    objects[1].name = names[1];
    AddHandlers(&game, &objects, names, handlers);
    if (!scriptObjects) {
        game.scripts.push_back(FormScript{"deep", uint32_t(game.codes.size())});
        game.codes.push_back(GameCode("gml_Script_deep",
                                      "push.v arg.0\npushi 0\nset.i.v gt\nbf bottom\npush.v arg.0\npushi 1\nsub.i.v\ncall.i deep 1\n"
                                      "pushi 1\nadd.i.v\nret.v\nbottom:\npushi 0\nconv.i.v\nret.v\n",
                                      &game.stringTable));
    }
    return BuildWithRoom(&game, "rm_series", {0, 1, 1, 1, 1, 1});
}

// A pass's runs of one object's Step share the interpreter's set-up, and nothing of one run reaches
// the next: locals, an exit, a nested event, a with, a grown stack, a caught exception, an instance
// made or destroyed mid-pass; the event context is the Step's again after each nested event.
TEST(EventOrderGame, EachRunOfAPassOverOneObjectStartsAfresh) {
    for (bool scriptObjects : {false, true}) {
        SCOPED_TRACE(scriptObjects ? "script objects on" : "script objects off");
        const ProcessRun r = GamePlay_Run(RUNNER_EXECUTABLE, SeriesGame(scriptObjects));
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
        std::vector<std::string> expected = {"create 1 100007 0 0 1"};
        for (const char* frame : {"1", "2"}) {
            auto line = [&](const std::string& label, const std::string& rest) { expected.push_back(label + " " + frame + " " + rest); };
            line("step", "100002 3 0 1 100002");
            line("exit", "100003");
            line("user", "100004 7 10 1");
            line("with", "100001 100004");
            if (!scriptObjects) line("deep", "600");
            line("step", "100004 3 0 1 0");
            if (scriptObjects) expected.push_back("boom");
            line("step", "100005 3 0 1 0");
            // Unit 4 is gone on frame 2, and the unit made on frame 1 steps from then on.
            line("step", *frame == '1' ? "100006 3 0 1 0" : "100007 3 0 1 0");
        }
        EXPECT_EQ(GamePlay_LinesStarting(r.out, {"create 1", "step 1", "step 2", "exit 1", "exit 2", "user 1", "user 2",
                                                 "with 1", "with 2", "deep 1", "deep 2", "boom"}),
                  expected)
            << r.out << r.err;
    }
}

// An exception no run catches ends the game in the Step that threw it, reported as that instance's.
TEST(EventOrderGame, AnUncaughtExceptionInAPassEndsTheGameAtItsInstance) {
    const ProcessRun r = GamePlay_Run(RUNNER_EXECUTABLE, SeriesGame(true, true));
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    const std::vector<std::string> expected = {"step 1 100002 3 0 1 100002", "exit 1 100003", "user 1 100004 7 10 1",
                                               "with 1 100001 100004", "step 1 100004 3 0 1 0"};
    EXPECT_EQ(GamePlay_LinesStarting(r.out, {"step ", "exit ", "user ", "with "}), expected) << r.out << r.err;
    EXPECT_NE(r.out.find("of  Step Event0\nfor object unit:\n\n\nUnable to find a handler for exception boom\nNO CALLSTACK\n\n"
                         "at gml_Object_unit_3_0\n"),
              std::string::npos)
        << r.out << r.err;
}

}  // namespace
