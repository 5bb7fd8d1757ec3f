// tests/fuzz/make_sprt_seeds.cpp: seed containers of the SPRT fuzz target (fuzz_make_sprt_seeds tests/fuzz/corpus).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/packer/formwriter.h"

namespace {

// Sets only what the sprites share; masks, kind and the extended header keep their defaults until
// the caller changes them. Frames are indices into the game's pageEntries, with -1 for a frame
// without an entry.
FormSprite Sprite(const char* name, int32_t w, int32_t h, std::vector<int32_t> frames) {
    FormSprite s;
    s.name = name;
    s.width = w;
    s.height = h;
    s.frames = std::move(frames);
    return s;
}

// Classic entries: frames with and without page entries, a shared mask, per-frame masks, an empty slot.
FormWriter ClassicGame() {
    FormWriter game;
    // Frames name entries 0 and 1, so two default entries must exist.
    game.pageEntries.resize(2);
    FormSprite shared = Sprite("spr_shared", 9, 3, {0, 1, -1});
    shared.collisionKind = 1;
    // One mask of 9 * 3 = 27 bytes, a byte per pixel, stands for all three frames.
    shared.masks = {std::vector<uint8_t>(27, 1)};
    FormSprite perFrame = Sprite("spr_frames", 4, 2, {1, 0});
    // One mask per frame, each 4 * 2 = 8 bytes in row order; changing the sprite's size means
    // resizing them too.
    perFrame.masks = {{1, 0, 0, 1, 0, 1, 1, 0}, {0, 0, 0, 0, 1, 1, 1, 1}};
    game.sprites = {shared, std::nullopt, perFrame};
    return game;
}

// Version-2 data: extended entries of every kind.
FormWriter Version2Game() {
    FormWriter game;
    game.header.majorVersion = 2;
    game.pageEntries.resize(1);
    FormSprite bitmap = Sprite("spr_bitmap", 3, 3, {0, 0});
    bitmap.extendedHeader = true;
    // A fully set and a fully clear mask of 3 * 3 bytes, one for each of the two frames, which
    // both show entry 0.
    bitmap.masks = {std::vector<uint8_t>(9, 1), std::vector<uint8_t>(9, 0)};
    FormSprite vector = Sprite("spr_vector", 8, 8, {0});
    vector.extendedHeader = true;
    vector.kind = 1;
    // The two sprites with a non-default kind carry a zero-filled kindBlock instead of masks.
    vector.kindBlock = std::vector<uint8_t>(8, 0);
    FormSprite skeleton = Sprite("spr_skeleton", 8, 8, {});
    skeleton.extendedHeader = true;
    skeleton.kind = 2;
    skeleton.kindBlock = std::vector<uint8_t>(24, 0);
    game.sprites = {bitmap, vector, skeleton};
    return game;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const struct {
        const char* name;
        FormWriter game;
    } seeds[] = {{"classic.win", ClassicGame()}, {"version2.win", Version2Game()}};
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "sprt";
    std::filesystem::create_directories(folder);
    for (const auto& s : seeds) {
        // Each container is built only when its turn comes; the table holds the writers, not the
        // bytes.
        const std::vector<uint8_t> bytes = s.game.Build();
        std::ofstream out(folder / s.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write sprt/%s\n", s.name);
            return 1;
        }
    }
    return 0;
}
