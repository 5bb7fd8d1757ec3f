// tests/room/room_render_test.cpp: the room draw pass on the OpenGL device (SDL's offscreen driver): the
// room drawn into the application surface, a view's depth order, and the surface copied to the window
// with its aspect kept.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/draw_primitives.h"
#include "graphics/projection.h"
#include "graphics/render_state.h"
#include "graphics/shader.h"
#include "graphics/surface.h"
#include "graphics/surface_builtins.h"
#include "graphics/window_state.h"
#include "core/builtin_registry.h"
#include "core/memory_manager.h"
#include "core/runner_globals.h"
#include "core/shell_hooks.h"
#include "room/camera_manager.h"
#include "room/layers/layer_builtins.h"
#include "room/layers/layers.h"
#include "room/layers/layers_build.h"
#include "room/layers/tilemap_builtins.h"
#include "room/room_draw.h"
#include "resources/background.h"
#include "resources/background_table.h"
#include "room/views.h"
#include "tests/core/builtin_call.h"
#include "tests/graphics/golden_image.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/room/gl_room_fixture.h"
#include "tests/room/room_fixture.h"
#include "tests/world/sprite_install.h"

namespace {

using namespace room_test;
using builtin_test::Real;

constexpr uint32_t kRed = 0x0000FF;  // script colour

using RoomRender = GlRoomFixture;

// A 2 x 2 sprite of one colour (0xAARRGGBB) with its origin at the top left.
std::unique_ptr<CSprite> Solid(uint32_t argb) {
    auto sprite = std::make_unique<CSprite>();
    const uint32_t pixels[4] = {argb, argb, argb, argb};
    sprite->LoadFromPixels(pixels, 2, 2, 1, false, false, false, 0, 0, true);
    return sprite;
}

TEST_F(RoomRender, InstancesInDepthOrderThroughAViewThenTheSurfaceWithBarsInTheWindow) {
    std::vector<std::unique_ptr<CSprite>> sprites;
    sprites.push_back(Solid(0xFF00FF00u));  // green
    sprites.push_back(Solid(0xFFFFFFFFu));  // white
    WorldTest_InstallSprites(std::move(sprites));
    FormObject back, front;
    back.name = "back";
    back.sprite = 0;
    back.depth = 10;
    front.name = "front";
    front.sprite = 1;
    front.depth = -10;
    FormRoomInstance a = Placed(100001, 0, 8, 4), b = Placed(100002, 1, 12, 4);
    a.xScale = a.yScale = b.xScale = b.yScale = 8;  // 16 x 16 each; the white one covers the right half
    FormRoom r = Room("rm", {b, a});
    r.width = 64;
    r.height = 32;
    r.colour = kRed;
    r.viewsEnabled = true;
    FormRoomView v;
    v.visible = true;
    v.width = 32;
    v.height = 16;  // the room's top-left quarter at twice the size
    v.portWidth = 64;
    v.portHeight = 32;
    r.views = {v};
    Load(Game({back, front}, {r}, {0}));
    Game_Restart();
    ASSERT_NE(CurrentRoom, nullptr);
    CurrentRoom->clearDisplayBuffer = true;
    Window_State.keepAspect = true;
    ApplicationSurface.width = 64;
    ApplicationSurface.height = 32;

    const std::vector<uint32_t> p = DrawFrame();
    ASSERT_TRUE(Surface_Exists(ApplicationSurface.id));
    EXPECT_EQ(Surface_StackDepth(), 0);
    auto at = [&](int x, int y) { return p[size_t(y * kSize + x)]; };
    // The 64 x 32 surface fills the window's width: bars of window colour above and below.
    EXPECT_TRUE(PixelNear(at(32, 4), 0xFF0000FFu, 0));
    EXPECT_TRUE(PixelNear(at(32, 60), 0xFF0000FFu, 0));
    // In the view, room (8, 4)..(24, 20) doubles to window (16, 8)..(48, 40), 16 down in the window.
    EXPECT_TRUE(PixelNear(at(4, 20), 0xFFFF0000u, 0));   // the room's colour
    EXPECT_TRUE(PixelNear(at(20, 28), 0xFF00FF00u, 0));  // the green one's left part
    EXPECT_TRUE(PixelNear(at(40, 28), 0xFFFFFFFFu, 0));  // the white one in front
}

// The cursor sprite goes over everything at the mouse's window position, whatever the room's view.
TEST_F(RoomRender, TheCursorSpriteIsDrawnAtTheMouseInWindowPixels) {
    std::vector<std::unique_ptr<CSprite>> sprites;
    sprites.push_back(Solid(0xFF00FF00u));  // green
    WorldTest_InstallSprites(std::move(sprites));
    FormRoom r = Room("rm");
    r.width = r.height = 16;  // drawn at four times the size: the cursor is not
    r.colour = kRed;
    Load(Game({}, {r}, {0}));
    Game_Restart();
    const auto keptHook = Shell_Hooks.mouseWindowPosition;
    Shell_Hooks.mouseWindowPosition = [](int32_t* x, int32_t* y) {
        *x = 40;
        *y = 20;
    };
    RunnerGlobals.cursorSprite = 0;
    const std::vector<uint32_t> p = DrawFrame();
    RunnerGlobals.cursorSprite = -1;
    Shell_Hooks.mouseWindowPosition = keptHook;
    auto at = [&](int x, int y) { return p[size_t(y * kSize + x)]; };
    EXPECT_TRUE(PixelNear(at(40, 20), 0xFF00FF00u, 0));
    EXPECT_TRUE(PixelNear(at(41, 21), 0xFF00FF00u, 0));
    EXPECT_TRUE(PixelNear(at(42, 20), 0xFFFF0000u, 0));
    EXPECT_TRUE(PixelNear(at(40, 22), 0xFFFF0000u, 0));
}

TEST_F(RoomRender, ScriptsResizeTheApplicationSurfaceAtTheNextPass) {
    FormRoom r = Room("rm");
    r.width = 64;
    r.height = 32;
    Load(Game({}, {r}, {0}));
    Game_Restart();
    ApplicationSurface.width = 64;
    ApplicationSurface.height = 32;
    DrawFrame();
    ASSERT_TRUE(Surface_Exists(ApplicationSurface.id));
    const RValue app = Real(ApplicationSurface.id);

    EXPECT_EQ(builtin_test::CallReal(F_SurfaceResize, {app, Real(40), Real(20)}), 1);
    EXPECT_EQ(builtin_test::CallReal(F_SurfaceGetWidth, {app}), 64);
    DrawFrame();
    EXPECT_EQ(builtin_test::CallReal(F_SurfaceGetWidth, {app}), 40);
    EXPECT_EQ(builtin_test::CallReal(F_SurfaceGetHeight, {app}), 20);
    EXPECT_EQ(ApplicationSurface.id, int32_t(app.real)) << "the same surface, resized";
}

TEST_F(RoomRender, ASurfaceOfTheWindowsSizeIsShownPixelForPixelOverTheWholeWindow) {
    // A 4 x 4 checker of red and green: a copy half a pixel off would shift or blend it.
    constexpr uint32_t kR = 0xFFFF0000u, kG = 0xFF00FF00u;
    const uint32_t checker[16] = {kR, kG, kR, kG, kG, kR, kG, kR, kR, kG, kR, kG, kG, kR, kG, kR};
    std::vector<std::unique_ptr<CSprite>> sprites;
    sprites.push_back(std::make_unique<CSprite>());
    sprites[0]->LoadFromPixels(checker, 4, 4, 1, false, false, false, 0, 0, true);
    WorldTest_InstallSprites(std::move(sprites));
    FormObject o;
    o.name = "checker";
    o.sprite = 0;
    FormRoom r = Room("rm", {Placed(100001, 0, 30, 30)});
    r.width = r.height = kSize;
    r.colour = 0xFFFFFF;
    Load(Game({o}, {r}, {0}));
    Game_Restart();
    ASSERT_NE(CurrentRoom, nullptr);
    CurrentRoom->clearDisplayBuffer = true;
    GR_SetInterpolation(true);

    const std::vector<uint32_t> p = DrawFrame();
    auto at = [&](int x, int y) { return p[size_t(y * kSize + x)]; };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(at(30 + x, 30 + y), checker[y * 4 + x]) << x << ", " << y;
    // The room's white everywhere else: none of the window's colour is left.
    for (int i : {0, 29, 34, kSize - 1}) {
        EXPECT_EQ(at(i, 0), 0xFFFFFFFFu) << i;
        EXPECT_EQ(at(kSize - 1, i), 0xFFFFFFFFu) << i;
    }
}

// With linear filtering on, a room of the window's size whose game names no built-in that reads a
// surface is drawn straight into the window: the application surface never gets a texture. Once such
// a built-in is named, or a shader reads which way the rows run, the room goes through the surface,
// and the window shows the same pixels.
TEST_F(RoomRender, AFilteredRoomIsDrawnStraightIntoTheWindowUntilSomethingCouldTellTheDifference) {
    uint32_t gradient[64];
    for (int i = 0; i < 64; ++i) gradient[i] = 0xFF000000u | uint32_t(i % 8 * 0x230000 + i / 8 * 0x1F00 + i * 3);
    std::vector<std::unique_ptr<CSprite>> sprites;
    sprites.push_back(std::make_unique<CSprite>());
    sprites[0]->LoadFromPixels(gradient, 8, 8, 1, false, false, false, 0, 0, true);
    WorldTest_InstallSprites(std::move(sprites));
    FormObject o;
    o.name = "gradient";
    o.sprite = 0;
    FormRoomInstance placed = Placed(100001, 0, 5, 7);
    placed.xScale = 3.7f;
    placed.yScale = 2.9f;
    FormRoom r = Room("rm", {placed});
    r.width = r.height = kSize;
    Load(Game({o}, {r}, {0}));
    Game_Restart();
    ASSERT_NE(CurrentRoom, nullptr);
    GR_SetInterpolation(true);

    const std::vector<uint32_t> straight = DrawFrame();
    ASSERT_TRUE(Surface_Exists(ApplicationSurface.id));
    EXPECT_LT(Surface_Find(ApplicationSurface.id)->texture, 0);
    EXPECT_NE(straight[size_t(10 * kSize + 10)], straight[size_t(40 * kSize + 40)]) << "the sprite is drawn";

    // A shader that reads the pixel's window position.
    ShaderRecord shader;
    shader.name = "sh_rows";
    shader.sources[4] = "void main() { gl_Position = vec4(0.0); }";
    shader.sources[5] = "void main() { gl_FragColor = vec4(gl_FragCoord.y); }";
    Shader_Add(shader);
    EXPECT_TRUE(straight == DrawFrame());
    EXPECT_GE(Surface_Find(ApplicationSurface.id)->texture, 0);
    Shader_ResetTable();
    Surface_ReleaseAll();

    EXPECT_TRUE(straight == DrawFrame());
    EXPECT_LT(Surface_Find(ApplicationSurface.id)->texture, 0);
    int id = -1;
    if (!Builtin_ResolveName("surface_getpixel", &id)) Builtin_Register("surface_getpixel", F_SurfaceGetpixel, 3, 1);
    ASSERT_TRUE(Builtin_ResolveName("surface_getpixel", &id));
    EXPECT_TRUE(straight == DrawFrame());
    EXPECT_GE(Surface_Find(ApplicationSurface.id)->texture, 0);
}

// A background made at run time: one colour, width x height.
int32_t ColourBackground(int32_t size, uint32_t colour) {
    const int32_t index = Background_AddEmpty();
    Background_Get(index)->CreateColour(size, size, colour, true);
    return index;
}

TEST_F(RoomRender, BackgroundTileAndInstancesInDepthOrderMatchTheExpectedImage) {
    constexpr int32_t kDrawBar = 11;  // the Draw event of the third object
    std::vector<std::unique_ptr<CSprite>> sprites;
    sprites.push_back(Solid(0xFF00FF00u));  // green
    sprites.push_back(Solid(0xFFFFFFFFu));  // white
    WorldTest_InstallSprites(std::move(sprites));
    const int32_t floor = ColourBackground(8, 0x00FFFF);  // yellow, tiled over the room
    const int32_t tiles = ColourBackground(16, 0xFFFF00);  // cyan
    Behaviour[kDrawBar] = [](CInstance* self, CInstance*) {
        GR_Draw_RectangleColour(self->x, self->y, self->x + 3, self->y + 19, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000,
                                false);  // blue
    };
    FormObject back, bar, front;
    back.name = "back";
    back.sprite = 0;
    back.depth = 10;
    bar.name = "bar";
    bar.depth = 0;
    bar.events = {{kEventDraw, 0, kDrawBar}};
    front.name = "front";
    front.sprite = 1;
    front.depth = -10;
    FormRoomInstance a = Placed(100001, 0, 4, 4), b = Placed(100002, 2, 16, 12), c = Placed(100003, 1, 14, 2);
    a.xScale = a.yScale = 6;  // green 12 x 12 at (4, 4)
    b.xScale = b.yScale = 5;  // white 10 x 10 at (16, 12), over everything
    FormRoom r = Room("rm", {b, c, a});
    r.width = r.height = 32;
    r.colour = kRed;
    FormRoomBackground floorRecord;
    floorRecord.visible = true;
    floorRecord.index = floor;
    r.backgrounds = {floorRecord};
    FormRoomTile tile;
    tile.background = tiles;
    tile.x = 8;
    tile.y = 8;
    tile.width = tile.height = 12;
    tile.depth = 5;  // over the green one, under the bar and the white one
    tile.id = 10000001;
    r.tiles = {tile};
    Load(Game({back, bar, front}, {r}, {0}));
    Game_Restart();
    ASSERT_NE(CurrentRoom, nullptr);

    const std::vector<uint32_t> p = DrawFrame();
    // The 32 x 32 room fills the 64 x 64 window at twice its size; edges of shapes may blend.
    std::vector<bool> exact(p.size(), false);
    auto at = [&](int x, int y) { return p[size_t(y * kSize + x)]; };
    EXPECT_TRUE(PixelNear(at(2, 2), 0xFFFFFF00u, 0));     // the floor
    EXPECT_TRUE(PixelNear(at(10, 10), 0xFF00FF00u, 0));   // green, behind the tile
    EXPECT_TRUE(PixelNear(at(20, 20), 0xFF00FFFFu, 0));   // the tile over the green one
    EXPECT_TRUE(PixelNear(at(30, 30), 0xFF0000FFu, 0));   // the bar over the tile
    EXPECT_TRUE(PixelNear(at(40, 40), 0xFFFFFFFFu, 0));   // white in front of all
    GoldenImage_Compare("room_background_tile_instances.png", kSize, p, exact);
}

}  // namespace

