// tests/game/game_data_test.cpp: the embedded game data, loaded by the runner's loader: every resource at its
// index, objects' sprites, parents and events, rooms' placements and creation codes.
#include <cmath>
#include <string>
#include <vector>

#include "game/asset_ids.h"
#include "game/game_data_embedded.h"
#include "resources/background.h"
#include "resources/background_table.h"
#include "resources/fonts/font.h"
#include "resources/fonts/font_table.h"
#include "resources/sprites/sprite.h"
#include "room/room.h"
#include "room/room_table.h"
#include "tests/resources/gamedata_fixture.h"
#include "world/event.h"

namespace {

using namespace mincery;

// The units split into scripts at 0 to 8, object events at 9 to 71 and room creation codes at 72
// to 89, which makes 90.
constexpr int32_t kCodeUnits = 90;

// Takes the two instance parameters of an event handler. The tests compare code indices and never
// look for an effect, so an empty body is enough.
void NoCode(CInstance*, CInstance*) {}

// The game's code units stand in as do-nothing entries, so handlers and creation codes keep their indices.
class MinceryData : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        for (int32_t i = 0; i < kCodeUnits; ++i) entries_.push_back({"unit", NoCode, nullptr});
        descriptor_.entryCount = kCodeUnits;
        // Taken only after the last push_back: a later one could reallocate the vector and leave
        // the descriptor with a dangling pointer.
        descriptor_.entryTable = entries_.data();
        ActiveCompiledCode = &descriptor_;
        // A member rather than a local, so the buffer stays alive for the whole test body and not
        // just for the call to Load.
        bytes_.assign(MinceryGameData, MinceryGameData + MinceryGameDataSize);
        ASSERT_TRUE(Load(bytes_));
    }

    // Backs descriptor_.entryTable, so it must not grow or shrink once SetUp has stored its
    // address.
    std::vector<CompiledEntry> entries_;
    // ActiveCompiledCode points at this member, so the pointer is good only while the fixture
    // object exists.
    CompiledCodeDescriptor descriptor_{};
    std::vector<uint8_t> bytes_;
};

// A resource's constant beside the name the data must give it.
struct Named {
    int32_t index;
    const char* name;
};
// The name is the spelling of the constant: ID(spr_beef) becomes {spr_beef, "spr_beef"}. A renamed
// constant therefore changes the expected name too, and the test fails until the data follows.
#define ID(n) {n, #n}

