// tests/runner/input/gamepad_mapping_test.cpp: mapping lines: what is accepted, refused and bound, the
// order they are found in, and the round trip through the mappings text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runner/input/gamepad_mapping.h"

namespace {

// Feeds mapping lines to the gamepad mapping parser and checks what it stores, finds by device
// GUID and writes back as text. The list of mappings is shared by the whole process, so the
// fixture empties it before and after each test. Tests add lines one at a time through Parse,
// which gives null for a refused line, or as one text through Gamepad_ParseMappings, which gives
// the number accepted. Later lines are newer, and both lookup and output start from the newest.
class GamepadMappings : public ::testing::Test {
protected:
    void SetUp() override { Gamepad_ClearMappings(); }
    void TearDown() override { Gamepad_ClearMappings(); }

    static const GamepadMapping* Parse(const std::string& line) { return Gamepad_ParseMapping(line.data(), line.size()); }
};

// The key Gamepad_FindMapping takes as sixteen raw bytes. Mapping lines hold the same bytes as 32
// hex digits in the same order, so 0x6d, 0x04 begins a line as "6d04".
constexpr uint8_t kF710[16] = {0x6d, 0x04, 0x19, 0xc2, 0, 0, 0, 0, 0, 0, 'P', 'I', 'D', 'V', 'I', 'D'};

TEST_F(GamepadMappings, LinesAcceptedAndRefused) {
    struct Case {
        const char* line;
        bool accepted;
    };
    // Both commas are present and the line is four characters over kGamepadMappingLineMax, so the
    // missing-comma rule cannot be what refuses it.
    const std::string tooLong = "g,n," + std::string(kGamepadMappingLineMax, 'x');
    const std::string longGuid = std::string(kGamepadMappingGuidMax + 1, 'f') + ",n,a:b1,";
    const std::string longName = "g," + std::string(kGamepadMappingNameMax + 1, 'n') + ",a:b1,";
    // Acceptance hangs on the second comma: "0300,Pad" lacks it, while ",," has it and passes with
    // an empty GUID and name.
    const Case kCases[] = {
        {"0300,Pad", false},
        {"0300,Pad,", true},
        {"", false},
        {",,", true},
        {tooLong.c_str(), false},
        {longGuid.c_str(), false},
        {longName.c_str(), false},
    };
    for (const Case& c : kCases) {
        // Cut to 40 characters so that the overlong cases do not flood a failure message.
        SCOPED_TRACE(std::string(c.line).substr(0, 40));
        EXPECT_EQ(Parse(c.line) != nullptr, c.accepted);
    }
}

TEST_F(GamepadMappings, BindingsOfOneLine) {
    // a then A: the later wins; guide empty; "x:z9" malformed but the fields after it are read;
    // a number too large is malformed; hats need "h", a digit and "."; "rightx" after a field
    // without a colon is never read.
    const GamepadMapping* m = Parse(
        "abc,Pad,a:b1,A:b2,guide:,x:z9,y:b99999999999,dpup:h2.4,dpdown:hx.1,leftx:a,lefty:a7junk,"
        "unknown:b3,platform:LINUX,start:b9,broken,rightx:a1,");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->guid, "abc");
    EXPECT_EQ(m->name, "Pad");
    // The platform name matches in upper case too, and the unknown key before it does not stop the
    // reading.
    EXPECT_EQ(m->platform, 6);
    struct Case {
        int32_t entry;
        GamepadBindKind kind;
        int32_t index, mask;
    };
    // A field that is absent or malformed leaves kind None with -1 in both numbers. A bare "a"
    // reads as axis 0, and "a7junk" as axis 7 with the rest ignored. Only hats fill the mask:
    // "h2.4" gives hat 2, mask 4.
    constexpr Case kCases[] = {
        {kMapA, GamepadBindKind::Button, 2, -1},   {kMapGuide, GamepadBindKind::None, -1, -1},
        {kMapX, GamepadBindKind::None, -1, -1},    {kMapY, GamepadBindKind::None, -1, -1},
        {kMapDpUp, GamepadBindKind::Hat, 2, 4},    {kMapDpDown, GamepadBindKind::None, -1, -1},
        {kMapLeftX, GamepadBindKind::Axis, 0, -1}, {kMapLeftY, GamepadBindKind::Axis, 7, -1},
        {kMapStart, GamepadBindKind::Button, 9, -1}, {kMapRightX, GamepadBindKind::None, -1, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(Gamepad_MappingKey(c.entry));
        EXPECT_EQ(m->entries[c.entry].kind, c.kind);
        EXPECT_EQ(m->entries[c.entry].index, c.index);
        EXPECT_EQ(m->entries[c.entry].hatMask, c.mask);
    }
}

TEST_F(GamepadMappings, FoundNewestFirstForThisPlatformOnly) {
    EXPECT_EQ(Gamepad_FindMapping(kF710), nullptr);
    ASSERT_NE(Parse("6D0419C2000000000000504944564944,Old,a:b1,platform:windows,"), nullptr);
    ASSERT_NE(Parse("6d0419c2000000000000504944564944,New,a:b2,platform:Windows,"), nullptr);
    ASSERT_NE(Parse("6d0419c2000000000000504944564944,Mac,a:b3,platform:Mac OS X,"), nullptr);
    ASSERT_NE(Parse("6d0419c2000000000000504944564944,NoPlatform,a:b4,"), nullptr);
    // Going from the newest, NoPlatform and Mac are passed over, since a missing platform does not
    // match either. New is then met before Old.
    const GamepadMapping* found = Gamepad_FindMapping(kF710);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "New");
}

TEST_F(GamepadMappings, TextOfSeveralLinesAndRoundTrip) {
    // Mixes line endings, blank lines, a comment, a line with too few commas and a last line
    // without a newline.
    const char text[] =
        "# comment line\r\n"
        "6d0419c2000000000000504944564944,Logitech F710 Gamepad,a:b1,b:b2,back:b8,dpdown:h0.4,dpleft:h0.8,"
        "dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,"
        "rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b0,y:b3,platform:Windows,\n\n\r"
        "only,one comma\n"
        "ffff,Other,leftx:a4,platform:Mac OS X,";
    EXPECT_EQ(Gamepad_ParseMappings(text, std::strlen(text)), 2);
    const std::string out = Gamepad_MappingsText();
    // The platform moves up behind the name, and bindings come in the writer's fixed order, not
    // the order read: back was third and is now last.
    const std::string expected =
        "ffff,Other,platform:Mac OS X,leftx:a4,\n"
        "6d0419c2000000000000504944564944,Logitech F710 Gamepad,platform:Windows,a:b1,b:b2,x:b0,y:b3,"
        "leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,righttrigger:b7,start:b9,leftstick:b10,rightstick:b11,"
        "dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a3,back:b8,\n";
    EXPECT_EQ(out, expected);
    // The text reads back into the same mappings (newest first becomes oldest first).
    Gamepad_ClearMappings();
    EXPECT_EQ(Gamepad_ParseMappings(out.data(), out.size()), 2);
    Gamepad_ClearMappings();
    // Swapping the two lines puts the F710 line in first, so "ffff" is again the newest and the
    // output matches exactly.
    const std::string second = expected.substr(expected.find('\n') + 1);
    const std::string first = expected.substr(0, expected.find('\n') + 1);
    // Each temporary string lives until the call ends, so the pointer stays valid while the text
    // is parsed.
    Gamepad_ParseMappings((second + first).data(), (second + first).size());
    EXPECT_EQ(Gamepad_MappingsText(), expected);
}

}  // namespace