namespace {

// A 16 x 8 tile set of two cyan 8 x 8 tiles; index 1 shows tile 1.
const uint32_t kFrameTable[] = {0, 1};
int32_t CyanTileSet() {
    const int32_t index = ColourBackground(16, 0xFFFF00);
    CBackground* set = Background_Get(index);
    set->CreateColour(16, 8, 0xFFFF00, true);
    set->tileWidth = set->tileHeight = 8;
    set->tilesPerRow = 2;
    set->framesPerTile = 1;
    set->tileCount = 2;
    set->tileTable = reinterpret_cast<const uint8_t*>(kFrameTable);
    return index;
}

template <typename T>
T* Element(int32_t type) {
    return static_cast<T*>(LayerElement_Take(type));
}

TEST_F(RoomRender, LayeredRoomDrawsEveryElementTypeDeepestLayerFirstAndSkipsInvisibleLayers) {
    std::vector<std::unique_ptr<CSprite>> sprites;
    sprites.push_back(Solid(0xFF00FF00u));  // green
    sprites.push_back(Solid(0xFFFFFFFFu));  // white
    sprites.push_back(Solid(0xFFFF0000u));  // red
    WorldTest_InstallSprites(std::move(sprites));
    const int32_t set = CyanTileSet();
    FormObject piece;
    piece.name = "piece";
    piece.sprite = 1;
    FormRoom r = Room("rm");
    r.width = r.height = 32;
    r.colour = kRed;
    Load(Game({piece}, {r}, {0}));
    Game_Restart();
    ASSERT_NE(CurrentRoom, nullptr);
    LayerMode = true;
    Layers_InitPools();
    Camera_CreateDefault();  // as layered game data has from its load on
    CRoom* room = CurrentRoom;

    auto* fill = Element<CLayerBackgroundElement>(kLayerElementBackground);
    fill->background = static_cast<LayerBackground*>(MemoryManager_Alloc(sizeof(LayerBackground), "test", 0, true));
    *fill->background = LayerBackground{};
    fill->background->blend = 0x00FFFF;  // yellow over the whole view
    Layer_AddElement(room, Layer_Create(room, 400, "fill"), fill, true);

    auto* map = Element<CLayerTilemapElement>(kLayerElementTilemap);
    map->tileSet = set;
    Tilemap_Resize(map, 4, 1);
    map->cells[0] = 1;
    map->cells[1] = 5;  // outside the set's two tiles: nothing
    map->cells[2] = 1 | kTileMirror | kTileRotate;
    Layer_AddElement(room, Layer_Create(room, 300, "map"), map, true);

    CLayer* hidden = Layer_Create(room, 250, "hidden");
    hidden->visible = false;
    auto* red = Element<CLayerSpriteElement>(kLayerElementSprite);
    red->sprite = 2;
    red->xScale = red->yScale = 16;
    Layer_AddElement(room, hidden, red, true);

    auto* block = Element<CLayerOldTilemapElement>(kLayerElementOldTilemap);
    RoomTile legacy{0, 16, 0, 0, 0, 2, 2, 0, 1, 4.0f, 4.0f, 0xFFFFFFFFu};  // green 8 x 8 at (0, 16)
    block->tileTable = OldTileTable_Make(&legacy, 1);
    Layer_AddElement(room, Layer_Create(room, 200, "legacy"), block, true);

    CLayer* tiles = Layer_Create(room, 100, "tiles");
    tiles->xOffset = 4;
    auto* tile = Element<CLayerTileElement>(kLayerElementTile);
    tile->sprite = 1;
    tile->x = 4;
    tile->y = 16;
    tile->width = tile->height = 2;
    tile->xScale = tile->yScale = 4;  // white 8 x 8 at (8, 16) with the layer's offset
    Layer_AddElement(room, tiles, tile, true);

    auto* sprite = Element<CLayerSpriteElement>(kLayerElementSprite);
    sprite->sprite = 0;
    sprite->x = 24;
    sprite->xScale = sprite->yScale = 4;  // green at (24, 0)
    Layer_AddElement(room, Layer_Create(room, 0, "sprites"), sprite, true);
    CInstance* instance = room->CreateInstance(24, 24, 0);
    instance->SetImageXScale(4);
    instance->SetImageYScale(4);
    ASSERT_TRUE(instance->onLayer);

    const std::vector<uint32_t> p = DrawFrame();
    std::vector<bool> exact(p.size(), false);
    auto at = [&](int x, int y) { return p[size_t(y * kSize + x)]; };
    EXPECT_TRUE(PixelNear(at(60, 30), 0xFFFFFF00u, 0));  // the fill, and no red from the hidden layer
    EXPECT_TRUE(PixelNear(at(4, 4), 0xFF00FFFFu, 0));    // tile map cell 0
    EXPECT_TRUE(PixelNear(at(20, 4), 0xFFFFFF00u, 0));   // cell 1 names no tile of the set
    EXPECT_TRUE(PixelNear(at(36, 4), 0xFF00FFFFu, 0));   // cell 2, turned
    EXPECT_TRUE(PixelNear(at(4, 36), 0xFF00FF00u, 0));   // the legacy tile block
    EXPECT_TRUE(PixelNear(at(20, 36), 0xFFFFFFFFu, 0));  // the tile element
    EXPECT_TRUE(PixelNear(at(52, 4), 0xFF00FF00u, 0));   // the sprite element
    EXPECT_TRUE(PixelNear(at(52, 52), 0xFFFFFFFFu, 0));  // the instance
    GoldenImage_Compare("room_layers_every_element.png", kSize, p, exact);
    room->DeleteInstance(instance);
    CameraManager.Reset();
    DefaultCameraId = -1;
    LayerMode = false;
}

TEST_F(RoomRender, DrawTileChecksTheIndexAndTheColumnsAndWrapsNegativeFrames) {
    const int32_t set = CyanTileSet();
    FormRoom r = Room("rm");
    r.width = r.height = 32;
    r.colour = 0;
    Load(Game({}, {r}, {0}));
    Game_Restart();
    ASSERT_NE(CurrentRoom, nullptr);
    CBackground* tileSet = Background_Get(set);
    const int columns = tileSet->tilesPerRow;
    EXPECT_TRUE(Start_Frame());
    // The room start fitted the display to the room: the viewport covers the window again first.
    GR_D3D_SetViewport(0, 0, kSize, kSize);
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
    GR_SetViewProjection(0, 0, 32, 32, 0);
    RValue result{};
    auto draw = [&](uint32_t word, int32_t frame, float x) {
        RValue args[5];
        const double values[5] = {double(set), double(word), double(frame), x, 0};
        for (int i = 0; i < 5; ++i) RValue_SetReal(&args[i], values[i]);
        F_DrawTile(&result, nullptr, nullptr, 5, args);
    };
    draw(1, -1, 0);   // frame -1 wraps to 0: drawn
    draw(2, 0, 8);    // index 2 is not below the count of 2: nothing
    tileSet->tilesPerRow = 0;
    draw(1, 0, 16);   // no columns: nothing
    tileSet->tilesPerRow = columns;
    GraphicsFlush();
    const std::vector<uint32_t> p = GoldenImage_ReadBackBuffer(kSize);
    EXPECT_TRUE(End_Frame(false));
    auto at = [&](int x, int y) { return p[size_t(y * kSize + x)]; };
    EXPECT_TRUE(PixelNear(at(4, 4), 0xFF00FFFFu, 0));
    EXPECT_TRUE(PixelNear(at(20, 4), 0xFF000000u, 0));
    EXPECT_TRUE(PixelNear(at(36, 4), 0xFF000000u, 0));
}


// An 8 x 8 tile whose top row is red and whose left column (below it) is green, on white, as tile 1
// of a 16 x 8 set; each turn and mirror of it looks different.
const uint32_t kMarkedFrames[] = {0, 1};
int32_t MarkedTileSet() {
    std::vector<uint32_t> pixels(16 * 8, 0xFFFFFFFFu);
    for (int x = 0; x < 8; ++x) pixels[size_t(8 + x)] = 0xFFFF0000u;
    for (int y = 1; y < 8; ++y) pixels[size_t(y * 16 + 8)] = 0xFF00FF00u;
    const int32_t index = Background_AddEmpty();
    CBackground* set = Background_Get(index);
    set->LoadFromPixels(pixels.data(), 16, 8, false, false, true, true);
    set->tileWidth = set->tileHeight = 8;
    set->tilesPerRow = 2;
    set->framesPerTile = 1;
    set->tileCount = 2;
    set->tileTable = reinterpret_cast<const uint8_t*>(kMarkedFrames);
    return index;
}

TEST_F(RoomRender, DrawTilemapTurnsFlipsAndMirrorsEachCell) {
    const int32_t set = MarkedTileSet();
    FormRoom r = Room("rm");
    r.width = r.height = 32;
    Load(Game({}, {r}, {0}));
    Game_Restart();
    ASSERT_NE(CurrentRoom, nullptr);
    LayerMode = true;
    Layers_InitPools();
    using builtin_test::Call;
    using builtin_test::CallReal;
    const double layer = CallReal(F_LayerCreate, {Real(0), Real(0)});
    const double map = CallReal(F_LayerTilemapCreate, {Real(layer), Real(0), Real(0), Real(set), Real(4), Real(2)});
    const uint32_t words[8] = {1,
                               1 | kTileMirror,
                               1 | kTileFlip,
                               1 | kTileRotate,
                               1 | kTileMirror | kTileFlip,
                               1 | kTileRotate | kTileMirror,
                               1 | kTileRotate | kTileFlip,
                               1 | kTileRotate | kTileMirror | kTileFlip};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Call(F_TilemapSet, {Real(map), Real(words[i]), Real(i % 4), Real(i / 4)}).real, 1.0) << i;
    }
    EXPECT_TRUE(Start_Frame());
    // The room start fitted the display to the room: the viewport covers the window again first.
    GR_D3D_SetViewport(0, 0, kSize, kSize);
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
    GR_SetViewProjection(0, 0, 32, 32, 0);
    RValue none = Call(F_DrawTilemap, {Real(map), Real(0), Real(0)});
    GraphicsFlush();
    const std::vector<uint32_t> p = GoldenImage_ReadBackBuffer(kSize);
    EXPECT_TRUE(End_Frame(false));
    EXPECT_EQ(none.real, -1.0);
    // Two screen pixels per room pixel; each cell is 16 x 16 on the screen.
    auto at = [&](int x, int y) { return p[size_t(y * kSize + x)]; };
    const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, white = 0xFFFFFFFFu;
    EXPECT_TRUE(PixelNear(at(8, 1), red, 0));      // plain: red top row
    EXPECT_TRUE(PixelNear(at(1, 8), green, 0));    // and green left column
    EXPECT_TRUE(PixelNear(at(8, 8), white, 0));
    EXPECT_TRUE(PixelNear(at(24, 1), red, 0));     // mirrored: the column moves right
    EXPECT_TRUE(PixelNear(at(30, 8), green, 0));
    EXPECT_TRUE(PixelNear(at(17, 8), white, 0));
    EXPECT_TRUE(PixelNear(at(40, 14), red, 0));    // flipped: the row moves down
    EXPECT_TRUE(PixelNear(at(33, 6), green, 0));
    EXPECT_TRUE(PixelNear(at(40, 1), white, 0));
    EXPECT_TRUE(PixelNear(at(8, 30), red, 0));     // mirrored and flipped, the second row: both move
    EXPECT_TRUE(PixelNear(at(15, 20), green, 0));
    GoldenImage_Compare("tilemap_flip_mirror_rotate.png", kSize, p, std::vector<bool>(p.size(), false));
    LayerMode = false;
}

}  // namespace

namespace {

TEST_F(RoomRender, PostDrawLeavingASurfaceSetIsReportedAndThe3DModeComesBack) {
    constexpr int32_t kPostDraw = 12;
    const int32_t surface = Surface_Create(8, 8, -1);
    Behaviour[kPostDraw] = [surface](CInstance*, CInstance*) { Surface_SetTarget(0, surface); };
    FormObject leaver;
    leaver.name = "leaver";
    leaver.events = {{kEventDraw, kDrawEventPost, kPostDraw}};
    FormRoom r = Room("rm", {Placed(100001, 0)});
    r.width = r.height = 32;
    Load(Game({leaver}, {r}, {0}));
    Game_Restart();
    ASSERT_NE(CurrentRoom, nullptr);
    Graphics3DMode = true;
    EXPECT_TRUE(Start_Frame());
    DrawRoom();
    EXPECT_TRUE(Graphics3DMode);
    EXPECT_NE(TakeFatal().find(kUnbalancedSurfaceStack), std::string::npos);
    Surface_ResetTarget();
    Graphics3DMode = false;
    EXPECT_TRUE(End_Frame(false));
}

}  // namespace
