// tools/packer/texture_packer.h: lays images out on texture pages in shelves and makes their page entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/packer/formwriter.h"
#include "tools/packer/png_decode.h"

constexpr int32_t kTexturePageMaxSide = 4096;
// The side used when every piece fits it: several smaller pages can be decoded side by side at load.
constexpr int32_t kTexturePageSmallSide = 2048;

// One rectangle to place: a part of `source`. A trimmed piece keeps only the pixels inside the box of
// its visible ones; its entry says where they lie in the whole. Each pixel of a piece with a pixel size
// above 1 stands for that many pixels across and down: the entry is drawn stretched by it.
struct PackPiece {
    const RgbaImage* source = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool trim = false;
    int32_t pixelSize = 1;
};

// Appends pages and one page entry per piece to `game`; `entries` receives the entry index of each
// piece, in the order given. False, with `why` said, when a piece is larger than a page.
bool TexturePacker_Pack(const std::vector<PackPiece>& pieces, FormWriter& game, std::vector<int32_t>* entries,
                        std::string* why);
