// resources/fonts/font_kerning.h: the kerning pairs of a font added at run time, looked up only for the glyph pairs the font lists.
#pragma once

#include <cstdint>
#include <vector>

#include "resources/fonts/font.h"

struct FT_FaceRec_;

// For the characters of a face in character-map order (their codes and glyph indices), per
// character c the pairs {p, ceil(x / 64)} of every earlier character p whose kerning before c has a
// non-zero x, in the order of p and at most `limit` of them: what a look-up of every earlier
// character finds, found from the pairs the face's kerning table lists. A face of another format,
// which lists none, is asked pair by pair only when it has at most kKerningScanLimit characters.
std::vector<std::vector<KerningPair>> FontKerning_Pairs(FT_FaceRec_* face, const unsigned long* codes,
                                                        const unsigned* indices, int32_t count, int32_t limit);

constexpr int32_t kKerningScanLimit = 512;
