// tests/room/resource_builtins_test.cpp: the resource family: its registration order under each kind of game
// data, the sprite built-ins' refusals, object parents set at run time, room tiles and backgrounds, and
// script_execute's argument cap.
#include "room/resource_builtins.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/compiled_code.h"
#include "core/error_report.h"
#include "core/game_header.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"
#include "core/script.h"
#include "core/shared_array.h"
#include "resources/background_table.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_builtins.h"
#include "resources/sprites/sprite_table.h"
#include "room/room_table.h"
#include "tests/core/builtin_call.h"
#include "tools/packer/formwriter.h"
#include "world/object_table.h"

namespace {

using builtin_test::Call;
using builtin_test::CallReal;
using builtin_test::Real;

// The message of the last report, without the framing that an event context adds; "" when none.
std::string LastError() {
    // Either the report or its text may be absent, and both cases give an empty string. The text
    // is copied into a string before the state is reset.
    std::string text = ErrorState.lastError && ErrorState.lastError->text ? ErrorState.lastError->text : "";
    // Each call uses up the report, so the next call sees only what was reported after this one.
    Error_ResetState();
    // A framed report holds the message between three newlines and the next newline followed by #.
    // For example, "head\n\n\nmessage\n#tail" gives "message". With no closing marker, find
    // returns npos and the rest of the text is kept.
    const size_t start = text.find("\n\n\n");
    if (start == std::string::npos) return text;
    text = text.substr(start + 3);
    return text.substr(0, text.find("\n#"));
}

// Gives each test a freshly filled registry for the current format outside version-2 mode. Tests
// that need other game data call Register again, which replaces the whole registry but leaves the
// sprite, object and room tables alone.
class ResourceBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        RunnerHeadless = true;
        Error_ResetState();
        Register(kGameFormatNumber, false);
    }
    void TearDown() override {
        Builtin_FreeAll();
        GameHeader_Reset();
        Error_ResetState();
    }
    // The format and the mode are set before registration because they decide which rows are
    // registered and with what argument counts. Freeing first makes the ids start at 0 again.
    static void Register(int format, bool version2) {
        Builtin_FreeAll();
        GameFormatNumber = format;
        LayerMode = version2;
        RegisterResourceFunctions();
    }
    // An unknown name gives -1, so a test for Id(name) >= 0 asks whether the name is registered.
    static int Id(const char* name) {
        int id = -1;
        return Builtin_ResolveName(name, &id) ? id : -1;
    }
    // A missing record gives -100 rather than -1, because -1 is a real count: script_execute is
    // registered with it.
    static int Argc(const char* name) {
        const BuiltinFunctionRecord* record = Builtin_Record(Id(name));
        return record ? record->argumentCount : -100;
    }
};

// Pins the id of the first member of the main families, so a row added, lost or moved shows up as
// a shift in every family after it.
TEST_F(ResourceBuiltins, OrderAndCountsFollowTheFormatAndVersion2Mode) {
    struct Mode {
        const char* label;
        int format;
        bool version2;
        int count;
        // Ids, counted from "sprite_name", of the first member of each family after the sprites.
        int backgrounds, sounds, fonts, scripts, paths, timelines, objects, rooms, assets;
        int spriteAdd, backgroundAdd;  // argument counts
    };
    // The rows differ by the names listed in the next test. Format 800 drops two sprite names and
    // gains three, so backgrounds move from 44 to 45. Version-2 mode adds three more sprite names,
    // giving 48. It also drops two object names, so that family shrinks from 24 to 22, and
    // exchanges one room name for four, which brings the total from 197 to 201.
    const Mode kModes[] = {
        {"older format", kGameFormatNumberOlder, false, 196, 44, 70, 81, 100, 104, 138, 149, 173, 194, 8, 4},
        {"format 800", kGameFormatNumber, false, 197, 45, 71, 82, 101, 105, 139, 150, 174, 195, 6, 3},
        {"version-2 mode", kGameFormatNumber, true, 201, 48, 74, 85, 104, 108, 142, 153, 175, 199, 6, 3},
    };
    for (const Mode& m : kModes) {
        SCOPED_TRACE(m.label);
        Register(m.format, m.version2);
        const int base = Id("sprite_name");
        // The first sprite name has id 0, which makes the offsets below equal to the ids
        // themselves.
        EXPECT_EQ(base, 0);
        EXPECT_EQ(Builtin_Count(), m.count);
        EXPECT_EQ(Id("background_name") - base, m.backgrounds);
        EXPECT_EQ(Id("sound_name") - base, m.sounds);
        EXPECT_EQ(Id("font_name") - base, m.fonts);
        EXPECT_EQ(Id("script_exists") - base, m.scripts);
        EXPECT_EQ(Id("path_name") - base, m.paths);
        EXPECT_EQ(Id("timeline_name") - base, m.timelines);
        EXPECT_EQ(Id("object_name") - base, m.objects);
        EXPECT_EQ(Id("room_name") - base, m.rooms);
        // The last id is one less than the count, so nothing is registered after this name.
        EXPECT_EQ(Id("asset_get_type"), m.count - 1);
        EXPECT_EQ(Argc("sprite_add"), m.spriteAdd);
        EXPECT_EQ(Argc("background_add"), m.backgroundAdd);
        // A count of -1 lets the built-in take a varying number of arguments; the script test
        // below passes from 1 to 20.
        EXPECT_EQ(Argc("script_execute"), -1);
    }
}

