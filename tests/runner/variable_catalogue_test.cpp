// tests/runner/variable_catalogue_test.cpp: the built-in variable catalogue: its order, scopes, read-only set and index rules, and reads and writes through the registry by id and name.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/builtin_variable_values.h"
#include "core/error_report.h"
#include "core/runner_globals.h"
#include "core/rvalue.h"
#include "core/script.h"
#include "core/variable_names.h"
#include "graphics/gr_d3d.h"
#include "graphics/surface.h"
#include "physics/physics_world.h"
#include "runner/game_info_variables.h"
#include "runner/variable_catalogue.h"
#include "tests/runner/input/input_reset.h"
#include "tests/world/sprite_install.h"
#include "tests/world/world_fixture.h"
#include "world/event.h"
#include "world/variable_access.h"

namespace {

using namespace world_test;

// Checks the built-in variables in two stages. The first test compares the registered table with
// the name lists below: ids, scope, read-only marks and index rules. The others work on a small
// world from WorldFixture, writing and reading variables by name through the same access
// functions, and compare the result with the instance, room or global data behind them. A name is
// turned into its id first, so the table must be registered before any access and is freed after
// each test. Tests that alter global state outside the fixture generally reset it at their end.
std::vector<std::string> Words(const char* text) {
    // Any whitespace separates names. Each literal of a list except the last must therefore end in
    // a space, or the names on both sides of the line break would merge into one.
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The binding order: a name's position is its id.
constexpr const char* kInstanceNames =
    "x y xprevious yprevious xstart ystart hspeed vspeed direction speed friction gravity gravity_direction "
    "object_index id alarm solid visible persistent depth bbox_left bbox_right bbox_top bbox_bottom sprite_index "
    "image_index image_single image_number sprite_width sprite_height sprite_xoffset sprite_yoffset image_xscale "
    "image_yscale image_angle image_alpha image_blend image_speed mask_index path_index path_position "
    "path_positionprevious path_speed path_scale path_orientation path_endaction timeline_index timeline_position "
    "timeline_speed timeline_running timeline_loop async_load event_data phy_rotation phy_position_x "
    "phy_position_y phy_angular_velocity phy_linear_velocity_x phy_linear_velocity_y phy_speed_x phy_speed_y "
    "phy_angular_damping phy_linear_damping phy_bullet phy_fixed_rotation phy_active phy_mass phy_inertia "
    "phy_com_x phy_com_y phy_speed phy_dynamic phy_kinematic phy_sleeping phy_position_xprevious "
    "phy_position_yprevious phy_collision_points phy_collision_x phy_collision_y phy_col_normal_x "
    "phy_col_normal_y display_aa delta_time webgl_enabled layer";
// These ids go on where the instance names stop: argument_relative is 85 and browser_height, the
// last, is 208. Inserting a name shifts all ids after it.
constexpr const char* kGlobalNames =
    "argument_relative argument argument0 argument1 argument2 argument3 argument4 argument5 argument6 argument7 "
    "argument8 argument9 argument10 argument11 argument12 argument13 argument14 argument15 argument_count "
    "debug_mode pointer_invalid pointer_null undefined room room_first room_last transition_kind "
    "transition_steps score lives health game_id game_guid game_display_name game_project_name game_save_id "
    "working_directory temp_directory program_directory instance_count instance_id room_width room_height "
    "room_caption room_speed room_persistent background_color background_showcolor background_colour "
    "background_showcolour background_visible background_foreground background_index background_x background_y "
    "background_width background_height background_htiled background_vtiled background_xscale "
    "background_yscale background_hspeed background_vspeed background_blend background_alpha view_enabled "
    "view_current view_visible view_xview view_yview view_wview view_hview view_xport view_yport view_wport "
    "view_hport view_angle view_hborder view_vborder view_hspeed view_vspeed view_object view_surface_id "
    "view_camera mouse_x mouse_y mouse_button mouse_lastbutton keyboard_key keyboard_lastkey keyboard_lastchar "
    "keyboard_string cursor_sprite show_score show_lives show_health caption_score caption_lives "
    "caption_health fps fps_real current_time current_year current_month current_day current_weekday "
    "current_hour current_minute current_second event_type event_number event_object event_action secure_mode "
    "error_occurred error_last application_surface font_texture_page_size "
    "os_type os_device os_version os_browser browser_width browser_height";
// Order doesn't matter here, as the list becomes a set. A name left out fails as wrongly
// read-only, and a repeated one lowers the count checked in the test.
constexpr const char* kReadOnly =
    "object_index id bbox_left bbox_right bbox_top bbox_bottom image_number sprite_width sprite_height "
    "sprite_xoffset sprite_yoffset path_index async_load event_data phy_mass phy_inertia phy_com_x phy_com_y "
    "phy_speed phy_dynamic phy_kinematic phy_sleeping phy_position_xprevious phy_position_yprevious "
    "phy_collision_points phy_collision_x phy_collision_y phy_col_normal_x phy_col_normal_y display_aa "
    "delta_time webgl_enabled "
    "argument_relative argument_count debug_mode pointer_invalid pointer_null undefined room_first room_last "
    "game_id game_guid game_display_name game_project_name game_save_id working_directory temp_directory "
    "program_directory instance_count instance_id background_width background_height view_current mouse_x "
    "mouse_y fps fps_real current_time current_year current_month current_day current_weekday current_hour "
    "current_minute current_second event_type event_number event_object event_action secure_mode "
    "application_surface os_type os_device os_version os_browser browser_width browser_height";
// Names whose catalogue row has an index rule other than None. The numbered arguments belong here
// too, though they are read without a subscript.
constexpr const char* kIndexed =
    "alarm background_visible background_foreground background_index background_x background_y "
    "background_width background_height background_htiled background_vtiled background_xscale "
    "background_yscale background_hspeed background_vspeed background_blend background_alpha view_visible "
    "view_xview view_yview view_wview view_hview view_xport view_yport view_wport view_hport view_angle "
    "view_hborder view_vborder view_hspeed view_vspeed view_object view_surface_id view_camera argument "
    "argument0 argument1 argument2 argument3 argument4 argument5 argument6 argument7 argument8 argument9 "
    "argument10 argument11 argument12 argument13 argument14 argument15 instance_id phy_collision_x "
    "phy_collision_y phy_col_normal_x phy_col_normal_y";

TEST(VariableCatalogue, RegistersEveryNameInOrderWithScopeReadOnlyAndIndexRule) {
    BuiltinVariable_RegisterAll();
    const std::vector<std::string> instanceNames = Words(kInstanceNames);
    std::vector<std::string> names = instanceNames;
    for (const std::string& g : Words(kGlobalNames)) names.push_back(g);
    const std::vector<std::string> readOnlyList = Words(kReadOnly), indexedList = Words(kIndexed);
    const std::set<std::string> readOnly(readOnlyList.begin(), readOnlyList.end());
    const std::set<std::string> indexed(indexedList.begin(), indexedList.end());
    // These two counts check the lists above rather than the registry, so a slip in editing them
    // shows up before the long loop reports it name by name.
    ASSERT_EQ(names.size(), 209u);
    ASSERT_EQ(readOnly.size(), 77u);
    EXPECT_EQ(BuiltinVariable_Count(), 209);
    EXPECT_EQ(BuiltinVariable_FirstGlobal, 85);

    std::vector<VariableCatalogueRow> rows;
    // The three parts must be joined in this order, since a row's position is compared with the id
    // of the same name.
    for (auto part : {VariableCatalogue_InstanceRows(), VariableCatalogue_GlobalRows(), VariableCatalogue_PlatformRows()})
        rows.insert(rows.end(), part.begin(), part.end());
    // Has to stop the test on failure, because the loop indexes rows by an id that runs over
    // names.
    ASSERT_EQ(rows.size(), names.size());
    for (int32_t id = 0; id < int32_t(names.size()); ++id) {
        const std::string& name = names[size_t(id)];
        SCOPED_TRACE(name);
        EXPECT_EQ(BuiltinVariable_GetName(id), name);
        EXPECT_EQ(BuiltinVariable_Find(name.c_str()), id);
        // Both comparisons must flip at the same id, so the boundary between instance and global
        // scope falls exactly after the last instance name.
        EXPECT_EQ(id < BuiltinVariable_FirstGlobal, id < int32_t(instanceNames.size()));
        const BuiltinVariableRecord* r = BuiltinVariable_Get(id);
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->getter, nullptr);
        // A settable value of 0 marks a read-only variable. Comparing the two truth values catches
        // both a missing mark and one too many.
        EXPECT_EQ(r->settable == 0, readOnly.count(name) == 1);
        EXPECT_EQ(rows[size_t(id)].index != VariableIndexRule::None, indexed.count(name) == 1);
    }
    // Second names share the accessors.
    EXPECT_EQ(rows[size_t(BuiltinVariable_Find("background_colour"))].getter,
              rows[size_t(BuiltinVariable_Find("background_color"))].getter);
    EXPECT_EQ(rows[size_t(BuiltinVariable_Find("background_showcolour"))].setter,
              rows[size_t(BuiltinVariable_Find("background_showcolor"))].setter);
    BuiltinVariable_FreeAll();
    // The boundary is reset separately from the table, so that no later test sees 85 beside an
    // empty registry.
    BuiltinVariable_FirstGlobal = 0;
}

// Gives each test a world and a filled registry, with short helpers to read and write variables as
// numbers or text. A null self stands for access without an instance, which is enough for globals.
class CatalogueAccess : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        BuiltinVariable_RegisterAll();
    }
    // Undoes SetUp in reverse: the registry goes first, then the world.
    void TearDown() override {
        BuiltinVariable_FreeAll();
        BuiltinVariable_FirstGlobal = 0;
        WorldFixture::TearDown();
    }

    static int32_t Id(const char* name) {
        const int32_t id = BuiltinVariable_Find(name);
        EXPECT_GE(id, 0) << name;
        return id;
    }
    // Anything that is not a number comes back as NAN, so tests look for undefined with isnan. The
    // value starts as undefined, which means a getter that writes nothing is seen as NAN and not
    // as 0.
    static double Get(const char* name, CInstance* self = nullptr, int32_t index = kNoArrayIndex) {
        RValue out{};
        RValue_SetUndefined(&out);
        EXPECT_TRUE(Variable_GetInstanceVar(self, Id(name), index, &out)) << name;
        const double d = out.Kind() == kKindNumber ? out.real : NAN;
        RValue_FreeIfNeeded(&out);
        return d;
    }
    // A string value without text reads as "<no text>", which keeps it apart from an empty string.
    // The text is copied before the value that holds it is released.
    static std::string GetText(const char* name, CInstance* self = nullptr) {
        RValue out{};
        RValue_SetUndefined(&out);
        Variable_GetInstanceVar(self, Id(name), kNoArrayIndex, &out);
        EXPECT_EQ(out.Kind(), kKindString) << name;
        const char* text = RValue_StringText(&out);
        std::string s = text ? text : "<no text>";
        RValue_FreeIfNeeded(&out);
        return s;
    }
    // Returns what the access function answered, so a test can tell a refused write from an
    // accepted one.
    static bool Set(const char* name, double d, CInstance* self = nullptr, int32_t index = kNoArrayIndex) {
        RValue v{};
        RValue_SetReal(&v, d);
        return Variable_SetInstanceVar(self, Id(name), index, &v);
    }
    // The value is released right after the write, so a variable that is to give the text back
    // later must hold it on its own account.
    static bool SetText(const char* name, const char* text, CInstance* self = nullptr) {
        RValue v{};
        RValue_InitString(&v, text);
        const bool ok = Variable_SetInstanceVar(self, Id(name), kNoArrayIndex, &v);
        RValue_FreeIfNeeded(&v);
        return ok;
    }
};

