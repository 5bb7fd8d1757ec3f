// resources/fonts/font_kerning.cpp: kerning pairs from a face's kern table instead of a look-up of every pair of characters.
#include "resources/fonts/font_kerning.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace {

int32_t Ceil26_6(FT_Pos v) { return int32_t((int64_t(v) + 63) >> 6); }

uint32_t U16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) << 8 | b[at + 1]; }

// The (left, right) glyph pairs of the horizontal format-0 subtables of the kern table, the only
// kind FreeType's kerning look-up reads; none when the face has no such table.
std::vector<std::pair<FT_UInt, FT_UInt>> ListedPairs(FT_Face face) {
    std::vector<std::pair<FT_UInt, FT_UInt>> pairs;
    FT_ULong length = 0;
    if (!FT_IS_SFNT(face) || FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &length) != 0 || length < 4) return pairs;
    std::vector<uint8_t> table(length);
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, table.data(), &length) != 0 || U16(table, 0) != 0) return pairs;
    const uint32_t subtables = U16(table, 2);
    size_t at = 4;
    for (uint32_t s = 0; s < subtables && at + 14 <= table.size(); ++s) {
        const uint32_t subtableLength = U16(table, at + 2), coverage = U16(table, at + 4);
        const size_t end = std::min(table.size(), at + std::max<size_t>(subtableLength, 6));
        if ((coverage & ~8u) == 0x1) {  // format 0, horizontal; the override bit may be set
            const uint32_t count = U16(table, at + 6);
            for (uint32_t k = 0; k < count && at + 14 + 6 * size_t(k) + 6 <= table.size(); ++k) {
                const size_t pair = at + 14 + 6 * size_t(k);
                pairs.emplace_back(U16(table, pair), U16(table, pair + 2));
            }
        }
        // A subtable's 16-bit length can be too short for its pairs; the next one starts where it says.
        at = end;
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

}  // namespace

std::vector<std::vector<KerningPair>> FontKerning_Pairs(FT_FaceRec_* face, const unsigned long* codes,
                                                        const unsigned* indices, int32_t count, int32_t limit) {
    std::vector<std::vector<KerningPair>> result(size_t(std::max(count, 0)));
    if (!FT_HAS_KERNING(face) || count <= 0) return result;
    const auto amount = [&](FT_UInt left, FT_UInt right, int32_t* value) {
        FT_Vector delta;
        if (FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &delta) != 0 || delta.x == 0) return false;
        *value = Ceil26_6(delta.x);
        return true;
    };
    const std::vector<std::pair<FT_UInt, FT_UInt>> listed = ListedPairs(face);
    if (listed.empty()) {
        if (FT_IS_SFNT(face) || count > kKerningScanLimit) return result;
        for (int32_t c = 0; c < count; ++c)
            for (int32_t p = 0; p < c && int32_t(result[size_t(c)].size()) < limit; ++p)
                if (int32_t value; amount(indices[p], indices[c], &value))
                    result[size_t(c)].push_back({uint16_t(codes[p]), int16_t(value)});
        return result;
    }

    // Character positions by glyph, ascending (a glyph may stand for several characters).
    std::unordered_map<FT_UInt, std::vector<int32_t>> positions;
    for (int32_t i = 0; i < count; ++i) positions[indices[i]].push_back(i);
    // Per right-hand glyph, the `limit` earliest left-hand positions with their amounts: a record
    // keeps the earliest pairs before it, and those are a prefix of this list.
    std::unordered_map<FT_UInt, std::vector<std::pair<int32_t, int32_t>>> earliest;
    for (const auto& [left, right] : listed) {
        const auto lefts = positions.find(left);
        int32_t value = 0;
        if (lefts == positions.end() || !positions.count(right) || !amount(left, right, &value)) continue;
        std::vector<std::pair<int32_t, int32_t>>& list = earliest[right];
        for (size_t k = 0; k < lefts->second.size() && int32_t(k) < limit; ++k) list.emplace_back(lefts->second[k], value);
        std::sort(list.begin(), list.end());
        if (int32_t(list.size()) > limit) list.resize(size_t(limit));
    }
    for (int32_t c = 0; c < count; ++c) {
        const auto list = earliest.find(indices[c]);
        if (list == earliest.end()) continue;
        for (const auto& [p, value] : list->second) {
            if (p >= c) break;
            result[size_t(c)].push_back({uint16_t(codes[p]), int16_t(value)});
        }
    }
    return result;
}
