// tests/game/packgame_test.cpp: the manifest reader's sounds and refusals, and the shelf packer's pages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/packer/embed_source.h"
#include "tools/packer/game_manifest.h"
#include "tools/packer/png_encode.h"
#include "tools/packer/texture_packer.h"

namespace {

// A folder of its own per process, holding a 4 x 2 strip of two frames: left half red, right half blue.
class PackGame : public ::testing::Test {
protected:
    // Tests run in one process share the folder; mkdir -p accepts an existing one and the files
    // are simply written again.
    void SetUp() override {
        dir_ = ::testing::TempDir() + "packgame_" + std::to_string(getpid());
        ASSERT_EQ(std::system(("mkdir -p " + dir_).c_str()), 0);
        std::vector<uint8_t> pixels;
        // Columns 0 and 1 are red, 2 and 3 blue, so a cut into two frames gives two plain 2 x 2
        // pictures.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) pixels.insert(pixels.end(), {uint8_t(x < 2 ? 255 : 0), 0, uint8_t(x < 2 ? 0 : 255), 255});
        const std::vector<uint8_t> png = Png_EncodeRGBA(pixels, 4, 2);
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before a test reads it.
        std::ofstream(dir_ + "/strip.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        ASSERT_EQ(std::system(("mkdir -p " + dir_ + "/sub").c_str()), 0);
        // The files hold their own relative name instead of sound, so a test can tell from the
        // bytes which file was read. Two of them share the base name a.wav.
        for (const char* name : {"a.wav", "b.wav", "c.wav", "m.ogg", "sub/a.wav"}) std::ofstream(dir_ + "/" + name) << name;
    }

    // Leaves out the audio output, which only the test of the sounds asks for.
    bool Parse(const std::string& text, FormWriter* game, std::string* why) const {
        return GameManifest_Parse(text, "m.json", dir_, game, why);
    }

    // 6 x 4 and clear but for a red and a green pixel at (3, 2) and (4, 2).
    static RgbaImage TwoPixels() {
        // All bytes start at 0, so the pixels not set below have alpha 0.
        RgbaImage image{6, 4, std::vector<uint8_t>(6 * 4 * 4, 0)};
        for (int x : {3, 4}) {
            // Row 2 starts at pixel 12, so the two pixels are numbers 15 and 16 and start at bytes
            // 60 and 64.
            uint8_t* p = &image.pixels[size_t(2 * 6 + x) * 4];
            p[x == 3 ? 0 : 1] = 255;
            p[3] = 255;
        }
        return image;
    }

    // The first texture page as the game will read it.
    RgbaImage FirstPage(const FormWriter& game) const {
        // The decoder takes a path, so the page's PNG bytes go through a file first. The writer
        // must already hold at least one page.
        const std::string path = dir_ + "/page.png";
        const std::vector<uint8_t>& png = game.texturePages[0].image;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        RgbaImage page;
        std::string why;
        // An ASSERT cannot be used in a function that returns a value, so a failed decoding is
        // only reported here, and the callers check for an empty picture themselves.
        EXPECT_TRUE(Png_DecodeFile(path, &page, &why)) << why;
        return page;
    }

    std::string dir_;
};

TEST_F(PackGame, AManifestBecomesResourcesWithFramesCutFromTheStrip) {
    // The second object names the first as its parent and the sprite by name, and the room places
    // the objects in the opposite order to their declaration. The checks below show the names
    // turned into indexes.
    const std::string manifest = R"({
  "header": {"name": "T", "window": [320, 200]},
  "options": {"newAudio": true},
  "sprites": [{"name": "spr_a", "image": "strip.png", "frames": 2, "origin": [1, 2]}],
  "backgrounds": [{"name": "bck_a", "image": "strip.png"}],
  "scripts": [{"name": "scr_a", "code": 3}],
  "objects": [
    {"name": "obj_p", "events": [{"event": "Mouse", "number": 7, "code": 5}, {"event": "Create", "code": 4}]},
    {"name": "obj_c", "sprite": "spr_a", "parent": "obj_p", "persistent": true}
  ],
  "rooms": [{"name": "rm_a", "width": 64, "height": 48, "speed": 60, "background": "bck_a", "creationCode": 6,
             "instances": [{"object": "obj_c", "x": 5, "y": 6, "scale": 0.2}, {"object": "obj_p", "x": 1, "y": 2}]}]
})";
    FormWriter game;
    std::string why;
    ASSERT_TRUE(Parse(manifest, &game, &why)) << why;
    EXPECT_EQ(game.header.windowWidth, 320);
    EXPECT_NE(game.options.bits & kFormOptionNewAudio, 0u);
    ASSERT_EQ(game.sprites.size(), 1u);
    const FormSprite& s = *game.sprites[0];
    EXPECT_EQ(s.width, 2);
    EXPECT_EQ(s.height, 2);
    EXPECT_EQ(s.xOrigin, 1);
    EXPECT_EQ(s.yOrigin, 2);
    ASSERT_EQ(s.frames.size(), 2u);
    // Entries are numbered in the order sprite frames, then backgrounds: the frames take 0 and 1,
    // which leaves 2 for the background.
    ASSERT_EQ(game.pageEntries.size(), 3u);  // two frames and the background
    EXPECT_EQ(game.backgrounds[0]->entry, 2);
    // The strip is 4 wide and holds 2 frames, so a frame is 4 / 2 = 2 wide.
    EXPECT_EQ(game.pageEntries[size_t(s.frames[1])].width, 2);
    EXPECT_EQ(game.scripts[0]->codeIndex, 3u);
    const FormObject& child = *game.objects[1];
    EXPECT_EQ(child.parent, 0);
    EXPECT_EQ(child.sprite, 0);
    EXPECT_TRUE(child.persistent);
    ASSERT_EQ(game.objects[0]->events.size(), 2u);
    // The event's name becomes a type number, 6 for Mouse. The events keep the manifest's order,
    // so Create with code 4 comes second although it is listed after a mouse event.
    EXPECT_EQ(game.objects[0]->events[0].type, 6u);
    EXPECT_EQ(game.objects[0]->events[0].number, 7u);
    EXPECT_EQ(game.objects[0]->events[1].codeIndex, 4u);
    const FormRoom& room = *game.rooms[0];
    EXPECT_EQ(room.creationCode, 6);
    EXPECT_EQ(room.backgrounds[0].index, 0);
    ASSERT_EQ(room.instances.size(), 2u);
    // The single "scale" key sets the instance's scale, and an instance without the key gets 1.
    EXPECT_FLOAT_EQ(room.instances[0].xScale, 0.2f);
    EXPECT_FLOAT_EQ(room.instances[1].yScale, 1.0f);
    // Placed instances take ids the run-time ones will not reuse.
    EXPECT_GT(room.instances[1].id, room.instances[0].id);
    // The header carries the highest id placed, which is that of the last instance here.
    EXPECT_EQ(game.header.lastInstanceId, room.instances[1].id);
    EXPECT_EQ(game.header.roomOrder, std::vector<int32_t>{0});
    EXPECT_FALSE(game.Build().empty());

    // A pixel size makes a sprite that many times larger, its box with it; the origin is the sprite's.
    FormWriter big;
    // A 2 x 2 frame at pixel size 5 becomes a 10 x 10 sprite. Its box ends at 9 because the right
    // and bottom edges are inclusive, and the origin stays at 5 instead of growing to 25.
    ASSERT_TRUE(Parse(R"({"header": {"name": "T", "window": [320, 200]},
  "sprites": [{"name": "spr_a", "image": "strip.png", "frames": 2, "origin": [5, 5], "pixelSize": 5}],
  "backgrounds": [{"name": "bck_a", "image": "strip.png", "pixelSize": 2}]})",
                      &big, &why)) << why;
    const FormSprite& b = *big.sprites[0];
    EXPECT_EQ(b.width, 10);
    EXPECT_EQ(b.height, 10);
    EXPECT_EQ(b.xOrigin, 5);
    EXPECT_EQ(b.bboxRight, 9);
    EXPECT_EQ(b.bboxBottom, 9);
    // The entry keeps two sizes: width counts the pixels stored on the page, 2, and cropWidth the
    // size they are stretched to, 2 x 5 = 10.
    const FormPageEntry& e = big.pageEntries[size_t(b.frames[1])];
    EXPECT_EQ(e.width, 2);
    EXPECT_EQ(e.cropWidth, 10);
    EXPECT_EQ(e.fullHeight, 10);
    // The background is the whole 4 x 2 strip, so pixel size 2 gives 8 x 4 while the page still
    // stores 4 columns.
    const FormPageEntry& back = big.pageEntries[size_t(big.backgrounds[0]->entry)];
    EXPECT_EQ(back.width, 4);
    EXPECT_EQ(back.cropWidth, 8);
    EXPECT_EQ(back.fullHeight, 4);
}

