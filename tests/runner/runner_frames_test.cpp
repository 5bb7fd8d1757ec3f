// tests/runner/runner_frames_test.cpp: games written with the container writer, played by the runner
// program for real frames, their pictures saved by the game itself and compared with committed images.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/images/image_decode.h"
#include "tests/fixtures/game_code.h"
#include "tests/fixtures/image_fixtures.h"
#include "tests/fixtures/process_run.h"
#include "tests/host/gl_fixture.h"
#include "tools/packer/bytecode_assembler.h"
#include "tools/packer/formwriter.h"

namespace {

constexpr int kSize = 64;

class RunnerFrames : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/runnerframesXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = std::string(pattern) + "/";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    ProcessRun Play(const FormWriter& game, std::vector<std::string> switches = {}) {
        const std::string path = folder + "game.win";
        const std::vector<uint8_t> bytes = game.Build();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        switches.insert(switches.begin(), {"-game", path});
        return ProcessRun_Start(RUNNER_EXECUTABLE, switches, folder, std::chrono::seconds(120));
    }

    // The picture the game saved into its save area ("game" is the writer's project name).
    std::vector<uint32_t> SavedFrame(const char* name) {
        std::ifstream in(folder + "game/" + name, std::ios::binary);
        return Decode(std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }

    // A committed picture of tests/graphics/golden.
    static std::vector<uint32_t> Golden(const char* name) {
        std::ifstream in(std::string(ENGINE_TESTS_DIR) + "/graphics/golden/" + name, std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return Decode(file);
    }
    static std::vector<uint32_t> Decode(const std::vector<uint8_t>& file) {
        int32_t w = 0, h = 0;
        PNG_FreeDecoder();
        const uint32_t* pixels = file.empty() ? nullptr : PNG_LoadScaled(file.data(), file.size(), &w, &h, false);
        std::vector<uint32_t> out;
        if (pixels && w == kSize && h == kSize) out.assign(pixels, pixels + kSize * kSize);
        PNG_FreeDecoder();
        return out;
    }

    std::string folder;
};

// One room of 64 x 64 with one instance of an object whose events are the given code indices.
void OneRoom(FormWriter& game, std::vector<FormEvent> events) {
    game.header.windowWidth = game.header.windowHeight = kSize;
    FormObject object;
    object.name = "obj_scene";
    object.events = std::move(events);
    game.objects = {object};
    FormRoom room;
    room.name = "rm_scene";
    room.width = room.height = kSize;
    room.colour = 0x202020;
    room.instances = {FormRoomInstance{}};
    room.instances[0].id = 100001;
    game.rooms = {room};
    game.header.roomOrder = {0};
    game.header.lastInstanceId = 100001;
}

// The particle scene below: a square-shape particle drawing the game's image of that name and a
// disk particle, the picture saved as "frame.png".
FormWriter EmbeddedShapeScene() {
    FormWriter game;
    PngFixture png;
    png.width = png.height = 8;
    png.colourType = 6;  // RGBA
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) png.rows.insert(png.rows.end(), {uint8_t(x < 4 ? 255 : 0), 0, uint8_t(x < 4 ? 0 : 255), 255});
    game.texturePages.push_back({0, 0, Fixture_Png(png)});
    game.pageEntries.push_back({0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0});
    game.embeddedImages = {{"pt_shape_square", 0}};
    game.codes.push_back(GameCode("scene_create", R"(
        call.i part_system_create 0
        pop.v.v global.ps
        pushi 0
        conv.i.v
        push.v global.ps
        call.i part_system_automatic_draw 2
        popz.v
        call.i part_type_create 0
        pop.v.v global.square
        pushi 2
        conv.i.v
        push.v global.square
        call.i part_type_shape 2
        popz.v
        call.i part_type_create 0
        pop.v.v global.disk
        pushi 1
        conv.i.v
        push.v global.disk
        call.i part_type_shape 2
        popz.v
        pushi 0
        conv.i.v
        pushi 0
        conv.i.v
        push.d 0.25
        conv.d.v
        push.d 0.25
        conv.d.v
        push.v global.disk
        call.i part_type_size 5
        popz.v
        pushi 1
        conv.i.v
        push.v global.square
        pushi 40
        conv.i.v
        pushi 40
        conv.i.v
        push.v global.ps
        call.i part_particles_create 5
        popz.v
        pushi 1
        conv.i.v
        push.v global.disk
        pushi 48
        conv.i.v
        pushi 48
        conv.i.v
        push.v global.ps
        call.i part_particles_create 5
        popz.v
    )", &game.stringTable));
    game.codes.push_back(GameCode("scene_draw", R"(
        push.v global.ps
        call.i part_system_drawit 1
        popz.v
        push.s "frame.png"
        conv.s.v
        call.i screen_save 1
        popz.v
        call.i game_end 0
        popz.v
    )", &game.stringTable));
    OneRoom(game, {{0, 0, 0}, {8, 0, 1}});

    return game;
}

// A particle of the square shape, whose name an image of the game data carries, and one of the
// disk: the square draws the image, the disk its built-in shape. The scene and its picture are the
// ones the in-process particle test draws.
TEST_F(RunnerFrames, ParticlesOfAShapeNamedByAnEmbeddedImageDrawTheImage) {
    const FormWriter game = EmbeddedShapeScene();
    const ProcessRun r = Play(game);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<uint32_t> pixels = SavedFrame("frame.png");
    ASSERT_EQ(pixels.size(), size_t(kSize * kSize)) << r.out << r.err;
    EXPECT_TRUE(PixelNear(pixels[12 * kSize + 9], 0xFFFF0000u, 0)) << std::hex << pixels[12 * kSize + 9];
    EXPECT_TRUE(PixelNear(pixels[12 * kSize + 14], 0xFF0000FFu, 0)) << std::hex << pixels[12 * kSize + 14];
    // The in-process picture keeps the back buffer's alpha; a saved screen is opaque.
    const std::vector<uint32_t> expected = Golden("particles_embedded_shape.png");
    ASSERT_EQ(expected.size(), pixels.size());
    int failures = 0;
    for (int i = 0; i < kSize * kSize && failures < 8; ++i) {
        const bool inImage = i % kSize >= 8 && i % kSize < 16 && i / kSize >= 8 && i / kSize < 16;
        const auto near = PixelNear(pixels[size_t(i)], 0xFF000000u | expected[size_t(i)], inImage ? 0 : 2);
        if (!near) {
            ADD_FAILURE() << "at (" << i % kSize << ", " << i / kSize << "): " << near.message();
            ++failures;
        }
    }
}

// Counts frames in global.f (Create, Step) and draws a red block over the room's grey (Draw).
constexpr const char* kStartCount = R"(
        pushi 0
        pop.v.i global.f
)";
constexpr const char* kCountFrames = R"(
        push.v global.f
        pushi 1
        add.i.v
        pop.v.v global.f
)";
constexpr const char* kDrawBlock = R"(
        pushi 255
        conv.i.v
        call.i draw_set_colour 1
        popz.v
        pushi 0
        conv.i.v
        pushi 29
        conv.i.v
        pushi 29
        conv.i.v
        pushi 10
        conv.i.v
        pushi 10
        conv.i.v
        call.i draw_rectangle 5
        popz.v
)";
// In the given frame's Draw GUI event the game saves the window and ends.
std::string SaveFrame(int frame) {
    return R"(
        push.v global.f
        pushi )" + std::to_string(frame) + R"(
        set.i.v eq
        bf done
        push.s "frame.png"
        conv.s.v
        call.i screen_save 1
        popz.v
        call.i game_end 0
        popz.v
    done:
)";
}

