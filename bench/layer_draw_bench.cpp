// bench/layer_draw_bench.cpp: the room draw pass of a layered 1920 x 1080 room on the OpenGL back end (SDL
// offscreen) against the same scene drawn through the legacy path: a 256 x 256-cell map of 16 px
// tiles (legacy: one tile per cell), two backgrounds and 1,000 instances (on three layers), drawn into
// the application surface and from it into a 1280 x 720 window, presented and finished every frame.
//
// Counters per frame: main_cpu_us (this thread), process_cpu_us and wall_us.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <random>
#include <vector>

#include "bench/frame_cost.h"
#include "bench/gl_bench_start.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "graphics/gr_d3d.h"
#include "graphics/window_state.h"
#include "resources/background.h"
#include "resources/background_table.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "room/layers/layers.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "room/room_table.h"
#include "world/instance.h"

namespace {

// Builds one scene in two forms and times the same draw of each. MakeResources makes the shared
// pictures once per process, MakeRoom fills a room either with layer elements or with room
// backgrounds and tiles, and BM_RoomDraw hands Frame to the measuring loop. The resource indices
// and the frame table are file-level state that MakeResources has to fill before MakeRoom reads
// them. LayerMode is global as well: it is set before a room is filled and cleared once the room
// is gone.
constexpr int kWidth = 1280, kHeight = 720, kRoomWidth = 1920, kRoomHeight = 1080;
// The map is larger than the room: 256 cells of 16 px span 4096 px each way, so much of it lies
// outside the 1920 x 1080 view.
constexpr int kCells = 256, kTile = 16, kSetColumns = 16, kSetTiles = 64, kInstances = 1000;

int32_t tileSet = -1, backdrop = -1, backdropSprite = -1, piece = -1;
std::vector<uint32_t> frameTable;  // the tile set's frame table: tile i is picture tile i

bool MakeResources() {
    // The static keeps the first result, so the second benchmark argument reuses the pictures, and
    // a failed start is not tried again.
    static const bool made = [] {
        if (!Bench_StartOpenGl(kWidth, kHeight)) return false;
        Sprite_ResetTable();
        Background_ResetTable();
        std::vector<uint32_t> pixels(size_t(kSetColumns * kTile) * size_t(kSetColumns * kTile));
        // The multiplication spreads neighbouring indices over unrelated colours, and the OR fixes
        // the top byte: i = 1 gives 0xFF9E3779.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        tileSet = Background_AddEmpty();
        CBackground* set = Background_Get(tileSet);
        set->LoadFromPixels(pixels.data(), kSetColumns * kTile, kSetColumns * kTile, false, false, true, false);
        set->tileWidth = set->tileHeight = kTile;
        set->tilesPerRow = kSetColumns;
        set->framesPerTile = 1;
        set->tileCount = kSetTiles;
        for (uint32_t i = 0; i < kSetTiles; ++i) frameTable.push_back(i);
        // The tile set gets a pointer into frameTable, not a copy. The vector is therefore filled
        // first and must not grow afterwards, as a reallocation would leave the pointer dangling.
        set->tileTable = reinterpret_cast<const uint8_t*>(frameTable.data());
        // The same picture behind both: a background for the legacy path, a sprite for the layers.
        std::vector<uint32_t> wash(size_t(kRoomWidth) * size_t(kRoomHeight));
        for (size_t i = 0; i < wash.size(); ++i) wash[i] = 0x80000000u | uint32_t(i / kRoomWidth) * 0x010101u;
        backdrop = Background_AddEmpty();
        Background_Get(backdrop)->LoadFromPixels(wash.data(), kRoomWidth, kRoomHeight, false, false, true, true);
        backdropSprite = Sprite_AddEmpty();
        Sprite_Get(backdropSprite)->LoadFromPixels(wash.data(), kRoomWidth, kRoomHeight, 1, false, false, false, 0, 0,
                                                   true);
        std::vector<uint32_t> disc(64 * 64);
        // A white disc centred on (32, 32), zero outside it. The limit 900 is a radius of 30,
        // exclusive: x = 61 on the middle row is inside (841), x = 62 is not.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                disc[size_t(y * 64 + x)] = (x - 32) * (x - 32) + (y - 32) * (y - 32) < 900 ? ~0u : 0;
        piece = Sprite_AddEmpty();
        Sprite_Get(piece)->LoadFromPixels(disc.data(), 64, 64, 1, false, false, false, 32, 32, true);
        return true;
    }();
    return made;
}

// The fixed seed gives both forms of the room the same positions. Instances go round the three
// depths in turn; layers is null for the legacy room, and otherwise must run parallel to
// layerDepths.
void AddInstances(CRoom& room, const int32_t* layerDepths, CLayer** layers) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(0, kRoomWidth), y(0, kRoomHeight);
    for (int i = 0; i < kInstances; ++i) {
        CInstance* instance = room.CreateInstanceAtDepth(x(random), y(random), float(layerDepths[i % 3]), -1);
        instance->sprite_index = piece;
        if (layers) {
            Layer_TakeInstanceOff(&room, instance);
            Layer_AddInstance(&room, layers[i % 3], instance);
        }
    }
}

