// tools/packer/texture_packer.cpp: a shelf packer: tallest pieces first, left to right, new page when full.
#include "tools/packer/texture_packer.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "tools/packer/png_encode.h"

namespace {

constexpr int32_t kGap = 2;  // so filtering never samples a neighbour

struct Placed {
    int32_t page = 0, x = 0, y = 0;
};

struct PageUse {
    int32_t width = 0, height = 0;
};

void Blit(const PackPiece& piece, const Placed& at, int32_t pageWidth, std::vector<uint8_t>& pixels) {
    const RgbaImage& src = *piece.source;
    for (int32_t row = 0; row < piece.height; ++row) {
        const uint8_t* from = src.pixels.data() + (size_t(piece.y + row) * size_t(src.width) + size_t(piece.x)) * 4;
        uint8_t* to = pixels.data() + (size_t(at.y + row) * size_t(pageWidth) + size_t(at.x)) * 4;
        std::memcpy(to, from, size_t(piece.width) * 4);
    }
}

}  // namespace

bool TexturePacker_Pack(const std::vector<PackPiece>& pieces, FormWriter& game, std::vector<int32_t>* entries,
                        std::string* why) {
    for (const PackPiece& p : pieces) {
        if (p.width <= 0 || p.height <= 0 || p.width + 2 * kGap > kTexturePageMaxSide ||
            p.height + 2 * kGap > kTexturePageMaxSide) {
            *why = "an image of " + std::to_string(p.width) + " x " + std::to_string(p.height) +
                   " pixels does not fit a texture page";
            return false;
        }
    }
    std::vector<size_t> order(pieces.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return pieces[a].height > pieces[b].height; });

    std::vector<Placed> placed(pieces.size());
    std::vector<PageUse> pages;
    int32_t x = kGap, y = kGap, shelf = 0;
    for (size_t i : order) {
        const PackPiece& p = pieces[i];
        if (pages.empty()) pages.push_back({});
        if (x + p.width + kGap > kTexturePageMaxSide) {
            x = kGap;
            y += shelf + kGap;
            shelf = 0;
        }
        if (y + p.height + kGap > kTexturePageMaxSide) {
            pages.push_back({});
            x = y = kGap;
            shelf = 0;
        }
        placed[i] = {int32_t(pages.size() - 1), x, y};
        PageUse& use = pages.back();
        use.width = std::max(use.width, x + p.width + kGap);
        use.height = std::max(use.height, y + p.height + kGap);
        x += p.width + kGap;
        shelf = std::max(shelf, p.height);
    }

    const int32_t firstPage = int32_t(game.texturePages.size());
    for (size_t page = 0; page < pages.size(); ++page) {
        const PageUse& use = pages[page];
        std::vector<uint8_t> pixels(size_t(use.width) * size_t(use.height) * 4, 0);
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (placed[i].page == int32_t(page)) Blit(pieces[i], placed[i], use.width, pixels);
        }
        FormTexturePage out;
        out.image = Png_EncodeRGBA(pixels, use.width, use.height);
        if (out.image.empty()) {
            *why = "a texture page could not be encoded";
            return false;
        }
        game.texturePages.push_back(std::move(out));
    }
    entries->clear();
    for (size_t i = 0; i < pieces.size(); ++i) {
        const PackPiece& p = pieces[i];
        FormPageEntry e;
        e.x = uint16_t(placed[i].x);
        e.y = uint16_t(placed[i].y);
        e.width = e.cropWidth = e.fullWidth = uint16_t(p.width);
        e.height = e.cropHeight = e.fullHeight = uint16_t(p.height);
        e.texture = int16_t(firstPage + placed[i].page);
        entries->push_back(int32_t(game.pageEntries.size()));
        game.pageEntries.push_back(e);
    }
    return true;
}
