// bench/room_draw_bench.cpp: the whole room draw pass of a busy puzzle level on the OpenGL back end
// (SDL offscreen): a 1920 x 1080 room with a background of its size, 40 instances drawing frames of
// 1024 x 1024 pages at scale 0.2, drawn into the application surface and from it into a 1280 x 720
// window, presented and finished (glFinish) every frame.
//
// Counters per frame: main_cpu_us (this thread), process_cpu_us (every thread, the rasteriser's
// included) and wall_us.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <time.h>

#include <random>
#include <vector>

#include "bench/frame_cost.h"
#include "bench/gl_bench_start.h"
#include "core/runner_settings.h"
#include "graphics/gr_d3d.h"
#include "graphics/window_state.h"
#include "resources/background.h"
#include "resources/background_table.h"
#include "resources/chunk_readers.h"
#include "resources/game_data.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "room/room_switch.h"
#include "room/room_table.h"
#include "tools/packer/formwriter.h"
#include "world/instance.h"
#include "world/object_table.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720, kRoomWidth = 1920, kRoomHeight = 1080, kPage = 1024;
constexpr int kSprites = 4, kInstances = 40;

bool LoadChunks(const FormWriter& game) {
    FormLayout layout;
    const std::vector<uint8_t> bytes = game.Build(&layout);
    GameData_SetBlock(bytes.data(), uint32_t(bytes.size()));
    Room_Init();
    bool ok = true;
    for (const char* tag : {"GEN8", "OBJT", "ROOM"}) {
        const FormChunkSpan* span = FormLayout_Find(layout, tag);
        const uint8_t* data = bytes.data() + span->dataOffset;
        ok = ok && (tag[0] == 'G'   ? GEN8_Load(data, span->size, bytes.data())
                    : tag[0] == 'O' ? Object_Load(data, span->size, bytes.data())
                                    : Room_Load(data, span->size, bytes.data()));
        if (tag[0] == 'G') Room_TakeHeader();
    }
    GameData_SetBlock(nullptr, 0);
    Object_RebuildEventLists();
    return ok;
}

bool StartLevel() {
    static const bool started = [] {
        if (!Bench_StartOpenGl(kWidth, kHeight)) return false;
        Sprite_ResetTable();
        Background_ResetTable();
        // Pages of a solid disc in four colours, each a whole 1024 x 1024 frame.
        std::vector<uint32_t> pixels(size_t(kPage) * kPage);
        for (int s = 0; s < kSprites; ++s) {
            const uint32_t colour = 0xFF000000u | (0x3060C0u << s * 2);
            for (int y = 0; y < kPage; ++y)
                for (int x = 0; x < kPage; ++x) {
                    const int dx = x - kPage / 2, dy = y - kPage / 2;
                    pixels[size_t(y) * kPage + size_t(x)] = dx * dx + dy * dy < kPage * kPage / 4 ? colour : 0;
                }
            const int32_t index = Sprite_AddEmpty();
            Sprite_Get(index)->LoadFromPixels(pixels.data(), kPage, kPage, 1, false, false, false, kPage / 2, kPage / 2,
                                              true);
        }
        const int32_t background = Background_AddEmpty();
        Background_Get(background)->CreateGradient(kRoomWidth, kRoomHeight, 0x202020, 0x806040, 1, true);

        FormWriter game;
        for (int s = 0; s < kSprites; ++s) {
            FormObject o;
            o.name = "piece" + std::to_string(s);
            o.sprite = s;
            game.objects.push_back(o);
        }
        FormRoom room;
        room.name = "level";
        room.width = kRoomWidth;
        room.height = kRoomHeight;
        FormRoomBackground b;
        b.visible = true;
        b.index = background;
        room.backgrounds = {b};
        std::mt19937 random(7);
        std::uniform_int_distribution<int32_t> x(100, kRoomWidth - 100), y(100, kRoomHeight - 100);
        for (int i = 0; i < kInstances; ++i) {
            FormRoomInstance placed;
            placed.id = 100001 + i;
            placed.object = i % kSprites;
            placed.x = x(random);
            placed.y = y(random);
            placed.xScale = placed.yScale = 0.2f;
            room.instances.push_back(placed);
        }
        game.rooms = {room};
        game.header.roomOrder = {0};
        if (!LoadChunks(game)) return false;
        // A headless run ends at its first room start.
        RunnerHeadless = false;
        Game_Restart();
        if (!CurrentRoom) return false;
        // The level is drawn into the application surface and scaled into the window.
        Window_State.keepAspect = true;
        return true;
    }();
    return started;
}

void Frame() {
    Start_Frame();
    DrawRoom();
    End_Frame(true);
    glFinish();
}

void BM_RoomDrawFrame(benchmark::State& state) {
    if (!StartLevel()) {
        state.SkipWithError("no OpenGL context or level");
        return;
    }
    Frame();  // the first frame makes the application surface, programs and buffers
    Bench_MeasureFrames(state, Frame);
    state.counters["instances"] = CurrentRoom ? double(CurrentRoom->active.count) : 0;
}
BENCHMARK(BM_RoomDrawFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
