// tests/library/ini_file_test.cpp: the ini file's written form and round trips, edits, its place in the save area, and the ini built-ins.
#include "library/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "library/ini_builtins.h"
#include "tests/core/builtin_call.h"
#include "tests/library/temp_root.h"

namespace fs = std::filesystem;

namespace {

// Checks an ini file's text form, its edits and where it is stored, first on CIniFile directly and
// then through the ini built-ins. Changes set the dirty flag, and a file-backed ini is written to
// the save area only while that flag is set; a successful write clears it. The built-ins work on
// one current ini, which closing or opening another one writes out if it changed. ReadText reads
// in binary mode so that the \r\n line ends stay visible to the comparisons.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writing turns round both the sections and the keys inside them: a(x, y), b(z) comes out as b(z),
// a(y, x), and a second cycle restores the first order. Values gain double quotes on the way.
TEST(IniWriteOut, EachCycleReversesTheOrder) {
    CIniFile ini;
    ini.OpenFromString("[a]\r\nx=1\r\ny=2\r\n[b]\r\nz=3\r\n");
    const std::string once = ini.WriteOut();
    EXPECT_EQ(once, "[b]\r\nz=\"3\"\r\n[a]\r\ny=\"2\"\r\nx=\"1\"\r\n");
    EXPECT_EQ(ini.WrittenSize(), once.size());
    CIniFile again;
    again.OpenFromString(once.c_str());
    EXPECT_EQ(again.WriteOut(), "[a]\r\nx=\"1\"\r\ny=\"2\"\r\n[b]\r\nz=\"3\"\r\n");
    // A value holding a double quote is cut there when read back.
    again.SetValue("a", "q", "say \"hi\"");
    CIniFile third;
    third.OpenFromString(again.WriteOut().c_str());
    EXPECT_STREQ(third.ReadString("a", "q", nullptr), "say ");
}

TEST(IniWriteOut, EditsGoToTheHeadAndMarkTheFileChanged) {
    CIniFile ini;
    ini.OpenFromString("[a]\nx=1\n");
    // Loading alone does not count as a change.
    EXPECT_FALSE(ini.dirty);
    EXPECT_TRUE(ini.SetValue("a", "new", "v"));
    // A null value is stored as empty text, while a null section or key is refused further down.
    EXPECT_TRUE(ini.SetValue("fresh", "k", nullptr));
    // An existing key is changed where it stands, so x stays behind the newly added key in the
    // output.
    EXPECT_TRUE(ini.SetValue("a", "x", "2"));
    EXPECT_TRUE(ini.dirty);
    EXPECT_EQ(ini.WriteOut(), "[fresh]\r\nk=\"\"\r\n[a]\r\nnew=\"v\"\r\nx=\"2\"\r\n");
    EXPECT_FALSE(ini.SetValue(nullptr, "k", "v"));
    EXPECT_FALSE(ini.SetValue("a", nullptr, "v"));

    CIniFile clean;
    clean.OpenFromString("[a]\nx=1\n[b]\ny=2\n");
    // Deleting what is not there returns false and must leave dirty unset, or closing would write
    // a file for nothing.
    EXPECT_FALSE(clean.DeleteKey("a", "absent"));
    EXPECT_FALSE(clean.DeleteSection("absent"));
    EXPECT_FALSE(clean.dirty);
    EXPECT_TRUE(clean.DeleteKey("a", "x"));
    EXPECT_TRUE(clean.DeleteSection("b"));
    EXPECT_TRUE(clean.dirty);
    // A section that lost its last key still writes its header.
    EXPECT_EQ(clean.WriteOut(), "[a]\r\n");
    EXPECT_EQ(clean.FindSection("b"), nullptr);
}

using IniFiles = TempRoot;

TEST_F(IniFiles, LoadsSaveAreaFirstAndWritesThere) {
    WriteText(Bundle + "cfg/settings.ini", "[s]\nfrom=bundle\n");
    CIniFile shipped("cfg/settings.ini", true);
    // The save area has no copy yet, so the bundled file is read.
    EXPECT_STREQ(shipped.ReadString("s", "from", nullptr), "bundle");
    shipped.SetValue("s", "from", "save");
    // Writes to the save area even though the text came from the bundle, and clears dirty.
    shipped.WriteOut();
    EXPECT_FALSE(shipped.dirty);
    EXPECT_EQ(ReadText(Save() + "cfg/settings.ini"), "[s]\r\nfrom=\"save\"\r\n");
    // Both places now hold the file; "save" proves that the save area is looked at first.
    CIniFile reloaded("cfg/settings.ini", false);
    EXPECT_STREQ(reloaded.ReadString("s", "from", nullptr), "save");

    // Unchanged: nothing is written.
    CIniFile absent("none.ini", true);
    EXPECT_EQ(absent.sections, nullptr);
    absent.WriteOut();
    EXPECT_FALSE(fs::exists(Save() + "none.ini"));
}

TEST_F(IniFiles, FlushCommandWritesAtOnce) {
    CIniFile ini("flush.ini", true);
    ini.SetValue("a", "b", "1");
    // This section and key are a command, not data: the pending change is written during the call,
    // dirty is cleared and nothing is stored under SYSTEM_COMMAND.
    EXPECT_TRUE(ini.SetValue("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    EXPECT_EQ(ReadText(Save() + "flush.ini"), "[a]\r\nb=\"1\"\r\n");
    EXPECT_FALSE(ini.dirty);
    // Another key in that section is accepted and marks the ini as changed, yet it is not stored
    // either, as the missing section shows.
    EXPECT_TRUE(ini.SetValue("SYSTEM_COMMAND", "OTHER", "NOW"));
    EXPECT_TRUE(ini.dirty);
    EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr);
}

TEST_F(IniFiles, AFailedWriteLeavesTheFileChanged) {
    // The path lies outside the save area, so the write is refused and the directory is not
    // created. Dirty has to stay set, since the change has not reached a file.
    CIniFile ini(At("elsewhere/refused.ini").c_str(), true);
    ini.SetValue("a", "b", "1");
    ini.WriteOut();
    EXPECT_TRUE(ini.dirty);
    EXPECT_FALSE(fs::exists(At("elsewhere")));
    // Takes the message left by the refused write so that it does not stay pending.
    TakeFatal();
}

class IniBuiltins : public TempRoot {
protected:
    void SetUp() override {
        TempRoot::SetUp();
        Builtin_FreeAll();
        Ini_RegisterBuiltins();
    }
    void TearDown() override {
        // Closing writes a changed ini, so it has to come before the base fixture's TearDown.
        Ini_CloseCurrent();
        Builtin_FreeAll();
        TempRoot::TearDown();
    }
    // The caller owns the string; CallText and CallNumber free their arguments after the call.
    static RValue Text(const char* text) {
        RValue v;
        RValue_InitString(&v, text);
        return v;
    }
    static RValue Real(double d) {
        RValue v;
        RValue_SetReal(&v, d);
        return v;
    }
    // Calls with texts and takes the text result.
    static std::string CallText(const char* name, std::vector<RValue> args) {
        RValue r = builtin_test::Call(name, args);
        for (RValue& a : args) RValue_FreeIfNeeded(&a);
        // Two markers keep the outcomes apart: a result that is no string at all, and a string
        // value without text. The text is copied before the result is freed.
        std::string text = "<not a string>";
        if (r.Kind() == kKindString) text = RValue_StringText(&r) ? RValue_StringText(&r) : "<no text>";
        RValue_FreeIfNeeded(&r);
        return text;
    }
    static void CallVoid(const char* name, std::vector<RValue> args) { CallText(name, std::move(args)); }
    static double CallNumber(const char* name, std::vector<RValue> args) {
        const double d = builtin_test::CallReal(name, args);
        for (RValue& a : args) RValue_FreeIfNeeded(&a);
        return d;
    }
};

TEST_F(IniBuiltins, ReadWriteAndClose) {
    CallVoid("ini_open_from_string", {Text("[a]\r\nb=1\r\n")});
    EXPECT_EQ(CallText("ini_read_string", {Text("a"), Text("b"), Text("d")}), "1");
    // A numeric default comes back as text: 3 gives "3", but 2.5 gives "2.50" with two decimals.
    EXPECT_EQ(CallText("ini_read_string", {Text("a"), Text("missing"), Real(3)}), "3");
    EXPECT_EQ(CallText("ini_read_string", {Text("a"), Text("missing"), Real(2.5)}), "2.50");
    EXPECT_EQ(CallNumber("ini_read_real", {Text("a"), Text("b"), Real(9)}), 1.0);
    EXPECT_EQ(CallNumber("ini_read_real", {Text("a"), Text("x"), Real(9)}), 9.0);
    EXPECT_EQ(CallNumber("ini_key_exists", {Text("a"), Text("b")}), 1.0);
    // Section names are case-sensitive: "A" does not find "a".
    EXPECT_EQ(CallNumber("ini_section_exists", {Text("A")}), 0.0);
    EXPECT_EQ(CallText("ini_close", {}), "[a]\r\nb=\"1\"\r\n");
    // With nothing open, close still returns a string value, but one without text.
    EXPECT_EQ(CallText("ini_close", {}), "<no text>");

    CallVoid("ini_open", {Text("game.ini")});
    // Reals are stored with six decimals, so 1 is written as "1.000000".
    CallVoid("ini_write_real", {Text("s"), Text("r"), Real(1)});
    CallVoid("ini_write_string", {Text("s"), Text("t"), Text("x")});
    CallVoid("ini_key_delete", {Text("s"), Text("t")});
    CallVoid("ini_write_string", {Text("gone"), Text("k"), Real(4)});
    CallVoid("ini_section_delete", {Text("gone")});
    // For a file-backed ini, close both returns the text and writes the same bytes to the file.
    EXPECT_EQ(CallText("ini_close", {}), "[s]\r\nr=\"1.000000\"\r\n");
    EXPECT_EQ(ReadText(Save() + "game.ini"), "[s]\r\nr=\"1.000000\"\r\n");
    EXPECT_EQ(TakeFatal(), "");
}

TEST_F(IniBuiltins, OpeningAnotherWritesTheFirstOnlyWhenChanged) {
    CallVoid("ini_open", {Text("first.ini")});
    // Opening the second ini closes the first, which was never changed, so no first.ini appears.
    CallVoid("ini_open", {Text("second.ini")});
    EXPECT_FALSE(fs::exists(Save() + "first.ini"));
    CallVoid("ini_write_string", {Text("s"), Text("k"), Text("v")});
    // Closes second.ini in the same way, but this one has a change and is written.
    CallVoid("ini_open_from_string", {Text("[x]\ny=1\n")});
    EXPECT_EQ(ReadText(Save() + "second.ini"), "[s]\r\nk=\"v\"\r\n");
    // Changes to an ini opened from a string never reach a file.
    CallVoid("ini_write_string", {Text("x"), Text("y"), Text("2")});
    CallVoid("ini_write_string", {Text("SYSTEM_COMMAND"), Text("INI_FILE_FLUSH"), Text("NOW")});
    EXPECT_EQ(CallText("ini_close", {}), "[x]\r\ny=\"2\"\r\n");
    // One entry, second.ini, is in the save area: even the flush command made no file for the ini
    // opened from a string.
    EXPECT_EQ(std::distance(fs::directory_iterator(Save()), fs::directory_iterator{}), 1);
}

TEST_F(IniBuiltins, NoOpenIniIsReported) {
    struct Case {
        const char* name;
        int argc;
        const char* message;
    };
    constexpr Case kCases[] = {
        {"ini_read_string", 3, "Trying to read from undefined INI file"},
        {"ini_read_real", 3, "Trying to read from undefined INI file"},
        {"ini_key_exists", 2, "Trying to read from undefined INI file"},
        {"ini_section_exists", 1, "Trying to read from undefined INI file"},
        {"ini_write_string", 3, "Trying to change undefined INI file"},
        {"ini_write_real", 3, "Trying to change undefined INI file"},
        {"ini_key_delete", 2, "Trying to change undefined INI file"},
        {"ini_section_delete", 1, "Trying to change undefined INI file"},
    };
    for (const Case& c : kCases) {
        // Every argument is the real 1, which holds no memory to free and doubles as the default
        // for the read calls.
        std::vector<RValue> args(size_t(c.argc), Real(1));
        RValue r = builtin_test::Call(c.name, args);
        // Taken inside the loop so that a message cannot be mistaken for the next case's.
        EXPECT_EQ(TakeFatal(), c.message) << c.name;
        // After the message the results differ: ini_key_exists gives undefined, while
        // ini_read_real falls back to its last argument.
        if (std::string(c.name) == "ini_key_exists") {
            EXPECT_EQ(r.Kind(), kKindUndefined);
        } else if (std::string(c.name) == "ini_read_real") {
            EXPECT_EQ(r.real, 1.0);  // the default
        }
        RValue_FreeIfNeeded(&r);
    }
}

}  // namespace