// The room drawn straight into the window and the room drawn into the application surface and copied
// there (an empty Post-Draw event keeps the surface) give the same picture; also when the Draw event
// leaves a colour write mask set, which the surface's copy obeys.
TEST_F(RunnerFrames, TheRoomDrawnStraightIntoTheWindowMatchesItsCopyFromTheApplicationSurface) {
    const std::string leaveMask = R"(
        pushi 1
        conv.i.v
        pushi 1
        conv.i.v
        pushi 0
        conv.i.v
        pushi 1
        conv.i.v
        call.i gpu_set_colourwriteenable 4
        popz.v
    )";
    struct Case {
        bool mask, postDraw;
    };
    const Case kCases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    std::vector<std::vector<uint32_t>> frames;
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << ", Post-Draw " << c.postDraw);
        FormWriter game;
        game.codes.push_back(GameCode("scene_create", kStartCount, &game.stringTable));
        game.codes.push_back(GameCode("scene_step", kCountFrames, &game.stringTable));
        game.codes.push_back(GameCode("scene_draw", std::string(kDrawBlock) + (c.mask ? leaveMask : ""), &game.stringTable));
        game.codes.push_back(GameCode("scene_gui", SaveFrame(3), &game.stringTable));
        game.codes.push_back(GameCode("scene_post", "", &game.stringTable));
        std::vector<FormEvent> events = {{0, 0, 0}, {3, 0, 1}, {8, 0, 2}, {8, 64, 3}};
        if (c.postDraw) events.push_back({8, 77, 4});
        OneRoom(game, events);
        const ProcessRun r = Play(game);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        frames.push_back(SavedFrame("frame.png"));
        ASSERT_EQ(frames.back().size(), size_t(kSize * kSize)) << r.out << r.err;
        std::filesystem::remove(folder + "game/frame.png");
    }
    EXPECT_EQ(frames[1][size_t(15 * kSize + 15)], 0xFFFF0000u);
    EXPECT_EQ(frames[1][size_t(40 * kSize + 40)], 0xFF202020u);
    EXPECT_TRUE(frames[0] == frames[1]);
    EXPECT_TRUE(frames[2] == frames[3]);
}