// The position in this list is the expected index, so a new sprite goes in at its own index and
// not simply at the end. The same holds for the lists below.
const Named kSprites[] = {
    ID(spr_beef), ID(spr_chicken), ID(spr_tomato), ID(spr_lemon), ID(spr_potato), ID(spr_carrot),
    ID(spr_tophalfbeef), ID(spr_bottomhalfbeef), ID(spr_tophalfchicken), ID(spr_bottomhalfchicken),
    ID(spr_tophalftomato), ID(spr_bottomhalftomato), ID(spr_tophalflemon), ID(spr_bottomhalflemon),
    ID(spr_tophalfpotato), ID(spr_bottomhalfpotato), ID(spr_tophalfcarrot), ID(spr_bottomhalfcarrot),
    ID(spr_chop), ID(spr_chop1), ID(spr_chop2), ID(spr_chop3), ID(spr_chop4), ID(spr_chop5), ID(spr_chop6),
    ID(spr_chop7), ID(spr_exclamation), ID(spr_start), ID(spr_quit), ID(spr_back), ID(spr_options), ID(spr_menu),
    ID(spr_nextlevel), ID(spr_levelselect), ID(spr_ok), ID(spr_restart), ID(spr_help), ID(spr_xbutton),
    ID(spr_basicbutton), ID(spr_cheatsheet), ID(spr_cheatsheetlev1), ID(spr_cheatsheetlev2), ID(spr_cheatsheetlev3),
    ID(spr_cheatsheetlev4), ID(spr_cheatsheetlev5), ID(spr_cheatsheetlev6), ID(spr_cheatsheetlev7),
    ID(spr_cheatsheetlev8), ID(spr_guide), ID(spr_levelicon1), ID(spr_levelicon2), ID(spr_levelicon3),
    ID(spr_levelicon4), ID(spr_levelicon5), ID(spr_levelicon6), ID(spr_levelicon7), ID(spr_levelicon8),
    ID(spr_levelicon9), ID(spr_levelicon10), ID(spr_levelicon11), ID(spr_levelicon12), ID(spr_levelicon13),
    ID(spr_levelicon14), ID(spr_levelicon15),
};
// Neighbours matter here beyond the names: the level select check computes obj_levelicon1 + n,
// which needs the fifteen icons to be consecutive.
const Named kObjects[] = {
    ID(obj_levelicon), ID(obj_levelicon1), ID(obj_levelicon2), ID(obj_levelicon3), ID(obj_levelicon4),
    ID(obj_levelicon5), ID(obj_levelicon6), ID(obj_levelicon7), ID(obj_levelicon8), ID(obj_levelicon9),
    ID(obj_levelicon10), ID(obj_levelicon11), ID(obj_levelicon12), ID(obj_levelicon13), ID(obj_levelicon14),
    ID(obj_levelicon15), ID(btn_par), ID(btn_start), ID(btn_quit), ID(btn_back), ID(btn_options), ID(btn_menu),
    ID(btn_nextlevel), ID(btn_levelselect), ID(btn_ok), ID(btn_restart), ID(btn_help), ID(btn_close), ID(btn_basic),
    ID(obj_food), ID(obj_beef), ID(obj_chicken), ID(obj_tomato), ID(obj_lemon), ID(obj_potato), ID(obj_carrot),
    ID(obj_tophalffood), ID(obj_bottomhalffood), ID(obj_tophalfbeef), ID(obj_bottomhalfbeef),
    ID(obj_tophalfchicken), ID(obj_bottomhalfchicken), ID(obj_tophalftomato), ID(obj_bottomhalftomato),
    ID(obj_tophalflemon), ID(obj_bottomhalflemon), ID(obj_tophalfpotato), ID(obj_bottomhalfpotato),
    ID(obj_tophalfcarrot), ID(obj_bottomhalfcarrot), ID(obj_chop), ID(obj_chop1), ID(obj_chop2), ID(obj_chop3),
    ID(obj_chop4), ID(obj_chop5), ID(obj_chop6), ID(obj_chop7), ID(obj_exclamation), ID(obj_zero), ID(obj_text),
    ID(obj_cheatsheet), ID(obj_aspect), ID(obj_guide), ID(obj_music),
};
// The room test compares indices with rm_options and rm_lev1, so the menu rooms must stay ahead of
// the levels.
const Named kRooms[] = {
    ID(rm_menu), ID(rm_levelselect), ID(rm_options), ID(rm_explain), ID(rm_lev1), ID(rm_lev2), ID(rm_lev3),
    ID(rm_lev4), ID(rm_lev5), ID(rm_lev6), ID(rm_lev7), ID(rm_lev8), ID(rm_lev9), ID(rm_lev10), ID(rm_lev11),
    ID(rm_lev12), ID(rm_lev13), ID(rm_lev14), ID(rm_lev15),
};
// Backgrounds and fonts are not part of the static_assert on list sizes; their length is checked
// only at run time against the loaded count.
const Named kBackgrounds[] = {ID(bck_menu), ID(bck_standard), ID(bck_credits)};
const Named kFonts[] = {ID(fnt_box)};
// A script's position is also its code index, so this order fixes units 0 to 8 as well.
const Named kScripts[] = {
    ID(scr_rules), ID(scr_text), ID(scr_zero), ID(scr_chopcheck), ID(scr_movehalves), ID(scr_halfanimtime),
    ID(scr_scalecanvas), ID(scr_brightadjust), ID(scr_levelcompletecheck),
};
#undef ID

// One row per resource type, so that a single loop can check them all. The lambdas capture nothing
// and so convert to the plain function pointer nameOf.
struct Kind {
    const char* kind;
    std::vector<Named> expected;
    int32_t count;
    std::string (*nameOf)(int32_t);
};

// Building a std::string from a null pointer is undefined, so a missing name becomes readable text
// and shows up as an ordinary mismatch.
std::string Text(const char* s) { return s ? s : "(none)"; }

TEST_F(MinceryData, EveryResourceSitsAtItsIndexUnderItsName) {
    // Built inside the test because the counts are read as the rows are initialised, which has to
    // happen after SetUp has loaded the data.
    const Kind kinds[] = {
        {"sprite", {std::begin(kSprites), std::end(kSprites)}, Sprite_Count(),
         [](int32_t i) { return Text(Sprite_GetName(i)); }},
        {"object", {std::begin(kObjects), std::end(kObjects)}, Object_Count(),
         [](int32_t i) { return Text(Object_FindByIndex(i) ? Object_FindByIndex(i)->name : nullptr); }},
        {"room", {std::begin(kRooms), std::end(kRooms)}, Room_Count(), [](int32_t i) { return Text(Room_GetName(i)); }},
        {"background", {std::begin(kBackgrounds), std::end(kBackgrounds)}, Background_Count(),
         [](int32_t i) { return Text(Background_GetName(i)); }},
        {"font", {std::begin(kFonts), std::end(kFonts)}, Font_Count(), [](int32_t i) { return Text(Font_GetName(i)); }},
        {"script", {std::begin(kScripts), std::end(kScripts)}, Script_Count(),
         [](int32_t i) { return Text(Script_NameOf(i)); }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.kind);
        // Catches resources in the data past the end of the list, which the loop below would never
        // visit.
        EXPECT_EQ(k.count, int32_t(k.expected.size()));
        for (size_t i = 0; i < k.expected.size(); ++i) {
            // Tests the list itself: a constant whose value differs from its position is reported
            // here, apart from any mistake in the data.
            EXPECT_EQ(k.expected[i].index, int32_t(i)) << k.expected[i].name << " is out of order in the list";
            EXPECT_EQ(k.nameOf(k.expected[i].index), k.expected[i].name);
        }
    }
    // Compares the lists with the game's own counts at compile time, so a constant added without
    // its list entry stops the build.
    static_assert(std::size(kSprites) == kSpriteCount && std::size(kObjects) == kObjectCount &&
                  std::size(kRooms) == kRoomCount && std::size(kScripts) == kScriptCount);
    // A refusal that is only logged could leave the names intact, so the log is checked as well.
    EXPECT_EQ(LogLinesStartingWith("Game data refused"), std::vector<std::string>{});
}

TEST_F(MinceryData, HeaderOptionsScriptsFontAndSpritesCarryWhatTheCodeReliesOn) {
    EXPECT_EQ(GameHeader.windowWidth, 1920);
    EXPECT_EQ(GameHeader.windowHeight, 1080);
    EXPECT_NE(GameOptions.bits & 0x4u, 0u);  // the newer audio engine
    // Script i runs unit i, which is why the scripts take the first code indices.
    for (int32_t i = 0; i < kScriptCount; ++i) EXPECT_EQ(Script_At(i)->codeIndex, i);

    CFontLR* font = Font_Get(fnt_box);
    // Fatal, because the lines below dereference the font.
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetSize(), 36);
    EXPECT_EQ(font->GetFirst(), 32);
    EXPECT_EQ(font->GetLast(), 127);
    // The range from 32 to 127 covers 'M' (77), but only a lookup shows that the glyph is really
    // there.
    EXPECT_NE(font->FindGlyph('M'), nullptr);

    struct Frames {
        int32_t sprite, frames;
    };
    // The counts follow from the frames the code selects. Level icons use image_index 0 to 6, with
    // 6 for a locked level, and so need seven frames; a half of a food has a single one.
    for (Frames f : {Frames{spr_beef, 3}, Frames{spr_carrot, 3}, Frames{spr_start, 3}, Frames{spr_xbutton, 3},
                     Frames{spr_levelicon1, 7}, Frames{spr_levelicon15, 7}, Frames{spr_tophalfbeef, 1},
                     Frames{spr_chop7, 1}, Frames{spr_cheatsheet, 1}}) {
        EXPECT_EQ(Sprite_Get(f.sprite)->frameCount, f.frames) << Sprite_GetName(f.sprite);
    }
    // The cheat sheet is centred on its position, the guide hangs from its top-left corner.
    const CSprite* sheet = Sprite_Get(spr_cheatsheet);
    // Doubling the origin avoids a rounded division, and it also demands an even size: a width of
    // 1500 needs an origin of 750, while an odd width can never pass.
    EXPECT_EQ(sheet->xOrigin * 2, sheet->width);
    EXPECT_EQ(sheet->yOrigin * 2, sheet->height);
    // Upper bounds, not exact sizes. At 1500 by 800 a sheet centred in the 1920 by 1080 window
    // still leaves 210 pixels on either side and 140 above and below.
    EXPECT_LE(sheet->width, 1500);
    EXPECT_LE(sheet->height, 800);
    const CSprite* guide = Sprite_Get(spr_guide);
    EXPECT_EQ(guide->xOrigin, 0);
    EXPECT_EQ(guide->yOrigin, 0);
    EXPECT_LE(guide->width, 800);
    EXPECT_LE(guide->height, 250);
}

// An event type, its number within that type, and the index of the unit that must handle it.
struct Handler {
    int32_t type, number, code;
};

// A sprite or parent of -1 means that the object has none.
struct ObjectRow {
    int32_t object, sprite, parent;
    std::vector<Handler> handlers;  // exactly the object's own
};