// Data kept in memory goes to its group in file-name order; streamed files stay beside the container.
TEST_F(PackGame, SoundsTakeTheirGroupsAndTheirDataGoesWhereItsGroupIsRead) {
    // s_c is listed before s_a in the same group, and s_a lies in a subfolder, so neither the
    // manifest's order nor the full path would give the expected order of data: "sub/a.wav" sorts
    // after "c.wav", but "a.wav" before it.
    const std::string manifest = R"({
  "audioGroups": ["audiogroup_default", "ag_sfx", "ag_music"],
  "sounds": [
    {"name": "s_c", "kind": 101, "file": "c.wav", "group": "ag_sfx"},
    {"name": "s_a", "kind": 101, "file": "sub/a.wav", "volume": 0.25, "group": "ag_sfx"},
    {"name": "s_m", "kind": 100, "file": "m.ogg", "volume": 0.5},
    {"name": "s_b", "kind": 101, "file": "b.wav"}
  ]
})";
    FormWriter game;
    GameManifestAudio audio;
    std::string why;
    // The last argument receives the sound data that does not go into the container: the data of
    // the further groups and the list of streamed files.
    ASSERT_TRUE(GameManifest_Parse(manifest, "m.json", dir_, &game, &why, &audio)) << why;
    EXPECT_EQ(game.audioGroups, (std::vector<std::string>{"audiogroup_default", "ag_sfx", "ag_music"}));
    struct Want {
        const char* name;
        int32_t kind;
        const char* type;
        const char* fileName;
        float volume;
        int32_t group;
        int32_t audoIndex;
    };
    // audoIndex is the place within the sound's own group, so s_a and s_b both have 0. The
    // streamed s_m has no data in any group and gets -1. Left-out keys fall back to volume 1 and
    // group 0.
    const Want wants[] = {
        {"s_c", 101, ".wav", "c.wav", 1.0f, 1, 1},
        {"s_a", 101, ".wav", "a.wav", 0.25f, 1, 0},
        {"s_m", 100, ".mp3", "m.ogg", 0.5f, 0, -1},
        {"s_b", 101, ".wav", "b.wav", 1.0f, 0, 0},
    };
    ASSERT_EQ(game.sounds.size(), std::size(wants));
    for (size_t i = 0; i < std::size(wants); ++i) {
        const FormSound& s = *game.sounds[i];
        EXPECT_EQ(s.name, wants[i].name);
        EXPECT_EQ(s.kind, wants[i].kind) << s.name;
        EXPECT_EQ(s.type, wants[i].type) << s.name;
        // Only the base name is kept, so "sub/a.wav" becomes "a.wav".
        EXPECT_EQ(s.fileName, wants[i].fileName) << s.name;
        EXPECT_FLOAT_EQ(s.volume, wants[i].volume) << s.name;
        EXPECT_EQ(s.group, wants[i].group) << s.name;
        EXPECT_EQ(s.audoIndex, wants[i].audoIndex) << s.name;
    }
    // Builds the expected content from a file's name, without the text's closing zero.
    auto bytes = [](const char* text) { return std::vector<uint8_t>(text, text + std::string(text).size()); };
    // The default group's data lies in the container itself, which is why its slot in groupData is
    // empty below.
    EXPECT_EQ(game.audio, std::vector<std::vector<uint8_t>>{bytes("b.wav")});
    ASSERT_EQ(audio.groupData.size(), 3u);
    EXPECT_TRUE(audio.groupData[0].empty());
    // The place in this list must agree with audoIndex above: 0 is the data of s_a and 1 that of
    // s_c.
    EXPECT_EQ(audio.groupData[1], (std::vector<std::vector<uint8_t>>{bytes("sub/a.wav"), bytes("c.wav")}));
    // A group without sounds still has its slot, so a group's number can be used as the index into
    // groupData.
    EXPECT_TRUE(audio.groupData[2].empty());
    ASSERT_EQ(audio.streamed.size(), 1u);
    // The name is the one the file gets beside the container, and the path tells where to copy it
    // from.
    EXPECT_EQ(audio.streamed[0].name, "m.ogg");
    EXPECT_EQ(audio.streamed[0].path, dir_ + "/m.ogg");
}

TEST_F(PackGame, AMalformedManifestIsRefusedWithItsLineAndName) {
    // The text in says need only occur somewhere in the message, so a case can leave out the
    // position or the end where these are not its point.
    struct Case {
        const char* manifest;
        const char* says;
    };
    const Case cases[] = {
        {"{\n\"sprites\": [\n", "m.json: not JSON"},
        {"{\"colours\": []}", "m.json:1: unknown key \"colours\""},
        {"{\n\"sprites\": [\n  {\"name\": \"spr_a\", \"image\": \"missing.png\"}]}",
         "m.json:3: sprite \"spr_a\": cannot read image"},
        {"{\"sprites\": [\n{\"name\": \"spr_a\", \"image\": \"strip.png\", \"frames\": 3}]}",
         "m.json:2: sprite \"spr_a\": the image's width is not a whole number of frames"},
        {"{\"sprites\": [{\"name\": \"spr_a\", \"image\": \"strip.png\", \"frames\": 0}]}", "\"frames\" must be a whole number above 0"},
        {"{\"objects\": [{\"name\": \"o\"},\n {\"name\": \"o\"}]}", "m.json:2: object \"o\": the name is used twice"},
        {"{\"objects\": [\n\n{\"name\": \"o\", \"parent\": \"nobody\"}]}", "m.json:3: object \"o\": unknown parent \"nobody\""},
        {"{\"objects\": [{\"name\": \"o\", \"sprite\": \"spr_none\"}]}", "object \"o\": unknown sprite \"spr_none\""},
        {"{\"objects\": [{\"name\": \"o\", \"events\": [\n{\"event\": \"Wobble\", \"code\": 1}]}]}",
         "m.json:2: object \"o\": unknown event \"Wobble\""},
        {"{\"objects\": [{\"name\": \"o\", \"events\": [{\"event\": \"Step\", \"code\": -1}]}]}", "\"code\" must be a whole number not below 0"},
        {"{\"objects\": [{\"name\": \"o\", \"events\": [{\"event\": \"Step\", \"code\": 1}, {\"event\": \"Step\", \"code\": 2}]}]}",
         "event Step 0 is given twice"},
        {"{\"objects\": [{\"name\": \"o\", \"depth\": \"deep\"}]}", "object \"o\": \"depth\" must be a whole number"},
        {"{\"objects\": [{\"name\": \"o\", \"depth\": 18446744073709551615}]}", "object \"o\": \"depth\" must be a whole number"},
        {"{\"objects\": [{\"name\": \"o\", \"events\": [{\"name\": \"x\", \"event\": \"Step\", \"code\": 1}]}]}",
         "object \"o\": unknown key \"name\" in an event"},
        {"{\"rooms\": [{\"name\": \"r\", \"width\": 10, \"height\": 10}]}", "room \"r\": \"speed\" is missing"},
        {"{\"rooms\": [{\"name\": \"r\", \"width\": 10, \"height\": 10, \"speed\": 30, \"instances\": [\n{\"object\": \"ghost\", \"x\": 0, \"y\": 0}]}]}",
         "m.json:2: room \"r\": unknown object \"ghost\""},
        {"{\"scripts\": [{\"name\": \"\", \"code\": 0}]}", "script: \"name\" must be a non-empty text"},
        {"{\"fonts\": [{\"name\": \"f\", \"file\": \"strip.png\", \"size\": 12}]}", "font \"f\": not a usable TrueType font"},
        {"{\"sounds\": [\n{\"name\": \"s\", \"kind\": 101, \"file\": \"none.wav\"}]}", "m.json:2: sound \"s\": cannot read"},
        {"{\"sounds\": [{\"name\": \"s\", \"file\": \"a.wav\"}]}", "sound \"s\": \"kind\" is missing"},
        {"{\"sounds\": [{\"name\": \"s\", \"kind\": 101, \"file\": \"a.wav\", \"group\": \"ag_x\"}]}",
         "sound \"s\": unknown audio group \"ag_x\""},
        {"{\"audioGroups\": [\"a\", \"a\"]}", "the audio group \"a\" is named twice"},
        {"{\"audioGroups\": [3]}", "\"audioGroups\" must be a list of non-empty texts"},
        {"{\"sounds\": [{\"name\": \"s\", \"kind\": 100, \"file\": \"a.wav\"}, {\"name\": \"t\", \"kind\": 100, \"file\": \"sub/a.wav\"}]}",
         "sound \"t\": another file is already streamed as \"a.wav\""},
    };
    for (const Case& c : cases) {
        // A new writer for each case, so that names taken in by one refused manifest cannot cause
        // the refusal of the next.
        FormWriter game;
        std::string why;
        EXPECT_FALSE(Parse(c.manifest, &game, &why)) << c.manifest;
        EXPECT_NE(why.find(c.says), std::string::npos) << "said: " << why << "\nwanted: " << c.says;
    }
}

TEST_F(PackGame, ShelvesKeepPiecesApartAndOnTheirPages) {
    // Two of these side by side would need 6000 pixels, and three stacked 4500, both more than a
    // page's side.
    RgbaImage big{3000, 1500, std::vector<uint8_t>(size_t(3000) * 1500 * 4, 7)};
    RgbaImage small{100, 60, std::vector<uint8_t>(size_t(100) * 60 * 4, 9)};
    std::vector<PackPiece> pieces;
    for (int i = 0; i < 3; ++i) pieces.push_back({&big, 0, 0, 3000, 1500});  // one per shelf, the third on a new page
    for (int i = 0; i < 40; ++i) pieces.push_back({&small, 0, 0, 100, 60});
    FormWriter game;
    std::vector<int32_t> entries;
    std::string why;
    ASSERT_TRUE(TexturePacker_Pack(pieces, game, &entries, &why)) << why;
    // The packer gives one entry per piece in the order of the pieces, so entries[i] belongs to
    // pieces[i].
    ASSERT_EQ(entries.size(), pieces.size());
    EXPECT_EQ(game.texturePages.size(), 2u);
    for (size_t i = 0; i < entries.size(); ++i) {
        const FormPageEntry& a = game.pageEntries[size_t(entries[i])];
        // The right and bottom edges are exclusive, so an entry may end exactly at the page's
        // side.
        EXPECT_LE(a.x + a.width, kTexturePageMaxSide);
        EXPECT_LE(a.y + a.height, kTexturePageMaxSide);
        // Comparing only with earlier entries covers each pair once.
        for (size_t j = 0; j < i; ++j) {
            const FormPageEntry& b = game.pageEntries[size_t(entries[j])];
            // Two entries are apart when they lie on different pages or when one ends before the
            // other begins along either axis. Touching edges count as apart: an entry at x 0 with
            // width 100 does not overlap one at x 100.
            const bool apart = a.texture != b.texture || a.x + a.width <= b.x || b.x + b.width <= a.x ||
                               a.y + a.height <= b.y || b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << i << " overlaps " << j;
        }
    }

    // Pieces that all fit the small side go on pages of that side: here two 1500-pixel squares, two pages.
    RgbaImage square{1500, 1500, std::vector<uint8_t>(size_t(1500) * 1500 * 4, 7)};
    FormWriter paged;
    ASSERT_TRUE(TexturePacker_Pack({{&square, 0, 0, 1500, 1500}, {&square, 0, 0, 1500, 1500}}, paged, &entries, &why));
    EXPECT_EQ(paged.texturePages.size(), 2u);

    // Too wide for even the largest page, so no new page could help. The packer has to refuse it
    // and name the size.
    RgbaImage huge{4100, 10, std::vector<uint8_t>(size_t(4100) * 10 * 4, 0)};
    EXPECT_FALSE(TexturePacker_Pack({{&huge, 0, 0, 4100, 10}}, game, &entries, &why));
    EXPECT_NE(why.find("4100 x 10"), std::string::npos);
}

TEST_F(PackGame, ATrimmedPieceKeepsItsVisiblePixelsAndWhereTheyLay) {
    const RgbaImage image = TwoPixels();
    FormWriter game;
    std::vector<int32_t> entries;
    std::string why;
    // The flag after the piece's size asks for trimming. The same picture is packed with and
    // without it, so the two entries can be compared.
    ASSERT_TRUE(TexturePacker_Pack({{&image, 0, 0, 6, 4, true}, {&image, 0, 0, 6, 4, false}}, game, &entries, &why));
    const FormPageEntry& trimmed = game.pageEntries[size_t(entries[0])];
    // The visible pixels span x 3 to 4 on row 2, which gives an offset of (3, 2) and a size of 2 x
    // 1. The full size stays 6 x 4, so the drawn picture can keep its place.
    EXPECT_EQ(trimmed.xOffset, 3);
    EXPECT_EQ(trimmed.yOffset, 2);
    EXPECT_EQ(trimmed.width, 2);
    EXPECT_EQ(trimmed.height, 1);
    EXPECT_EQ(trimmed.cropWidth, 2);
    EXPECT_EQ(trimmed.fullWidth, 6);
    EXPECT_EQ(trimmed.fullHeight, 4);
    const FormPageEntry& whole = game.pageEntries[size_t(entries[1])];
    EXPECT_EQ(whole.xOffset, 0);
    EXPECT_EQ(whole.width, 6);

    // The same piece stored at a fifth of its size: the page holds the same pixels, the entry stretches them.
    FormWriter scaled;
    // The last number multiplies all drawn measures by 5: the crop 2 x 1 becomes 10 x 5, the
    // offset (3, 2) becomes (15, 10) and the full size 6 x 4 becomes 30 x 20.
    ASSERT_TRUE(TexturePacker_Pack({{&image, 0, 0, 6, 4, true, 5}}, scaled, &entries, &why));
    const FormPageEntry& big = scaled.pageEntries[size_t(entries[0])];
    EXPECT_EQ(big.width, 2);
    EXPECT_EQ(big.height, 1);
    EXPECT_EQ(big.cropWidth, 10);
    EXPECT_EQ(big.cropHeight, 5);
    EXPECT_EQ(big.xOffset, 15);
    EXPECT_EQ(big.yOffset, 10);
    EXPECT_EQ(big.fullWidth, 30);
    EXPECT_EQ(big.fullHeight, 20);

    const RgbaImage page = FirstPage(game);
    ASSERT_FALSE(page.pixels.empty());
    // Gives the four bytes red, green, blue and alpha of a pixel on the page.
    auto pixel = [&](int x, int y) { return &page.pixels[(size_t(y) * size_t(page.width) + size_t(x)) * 4]; };
    // The trimmed entry starts at the red pixel and the green one follows it, while in the whole
    // entry the red one is found at its old place, (3, 2).
    EXPECT_EQ(pixel(trimmed.x, trimmed.y)[0], 255);
    EXPECT_EQ(pixel(trimmed.x + 1, trimmed.y)[1], 255);
    EXPECT_EQ(pixel(whole.x + 3, whole.y + 2)[0], 255);
    // The untrimmed entry keeps its clear border, so its corner has alpha 0.
    EXPECT_EQ(pixel(whole.x, whole.y)[3], 0);
}

TEST_F(PackGame, TheGapAroundAnEntryHoldsWhatLiesBesideItSoFilteredEdgesKeepTheirColour) {
    // 3 x 2 opaque blue, whole; and the 6 x 4 image with red and green pixels, trimmed to them.
    RgbaImage solid{3, 2, std::vector<uint8_t>(3 * 2 * 4, 0)};
    // Bytes 2 and 3 of a pixel are blue and alpha; red and green stay 0.
    for (size_t i = 0; i < solid.pixels.size(); i += 4) solid.pixels[i + 2] = solid.pixels[i + 3] = 255;
    const RgbaImage sparse = TwoPixels();
    FormWriter game;
    std::vector<int32_t> entries;
    std::string why;
    // The first piece has no trim flag, the second has it set. The gap around them is filled in
    // different ways, as the checks below show.
    ASSERT_TRUE(TexturePacker_Pack({{&solid, 0, 0, 3, 2}, {&sparse, 0, 0, 6, 4, true}}, game, &entries, &why));
    const RgbaImage page = FirstPage(game);
    ASSERT_FALSE(page.pixels.empty());
    // Packs a pixel with red in the highest byte and alpha in the lowest, so opaque blue is
    // 0x0000FFFF and opaque red 0xFF0000FF.
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &page.pixels[(size_t(y) * size_t(page.width) + size_t(x)) * 4];
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    // The whole image's edge is repeated all round it, corners included.
    const FormPageEntry& s = game.pageEntries[size_t(entries[0])];
    // Runs from one column before the entry to one after it, five columns for a width of 3, so the
    // corners of the gap are included. An entry therefore has to lie at least one pixel inside the
    // page, or the index would leave the picture.
    for (int x = s.x - 1; x <= s.x + s.width; ++x) {
        EXPECT_EQ(pixel(x, s.y - 1), 0x0000FFFFu) << x;
        EXPECT_EQ(pixel(x, s.y + s.height), 0x0000FFFFu) << x;
    }
    // The left and right gap, checked on one row each.
    EXPECT_EQ(pixel(s.x - 1, s.y + 1), 0x0000FFFFu);
    EXPECT_EQ(pixel(s.x + s.width, s.y), 0x0000FFFFu);
    // Beside the trimmed pixels lie the clear pixels the trim left out, not their colours again.
    const FormPageEntry& t = game.pageEntries[size_t(entries[1])];
    // The entry starts at the red pixel itself, so the trim has not moved it.
    EXPECT_EQ(pixel(t.x, t.y), 0xFF0000FFu);
    // In the source, the pixels around the red and green ones have all four bytes 0. A repeated
    // edge would give red or green here instead.
    EXPECT_EQ(pixel(t.x - 1, t.y), 0u);
    EXPECT_EQ(pixel(t.x + t.width, t.y), 0u);
    EXPECT_EQ(pixel(t.x, t.y - 1), 0u);
    EXPECT_EQ(pixel(t.x + 1, t.y + 1), 0u);
}

TEST_F(PackGame, AnEmbeddedContainerKeepsEveryByte) {
    // Bytes that are awkward in a string literal: a zero, a quote, a backslash, values above 127,
    // and two escaped bytes followed by a digit.
    const std::vector<uint8_t> bytes = {'F', 0, '"', '\\', '?', '7', 0x80, 0xFF, '\n', '1'};
    const std::string source = EmbedSource_Write(bytes, "Data", "DataSize");
    // An escape is always three octal digits, so the digits after it stay bytes of their own.
    EXPECT_NE(source.find(R"("F\000\042\134\0777\200\377\0121")"), std::string::npos) << source;
    // The array has 10 bytes of data and one more for the literal's closing zero. DataSize counts
    // the data alone, so readers must use it and not the size of the array.
    EXPECT_NE(source.find("uint8_t Data[11]"), std::string::npos);
    EXPECT_NE(source.find("extern const uint32_t DataSize = 10u;"), std::string::npos);
}

}  // namespace
