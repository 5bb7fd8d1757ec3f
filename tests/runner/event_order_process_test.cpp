// tests/runner/event_order_process_test.cpp: the order in which a frame runs the events of several objects, with Pre- and Post-Draw on some, instances made and destroyed mid-frame, an object change and a deactivation, played by the runner program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

}  // namespace