// The caller owns the returned room. The mode and the current room are set before anything is put
// into it.
CRoom* MakeRoom(bool layered) {
    LayerMode = layered;
    auto* room = new CRoom();
    room->width = kRoomWidth;
    room->height = kRoomHeight;
    Runner_SetCurrentRoom(room);
    const int32_t depths[3] = {-100, 0, 100};
    if (layered) {
        Layers_InitPools();
        for (int b = 0; b < 2; ++b) {
            CLayer* layer = Layer_Create(room, 1000 + b, nullptr);
            auto* e = static_cast<CLayerBackgroundElement*>(LayerElement_Take(kLayerElementBackground));
            // This is raw memory, so no constructor has run: the assignment below gives defaults
            // to the fields that are not set afterwards.
            e->background =
                static_cast<LayerBackground*>(MemoryManager_Alloc(sizeof(LayerBackground), "bench", __LINE__, true));
            *e->background = LayerBackground{};
            e->background->sprite = backdropSprite;
            e->background->blend = 0xFFFFFF;
            e->background->alpha = b ? 0.5f : 1.0f;
            Layer_AddElement(room, layer, e, true);
        }
        CLayer* tiles = Layer_Create(room, 500, nullptr);
        auto* map = static_cast<CLayerTilemapElement*>(LayerElement_Take(kLayerElementTilemap));
        map->tileSet = tileSet;
        Tilemap_Resize(map, kCells, kCells);
        // Tiles run from 1 to 63 and start again, so tile 0 is never placed: cell 62 gets 63 and
        // cell 63 gets 1.
        for (int i = 0; i < kCells * kCells; ++i) map->cells[i] = uint32_t(1 + i % (kSetTiles - 1));
        Layer_AddElement(room, tiles, map, true);
        CLayer* layers[3];
        for (int l = 0; l < 3; ++l) layers[l] = Layer_Create(room, depths[l], nullptr);
        AddInstances(*room, depths, layers);
    } else {
        for (int b = 0; b < 2; ++b) {
            room->backgrounds[b].visible = true;
            room->backgrounds[b].index = backdrop;
            room->backgrounds[b].alpha = b ? 0.5f : 1.0f;
            // The picture is already as large as the room, so one copy covers it.
            room->backgrounds[b].tileHorizontal = room->backgrounds[b].tileVertical = false;
        }
        for (int i = 0; i < kCells * kCells; ++i) {
            // Same tile choice as the layered map. Cell 300 is column 44, row 1, so it sits at
            // (704, 16); n is 49, whose picture starts at (16, 48) in the set.
            const int n = 1 + i % (kSetTiles - 1);
            LiveTile t{};
            t.x = float(i % kCells * kTile);
            t.y = float(i / kCells * kTile);
            t.background = tileSet;
            t.left = n % kSetColumns * kTile;
            t.top = n / kSetColumns * kTile;
            t.width = t.height = kTile;
            t.depth = 500;
            t.xScale = t.yScale = 1;
            t.blend = 0xFFFFFF;
            t.alpha = 1;
            t.visible = true;
            room->AppendTile(t);
        }
        AddInstances(*room, depths, nullptr);
    }
    Window_State.keepAspect = true;
    return room;
}

void Frame() {
    Start_Frame();
    DrawRoom();
    End_Frame(true);
    // Waits until OpenGL has completed the frame, so its drawing cost is not carried into the next
    // one.
    glFinish();
}

void BM_RoomDraw(benchmark::State& state) {
    if (!MakeResources()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    CRoom* room = MakeRoom(state.range(0) != 0);
    // One frame runs untimed, keeping first-use work out of the measurement.
    Frame();
    Bench_MeasureFrames(state, Frame);
    // Cleared before the delete so that the global does not point at a freed room.
    Runner_SetCurrentRoom(nullptr);
    delete room;
    LayerMode = false;
}
BENCHMARK(BM_RoomDraw)
    ->ArgName("layered")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace
