// tests/tools/formwriter_test.cpp: the container writer's bytes, read back by hand.
#include "tools/packer/formwriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The tags an empty game must produce, in file order. The walk in the first test compares both
// position and number against this table, so a chunk that is added, dropped or moved in the
// default output needs a change here. CODE is absent because an empty game has no such chunk,
// while the test that fills `codes` does find one.
constexpr const char* kChunkOrder[] = {"GEN8", "OPTN", "LANG", "EXTN", "SOND", "AGRP", "SPRT",
                                       "BGND", "PATH", "SCPT", "GLOB", "SHDR", "FONT", "TMLN",
                                       "OBJT", "ROOM", "DAFL", "TPAG", "STRG", "TXTR", "AUDO"};

// A built container with the hand-reading helpers the tests share.
struct Built {
    // Bytes and layout come from the same Build call and belong together: the layout's offsets are
    // positions in exactly these bytes.
    std::vector<uint8_t> bytes;
    FormLayout layout;

    explicit Built(const FormWriter& game) { bytes = game.Build(&layout); }
    explicit Built(const FormDebugInfo& info) { bytes = info.Build(&layout); }

    uint32_t Chunk(const char* tag) const {
        const FormChunkSpan* span = FormLayout_Find(layout, tag);
        // A missing chunk is recorded as a failure without leaving the function, since gtest's
        // ASSERT macros need a void return type. The caller then goes on with offset 0 and reads
        // from the container's start, so further mismatches may follow the first message.
        EXPECT_NE(span, nullptr) << tag;
        return span != nullptr ? span->dataOffset : 0;
    }
    uint32_t U32(uint32_t at) const { return Form_Read32(bytes, at); }
    int32_t S32(uint32_t at) const { return int32_t(U32(at)); }
    // Reinterprets the stored word through memcpy, which keeps the bits as they are and avoids
    // reading an integer through a float pointer.
    float F32(uint32_t at) const {
        const uint32_t bits = U32(at);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // The text whose offset is the word at `at`.
    std::string_view Text(uint32_t at) const { return Form_TextAt(bytes, U32(at)); }
    // Offset of entry i of a resource chunk.
    uint32_t Entry(const char* tag, uint32_t i) const { return U32(Chunk(tag) + 4 + 4 * i); }
};

// Checks the container from two sides: the chunk headers found by stepping through the bytes, and
// the layout that Build reported. Both must agree with kChunkOrder.
TEST(FormWriter, EmptyGameHasEveryChunkInOrderBackToBack) {
    const Built c{FormWriter{}};
    // The tag and size of the outer container take eight bytes, so the reads below need at least
    // that many.
    ASSERT_GE(c.bytes.size(), 8u);
    EXPECT_EQ(std::memcmp(c.bytes.data(), "FORM", 4), 0);
    // The outer size word leaves out its own eight-byte header, hence the 8 added before comparing
    // with the whole length.
    EXPECT_EQ(c.U32(4) + 8, c.bytes.size());

    // Walk the chunks the way the loader does, and compare with the reported layout.
    uint32_t at = 8;
    size_t i = 0;
    while (at < c.bytes.size()) {
        // Stops the test before the table is read past its end, should the container hold more
        // chunks than expected.
        ASSERT_LT(i, std::size(kChunkOrder));
        SCOPED_TRACE(kChunkOrder[i]);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&c.bytes[at]), 4), kChunkOrder[i]);
        const uint32_t size = c.U32(at + 4);
        EXPECT_EQ(size % 4, 0u);
        ASSERT_LT(i, c.layout.chunks.size());
        EXPECT_EQ(c.layout.chunks[i].tag, kChunkOrder[i]);
        EXPECT_EQ(c.layout.chunks[i].dataOffset, at + 8);
        EXPECT_EQ(c.layout.chunks[i].size, size);
        // The size word covers the data alone. A chunk holding just a count has size 4, so the
        // next one starts 12 bytes after its tag.
        at += 8 + size;
        ++i;
    }
    // The last step has to land exactly on the end. A wrong size in the final chunk would
    // overshoot, and the index check after this catches chunks missing from the tail.
    EXPECT_EQ(at, c.bytes.size());
    EXPECT_EQ(i, std::size(kChunkOrder));

    // Kinds with nothing in them: a resource list of count 0; DAFL of size 0.
    for (const char* tag : {"EXTN", "SOND", "AGRP", "SPRT", "BGND", "PATH", "SCPT", "GLOB", "SHDR", "FONT",
                            "TMLN", "OBJT", "ROOM", "TPAG", "TXTR", "AUDO"}) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(FormLayout_Find(c.layout, tag)->size, 4u);
        EXPECT_EQ(c.U32(c.Chunk(tag)), 0u);
    }
    EXPECT_EQ(FormLayout_Find(c.layout, "DAFL")->size, 0u);
    // Looking up a tag that is not in the layout gives null, which is what the Chunk helper relies
    // on.
    EXPECT_EQ(FormLayout_Find(c.layout, "ABCD"), nullptr);
}

TEST(FormWriter, HeaderFieldsAndTextsOfTheCurrentVersion) {
    FormWriter game;
    game.header.formatVersion = 16;
    game.header.configName = "Default";
    game.header.projectName = "mincery";
    game.header.gameId = 4242;
    game.header.majorVersion = 2;
    game.header.windowWidth = 1920;
    game.header.windowHeight = 1080;
    game.header.infoFlags = 0x8e8;
    // One bit in each half, so that swapping the two stored words would be noticed: the low word 4
    // is expected at 112 and the high word 0x02000000 at 116.
    game.header.featureBits = 0x0200000000000004ull;
    game.header.steamAppId = 77;
    game.header.roomOrder = {3, 1, 2};
    game.header.gameSpeed = 30.0f;
    const Built c{game};
    const uint32_t h = c.Chunk("GEN8");

    // The first two fields are single bytes rather than words, and the format version is the
    // second of them.
    EXPECT_EQ(c.bytes[h + 0], 1);
    EXPECT_EQ(c.bytes[h + 1], 16);
    EXPECT_EQ(c.Text(h + 8), "Default");
    // A text is stored after its byte length.
    EXPECT_EQ(c.U32(c.U32(h + 8) - 4), 7u);
    // Not set above, so this pins the default value.
    EXPECT_EQ(c.S32(h + 12), 100000);
    EXPECT_EQ(c.S32(h + 20), 4242);
    EXPECT_EQ(c.Text(h + 40), "mincery");
    EXPECT_EQ(c.S32(h + 44), 2);
    EXPECT_EQ(c.S32(h + 60), 1920);
    EXPECT_EQ(c.S32(h + 64), 1080);
    EXPECT_EQ(c.U32(h + 68), 0x8e8u);
    EXPECT_EQ(c.U32(h + 112), 4u);
    EXPECT_EQ(c.U32(h + 116), 0x02000000u);
    EXPECT_EQ(c.S32(h + 120), 77);
    EXPECT_EQ(c.U32(h + 128), 3u);
    EXPECT_EQ(c.S32(h + 132), 3);
    EXPECT_EQ(c.S32(h + 140), 2);
    // Version-2 data of version 14 and above: ten words, then the game speed.
    EXPECT_EQ(c.F32(h + 144 + 40), 30.0f);
    // The room order starts at 128 with its count, and three rooms fill 132 to 143. From 144 on
    // come 40 bytes of further words and the 4 bytes of game speed, 188 in total.
    EXPECT_EQ(FormLayout_Find(c.layout, "GEN8")->size, 144u + 44u);
}

// Later format versions put more fields in front of the room order, so its position tells how long
// the fixed part is. The order holds a single room, which makes the expected chunk size the
// position plus eight bytes: one count and one index.
TEST(FormWriter, HeaderRoomOrderMovesWithTheFormatVersion) {
    struct Case {
        uint8_t version;
        uint32_t roomOrderAt;
    };
    // Versions 8 and 9 share a position. Elsewhere the list moves, for example by 4 bytes from 9
    // to 10 and by 8 from 10 to 11.
    constexpr Case kCases[] = {{7, 36}, {8, 100}, {9, 100}, {10, 104}, {11, 112}, {12, 120}, {13, 124}, {14, 128}};
    for (const Case& k : kCases) {
        SCOPED_TRACE(int(k.version));
        FormWriter game;
        game.header.formatVersion = k.version;
        game.header.windowWidth = 640;
        game.header.roomOrder = {5};
        const Built c{game};
        const uint32_t h = c.Chunk("GEN8");
        EXPECT_EQ(c.bytes[h + 1], k.version);
        EXPECT_EQ(c.U32(h + k.roomOrderAt), 1u);
        EXPECT_EQ(c.S32(h + k.roomOrderAt + 4), 5);
        // No game speed outside version-2 mode.
        EXPECT_EQ(FormLayout_Find(c.layout, "GEN8")->size, k.roomOrderAt + 8);
        // At version 7 the chunk is 36 + 8 = 44 bytes long, so offset 60 would already lie in a
        // later chunk.
        if (k.version >= 8) {
            EXPECT_EQ(c.S32(h + 60), 640);
        }
    }

    FormWriter older;
    older.header.tag = FormHeaderTag::GEN7;
    const Built c{older};
    // The header tag changes the name of the first chunk, which still comes first in the layout.
    EXPECT_EQ(c.layout.chunks[0].tag, "GEN7");
}

// The newer form packs the options into a bit word. The texts and numbers after it stand at fixed
// offsets, and the constants close the chunk as pairs of name and value.
TEST(FormWriter, NewerOptionsFieldOffsetsAndConstants) {
    FormWriter game;
    game.options.bits = kFormOptionNewAudio | kFormOptionShowCursor | kFormOptionAbortOnError;
    game.options.windowColour = 0x112233;
    game.options.colourDepthCode = 2;
    game.options.resolutionCode = 3;
    game.options.frequencyCode = 4;
    game.options.keptText52 = "kept";
    game.options.constants = {{"@@SleepMargin", "5"}, {"VersionMajor", "2"}};
    const Built c{game};
    const uint32_t o = c.Chunk("OPTN");

    // A negative first word marks the newer form. The older form begins with a 0 or 1 option word,
    // so the sign alone tells them apart.
    EXPECT_LT(c.S32(o + 0), 0);
    EXPECT_EQ(c.U32(o + 4), 2u);
    EXPECT_EQ(c.U32(o + 8), 0x200014u);
    EXPECT_EQ(c.S32(o + 16), 100);
    EXPECT_EQ(c.U32(o + 20), 0x112233u);
    EXPECT_EQ(c.S32(o + 24), 2);
    EXPECT_EQ(c.S32(o + 28), 3);
    EXPECT_EQ(c.S32(o + 32), 4);
    EXPECT_EQ(c.Text(o + 52), "kept");
    EXPECT_EQ(c.U32(o + 56), 255u);
    EXPECT_EQ(c.U32(o + 60), 2u);
    EXPECT_EQ(c.Text(o + 64), "@@SleepMargin");
    EXPECT_EQ(c.Text(o + 68), "5");
    EXPECT_EQ(c.Text(o + 72), "VersionMajor");
    EXPECT_EQ(c.Text(o + 76), "2");
    // Constants start at 64 and take eight bytes each, so two of them end at 64 + 16 = 80.
    EXPECT_EQ(FormLayout_Find(c.layout, "OPTN")->size, 80u);
}

TEST(FormWriter, OlderOptionsKeepOneWordPerOption) {
    FormWriter game;
    game.options.olderForm = true;
    // Four bits are set but three words are expected, as the final loop shows. The bit written as
    // a plain number is the one read back at 136.
    game.options.bits = kFormOptionFullScreen | kFormOptionFreezeInactive | 0x800000 | kFormOptionCollisionTree;
    game.options.windowColour = 0xabcdef;
    game.options.resolutionCode = 5;
    game.options.constants = {{"A", "1"}};
    const Built c{game};
    const uint32_t o = c.Chunk("OPTN");

    EXPECT_EQ(c.U32(o + 0), 1u);   // full screen, and not negative: the older form
    EXPECT_EQ(c.U32(o + 16), 0u);  // show cursor not asked for
    EXPECT_EQ(c.U32(o + 88), 1u);  // freeze while inactive
    EXPECT_EQ(c.U32(o + 136), 1u);
    EXPECT_EQ(c.S32(o + 20), 100);
    EXPECT_EQ(c.U32(o + 32), 0xabcdefu);
    EXPECT_EQ(c.S32(o + 44), 5);
    EXPECT_EQ(c.U32(o + 104), 0u);  // no kept text
    EXPECT_EQ(c.U32(o + 112), 255u);
    EXPECT_EQ(c.U32(o + 140), 1u);
    EXPECT_EQ(c.Text(o + 144), "A");
    EXPECT_EQ(c.Text(o + 148), "1");
    // The collision-tree bit has no word: only the words of set bits are 1.
    uint32_t setWords = 0;
    // Stops before 140, where the constant count is also 1 and would be counted as a fourth
    // option. The colour, 100, 5 and 255 in between cannot match, so full screen, freeze and the
    // word at 136 remain.
    for (uint32_t at = 0; at < 140; at += 4) setWords += c.U32(o + at) == 1 ? 1 : 0;
    EXPECT_EQ(setWords, 3u);
}

// Language records have no offset list. Their length follows from the number of keys, so a reader
// needs the counts before it can step from one language to the next.
TEST(FormWriter, LanguagesKeysThenRecords) {
    FormWriter game;
    game.languages.keys = {"hello", "bye"};
    game.languages.languages = {{"English", "GB", {"Hello", "Bye"}}, {"Deutsch", "DE", {"Hallo", "Tschüss"}}};
    const Built c{game};
    const uint32_t l = c.Chunk("LANG");

    EXPECT_EQ(c.U32(l + 4), 2u);
    EXPECT_EQ(c.U32(l + 8), 2u);
    EXPECT_EQ(c.Text(l + 12), "hello");
    EXPECT_EQ(c.Text(l + 16), "bye");
    EXPECT_EQ(c.Text(l + 20), "English");
    EXPECT_EQ(c.Text(l + 24), "GB");
    EXPECT_EQ(c.Text(l + 32), "Bye");
    // A record is a name, a region and one text per key: with two keys that is four words, so the
    // second language starts 16 bytes after the first at 20.
    EXPECT_EQ(c.Text(l + 36), "Deutsch");
    EXPECT_EQ(c.Text(l + 48), "Tschüss");
    // Three leading words, two keys and two records of 16 bytes: 12 + 8 + 32 = 52.
    EXPECT_EQ(FormLayout_Find(c.layout, "LANG")->size, 52u);
}

TEST(FormWriter, ScriptsKeepEmptySlotsAndGlobalsKeepTheirOrder) {
    FormWriter game;
    game.scripts = {FormScript{"scr_rules", 7}, std::nullopt, FormScript{"scr_text", 9}};
    game.globalInitCodes = {12, 4};
    const Built c{game};

    // The count includes the empty slot. Script indices are positions in this list, so leaving the
    // slot out would shift scr_text from 2 to 1.
    EXPECT_EQ(c.U32(c.Chunk("SCPT")), 3u);
    EXPECT_EQ(c.Entry("SCPT", 1), 0u);
    const uint32_t first = c.Entry("SCPT", 0);
    EXPECT_EQ(first, c.Chunk("SCPT") + 16);  // entries follow the offset list
    EXPECT_EQ(c.Text(first), "scr_rules");
    EXPECT_EQ(c.U32(first + 4), 7u);
    EXPECT_EQ(c.Text(c.Entry("SCPT", 2)), "scr_text");
    EXPECT_EQ(c.U32(c.Entry("SCPT", 2) + 4), 9u);

    // Unlike the resource lists, this one holds the code indices themselves behind its count, and
    // they stay in the given order instead of being sorted.
    const uint32_t g = c.Chunk("GLOB");
    EXPECT_EQ(c.U32(g), 2u);
    EXPECT_EQ(c.U32(g + 4), 12u);
    EXPECT_EQ(c.U32(g + 8), 4u);
}

// The shared object for the entry tests. Its two physics points add 16 bytes ahead of the events,
// and the three events are given as type, number and code with the types out of order, so the
// writer has to group them.
FormObject ObjectWithEvents() {
    FormObject object;
    object.name = "obj_dish";
    object.sprite = 4;
    object.solid = true;
    object.depth = -10;
    object.persistent = true;
    object.parent = 2;
    object.mask = 6;
    object.physics.enabled = true;
    object.physics.shape = 2;
    object.physics.density = 0.5f;
    object.physics.friction = 0.75f;
    object.physics.points = {{1, 2}, {3, 4}};
    object.events = {{3, 0, 21}, {2, 2, 22}, {3, 2, 23}};
    return object;
}

// The event lists of an entry whose event-type count stands at `at`.
void ExpectEventLists(const Built& c, uint32_t at) {
    // This ASSERT leaves the helper alone, not the test that called it, because gtest's fatal
    // checks return from the function they stand in.
    ASSERT_EQ(c.U32(at), 15u);
    auto list = [&](uint32_t type) { return c.U32(at + 4 + 4 * type); };
    // A type without events still has a valid offset, leading to a list with count 0. The first
    // and last types are checked for this.
    EXPECT_EQ(c.U32(list(0)), 0u);
    EXPECT_EQ(c.U32(list(14)), 0u);
    ASSERT_EQ(c.U32(list(2)), 1u);
    ASSERT_EQ(c.U32(list(3)), 2u);
    struct Expected {
        uint32_t type, slot, number, code;
    };
    // Slots count within a type: the events of type 3 become slots 0 and 1 although one of type 2
    // was given between them.
    for (const Expected& e : {Expected{2, 0, 2, 22}, Expected{3, 0, 0, 21}, Expected{3, 1, 2, 23}}) {
        const uint32_t entry = c.U32(list(e.type) + 4 + 4 * e.slot);
        EXPECT_EQ(c.U32(entry), e.number);
        EXPECT_EQ(c.U32(entry + 4), 1u);  // one action
        // Two steps lead to the code: the word at 8 of the event entry gives the action's offset,
        // and the code index is at 32 inside that action.
        EXPECT_EQ(c.U32(c.U32(entry + 8) + 32), e.code);
    }
}

TEST(FormWriter, ObjectEntryFieldsPhysicsAndEvents) {
    FormWriter game;
    game.objects = {std::nullopt, ObjectWithEvents()};
    const Built c{game};

    EXPECT_EQ(c.U32(c.Chunk("OBJT")), 2u);
    EXPECT_EQ(c.Entry("OBJT", 0), 0u);
    const uint32_t e = c.Entry("OBJT", 1);
    EXPECT_EQ(c.Text(e), "obj_dish");
    EXPECT_EQ(c.S32(e + 4), 4);
    EXPECT_EQ(c.U32(e + 8), 1u);  // visible
    EXPECT_EQ(c.U32(e + 12), 1u);  // solid
    EXPECT_EQ(c.S32(e + 16), -10);
    EXPECT_EQ(c.U32(e + 20), 1u);
    EXPECT_EQ(c.S32(e + 24), 2);
    EXPECT_EQ(c.S32(e + 28), 6);
    EXPECT_EQ(c.U32(e + 32), 1u);  // physics enabled
    EXPECT_EQ(c.S32(e + 40), 2);
    EXPECT_EQ(c.F32(e + 44), 0.5f);
    EXPECT_EQ(c.U32(e + 64), 2u);  // point count
    EXPECT_EQ(c.F32(e + 68), 0.75f);
    EXPECT_EQ(c.U32(e + 72), 1u);  // awake
    EXPECT_EQ(c.F32(e + 80), 1.0f);
    EXPECT_EQ(c.F32(e + 92), 4.0f);
    // Twelve physics words from 32 to 79 and two points of eight bytes put the event-type count at
    // 96.
    ExpectEventLists(c, e + 96);
}

TEST(FormWriter, ObjectEntryShrinksWithOlderDataVersions) {
    struct Case {
        uint8_t version;
        uint32_t eventTypeCountAt;
    };
    // Up to 5 no physics; up to 8 no friction, awake and kinematic.
    constexpr Case kCases[] = {{5, 32}, {8, 32 + 36 + 16}, {9, 32 + 48 + 16}};
    for (const Case& k : kCases) {
        SCOPED_TRACE(int(k.version));
        FormWriter game;
        game.header.formatVersion = k.version;
        game.objects = {ObjectWithEvents()};
        const Built c{game};
        ExpectEventLists(c, c.Entry("OBJT", 0) + k.eventTypeCountAt);
    }
}

TEST(FormWriter, PageEntriesAndTexturePages) {
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1, 2, 3};
    FormWriter game;
    game.texturePages = {{1, 0, png}, {0, 9, {0x89, 'P'}}};
    // The first entry counts from 1 to 10 so that swapped fields cannot go unnoticed. The second
    // ends in -1, which tests the sign of the last field.
    game.pageEntries = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1}, {0, 0, 16, 16, 0, 0, 16, 16, 16, 16, -1}};
    const Built c{game};

    const uint32_t t = c.Chunk("TPAG");
    EXPECT_EQ(c.U32(t), 2u);
    const uint32_t first = c.Entry("TPAG", 0);
    EXPECT_EQ(first, t + 12);
    EXPECT_EQ(c.Entry("TPAG", 1), first + 22);  // entries are 22 bytes, back to back
    for (uint16_t i = 0; i < 10; ++i) EXPECT_EQ(Form_Read16(c.bytes, first + 2 * i), i + 1);
    EXPECT_EQ(Form_Read16(c.bytes, first + 20), 1);
    // The field is 16 bits wide, so the value must be narrowed to a signed 16-bit type to come
    // back as -1 instead of 65535.
    EXPECT_EQ(int16_t(Form_Read16(c.bytes, first + 22 + 20)), -1);
    EXPECT_EQ(FormLayout_Find(c.layout, "TPAG")->size, 12u + 44u);

    // Outside version-2 mode a TXTR entry is {flags; image}.
    uint32_t image = c.U32(c.Entry("TXTR", 0) + 4);
    EXPECT_EQ(c.U32(c.Entry("TXTR", 0)), 1u);
    EXPECT_EQ(c.Entry("TXTR", 1), c.Entry("TXTR", 0) + 8);
    EXPECT_EQ(image % 4, 0u);
    // The entry carries no image length, so the comparison takes as many bytes as the source image
    // has.
    EXPECT_EQ(std::vector<uint8_t>(c.bytes.begin() + image, c.bytes.begin() + image + png.size()), png);

    // In version-2 mode it is {flags; page value; image}.
    game.header.majorVersion = 2;
    // Building takes the writer as const, so the same game can be built again after one header
    // field changes, and the two results differ through that field.
    const Built v2{game};
    EXPECT_EQ(v2.Entry("TXTR", 1), v2.Entry("TXTR", 0) + 12);
    EXPECT_EQ(v2.U32(v2.Entry("TXTR", 1) + 4), 9u);
    image = v2.U32(v2.Entry("TXTR", 0) + 8);
    EXPECT_EQ(std::vector<uint8_t>(v2.bytes.begin() + image, v2.bytes.begin() + image + png.size()), png);
}

// A stored text is a length word, its characters and a closing zero. The string table refers to
// the length word, while other chunks refer to the first character four bytes later.
TEST(FormWriter, StringTablePointsAtLengthWordsAndTextsAreStoredOnce) {
    FormWriter game;
    game.header.configName = "shared";
    game.scripts = {FormScript{"shared", 0}};
    game.stringTable = {"hello", "", "shared"};
    const Built c{game};
    const uint32_t s = c.Chunk("STRG");
    const FormChunkSpan* strg = FormLayout_Find(c.layout, "STRG");

    EXPECT_EQ(c.U32(s), 3u);
    const uint32_t hello = c.U32(s + 4);
    EXPECT_EQ(c.U32(hello), 5u);
    EXPECT_EQ(Form_TextAt(c.bytes, hello + 4), "hello");
    // An empty text still has a record of its own: length 0, followed directly by the zero byte.
    EXPECT_EQ(c.U32(c.U32(s + 8)), 0u);
    EXPECT_EQ(c.bytes[c.U32(s + 8) + 4], 0);
    // One copy of "shared", inside the STRG chunk, for the header, the script and the table.
    const uint32_t shared = c.U32(c.Chunk("GEN8") + 8);
    EXPECT_EQ(c.U32(c.Entry("SCPT", 0)), shared);
    // The table's offset plus 4 has to equal the offset held by the header and the script, which
    // shows that all three reach the same copy.
    EXPECT_EQ(c.U32(s + 12) + 4, shared);
    EXPECT_GT(shared, strg->dataOffset);
    EXPECT_LT(shared, strg->dataOffset + strg->size);
}

TEST(FormWriter, OneFieldCanBeChangedAfterBuilding) {
    FormLayout layout;
    std::vector<uint8_t> bytes = FormWriter{}.Build(&layout);
    // Patching a built container in place works through the layout, because overwriting a word
    // moves nothing and the other offsets stay valid.
    const uint32_t formNumberAt = FormLayout_Find(layout, "OPTN")->dataOffset + 4;
    ASSERT_EQ(Form_Read32(bytes, formNumberAt), 2u);
    Form_Write32(bytes, formNumberAt, 3);
    EXPECT_EQ(Form_Read32(bytes, formNumberAt), 3u);
    // An unknown chunk for a bad-input case: rename the empty DAFL chunk in place.
    const uint32_t daflTag = FormLayout_Find(layout, "DAFL")->dataOffset - 8;
    for (uint32_t i = 0; i < 4; ++i) Form_Write8(bytes, daflTag + i, uint8_t("ABCD"[i]));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[daflTag]), 4), "ABCD");
}

// The debug container uses the same outer frame and offset lists, but its SCPT entries lead to
// source text instead of a name and a code index.
TEST(FormDebugInfo, LineTablesSourcesAndInstanceTexts) {
    FormDebugInfo info;
    info.lineTables = {std::vector<uint32_t>{10, 20, 30}, std::nullopt};
    info.sources = {std::nullopt, std::string("x = 1;")};
    info.instanceTexts = {"inst_a", "inst_b"};
    const Built c{info};

    EXPECT_EQ(std::memcmp(c.bytes.data(), "FORM", 4), 0);
    EXPECT_EQ(c.U32(4) + 8, c.bytes.size());
    ASSERT_EQ(c.layout.chunks.size(), 4u);
    EXPECT_EQ(c.layout.chunks[0].tag, "DBGI");

    EXPECT_EQ(c.U32(c.Chunk("DBGI")), 2u);
    // A line table is a count followed by its values, so with three lines the last one, 30, is at
    // 4 + 2 * 4 = 12.
    const uint32_t lines = c.Entry("DBGI", 0);
    EXPECT_EQ(c.U32(lines), 3u);
    EXPECT_EQ(c.U32(lines + 12), 30u);
    EXPECT_EQ(c.Entry("DBGI", 1), 0u);

    EXPECT_EQ(c.Entry("SCPT", 0), 0u);
    EXPECT_EQ(c.Text(c.Entry("SCPT", 1)), "x = 1;");
    EXPECT_EQ(c.U32(c.Chunk("INST")), 2u);
    EXPECT_EQ(c.Text(c.Entry("INST", 1)), "inst_b");
}

}  // namespace

namespace {

// A code joining another's block: its bytes follow the owner's, and both entries name the whole
// block, each with its own start.
TEST(FormWriter, ACodeThatJoinsAnotherBlockStartsInsideIt) {
    FormWriter game;
    FormCode owner, joiner, alone;
    owner.name = "owner";
    owner.bytecode = {1, 0, 0, 0, 2, 0, 0, 0};
    joiner.name = "joiner";
    joiner.bytecode = {3, 0, 0, 0};
    // Refers to a position in `codes`, so it depends on the order of the assignment below, where
    // the owner comes third.
    joiner.joinsBlockOf = 2;  // a later code may be the owner
    alone.name = "alone";
    alone.bytecode = {4, 0, 0, 0};
    game.codes = {alone, joiner, owner};
    const Built c{game};

    struct Expected {
        uint32_t index, length, start;
        std::vector<uint8_t> firstBytes;
    };
    // The owner's 8 bytes and the joiner's 4 make a block of 12. Both entries report that length
    // and lead to the same first byte, and the start, 0 or 8, is what tells them apart.
    for (const Expected& e : {Expected{0, 4, 0, {4}}, Expected{1, 12, 8, {1, 0, 0, 0, 2, 0, 0, 0, 3}},
                              Expected{2, 12, 0, {1, 0, 0, 0, 2, 0, 0, 0, 3}}}) {
        SCOPED_TRACE(e.index);
        const uint32_t entry = c.Entry("CODE", e.index);
        EXPECT_EQ(c.U32(entry + 4), e.length);
        // The stored offset is signed and relative to the word that holds it, not to the
        // container's start. Adding in 64 bits keeps a negative offset from wrapping before the
        // result is narrowed.
        const uint32_t block = uint32_t(int64_t(entry + 12) + c.S32(entry + 12));
        EXPECT_EQ(c.U32(entry + 16), e.start);
        EXPECT_EQ(std::vector<uint8_t>(c.bytes.begin() + block, c.bytes.begin() + block + e.firstBytes.size()), e.firstBytes);
    }
}

}  // namespace
