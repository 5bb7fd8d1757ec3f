// tools/packer/texture_packer.cpp: a shelf packer: tallest pieces first, left to right, new page when full.
#include "tools/packer/texture_packer.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "tools/packer/png_encode.h"

namespace {

// Pieces are checked for size, cut to their visible box where trimming is asked, and placed
// tallest first; then each page is drawn and encoded, and one entry per piece is appended. The
// boxes, cuts and places are indexed in the order the pieces were given, and only the placing loop
// runs in sorted order, so the entries come out in the given order. A place holds a page number
// local to this call, made an output index by adding the pages already there.
constexpr int32_t kGap = 2;  // so filtering never samples a neighbour

struct Placed {
    int32_t page = 0, x = 0, y = 0;
};

// The box of the piece's pixels that are not fully transparent, relative to the piece; the whole
// piece when it has none.
struct Box {
    int32_t left = 0, top = 0, width = 0, height = 0;
};

Box VisibleBox(const PackPiece& p) {
    // The bounds start inside out, so the first visible pixel sets all four, and a right still at
    // -1 means none was found. Both ends are inclusive: visible columns 3 to 7 give left 3 and
    // width 5.
    int32_t left = p.width, top = p.height, right = -1, bottom = -1;
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
            if (p.source->pixels[(size_t(p.y + y) * size_t(p.source->width) + size_t(p.x + x)) * 4 + 3] != 0) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0) return {0, 0, p.width, p.height};
    return {left, top, right - left + 1, bottom - top + 1};
}

struct PageUse {
    int32_t width = 0, height = 0;
};

// The cut, then one more pixel all round it in the gap: what lies there in the piece (the clear pixels
// a trim left out), else the piece's edge once more. A filtered sample at the edge (a tiled background's
// seam) then blends with what the image has there, not with the clear gap.
void Blit(const PackPiece& cut, const PackPiece& piece, const Placed& at, int32_t pageWidth,
          std::vector<uint8_t>& pixels) {
    static_assert(kGap >= 2, "each of two neighbours needs a pixel of the gap");
    const RgbaImage& src = *piece.source;
    for (int32_t row = -1; row <= cut.height; ++row) {
        // Clamping to the piece also keeps out other parts of a shared source. An untrimmed piece
        // at y 10 with height 4 is read as rows 10, 10, 11, 12, 13, 13.
        const int32_t y = std::clamp(cut.y + row, piece.y, piece.y + piece.height - 1);
        for (int32_t col = -1; col <= cut.width; ++col) {
            const int32_t x = std::clamp(cut.x + col, piece.x, piece.x + piece.width - 1);
            uint8_t* to = pixels.data() + (size_t(at.y + row) * size_t(pageWidth) + size_t(at.x + col)) * 4;
            std::memcpy(to, src.pixels.data() + (size_t(y) * size_t(src.width) + size_t(x)) * 4, 4);
        }
    }
}

}  // namespace

bool TexturePacker_Pack(const std::vector<PackPiece>& pieces, FormWriter& game, std::vector<int32_t>* entries,
                        std::string* why) {
    for (const PackPiece& p : pieces) {
        // The whole piece is measured, even if trimming would make it fit. A side may be at most
        // 4096 - 4 = 4092, and the stretched size must fit the entry's 16-bit fields: 4092 at
        // pixel size 16 is 65472 and passes, at 17 it is 69564 and fails.
        if (p.width <= 0 || p.height <= 0 || p.width + 2 * kGap > kTexturePageMaxSide ||
            p.height + 2 * kGap > kTexturePageMaxSide || p.pixelSize < 1 ||
            int64_t(p.width) * p.pixelSize > 0xFFFF || int64_t(p.height) * p.pixelSize > 0xFFFF) {
            *why = "an image of " + std::to_string(p.width) + " x " + std::to_string(p.height) +
                   " pixels does not fit a texture page";
            return false;
        }
    }
    std::vector<Box> boxes;
    std::vector<PackPiece> cut;  // the part of each piece that goes on a page
    for (const PackPiece& p : pieces) {
        boxes.push_back(p.trim ? VisibleBox(p) : Box{0, 0, p.width, p.height});
        // Only the source and rectangle carry over; the pixel size of a cut stays 1, so the
        // entries below take it from the original piece.
        cut.push_back({p.source, p.x + boxes.back().left, p.y + boxes.back().top, boxes.back().width,
                       boxes.back().height});
    }
    std::vector<size_t> order(pieces.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return cut[a].height > cut[b].height; });

    const bool small = std::all_of(cut.begin(), cut.end(), [](const PackPiece& p) {
        return p.width + 2 * kGap <= kTexturePageSmallSide && p.height + 2 * kGap <= kTexturePageSmallSide;
    });
    const int32_t side = small ? kTexturePageSmallSide : kTexturePageMaxSide;
    std::vector<Placed> placed(pieces.size());
    std::vector<PageUse> pages;
    int32_t x = kGap, y = kGap, shelf = 0;
    for (size_t i : order) {
        const PackPiece& p = cut[i];
        if (pages.empty()) pages.push_back({});
        // With side 2048 and pieces 1000 wide, x runs 2, 1004, 2006; the third would end past the
        // side, so it starts a new shelf below the tallest piece of the last one.
        if (x + p.width + kGap > side) {
            x = kGap;
            y += shelf + kGap;
            shelf = 0;
        }
        // Only the first piece of a shelf can fail this, since the ones after it are no taller.
        if (y + p.height + kGap > side) {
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

    // Taken before the loop appends pages, or the texture indices would be off.
    const int32_t firstPage = int32_t(game.texturePages.size());
    for (size_t page = 0; page < pages.size(); ++page) {
        const PageUse& use = pages[page];
        std::vector<uint8_t> pixels(size_t(use.width) * size_t(use.height) * 4, 0);
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (placed[i].page == int32_t(page)) Blit(cut[i], pieces[i], placed[i], use.width, pixels);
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
        FormPageEntry e;
        e.x = uint16_t(placed[i].x);
        e.y = uint16_t(placed[i].y);
        const int32_t k = pieces[i].pixelSize;
        e.width = uint16_t(boxes[i].width);
        e.height = uint16_t(boxes[i].height);
        // Sizes on the page stay in stored pixels, the rest is stretched: left 3 and width 5 at
        // pixel size 4 give width 5, crop width 20 and offset 12.
        e.cropWidth = uint16_t(boxes[i].width * k);
        e.cropHeight = uint16_t(boxes[i].height * k);
        e.xOffset = uint16_t(boxes[i].left * k);
        e.yOffset = uint16_t(boxes[i].top * k);
        e.fullWidth = uint16_t(pieces[i].width * k);
        e.fullHeight = uint16_t(pieces[i].height * k);
        e.texture = int16_t(firstPage + placed[i].page);
        entries->push_back(int32_t(game.pageEntries.size()));
        game.pageEntries.push_back(e);
    }
    return true;
}
