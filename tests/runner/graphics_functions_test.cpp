// tests/runner/graphics_functions_test.cpp: the graphics family's registration: its names in order
// (their ids), argument counts and flags, the names that share one routine, and its place at start-up.
#include "runner/graphics_functions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/builtin_registry.h"
#include "graphics/draw_builtins.h"
#include "runner/startup.h"

namespace {

// Checks the table of built-ins that the graphics family registers, reading it back from the
// shared registry by id and by name. The fixture empties the registry and registers this family
// alone, so ids count from 0 and can be compared with fixed numbers. The last test runs the whole
// start-up instead, and so compares ids only with each other.
struct Registered {
    std::string name;
    BuiltinRoutine routine;
    int argc, flag;
};

class GraphicsFunctions : public ::testing::Test {
protected:
    // The registry outlives a single test, so it is emptied first: rows left by an earlier one
    // would shift the ids.
    void SetUp() override {
        Builtin_FreeAll();
        RegisterGraphicsFunctions();
    }
    void TearDown() override { Builtin_FreeAll(); }

    // The name pointer starts as null and is turned into an empty string, because building a
    // std::string from null is undefined.
    static Registered At(int id) {
        const char* name = nullptr;
        Registered r{};
        Builtin_GetInfo(id, &name, &r.routine, &r.argc, &r.flag);
        r.name = name ? name : "";
        return r;
    }
    // An unknown name records a failure but does not stop the test; EXPECT is used because ASSERT
    // cannot return from a function with a result.
    static int IdOf(const char* name) {
        int id = -1;
        EXPECT_TRUE(Builtin_ResolveName(name, &id)) << name;
        return id;
    }
};

TEST_F(GraphicsFunctions, EveryNameInItsPlaceWithItsCountAndFlag) {
    // Stops here on a wrong count, since the checks below read ids up to 305.
    ASSERT_EQ(Builtin_Count(), 306);
    // Each run of the family starts at a fixed id.
    struct RunStart {
        int id;
        const char* name;
        int argc, flag;
    };
    // A row added or dropped shifts every later id, so the first start that fails narrows down the
    // place: if 67 holds and 71 does not, look between them.
    const RunStart starts[] = {
        {0, "display_get_width", 0, 0},        {24, "window_set_visible", 1, 0},
        {67, "screen_save", 1, 0},             {71, "draw_set_color", 1, 0},
        {97, "draw_set_blend_mode", 1, 1},     {105, "draw_clear", 1, 0},
        {148, "sprite_get_uvs", 2, 1},         {166, "draw_set_font", 1, 0},
        {185, "collision_shape", 9, 1},        {208, "shader_enable_corner_id", 1, 1},
        {209, "tile_get_x", 1, 0},             {244, "surface_create", 2, 1},
        {273, "skeleton_animation_set", 1, 1}, {303, "draw_enable_swf_aa", 1, 1},
        {305, "draw_get_swf_aa_level", 0, 1},
    };
    for (const RunStart& s : starts) {
        SCOPED_TRACE(s.name);
        const Registered r = At(s.id);
        EXPECT_EQ(r.name, s.name);
        EXPECT_EQ(r.argc, s.argc);
        EXPECT_EQ(r.flag, s.flag);
    }
    // Where a run's flags change part-way.
    const RunStart flagEdges[] = {
        {5, "display_set_size", 2, 1},           {11, "display_mouse_get_x", 0, 0},
        {100, "draw_set_colour_write_enable", 4, 1}, {101, "draw_set_alpha_test", 1, 0},
        {119, "draw_path", 4, 0},                {120, "draw_point_color", 3, 1},
        {174, "draw_text_ext", 5, 0},            {175, "draw_text_transformed", 6, 1},
        {186, "draw_self", 0, 0},                {196, "draw_sprite_general", 16, 1},
        {228, "tile_set_blend", 2, 1},           {229, "tile_set_alpha", 2, 0},
    };
    for (const RunStart& s : flagEdges) {
        SCOPED_TRACE(s.name);
        const Registered r = At(s.id);
        EXPECT_EQ(r.name, s.name);
        EXPECT_EQ(r.argc, s.argc);
        EXPECT_EQ(r.flag, s.flag);
    }
    // All 306 rows at once: FNV-1a over "name count flag\n" per id, in id order.
    uint64_t digest = 0xcbf29ce484222325u;
    // Kept for the failure message, as a wrong digest alone does not tell which row differs.
    std::string listing;
    for (int id = 0; id < 306; ++id) {
        const Registered r = At(id);
        const std::string line = r.name + " " + std::to_string(r.argc) + " " + std::to_string(r.flag) + "\n";
        listing += line;
        // The xor comes before the multiply, and the unsigned product wraps at 64 bits; either one
        // changed would give another digest.
        for (unsigned char c : line) digest = (digest ^ c) * 0x100000001b3u;
    }
    // A deliberate change to a name, count, flag or position needs a new constant here. Routines
    // are not part of the digest.
    EXPECT_EQ(digest, 0x20401d5456db96ddu) << listing;
}

TEST_F(GraphicsFunctions, SpellingsOfOneBuiltinShareItsRoutine) {
    const char* groups[][4] = {
        {"draw_set_color", "draw_set_colour", nullptr, nullptr},
        {"make_color", "make_colour", "make_color_rgb", "make_colour_rgb"},
        {"draw_set_color_write_enable", "draw_set_colour_write_enable", nullptr, nullptr},
        {"draw_vertex_texture_color", "draw_vertex_texture_colour", nullptr, nullptr},
        {"window_get_color", "window_get_colour", nullptr, nullptr},
        {"draw_text_ext_transformed_color", "draw_text_ext_transformed_colour", nullptr, nullptr},
        {"skeleton_animation_get", "skeleton_animation_get_ext", nullptr, nullptr},
    };
    for (const auto& group : groups) {
        SCOPED_TRACE(group[0]);
        const BuiltinRoutine first = At(IdOf(group[0])).routine;
        // Without this, names that all had a null routine would pass as sharing one.
        ASSERT_NE(first, nullptr);
        for (const char* name : group) {
            if (!name) continue;
            EXPECT_EQ(At(IdOf(name)).routine, first) << name;
        }
    }
    // Ties two groups to the actual functions, since a group wholly bound to a wrong routine would
    // still agree with itself.
    EXPECT_EQ(At(IdOf("draw_set_colour")).routine, &F_DrawSetColour);
    EXPECT_EQ(At(IdOf("make_color_rgb")).routine, &F_MakeColour);
    EXPECT_NE(At(IdOf("make_colour_hsv")).routine, At(IdOf("make_colour")).routine);
}

TEST(GraphicsFamilyAtStartUp, ColourSpellingsTakeConsecutiveIds) {
    Builtin_FreeAll();
    InitQuillFunctions();
    int color = -1, colour = -1;
    ASSERT_TRUE(Builtin_ResolveName("draw_set_color", &color));
    ASSERT_TRUE(Builtin_ResolveName("draw_set_colour", &colour));
    EXPECT_EQ(colour, color + 1);
    const char* name = nullptr;
    BuiltinRoutine a = nullptr, b = nullptr;
    int argc = 0, flag = 0;
    Builtin_GetInfo(color, &name, &a, &argc, &flag);
    Builtin_GetInfo(colour, &name, &b, &argc, &flag);
    EXPECT_EQ(a, b);
    // The family runs whole, in one block of ids.
    int first = -1, last = -1;
    ASSERT_TRUE(Builtin_ResolveName("display_get_width", &first));
    ASSERT_TRUE(Builtin_ResolveName("draw_get_swf_aa_level", &last));
    // The same distance as between ids 0 and 305 when the family is registered alone.
    EXPECT_EQ(last - first, 305);
    Builtin_FreeAll();
}

}  // namespace
