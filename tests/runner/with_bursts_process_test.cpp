// tests/runner/with_bursts_process_test.cpp: with-statements in an event that makes and destroys instances of their target, and a frame later, played by the runner program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/game_code.h"
#include "tests/fixtures/game_play.h"
#include "tools/packer/formwriter.h"

namespace {

constexpr auto Say = GamePlay_Say;

enum : int { kCtrl, kSpark, kEmber };  // an ember is a spark

std::string Create(int object) {
    return "pushi " + std::to_string(object) + "\nconv.i.v\npushi 0\nconv.i.v\npushi 0\nconv.i.v\n"
           "call.i instance_create 3\npopz.v\n";
}
std::string Destroy(int id) { return "push.i " + std::to_string(id) + "\nconv.i.v\ncall.i instance_destroy 1\npopz.v\n"; }
std::string DestroySelf() { return "call.i instance_destroy 0\npopz.v\n"; }
// with (target) { body }, the labels made unique by `tag`.
std::string With(int target, const std::string& body, const std::string& tag) {
    return "pushi " + std::to_string(target) + "\npushenv leave_" + tag + "\nbody_" + tag + ":\n" + body + "leave_" + tag +
           ":\npopenv body_" + tag + "\n";
}
std::string Id() { return "push.v self.%id\n"; }
std::string Count(int object) { return "pushi " + std::to_string(object) + "\nconv.i.v\ncall.i instance_number 1\n"; }
std::string Exists(int id) { return "push.i " + std::to_string(id) + "\nconv.i.v\ncall.i instance_exists 1\n"; }

// The controller (100001) makes sparks and embers 100002..100006 in its Create event, destroys the
// two embers and visits the sparks; then each visited spark makes another and destroys itself,
// with a nested statement over the sparks; the destroyed ones are gone from every later statement
// of the same event. A frame later, after the sweep, the two left are visited once more.
std::vector<uint8_t> BurstGame() {
    FormWriter game;
    auto& s = game.stringTable;
    std::string create;
    for (int object : {kSpark, kEmber, kSpark, kEmber, kSpark}) create += Create(object);
    create += Destroy(100003) + Destroy(100005);
    create += With(kSpark, Say("a ", Id()), "a");
    create += With(kSpark, Say("b ", Id()) + Create(kSpark) + DestroySelf() + With(kSpark, Say("c ", Id()), "c"), "b");
    create += With(kEmber, Say("ember ", Id()), "e") + Say("embers ", Count(kEmber));
    create += Destroy(100009) + With(kSpark, Say("d ", Id()), "d");
    create += Say("gone ", Exists(100006)) + Say("sparks ", Count(kSpark));
    game.codes.push_back(GameCode("gml_Object_ctrl_Create_0", create, &s));
    game.codes.push_back(GameCode("gml_Object_ctrl_Step_0",
                                  With(kSpark, Say("e ", Id()), "e") + Say("after ", Count(kSpark)) + "call.i game_end 0\npopz.v\n", &s));
    FormObject ctrl, spark, ember;
    ctrl.name = "ctrl";
    ctrl.events = {{0, 0, 0}, {3, 0, 1}};
    spark.name = "spark";
    ember.name = "ember";
    ember.parent = kSpark;
    game.objects = {ctrl, spark, ember};
    GamePlay_PlaceOne(&game, kCtrl);
    return game.Build();
}

// Three or more gathered are visited from the last back, two in the order gathered; a body's new
// instances are not visited by its own statement, and its destroyed ones are not gathered again.
TEST(WithBurstsGame, StatementsAmidMadeAndDestroyedInstances) {
    const ProcessRun r = GamePlay_Run(RUNNER_EXECUTABLE, BurstGame());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> expected = {
        "a 100006", "a 100004", "a 100002",
        "b 100006", "c 100007", "c 100004", "c 100002",
        "b 100004", "c 100008", "c 100007", "c 100002",
        "b 100002", "c 100009", "c 100008", "c 100007",
        "embers 0",
        "d 100007", "d 100008",
        "gone 0", "sparks 2",
        "e 100007", "e 100008", "after 2"};
    EXPECT_EQ(GamePlay_LinesStarting(r.out, {"a ", "b ", "c ", "d ", "e ", "ember", "gone ", "sparks ", "after "}), expected)
        << r.out << r.err;
}

}  // namespace
