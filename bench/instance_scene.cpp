// bench/instance_scene.cpp: a 1024 x 768 room at 60 steps holding COUNT instances of one object, run by the
// runner's own main loop until the process is ended; instance_peer_bench measures it from outside beside
// the peer's twin (bench/peer/instances). MODE "step": each instance's Step moves it (x += vx, wrapping at
// the room's edge) and nothing is drawn; "draw": each is drawn with its 8 x 8 sprite and has no Step;
// "both": both. Game code is in the form a compiler writes it.
//
// Usage: instance_scene COUNT MODE [INFO_FLAGS [FRAMES]]   (the header's info flags, 2 by default). With
// FRAMES, that many frames run without the frame wait and the main thread's CPU per frame is printed:
// a fixed amount of work for instruction counts (perf stat, callgrind).
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "runner/command_line.h"
#include "runner/game_loader.h"
#include "runner/main_loop.h"
#include "runner/main_window.h"
#include "runner/runner_hooks.h"
#include "runner/startup.h"
#include "tests/fixtures/image_fixtures.h"
#include "tools/packer/bytecode_assembler.h"
#include "tools/packer/formwriter.h"

namespace {

constexpr int32_t kWidth = 1024, kHeight = 768;

// vx = 1 + (id mod 3): each instance moves at its own speed.
const char* const kCreate = R"(
    push.v self.%id
    pushi 3
    mod.i.v
    pushi 1
    add.i.v
    pop.v.v self.vx
)";

// x += vx; if (x > 1024) x = 0;
const char* const kStep = R"(
    push.v self.%x
    push.v self.vx
    add.v.v
    pop.v.v self.%x
    push.v self.%x
    pushi 1024
    set.i.v gt
    bf done
    pushi 0
    pop.v.i self.%x
done:
)";

FormCode Assemble(const char* name, const char* text, std::vector<std::string>* strings) {
    FormCode code;
    code.name = name;
    std::string why;
    if (!Bytecode_Assemble(text, &code, strings, &why)) {
        std::fprintf(stderr, "instance_scene: %s: %s\n", name, why.c_str());
        std::exit(1);
    }
    return code;
}

std::string WriteGame(int32_t count, bool step, bool draw, uint32_t infoFlags) {
    FormWriter game;
    game.header.windowWidth = kWidth;
    game.header.windowHeight = kHeight;
    game.header.infoFlags = infoFlags;
    game.codes.push_back(Assemble("gml_Object_obj_entity_Create_0", kCreate, &game.stringTable));
    game.codes.push_back(Assemble("gml_Object_obj_entity_Step_0", kStep, &game.stringTable));

    PngFixture png;
    png.width = png.height = 8;
    png.colourType = 6;  // RGBA
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) png.rows.insert(png.rows.end(), {uint8_t(32 * x), uint8_t(32 * y), 200, 255});
    game.texturePages.push_back({0, 0, Fixture_Png(png)});
    game.pageEntries.push_back({0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0});
    FormSprite sprite;
    sprite.name = "spr_entity";
    sprite.width = sprite.height = 8;
    sprite.bboxRight = sprite.bboxBottom = 7;
    sprite.frames = {0};
    game.sprites.push_back(sprite);

    FormObject entity;
    entity.name = "obj_entity";
    entity.sprite = draw ? 0 : -1;
    entity.visible = draw;
    entity.events = {{0, 0, 0}};
    if (step) entity.events.push_back({3, 0, 1});
    game.objects = {entity};

    FormRoom room;
    room.name = "rm_instances";
    room.speed = 60;
    room.width = kWidth;
    room.height = kHeight;
    room.instances.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        FormRoomInstance& placed = room.instances[size_t(i)];
        placed.x = (i * 7) % kWidth;
        placed.y = (i * 13) % kHeight;
        placed.id = 100001 + i;
    }
    game.rooms = {room};
    game.header.roomOrder = {0};
    game.header.lastInstanceId = 100000 + count;
    const std::vector<uint8_t> bytes = game.Build();
    const std::string path = "/tmp/instance_scene_" + std::to_string(getpid()) + ".win";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: instance_scene COUNT step|draw|both [INFO_FLAGS]\n");
        return 2;
    }
    const int32_t count = std::max(1, std::atoi(argv[1]));
    const std::string mode = argv[2];
    const uint32_t infoFlags = argc > 3 ? uint32_t(std::strtoul(argv[3], nullptr, 0)) : 2;
    const int frames = argc > 4 ? std::atoi(argv[4]) : 0;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const std::string game = WriteGame(count, mode != "draw", mode != "step", infoFlags);
    Runner_InstallHooks();
    Window_RecordMainThread();
    Runner_ParseArguments({argv[0], "-game", game});
    GameData_SetFileName(GameFilePath.c_str());
    Runner_Init();
    const bool started = Runner_StartUp();
    std::remove(game.c_str());
    if (!started) return 1;
    if (frames > 0) {
        Runner_DoFrame();  // the room's first frame runs its creation events
        timespec t0{}, t1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
        for (int i = 0; i < frames; ++i) Runner_DoFrame();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
        const double ms = (double(t1.tv_sec - t0.tv_sec) * 1e3 + double(t1.tv_nsec - t0.tv_nsec) / 1e6) / frames;
        std::printf("instance_scene %d %s: %.3f ms of main-thread CPU a frame\n", count, mode.c_str(), ms);
        return 0;
    }
    MainLoop.frameWaitOn = true;
    Runner_MainLoop();
    return 0;
}
