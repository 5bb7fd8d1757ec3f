// tests/room/layers/layer_builtins_test.cpp: the layer family's registration, the element built-ins per element kind with bad ids, tile-map cells with every flag, and the tile-map and tile-element refusals.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/builtin_registry.h"
#include "core/shared_array.h"
#include "resources/background.h"
#include "resources/background_table.h"
#include "room/layers/layer_functions.h"
#include "room/layers/layers.h"
#include "world/instance.h"
#include "world/instance_array.h"
#include "world/instance_id_map.h"
#include "tests/core/builtin_call.h"
#include "tests/room/room_fixture.h"

namespace room_test {
namespace {

using builtin_test::Real;
using builtin_test::Text;

// The family in its binding order: name and argument count.
constexpr char kOrder[] =
    "layer_get_id 1, layer_get_id_at_depth 1, layer_get_depth 1, layer_create 2, layer_destroy 1, "
    "layer_destroy_instances 1, layer_add_instance 2, layer_has_instance 2, layer_set_visible 2, layer_get_visible 1, "
    "layer_exists 1, layer_x 2, layer_y 2, layer_get_x 1, layer_get_y 1, layer_hspeed 2, layer_vspeed 2, "
    "layer_get_hspeed 1, layer_get_vspeed 1, layer_script_begin 2, layer_script_end 2, layer_shader 2, "
    "layer_get_script_begin 1, layer_get_script_end 1, layer_get_shader 1, layer_set_target_room 1, "
    "layer_get_target_room 0, layer_reset_target_room 0, layer_get_all 0, layer_get_all_elements 1, layer_get_name 1, "
    "layer_depth 2, layer_get_element_layer 1, layer_get_element_type 1, layer_element_move 2, "
    "layer_force_draw_depth 2, layer_is_draw_depth_forced 0, layer_get_forced_depth 0, layer_background_get_id 1, "
    "layer_background_exists 2, layer_background_create 2, layer_background_destroy 1, layer_background_visible 2, "
    "layer_background_htiled 2, layer_background_vtiled 2, layer_background_xscale 2, layer_background_yscale 2, "
    "layer_background_stretch 2, layer_background_blend 2, layer_background_alpha 2, layer_background_index 2, "
    "layer_background_speed 2, layer_background_sprite 2, layer_background_change 2, layer_background_get_visible 1, "
    "layer_background_get_sprite 1, layer_background_get_htiled 1, layer_background_get_vtiled 1, "
    "layer_background_get_xscale 1, layer_background_get_yscale 1, layer_background_get_stretch 1, "
    "layer_background_get_blend 1, layer_background_get_alpha 1, layer_background_get_index 1, "
    "layer_background_get_speed 1, layer_sprite_get_id 2, layer_sprite_exists 2, layer_sprite_create 4, "
    "layer_sprite_destroy 1, layer_sprite_change 2, layer_sprite_index 2, layer_sprite_speed 2, layer_sprite_xscale 2, "
    "layer_sprite_yscale 2, layer_sprite_angle 2, layer_sprite_blend 2, layer_sprite_alpha 2, layer_sprite_x 2, "
    "layer_sprite_y 2, layer_sprite_get_sprite 1, layer_sprite_get_index 1, layer_sprite_get_speed 1, "
    "layer_sprite_get_xscale 1, layer_sprite_get_yscale 1, layer_sprite_get_angle 1, layer_sprite_get_blend 1, "
    "layer_sprite_get_alpha 1, layer_sprite_get_x 1, layer_sprite_get_y 1, instance_activate_layer 1, "
    "instance_deactivate_layer 1, layer_tilemap_get_id 1, layer_tilemap_exists 2, layer_tilemap_create 6, "
    "layer_tilemap_destroy 1, tilemap_tileset 2, tilemap_x 2, tilemap_y 2, tilemap_set 4, tilemap_set_at_pixel 4, "
    "tilemap_get_tileset 1, tilemap_get_tile_width 1, tilemap_get_tile_height 1, tilemap_get_width 1, "
    "tilemap_get_height 1, tilemap_set_width 2, tilemap_set_height 2, tilemap_get_x 1, tilemap_get_y 1, "
    "tilemap_get 3, tilemap_get_at_pixel 3, tilemap_get_cell_x_at_pixel 3, tilemap_get_cell_y_at_pixel 3, "
    "tilemap_clear 2, draw_tilemap 3, draw_tile 5, tilemap_set_global_mask 1, tilemap_get_global_mask 0, "
    "tilemap_set_mask 2, tilemap_get_mask 1, tilemap_get_frame 1, tile_set_empty 1, tile_set_index 2, "
    "tile_set_flip 2, tile_set_mirror 2, tile_set_rotate 2, tile_get_empty 1, tile_get_index 1, tile_get_flip 1, "
    "tile_get_mirror 1, tile_get_rotate 1, layer_tile_exists 2, layer_tile_create 8, layer_tile_destroy 1, "
    "layer_tile_change 2, layer_tile_xscale 2, layer_tile_yscale 2, layer_tile_blend 2, layer_tile_alpha 2, "
    "layer_tile_x 2, layer_tile_y 2, layer_tile_region 5, layer_tile_visible 2, layer_tile_get_sprite 1, "
    "layer_tile_get_xscale 1, layer_tile_get_yscale 1, layer_tile_get_blend 1, layer_tile_get_alpha 1, "
    "layer_tile_get_x 1, layer_tile_get_y 1, layer_tile_get_region 1, layer_tile_get_visible 1, "
    "layer_instance_get_instance 1";

// The result as a number (bools count as numbers); the arguments are freed after the call.
double Num(const char* name, std::vector<RValue> args) {
    // The arguments are freed here by the helper, so a caller can build strings inline with Text
    // and never has to release them.
    RValue r = builtin_test::Call(name, args);
    for (RValue& a : args) RValue_FreeIfNeeded(&a);
    EXPECT_TRUE(r.Kind() == kKindNumber || r.Kind() == kKindBool) << name;
    // The number is copied out before the result is released. For a result of another kind the
    // expectation above reports the built-in's name.
    const double d = r.real;
    RValue_FreeIfNeeded(&r);
    return d;
}

// Takes over the array it is given and frees it at the end, so a call result can be passed
// straight in.
std::vector<double> Array(RValue r) {
    std::vector<double> out;
    EXPECT_EQ(r.Kind(), kKindArray);
    // The loop needs no length: it ends at the first index for which RValue_ArrayGet reports no
    // element, which makes an empty array an empty vector.
    for (int i = 0;; ++i) {
        RValue element;
        RValue_SetUndefined(&element);
        if (!RValue_ArrayGet(&element, &r, i)) break;
        out.push_back(element.real);
    }
    RValue_FreeIfNeeded(&r);
    return out;
}

// A tile set of three 4 x 4 tiles (index 0 is the empty tile).
const uint32_t kFrames[] = {0, 1, 2};

// Holds a room with one element of each of four kinds. The ids are kept as doubles because the
// built-ins take and return numbers; -1 marks an element not made yet. SetUp only registers the
// family, so a test has to call StartLayeredRoom, or load a room of its own, before it uses a
// layer.
class LayerBuiltins : public RoomFixture {
protected:
    void SetUp() override {
        RoomFixture::SetUp();
        Layers_InstallHooks();
        // The target room is shared state, reset here so that a value left by an earlier test
        // cannot carry over.
        LayerTargetRoom = -1;
        Builtin_FreeAll();
        RegisterLayerFunctions();
    }
    void TearDown() override {
        Builtin_FreeAll();
        Background_DeleteAll();
        // The base teardown runs while LayerMode still has the value the test gave it; the mode
        // and the global mask are put back afterwards, because both outlive the fixture.
        RoomFixture::TearDown();
        LayerMode = false;
        GlobalTileMask = kTileDefaultMask;
    }
    // A room with one layer "L" holding a background, a sprite, a tile map and a tile element.
    void StartLayeredRoom() {
        FormObject piece;
        piece.name = "piece";
        Load(Game({piece}, {Room("rm")}, {0}));
        Game_Restart();
        ASSERT_NE(CurrentRoom, nullptr);
        // Switched on only after the room has started, so the layer made below by layer_create is
        // the one the tests work with. The pools are set up before the first layer or element is
        // created.
        LayerMode = true;
        Layers_InitPools();
        tileSet = Background_AddEmpty();
        CBackground* set = Background_Get(tileSet);
        // A 12 x 4 image cut into 4 x 4 tiles gives one row of three, which matches tilesPerRow
        // and tileCount below. Valid tile indices are therefore 0 to 2, and the refusal tests
        // depend on that limit.
        set->CreateColour(12, 4, 0xFFFFFF, true);
        set->tileWidth = set->tileHeight = 4;
        set->tilesPerRow = 3;
        set->framesPerTile = 1;
        set->tileCount = 3;
        // One frame entry per tile, each naming itself. The table points at a static array, so it
        // stays readable for the whole run.
        set->tileTable = reinterpret_cast<const uint8_t*>(kFrames);
        layer = Num("layer_create", {Real(100), Text("L")});
        // The order of creation matters: the element listing is expected to return these four in
        // reverse, newest first.
        background = Num("layer_background_create", {Real(layer), Real(3)});
        sprite = Num("layer_sprite_create", {Real(layer), Real(0), Real(0), Real(2)});
        // The map's corner is at (10, 20) and it has 3 columns and 2 rows, so the valid cells run
        // from (0, 0) to (2, 1).
        map = Num("layer_tilemap_create", {Real(layer), Real(10), Real(20), Real(tileSet), Real(3), Real(2)});
        // After the layer come the position (1, 2), the tile set, and the region's corner (0, 0)
        // and size 4 x 4.
        tile = Num("layer_tile_create", {Real(layer), Real(1), Real(2), Real(tileSet), Real(0), Real(0), Real(4), Real(4)});
        ASSERT_GE(tile, 0);
    }
    int32_t tileSet = -1;
    double layer = -1, background = -1, sprite = -1, map = -1, tile = -1;
};

// The position of a name in kOrder is its expected id, so a built-in added, dropped or moved shows
// up as a mismatch from that id onward.
TEST_F(LayerBuiltins, TheFamilyRegistersInItsOrderWithTheSameCountsInBothRoomModes) {
    std::vector<std::pair<std::string, int>> expected;
    std::stringstream list(kOrder);
    for (std::string row; std::getline(list, row, ',');) {
        std::stringstream fields(row);
        std::string name;
        int count = 0;
        // Reading with >> skips the blank left after each comma, so " layer_depth 2" gives the
        // name "layer_depth" and the count 2.
        fields >> name >> count;
        expected.emplace_back(name, count);
    }
    ASSERT_EQ(expected.size(), 153u);
    for (bool mode : {false, true}) {
        SCOPED_TRACE(mode ? "layer mode" : "legacy mode");
        Builtin_FreeAll();
        LayerMode = mode;
        RegisterLayerFunctions();
        // This has to stop the test on a mismatch, since the loop below looks up records by these
        // ids.
        ASSERT_EQ(Builtin_Count(), 153);
        for (int id = 0; id < 153; ++id) {
            const BuiltinFunctionRecord* r = Builtin_Record(id);
            EXPECT_EQ(r->name, expected[size_t(id)].first) << id;
            EXPECT_EQ(r->argumentCount, expected[size_t(id)].second) << r->name;
            EXPECT_EQ(r->flag, 1) << r->name;
        }
        int change = -1, sprite = -1;
        ASSERT_TRUE(Builtin_ResolveName("layer_background_change", &change));
        ASSERT_TRUE(Builtin_ResolveName("layer_background_sprite", &sprite));
        // The two names are bound to one routine, so a change to either affects both.
        EXPECT_EQ(Builtin_Record(change)->routine, Builtin_Record(sprite)->routine);
    }
}

// Ids of the four kinds come from one layer, so a getter has to check the kind as well as the id.
// An id of the wrong kind must give the same answer as an id that names nothing.
TEST_F(LayerBuiltins, EachElementKindAnswersOnlyToItsOwnIds) {
    StartLayeredRoom();
    const double missing = 999999;
    struct Row {
        const char* name;
        double own;       // the element the built-in is for
        double notFound;  // its result for another kind's id and for an id naming nothing
    };
    const Row rows[] = {
        {"layer_background_get_sprite", background, -1}, {"layer_background_get_visible", background, 1},
        {"layer_background_get_xscale", background, 1},  {"layer_background_get_index", background, -1},
        {"layer_sprite_get_sprite", sprite, -1},         {"layer_sprite_get_xscale", sprite, 1},
        {"layer_sprite_get_index", sprite, -1},          {"layer_sprite_get_x", sprite, 0},
        {"tilemap_get_tileset", map, -1},                {"tilemap_get_width", map, -1},
        {"tilemap_get_x", map, -1},                      {"tilemap_get_mask", map, -1},
        {"layer_tile_get_sprite", tile, -1},             {"layer_tile_get_xscale", tile, 1},
        {"layer_tile_get_visible", tile, 0},             {"layer_instance_get_instance", tile, -4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (double other : {background, sprite, map, tile, missing}) {
            // The element's own id is skipped here because its result is a real property; those
            // are checked after the loop.
            if (other == r.own) continue;
            EXPECT_EQ(Num(r.name, {Real(other)}), r.notFound) << other;
        }
        // A wrong argument count has its own result, separate from the not-found one:
        // layer_sprite_get_x gives 0 for an unknown id but -1 without arguments. Only
        // layer_instance_get_instance uses -4 for both.
        EXPECT_EQ(Num(r.name, {}), r.notFound == -4 ? -4 : -1.0);  // wrong count
        // Taking the message in each round shows that this row's own call reported something.
        EXPECT_NE(TakeFatal(), "");
    }
    // The counterpart to the loop: the right id returns the value given at creation, so the
    // defaults above are not simply what these getters return for any id.
    EXPECT_EQ(Num("layer_background_get_sprite", {Real(background)}), 3);
    EXPECT_EQ(Num("layer_sprite_get_sprite", {Real(sprite)}), 2);
    EXPECT_EQ(Num("tilemap_get_tileset", {Real(map)}), tileSet);
    EXPECT_EQ(Num("layer_tile_get_sprite", {Real(tile)}), tileSet);
    // Setters on another kind's id change nothing.
    EXPECT_EQ(Num("layer_sprite_x", {Real(tile), Real(50)}), -1);
    // The tile still has the x of 1 it was created with, so the sprite setter did not write to it.
    EXPECT_EQ(Num("layer_tile_get_x", {Real(tile)}), 1);
    EXPECT_EQ(Num("tilemap_x", {Real(sprite), Real(50)}), -1);
    EXPECT_EQ(Num("layer_sprite_get_x", {Real(sprite)}), 0);

    // The first entry spells out std::tuple because the list's element type is deduced from it;
    // the plain braces after it are then converted to that type. The last field is the expected
    // element type number.
    for (auto [name, id, type] : {std::tuple{"background", background, 1}, {"sprite", sprite, 4}, {"map", map, 5},
                                  {"tile", tile, 7}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Num("layer_get_element_type", {Real(id)}), type);
        EXPECT_EQ(Num("layer_get_element_layer", {Real(id)}), layer);
        EXPECT_EQ(Num("layer_tile_exists", {Real(id)}), 1);  // one argument: any kind
        // With two arguments the layer comes first and the kind is checked, so each of these four
        // calls says yes to just one of the elements.
        EXPECT_EQ(Num("layer_tile_exists", {Real(layer), Real(id)}), type == 7 ? 1 : 0);
        EXPECT_EQ(Num("layer_tilemap_exists", {Real(layer), Real(id)}), type == 5 ? 1 : 0);
        EXPECT_EQ(Num("layer_sprite_exists", {Real(layer), Real(id)}), type == 4 ? 1 : 0);
        EXPECT_EQ(Num("layer_background_exists", {Real(layer), Real(id)}), type == 1 ? 1 : 0);
    }
    EXPECT_EQ(Num("layer_get_element_type", {Real(missing)}), -1);
    EXPECT_EQ(Array(builtin_test::Call("layer_get_all_elements", {Real(layer)})),
              (std::vector<double>{tile, map, sprite, background}));
}

// Each value is written through one built-in and read back through another, so a conversion that
// is made on only one side shows up.
TEST_F(LayerBuiltins, PropertiesRoundTripWithTheirConversions) {
    StartLayeredRoom();
    // Background blends come back signed, sprite blends unsigned, tile blends with red and blue exchanged.
    Num("layer_background_blend", {Real(background), Real(-16777216)});
    // -16777216 and 4278190080 are the same 32 bits, 0xFF000000, read as signed and as unsigned.
    // The same input thus returns as two different numbers, depending on the element kind.
    EXPECT_EQ(Num("layer_background_get_blend", {Real(background)}), -16777216);
    Num("layer_sprite_blend", {Real(sprite), Real(-16777216)});
    EXPECT_EQ(Num("layer_sprite_get_blend", {Real(sprite)}), 4278190080.0);
    Num("layer_tile_blend", {Real(tile), Real(255)});
    // Reads the stored field directly, because the getter swaps the channels back: 255 goes in as
    // 0x0000FF, is held as 0xFF0000 and comes out as 255 again. The round trip alone would not
    // reveal the swap.
    EXPECT_EQ(static_cast<CLayerTileElement*>(Layer_GetElement(CurrentRoom, int32_t(tile), nullptr))->blend,
              0xFF0000u);
    EXPECT_EQ(Num("layer_tile_get_blend", {Real(tile)}), 255);
    // 0.25 is visible for a tile, not for a background.
    Num("layer_tile_visible", {Real(tile), Real(0)});
    // The tile is hidden first, so the 1 read back must come from the 0.25.
    Num("layer_tile_visible", {Real(tile), Real(0.25)});
    EXPECT_EQ(Num("layer_tile_get_visible", {Real(tile)}), 1);
    Num("layer_background_visible", {Real(background), Real(0.25)});
    EXPECT_EQ(Num("layer_background_get_visible", {Real(background)}), 0);
    Num("layer_background_change", {Real(background), Real(7)});
    // Sprite 7 replaces the 3 given at creation.
    EXPECT_EQ(Num("layer_background_get_sprite", {Real(background)}), 7);
    Num("layer_tile_region", {Real(tile), Real(1), Real(2), Real(3), Real(4)});
    EXPECT_EQ(Array(builtin_test::Call("layer_tile_get_region", {Real(tile)})), (std::vector<double>{1, 2, 3, 4}));

    // Layers by name ignoring case; a string is always a name.
    EXPECT_EQ(Num("layer_exists", {Text("l")}), 1);
    EXPECT_EQ(Num("layer_exists", {Real(-1)}), 0);
    EXPECT_EQ(Num("layer_get_depth", {Text("L")}), 100);
    const std::string idText = std::to_string(int(layer));
    // The digits of a valid id passed as text find no layer, since no layer has that name.
    EXPECT_EQ(Num("layer_get_depth", {Text(idText.c_str())}), -1);
    Num("layer_x", {Text("L"), Real(3.5)});
    EXPECT_EQ(Num("layer_get_x", {Real(layer)}), 3.5);
    // Called directly because Num accepts only numbers and bools; the string result then has to be
    // freed by hand.
    RValue name = builtin_test::Call("layer_get_name", {Real(layer)});
    ASSERT_EQ(name.Kind(), kKindString);
    EXPECT_STREQ(RValue_StringText(&name), "L");
    RValue_FreeIfNeeded(&name);

    // An empty layer lists an empty array; moving by a layer name finds no layer.
    const double empty = Num("layer_create", {Real(50)});
    EXPECT_EQ(Array(builtin_test::Call("layer_get_all_elements", {Real(empty)})), std::vector<double>{});
    Num("layer_element_move", {Real(sprite), Text("L")});
    EXPECT_EQ(Num("layer_get_element_layer", {Real(sprite)}), layer);
    // Moving by the numeric layer id does work, and the sprite is then found on the new layer by
    // both lookups.
    Num("layer_element_move", {Real(sprite), Real(empty)});
    EXPECT_EQ(Num("layer_get_element_layer", {Real(sprite)}), empty);
    EXPECT_EQ(Num("layer_sprite_exists", {Real(empty), Real(sprite)}), 1);
}

// Covers the eight combinations of mirror, flip and rotate on tile 2, then the limits of cells,
// indices and map sizes.
TEST_F(LayerBuiltins, CellsKeepEveryFlagAndRefuseBadCellsIndicesAndSizes) {
    StartLayeredRoom();
    for (int flags = 0; flags < 8; ++flags) {
        double word = Num("tile_set_index", {Real(0), Real(2)});
        word = Num("tile_set_mirror", {Real(word), Real(flags & 1)});
        word = Num("tile_set_flip", {Real(word), Real((flags >> 1) & 1)});
        word = Num("tile_set_rotate", {Real(word), Real((flags >> 2) & 1)});
        // Spreads the words over the 3 x 2 map: flags 5 goes to cell (2, 1), while flags 6 and 7
        // wrap round to (0, 0) and (1, 0). Reusing a cell does no harm, since each word is read
        // back before the next is written.
        const int32_t cx = flags % 3, cy = flags / 3 % 2;
        ASSERT_EQ(Num("tilemap_set", {Real(map), Real(word), Real(cx), Real(cy)}), 1);
        const double back = Num("tilemap_get", {Real(map), Real(cx), Real(cy)});
        EXPECT_EQ(back, word);
        EXPECT_EQ(Num("tile_get_index", {Real(back)}), 2);
        EXPECT_EQ(Num("tile_get_mirror", {Real(back)}), flags & 1);
        EXPECT_EQ(Num("tile_get_flip", {Real(back)}), (flags >> 1) & 1);
        EXPECT_EQ(Num("tile_get_rotate", {Real(back)}), (flags >> 2) & 1);
        EXPECT_EQ(Num("tile_get_empty", {Real(Num("tile_set_empty", {Real(back)}))}), 1);
    }
    // Bit 31 comes back unsigned.
    ASSERT_EQ(Num("tilemap_set", {Real(map), Real(2147483649.0), Real(0), Real(0)}), 1);
    EXPECT_EQ(Num("tilemap_get", {Real(map), Real(0), Real(0)}), 2147483649.0);

    // Cells outside the map, and indices outside the set, write nothing.
    EXPECT_EQ(Num("tilemap_get", {Real(map), Real(3), Real(0)}), -1);
    EXPECT_EQ(Num("tilemap_get", {Real(map), Real(0), Real(-1)}), -1);
    EXPECT_EQ(Num("tilemap_set", {Real(map), Real(1), Real(3), Real(0)}), 0);
    // The set has three tiles, so index 3 is one too high. Cell (1, 1) still holds the word from
    // flags 4, which is tile 2 with rotate, and so does not read as 3.
    EXPECT_EQ(Num("tilemap_set", {Real(map), Real(3), Real(1), Real(1)}), 0);
    EXPECT_NE(Num("tilemap_get", {Real(map), Real(1), Real(1)}), 3);
    // With the map's mask at 0 the same write is accepted and stored, so the index check depends
    // on the mask as well as on the tile count.
    Num("tilemap_set_mask", {Real(map), Real(0)});
    EXPECT_EQ(Num("tilemap_set", {Real(map), Real(3), Real(1), Real(1)}), 1);
    EXPECT_EQ(Num("tilemap_get", {Real(map), Real(1), Real(1)}), 3);

    // Sizes whose cell count leaves int32 are refused; 0 makes one cell.
    Num("tilemap_set_width", {Real(map), Real(65536)});
    Num("tilemap_set_height", {Real(map), Real(65536)});
    EXPECT_EQ(Num("tilemap_get_width", {Real(map)}), 65536);
    EXPECT_EQ(Num("tilemap_get_height", {Real(map)}), 2);
    Num("tilemap_set_width", {Real(map), Real(0)});
    EXPECT_EQ(Num("tilemap_get_width", {Real(map)}), 1);
    // 2^20 x 2^20 is 2^40 cells. Creation still returns an element id, but the map has width 0,
    // and reading a cell from it gives -1 and a fatal message.
    const double huge = Num("layer_tilemap_create", {Real(layer), Real(0), Real(0), Real(tileSet), Real(1 << 20),
                                                     Real(1 << 20)});
    EXPECT_EQ(Num("tilemap_get_width", {Real(huge)}), 0);
    EXPECT_EQ(Num("tilemap_get", {Real(huge), Real(0), Real(0)}), -1);
    EXPECT_EQ(TakeFatal(), "tilemap_get() - tilemap element corrupted");
}

// A pixel becomes a cell by subtracting the layer offset and the map position, then dividing by
// the tile size.
TEST_F(LayerBuiltins, PixelLookupsUseTheLayerOffsetAndStopAtTheMapEdge) {
    StartLayeredRoom();
    Num("layer_x", {Real(layer), Real(2)});  // the map's corner is at (12, 20); cells are 4 x 4
    Num("tilemap_set", {Real(map), Real(2), Real(2), Real(1)});
    // (21 - 12) / 4 is 2.25, which is column 2, and (25 - 20) / 4 is 1.25, which is row 1: the
    // cell set just above.
    EXPECT_EQ(Num("tilemap_get_cell_x_at_pixel", {Real(map), Real(21), Real(25)}), 2);
    EXPECT_EQ(Num("tilemap_get_cell_y_at_pixel", {Real(map), Real(21), Real(25)}), 1);
    EXPECT_EQ(Num("tilemap_get_at_pixel", {Real(map), Real(21), Real(25)}), 2);
    // Three columns of 4 pixels end at 12 + 12 = 24, so pixel 24 is the first one outside.
    EXPECT_EQ(Num("tilemap_get_at_pixel", {Real(map), Real(12 + 12), Real(20)}), -1);
    // Half a pixel left of the corner gives -0.125. Cutting off the fraction would turn that into
    // column 0, so the result has to be found outside before or by rounding down.
    EXPECT_EQ(Num("tilemap_get_cell_x_at_pixel", {Real(map), Real(11.5), Real(20)}), -1);
    EXPECT_EQ(Num("tilemap_set_at_pixel", {Real(map), Real(1), Real(12), Real(20)}), 1);
    EXPECT_EQ(Num("tilemap_get", {Real(map), Real(0), Real(0)}), 1);
    // Index 9 is beyond the three tiles, so the write is refused although the pixel lies inside
    // the map.
    EXPECT_EQ(Num("tilemap_set_at_pixel", {Real(map), Real(9), Real(12), Real(20)}), 0);
    Num("tilemap_clear", {Real(map), Real(1)});
    // The cell held 2 before, so the 1 shows that clearing fills the map with the given tile.
    EXPECT_EQ(Num("tilemap_get", {Real(map), Real(2), Real(1)}), 1);
    // Without its tile set the pixel built-ins report; tilemap_set still writes.
    Num("tilemap_tileset", {Real(map), Real(tileSet + 5)});
    EXPECT_EQ(Num("tilemap_get_at_pixel", {Real(map), Real(12), Real(20)}), -1);
    EXPECT_EQ(TakeFatal(), "tilemap_get_at_pixel() - could not find tileset for this map");
    // The index 9 that was refused a moment ago is now accepted, as there is no tile count left to
    // compare it with.
    EXPECT_EQ(Num("tilemap_set", {Real(map), Real(9), Real(0), Real(0)}), 1);
}

// Both placed instances share a layer, and the activation list shows how many of them each call
// really switched.
TEST_F(LayerBuiltins, LayerActivationStopsAtTheFirstInstanceAlreadySwitched) {
    FormObject piece;
    piece.name = "piece";
    Load(Game({piece}, {Room("rm", {Placed(100001, 0), Placed(100002, 0)})}, {0}));
    // Unlike in StartLayeredRoom, layer mode is on before the room starts, so the placed instances
    // are put on a layer during the start.
    LayerMode = true;
    Layers_InitPools();
    Game_Restart();
    ASSERT_NE(CurrentRoom, nullptr);
    CInstance* a = Instance_FindById(100001);
    CInstance* b = Instance_FindById(100002);
    ASSERT_TRUE(a && b && a->onLayer && b->onLayer);
    EXPECT_EQ(a->layer, b->layer);
    const double layerId = a->layer;
    EXPECT_EQ(Num("layer_has_instance", {Real(layerId), Real(100001)}), 1);
    EXPECT_EQ(Num("layer_has_instance", {Real(layerId), Real(0)}), 1);  // by object
    // Neither an instance nor an object has the number 1 here, as the game has a single object, so
    // the answer is -1 and not 0.
    EXPECT_EQ(Num("layer_has_instance", {Real(layerId), Real(1)}), -1);
    EXPECT_EQ(Num("instance_deactivate_layer", {Real(layerId)}), 0);
    EXPECT_TRUE(a->deactivated && b->deactivated);
    EXPECT_EQ(Instance_ActivationList.count, 2);
    // Emptied between the calls so that the next count shows only what the following call adds.
    Instance_ActivationList.Clear();
    Num("instance_deactivate_layer", {Real(layerId)});
    // The second call meets an instance that is already inactive and adds nothing to the list.
    EXPECT_EQ(Instance_ActivationList.count, 0);
    Num("instance_activate_layer", {Real(layerId)});
    EXPECT_FALSE(a->deactivated || b->deactivated);
    EXPECT_EQ(Instance_ActivationList.count, 2);
    // The list is shared state, so the entries for this room's instances are dropped before the
    // room is torn down.
    Instance_ActivationList.Clear();
}

}  // namespace
}  // namespace room_test
