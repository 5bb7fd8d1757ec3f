// tests/core/constants_test.cpp: the constant table, its built-in rows per setting, look-ups and game constants.
#include "core/constant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/game_header.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "host/system/system.h"
#include "room/resource_find.h"
#include "runner/runner_hooks.h"

namespace {

// What the message box would have shown, in order. A null text is stored as an empty string,
// because building a std::string from null is undefined.
std::vector<std::string> ShownMessages;
void CaptureMessage(const char* /*caption*/, const char* text) { ShownMessages.emplace_back(text ? text : ""); }

class Constants : public ::testing::Test {
protected:
    // The two settings belong to the whole process and decide which rows are registered, so they
    // are saved here and put back in TearDown. The table is emptied so that positions count from 0
    // in each test.
    void SetUp() override {
        Runner_InstallHooks();
        savedVersion2 = LayerMode;
        savedExternalOff = ExternalCallsOff;
        Constant_FreeAll();
        ShownMessages.clear();
        System_SetMessageBoxHandler(CaptureMessage);
    }
    void TearDown() override {
        Constant_FreeAll();
        System_SetMessageBoxHandler(nullptr);
        LayerMode = savedVersion2;
        ExternalCallsOff = savedExternalOff;
    }
    // The settings must be in place before the registration, which picks its rows by them. Without
    // the release first, a second call in one test would append to the old rows and shift every
    // count and position.
    static void RegisterWith(bool version2, bool externalOff) {
        LayerMode = version2;
        ExternalCallsOff = externalOff;
        Constant_FreeAll();
        RegisterBuiltinConstants();
    }
    // Returns the first exact match at or after a position, or -1. Constant_Find ignores case and
    // prefers the latest entry, so it could not show where the earlier copy of a repeated name
    // stands.
    static int IndexOf(const char* name, int from = 0) {
        for (int i = from; i < ConstantTable.count; ++i) {
            if (std::strcmp(ConstantTable.names[i], name) == 0) return i;
        }
        return -1;
    }
    // FNV-1a over every name (with its NUL) and the bits of every number, in table order.
    static uint64_t Digest() {
        uint64_t h = 14695981039346656037ull;
        auto mix = [&h](const void* data, size_t n) {
            for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
        };
        for (int i = 0; i < ConstantTable.count; ++i) {
            // Taking in the NUL marks where a name ends and the bytes of its number begin.
            mix(ConstantTable.names[i], std::strlen(ConstantTable.names[i]) + 1);
            // Hashes the stored bytes, so even 0 and -0, which compare equal, would give different
            // digests. The sum depends on the byte order of the machine.
            mix(&ConstantTable.values[i].real, sizeof(double));
        }
        return h;
    }

    bool savedVersion2 = false;
    bool savedExternalOff = false;
};

// The runtime's table has 515 rows, but "os_psp" (outside version-2 mode only) and the 35
// version-2 rows never apply together: 514 is the most one run registers. The platform rows
// follow: 94 outside version-2 mode, 116 in it.
TEST_F(Constants, CountsAndContentFollowTheSettingsAtRegistration) {
    // builtinCount is also the index of the first platform row. From plain to version-2 mode it
    // goes 480 - 1 + 35 = 514, and turning external calls off takes two rows away: 480 - 2 = 478.
    struct Case {
        bool version2, externalOff;
        int builtinCount, total;
        uint64_t digest;
    };
    constexpr Case kCases[] = {
        {false, false, 480, 574, 0x062d1783397cda12ull},
        {false, true, 478, 572, 0x0e0b6ca449e70045ull},
        {true, false, 514, 630, 0xba75c4f488637dbdull},
        {true, true, 512, 628, 0xd996b5a3c62c6026ull},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "version2 " << c.version2 << ", external calls off " << c.externalOff);
        RegisterWith(c.version2, c.externalOff);
        ASSERT_EQ(ConstantTable.count, c.total);
        // These two names pin the seam between the groups, so a row that moved from one group to
        // the other is caught even if the total stays the same.
        EXPECT_STREQ(ConstantTable.names[c.builtinCount - 1], "buffer_surface_copy");
        EXPECT_STREQ(ConstantTable.names[c.builtinCount], "os_unknown");
        // Digest reads the real member of each value, which means something only for numbers, so
        // the kinds are asserted first.
        for (int i = 0; i < ConstantTable.count; ++i) ASSERT_EQ(ConstantTable.values[i].Kind(), kKindNumber);
        const uint64_t digest = Digest();
        EXPECT_EQ(digest, c.digest) << "new digest 0x" << std::hex << digest;
    }
}