TEST_F(MinceryData, ObjectsHaveTheirSpritesParentsAndHandlers) {
    constexpr int32_t C = kEventCreate, S = kEventStep, M = kEventMouse, D = kEventDraw, A = kEventAlarm,
                      O = kEventOther;
    // A selection of objects, with the ends of regular runs standing for what lies between. The
    // six foods take two units each from 37, so obj_beef has 37 and 38 and obj_carrot, five places
    // on, has 47 and 48.
    const ObjectRow rows[] = {
        {obj_levelicon, -1, -1, {{C, 0, 9}, {S, 0, 10}, {M, 11, 11}, {M, 10, 12}, {M, 7, 13}, {M, 4, 14}}},
        {obj_levelicon1, spr_levelicon1, obj_levelicon, {}},
        {obj_levelicon15, spr_levelicon15, obj_levelicon, {}},
        {btn_par, -1, -1, {{S, 0, 15}, {M, 11, 16}, {M, 10, 17}, {M, 7, 18}, {M, 4, 19}}},
        {btn_start, spr_start, btn_par, {{M, 7, 20}}},
        {btn_ok, spr_ok, btn_par, {{M, 7, 27}}},
        {btn_restart, spr_restart, btn_par, {{C, 0, 28}, {M, 7, 29}}},
        {btn_close, spr_xbutton, btn_par, {{M, 7, 31}}},
        {btn_basic, spr_basicbutton, -1, {}},
        {obj_food, -1, -1, {{S, 0, 32}, {M, 11, 33}, {M, 10, 34}, {M, 7, 35}, {M, 4, 36}}},
        {obj_beef, spr_beef, obj_food, {{C, 0, 37}, {M, 7, 38}}},
        {obj_carrot, spr_carrot, obj_food, {{C, 0, 47}, {M, 7, 48}}},
        {obj_tophalffood, -1, -1, {{C, 0, 49}, {S, 0, 50}}},
        {obj_bottomhalffood, -1, -1, {{C, 0, 51}, {S, 0, 52}}},
        {obj_tophalfcarrot, spr_tophalfcarrot, obj_tophalffood, {}},
        {obj_bottomhalfbeef, spr_bottomhalfbeef, obj_bottomhalffood, {}},
        {obj_chop, spr_chop, -1, {{S, 0, 53}}},
        {obj_chop1, spr_chop1, -1, {{D, 0, 54}}},
        {obj_chop7, spr_chop7, -1, {{D, 0, 60}}},
        {obj_exclamation, spr_exclamation, -1, {}},
        {obj_zero, -1, -1, {{C, 0, 61}}},
        {obj_text, -1, -1, {{C, 0, 62}, {D, 0, 63}}},
        {obj_cheatsheet, spr_cheatsheet, -1, {{C, 0, 64}, {A, 0, 65}, {D, 0, 66}}},
        {obj_aspect, -1, -1, {{C, 0, 67}, {S, 0, 68}}},
        {obj_guide, spr_guide, -1, {{D, 0, 69}}},
        {obj_music, -1, -1, {{C, 0, 70}, {O, 4, 71}}},
    };
    for (const ObjectRow& row : rows) {
        const CObject* o = Object_FindByIndex(row.object);
        ASSERT_NE(o, nullptr);
        SCOPED_TRACE(o->name);
        EXPECT_EQ(o->sprite, row.sprite);
        EXPECT_EQ(o->parentIndex, row.parent);
        // Counts the filled slots over all event types and skips null ones. Together with the
        // lookups below this makes the match exact: an extra handler raises the count.
        // obj_levelicon1 must come to 0 although its parent has six.
        int32_t own = 0;
        for (const ObjectEventArray& list : o->events)
            for (int32_t n = 0; n < list.count; ++n) own += list.handlers[n] != nullptr ? 1 : 0;
        EXPECT_EQ(own, int32_t(row.handlers.size()));
        for (const Handler& h : row.handlers) {
            const CEvent* e = o->GetEvent(h.type, h.number);
            // Both checks are fatal, since the comparison after them reads through the event and
            // its code.
            ASSERT_NE(e, nullptr) << h.type << " " << h.number;
            ASSERT_NE(e->code, nullptr);
            EXPECT_EQ(e->code->codeIndex, h.code) << h.type << " " << h.number;
        }
    }
    // A chop of any food reaches obj_food's handlers through its parent.
    EXPECT_NE(Object_FindByIndex(obj_potato)->FindEventInherited(kEventMouse, 4), nullptr);
    EXPECT_TRUE(Object_FindByIndex(obj_tophalflemon)->IsDescendantOf(obj_tophalffood));
}