// A still scene whose block moves once, in its seventh frame: the window saved in the next Step,
// after frames that repeat the one before them (which the device may leave out, the window keeping
// its pixels), shows the block where that frame put it; drawn straight into the window and copied
// from the application surface (an empty Post-Draw event keeps the surface).
TEST_F(RunnerFrames, TheWindowSavedAfterFramesThatRepeatTheLastShowsTheLastOneDrawn) {
    const std::string step = std::string(kCountFrames) + R"(
        push.v global.f
        pushi 7
        set.i.v eq
        bf still
        pushi 20
        pop.v.i global.o
    still:
        push.v global.f
        pushi 3
        set.i.v eq
        bf later
        push.s "early.png"
        conv.s.v
        call.i screen_save 1
        popz.v
    later:
        push.v global.f
        pushi 8
        set.i.v eq
        bf done
        push.s "late.png"
        conv.s.v
        call.i screen_save 1
        popz.v
        call.i game_end 0
        popz.v
    done:
    )";
    const std::string draw = R"(
        pushi 255
        conv.i.v
        call.i draw_set_colour 1
        popz.v
        pushi 0
        conv.i.v
        pushi 29
        conv.i.v
        push.v global.o
        pushi 29
        add.i.v
        pushi 10
        conv.i.v
        push.v global.o
        pushi 10
        add.i.v
        call.i draw_rectangle 5
        popz.v
    )";
    for (const bool postDraw : {false, true}) {
        SCOPED_TRACE(testing::Message() << "Post-Draw " << postDraw);
        FormWriter game;
        game.codes.push_back(GameCode("scene_create", std::string(kStartCount) + "pushi 0\npop.v.i global.o\n", &game.stringTable));
        game.codes.push_back(GameCode("scene_step", step, &game.stringTable));
        game.codes.push_back(GameCode("scene_draw", draw, &game.stringTable));
        game.codes.push_back(GameCode("scene_post", "", &game.stringTable));
        std::vector<FormEvent> events = {{0, 0, 0}, {3, 0, 1}, {8, 0, 2}};
        if (postDraw) events.push_back({8, 77, 3});
        OneRoom(game, events);
        const ProcessRun r = Play(game);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::vector<uint32_t> early = SavedFrame("early.png"), late = SavedFrame("late.png");
        ASSERT_EQ(early.size(), size_t(kSize * kSize)) << r.out << r.err;
        ASSERT_EQ(late.size(), size_t(kSize * kSize)) << r.out << r.err;
        EXPECT_EQ(early[size_t(15 * kSize + 15)], 0xFFFF0000u);
        EXPECT_EQ(early[size_t(15 * kSize + 35)], 0xFF202020u);
        EXPECT_EQ(late[size_t(15 * kSize + 15)], 0xFF202020u);
        EXPECT_EQ(late[size_t(15 * kSize + 35)], 0xFFFF0000u);
        EXPECT_EQ(late[size_t(40 * kSize + 40)], 0xFF202020u);
        std::filesystem::remove_all(folder + "game");
    }
}