TEST_F(CatalogueAccess, ReachesSelfTargetAndGlobalByIdAndRefusesReadOnlyWrites) {
    LoadObjects({Def("o")});
    CInstance* a = Make(0);
    CInstance* b = Make(0);
    ASSERT_TRUE(Set("x", 5, a, 3));  // a subscript after a plain variable is ignored
    EXPECT_EQ(a->x, 5.0f);
    EXPECT_EQ(Get("x", a, 7), 5.0);

    RValue v{};
    RValue_SetReal(&v, 40);
    // The target is an instance id here, and only that instance may change; the read below passes
    // an object index, 0, instead.
    ASSERT_TRUE(Variable_SetOnTarget(b->id, Id("y"), kNoArrayIndex, &v));
    EXPECT_EQ(b->y, 40.0f);
    EXPECT_EQ(a->y, 0.0f);
    RValue out{};
    ASSERT_TRUE(Variable_GetOnTarget(0, Id("id"), kNoArrayIndex, &out));  // the object's first instance
    EXPECT_EQ(out.real, double(a->id));

    // A global needs no instance.
    ASSERT_TRUE(Set("score", 12));
    EXPECT_EQ(Get("score"), 12.0);

    const int32_t oldId = a->id;
    // A refused write returns false and must also leave the stored value alone, hence the
    // comparison with the old id.
    EXPECT_FALSE(Set("id", 7, a));
    EXPECT_EQ(a->id, oldId);
    EXPECT_FALSE(Set("fps", 7));
}