// One scale serves both axes, as the placements checked here are scaled evenly.
struct Placed {
    int32_t object, x, y;
    float scale;
};

TEST_F(MinceryData, RoomsHaveTheirSettingsCreationCodesAndPlacements) {
    int32_t placedTotal = 0;
    for (int32_t r = 0; r < kRoomCount; ++r) {
        const CRoom* room = Room_Get(r);
        ASSERT_NE(room, nullptr);
        SCOPED_TRACE(room->name);
        EXPECT_EQ(room->width, 1920);
        EXPECT_EQ(room->height, 1080);
        EXPECT_EQ(room->speed, 60);
        // Two rooms have a background of their own; the other seventeen share bck_standard.
        const int32_t background = r == rm_menu ? bck_menu : r == rm_options ? bck_credits : bck_standard;
        EXPECT_TRUE(room->backgrounds[0].visible);
        EXPECT_EQ(room->backgrounds[0].index, background);
        // rm_options has no creation code and takes no unit, so the rooms after it move down by
        // one: rm_levelselect (1) has 72 + 1 = 73, rm_explain (3) has 71 + 3 = 74 and rm_lev15
        // (18) has 71 + 18 = 89.
        if (r == rm_options) {
            EXPECT_EQ(room->creationCode, nullptr);
        } else {
            ASSERT_NE(room->creationCode, nullptr);
            EXPECT_EQ(room->creationCode->codeIndex, r < rm_options ? 72 + r : 71 + r);
        }
        // Exactly one obj_aspect per room: both a missing and a doubled one fail.
        int32_t aspects = 0;
        for (int32_t i = 0; i < room->sourceInstances.length; ++i)
            aspects += room->sourceInstances.storage[i].objectIndex == obj_aspect ? 1 : 0;
        EXPECT_EQ(aspects, 1);
        // In a level obj_zero must be the first record, not merely present somewhere.
        if (r >= rm_lev1) {
            EXPECT_EQ(room->sourceInstances.storage[0].objectIndex, obj_zero);
        }
        placedTotal += room->sourceInstances.length;
    }
    // The sum is 261. Level 8 shows the split: twelve records, of which six are fixed (obj_zero,
    // two buttons, obj_chop, obj_exclamation, obj_aspect) and six are food.
    EXPECT_EQ(placedTotal, 7 + 17 + 2 + 3 + 15 * 6 + 142);  // menu rooms, then levels: fixed six and their food

    // Level 8 in full, in the order the game data places it.
    const Placed level8[] = {
        {obj_zero, 0, 0, 1.0f},          {obj_carrot, 704, 576, 0.2f},      {obj_tomato, 1216, 576, 0.2f},
        {obj_carrot, 416, 704, 0.2f},    {obj_chicken, 1504, 704, 0.2f},    {obj_carrot, 704, 800, 0.2f},
        {obj_tomato, 1216, 800, 0.2f},   {btn_menu, 256, 96, 0.2f},         {btn_help, 1824, 96, 0.2f},
        {obj_chop, 704, 96, 0.22f},      {obj_exclamation, 1088, 96, 1.0f}, {obj_aspect, 0, 0, 1.0f},
    };
    const CRoom* room = Room_Get(rm_lev8);
    // Fatal, because the loop below indexes the stored records by the length of the expected list.
    ASSERT_EQ(room->sourceInstances.length, int32_t(std::size(level8)));
    for (size_t i = 0; i < std::size(level8); ++i) {
        const RoomInstanceRecord& got = room->sourceInstances.storage[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(got.objectIndex, level8[i].object);
        EXPECT_EQ(got.x, level8[i].x);
        EXPECT_EQ(got.y, level8[i].y);
        // 0.2 and 0.22 have no exact binary form, so the scales are compared with a tolerance of a
        // few units in the last place.
        EXPECT_FLOAT_EQ(got.xScale, level8[i].scale);
        EXPECT_FLOAT_EQ(got.yScale, level8[i].scale);
    }
    // The level icons: three rows of five.
    const CRoom* select = Room_Get(rm_levelselect);
    // The icons must be the room's first fifteen records, in level order. For n = 7 the column is
    // 2 and the row 1, giving x = 416 + 576 = 992 and y = 128 + 256 = 384.
    for (int32_t n = 0; n < 15; ++n) {
        const RoomInstanceRecord& icon = select->sourceInstances.storage[n];
        EXPECT_EQ(icon.objectIndex, obj_levelicon1 + n);
        EXPECT_EQ(icon.x, 416 + 288 * (n % 5));
        EXPECT_EQ(icon.y, 128 + 256 * (n / 5));
    }
}

}  // namespace
