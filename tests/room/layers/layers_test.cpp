// tests/room/layers/layers_test.cpp: room layers: list operations, layered rooms built from game data, their template copies, saved layers, and bad layer lists refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/frame_hooks.h"
#include "core/shared_array.h"
#include "library/buffers/buffer_standard.h"
#include "room/layers/layer_builtins.h"
#include "tests/core/builtin_call.h"
#include "room/camera_manager.h"
#include "room/layers/layers.h"
#include "room/layers/layers_build.h"
#include "room/game_functions.h"
#include "world/instance_variables.h"
#include "world/layer_hooks.h"
#include "tests/room/room_fixture.h"

namespace room_test {
namespace {

// Code number that LayeredGame gives the object's destroy event, and the key under which the
// destroy test registers its handler in Behaviour.
constexpr int32_t kDestroy = 11;

// "depth[d]" per layer, first to last ("d" marks a dynamic layer).
std::string Describe(CRoom& room) {
    std::string out;
    for (CLayer* l = room.layers.first; l; l = l->next) {
        // The separator goes before each entry except the first, so an empty room gives "" and
        // depths 0 and 5 with the second layer dynamic give "0 5d".
        if (!out.empty()) out += " ";
        out += std::to_string(l->depth) + (l->dynamic ? "d" : "");
    }
    return out;
}

// Follows the next links from the front, so the result keeps the list order that the tests
// compare.
std::vector<int32_t> ElementIds(const CLayer* layer) {
    std::vector<int32_t> ids;
    for (const CLayerElement* e = layer->first; e; e = e->next) ids.push_back(e->id);
    return ids;
}

// The type is checked before the cast because a layer can mix elements, and only instance elements
// carry an instanceId. Tiles, sprites and the rest are skipped, and the list order is kept.
std::vector<int32_t> InstanceIds(const CLayer* layer) {
    std::vector<int32_t> ids;
    for (const CLayerElement* e = layer->first; e; e = e->next) {
        if (e->type == kLayerElementInstance) ids.push_back(static_cast<const CLayerInstanceElement*>(e)->instanceId);
    }
    return ids;
}

class Layers : public RoomFixture {
protected:
    void SetUp() override {
        RoomFixture::SetUp();
        Layers_InstallHooks();
        // Both id counters are globals. Clearing them lets a test predict ids, such as 41 for the
        // first layer made after data whose largest id is 40.
        LayerIdFromData = LayerIdAtRunTime = 0;
        // -1 means that no target room is set, the same value F_LayerGetTargetRoom reports after a
        // reset.
        LayerTargetRoom = -1;
    }
    void TearDown() override {
        // The base teardown runs while the game block is still registered, since layered rooms
        // point into it. The bytes themselves live on in bytes_ until the fixture is destroyed.
        RoomFixture::TearDown();
        CameraManager.Reset();
        GameData_SetBlock(nullptr, 0);
        // LayerMode is a global that loading a layered game or a test itself turns on; left set,
        // it would carry over into later tests.
        LayerMode = false;
    }

    // As RoomFixture::Load, with the block kept: layered rooms use their names and cells in place.
    void LoadKept(const FormWriter& game) {
        FormLayout layout;
        // The bytes go into the member before their address is registered, because the block, and
        // later the rooms, keep pointers into this storage.
        bytes_ = game.Build(&layout);
        GameData_SetBlock(bytes_.data(), uint32_t(bytes_.size()));
        Room_Init();
        // The order matters: the header is loaded and taken over by Room_TakeHeader before the
        // room chunk is parsed, and the objects are in place before the rooms that use them.
        for (const char* tag : {"GEN8", "OBJT", "ROOM"}) {
            const FormChunkSpan* span = FormLayout_Find(layout, tag);
            // A failed ASSERT returns from this helper only, so the calling test carries on with
            // whatever was loaded up to then.
            ASSERT_NE(span, nullptr) << tag;
            const uint8_t* data = bytes_.data() + span->dataOffset;
            // The three tags differ in their first letter, so that letter alone picks the loader.
            const bool ok = tag[0] == 'G'   ? GEN8_Load(data, span->size, bytes_.data())
                            : tag[0] == 'O' ? Object_Load(data, span->size, bytes_.data())
                                            : Room_Load(data, span->size, bytes_.data());
            ASSERT_TRUE(ok) << tag << ": " << (GameData_RefusalReason() ? GameData_RefusalReason() : "");
            if (tag[0] == 'G') Room_TakeHeader();
        }
        Object_RebuildEventLists();
    }