// Checks which names exist in each mode, where the test above checks only positions and totals. A
// name swapped for another in the same family would leave those numbers unchanged.
TEST_F(ResourceBuiltins, MembersOfOneKindOfDataOnly) {
    const char* kOlder[] = {"sprite_add_alpha", "sprite_replace_alpha", "background_add_alpha",
                            "background_replace_alpha"};
    const char* kNewer[] = {"sprite_add_sprite", "sprite_replace_sprite", "sprite_save_strip",
                            "background_add_background", "background_replace_background"};
    const char* kVersion2[] = {"sprite_set_speed", "sprite_get_speed_type", "sprite_get_speed", "room_set_viewport",
                               "room_get_viewport", "room_get_camera", "room_set_camera"};
    // These are registered in both modes outside version 2, whatever the format.
    const char* kNotVersion2[] = {"object_get_depth", "object_set_depth", "room_set_view"};
    struct Mode {
        int format;
        bool version2;
        bool older, newer, v2;
    };
    // The older and newer lists exclude each other, while version-2 mode keeps the newer list and
    // adds its own. That is why the third row sets both newer and v2.
    for (const Mode& m : {Mode{kGameFormatNumberOlder, false, true, false, false},
                          Mode{kGameFormatNumber, false, false, true, false},
                          Mode{kGameFormatNumber, true, false, true, true}}) {
        SCOPED_TRACE(std::to_string(m.format) + (m.version2 ? " version 2" : ""));
        Register(m.format, m.version2);
        for (const char* n : kOlder) EXPECT_EQ(Id(n) >= 0, m.older) << n;
        for (const char* n : kNewer) EXPECT_EQ(Id(n) >= 0, m.newer) << n;
        for (const char* n : kVersion2) EXPECT_EQ(Id(n) >= 0, m.v2) << n;
        for (const char* n : kNotVersion2) EXPECT_EQ(Id(n) >= 0, !m.v2) << n;
    }
    // Neighbours that a misplaced row would separate.
    Register(kGameFormatNumberOlder, false);
    // In older data sprite_add follows this row directly, and the alpha forms sit just before
    // sprite_delete.
    EXPECT_EQ(Id("sprite_add"), Id("sprite_set_alpha_from_sprite") + 1);
    EXPECT_EQ(Id("sprite_delete"), Id("sprite_replace_alpha") + 1);
    // Older data gives this built-in 5 arguments, while the refusal cases further down pass it 7.
    EXPECT_EQ(Argc("sprite_add_from_screen"), 5);
    // The remaining neighbours are checked in version-2 mode, since the speed, viewport and camera
    // names exist only there.
    Register(kGameFormatNumber, true);
    EXPECT_EQ(Id("sprite_set_speed"), Id("sprite_flush_multi") + 1);
    EXPECT_EQ(Id("room_set_viewport"), Id("room_set_background") + 1);
    EXPECT_EQ(Id("room_get_camera"), Id("room_tile_clear") + 1);
    EXPECT_EQ(Id("object_get_persistent"), Id("object_get_visible") + 1);
}