TEST_F(CatalogueAccess, ConversionRulesForNumbersTextsAndTruthValues) {
    LoadObjects({Def("o")});
    CInstance* i = Make(0);
    struct Case { double written; double score; };
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -0.5 gives 0. Plain rounding
    // up would give 3 for the first.
    for (Case c : {Case{2.5, 2}, Case{3.5, 4}, Case{-0.5, 0}}) {
        Set("score", c.written);
        EXPECT_EQ(Get("score"), c.score) << c.written;
    }
    SetText("score", "12");
    EXPECT_EQ(Get("score"), 12.0);

    // The ordinary truth value needs 1 after rounding; solid, visible and persistent any non-zero.
    struct Flag { double written; double timelineLoop; double visible; };
    // 0.5 rounds to 0 and is false under both rules. 1.5 counts as true though it is nearer no
    // single whole number, and -1 is where the rules part: false for timeline_loop, true for
    // visible.
    for (Flag f : {Flag{0.5, 0, 0}, Flag{0.6, 1, 1}, Flag{1.5, 1, 1}, Flag{-1, 0, 1}}) {
        SCOPED_TRACE(f.written);
        Set("timeline_loop", f.written, i);
        Set("visible", f.written, i);
        EXPECT_EQ(Get("timeline_loop", i), f.timelineLoop);
        EXPECT_EQ(Get("visible", i), f.visible);
    }
}

// ---- Instance variables ---------------------------------------------------------------------------

TEST_F(CatalogueAccess, SpeedDirectionAndComponentsStayCoupled) {
    LoadObjects({Def("o")});
    CInstance* i = Make(0);
    Set("hspeed", 3, i);
    Set("vspeed", 4, i);
    // Components 3 and 4 give a speed of 5. Positive vspeed points down the screen while angles
    // run anticlockwise, so the direction is 360 minus 53.13, about 306.87, and not 53.13.
    EXPECT_EQ(Get("speed", i), 5.0);
    EXPECT_NEAR(Get("direction", i), 360.0 - 53.130102, 1e-3);

    // Setting the speed keeps the direction and setting the direction keeps the speed, so a speed
    // of 2 turned to 90 degrees moves straight up with a vspeed of -2.
    Set("speed", 2, i);
    Set("direction", 90, i);
    EXPECT_EQ(Get("hspeed", i), 0.0);  // snapped, no cosine residue
    EXPECT_EQ(Get("vspeed", i), -2.0);

    struct Wrap { double written, stored; };
    // Directions are brought into 0 up to 360 by whole turns: -90 becomes 270, 720 becomes 0 and
    // 450 becomes 90.
    for (Wrap w : {Wrap{-90, 270}, Wrap{720, 0}, Wrap{450, 90}}) {
        Set("direction", w.written, i);
        EXPECT_EQ(Get("direction", i), w.stored) << w.written;
    }
    // Friction and gravity only store.
    Set("gravity", 0.5, i);
    // Still the 2 set earlier: writing gravity must not touch the current motion.
    EXPECT_EQ(Get("speed", i), 2.0);
}

TEST_F(CatalogueAccess, AlarmsClampTheirIndexToAlarmZero) {
    LoadObjects({Def("o")});
    CInstance* i = Make(0);
    // Slot 11 is the last that takes its own value; 12 below already falls back to slot 0.
    Set("alarm", 30, i, 11);
    EXPECT_EQ(i->Schedule().alarm[11], 30);
    int32_t count = 40;
    // The count rises with each round, giving 41, 42 and 43, so a write that went elsewhere can't
    // pass on the value of the round before.
    for (int32_t outside : {12, -1, kNoArrayIndex}) {
        Set("alarm", ++count, i, outside);
        EXPECT_EQ(i->Schedule().alarm[0], count) << outside;
        EXPECT_EQ(Get("alarm", i, outside), double(count));
    }
    // A half goes to the even number here too, so 2.5 steps are stored as 2.
    Set("alarm", 2.5, i, 3);
    EXPECT_EQ(i->Schedule().alarm[3], 2);
}

