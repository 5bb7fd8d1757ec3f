// tests/runner/layer_game_process_test.cpp: a small layered game in bytecode played by the runner program for a few hundred frames: pacing, instances on layers, a view that follows across two rooms, a collision, a restart and its own end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/images/image_decode.h"
#include "tests/fixtures/game_play.h"
#include "tests/fixtures/image_fixtures.h"
#include "tests/fixtures/process_run.h"
#include "tests/graphics/golden_image.h"
#include "tools/packer/bytecode_assembler.h"
#include "tools/packer/formwriter.h"

namespace {

constexpr auto Say = GamePlay_Say;

constexpr int kWindow = 128;  // square window and view, so a saved screen is a golden square

FormCode Code(const char* name, const std::string& text, std::vector<std::string>* strings) {
    FormCode code;
    code.name = name;
    std::string why;
    EXPECT_TRUE(Bytecode_Assemble(text, &code, strings, &why)) << name << ": " << why;
    return code;
}

// Objects: 0 hero (persistent, white, walks 8 pixels a step), 1 box (red, says its layer, says
// "hit" and goes when the hero meets it), 2 controller (no sprite, at the origin like the hero).
// Codes: 0 global init, 1 hero step, 2 hero GUI, 3 box create, 4 box collision, 5 controller
// create, 6 controller begin step.
FormWriter LayeredGame() {
    FormWriter game;
    game.header.majorVersion = 2;
    game.header.gameSpeed = 60.0f;
    game.header.windowWidth = game.header.windowHeight = kWindow;
    game.header.lastInstanceId = 100004;
    game.header.roomOrder = {0, 1};

    PngFixture png;
    png.width = 16;
    png.height = 8;
    png.colourType = 6;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (uint8_t c : x < 8 ? std::vector<uint8_t>{255, 255, 255, 255} : std::vector<uint8_t>{255, 0, 0, 255})
                png.rows.push_back(c);
    game.texturePages.push_back({0, 0, Fixture_Png(png)});
    game.pageEntries.push_back({0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0});
    game.pageEntries.push_back({8, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0});
    for (int i = 0; i < 2; ++i) {
        FormSprite s;
        s.name = i == 0 ? "spr_hero" : "spr_box";
        s.width = s.height = 8;
        s.bboxRight = s.bboxBottom = 7;
        s.frames = {i};
        game.sprites.push_back(s);
    }

    std::vector<std::string>* strings = &game.stringTable;
    game.codes.push_back(Code("gml_global_init", "pushi 0\npop.v.i global.restarted\npushi 0\npop.v.i global.shot\n", strings));
    game.codes.push_back(Code("gml_Object_hero_Step_0", R"(
        push.v self.%x
        pushi 8
        add.i.v
        pop.v.v self.%x
        push.v builtin.%room
        pushi 0
        set.i.v eq
        bf second
        push.v self.%x
        pushi 320
        set.i.v eq
        bf leave
        pushi 1
        pop.v.i global.shot
    leave:
        push.v self.%x
        pushi 600
        set.i.v ge
        bf done
        pushi 1
        conv.i.v
        call.i room_goto 1
        popz.v
        b done
    second:
        push.v self.%x
        pushi 800
        set.i.v eq
        bf last
        pushi 2
        pop.v.i global.shot
    last:
        push.v self.%x
        pushi 960
        set.i.v ge
        bf done
        push.v global.restarted
        pushi 1
        set.i.v eq
        bt finish
        pushi 1
        pop.v.i global.restarted
        push.s "restart"
        conv.s.v
        call.i show_debug_message 1
        popz.v
        call.i game_restart 0
        popz.v
        b done
    finish:
        push.s "end"
        conv.s.v
        call.i show_debug_message 1
        popz.v
        call.i game_end 0
        popz.v
    done:
    )", strings));
    const std::string cameraX = "pushi 0\nconv.i.v\ncall.i view_get_camera 1\ncall.i camera_get_view_x 1\n";
    game.codes.push_back(Code("gml_Object_hero_Draw_64",
                              "push.v global.shot\npushi 1\nset.i.v eq\nbf b\n"
                              "push.s \"frame_a.png\"\nconv.s.v\ncall.i screen_save 1\npopz.v\n" +
                                  Say("cam a ", cameraX) +
                                  "b:\npush.v global.shot\npushi 2\nset.i.v eq\nbf none\n"
                                  "push.s \"frame_b.png\"\nconv.s.v\ncall.i screen_save 1\npopz.v\n" +
                                  Say("cam b ", cameraX) + "none:\npushi 0\npop.v.i global.shot\n",
                              strings));
    game.codes.push_back(Code("gml_Object_box_Create_0", Say("box ", "push.v self.%layer\n"), strings));
    game.codes.push_back(Code("gml_Object_box_Collision_0",
                              Say("hit ", "push.v builtin.%room\n") + "call.i instance_destroy 0\npopz.v\n", strings));
    // By name (in other letters than the layer's), by id, and at a depth of no layer (a dynamic one).
    game.codes.push_back(Code("gml_Object_ctrl_Create_0",
                              Say("speed ", "push.v builtin.%room_speed\n") +
                                  Say("game speed ", "pushi 0\nconv.i.v\ncall.i game_get_speed 1\n") + R"(
        pushi 1
        conv.i.v
        push.s "INSTANCES"
        conv.s.v
        pushi 0
        conv.i.v
        pushi 400
        conv.i.v
        call.i instance_create_layer 4
        popz.v
        pushi 1
        conv.i.v
        pushi 10
        conv.i.v
        pushi 40
        conv.i.v
        pushi 300
        conv.i.v
        call.i instance_create_layer 4
        popz.v
        pushi 1
        conv.i.v
        pushi 50
        conv.i.v
        pushi 80
        conv.i.v
        pushi 250
        conv.i.v
        call.i instance_create_depth 4
        popz.v
    )",
                              strings));
    game.codes.push_back(Code("gml_Object_ctrl_Step_1", "pushi 0\npop.v.i self.steps\n", strings));
    game.globalInitCodes = {0};

    FormObject hero;
    hero.name = "hero";
    hero.sprite = 0;
    hero.persistent = true;
    hero.events = {{3, 0, 1}, {8, 64, 2}};
    FormObject box;
    box.name = "box";
    box.sprite = 1;
    box.events = {{0, 0, 3}, {4, 0, 4}};
    FormObject ctrl;
    ctrl.name = "ctrl";
    ctrl.events = {{0, 0, 5}, {3, 1, 6}};
    game.objects = {hero, box, ctrl};

    auto room = [](const char* name, int32_t width, uint32_t colour, int32_t layerId,
                   std::vector<FormRoomInstance> instances) {
        FormRoom r;
        r.name = name;
        r.width = width;
        r.height = kWindow;
        r.colour = colour;
        r.formatNumber = 2;
        r.viewsEnabled = true;
        FormRoomView v;
        v.visible = true;
        v.width = v.height = v.portWidth = v.portHeight = kWindow;
        v.borderH = v.borderV = 40;
        v.followObject = 0;
        r.views = {v};
        FormLayer layer;
        layer.name = "Instances";
        layer.id = layerId;
        for (const FormRoomInstance& i : instances) layer.instanceIds.push_back(i.id);
        r.layers = {layer};
        r.instances = std::move(instances);
        return r;
    };
    auto placed = [](int32_t id, int32_t object, int32_t x, int32_t y) {
        FormRoomInstance i;
        i.id = id;
        i.object = object;
        i.x = x;
        i.y = y;
        return i;
    };
    // The hero and the controller stand at the origin: neither may meet a stand-in there.
    game.rooms = {room("rm_first", 640, 0x402000, 10, {placed(100001, 0, 0, 0), placed(100002, 2, 0, 0)}),
                  room("rm_second", 1280, 0x004020, 20, {placed(100003, 1, 760, 64), placed(100004, 1, 880, 0)})};
    return game;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::vector<uint32_t> ReadPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int32_t w = 0, h = 0;
    PNG_FreeDecoder();
    const uint32_t* pixels = file.empty() ? nullptr : PNG_LoadScaled(file.data(), file.size(), &w, &h, false);
    std::vector<uint32_t> out;
    if (pixels && w == kWindow && h == kWindow) out.assign(pixels, pixels + size_t(w) * size_t(h));
    PNG_FreeDecoder();
    return out;
}

TEST(LayeredGameProcess, PlaysTwoRoomsWithAFollowingViewRestartsOnceAndEndsItself) {
    char pattern[] = "/tmp/layergameXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = std::string(pattern) + "/";
    const std::vector<uint8_t> bytes = LayeredGame().Build();
    const std::string game = folder + "layered.win";
    std::ofstream(game, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);

    const auto start = std::chrono::steady_clock::now();
    const ProcessRun r = ProcessRun_Start(RUNNER_EXECUTABLE, {"-game", game}, folder, std::chrono::seconds(240));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_FALSE(r.timedOut) << r.out << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;

    // Each run of the game: the first room's creations, a view that has moved with the hero, the
    // hit in the first room, the carried hero in the second, its hit there.
    const std::vector<std::string> once = {"speed 60", "game speed 60", "box 10", "box 10", "box -1",
                                           "cam a 232", "hit 0", "box 20", "box 20", "cam b 712", "hit 1"};
    std::vector<std::string> expected = once;
    expected.push_back("restart");
    expected.insert(expected.end(), once.begin(), once.end());
    expected.push_back("end");
    std::vector<std::string> said;
    for (const std::string& line : Lines(r.out))
        if (line.rfind("speed", 0) == 0 || line.rfind("game speed", 0) == 0 || line.rfind("box", 0) == 0 ||
            line.rfind("cam", 0) == 0 || line.rfind("hit", 0) == 0 || line == "restart" || line == "end")
            said.push_back(line);
    EXPECT_EQ(said, expected) << r.out << r.err;

    // Two rooms walked twice, 8 pixels a step: (600 / 8 + 360 / 8) x 2 = 240 steps at 60 a second
    // take four seconds; an unpaced run took well under one. The upper bound only catches a hang.
    EXPECT_GT(seconds, 3.0);
    EXPECT_LT(seconds, 200.0);

    // The second run saved over the first run's frames: both runs draw alike.
    for (const char* name : {"frame_a.png", "frame_b.png"}) {
        SCOPED_TRACE(name);
        const std::vector<uint32_t> pixels = ReadPng(folder + "game/" + name);
        ASSERT_EQ(pixels.size(), size_t(kWindow * kWindow)) << "no saved screen";
        GoldenImage_Compare((std::string("layered_game_") + name).c_str(), kWindow, pixels,
                            std::vector<bool>(pixels.size(), true));
    }
    std::system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace
