// tests/resources/options_test.cpp: the options chunk, the languages chunk, the debug-info file and "options.ini".
#include "resources/game_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/runner_settings.h"
#include "core/vm_switches.h"
#include "library/ini_file.h"
#include "library/save_area.h"
#include "resources/debug_info.h"
#include "resources/game_data.h"
#include "resources/languages.h"
#include "tools/packer/formwriter.h"

namespace {

using Reader = bool (*)(const uint8_t* data, uint32_t size, const uint8_t* base);

// A built container and where its chunks landed.
struct Built {
    FormLayout layout;  // before the bytes: Build fills it while they are made
    std::vector<uint8_t> bytes;
    explicit Built(const FormWriter& game) : bytes(game.Build(&layout)) {}
    // The offset counts from the start of the container, as Form_Write32 does, so a test adds a
    // field's offset within the chunk to reach that field. The tag must name a chunk the writer
    // made.
    uint32_t At(const char* tag) const { return FormLayout_Find(layout, tag)->dataOffset; }
    // The readers check their chunk against the block the loader made current.
    bool Read(const char* tag, Reader reader) const {
        // The block is current only while the reader runs. Clearing it afterwards matters because
        // many tests use a temporary Built, whose bytes are gone at the end of the statement.
        const FormChunkSpan* span = FormLayout_Find(layout, tag);
        GameData_SetBlock(bytes.data(), uint32_t(bytes.size()));
        const bool ok = reader(bytes.data() + span->dataOffset, span->size, bytes.data());
        GameData_SetBlock(nullptr, 0);
        return ok;
    }
};

class Options : public ::testing::Test {
protected:
    // Puts the globals that the readers consult into one known state, so that no test depends on
    // which ran before it.
    void SetUp() override {
        RunnerHeadless = true;
        // With this version the reader takes bit 0x800000 from the chunk; the override test lowers
        // it to 4 to see the bit left alone.
        GameHeader.formatVersion = 16;
        LayerMode = false;
        RunnerSettings.inAWindow = false;
        // Option_SetDefaults keeps some bits as they are, so they are cleared first. Otherwise a
        // bit left by an earlier test would break the comparisons with kFormOptionDefaultBits.
        GameOptions.bits = 0;
        Option_SetDefaults();
    }
    void TearDown() override {
        // This also resets state outside the two structures, such as RunnerShowErrors, which
        // assigning fresh structures would not touch.
        Option_SetDefaults();
        GameOptions = GameOptionsData{};
        RunnerSettings = RunnerSettingsData{};
        RunnerSettings.inAWindow = false;
        LayerMode = false;
        // A test's containers are destroyed before TearDown runs, while the language table may
        // still hold pointers into them, so it must not survive into the next test.
        Language_Free();
        DebugInfo_Free();
    }
};

// Renders the constants as "name=value" in their loaded order, so a single comparison covers
// names, values, order and count.
std::vector<std::string> Constants() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < GameOptions.constantCount; ++i) {
        out.push_back(std::string(GameOptions.constantNames[i]) + "=" + GameOptions.constantValues[i]);
    }
    return out;
}

TEST_F(Options, DefaultsSetTheirBitsAndLeaveTheUnchangedOnes) {
    EXPECT_EQ(GameOptions.bits, kFormOptionDefaultBits);  // the writer's defaults are the reader's
    EXPECT_TRUE(RunnerSettings.showCursor);
    EXPECT_TRUE(RunnerSettings.altEnterFullscreen);

    // The new-audio bit, bit 0x800000 and the top four option bits keep their values.
    constexpr uint32_t kUnchanged = 0x4 | 0x800000 | 0x1000000 | 0x2000000 | 0x4000000 | 0x8000000;
    // Starting with all 28 low bits set separates kept bits from cleared ones: whatever is absent
    // from the expected value must have been cleared by the call. The two flags below are likewise
    // moved off their defaults first, or their checks could pass without the call doing anything.
    GameOptions.bits = 0x0FFFFFFF;
    GameOptions.abortOnError = true;
    RunnerShowErrors = false;
    Option_SetDefaults();
    EXPECT_EQ(GameOptions.bits & 0x0FFFFFFF, kFormOptionDefaultBits | kUnchanged | 0x80000);
    EXPECT_FALSE(GameOptions.abortOnError);
    EXPECT_TRUE(RunnerShowErrors);  // "-noerrors" does not outlive the game data's loading
}

TEST_F(Options, BothFormsReadTheSameOptions) {
    for (bool older : {false, true}) {
        SCOPED_TRACE(older ? "older form" : "newer form");
        // Without this the second pass could succeed on values left behind by the first, and a
        // form that read nothing would go unnoticed.
        Option_SetDefaults();
        FormWriter game;
        game.options.olderForm = older;
        // The cursor and Alt+Enter bits are left out on purpose: both settings are on by default,
        // so finding them off below shows that the chunk's bits reached RunnerSettings.
        game.options.bits = kFormOptionFullScreen | kFormOptionNewAudio | kFormOptionChangeDisplay |
                            kFormOptionFreezeInactive | kFormOptionAbortOnError | 0x800000;
        game.options.windowColour = 0x102030;
        game.options.colourDepthCode = 2;
        game.options.resolutionCode = 3;
        game.options.frequencyCode = 4;
        ASSERT_TRUE(Built(game).Read("OPTN", Option_Load));

        EXPECT_EQ(GameOptions.bits & 0xFFFFFF, game.options.bits);
        EXPECT_TRUE(GameOptions.abortOnError);
        EXPECT_FALSE(RunnerSettings.showCursor);
        EXPECT_FALSE(RunnerSettings.altEnterFullscreen);
        EXPECT_TRUE(RunnerSettings.freezeWhenInactive);
        // The chunk holds 0x102030; the loaded colour has its top byte filled with 0xFF.
        EXPECT_EQ(GameOptions.windowColour, 0xFF102030u);
        // The codes are turned into real values only here: depth code 2 is 32 bits, resolution
        // code 3 is 800 x 600 and frequency code 4 is 100.
        const OptionDisplayMode mode = Option_GetDisplayMode();
        EXPECT_EQ(mode.bitsPerPixel, 32);
        EXPECT_EQ(mode.width, 800);
        EXPECT_EQ(mode.height, 600);
        EXPECT_EQ(mode.frequency, 100);
    }
}

TEST_F(Options, HeaderAndCommandLineOverrideSomeBits) {
    FormWriter game;
    game.options.bits = kFormOptionFullScreen;
    GameHeader.formatVersion = 4;  // bit 0x800000 is then not read
    // Set by hand because the chunk does not contain it. It survives the load only if the reader
    // skips that bit for this version.
    GameOptions.bits |= 0x800000;
    // Being in a window wins over the full-screen bit, which the chunk does set.
    RunnerSettings.inAWindow = true;
    LayerMode = true;
    ASSERT_TRUE(Built(game).Read("OPTN", Option_Load));
    EXPECT_EQ(GameOptions.bits & kFormOptionFullScreen, 0u);
    EXPECT_NE(GameOptions.bits & 0x800000, 0u);
    // The chunk carries only the full-screen bit, so these two do not come from it.
    EXPECT_EQ(GameOptions.bits & (kFormOptionCollisionTree | kFormOptionBoundingBox),
              kFormOptionCollisionTree | kFormOptionBoundingBox);
}

TEST_F(Options, TwoConstantsAreRunSettingsAndTheRestGameConstants) {
    FormWriter game;
    // The two names starting with "@@" are mixed in with the others to show that taking them out
    // leaves the remaining three in order. The version constants do both jobs: they fill the
    // version fields and stay in the list.
    game.options.constants = {{"@@SleepMargin", "5"}, {"VersionMajor", "2"}, {"@@DrawColour", "0xFF8040"},
                              {"VersionMinor", "07"}, {"level_count", "3"}};
    ASSERT_TRUE(Built(game).Read("OPTN", Option_Load));
    EXPECT_EQ(RunnerSettings.sleepMargin, 5);
    EXPECT_EQ(GameOptions.drawColour, 0xFF8040u);
    EXPECT_EQ(GameOptions.versionMajor, 2);
    EXPECT_EQ(GameOptions.versionMinor, 7);  // decimal, not octal
    EXPECT_EQ(Constants(), (std::vector<std::string>{"VersionMajor=2", "VersionMinor=07", "level_count=3"}));

    // The draw colour reads as C reads an unsigned number.
    struct Case {
        const char* text;
        uint32_t colour;
    };
    // A leading zero means octal, so "010" is 1 * 8 + 0 = 8, and "0x1f" is 16 + 15 = 31. Text
    // without a leading number gives 0.
    for (const Case& c : {Case{"010", 8}, Case{"255", 255}, Case{"0x1f", 31}, Case{"junk", 0}}) {
        SCOPED_TRACE(c.text);
        game.options.constants = {{"@@DrawColour", c.text}};
        ASSERT_TRUE(Built(game).Read("OPTN", Option_Load));
        EXPECT_EQ(GameOptions.drawColour, c.colour);
        // The previous load left constants behind in the first case, so a count of 0 also shows
        // that each load replaces the list instead of adding to it.
        EXPECT_EQ(GameOptions.constantCount, 0);
    }
}

TEST_F(Options, DisplayCodesOutsideTheirTablesLeaveThePropertyAlone) {
    // One code just below the first entry, one negative, and one past the end of every table.
    for (int32_t code : {0, -1, 7}) {
        GameOptions.colourDepthCode = GameOptions.resolutionCode = GameOptions.frequencyCode = code;
        const OptionDisplayMode mode = Option_GetDisplayMode();
        // The OR is 0 only when all four are 0, since a non-zero value of either sign leaves a bit
        // set.
        EXPECT_EQ(mode.bitsPerPixel | mode.width | mode.height | mode.frequency, 0) << code;
    }
    // Valid codes start at 1. Resolution code 6 is the last of its table, since 7 was refused
    // above.
    GameOptions.colourDepthCode = 1;
    GameOptions.resolutionCode = 6;
    GameOptions.frequencyCode = 5;
    const OptionDisplayMode mode = Option_GetDisplayMode();
    EXPECT_EQ(mode.bitsPerPixel, 16);
    EXPECT_EQ(mode.height, 1200);
    EXPECT_EQ(mode.frequency, 120);
}

// Each case changes one field of a valid chunk; the reader must refuse it and change nothing.
TEST_F(Options, BadChunksAreRefusedWithNothingChanged) {
    struct Case {
        const char* what;
        bool older;
        uint32_t field;  // offset in the chunk
        uint32_t value;
    };
    // The offsets follow the chunk's layout. In the newer form the constant count is at 60, with
    // the first name and value offsets at 64 and 68; in the older form the count is at 140 and the
    // first name at 144. A constant takes two 4-byte offsets, so the count 0x20000000 needs 2^32
    // bytes, which wraps to 0 in 32-bit arithmetic: the reader must not compare such a product
    // with the chunk size.
    const Case kCases[] = {
        {"form number 3", false, 4, 3},
        {"constant count past the chunk", false, 60, 0x20000000},
        {"constant name past the container", false, 64, 0xFFFFFF00},
        {"constant value at offset 0", false, 68, 0},
        {"older constant count past the chunk", true, 140, 3},
        {"older constant name past the container", true, 144, 0x7FFFFFFF},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        FormWriter game;
        game.options.olderForm = c.older;
        // These bits differ from the defaults, so a reader that stored them before finding the bad
        // field would fail the check on bits.
        game.options.bits = kFormOptionAbortOnError;
        game.options.constants = {{"level_count", "3"}};
        Built built(game);
        // The field is overwritten in place after building, so the container keeps its size and
        // the recorded offsets stay right.
        Form_Write32(built.bytes, built.At("OPTN") + c.field, c.value);
        RunnerSettings.sleepMargin = 10;
        EXPECT_FALSE(built.Read("OPTN", Option_Load));
        // The state is not reset between cases, so each one also relies on the earlier ones having
        // left nothing behind.
        EXPECT_EQ(GameOptions.bits, kFormOptionDefaultBits);
        EXPECT_EQ(GameOptions.constantCount, 0);
    }
    // Too short for its fixed fields.
    FormWriter game;
    Built built(game);
    GameData_SetBlock(built.bytes.data(), uint32_t(built.bytes.size()));
    // Read would pass the chunk's real size, so the reader is called directly with 12 bytes, and
    // the block has to be made current by hand.
    EXPECT_FALSE(Option_Load(built.bytes.data() + built.At("OPTN"), 12, built.bytes.data()));
    GameData_SetBlock(nullptr, 0);
    EXPECT_EQ(GameOptions.bits, kFormOptionDefaultBits);
}

TEST_F(Options, LanguagesRoundTrip) {
    FormWriter game;
    game.languages.keys = {"hello", "bye"};
    // Each language lists its texts in the order of the keys: text 1 of either language belongs to
    // key 1, "bye".
    game.languages.languages = {{"English", "GB", {"Hello", "Goodbye"}}, {"French", "FR", {"Bonjour", "Au revoir"}}};
    const Built built(game);  // the table points into the game data
    ASSERT_TRUE(built.Read("LANG", Language_Load));
    ASSERT_EQ(LanguageTable.keyCount, 2);
    ASSERT_EQ(LanguageTable.languageCount, 2);
    EXPECT_EQ(LanguageTable.current, 0);
    EXPECT_STREQ(LanguageTable.keys[1], "bye");
    EXPECT_STREQ(LanguageTable.languages[1].name, "French");
    EXPECT_STREQ(LanguageTable.languages[1].region, "FR");
    EXPECT_STREQ(LanguageTable.languages[1].texts[1], "Au revoir");
    EXPECT_STREQ(LanguageTable.languages[0].texts[0], "Hello");

    // No languages, or no keys: an empty table.
    FormWriter empty;
    // One key without a language still ends with a key count of 0. The table loaded above is
    // replaced, and a current language of -1 stands for none.
    empty.languages.keys = {"hello"};
    ASSERT_TRUE(Built(empty).Read("LANG", Language_Load));
    EXPECT_EQ(LanguageTable.languageCount, 0);
    EXPECT_EQ(LanguageTable.keyCount, 0);
    EXPECT_EQ(LanguageTable.current, -1);
}

TEST_F(Options, BadLanguageChunksLeaveNoLanguages) {
    struct Case {
        const char* what;
        uint32_t field;
        uint32_t value;
    };
    // With one key and one language, the language count is at 4, the key count at 8 and the key's
    // offset at 12. The language's name, region and first text follow at 16, 20 and 24; a second
    // key would move them all. The key count 0x40000000 times 4 bytes is 2^32, which is 0 in 32
    // bits, so a wrapped product would look as if it fitted.
    const Case kCases[] = {
        {"language count past the chunk", 4, 0x7FFFFFFF},
        {"key count past the chunk", 8, 0x40000000},
        {"key text past the container", 12, 0xFFFFFFF0},
        {"translation text past the container", 24, 0x80000000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        FormWriter game;
        game.languages.keys = {"hello"};
        game.languages.languages = {{"English", "GB", {"Hello"}}};
        Built built(game);
        Form_Write32(built.bytes, built.At("LANG") + c.field, c.value);
        EXPECT_FALSE(built.Read("LANG", Language_Load));
        EXPECT_EQ(LanguageTable.languageCount, 0);
        EXPECT_EQ(LanguageTable.current, -1);
    }
}

// The debug-info pass takes a memory-manager block.
bool LoadDebugInfo(const std::vector<uint8_t>& bytes) {
    // The loader gets a copy that is not freed here. The caller's vector stays its own, which lets
    // the bad-file test patch and reload the same bytes.
    auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(bytes.size(), __FILE__, __LINE__, false));
    std::memcpy(block, bytes.data(), bytes.size());
    return DebugInfo_Load(block, uint32_t(bytes.size()));
}

std::vector<uint32_t> LineWords(int32_t codeIndex) {
    const uint8_t* words = nullptr;
    uint32_t count = 0;
    // A missing table and a table without words both come back empty, so callers cannot tell them
    // apart.
    if (!DebugInfo_LineTable(codeIndex, &words, &count)) return {};
    std::vector<uint32_t> out(count);
    // The words are handed out as a byte pointer; copying them avoids reading 32-bit values from
    // an address that may not be aligned for them.
    std::memcpy(out.data(), words, 4 * size_t(count));
    return out;
}

TEST_F(Options, DebugInfoLooksUpLinesSourcesAndTexts) {
    FormDebugInfo info;
    // The three entries are a table with words, no table at all, and a table with zero words.
    // Index 3 below is therefore the first one past the list.
    info.lineTables = {std::vector<uint32_t>{0, 1, 8, 2}, std::nullopt, std::vector<uint32_t>{}};
    info.sources = {std::string("x = 1;\ny = 2;"), std::nullopt};
    info.instanceTexts = {"obj_a", "obj_b"};
    const std::vector<uint8_t> bytes = info.Build();
    ASSERT_TRUE(LoadDebugInfo(bytes));
    EXPECT_TRUE(DebugInfo_IsLoaded());
    EXPECT_EQ(LineWords(0), (std::vector<uint32_t>{0, 1, 8, 2}));
    EXPECT_TRUE(LineWords(1).empty());
    EXPECT_TRUE(LineWords(3).empty());
    EXPECT_TRUE(LineWords(-1).empty());
    EXPECT_STREQ(DebugInfo_SourceText(0), "x = 1;\ny = 2;");
    EXPECT_EQ(DebugInfo_SourceText(1), nullptr);
    EXPECT_EQ(DebugInfo_SourceText(2), nullptr);  // past the list
    EXPECT_EQ(DebugInfo_InstanceTextCount(), 2);
    EXPECT_STREQ(DebugInfo_InstanceText(1), "obj_b");
    EXPECT_EQ(DebugInfo_InstanceText(2), nullptr);

    // After freeing, lookups must answer null and not a pointer into the old block.
    DebugInfo_Free();
    EXPECT_FALSE(DebugInfo_IsLoaded());
    EXPECT_EQ(DebugInfo_SourceText(0), nullptr);
}

TEST_F(Options, BadDebugInfoIsIgnoredWithoutReadingPastIt) {
    FormDebugInfo info;
    info.lineTables = {std::vector<uint32_t>{5, 6}};
    info.sources = {std::string("src")};
    FormLayout layout;
    const std::vector<uint8_t> good = info.Build(&layout);
    // The cases below patch around this offset: the chunk's size is 4 bytes before it, the number
    // of tables is at it, and the first table's offset follows 4 bytes after.
    const uint32_t dbgi = FormLayout_Find(layout, "DBGI")->dataOffset;

    // A FORM size that does not match: the file is kept but not read.
    std::vector<uint8_t> bytes = good;
    Form_Write32(bytes, 4, Form_Read32(bytes, 4) + 1);
    // The load itself still succeeds; only DebugInfo_IsLoaded and the lookups show that nothing
    // was read.
    ASSERT_TRUE(LoadDebugInfo(bytes));
    EXPECT_FALSE(DebugInfo_IsLoaded());
    EXPECT_EQ(DebugInfo_SourceText(0), nullptr);

    // Too many offsets for the chunk: that chunk is passed over, the others are read.
    bytes = good;
    // 1000 offsets need 4000 bytes, far more than a chunk made for one table holds.
    Form_Write32(bytes, dbgi, 1000);
    ASSERT_TRUE(LoadDebugInfo(bytes));
    EXPECT_TRUE(LineWords(0).empty());
    EXPECT_STREQ(DebugInfo_SourceText(0), "src");

    // A line table whose word count runs past the file.
    bytes = good;
    // The offset stored in the chunk counts from the start of the file, so it can be used directly
    // as the place to patch. A count of 0x40000000 words is 2^32 bytes, which wraps to 0 in 32
    // bits and would pass a check made on the product.
    Form_Write32(bytes, Form_Read32(bytes, dbgi + 4), 0x40000000);
    ASSERT_TRUE(LoadDebugInfo(bytes));
    EXPECT_TRUE(LineWords(0).empty());

    // A chunk size past the file ends the walk.
    bytes = good;
    Form_Write32(bytes, dbgi - 4, 0xFFFFFFF0);
    ASSERT_TRUE(LoadDebugInfo(bytes));
    EXPECT_TRUE(LineWords(0).empty());
    // The source is lost as well, because its chunk comes after the damaged one and the walk never
    // reaches it.
    EXPECT_EQ(DebugInfo_SourceText(0), nullptr);
}

// ---- Ini files and "options.ini" ------------------------------------------------------------------

TEST(IniFile, ReadsKeysAsTheParserDefines) {
    struct Case {
        const char* what;
        const char* text;
        const char* section;
        const char* key;
        const char* value;  // null: the key is absent
    };
    // The parser does not work strictly line by line. A key name runs up to the next "=", so "ab"
    // followed by "cd=1" gives one key whose name contains the line break. An empty value after
    // "=" drops the key, while a quoted empty value keeps it. Where names repeat, the last one is
    // found. A section header without its bracket stops the parse, but sections already read
    // remain.
    const Case kCases[] = {
        {"trailing comment and blanks", "[s]\nname = some value   ; note\n", "s", "name", "some value"},
        {"quoted value keeps blanks and ;", "[s]\nq=\"  a;b  \" trailing\n", "s", "q", "  a;b  "},
        {"apostrophes quote too", "[s]\nq='x' # c\n", "s", "q", "x"},
        {"unclosed quote runs to the line end", "[s]\nq=\"abc\r\nr=1\r\n", "s", "q", "abc"},
        {"empty quoted value", "[s]\ne=\"\"\n", "s", "e", ""},
        {"value on the next line drops the key", "[s]\r\nname=\r\nnext=1\r\n", "s", "name", nullptr},
        {"the line after it is read", "[s]\r\nname=\r\nnext=1\r\n", "s", "next", "1"},
        {"only a comment after =", "[s]\nk= ; note\n", "s", "k", nullptr},
        {"keys before the first section are ignored", "k=1\n[s]\n", "s", "k", nullptr},
        {"LF comment line keeps the next key whole", "[s]\n; c\nkey=v\n", "s", "key", "v"},
        {"CR LF comment line too", "[s]\r\n# c\r\nkey=v\r\n", "s", "key", "v"},
        {"names are case-sensitive", "[Sec]\nk=1\n[sec]\nk=2\n", "Sec", "k", "1"},
        {"a repeated section: the last is found", "[s]\nk=1\n[s]\nk=2\n", "s", "k", "2"},
        {"a repeated key: the last is found", "[s]\nk=1\nk=2\n", "s", "k", "2"},
        {"a byte-order mark is not in the name", "\xEF\xBB\xBF[s]\nk=1\n", "s", "k", "1"},
        {"a section without ] ends the parse", "[s]\nk=1\n[t\nj=2\n", "s", "k", "1"},
        {"no ] at all: no sections", "[s\nk=1\n", "s", "k", nullptr},
        {"a line without = joins the next", "[s]\nab\ncd=1\n", "s", "ab\ncd", "1"},
        {"value at the end of the text", "[s]\nk=v", "s", "k", "v"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        CIniFile ini;
        // Opening succeeds for every text here, even one without a usable section; what went wrong
        // shows only in the lookup.
        ASSERT_TRUE(ini.OpenFromString(c.text));
        const IniKey* key = ini.FindKey(c.section, c.key);
        // An absent key is a null pointer, which differs from a key with an empty value.
        if (c.value) {
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(key->value, c.value);
        } else {
            EXPECT_EQ(key, nullptr);
        }
    }
}

TEST(IniFile, ReadsNumbersByTheAtoiRules) {
    CIniFile ini;
    // The default 5 is used only when the key is absent: "abc" is present and reads as 0. "12abc"
    // stops at the first non-digit, and 99999999999 is held at the largest 32-bit integer.
    ini.OpenFromString("[n]\na=12abc\nb=abc\nc=  -7\nd=99999999999\n");
    EXPECT_EQ(ini.ReadInt("n", "a", 5), 12);
    EXPECT_EQ(ini.ReadInt("n", "b", 5), 0);
    EXPECT_EQ(ini.ReadInt("n", "c", 5), -7);
    EXPECT_EQ(ini.ReadInt("n", "d", 5), 2147483647);
    EXPECT_EQ(ini.ReadInt("n", "absent", 5), 5);
    EXPECT_STREQ(ini.ReadString("n", "absent", "dflt"), "dflt");
    // The caller's default comes back as given, even when it is null.
    EXPECT_STREQ(ini.ReadString("absent", "a", nullptr), nullptr);
}

TEST_F(Options, OptionsFileDefaultSectionOverridesOnlyItsKeys) {
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "options_test_options.ini";
    {
        // Binary mode keeps the CR LF pairs and the NUL byte as written. The inner scope closes
        // the stream, so the whole file is on disk before it is read.
        std::ofstream out(path, std::ios::binary);
        out << "\xEF\xBB\xBF[Windows]\r\nDebug=1\r\n[DEFAULT]\r\nOrientPortrait=1\r\nOrientLandscape=False\r\n"
               "OrientPortraitFlipped=True\r\nDebug=0\r\nTrace=2\r\n";
        // The length is explicit because a NUL would end the text for the << operator: NUL, x, =,
        // 1, CR and LF make 6 bytes.
        out.write("\0x=1\r\n", 6);  // a NUL byte is just a byte of a key
    }
    // Both are turned off first, so that finding them on can only come from the file.
    GameOptions.orientPortrait = false;
    GameOptions.orientPortraitFlipped = false;
    // The file stands in the game's folder, which the bundle is.
    static std::string folder;
    // The hooks are lambdas without captures, which can reach this string only because it is
    // static.
    folder = path.parent_path().string() + "/";
    SaveArea_Hooks.gameFolder = [] { return folder; };
    SaveArea_Hooks.bundleFolder = [] { return folder; };
    CIniFile ini(path.string().c_str(), true);
    // The constructor has already parsed the file, so the hooks can be restored and the file
    // removed before the settings are applied.
    SaveArea_Hooks = SaveAreaHooks{};
    std::filesystem::remove(path);
    // Both "1" and "True" switch an option on, "False" switches it off, and Trace=2 counts as on.
    Options_ApplyDefaultSection(&ini);
    EXPECT_TRUE(GameOptions.orientPortrait);
    EXPECT_TRUE(GameOptions.orientPortraitFlipped);
    EXPECT_FALSE(GameOptions.orientLandscape);
    EXPECT_TRUE(GameOptions.orientLandscapeFlipped);  // absent: as it was
    EXPECT_FALSE(GameOptions.debugMode);              // 0, and the "Windows" section is not "DEFAULT"
    EXPECT_TRUE(VM_Switches.trace);

    // A missing file is an empty ini file.
    CIniFile missing("/nonexistent/options.ini", true);
    EXPECT_EQ(missing.sections, nullptr);
    Options_ApplyDefaultSection(&missing);
    // Applying an empty file changes nothing, so the switch turned on by the first file is still
    // on.
    EXPECT_TRUE(VM_Switches.trace);
}

}  // namespace