TEST_F(CatalogueAccess, ImageVariablesBlendAndBoxFollowTheirWrites) {
    std::vector<std::unique_ptr<CSprite>> sprites;
    sprites.push_back(WorldTest_Block(10, 20, 2, 4));
    WorldTest_InstallSprites(std::move(sprites));
    LoadObjects({Def("o")});
    CInstance* i = Make(0);
    Set("sprite_index", 0, i);
    // The width keeps the sign of the scale: 10 times -2 is -20. The y offset remains 4, since
    // image_yscale was not changed.
    Set("image_xscale", -2, i);
    EXPECT_EQ(Get("sprite_width", i), -20.0);
    EXPECT_EQ(Get("sprite_yoffset", i), 4.0);
    // Read before the move so that the box has already been worked out once; a stale box would
    // then return this same value.
    const double right = Get("bbox_right", i);
    Set("x", 100, i);
    EXPECT_EQ(Get("bbox_right", i), right + 100.0);  // recomputed on read after the move

    Set("image_blend", 0x0000FF, i);
    EXPECT_EQ(Get("image_blend", i), 255.0);
    // The value has 33 bits set. The top one is dropped and the rest reads back as 4294967295,
    // unsigned, and not as -1.
    Set("image_blend", double(0x1FFFFFFFFLL), i);  // only the low 32 bits are kept
    EXPECT_EQ(Get("image_blend", i), double(0xFFFFFFFFu));

    // A frame of 0 or more holds the animation: the index becomes 3 and the speed 0. Writing -1
    // sets the speed to 1 again but keeps the index at 3, and from then on the variable reads -1.
    Set("image_single", 3, i);
    EXPECT_EQ(Get("image_speed", i), 0.0);
    EXPECT_EQ(Get("image_single", i), 3.0);
    Set("image_single", -1, i);
    EXPECT_EQ(Get("image_speed", i), 1.0);
    EXPECT_EQ(Get("image_index", i), 3.0);
    EXPECT_EQ(Get("image_single", i), -1.0);

    Set("sprite_index", 5, i);  // no such sprite: the frame restarts and the sizes read 0
    EXPECT_EQ(Get("image_index", i), 0.0);
    EXPECT_EQ(Get("sprite_width", i), 0.0);

    // Positions are held within 0 to 1, so 1.5 is stored as 1 and -0.2 as 0.
    for (auto [written, stored] : {std::pair{1.5, 1.0}, std::pair{-0.2, 0.0}}) {
        Set("path_position", written, i);
        EXPECT_EQ(Get("path_position", i), stored);
    }
}

TEST_F(CatalogueAccess, DepthQueuesOneResortAndLayerOfNoLayerReadsMinusOne) {
    LoadObjects({Def("o")});
    CInstance* i = Make(0);
    // Creating the instance may have queued work of its own, so the lists are emptied to let the
    // count below start from zero.
    PendingLists_Reset();
    Set("depth", 10, i);
    Set("depth", -5, i);
    // Two changes of depth on one instance leave a single entry, so the instance isn't sorted
    // twice.
    EXPECT_EQ(Instance_ResortList.count, 1);
    Set("depth", -5, i);
    EXPECT_EQ(Get("depth", i), -5.0);
    Set("layer", 7, i);
    EXPECT_EQ(Get("layer", i), -1.0);
}

// ---- Run state, events and arguments --------------------------------------------------------------

TEST_F(CatalogueAccess, LivesAndHealthCrossingZeroRunTheirEventOnceOnEveryInstance) {
    // Each Behaviour slot is the code an event names by its last number: event 6 runs slot 0 and
    // counts lives, event 9 runs slot 1 and counts health.
    int lives = 0, health = 0;
    Behaviour[0] = [&](CInstance*, CInstance*) { ++lives; };
    Behaviour[1] = [&](CInstance*, CInstance*) { ++health; };
    LoadObjects({Def("o", -1, {{kEventOther, 6, 0}, {kEventOther, 9, 1}})});
    Make(0);
    Make(0);
    struct Step { const char* name; double written; int* counter; int runs; };
    // The runs are totals so far, not per step. Lives going from 3 to 0 runs the event on both
    // instances, giving 2; from 0 to -5 nothing is crossed and it stays 2. Health of 0.5 is still
    // above zero, so health is not rounded first.
    const Step steps[] = {
        {"lives", 1, &lives, 0},   {"lives", 3, &lives, 0},    {"lives", 0, &lives, 2},
        {"lives", -5, &lives, 2},  {"health", 10, &health, 0}, {"health", 0.5, &health, 0},
        {"health", 0, &health, 2}, {"health", -1, &health, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.name) + " " + std::to_string(s.written));
        Set(s.name, s.written);
        EXPECT_EQ(*s.counter, s.runs);
    }
    EXPECT_EQ(Get("health"), -1.0);
}