// ---- Sprites ------------------------------------------------------------------------------------

class SpriteBuiltins : public ResourceBuiltins {
protected:
    // Makes one sprite of each kind the refusals tell apart. All three start empty; the kind is
    // then set by hand, and the bitmap sprite keeps the kind that Sprite_AddEmpty gave it.
    void SetUp() override {
        ResourceBuiltins::SetUp();
        Sprite_ResetTable();
        bitmap = Sprite_AddEmpty();
        vector = Sprite_AddEmpty();
        skeleton = Sprite_AddEmpty();
        Sprite_Get(vector)->kind = kSpriteKindVector;
        // The vector sprite claims one frame although no frame data was loaded for it, so TearDown
        // has to take the claim back.
        Sprite_Get(vector)->frameCount = 1;
        Sprite_Get(skeleton)->kind = kSpriteKindSkeleton;
    }
    void TearDown() override {
        // The frame count goes back to 0 before deletion, so that deleting the sprite does not go
        // looking for a frame that was never made.
        Sprite_Get(vector)->frameCount = 0;
        Sprite_DeleteAll();
        ResourceBuiltins::TearDown();
    }
    int32_t bitmap = -1, vector = -1, skeleton = -1;
};

// Sends each built-in a sprite it does not accept and checks the exact text reported. All rows
// share the three sprites from SetUp, which is possible because no row may change or add one.
TEST_F(SpriteBuiltins, RefusalsReportTheirMessages) {
    // The indices become doubles because the built-ins take them as real arguments. Only 0 to 2
    // are in use, so 99 names no sprite.
    const double b = bitmap, v = vector, s = skeleton, missing = 99;
    struct Case {
        const char* name;
        std::vector<double> args;
        // An empty message means the call has to pass without any report.
        const char* message;
    };
    // Rows with two unsuitable sprites fix the order of the checks. For sprite_assign, a vector
    // destination with a skeleton source reports the destination. A skeleton destination with a
    // vector source reports the vector source, so the vector checks come before the skeleton
    // checks.
    const Case kCases[] = {
        {"sprite_add_from_screen", {v, 0, 0, 0, 0, 0, 0}, "sprite_add_from_screen: not supported with vector sprites"},
        {"sprite_add_from_surface", {v, 0, 0, 0, 0, 0, 0, 0}, "sprite_add_from_surface: not supported with vector sprites"},
        {"sprite_add_from_surface", {b, 0, 0, 0, 0, 0, 0, 0},
         "sprite_add_from_surface() requires the destination sprite to have been duplicated"},
        {"sprite_duplicate", {v}, "sprite_duplicate: not supported for vector sprites"},
        {"sprite_duplicate", {s}, "sprite_duplicate: not supported for skeleton based sprites"},
        {"sprite_assign", {missing, b}, "Cannot assign to or from non-existing sprite"},
        {"sprite_assign", {b, missing}, "Cannot assign to or from non-existing sprite"},
        {"sprite_assign", {v, s}, "sprite_assign: not supported for vector sprites - destination sprite is a vector sprite"},
        {"sprite_assign", {s, v}, "sprite_assign: not supported for vector sprites - source sprite is a vector sprite"},
        {"sprite_assign", {s, b},
         "sprite_assign: not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {"sprite_assign", {b, s}, "sprite_assign: not supported for skeleton based sprites - source sprite is a skeleton sprite"},
        {"sprite_merge", {b, missing}, "Cannot merge to or from non-existing sprite"},
        {"sprite_merge", {v, b}, "sprite_merge: not supported for vector sprites - destination sprite is a vector sprite"},
        {"sprite_merge", {b, v}, "sprite_merge: not supported for vector sprites - source sprite is a vector sprite"},
        {"sprite_merge", {s, b}, "sprite_merge: not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {"sprite_merge", {b, s}, "sprite_merge: not supported for skeleton based sprites - source sprite is a skeleton sprite"},
        {"sprite_set_alpha_from_sprite", {s, b},
         "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite"},
        {"sprite_set_alpha_from_sprite", {b, v},
         "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from is a "
         "vector sprite"},
        {"sprite_set_alpha_from_sprite", {b, missing}, ""},
        {"sprite_collision_mask", {v, 0, 0, 0, 0, 1, 1, 0, 0}, "sprite_collision_mask: not supported for vector sprites"},
        {"sprite_collision_mask", {s, 0, 0, 0, 0, 1, 1, 0, 0}, ""},  // no frames: nothing
        {"sprite_set_precise", {v, 1}, "sprite_set_precise: can't set precise collision on vector sprite with no collision masks generated"},
        {"sprite_set_precise", {v, 0}, ""},
        {"sprite_add_from_screen", {missing, 0, 0, 0, 0, 0, 0}, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.args.empty() ? -1 : c.args[0]));
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Real(d));
        RValue r = Call(c.name, args);
        // Refused and silently ignored calls alike must leave the result undefined.
        EXPECT_EQ(r.Kind(), kKindUndefined) << "no result";
        EXPECT_EQ(LastError(), c.message);
    }
    // Of the two sprite_set_precise rows, the one asking for 1 was refused and the one asking for
    // 0 changed nothing, so the flag is still false.
    EXPECT_FALSE(Sprite_Get(vector)->precise);
    // The three sprites are those from SetUp; a refused add or duplicate must not leave a new
    // entry behind.
    EXPECT_EQ(Sprite_Count(), 3) << "nothing was made";
}