    // Storage behind the registered block. It must not be resized or replaced while rooms loaded
    // from it are in use.
    std::vector<uint8_t> bytes_;
};

// Fills in only what the layer types share; a null name leaves the FormLayer default in place. The
// caller sets the fields that belong to its type.
FormLayer LayerOf(int32_t id, int32_t type, int32_t depth, const char* name) {
    FormLayer l;
    l.id = id;
    l.type = type;
    l.depth = depth;
    if (name) l.name = name;
    return l;
}

// A version-2 game: one object, a layered room (and a plain second room) holding every layer type.
FormWriter LayeredGame(bool persistent) {
    FormObject object = LoggingObject("obj");
    object.events.push_back({kEventDestroy, 0, kDestroy});
    FormRoom room = Room("rm_layers", {Placed(100005, 0), Placed(100006, 0), Placed(100007, 0)});
    room.formatNumber = 2;
    room.persistent = persistent;
    // Layer ids and depths are chosen to differ, so a test that mixed them up would fail. The
    // largest id is 40, which makes 41 the first id handed out at run time.
    FormLayer instances = LayerOf(10, kFormLayerInstances, 0, "Instances");
    instances.instanceIds = {100005, 100006, 100007};
    FormLayer assets = LayerOf(20, kFormLayerAssets, 100, "Assets");
    // The x values 1 and 2 for the tiles, and 10 and 20 for the sprites, let a test tell which
    // element ended up at which end of the list.
    FormRoomTile t1, t2;
    t1.x = 1;
    t2.x = 2;
    assets.tiles = std::vector<FormRoomTile>{t1, t2};
    FormLayerSprite s1, s2;
    s1.name = "first";
    s1.x = 10;
    s2.x = 20;
    assets.sprites = std::vector<FormLayerSprite>{s1, s2};
    FormLayer background = LayerOf(30, kFormLayerBackground, 300, "Background");
    // The top byte becomes the alpha and the other three the blend with their byte order reversed:
    // 0x80112233 gives alpha 128/255 and blend 0x332211.
    background.background.colour = 0x80112233;
    FormLayer tiles = LayerOf(40, kFormLayerTiles, 200, "Tiles");
    tiles.tileSet = 0;
    tiles.cellsWide = 3;
    tiles.cellsHigh = 2;
    // Six cells match 3 by 2, and each value is its index plus one, so cells[5] must read 6.
    tiles.cells = {1, 2, 3, 4, 5, 6};
    // Start offset 1 and speed 3 put the layer at 4 after one update.
    tiles.speedX = 3;
    tiles.x = 1;
    // A layer of type 9 without a name, expected to load as a layer that holds no elements.
    FormLayer other = LayerOf(7, 9, 50, nullptr);
    // The layers are deliberately out of depth order here (0, 100, 300, 200, 50); the loaded room
    // has to list them as 0, 50, 100, 200, 300.
    room.layers = {instances, assets, background, tiles, other};
    FormRoom plain = Room("rm_plain");
    plain.formatNumber = 2;
    FormWriter game = Game({object}, {room, plain}, {0, 1});
    game.header.majorVersion = 2;
    return game;
}

TEST_F(Layers, ListOperations) {
    // No game data is loaded in this test, so layer mode is switched on by hand.
    LayerMode = true;
    // Each case acts on an empty room and makes its own checks; the layers string is what Describe
    // must give once the action is over.
    struct Case {
        const char* what;
        std::function<void(CRoom&)> act;
        const char* layers;
    };
    const Case cases[] = {
        {"a second layer of equal depth goes after the first",
         [](CRoom& r) {
             Layer_Create(&r, 100, "a");
             Layer_Create(&r, 100, "b");
             // Looking up "B" finds the layer named "b", so names are compared without regard to
             // case.
             EXPECT_EQ(Layer_FindByName(&r, "B"), r.layers.last);
         },
         "100 100"},
        {"a layer moved to a smaller depth goes in front of those there",
         [](CRoom& r) {
             Layer_Create(&r, 100, "at100");
             CLayer* moved = Layer_Create(&r, 200, "moved");
             Layer_SetDepth(&r, moved, 100);
             EXPECT_EQ(r.layers.first, moved);
         },
         "100 100"},
        {"a layer moved to a greater depth goes behind those there",
         [](CRoom& r) {
             CLayer* moved = Layer_Create(&r, 0, "moved");
             Layer_Create(&r, 100, "at100");
             Layer_Create(&r, 300, "at300");
             Layer_SetDepth(&r, moved, 100);
             // The moved layer starts in front at depth 0 and must end up second, after the layer
             // already at 100 and before the one at 300.
             EXPECT_EQ(r.layers.first->next, moved);
         },
         "100 100 300"},
        {"find by depth stops at the first greater depth and can ask for dynamic layers only",
         [](CRoom& r) {
             CLayer* plain = Layer_Create(&r, 5, nullptr);
             CLayer* dynamic = Layer_CreateDynamic(&r, 5);
             EXPECT_EQ(Layer_FindByDepth(&r, 5, false), plain);
             EXPECT_EQ(Layer_FindByDepth(&r, 5, true), dynamic);
             // The first layer has depth 5, already greater than 4, so the search ends there with
             // nothing.
             EXPECT_EQ(Layer_FindByDepth(&r, 4, false), nullptr);
             // A null name matches nothing, even though the first layer was itself created without
             // one.
             EXPECT_EQ(Layer_FindByName(&r, nullptr), nullptr);
         },
         "5 5d"},
        {"run-time ids start above the data's largest and are not reused",
         [](CRoom& r) {
             // This global stays at 40 for the cases that follow in the loop, so those compare ids
             // only with ids they were handed themselves.
             LayerIdFromData = 40;
             EXPECT_EQ(Layer_Create(&r, 0, nullptr)->id, 41);
             Layer_Destroy(&r, 41);
             EXPECT_EQ(Layer_Create(&r, 0, nullptr)->id, 42);
             EXPECT_EQ(Layer_FindById(&r, 41), nullptr);
         },
         "0"},
        {"elements added one after the other are listed newest first",
         [](CRoom& r) {
             CLayer* l = Layer_Create(&r, 0, nullptr);
             std::vector<int32_t> ids;
             // Inserting each new id at the front of the vector mirrors the list, where each new
             // element becomes the first.
             for (int i = 0; i < 3; ++i) ids.insert(ids.begin(), Layer_AddElement(&r, l, LayerElement_Take(4), true));
             EXPECT_EQ(ElementIds(l), ids);
             EXPECT_EQ(Layer_GetElement(&r, ids[1], nullptr)->id, ids[1]);
         },
         "0"},
        {"deleting the last element of a dynamic layer destroys it; an ordinary layer stays",
         [](CRoom& r) {
             CLayer* plain = Layer_Create(&r, 1, nullptr);
             const int32_t a = Layer_AddElement(&r, plain, LayerElement_Take(4), true);
             // No layer has depth 2 yet, so this call makes a dynamic one. Once both elements are
             // deleted only the ordinary layer at depth 1 is left.
             const int32_t b = Layer_AddElementAtDepth(&r, 2, LayerElement_Take(4), true, true);
             Layer_DeleteElement(&r, a, true, false);
             Layer_DeleteElement(&r, b, true, false);
             EXPECT_EQ(Layer_GetElement(&r, b, nullptr), nullptr);
         },
         "1"},
        {"instances without a layer go to the dynamic layer of their depth, which goes with the last of them",
         [](CRoom& r) {
             Layer_Create(&r, 100, "ordinary");
             // Depths lose their fraction rather than being rounded: 100.7 and 100.2 both become
             // 100, so the two instances share one dynamic layer. The ordinary layer at 100 is
             // passed over.
             CInstance* a = r.CreateInstanceAtDepth(0, 0, 100.7f, -1);
             CInstance* b = r.CreateInstanceAtDepth(0, 0, 100.2f, -1);
             EXPECT_EQ(Describe(r), "100 100d");
             EXPECT_EQ(a->layer, b->layer);
             EXPECT_EQ(a->depth, 100.0f);
             a->depth = 50;
             Layer_UpdateInstanceDepth(&r, a);
             // The move makes a new dynamic layer at 50, while the one at 100 stays because b is
             // still on it. Deleting b and then a removes both dynamic layers in turn.
             EXPECT_EQ(Describe(r), "50d 100 100d");
             r.DeleteInstance(b);
             r.DeleteInstance(a);
         },
         "100"},
        {"a deactivated instance's element goes to the end of its layer and back to the front",
         [](CRoom& r) {
             CLayer* l = Layer_Create(&r, 0, nullptr);
             CInstance* a = r.CreateInstance(0, 0, -1);
             // The instance is first taken off any layer its creation gave it, so that it sits on
             // one layer only. The expected "0" also shows that no dynamic layer is left over.
             Layer_TakeInstanceOff(&r, a);
             Layer_AddInstance(&r, l, a);
             // A second element makes the front and the end of the list different places.
             Layer_AddElement(&r, l, LayerElement_Take(4), true);
             a->SetDeactivated(true);
             Layer_UpdateInstanceActivation(&r, a);
             EXPECT_EQ(l->last->type, kLayerElementInstance);
             a->SetDeactivated(false);
             Layer_UpdateInstanceActivation(&r, a);
             EXPECT_EQ(l->first->type, kLayerElementInstance);
             // Deleting the element only unlinks the instance and clears onLayer; the instance
             // itself still exists and is deleted separately below.
             Layer_DeleteElement(&r, l->first->id, false, false);
             EXPECT_FALSE(a->onLayer);
             r.DeleteInstance(a);
         },
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRoom room;
        Runner_SetCurrentRoom(&room);
        c.act(room);
        EXPECT_EQ(Describe(room), c.layers);
        // The room is a local of this loop pass, so the global pointer is cleared before the room
        // is destroyed.
        Runner_SetCurrentRoom(nullptr);
    }
}

TEST_F(Layers, DestroyingALayerDestroysItsInstancesOnceEvenWhenTheirDestroyEventDestroysItAgain) {
    FormWriter game = LayeredGame(false);
    LoadKept(game);
    Room_Start(0, true);
    CLayer* layer = Layer_FindByName(CurrentRoom, "instances");
    ASSERT_NE(layer, nullptr);
    // The id is copied because the layer pointer is dead once the layer has been destroyed.
    const int32_t id = layer->id;
    int destroyed = 0;
    Behaviour[kDestroy] = [&](CInstance*, CInstance*) {
        ++destroyed;
        // Each destroy event asks for the same layer again while the outer call is still working
        // through it. Three instances must still give three events, with no repeat and no endless
        // recursion.
        Layer_Destroy(CurrentRoom, id);
    };
    Layer_Destroy(CurrentRoom, id);
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(Layer_FindById(CurrentRoom, id), nullptr);
    // Destroyed instances stay in the room until this sweep, so the active list is checked only
    // after it.
    CurrentRoom->RemoveDestroyedInstances();
    EXPECT_TRUE(ActiveIds().empty());
}

TEST_F(Layers, RoomStartsFromItsTemplateWithEveryLayerTypeAndTheInstancesOnTheirLayer) {
    LoadKept(LayeredGame(false));
    ASSERT_TRUE(LayerMode);
    const CRoom* templateRoom = Room_Get(0);
    EXPECT_EQ(Describe(*const_cast<CRoom*>(templateRoom)), "0 50 100 200 300");
    // Loading puts each element in front of the one before, so the data's 100005, 100006, 100007
    // is reversed in the template.
    EXPECT_EQ(InstanceIds(templateRoom->layers.first), (std::vector<int32_t>{100007, 100006, 100005}));

    Room_Start(0, true);
    CRoom& room = *CurrentRoom;
    EXPECT_EQ(Describe(room), "0 50 100 200 300");
    CLayer* instances = Layer_FindByName(&room, "Instances");
    ASSERT_NE(instances, nullptr);
    // The copy reverses the template's lists: the last instance is drawn last, on top.
    EXPECT_EQ(InstanceIds(instances), (std::vector<int32_t>{100005, 100006, 100007}));
    for (int32_t id : {100005, 100006, 100007}) {
        CInstance* i = Instance_FindById(id);
        ASSERT_NE(i, nullptr);
        EXPECT_TRUE(i->onLayer);
        EXPECT_EQ(i->layer, 10);
    }
    // Element ids carry over from the template.
    EXPECT_EQ(ElementIds(Layer_FindById(&room, 20)).size(), 4u);
    std::vector<int32_t> types;
    for (const CLayerElement* e = Layer_FindById(&room, 20)->first; e; e = e->next) types.push_back(e->type);
    EXPECT_EQ(types, (std::vector<int32_t>{kLayerElementTile, kLayerElementTile, kLayerElementSprite,
                                           kLayerElementSprite}));
    const auto* tile = static_cast<const CLayerTileElement*>(Layer_FindById(&room, 20)->first);
    // The template reversed the order and the copy reversed it back, so the first tile is again t1
    // with x 1 and the last sprite is s2 with x 20.
    EXPECT_EQ(tile->x, 1.0f);
    const auto* sprite = static_cast<const CLayerSpriteElement*>(Layer_FindById(&room, 20)->last);
    EXPECT_EQ(sprite->x, 20.0f);
    const auto* bg = static_cast<const CLayerBackgroundElement*>(Layer_FindById(&room, 30)->first);
    EXPECT_EQ(bg->background->blend, 0x332211u);
    EXPECT_NEAR(bg->background->alpha, 128 / 255.0f, 1e-6);
    const auto* map = static_cast<const CLayerTilemapElement*>(Layer_FindById(&room, 40)->first);
    ASSERT_EQ(map->width * map->height, 6);
    EXPECT_EQ(map->cells[5], 6u);
    // The running room owns its cells, so a change to them does not reach the game data that the
    // template reads in place.
    EXPECT_FALSE(GameData_ContainsPointer(map->cells));
    EXPECT_EQ(Layer_FindById(&room, 7)->count, 0);
    // Offsets move by the layers' speeds once a frame.
    Room_UpdateLayers(&room);
    // The start offset 1 plus the speed 3 gives 4; the background layer was given no speed and
    // stays at 0.
    EXPECT_EQ(Layer_FindById(&room, 40)->xOffset, 4.0f);
    EXPECT_EQ(Layer_FindById(&room, 30)->xOffset, 0.0f);

    // A new instance takes no ordinary layer of its depth; a depth change moves it.
    CInstance* made = room.CreateInstanceAtDepth(0, 0, 100, 0);
    EXPECT_EQ(Describe(room), "0 50 100 100d 200 300");
    made->depth = 0;
    InstanceLayer_Hooks.depthChanged(made);
    // The instance was alone on the dynamic layer at 100, so that layer goes when it leaves. The
    // new one at 0 stands behind the ordinary layer of equal depth.
    EXPECT_EQ(Describe(room), "0 0d 50 100 200 300");
}

double LayerVariable(CInstance* instance) {
    RValue out;
    // -99 is a value the getter is not expected to give, so a getter that left the result
    // untouched could not pass for a real -1.
    RValue_SetReal(&out, -99);
    EXPECT_TRUE(GV_Layer(instance, 0, &out));
    return out.real;
}

TEST_F(Layers, InstancesAreCreatedOnALayerByIdOrByNameAndReadMinusOneOnADynamicLayer) {
    LoadKept(LayeredGame(false));
    Room_Start(0, true);
    CRoom& room = *CurrentRoom;
    auto create = [](RValue layer, double object) {
        RValue args[4] = {builtin_test::Real(8), builtin_test::Real(9), layer, builtin_test::Real(object)};
        RValue result;
        RValue_SetUndefined(&result);
        F_InstanceCreateLayer(&result, nullptr, nullptr, 4, args);
        // Only the layer argument can hold text; the others are plain reals. The value was passed
        // in by copy, so the caller must not free it again.
        RValue_FreeIfNeeded(&args[2]);
        return result.real;
    };
    // The id 20 and the name "aSSETS" lead to the same layer, the name again without regard to
    // case.
    for (RValue layer : {builtin_test::Real(20), builtin_test::Text("aSSETS")}) {
        const double id = create(layer, 0);
        CInstance* made = Instance_FindById(int32_t(id));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->depth, 100.0f);  // the layer's depth
        EXPECT_EQ(LayerVariable(made), 20);
        const std::vector<int32_t> onAssets = InstanceIds(Layer_FindById(&room, 20));
        // Membership is checked rather than the whole list, because on the second pass the layer
        // also holds the instance made by the first.
        EXPECT_NE(std::find(onAssets.begin(), onAssets.end(), made->id), onAssets.end());
    }
    // An unknown object is reported and makes nothing, before the layer is looked at.
    EXPECT_EQ(create(builtin_test::Text("nowhere"), 9), -4);
    EXPECT_EQ(TakeFatal(), "Creating instance for non-existing object: 9");

    CInstance* atDepth = room.CreateInstanceAtDepth(0, 0, 55, 0);
    ASSERT_TRUE(atDepth->onLayer);
    EXPECT_EQ(LayerVariable(atDepth), -1);  // the room made that layer for the depth
    // A depth past 32 bits goes on the layer of the depth an integer conversion gives it, with no
    // undefined cast on the way.
    CInstance* deep = room.CreateInstanceAtDepth(0, 0, 1e12f, 0);
    ASSERT_TRUE(deep->onLayer);
    EXPECT_EQ(Layer_FindById(&room, deep->layer)->depth, INT32_MIN);
    // Writing an id that names no layer takes the instance off the one it was on.
    CInstance* placed = Instance_FindById(100005);
    RValue unknown = builtin_test::Real(999);
    EXPECT_TRUE(SV_Layer(placed, 0, &unknown));
    EXPECT_FALSE(placed->onLayer);
    EXPECT_EQ(LayerVariable(placed), -1);
    // The two remaining instances keep their order after the first one is unlinked.
    EXPECT_EQ(InstanceIds(Layer_FindById(&room, 10)), (std::vector<int32_t>{100006, 100007}));
}

// The layers start before the carried instances come in, and a carried instance that replaces its
// placed self goes on a layer of this room, whatever layer it had in the room it left.
TEST_F(Layers, ACarriedInstanceIsPlacedOnALayerOfTheRoomItEnters) {
    LoadKept(LayeredGame(false));
    Room_Start(0, true);
    Instance_FindById(100005)->persistent = true;
    SwitchRoom(1);
    CInstance* away = Instance_FindById(100005);
    ASSERT_NE(away, nullptr);
    ASSERT_TRUE(away->onLayer);
    // Layer 10 belonged to the room just left, so the instance must now name a layer that can be
    // found in the current one.
    EXPECT_NE(Layer_FindById(CurrentRoom, away->layer), nullptr);
    // Room 0 is not persistent here, so it is built again from its template, placed 100005
    // included, and the carried instance takes that one's place.
    SwitchRoom(0);
    CInstance* back = Instance_FindById(100005);
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->onLayer);
    const CLayer* holder = Layer_FindById(CurrentRoom, back->layer);
    ASSERT_NE(holder, nullptr);
    const std::vector<int32_t> held = InstanceIds(holder);
    // Exactly one element may refer to the instance; a second would mean that the placed copy's
    // element was left behind.
    EXPECT_EQ(std::count(held.begin(), held.end(), 100005), 1);
    EXPECT_EQ(InstanceIds(Layer_FindById(CurrentRoom, 10)), (std::vector<int32_t>{100006, 100007}));
}

TEST_F(Layers, APersistentRoomKeepsItsLayersAndRebindsItsInstances) {
    LoadKept(LayeredGame(true));
    Room_Start(0, true);
    CRoom* first = CurrentRoom;
    // Depth 7 has no layer in the data, so this adds a dynamic layer that must also survive the
    // trip to the other room and back.
    CInstance* made = first->CreateInstanceAtDepth(0, 0, 7, 0);
    const int32_t madeId = made->id;
    SwitchRoom(1);
    // While its room is kept aside, the instance cannot be found by id.
    EXPECT_EQ(Instance_FindById(madeId), nullptr);
    SwitchRoom(0);
    // A persistent room comes back as the same object, not as a new copy of the template, so the
    // pointers must be equal.
    ASSERT_EQ(CurrentRoom, first);
    EXPECT_EQ(Describe(*first), "0 7d 50 100 200 300");
    for (int32_t id : {100005, 100006, 100007, madeId}) {
        CInstance* i = Instance_FindById(id);
        ASSERT_NE(i, nullptr) << id;
        EXPECT_TRUE(i->onLayer) << id;
    }
    EXPECT_EQ(InstanceIds(Layer_FindById(first, 10)), (std::vector<int32_t>{100005, 100006, 100007}));
}

TEST_F(Layers, SavedLayersComeBackWithFreshElementIdsAndACutBufferIsRefused) {
    LoadKept(LayeredGame(false));
    Room_Start(0, true);
    // 64 bytes is only the starting size; the buffer grows as the layers are written.
    Buffer_Standard buffer(64, buffer_grow, 1);
    int32_t layers = 0;
    // The loop also counts the layers, because each read call below restores one and the test has
    // to know how many to ask for.
    for (CLayer* l = CurrentRoom->layers.first; l; l = l->next, ++layers) Layer_WriteToBuffer(l, &buffer);
    const int32_t written = buffer.usedSize;

    CRoom restored;
    buffer.Seek(0, 0);
    for (int32_t i = 0; i < layers; ++i) ASSERT_TRUE(Layers_ReadFromBuffer(&restored, &buffer)) << i;
    // Instances are not saved with the layers.
    EXPECT_EQ(Describe(restored), "0 50 100 200 300");
    EXPECT_EQ(Layer_FindById(&restored, 10)->count, 0);
    const auto* map = static_cast<const CLayerTilemapElement*>(Layer_FindById(&restored, 40)->first);
    EXPECT_EQ(map->cells[4], 5u);
    EXPECT_NE(map->id, Layer_FindById(CurrentRoom, 40)->first->id);
    // Two tiles and two sprites.
    EXPECT_EQ(Layer_FindById(&restored, 20)->count, 4);

    // A tile map whose saved size is far larger than the buffer: its cells follow its width, height and frame.
    {
        const uint32_t cells[] = {1, 2, 3, 4, 5, 6};
        const uint8_t* at = static_cast<const uint8_t*>(
            memmem(buffer.data, size_t(written), cells, sizeof cells));
        ASSERT_NE(at, nullptr);
        // Width, height and frame take four bytes each, so the width starts 12 bytes before the
        // cells and the height 8 before.
        const size_t widthAt = size_t(at - buffer.data) - 12;
        Buffer_Standard huge(written, buffer_fixed, 1);
        buffer.Copy(0, written, &huge, 0);
        huge.usedSize = written;
        // The product of two such sides needs 62 bits and its low 32 bits are just 1, so a size
        // check done in 32 bits would accept the map.
        const int32_t side = 0x7FFFFFFF;
        std::memcpy(huge.data + widthAt, &side, 4);
        std::memcpy(huge.data + widthAt + 4, &side, 4);
        CRoom target;
        bool all = true;
        for (int32_t i = 0; i < layers && all; ++i) all = Layers_ReadFromBuffer(&target, &huge);
        EXPECT_FALSE(all);
    }

    // The cuts leave the first four bytes, half of the data, and all but the last four bytes. In
    // each case one of the reads must fail, and the loop stops at that one.
    for (int32_t cut : {4, written / 2, written - 4}) {
        SCOPED_TRACE(cut);
        Buffer_Standard shortBuffer(cut, buffer_fixed, 1);
        buffer.Copy(0, cut, &shortBuffer, 0);
        shortBuffer.usedSize = cut;
        CRoom target;
        bool all = true;
        for (int32_t i = 0; i < layers && all; ++i) all = Layers_ReadFromBuffer(&target, &shortBuffer);
        EXPECT_FALSE(all);
    }
}

TEST_F(Layers, ALayerListOutsideTheGameDataRefusesTheLoad) {
    struct Case {
        const char* what;
        std::function<void(FormRoom&)> change;
    };
    const Case cases[] = {
        {"an instance count past the end", [](FormRoom&) {}},
        {"a tile map larger than its cells", [](FormRoom& r) { r.layers[3].cellsWide = 100000; }},
        {"a negative tile map size", [](FormRoom& r) { r.layers[3].cellsHigh = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormWriter game = LayeredGame(false);
        c.change(*game.rooms[0]);
        FormLayout layout;
        std::vector<uint8_t> bytes = game.Build(&layout);
        const FormChunkSpan* span = FormLayout_Find(layout, "ROOM");
        if (std::string(c.what).rfind("an instance", 0) == 0) {
            // The count word claims more ids than the container holds.
            const uint32_t record = Form_Read32(bytes, span->dataOffset + 4);
            const uint32_t list = Form_Read32(bytes, record + 88);
            const uint32_t layer = Form_Read32(bytes, list + 4);
            // At four bytes an id this count comes to exactly 2^32 bytes, which wraps to 0 in 32
            // bits, so a careless bounds check would let it through.
            const uint32_t huge = 0x40000000;
            std::memcpy(bytes.data() + layer + 36, &huge, 4);
        }
        GameData_SetBlock(bytes.data(), uint32_t(bytes.size()));
        Room_Init();
        // Only the room chunk is loaded in this test, so the format version and layer mode that
        // the header would supply are set by hand.
        GameHeader.formatVersion = game.header.formatVersion;
        LayerMode = true;
        EXPECT_FALSE(Room_Load(bytes.data() + span->dataOffset, span->size, bytes.data()));
        ASSERT_NE(GameData_RefusalReason(), nullptr);
        EXPECT_NE(std::string(GameData_RefusalReason()).find("layer"), std::string::npos) << GameData_RefusalReason();
        // The rooms are freed before the block is dropped and before the local bytes go out of
        // scope at the end of the pass.
        Room_Free();
        GameData_SetBlock(nullptr, 0);
    }
}

// The reals of an array result, freed.
std::vector<double> Reals(RValue array) {
    std::vector<double> out;
    RValue item;
    RValue_SetUndefined(&item);  // the get frees what the value held before
    for (int32_t i = 0; RValue_ArrayGet(&item, &array, i); ++i) {
        out.push_back(item.real);
        RValue_FreeIfNeeded(&item);
    }
    RValue_FreeIfNeeded(&array);
    return out;
}

TEST_F(Layers, BuiltinsFindCreateAndDestroyLayersAndElementsInTheTargetRoom) {
    using builtin_test::Call;
    using builtin_test::CallReal;
    using builtin_test::Real;
    using builtin_test::Text;
    // A layer named as text first; the text is freed after the call.
    auto named = [](BuiltinRoutine routine, const char* name, std::vector<RValue> rest, bool nameFirst = true) {
        RValue text = Text(name);
        // Most of these routines take the layer first, but F_LayerCreate takes the depth and then
        // the name, hence the choice of end. The vector holds a copy of the same value, so the
        // text is freed only once, through the local.
        rest.insert(nameFirst ? rest.begin() : rest.end(), text);
        const double result = CallReal(routine, rest);
        RValue_FreeIfNeeded(&text);
        return result;
    };
    LoadKept(LayeredGame(false));
    Room_Start(0, true);
    CRoom& room = *CurrentRoom;
    EXPECT_EQ(named(F_LayerGetId, "TILES", {}), 40);
    EXPECT_EQ(named(F_LayerGetId, "none", {}), -1);
    // Ids start above the data's largest (40).
    EXPECT_EQ(named(F_LayerCreate, "made", {Real(0)}, false), 41);
    Layer_CreateDynamic(&room, 0);
    // The dynamic layer just made at depth 0 is left out; only the ordinary layers 10 and 41 are
    // reported.
    EXPECT_EQ(Reals(Call(F_LayerGetIdAtDepth, {Real(0)})), (std::vector<double>{10, 41}));
    // A depth without a layer gives an array holding a single -1, not an empty array.
    EXPECT_EQ(Reals(Call(F_LayerGetIdAtDepth, {Real(12345)})), (std::vector<double>{-1}));
    // The ids come in depth order (0, 0, 50, 100, 200, 300), again without the dynamic layer.
    EXPECT_EQ(Reals(Call(F_LayerGetAll)), (std::vector<double>{10, 41, 7, 20, 40, 30}));

    const double sprite = CallReal(F_LayerSpriteCreate, {Real(41), Real(1), Real(2), Real(0)});
    EXPECT_GE(sprite, 0);
    // Any destroy built-in removes an element of any type.
    Call(F_LayerBackgroundDestroy, {Real(sprite)});
    EXPECT_EQ(Layer_GetElement(&room, int32_t(sprite), nullptr), nullptr);

    named(F_LayerDepth, "made", {Real(250)});
    // The layer moves from 0 to 250, between the tiles and the background. The empty dynamic layer
    // stays, since no element was deleted from it.
    EXPECT_EQ(Describe(room), "0 0d 50 100 200 250 300");
    Call(F_LayerDestroyInstances, {Real(10)});
    room.RemoveDestroyedInstances();
    EXPECT_TRUE(ActiveIds().empty());
    // Only the instances go; the layer itself can still be found, with nothing on it.
    EXPECT_EQ(Layer_FindById(&room, 10)->count, 0);

    // With the room itself as the target, a new sprite goes to the template, not the live room.
    Call(F_LayerSetTargetRoom, {Real(0)});
    EXPECT_EQ(CallReal(F_LayerGetTargetRoom), 0);
    const double templated = CallReal(F_LayerSpriteCreate, {Real(20), Real(0), Real(0), Real(0)});
    // The room index is the same, but Room_Get(0) and the running room are separate objects, so
    // the new id is found in the template alone.
    EXPECT_EQ(Layer_GetElement(&room, int32_t(templated), nullptr), nullptr);
    EXPECT_NE(Layer_GetElement(Room_Get(0), int32_t(templated), nullptr), nullptr);
    Call(F_LayerResetTargetRoom);
    EXPECT_EQ(CallReal(F_LayerGetTargetRoom), -1);
}

}  // namespace
}  // namespace room_test