TEST_F(CatalogueAccess, ArgumentsReadAndWriteOnlyThePassedOnes) {
    RValue args[3];
    for (int k = 0; k < 3; ++k) RValue_SetReal(&args[k], 10 + k);
    // ScriptArguments will point at the local array, so the old value must be put back before this
    // test returns or it would point at a dead stack frame.
    const ScriptArgumentsData saved = ScriptArguments;
    ScriptArguments = {args, 3};
    EXPECT_EQ(Get("argument_count"), 3.0);
    EXPECT_EQ(Get("argument", nullptr, 2), 12.0);
    EXPECT_EQ(Get("argument1"), 11.0);
    // A numbered name past the passed arguments reads undefined, whereas the same position through
    // a subscript raises the error checked further down.
    EXPECT_TRUE(std::isnan(Get("argument3")));  // undefined

    Set("argument", 20, nullptr, 1);
    Set("argument0", 30);
    EXPECT_EQ(args[1].real, 20.0);
    EXPECT_EQ(args[0].real, 30.0);
    // Past the passed arguments a write is dropped, not stored beyond the array.
    EXPECT_TRUE(Set("argument", 99, nullptr, 5));
    EXPECT_TRUE(Set("argument7", 99));
    EXPECT_EQ(args[0].real, 30.0);

    // Index 3 is the first one past the three arguments, and reading with no subscript at all ends
    // in the same error.
    Get("argument", nullptr, 3);
    EXPECT_EQ(TakeFatal(), "illegal access of argument, argument is not provided to script");
    Get("argument");
    EXPECT_EQ(TakeFatal(), "illegal access of argument, argument is not provided to script");
    ScriptArguments = saved;
}

TEST_F(CatalogueAccess, FixedValuesCaptionsTransitionsAndInstancePositions) {
    RValue out{};
    RValue_SetUndefined(&out);
    Variable_GetInstanceVar(nullptr, Id("pointer_invalid"), kNoArrayIndex, &out);
    EXPECT_EQ(out.Kind(), kKindPtr);
    // The invalid pointer has all its bits set, which keeps it apart from a null pointer.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(out.ptr), ~uintptr_t(0));
    Variable_GetInstanceVar(nullptr, Id("undefined"), kNoArrayIndex, &out);
    EXPECT_EQ(out.Kind(), kKindUndefined);

    EXPECT_EQ(GetText("caption_score"), "<no text>");
    SetText("caption_score", "Points: ");
    EXPECT_EQ(GetText("caption_score"), "Points: ");
    // A number written to a caption removes the text instead of being turned into "4".
    Set("caption_score", 4);
    EXPECT_EQ(GetText("caption_score"), "<no text>");

    // The write is accepted by the call but has no effect: the variable goes on reading 0.
    Set("transition_kind", 5);
    EXPECT_EQ(Get("transition_kind"), 0.0);
    // Here 0.5 already counts as true and 0.4 does not, unlike the flags tested earlier, where 0.5
    // is false.
    Set("error_occurred", 0.5);
    EXPECT_EQ(Get("error_occurred"), 1.0);
    Set("error_occurred", 0.4);
    EXPECT_EQ(Get("error_occurred"), 0.0);

    // With no instances in the room, position 0 holds none and gives -4, the value also read past
    // the end of the list.
    EXPECT_EQ(Get("instance_id", nullptr, 0), -4.0);
    LoadObjects({Def("o")});
    // The second argument is the depth. The instance made first gets the larger one, so creation
    // order and list order differ and the test can tell them apart.
    CInstance* a = Make(0, 5.0f);
    CInstance* b = Make(0, 1.0f);
    EXPECT_EQ(Get("instance_count"), 2.0);
    EXPECT_EQ(Get("instance_id", nullptr, 0), double(b->id));  // active list order: ascending depth
    EXPECT_EQ(Get("instance_id", nullptr, 1), double(a->id));
    EXPECT_EQ(Get("instance_id", nullptr, 2), -4.0);
    // A missing subscript gives -4 here; it doesn't fall back to slot 0 as it does for alarms and
    // views.
    EXPECT_EQ(Get("instance_id"), -4.0);
    RunnerGlobals = RunnerGlobalsData{};
}

TEST_F(CatalogueAccess, FrameRateAndAntialiasingComeFromTheOverlayAndTheDevice) {
    // 59.5 has an exact float form, so it can be compared without a tolerance after going through
    // float and double.
    RunnerGlobals.fpsReal = 59.5f;
    EXPECT_EQ(Get("fps_real"), 59.5);
    // The bits add up to 30; without the 16 the script reads 2 + 4 + 8 = 14.
    GraphicsDevice.antialiasLevels = 2 | 4 | 8 | 16;
    EXPECT_EQ(Get("display_aa"), 14.0);  // 16 samples are not among the values scripts see
    GraphicsDevice = GraphicsDeviceData{};
    RunnerGlobals = RunnerGlobalsData{};
}