TEST_F(Constants, ConditionalRowsAppearOnlyUnderTheirSetting) {
    // The four flags follow the order of kModes below. The last row, present in every mode, is the
    // control: it would fail if the registration had added nothing.
    struct Case {
        const char* name;
        bool inPlain, inExternalOff, inVersion2, inVersion2ExternalOff;
    };
    constexpr Case kCases[] = {
        {"tf_point", false, false, true, true},
        {"ev_pre_create", false, false, true, true},
        {"ev_global_gesture_rotate_end", false, false, true, true},
        {"os_psp", true, true, false, false},
        {"dll_cdecl", true, false, true, false},
        {"dll_stdcall", true, false, true, false},
        {"kbv_autocapitalize_characters", false, false, true, true},
        {"ty_string", true, true, true, true},
    };
    const bool kModes[4][2] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (int m = 0; m < 4; ++m) {
        RegisterWith(kModes[m][0], kModes[m][1]);
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.name << " in mode " << m);
            // Lines the named fields up with the mode number m; reordering kModes without this
            // array would compare the wrong columns.
            const bool expected[4] = {c.inPlain, c.inExternalOff, c.inVersion2, c.inVersion2ExternalOff};
            EXPECT_EQ(IndexOf(c.name) >= 0, expected[m]);
        }
    }
}

// Positions and values at group edges in a first run of the process (version-2 mode off, external
// calls allowed), where the order decides what a repeated name resolves to.
TEST_F(Constants, FirstRunOrderAndValues) {
    struct Case {
        int index;
        const char* name;
        double value;
    };
    constexpr Case kCases[] = {
        {0, "self", -1},
        {5, "local", -7},
        {9, "pr_pointlist", 1},
        {33, "c_orange", 4235519},
        {51, "bm_src_alpha_sat", 11},
        {52, "audio_falloff_none", 0},
        {63, "audio_3d", 2},
        {98, "vk_f1", 112},
        {109, "vk_f12", 123},
        {119, "vk_numpad9", 105},
        {130, "vk_ralt", 165},
        {150, "gp_axisrv", 32788},
        {153, "ev_clean_up", 12},
        {182, "ev_joystick1_button1", 21},
        {201, "ev_joystick2_button8", 43},
        {210, "ev_global_middle_release", 58},
        {238, "ev_user15", 25},
        {239, "ev_close_button", 30},
        {255, "ev_system_event", 75},
        {259, "dll_stdcall", 1},
        {287, "cr_size_all", -22},
        {328, "ef_snow", 11},
        {337, "os_psp", 2},
        {354, "os_tvos", 20},
        {362, "phy_joint_angle", 8},
        {373, "phy_joint_frequency", 18},
        {380, "phy_debug_render_collision_pairs", 64},
        {381, "audio_falloff_none", 0},
        {392, "audio_3d", 2},
        {454, "ugc_match_ControllerBindings", 11},
        {475, "buffer_text", 13},
        {479, "buffer_surface_copy", 0},
        {480, "os_unknown", -1},
        {573, "fb_login_forcing_safari", 5},
    };
    // Both settings are off here; in version-2 mode the extra rows would shift the later
    // positions.
    RegisterWith(false, false);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Asserted before the table is read, so a table that came out short ends the test instead
        // of being read past its end.
        ASSERT_LT(c.index, ConstantTable.count);
        EXPECT_STREQ(ConstantTable.names[c.index], c.name);
        EXPECT_EQ(ConstantTable.values[c.index].real, c.value);
    }
    // The audio group is registered twice; the platform repeats the "os_" names with its own list.
    EXPECT_EQ(IndexOf("audio_3d", 64), 392);
    // Starts just past the built-in "os_psp" at 337 and lands at 484, among the platform rows that
    // begin at 480.
    EXPECT_EQ(IndexOf("os_psp", 338), 484);
    // Searched from the start and still found past 480, so this name has no built-in row.
    EXPECT_EQ(IndexOf("os_amazon"), 501);
}

// Single precision moves pi up by about 8.7e-8, to 3.14159274 from 3.14159265. Widening a float to
// a double is exact, so the comparisons can be exact too. Storing M_PI directly would change the
// results of games that use the constant.
TEST_F(Constants, PiIsTheSinglePrecisionValueWidened) {
    RegisterWith(false, false);
    const RValue* pi = Constant_Find("pi");
    ASSERT_NE(pi, nullptr);
    EXPECT_EQ(pi->real, 3.1415927410125732);
    EXPECT_EQ(pi->real, double(float(M_PI)));
    EXPECT_NE(pi->real, M_PI);
}

