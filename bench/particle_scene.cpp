// bench/particle_scene.cpp: 100,000 live particles of one textured type whose colour, size and speed change
// over their life, in a 1280 x 720 room at 60 frames a second, updated and drawn by the runner's own main
// loop until the process is ended; particle_peer_bench measures it from outside beside the peer's
// (bench/peer/particles).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "runner/game_loader.h"
#include "room/particles/particles.h"
#include "runner/command_line.h"
#include "runner/main_loop.h"
#include "runner/main_window.h"
#include "runner/runner_hooks.h"
#include "runner/startup.h"
#include "tools/packer/formwriter.h"

namespace {

constexpr int32_t kLifeSteps = 100, kPerStep = 1000;  // 100 x 1000 live once warm

std::string WriteGame() {
    FormRoom room;
    room.name = "rm_particles";
    room.speed = 60;
    room.width = 1280;
    room.height = 720;
    FormWriter game;
    game.header.windowWidth = 1280;
    game.header.windowHeight = 720;
    game.header.infoFlags = kFormCommonInfoFlags;
    game.rooms = {room};
    game.header.roomOrder = {0};
    const std::vector<uint8_t> bytes = game.Build();
    const std::string path = "/tmp/particle_scene_" + std::to_string(getpid()) + ".win";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

void MakeParticles() {
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t type = ParticleType_Create();
    ParticleType_SetShape(type, 1);  // the disk
    ParticleType_SetLife(type, kLifeSteps, kLifeSteps);
    ParticleType_SetSize(type, 0.2f, 0.2f, -0.15f / kLifeSteps, 0);
    ParticleType_SetSpeed(type, 1, 3, -0.01f, 0);
    ParticleType_SetDirection(type, 0, 360, 0, 0);
    ParticleType_SetColour2(type, 0x00FFFF, 0x0000FF);  // yellow to red
    ParticleType_SetAlpha2(type, 1, 0.2f);
    const int32_t emitter = ParticleEmitter_Create(system);
    ParticleEmitter_SetRegion(system, emitter, 0, 1280, 0, 720, kEmitterRectangle, kEmitterLinear);
    ParticleEmitter_SetStream(system, emitter, type, kPerStep);
    for (int32_t i = 0; i < kLifeSteps; ++i) ParticleSystem_Update(system);
}

}  // namespace

int main(int, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const std::string game = WriteGame();
    Runner_InstallHooks();
    Window_RecordMainThread();
    Runner_ParseArguments({argv[0], "-game", game});
    GameData_SetFileName(GameFilePath.c_str());
    Runner_Init();
    const bool started = Runner_StartUp();
    std::remove(game.c_str());
    if (!started) return 1;
    MakeParticles();
    MainLoop.frameWaitOn = true;
    Runner_MainLoop();
    return 0;
}