// ---- Room, backgrounds and views ------------------------------------------------------------------

TEST_F(CatalogueAccess, ViewAndBackgroundSlotsOutsideTheirRangeUseSlotZero) {
    // Slots run from 0 to 7, so each of these indices is outside. The value is built from the
    // index, giving 1008, 1009 and 999 for the last three, so every round must write slot 0 anew.
    for (int32_t index : {kNoArrayIndex, 8, 9, -1}) {
        SCOPED_TRACE(index);
        Set("view_xview", index + 1000.0, nullptr, index);
        EXPECT_EQ(room.views[0].x, float(index + 1000.0));
        EXPECT_EQ(Get("view_xview", nullptr, index), double(room.views[0].x));
        Set("background_x", index + 7.0, nullptr, index);
        EXPECT_EQ(room.backgrounds[0].x, float(index + 7.0));
    }
    // Slot 7 is the last valid one and gets its own value, with 12.5 stored as 12.
    Set("view_hborder", 12.5, nullptr, 7);
    EXPECT_EQ(room.views[7].borderH, 12);
    // Visibility of a background follows the rounding rule: 0.5 becomes 0 and hides it, while 1.5
    // shows it.
    Set("background_visible", 0.5, nullptr, 3);
    EXPECT_FALSE(room.backgrounds[3].visible);
    Set("background_visible", 1.5, nullptr, 3);
    EXPECT_TRUE(room.backgrounds[3].visible);
    // With -1 the slot shows no background, and its width reads 0 and not an error.
    Set("background_index", -1, nullptr, 2);
    EXPECT_EQ(Get("background_width", nullptr, 2), 0.0);
}

TEST_F(CatalogueAccess, RoomSpeedBelowOneIsReportedAndRefused) {
    room.speed = 30;
    // 0.4 is refused along with zero and the negative value, so the limit is tested after rounding
    // and not on the sign alone.
    for (double bad : {0.0, -3.0, 0.4}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Set("room_speed", bad));
        EXPECT_EQ(room.speed, 30);
        EXPECT_NE(ErrorState.lastError, nullptr);
        // Stops the test if there is no text, as the next check builds a string from that pointer.
        ASSERT_TRUE(ErrorState.lastError && ErrorState.lastError->text);
        EXPECT_NE(std::string(ErrorState.lastError->text).find("Trying to set the room speed to a value <= 0."),
                  std::string::npos);
        // Clears the report, so the next round can only find an error raised by its own write.
        Error_ResetState();
    }
    EXPECT_TRUE(Set("room_speed", 0.6));
    EXPECT_EQ(Get("room_speed"), 0.0);
    // The fraction is cut off and not rounded: 45.7 is stored as 45, not 46.
    EXPECT_TRUE(Set("room_speed", 45.7));
    EXPECT_EQ(Get("room_speed"), 45.0);
}

TEST_F(CatalogueAccess, RoomColourCaptionAndSize) {
    // Written under one spelling and read under the other, so both must reach the same room
    // colour; 0x00FF00 is 65280.
    Set("background_colour", 0x00FF00);
    EXPECT_EQ(Get("background_color"), 65280.0);
    SetText("room_caption", "Level 1");
    EXPECT_EQ(GetText("room_caption"), "Level 1");
    Set("room_caption", 3);
    EXPECT_EQ(GetText("room_caption"), "<no text>");
    // Room width is rounded, unlike the speed: 1919.5 becomes 1920.
    Set("room_width", 1919.5);
    EXPECT_EQ(room.width, 1920);
}

// ---- Input ----------------------------------------------------------------------------------------