TEST_F(Constants, FindIgnoresCaseAndAssetLookUpDoesNot) {
    RegisterWith(false, false);
    const RValue* red = Constant_Find("C_RED");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->real, 255);
    EXPECT_EQ(Constant_Find("no_such_constant"), nullptr);
    EXPECT_EQ(Constant_Find(nullptr), nullptr);

    RValue out;
    // Starts as undefined so that the kind check below proves that a failed look-up still writes a
    // number.
    RValue_SetUndefined(&out);
    Asset_GetIndex("C_RED", &out);
    EXPECT_EQ(out.Kind(), kKindNumber);
    // -1 means not found, but it is also the value of "self", so a caller cannot tell the two
    // apart by the number alone.
    EXPECT_EQ(out.real, -1);
    Asset_GetIndex("c_red", &out);
    EXPECT_EQ(out.real, 255);
    Asset_GetIndex("no_such_constant", &out);
    EXPECT_EQ(out.real, -1);

    // The later of two entries of one name wins both look-ups.
    Constant_AddReal("c_red", 7);
    EXPECT_EQ(Constant_Find("C_Red")->real, 7);
    Asset_GetIndex("c_red", &out);
    EXPECT_EQ(out.real, 7);
}

TEST_F(Constants, ValidNames) {
    struct Case {
        const char* text;
        bool valid;
    };
    // A letter or underscore must come first, then letters, digits or underscores, all ASCII: the
    // UTF-8 bytes of an accented letter are refused. A leading blank is refused too, so trimming
    // has to happen before this check.
    constexpr Case kCases[] = {
        {"a", true},      {"_", true},        {"Z9_x", true},  {"_2", true},  {"", false},
        {"9a", false},    {"a-b", false},     {"a b", false},  {" a", false}, {"\xC3\xA9t\xC3\xA9", false},
        {nullptr, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(Constant_IsValidName(c.text), c.valid);
    }
}

// Blanks, tabs and line ends are cut from both ends. The step registers names with a value of 0
// and takes no values from its caller.
TEST_F(Constants, GameConstantsAreTrimmedAndZero) {
    const char* const kNames[] = {"  Speed \t", "VersionMajor", "\r\nlevel_count\n"};
    ASSERT_TRUE(Code_Constant_Prepare(kNames, 3));
    EXPECT_TRUE(ShownMessages.empty());
    ASSERT_EQ(ConstantTable.count, 3);
    EXPECT_STREQ(ConstantTable.names[0], "Speed");
    EXPECT_STREQ(ConstantTable.names[1], "VersionMajor");
    EXPECT_STREQ(ConstantTable.names[2], "level_count");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ConstantTable.values[i].real, 0);
}

TEST_F(Constants, InvalidGameConstantShowsItsNameAndStopsTheStep) {
    // The bad name stands in the middle to show both sides: the constant before it stays
    // registered, with no rollback, and the one after it is not added.
    const char* const kNames[] = {"first", "2fast", "never_reached"};
    EXPECT_FALSE(Code_Constant_Prepare(kNames, 3));
    ASSERT_EQ(ShownMessages.size(), 1u);
    EXPECT_EQ(ShownMessages[0], "Constant name 2fast  is not valid.");
    EXPECT_NE(Constant_Find("first"), nullptr);
    EXPECT_EQ(Constant_Find("never_reached"), nullptr);
    EXPECT_EQ(ConstantTable.count, 1);

    ShownMessages.clear();
    // Trimming leaves an empty name, which is invalid and is reported like any other.
    EXPECT_FALSE(Constant_Define("   "));
    EXPECT_EQ(ShownMessages.size(), 1u);
}

// An array constant without owner gets its slot as owner; that must stay true when the table grows,
// and the table's reference must be dropped by the release.
TEST_F(Constants, SharedValuesKeepTheirOwnerAcrossGrowthAndAreReleased) {
    RValue array;
    array.kind = kKindArray;
    array.flags = 0;
    array.arr = SharedArray_Create(nullptr, 0);
    RValue text;
    RValue_InitString(&text, "hello");
    text.flags = 0;

    Constant_Add("table", &array);
    Constant_Add("greeting", &text);
    // One reference is the test's own and one is the table's; adding shares the array and the
    // string instead of copying them.
    EXPECT_EQ(array.arr->refCount, 2);
    EXPECT_EQ(text.str->refCount, 2);
    EXPECT_EQ(array.arr->owner, &ConstantTable.values[0]);
    // Enough rows to make the table grow. If its storage moves, an owner still holding the old
    // slot address would dangle, so the check afterwards takes the address of slot 0 anew.
    for (int i = 0; i < 1000; ++i) Constant_AddReal("filler", i);
    EXPECT_EQ(array.arr->owner, &ConstantTable.values[0]);
    EXPECT_STREQ(RValue_StringText(Constant_Find("GREETING")), "hello");

    Constant_FreeAll();
    EXPECT_EQ(ConstantTable.count, 0);
    // Only the test's reference is left, so the two frees below are the last ones; a count still
    // at 2 would mean a leak.
    EXPECT_EQ(array.arr->refCount, 1);
    EXPECT_EQ(text.str->refCount, 1);
    RValue_Free(&array);
    RValue_Free(&text);
}

}  // namespace