// Covers calls that answer with a number instead of a report. What a missing sprite gives depends
// on the built-in: 0 for sprite_exists and sprite_prefetch, -1 for the width, delete, duplicate
// and replace calls.
TEST_F(SpriteBuiltins, GettersAndCachingOfMissingAndOtherKinds) {
    EXPECT_EQ(CallReal("sprite_exists", {Real(99)}), 0);
    EXPECT_EQ(CallReal("sprite_get_width", {Real(99)}), -1);
    // A skeleton sprite answers with the largest signed 32-bit integer instead of a count of
    // stored frames.
    EXPECT_EQ(CallReal("sprite_get_number", {Real(skeleton)}), 2147483647.0);
    EXPECT_EQ(CallReal("sprite_delete", {Real(99)}), -1);
    EXPECT_EQ(CallReal("sprite_duplicate", {Real(99)}), -1);
    EXPECT_EQ(CallReal("sprite_replace", {Real(99), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)}), -1);
    EXPECT_EQ(CallReal("sprite_get_tpe", {Real(bitmap), Real(0)}), 0);

    EXPECT_EQ(CallReal("sprite_prefetch", {Real(99)}), 0) << "missing: 0";
    EXPECT_EQ(CallReal("sprite_prefetch", {Real(vector)}), -1) << "refused: stays -1";
    EXPECT_EQ(CallReal("sprite_flush", {Real(bitmap)}), 0);
    EXPECT_EQ(CallReal("sprite_prefetch_multi", {Real(bitmap)}), -1) << "not an array";
    // The second entry names no sprite, yet the whole call still gives 0, so a missing entry does
    // not count as a failure.
    const double ok[] = {double(bitmap), 99};
    RValue list;
    list.flags = 0;
    RValue_SetRealArray(&list, 2, ok);
    EXPECT_EQ(CallReal("sprite_flush_multi", {list}), 0) << "a missing entry is skipped";
    // The first array is released before the same RValue takes the second one.
    RValue_Free(&list);
    // The acceptable bitmap sprite comes first, so the -1 below shows that a single refused entry
    // decides the result of the whole call.
    const double refused[] = {double(bitmap), double(vector)};
    RValue_SetRealArray(&list, 2, refused);
    EXPECT_EQ(CallReal("sprite_prefetch_multi", {list}), -1) << "a vector sprite ends the loop";
    RValue_Free(&list);
}

TEST_F(SpriteBuiltins, SetOffsetAndSpeedStoreTheirValues) {
    // The speed built-ins exist only in version-2 mode, so the registry is filled again; the
    // sprites made in SetUp stay in their table.
    Register(kGameFormatNumber, true);
    // A negative origin is stored as it is, not clamped to the sprite's edge.
    Call("sprite_set_offset", {Real(bitmap), Real(3), Real(-4)});
    EXPECT_EQ(Sprite_Get(bitmap)->xOrigin, 3);
    EXPECT_EQ(Sprite_Get(bitmap)->yOrigin, -4);
    // The speed keeps its fraction: 12.5 comes back as 12.5.
    Call("sprite_set_speed", {Real(bitmap), Real(12.5), Real(1)});
    EXPECT_EQ(CallReal("sprite_get_speed", {Real(bitmap)}), 12.5);
    EXPECT_EQ(CallReal("sprite_get_speed_type", {Real(bitmap)}), 1);
    EXPECT_EQ(CallReal("sprite_get_speed", {Real(99)}), -1);
}

// Older data registers the add-from forms with fewer arguments than they read; nothing past the
// count may be touched (the sanitizer sees a read past this exact-size block).
TEST_F(SpriteBuiltins, OlderAddFromScreenReadsOnlyWhatWasPassed) {
    Register(kGameFormatNumberOlder, false);
    // Five values match the argument count registered for older data. The vector holds exactly
    // these five, so reading a sixth would leave its block.
    std::vector<RValue> args = {Real(bitmap), Real(0), Real(0), Real(0), Real(0)};
    RValue result;
    RValue_SetUndefined(&result);
    // The routine is called directly rather than by name, so the argument count and the block it
    // sees are exactly the ones built here.
    F_SpriteAddFromScreen(&result, nullptr, nullptr, int(args.size()), args.data());
    EXPECT_EQ(Sprite_Get(bitmap)->frameCount, 0) << "an empty rectangle adds nothing";
    EXPECT_EQ(LastError(), "");
}

// ---- Object definitions ---------------------------------------------------------------------------

class ObjectBuiltins : public ResourceBuiltins {
protected:
    // Creates three unrelated objects, with indices 0 to 2, for the parent tests to link together.
    void SetUp() override {
        ResourceBuiltins::SetUp();
        Object_ResetTable();
        for (int i = 0; i < 3; ++i) Object_Add();
    }
    void TearDown() override {
        Object_Free();
        ResourceBuiltins::TearDown();
    }
    // Goes through the registered built-in, so the checks on the parent are the ones a script
    // would meet. It ignores the result; callers look at LastError and the object table.
    static void SetParent(int32_t child, int32_t parent) { Call("object_set_parent", {Real(child), Real(parent)}); }
};

// Builds the chain 2 to 1 to 0, tries to spoil it in several ways, and then checks that it is
// still intact.
TEST_F(ObjectBuiltins, SetParentRefusesCyclesAndMissingParents) {
    SetParent(1, 0);
    SetParent(2, 1);
    EXPECT_EQ(LastError(), "");
    // The parent is held both as an index and as a pointer; this checks the pointer, and the end
    // of the test checks the indices.
    EXPECT_EQ(Object_FindByIndex(2)->parent, Object_FindByIndex(1));
    // Ancestry follows the whole chain: 2 has parent 1, whose parent is 0. It does not run
    // downwards, and an object is not its own ancestor.
    EXPECT_EQ(CallReal("object_is_ancestor", {Real(2), Real(0)}), 1);
    EXPECT_EQ(CallReal("object_is_ancestor", {Real(0), Real(2)}), 0);
    EXPECT_EQ(CallReal("object_is_ancestor", {Real(1), Real(1)}), 0);

    struct Case {
        int32_t child, parent;
        const char* message;
    };
    // In the first row the proposed parent is 2. Going up from it leads to 1 and then to 0, which
    // is the child itself, so the link would close a loop. The second row closes the loop one step
    // sooner.
    const Case kCases[] = {
        {0, 2, "Creating a cycle in the parent relation."},
        {0, 1, "Creating a cycle in the parent relation."},
        {1, 1, ""},  // itself: nothing, silently
        {1, 7, "Setting a non-existing parent."},
        {7, 1, ""},  // no such child
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.child) + " <- " + std::to_string(c.parent));
        SetParent(c.child, c.parent);
        EXPECT_EQ(LastError(), c.message);
    }
    // After the refusals, object 0 still has no parent and 1 and 2 keep theirs, so a refused call
    // changes nothing.
    EXPECT_EQ(Object_FindByIndex(0)->parentIndex, -1);
    EXPECT_EQ(Object_FindByIndex(1)->parentIndex, 0);
    EXPECT_EQ(CallReal("object_get_parent", {Real(2)}), 1);
}