// A game whose code never names the application surface draws for some frames, then reads it by its
// id (0, the first surface): in the middle of the Draw event (the block drawn, the room not yet copied
// anywhere) and in the next Step.
TEST_F(RunnerFrames, TheApplicationSurfaceReadAfterFramesDrawnStraightIntoTheWindowHoldsTheRoom) {
    FormWriter game;
    game.codes.push_back(GameCode("scene_create", kStartCount, &game.stringTable));
    game.codes.push_back(GameCode("scene_step", std::string(kCountFrames) + R"(
        push.v global.f
        pushi 6
        set.i.v eq
        bf done
        push.s "step "
        pushi 15
        conv.i.v
        pushi 15
        conv.i.v
        pushi 0
        conv.i.v
        call.i surface_getpixel 3
        conv.v.s
        add.s.s
        conv.s.v
        call.i show_debug_message 1
        popz.v
        call.i game_end 0
        popz.v
    done:
    )", &game.stringTable));
    game.codes.push_back(GameCode("scene_draw", std::string(kDrawBlock) + R"(
        push.v global.f
        pushi 4
        set.i.v eq
        bf done
        push.s "draw "
        pushi 15
        conv.i.v
        pushi 15
        conv.i.v
        pushi 0
        conv.i.v
        call.i surface_getpixel 3
        conv.v.s
        add.s.s
        conv.s.v
        call.i show_debug_message 1
        popz.v
        push.s "background "
        pushi 40
        conv.i.v
        pushi 40
        conv.i.v
        pushi 0
        conv.i.v
        call.i surface_getpixel 3
        conv.v.s
        add.s.s
        conv.s.v
        call.i show_debug_message 1
        popz.v
    done:
    )", &game.stringTable));
    OneRoom(game, {{0, 0, 0}, {3, 0, 1}, {8, 0, 2}});
    const ProcessRun r = Play(game);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Red (255) over the room's grey (0x202020 = 2105376, printed with six digits).
    EXPECT_NE(r.out.find("draw 255\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("background 2.10538e+06\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("step 255\n"), std::string::npos) << r.out;
}

// With "-compresstextures" the image's page is compressed: the same picture within the
// compression's error.
TEST_F(RunnerFrames, ACompressedImagePageDrawsCloseToTheImage) {
    const ProcessRun r = Play(EmbeddedShapeScene(), {"-compresstextures"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<uint32_t> pixels = SavedFrame("frame.png");
    ASSERT_EQ(pixels.size(), size_t(kSize * kSize)) << r.out << r.err;
    EXPECT_TRUE(PixelNear(pixels[12 * kSize + 9], 0xFFFF0000u, 8)) << std::hex << pixels[12 * kSize + 9];
    EXPECT_TRUE(PixelNear(pixels[12 * kSize + 14], 0xFF0000FFu, 8)) << std::hex << pixels[12 * kSize + 14];
}

// Once per step after the Step events, a life-1 particle dies into a life-1 particle that dies in
// the same pass, so nothing is left; a type that dies into itself for ever still lets each frame end.
TEST_F(RunnerFrames, ParticlesSpawnedInAStepLiveOnlyTheirLifeAndEndlessSpawnsEndEachFrame) {
    FormWriter game;
    game.codes.push_back(GameCode("scene_create", R"(
        pushi 0
        pop.v.i global.steps
        call.i part_system_create 0
        pop.v.v global.ps
        call.i part_system_create 0
        pop.v.v global.endless
        call.i part_type_create 0
        pop.v.v global.parent
        call.i part_type_create 0
        pop.v.v global.child
        call.i part_type_create 0
        pop.v.v global.self
        pushi 1
        conv.i.v
        pushi 1
        conv.i.v
        push.v global.parent
        call.i part_type_life 3
        popz.v
        pushi 1
        conv.i.v
        pushi 1
        conv.i.v
        push.v global.child
        call.i part_type_life 3
        popz.v
        pushi 1
        conv.i.v
        pushi 1
        conv.i.v
        push.v global.self
        call.i part_type_life 3
        popz.v
        push.v global.child
        pushi 1
        conv.i.v
        push.v global.parent
        call.i part_type_death 3
        popz.v
        push.v global.self
        pushi 1
        conv.i.v
        push.v global.self
        call.i part_type_death 3
        popz.v
        pushi 1
        conv.i.v
        push.v global.parent
        pushi 10
        conv.i.v
        pushi 10
        conv.i.v
        push.v global.ps
        call.i part_particles_create 5
        popz.v
        pushi 1
        conv.i.v
        push.v global.self
        pushi 10
        conv.i.v
        pushi 10
        conv.i.v
        push.v global.endless
        call.i part_particles_create 5
        popz.v
    )", &game.stringTable));
    game.codes.push_back(GameCode("scene_step", R"(
        push.v global.steps
        pushi 1
        add.i.v
        pop.v.v global.steps
        push.s "count "
        conv.s.v
        push.v global.ps
        call.i part_particles_count 1
        call.i string 1
        add.v.v
        push.s " "
        conv.s.v
        add.v.v
        push.v global.endless
        call.i part_particles_count 1
        call.i string 1
        add.v.v
        call.i show_debug_message 1
        popz.v
        push.v global.steps
        pushi 3
        set.i.v eq
        bf done
        call.i game_end 0
        popz.v
    done:
    )", &game.stringTable));
    OneRoom(game, {{0, 0, 0}, {3, 0, 1}});

    const ProcessRun r = Play(game);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The Step events print before the frame's update: its first line shows the particles made.
    EXPECT_NE(r.out.find("count 1 1\ncount 0 1\ncount 0 1\n"), std::string::npos) << r.out << r.err;
}

// "label <surface_getpixel(application_surface, x, y)>" on the console.
std::string PrintSurfacePixel(const std::string& label, int x, int y) {
    return R"(
        push.s ")" + label + R"( "
        pushi )" + std::to_string(y) + R"(
        conv.i.v
        pushi )" + std::to_string(x) + R"(
        conv.i.v
        push.v builtin.%application_surface
        call.i surface_getpixel 3
        conv.v.s
        add.s.s
        conv.s.v
        call.i show_debug_message 1
        popz.v
)";
}

// A game whose code names the application surface reads it for the first time in the Step of frame 4,
// outside any draw pass: it holds frame 3's room, as the window showed it.
TEST_F(RunnerFrames, TheApplicationSurfaceFirstReadInAStepHoldsThePreviousFramesRoom) {
    const std::string saveSurface = R"(
        push.s "shot.png"
        conv.s.v
        push.v builtin.%application_surface
        call.i surface_save 2
        popz.v
)";
    const std::string readPixels = PrintSurfacePixel("block", 15, 15) + PrintSurfacePixel("background", 40, 40);
    for (bool save : {false, true}) {
        SCOPED_TRACE(save ? "surface_save" : "surface_getpixel");
        FormWriter game;
        game.codes.push_back(GameCode("scene_create", kStartCount, &game.stringTable));
        game.codes.push_back(GameCode("scene_step", std::string(kCountFrames) + R"(
        push.v global.f
        pushi 4
        set.i.v eq
        bf done
)" + (save ? saveSurface : readPixels) + R"(
        call.i game_end 0
        popz.v
    done:
)", &game.stringTable));
        game.codes.push_back(GameCode("scene_draw", kDrawBlock, &game.stringTable));
        game.codes.push_back(GameCode("scene_gui", R"(
        push.v global.f
        pushi 3
        set.i.v eq
        bf done
        push.s "frame.png"
        conv.s.v
        call.i screen_save 1
        popz.v
    done:
)", &game.stringTable));
        OneRoom(game, {{0, 0, 0}, {3, 0, 1}, {8, 0, 2}, {8, 64, 3}});
        const ProcessRun r = Play(game);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        if (!save) {
            // Red (255) over the room's grey (0x202020 = 2105376, printed with six digits).
            EXPECT_NE(r.out.find("block 255\n"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("background 2.10538e+06\n"), std::string::npos) << r.out;
            continue;
        }
        const std::vector<uint32_t> shot = SavedFrame("shot.png");
        ASSERT_EQ(shot.size(), size_t(kSize * kSize)) << r.out << r.err;
        EXPECT_EQ(shot[size_t(15 * kSize + 15)], 0xFFFF0000u);
        EXPECT_EQ(shot[size_t(40 * kSize + 40)], 0xFF202020u);
        EXPECT_TRUE(shot == SavedFrame("frame.png"));
    }
}

// A game with the header's interpolation bit that reads the surface in the Draw and Post-Draw events
// of its first frame and in the Step of its second: each read sees the room with its block.
TEST_F(RunnerFrames, TheApplicationSurfaceReadInDrawPostDrawAndStepHoldsTheRoomFromTheFirstFrame) {
    const std::string onFrame = R"(
        push.v global.f
        pushi %d
        set.i.v eq
        bf done
)";
    auto readOn = [&](int frame, const char* label) {
        char head[160];
        std::snprintf(head, sizeof head, onFrame.c_str(), frame);
        return std::string(head) + PrintSurfacePixel(label, 15, 15) + "    done:\n";
    };
    FormWriter game;
    game.header.infoFlags = 2 | 8;
    game.codes.push_back(GameCode("scene_create", kStartCount, &game.stringTable));
    game.codes.push_back(GameCode("scene_step", std::string(kCountFrames) + readOn(2, "step") + R"(
        push.v global.f
        pushi 2
        set.i.v eq
        bf end
        call.i game_end 0
        popz.v
    end:
)", &game.stringTable));
    game.codes.push_back(GameCode("scene_draw", std::string(kDrawBlock) + readOn(1, "draw"), &game.stringTable));
    game.codes.push_back(GameCode("scene_post", readOn(1, "post-draw"), &game.stringTable));
    OneRoom(game, {{0, 0, 0}, {3, 0, 1}, {8, 0, 2}, {8, 77, 3}});
    const ProcessRun r = Play(game);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* line : {"draw 255\n", "post-draw 255\n", "step 255\n"}) EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
}

// The room drawn in one pass (straight into the window) and in two (into the application surface, then
// copied; an empty Post-Draw event keeps the surface) give the same picture, with the header's
// interpolation bit on and off, for a sprite drawn texel for pixel and one scaled at a fraction of a
// pixel, where filtered samples fall between texels.
TEST_F(RunnerFrames, OnePassAndTwoPassFramesAreEqualFilteredOrNotAndScaledOrNot) {
    const std::string drawSprite = R"(
        pushi 1
        conv.i.v
        push.d 16777215
        conv.d.v
        pushi 0
        conv.i.v
        push.d %s
        conv.d.v
        push.d %s
        conv.d.v
        push.d %s
        conv.d.v
        push.d %s
        conv.d.v
        pushi 0
        conv.i.v
        pushi 0
        conv.i.v
        call.i draw_sprite_ext 9
        popz.v
)";
    struct Case {
        bool interpolation;
        const char *x, *y, *xScale, *yScale;
    };
    const Case kCases[] = {
        {false, "5", "6", "1", "1"},
        {true, "5", "6", "1", "1"},
        {false, "5.3", "6.7", "3.7", "2.9"},
        {true, "5.3", "6.7", "3.7", "2.9"},
    };
    PngFixture png;
    png.width = png.height = 8;
    png.colourType = 6;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) png.rows.insert(png.rows.end(), {uint8_t(x * 37), uint8_t(y * 31), uint8_t((x ^ y) * 29), 255});
    const Bytes page = Fixture_Png(png);
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "interpolation " << c.interpolation << ", scale " << c.xScale);
        std::vector<uint32_t> frames[2];
        for (bool twoPass : {false, true}) {
            FormWriter game;
            game.header.infoFlags = c.interpolation ? kFormCommonInfoFlags : kFormCommonInfoFlags & ~kFormInfoInterpolation;
            game.texturePages.push_back({0, 0, page});
            game.pageEntries.push_back({0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0});
            FormSprite sprite;
            sprite.name = "spr_gradient";
            sprite.width = sprite.height = 8;
            sprite.bboxRight = sprite.bboxBottom = 7;
            sprite.frames = {0};
            sprite.masks = {std::vector<uint8_t>(64, 1)};
            game.sprites.push_back(sprite);
            char draw[1024];
            std::snprintf(draw, sizeof draw, drawSprite.c_str(), c.yScale, c.xScale, c.y, c.x);
            game.codes.push_back(GameCode("scene_create", kStartCount, &game.stringTable));
            game.codes.push_back(GameCode("scene_step", kCountFrames, &game.stringTable));
            game.codes.push_back(GameCode("scene_draw", draw, &game.stringTable));
            game.codes.push_back(GameCode("scene_gui", SaveFrame(3), &game.stringTable));
            game.codes.push_back(GameCode("scene_post", "", &game.stringTable));
            std::vector<FormEvent> events = {{0, 0, 0}, {3, 0, 1}, {8, 0, 2}, {8, 64, 3}};
            if (twoPass) events.push_back({8, 77, 4});
            OneRoom(game, events);
            const ProcessRun r = Play(game);
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            frames[twoPass] = SavedFrame("frame.png");
            ASSERT_EQ(frames[twoPass].size(), size_t(kSize * kSize)) << r.out << r.err;
            std::filesystem::remove(folder + "game/frame.png");
        }
        int differing = 0;
        for (int i = 0; i < kSize * kSize; ++i) differing += frames[0][size_t(i)] != frames[1][size_t(i)];
        EXPECT_EQ(differing, 0);
        EXPECT_NE(frames[0][size_t(8 * kSize + 7)], 0xFF202020u) << "the sprite is drawn";
    }
}

}  // namespace

