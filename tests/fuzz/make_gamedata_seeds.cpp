// tests/fuzz/make_gamedata_seeds.cpp: writes the seeds of fuzz_gamedata, whole containers from the writer (run: fuzz_make_gamedata_seeds tests/fuzz/corpus).
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/fixtures/image_fixtures.h"
#include "tools/packer/formwriter.h"

namespace {

Bytes SmallPng(int w, int h) {
    Bytes rows;
    for (int i = 0; i < w * h; ++i) rows.insert(rows.end(), {uint8_t(i * 40), 0x80, 0, 255});
    return Fixture_Png({w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, rows, {}, {}});
}

// A room with one layer of each type, the tile map over background 0.
FormRoom LayeredRoom() {
    FormRoom room;
    room.name = "rm_layers";
    room.formatNumber = 2;
    room.instances.push_back(FormRoomInstance{});
    room.instances.back().id = 100001;
    FormLayer background;
    background.type = kFormLayerBackground;
    background.name = "bg";
    background.speedX = 1;
    FormLayer instances;
    instances.id = 1;
    instances.instanceIds = {100001};
    FormLayer assets;
    assets.id = 2;
    assets.type = kFormLayerAssets;
    assets.tiles = std::vector<FormRoomTile>{FormRoomTile{}};
    assets.sprites = std::vector<FormLayerSprite>{FormLayerSprite{}};
    FormLayer tiles;
    tiles.id = 3;
    tiles.type = kFormLayerTiles;
    tiles.tileSet = 0;
    tiles.cellsWide = 2;
    tiles.cellsHigh = 1;
    tiles.cells = {1, 0x10000001};
    room.layers = {background, instances, assets, tiles};
    return room;
}

// Texture pages, page entries (one naming no page), a script, a timeline, an object, a sprite, a background
// and a font.
FormWriter Populated(int32_t majorVersion) {
    FormWriter game;
    game.header.majorVersion = majorVersion;
    game.header.roomOrder = {0, 1};
    game.texturePages.push_back({1, majorVersion >= 2 ? 5u : 0u, SmallPng(2, 2)});
    game.texturePages.push_back({0, 0, SmallPng(1, 3)});
    game.pageEntries.push_back({0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0});
    game.pageEntries.push_back({0, 0, 1, 3, 0, 0, 1, 3, 1, 3, 1});
    game.pageEntries.push_back({0, 0, 1, 1, 0, 0, 1, 1, 1, 1, -1});
    game.scripts.push_back(FormScript{"scr_a", 0});
    game.scripts.push_back(std::nullopt);
    game.globalInitCodes = {1};
    game.timelines.push_back(FormTimeline{"tl_a", {{0, 1}, {3, 1}}});
    game.timelines.push_back(std::nullopt);
    FormObject object;
    object.name = "obj_a";
    object.events.push_back({0, 0, 1});
    game.objects.push_back(object);
    FormSprite sprite;
    sprite.name = "spr_a";
    sprite.width = 2;
    sprite.height = 2;
    sprite.frames = {0};
    game.sprites.push_back(sprite);
    FormBackground background;
    background.name = "bg_a";
    background.entry = 1;
    if (majorVersion >= 2) {
        background.tileSetVersion = 2;
        background.tileWidth = background.tileHeight = 1;
        background.tilesPerRow = 1;
        background.framesPerTile = 1;
        background.tileIds = {0, 0};
    }
    game.backgrounds.push_back(background);
    if (majorVersion >= 2) game.rooms.push_back(LayeredRoom());
    FormFont font;
    font.name = "fnt_a";
    font.faceName = "Face";
    font.first = 'A';
    font.last = 'B';
    font.entry = 0;
    font.glyphs.push_back({'A', 0, 0, 1, 2, 1, 0, {{'B', -1}}});
    font.glyphs.push_back({'B', 1, 0, 1, 2, 1, 0, {}});
    game.fonts.push_back(font);
    game.options.constants.push_back({"kConst", "1"});
    game.languages.keys = {"hello"};
    game.languages.languages.push_back({"en", "GB", {"Hello"}});
    game.stringTable = {"text"};
    return game;
}

// Paths of both kinds, an empty slot and a path without points.
FormWriter WithPaths() {
    FormWriter game;
    FormPath straight;
    straight.name = "pth_a";
    straight.closed = true;
    straight.points = {{0, 0, 100}, {8, 0, 50}, {8, 8, 25}};
    FormPath smooth = straight;
    smooth.name = "pth_b";
    smooth.kind = 1;
    smooth.precision = 3;
    FormPath bare;
    bare.name = "pth_c";
    game.paths = {straight, std::nullopt, smooth, bare};
    return game;
}

// The audio engine's chunks: sounds of each storage kind, an empty slot, three groups and one
// WAVE file in the container's own AUDO table.
FormWriter WithSounds() {
    FormWriter game;
    game.options.bits |= kFormOptionNewAudio;
    const Bytes wave = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0,
                        1,   0,   0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 4, 0, 0, 0,
                        1,   0,   2,   0};
    game.audio = {wave};
    game.audioGroups = {"audiogroup_default", "ag_sfx", "ag_music"};
    for (int32_t kind : {100, 101, 102, 103, 0}) {
        FormSound sound;
        sound.name = "snd_" + std::to_string(kind);
        sound.kind = kind;
        sound.fileName = sound.name + ".wav";
        sound.group = kind == 101 ? 0 : 1;
        sound.audoIndex = kind == 101 ? 0 : 2;
        game.sounds.push_back(sound);
    }
    game.sounds.push_back(std::nullopt);
    return game;
}

// Shaders: a plain entry with a source pair and attributes, an extended one at level 2 without
// sources, and an empty slot.
FormWriter WithShaders() {
    FormWriter game;
    FormShader plain;
    plain.name = "sh_plain";
    plain.sources[4] = "void main() { gl_Position = vec4(0.0); }";
    plain.sources[5] = "void main() { gl_FragColor = vec4(1.0); }";
    plain.attributes = {"in_Position", "in_Colour"};
    FormShader extended;
    extended.name = "sh_extended";
    extended.extended = true;
    extended.level = 2;
    game.shaders = {plain, std::nullopt, extended};
    return game;
}

// Embedded images over the populated game's page entries: one named like a particle shape, one
// without a name, one without an entry.
FormWriter WithEmbeddedImages() {
    FormWriter game = Populated(2);
    game.embeddedImages = {{"pt_shape_disk", 0}, {std::nullopt, 1}, {"logo", -1}};
    return game;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    FormWriter older;
    older.header.tag = FormHeaderTag::GEN7;
    older.header.formatVersion = 7;
    older.header.roomOrder = {0};
    struct Seed {
        const char* name;
        Bytes bytes;
    };
    const Seed kSeeds[] = {
        {"empty.win", FormWriter{}.Build()},
        {"populated.win", Populated(1).Build()},
        {"populated_v2.win", Populated(2).Build()},
        {"older_header.win", older.Build()},
        {"paths.win", WithPaths().Build()},
        {"sounds.win", WithSounds().Build()},
        {"shaders.win", WithShaders().Build()},
        {"embedded_images.win", WithEmbeddedImages().Build()},
    };
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "gamedata";
    std::filesystem::create_directories(folder);
    for (const Seed& s : kSeeds) {
        std::ofstream out(folder / s.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(s.bytes.data()), std::streamsize(s.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write gamedata/%s\n", s.name);
            return 1;
        }
    }
    return 0;
}