// Removing a parent has to clear the index and the pointer together; otherwise one would still
// name the old parent.
TEST_F(ObjectBuiltins, NegativeParentAlsoDropsTheInheritance) {
    SetParent(1, 0);
    ASSERT_EQ(Object_FindByIndex(1)->parent, Object_FindByIndex(0));
    // A negative number means no parent and is stored as -1, not as the -5 passed in.
    SetParent(1, -5);
    const CObject* child = Object_FindByIndex(1);
    EXPECT_EQ(child->parentIndex, -1);
    EXPECT_EQ(child->parent, nullptr) << "it no longer inherits from the old parent";
    EXPECT_EQ(CallReal("object_is_ancestor", {Real(1), Real(0)}), 0);
    EXPECT_EQ(LastError(), "");
}

// ---- Rooms --------------------------------------------------------------------------------------

class RoomBuiltins : public ResourceBuiltins {
protected:
    // Gives each test one empty room and one empty background, enough for a tile or a room
    // background to refer to.
    void SetUp() override {
        ResourceBuiltins::SetUp();
        Room_Init();
        room = Room_Add();
        Background_ResetTable();
        background = Background_AddEmpty();
    }
    void TearDown() override {
        Room_Free();
        Background_DeleteAll();
        ResourceBuiltins::TearDown();
    }
    int32_t room = -1, background = -1;
};

TEST_F(RoomBuiltins, TileAlphaIsClampedAndNumbersOutOfRangeAreRefused) {
    struct Case {
        double alpha;
        uint32_t blend;
    };
    // The alpha becomes the top byte of the tile's colour, above white. 2.5 is clamped to 1 and
    // gives FF, -1 is clamped to 0 and gives 00, and 0.5 times 255 is 127.5, which is cut down to
    // 127, or 7F.
    for (const Case c : {Case{2.5, 0xFFFFFFFFu}, Case{-1, 0x00FFFFFFu}, Case{0.5, 0x7FFFFFFFu}}) {
        SCOPED_TRACE(c.alpha);
        const double id = CallReal("room_tile_add_ext", {Real(room), Real(background), Real(0), Real(0), Real(8),
                                                         Real(8), Real(1), Real(2), Real(10), Real(1), Real(1),
                                                         Real(c.alpha)});
        const CRoom* r = Room_Get(room);
        // Stops the test here if no tile was added, because the next line would otherwise ask for
        // index -1.
        ASSERT_GT(r->sourceTiles.length, 0);
        // A new tile goes at the end of the list, so the last entry is the one just added, also in
        // the later rounds when earlier tiles remain.
        const RoomTile& tile = r->sourceTiles.Get(r->sourceTiles.length - 1);
        EXPECT_EQ(tile.id, int32_t(id));
        EXPECT_EQ(tile.colour, c.blend);
    }
    // Background 99 was never added, so the call gives -1 in place of a tile id and reports why.
    EXPECT_EQ(CallReal("room_tile_add", {Real(room), Real(99), Real(0), Real(0), Real(8), Real(8), Real(0), Real(0),
                                         Real(0)}),
              -1);
    EXPECT_EQ(LastError(), "Background does not exist.");

    // A room has backgrounds 0 to 7, so 8 and -1 lie just outside and 7 is the last valid number.
    // Had -1 been taken as 0, background 0 would be visible below.
    for (const double number : {8.0, -1.0, 7.0}) {
        SCOPED_TRACE(number);
        Call("room_set_background", {Real(room), Real(number), Real(1), Real(0), Real(background), Real(3), Real(4),
                                     Real(0), Real(0), Real(0), Real(0), Real(0.5)});
    }
    const CRoom* r = Room_Get(room);
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(r->backgrounds[i].visible) << i;
    EXPECT_TRUE(r->backgrounds[7].visible);
    EXPECT_EQ(r->backgrounds[7].x, 3.0f);
    // A room background keeps its alpha as a fraction, unlike a tile, which packs it into the
    // colour.
    EXPECT_EQ(r->backgrounds[7].alpha, 0.5f);
}

// ---- Scripts ------------------------------------------------------------------------------------

int SeenArgc = -1;
// The script routine is a plain function with no context of its own, so it leaves what it saw in
// these globals for the test to read.
int32_t SeenCount = -1;
double SeenLast = 0;

// Stands in for a compiled script. The result of 100 plus the count shows the caller both that the
// script ran and how many arguments reached it.
RValue* ScrCount(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
    SeenArgc = argc;
    SeenCount = ScriptArguments.count;
    // The arguments arrive as an array of pointers, and with none there is no last one to read.
    SeenLast = argc > 0 ? args[argc - 1]->real : 0;
    RValue_AssignReal(result, 100 + argc);
    return result;
}

// The entry's name is the script's own name, scr_count, behind a fixed prefix; the script data in
// the test below uses the name without it.
const CompiledEntry kEntries[] = {{"quill_Script_scr_count", nullptr, ScrCount}};

// Installs one compiled script, then calls it with argument lists below, at and above the limit.
// The compiled-code table is in place before the script chunk is read and prepared, so that
// scr_count can be bound to ScrCount.
TEST_F(ResourceBuiltins, ScriptExecutePassesAtMostFifteenArguments) {
    CompiledCodeDescriptor descriptor = {};
    descriptor.entryCount = int32_t(std::size(kEntries));
    descriptor.entryTable = kEntries;
    ActiveCompiledCode = &descriptor;
    CompiledCodeMode = true;
    // Builds game data in memory with a single script, which therefore has index 0.
    FormWriter writer;
    writer.scripts = {FormScript{"scr_count", 0}};
    FormLayout layout;
    const std::vector<uint8_t> bytes = writer.Build(&layout);
    const FormChunkSpan scpt = *FormLayout_Find(layout, "SCPT");
    // The chunk is read through its own start and size, with the start of the whole data passed as
    // well.
    ASSERT_TRUE(Script_ReadChunk(bytes.data() + scpt.dataOffset, scpt.size, bytes.data()));
    ASSERT_TRUE(Script_Prepare());

    // Taken before any call, so that the check after the loop can show each call puts the shared
    // argument count back.
    const int32_t countBefore = ScriptArguments.count;
    struct Case {
        int argc;  // the script's index included
        int seen;
    };
    // The first argument is the script's index and does not reach the script. 16 arguments
    // therefore pass exactly 15, and with 20 the last four are dropped.
    for (const Case c : {Case{1, 0}, Case{3, 2}, Case{16, 15}, Case{20, 15}}) {
        SCOPED_TRACE(c.argc);
        std::vector<RValue> args = {Real(0)};
        // Each argument's value equals its position, so the last value seen must equal the number
        // passed on. With 20 arguments the script gets 1 to 15 and its last value is 15.
        for (int i = 1; i < c.argc; ++i) args.push_back(Real(i));
        EXPECT_EQ(CallReal("script_execute", args), 100 + c.seen);
        EXPECT_EQ(SeenArgc, c.seen);
        EXPECT_EQ(SeenCount, c.seen);
        EXPECT_EQ(SeenLast, c.seen);
    }
    EXPECT_EQ(ScriptArguments.count, countBefore) << "restored";

    // Only script 0 exists, so index 5 is reported and no result is written.
    RValue r = Call("script_execute", {Real(5)});
    EXPECT_EQ(r.Kind(), kKindUndefined);
    EXPECT_EQ(LastError(), "Trying to execute non-existing script.");
    RValue name = Call("script_get_name", {Real(0)});
    EXPECT_STREQ(RValue_StringText(&name), "scr_count");
    RValue_Free(&name);

    Script_Shutdown();
    // The descriptor is a local variable, so the global pointer to it is cleared before the test
    // returns.
    ActiveCompiledCode = nullptr;
}

}  // namespace