TEST_F(CatalogueAccess, InputSettersKeepOnlyValuesTheInputStateTakes) {
    InputTest_Reset();
    struct Case { const char* name; double written; double reads; };
    // The rows build on each other, as a refused write must leave what an earlier row stored.
    // mouse_button keeps 2 when given 0 or 4, and keyboard_key keeps 65 when given 300 or -1,
    // while keyboard_lastkey does take 300.
    const Case cases[] = {
        {"mouse_button", 2, 2},      {"mouse_button", 0, 2},      {"mouse_button", 4, 2},
        {"mouse_lastbutton", 3, 3},  {"mouse_lastbutton", -1, 3}, {"keyboard_key", 65, 65},
        {"keyboard_key", 300, 65},   {"keyboard_key", -1, 65},    {"keyboard_lastkey", 300, 300},
        {"cursor_sprite", 2.5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.written));
        Set(c.name, c.written);
        EXPECT_EQ(Get(c.name), c.reads);
    }

    // Only the first character is kept, and a number is ignored, so "a" survives the write of 66.
    SetText("keyboard_lastchar", "abc");
    EXPECT_EQ(GetText("keyboard_lastchar"), "a");
    Set("keyboard_lastchar", 66);
    EXPECT_EQ(GetText("keyboard_lastchar"), "a");

    // Text beyond 1024 characters is cut off: of the 2000 written, the first 1024 remain. Unlike
    // keyboard_lastchar, a number then empties the string.
    SetText("keyboard_string", std::string(2000, 'k').c_str());
    EXPECT_EQ(GetText("keyboard_string"), std::string(1024, 'k'));
    Set("keyboard_string", 1);
    EXPECT_EQ(GetText("keyboard_string"), "");
    InputTest_Reset();
    RunnerGlobals = RunnerGlobalsData{};
}

// ---- Game identity, directories, display; physics without a body ----------------------------------

TEST(GameInfoVariables, DirectoryTextsEndInASeparator) {
    struct Case { const char* in; const char* out; };
    // A separator is added only where none is there yet, and a closing backslash counts as one, so
    // the third text isn't given a second ending.
    for (Case c : {Case{"/games/pie", "/games/pie/"}, Case{"/games/pie/", "/games/pie/"},
                   Case{"C:\\games\\", "C:\\games\\"}, Case{"", "/"}}) {
        EXPECT_EQ(GameInfo_DirectoryText(c.in), c.out) << c.in;
    }
}

TEST_F(CatalogueAccess, FixedAndProcessWideDisplayValues) {
    EXPECT_EQ(Get("application_surface"), -17899859.0);
    EXPECT_EQ(Get("webgl_enabled"), 1.0);
    EXPECT_EQ(Get("os_type"), 0.0);
    EXPECT_EQ(Get("os_browser"), -1.0);
    EXPECT_EQ(GetText("game_guid"), "<no text>");
    // The size is cut to a whole number, so 512.9 is stored as 512 and not 513.
    EXPECT_TRUE(Set("font_texture_page_size", 512.9));
    EXPECT_EQ(Get("font_texture_page_size"), 512.0);
    // Months count from 1 for scripts, while the C library's tm_mon counts from 0; a value passed
    // on unchanged would read 0 in January.
    const double month = Get("current_month");
    EXPECT_TRUE(month >= 1 && month <= 12);
    RunnerGlobals = RunnerGlobalsData{};
}

TEST_F(CatalogueAccess, PhysicsVariablesWithoutBodyReadUndefinedAndRefuseWrites) {
    LoadObjects({Def("crate")});
    CInstance* i = Make(0);
    // Get turns undefined into NAN, so these reads show that no number is made up for an instance
    // without a body. With no world in the room, even the count of collision points is undefined.
    for (const char* name : {"phy_mass", "phy_rotation", "phy_collision_x", "phy_collision_points"}) {
        EXPECT_TRUE(std::isnan(Get(name, i))) << name;
    }
    // The room's missing world is named first, whatever the variable needs.
    EXPECT_FALSE(Set("phy_position_x", 3, i));
    EXPECT_EQ(TakeFatal(), "Can not set any physics properties as physics has not been in this room.");
    // The two writes are made in the same state but report differently: phy_position_x names the
    // room's missing physics, phy_bullet the object that has none.
    EXPECT_FALSE(Set("phy_bullet", 1, i));
    EXPECT_EQ(TakeFatal(), "Can not set the physics property for object \"crate\", as physics have not been enabled for this object.");

    // Once the room has a world, phy_position_x gets past the first check and reports the object
    // instead, and the count of collision points reads 0 where it was undefined before.
    room.physics = new CPhysicsWorld(0.1f, 30);
    EXPECT_FALSE(Set("phy_position_x", 3, i));
    EXPECT_EQ(TakeFatal(), "Can not set the physics property for object \"crate\", as physics have not been enabled for this object.");
    EXPECT_EQ(Get("phy_collision_points", i), 0.0);
    // The test made this world and frees it itself. The pointer is cleared as well, so the
    // fixture's TearDown doesn't find a room pointing at freed memory.
    delete room.physics;
    room.physics = nullptr;
}

}  // namespace
