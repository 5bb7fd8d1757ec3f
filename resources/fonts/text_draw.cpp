// resources/fonts/text_draw.cpp: the text state, the default font, measuring lines and drawing them aligned.
#include <cmath>

#include "core/frame_hooks.h"
#include "graphics/builtin_images.h"
#include "graphics/draw_primitives.h"
#include "graphics/texture_page.h"
#include "graphics/texture_slots.h"
#include "resources/fonts/font.h"
#include "resources/fonts/font_table.h"
#include "resources/fonts/text.h"

// Lays out text line by line in the current font, for measuring and for drawing. Each operation
// chooses a font, splits the text into a local line list and walks it; the drawing entries pass a
// lambda to one of two shared layout loops, so alignment and line steps are the same with or
// without per-corner colours. The setters only change this shared state, which is read when an
// operation runs. Splitting rewrites the caller's text, so one buffer should not serve two
// operations.
TextStateData TextState;

namespace {

constexpr uint32_t kTextMarkerColour = 0xFFFF00;

// Unknown values fall back to 0, so the layout code needs to test only for 1 and 2.
int32_t ValidAlign(int32_t align) { return align >= 0 && align <= 2 ? align : 0; }

// Builds the font once and returns the same one until GR_Text_Shutdown clears the pointer. The
// sheet gets its texture slot first because the font is constructed with that slot.
CFontLR* DefaultFont() {
    if (!TextState.defaultFont) {
        TexturePage* sheet = Textures_CreateBuiltin(kBuiltinImageFontSheet);
        TextState.defaultSheet = GR_Texture_WrapPage(sheet, kBuiltinImageFontSheetWidth, kBuiltinImageFontSheetHeight);
        // The last code is inclusive: a first code of 32 with 96 glyphs would end at 127.
        TextState.defaultFont = new CFontLR(BuiltinFont_Glyphs(), kBuiltinFontFirstCode,
                                            kBuiltinFontFirstCode + BuiltinFont_GlyphCount() - 1, TextState.defaultSheet);
    }
    return TextState.defaultFont;
}

// Zero is a real separation that puts all lines at the same height; only negative values mean the
// font's height.
int32_t Separation(CFontLR* font, int32_t separation) { return separation < 0 ? font->GetHeight() : separation; }

// The shift of a line of width w (in the line's own units) for the horizontal alignment.
int32_t AlignOffset(int32_t w) { return TextState.halign == 1 ? -(w / 2) : TextState.halign == 2 ? -w : 0; }

// Keeps the half pixel that the integer version drops: width 5 at scale 1 centres at -2.5 here and
// -2 there.
float AlignOffsetScaled(int32_t w, float xScale) {
    if (TextState.halign == 1) return -(float(w) * xScale * 0.5f);
    return TextState.halign == 2 ? -(float(w) * xScale) : 0.0f;
}

// Lines drawn one under another from y, shifted up for the vertical alignment.
template <typename DrawLine>
void DrawLines(float x, float y, char* text, int32_t separation, int32_t wrap, DrawLine draw) {
    CFontLR* font = GR_Text_ChooseFont();
    TStringList lines;
    GR_Text_SplitLines(text, wrap, &lines);
    const int32_t s = Separation(font, separation);
    // Counts a full separation for every line: three lines at separation 20 move up 30 for middle
    // and 60 for bottom. The middle shift is halved as an integer, so 45 gives 22.
    if (TextState.valign == 1) y -= float((s * lines.count) / 2);
    else if (TextState.valign == 2) y -= float(s * lines.count);
    for (TStringList::Node* line = lines.head; line; line = line->next) {
        // A blank line draws nothing but still moves y, keeping its gap.
        if (*line->text) draw(font, x + float(AlignOffset(font->TextWidth(line->text))), y, line->text);
        y += float(s);
    }
}

template <typename DrawLine>
void DrawLinesTransformed(float x, float y, char* text, int32_t separation, int32_t wrap, float xScale, float yScale,
                          float angle, DrawLine draw) {
    CFontLR* font = GR_Text_ChooseFont();
    TStringList lines;
    GR_Text_SplitLines(text, wrap, &lines);
    const float a = angle * 3.1415927f / 180.0f;
    const float sn = std::sin(a), cs = std::cos(a);
    const float s = float(Separation(font, separation));
    // The step from one line to the next, turned with the text in y-down coordinates. At 90
    // degrees, y scale 1 and separation 16 it is (16, 0): the text runs upward and the next line
    // lies to its right.
    const float stepX = sn * yScale * s, stepY = cs * yScale * s;
    const float n = float(lines.count);
    // Moves the start back along the line step, not straight up, so the block stays aligned about
    // the given point at any angle.
    if (TextState.valign == 1) {
        x -= n * stepX * 0.5f;
        y -= n * stepY * 0.5f;
    } else if (TextState.valign == 2) {
        x -= n * stepX;
        y -= n * stepY;
    }
    for (TStringList::Node* line = lines.head; line; line = line->next) {
        if (*line->text) {
            const float b = AlignOffsetScaled(font->TextWidth(line->text), xScale);
            draw(font, x + b * cs, y - b * sn, line->text);
        }
        x += stepX;
        y += stepY;
    }
}

}  // namespace

// Checks the font again for each operation, so one that no longer exists falls back to the default
// without another set call.
CFontLR* GR_Text_ChooseFont() {
    TextState.inUse = Font_Exists(TextState.font) ? Font_Get(TextState.font) : DefaultFont();
    return TextState.inUse;
}

void GR_Text_SetFont(int32_t font) {
    if (Font_Exists(font)) {
        TextState.font = font;
        return;
    }
    // Makes the default font now, so the first draw with it does not have to.
    DefaultFont();
    TextState.font = -1;
}

void GR_Text_SetHAlign(int32_t align) { TextState.halign = ValidAlign(align); }
void GR_Text_SetVAlign(int32_t align) { TextState.valign = ValidAlign(align); }
void GR_Text_SetFontDirect(int32_t font) { GR_Text_SetFont(font); }
void GR_Text_SetHAlignDirect(int32_t align) { GR_Text_SetHAlign(align); }
void GR_Text_SetVAlignDirect(int32_t align) { GR_Text_SetVAlign(align); }

int32_t GR_Text_StringWidth(char* text, int32_t wrap) {
    CFontLR* font = GR_Text_ChooseFont();
    TStringList lines;
    GR_Text_SplitLines(text, wrap, &lines);
    int32_t widest = 0;
    for (TStringList::Node* line = lines.head; line; line = line->next) {
        // Measured without scaling; a text with no lines leaves the widest at 0.
        const int32_t w = font->TextWidth(line->text);
        if (w > widest) widest = w;
    }
    return widest;
}

int32_t GR_Text_StringHeight(char* text, int32_t separation, int32_t wrap) {
    CFontLR* font = GR_Text_ChooseFont();
    TStringList lines;
    GR_Text_SplitLines(text, wrap, &lines);
    // Without this the formula below would count -1 separations for an empty text.
    if (lines.count == 0) return 0;
    const int32_t h = font->GetHeight();
    // The last line adds its own height, not a separation: height 16, separation 20 and three
    // lines give 16 + 40 = 56.
    return h + (separation < 0 ? h : separation) * (lines.count - 1);
}

void GR_Text_Draw(float x, float y, char* text, int32_t separation, int32_t wrap) {
    DebugOverlay_PushMarker(kTextMarkerColour, "Text");
    // Colour and alpha are read once, so all lines share them.
    const uint32_t colour = GR_Draw_GetColour();
    const float alpha = GR_Draw_GetAlpha();
    DrawLines(x, y, text, separation, wrap, [&](CFontLR* font, float lx, float ly, const uint16_t* line) {
        font->DrawText(lx, ly, line, colour, alpha);
    });
    // Must match the push above on every path; an early return added between them would leave the
    // marker open.
    DebugOverlay_PopMarker();
}

void GR_Text_DrawTransformed(float x, float y, char* text, int32_t separation, int32_t wrap, float xScale,
                             float yScale, float angle) {
    DebugOverlay_PushMarker(kTextMarkerColour, "Text");
    const uint32_t colour = GR_Draw_GetColour();
    const float alpha = GR_Draw_GetAlpha();
    DrawLinesTransformed(x, y, text, separation, wrap, xScale, yScale, angle,
                         [&](CFontLR* font, float lx, float ly, const uint16_t* line) {
                             font->DrawTextTransformed(lx, ly, line, xScale, yScale, angle, colour, alpha);
                         });
    DebugOverlay_PopMarker();
}

void GR_Text_DrawColour(float x, float y, char* text, int32_t separation, int32_t wrap, uint32_t c1, uint32_t c2,
                        uint32_t c3, uint32_t c4, float alpha) {
    // All four colours go to each line separately, not spread over the whole block.
    DrawLines(x, y, text, separation, wrap, [&](CFontLR* font, float lx, float ly, const uint16_t* line) {
        font->DrawTextColour(lx, ly, line, c1, c2, c3, c4, alpha);
    });
}

void GR_Text_DrawTransformedColour(float x, float y, char* text, int32_t separation, int32_t wrap, float xScale,
                                   float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                   float alpha) {
    DrawLinesTransformed(x, y, text, separation, wrap, xScale, yScale, angle,
                         [&](CFontLR* font, float lx, float ly, const uint16_t* line) {
                             font->DrawTextColourTransformed(lx, ly, line, xScale, yScale, angle, c1, c2, c3, c4, alpha);
                         });
}

void GR_Draw_ResetState() {
    // The default font is not made here; the next GR_Text_ChooseFont does that if needed.
    TextState.font = -1;
    TextState.halign = TextState.valign = 0;
    GR_Draw_SetColour(0);
    GR_Draw_SetAlpha(1.0f);
}

void GR_Text_Shutdown() {
    // The slot stays -1 when the default font was never needed, and then there is no sheet to
    // free.
    if (TextState.defaultSheet >= 0) GR_Texture_Free(TextState.defaultSheet);
    TextState.defaultSheet = -1;
    delete TextState.defaultFont;
    TextState.defaultFont = nullptr;
    // It may point at the font just deleted.
    TextState.inUse = nullptr;
    GR_Draw_ResetState();
}
