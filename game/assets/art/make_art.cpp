// game/assets/art/make_art.cpp: draws the puzzle's sprites and backgrounds as PNG files (flat shapes and
// DejaVu text), one horizontal strip of frames per sprite. Run by game/assets/make-art.sh.
// Sprites that rooms place at scale 0.2 are drawn at the size they are shown; the manifest gives them
// pixel size 5, so they keep their full size in the game without five times the pixels on each side.
//
// Usage: mincery_art OUT_DIR FONT.ttf BOLD_FONT.ttf
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/packer/png_encode.h"

namespace {

// Channels are meant to stay in 0..1, because Save multiplies them by 255 and narrows to a byte.
// The default is opaque black, so Canvas passes an explicit zero alpha for its empty pixels.
struct Colour {
    float r = 0, g = 0, b = 0, a = 1;
};

Colour Rgb(int r, int g, int b, float a = 1) { return {r / 255.f, g / 255.f, b / 255.f, a}; }
// Brightens or darkens without touching alpha. Only the upper end is capped: 250 at k = 1.15 would
// be 287.5 and stops at 255, so strong highlights lose some hue.
Colour Scale(Colour c, float k) {
    return {std::min(1.f, c.r * k), std::min(1.f, c.g * k), std::min(1.f, c.b * k), c.a};
}

const Colour kWhite = Rgb(255, 255, 255);
const Colour kInk = Rgb(40, 30, 25);

// Straight (not premultiplied) RGBA in 0..1.
struct Canvas {
    int w = 0, h = 0;
    std::vector<Colour> px;
    // Each pixel starts with zero alpha, so whatever no shape covers stays transparent in the
    // saved PNG.
    Canvas(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height), Colour{0, 0, 0, 0}) {}

    // Source-over blending for straight alpha. Pixels off the canvas are ignored, so shapes and
    // glyphs may overhang the edges. Coverage multiplies the colour's own alpha: 0.9 at half
    // coverage gives a = 0.45, and over an empty pixel the result is the unchanged colour with
    // alpha 0.45, not a darkened one.
    void Blend(int x, int y, Colour c, float coverage) {
        if (x < 0 || y < 0 || x >= w || y >= h || coverage <= 0) return;
        Colour& d = px[size_t(y) * size_t(w) + size_t(x)];
        const float a = c.a * std::min(1.f, coverage);
        const float out = a + d.a * (1 - a);
        // The lines below divide by `out`, which is zero when both the source and the pixel are
        // fully transparent.
        if (out <= 0) return;
        d.r = (c.r * a + d.r * d.a * (1 - a)) / out;
        d.g = (c.g * a + d.g * d.a * (1 - a)) / out;
        d.b = (c.b * a + d.b * d.a * (1 - a)) / out;
        d.a = out;
    }
};

using Inside = std::function<bool(float, float)>;

// 4 x 4 samples per pixel inside the box.
void Fill(Canvas& c, float x0, float y0, float x1, float y1, const Inside& inside, Colour colour) {
    // The box is rounded outwards to whole pixels and then clipped to the canvas, so a shape lying
    // partly outside costs no wasted sampling.
    const int ix0 = std::max(0, int(std::floor(x0))), iy0 = std::max(0, int(std::floor(y0)));
    const int ix1 = std::min(c.w - 1, int(std::ceil(x1))), iy1 = std::min(c.h - 1, int(std::ceil(y1)));
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            int hits = 0;
            // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel on each axis, evenly
            // spread about its centre.
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4) ? 1 : 0;
            // Eight hits of sixteen give coverage 0.5. Blending once per pixel, not once per
            // sample, keeps a translucent shape even across its inside.
            if (hits) c.Blend(x, y, colour, hits / 16.f);
        }
}

// Both radii must be above zero, since the test divides by their squares.
void Ellipse(Canvas& c, float cx, float cy, float rx, float ry, Colour colour) {
    Fill(c, cx - rx, cy - ry, cx + rx, cy + ry,
         [=](float x, float y) { return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) <= 1; },
         colour);
}

void RoundRect(Canvas& c, float x0, float y0, float x1, float y1, float r, Colour colour) {
    Fill(c, x0, y0, x1, y1,
         [=](float x, float y) {
             if (x < x0 || x > x1 || y < y0 || y > y1) return false;
             // dx and dy measure how far the point lies outside the rectangle shrunk by r on each
             // side, and are zero within its span, so only the corners are rounded. With a box
             // from 0 to 100 and r = 20, point (5, 5) gives 15² + 15² = 450 > 400 and is outside,
             // while (6, 6) gives 392 and is inside.
             const float dx = std::max({x0 + r - x, 0.f, x - (x1 - r)});
             const float dy = std::max({y0 + r - y, 0.f, y - (y1 - r)});
             return dx * dx + dy * dy <= r * r;
         },
         colour);
}

struct Pt {
    float x, y;
};

// Fills by the even-odd rule: a sample is inside when a ray from it towards larger x crosses an
// odd number of edges. Fill only needs the bounding box worked out first.
void Polygon(Canvas& c, const std::vector<Pt>& pts, Colour colour) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Pt& p : pts) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    Fill(c, x0, y0, x1, y1,
         [&](float x, float y) {
             bool in = false;
             // j trails i by one and starts at the last point, so the closing edge is included and
             // callers need not repeat the first point.
             for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                 // An edge counts only when its ends lie on different sides of the sample's y.
                 // That skips horizontal edges, which keeps the division below from hitting zero,
                 // and counts a corner shared by two edges correctly.
                 if ((pts[i].y > y) != (pts[j].y > y) &&
                     x < (pts[j].x - pts[i].x) * (y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
                     in = !in;
             }
             return in;
         },
         colour);
}

// A thick line as a quadrilateral.
void Line(Canvas& c, Pt a, Pt b, float width, Colour colour) {
    // The two ends must differ, because the next line divides by the length.
    const float dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    // The normal scaled to half the width: from (0, 0) to (30, 40) at width 10, len is 50 and the
    // offset is (-4, 3), so the corners lie 5 to each side of the line.
    const float nx = -dy / len * width / 2, ny = dx / len * width / 2;
    Polygon(c, {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}, colour);
    // Discs round the ends, which also lets strokes that share a point join without a notch. They
    // overlap the quadrilateral, so a translucent colour would come out denser there; the callers
    // pass opaque ones.
    Ellipse(c, a.x, a.y, width / 2, width / 2, colour);
    Ellipse(c, b.x, b.y, width / 2, width / 2, colour);
}

// Opened in main before anything is drawn and shared by the text functions. A face holds one
// current size and one glyph slot, so each load overwrites the glyph before it.
FT_Library Library = nullptr;
FT_Face Regular = nullptr, Bold = nullptr;

enum class Align { Left, Centre };

// Leaves the face set to `size`. Each byte is looked up as one character code, so multi-byte UTF-8
// text would not come out right. FreeType gives the advance in 1/64 pixel, and a glyph that fails
// to load adds no width.
float TextWidth(FT_Face face, const std::string& text, int size) {
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    float w = 0;
    for (unsigned char ch : text) {
        if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT) == 0) w += face->glyph->advance.x / 64.f;
    }
    return w;
}

// `y` is the middle of the capital letters.
void Text(Canvas& c, FT_Face face, const std::string& text, float x, float y, int size, Colour colour,
          Align align = Align::Centre) {
    float pen = align == Align::Centre ? x - TextWidth(face, text, size) / 2 : x;
    // Set here as well, since left-aligned text never goes through TextWidth and the face may
    // still hold another size.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    // y grows downwards, so the baseline lies below the middle of the capitals by half their
    // height, taken as 0.36 of the size: 18 pixels at size 50.
    const float baseline = y + size * 0.36f;
    for (unsigned char ch : text) {
        // A glyph that cannot be loaded is skipped without moving the pen, matching what TextWidth
        // counted.
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot g = face->glyph;
        // The pen stays fractional and is rounded only for placing each glyph, so rounding errors
        // do not add up along the line. bitmap_top counts upwards from the baseline, hence the
        // subtraction.
        const int left = int(std::lround(pen)) + g->bitmap_left, top = int(std::lround(baseline)) - g->bitmap_top;
        // The rendered bitmap holds one coverage byte per pixel. Rows are `pitch` bytes apart,
        // which need not equal the width.
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col)
                c.Blend(left + int(col), top + int(row), colour, g->bitmap.buffer[row * g->bitmap.pitch + col] / 255.f);
        pen += g->advance.x / 64.f;
    }
}

// Words wrapped to `width`; returns the y below the last line.
float Paragraph(Canvas& c, FT_Face face, const std::string& text, float x, float y, float width, int size,
                float lineStep, Colour colour) {
    std::string line, word;
    // Draws the pending line and steps y down. With nothing pending it does neither, so a first
    // word wider than the column leaves no blank line above it.
    auto flush = [&]() {
        if (line.empty()) return;
        Text(c, face, line, x, y, size, colour, Align::Left);
        y += lineStep;
        line.clear();
    };
    // Runs one step past the end so that the last word is handled as if a space followed it.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ' ') {
            word += text[i];
            continue;
        }
        const std::string trial = line.empty() ? word : line + " " + word;
        // The overflowing word starts the next line. Words are never split, so one wider than
        // `width` gets a line to itself and overhangs.
        if (TextWidth(face, trial, size) > width) {
            flush();
            line = word;
        } else {
            line = trial;
        }
        word.clear();
    }
    // The loop only draws a line when the next word overflows it, so the last one is still pending
    // here.
    flush();
    return y;
}

// Set from the command line before the first Save. The directory must exist already, since fopen
// does not create it.
std::string OutDir;
double TotalPixels = 0;

// Lays the frames side by side and writes one PNG. `frames` must not be empty, and its canvases
// must share the first one's size, which sets the layout for all.
void Save(const std::string& name, const std::vector<Canvas>& frames) {
    const int fw = frames[0].w, fh = frames[0].h, n = int(frames.size());
    std::vector<uint8_t> pixels(size_t(fw) * size_t(n) * size_t(fh) * 4);
    for (int f = 0; f < n; ++f)
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) {
                const Colour& p = frames[size_t(f)].px[size_t(y) * size_t(fw) + size_t(x)];
                // Rows of the strip span all frames. With three frames 200 wide, pixel (5, 1) of
                // frame 2 is at 1 * 600 + 2 * 200 + 5 = 1005, so its bytes start at 4020.
                uint8_t* d = &pixels[(size_t(y) * size_t(fw) * size_t(n) + size_t(f * fw + x)) * 4];
                d[0] = uint8_t(std::lround(p.r * 255)), d[1] = uint8_t(std::lround(p.g * 255));
                d[2] = uint8_t(std::lround(p.b * 255)), d[3] = uint8_t(std::lround(p.a * 255));
            }
    const std::vector<uint8_t> png = Png_EncodeRGBA(pixels, fw * n, fh);
    const std::string path = OutDir + "/" + name + ".png";
    FILE* f = std::fopen(path.c_str(), "wb");
    // A short write counts as a failure too. Either ends the whole run with status 1, leaving the
    // files saved earlier in place.
    if (!f || std::fwrite(png.data(), 1, png.size(), f) != png.size()) {
        std::fprintf(stderr, "mincery_art: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    std::fclose(f);
    TotalPixels += double(fw) * n * fh;
}

Canvas Recolour(const Canvas& base, float k) {
    Canvas out = base;
    for (Colour& p : out.px) p = Scale(p, k);
    return out;
}

// ---- food ----

constexpr int kFood = 200;  // as shown; grids are 256 apart at their tightest

using Drawer = std::function<void(Canvas&, float cx, float cy, float s)>;  // s: 1 fills a 600 box

// Like the other food drawers, it paints back to front: a dark ellipse first, then a smaller,
// lighter one that leaves a rim showing. Every offset and radius is multiplied by s, so the
// picture keeps its proportions: the 250 radius becomes 75 at s = 0.3 and 40 at 0.16.
void DrawBeef(Canvas& c, float cx, float cy, float s) {
    Ellipse(c, cx, cy, 250 * s, 190 * s, Rgb(110, 25, 25));
    Ellipse(c, cx - 10 * s, cy - 5 * s, 230 * s, 170 * s, Rgb(190, 45, 45));
    Line(c, {cx - 150 * s, cy - 60 * s}, {cx + 120 * s, cy + 40 * s}, 28 * s, Rgb(250, 230, 220));
    Line(c, {cx - 120 * s, cy + 80 * s}, {cx + 40 * s, cy + 110 * s}, 20 * s, Rgb(250, 230, 220));
    Ellipse(c, cx + 120 * s, cy - 60 * s, 45 * s, 45 * s, Rgb(245, 240, 225));
}

// The bone goes first so that the meat covers its inner end.
void DrawChicken(Canvas& c, float cx, float cy, float s) {
    Line(c, {cx + 60 * s, cy + 40 * s}, {cx + 200 * s, cy + 180 * s}, 60 * s, Rgb(245, 240, 225));
    Ellipse(c, cx + 215 * s, cy + 160 * s, 38 * s, 38 * s, Rgb(245, 240, 225));
    Ellipse(c, cx + 180 * s, cy + 200 * s, 38 * s, 38 * s, Rgb(245, 240, 225));
    Ellipse(c, cx - 50 * s, cy - 50 * s, 200 * s, 160 * s, Rgb(150, 85, 30));
    Ellipse(c, cx - 65 * s, cy - 65 * s, 175 * s, 135 * s, Rgb(215, 140, 60));
    Ellipse(c, cx - 110 * s, cy - 110 * s, 50 * s, 30 * s, Rgb(240, 190, 110));
}

void DrawTomato(Canvas& c, float cx, float cy, float s) {
    Ellipse(c, cx, cy + 20 * s, 230 * s, 200 * s, Rgb(150, 20, 15));
    Ellipse(c, cx - 5 * s, cy + 15 * s, 215 * s, 185 * s, Rgb(225, 45, 35));
    Ellipse(c, cx - 90 * s, cy - 50 * s, 45 * s, 30 * s, Rgb(250, 140, 130));
    for (int i = 0; i < 5; ++i) {
        // Five directions 72 degrees apart, starting straight up because y grows downwards. The
        // unequal factors 90 and 40 flatten the star, as if seen from the side.
        const float a = float(i) * 6.2832f / 5 - 1.5708f;
        Line(c, {cx, cy - 170 * s}, {cx + std::cos(a) * 90 * s, cy - 170 * s + std::sin(a) * 40 * s}, 30 * s,
             Rgb(40, 140, 50));
    }
    Line(c, {cx, cy - 170 * s}, {cx + 10 * s, cy - 240 * s}, 22 * s, Rgb(40, 120, 45));
}

void DrawLemon(Canvas& c, float cx, float cy, float s) {
    // The tips reach 265 from the centre and the body 235, so only their outer ends remain visible
    // once the body is drawn over them.
    Ellipse(c, cx - 215 * s, cy, 50 * s, 35 * s, Rgb(200, 170, 20));
    Ellipse(c, cx + 215 * s, cy, 50 * s, 35 * s, Rgb(200, 170, 20));
    Ellipse(c, cx, cy, 235 * s, 165 * s, Rgb(200, 170, 20));
    Ellipse(c, cx - 5 * s, cy - 5 * s, 220 * s, 150 * s, Rgb(250, 220, 50));
    Ellipse(c, cx - 80 * s, cy - 60 * s, 60 * s, 25 * s, Rgb(255, 245, 160));
}

void DrawPotato(Canvas& c, float cx, float cy, float s) {
    Ellipse(c, cx, cy, 245 * s, 175 * s, Rgb(120, 85, 45));
    Ellipse(c, cx - 5 * s, cy - 5 * s, 230 * s, 160 * s, Rgb(195, 150, 90));
    for (Pt p : {Pt{-120, -40}, Pt{40, -80}, Pt{110, 50}, Pt{-40, 70}, Pt{170, -20}})
        Ellipse(c, cx + p.x * s, cy + p.y * s, 14 * s, 10 * s, Rgb(120, 85, 45));
}

void DrawCarrot(Canvas& c, float cx, float cy, float s) {
    for (float dx : {-40.f, 0.f, 40.f})
        Line(c, {cx, cy - 150 * s}, {cx + dx * 2 * s, cy - 260 * s}, 34 * s, Rgb(50, 150, 50));
    Polygon(c, {{cx - 110 * s, cy - 160 * s}, {cx + 110 * s, cy - 160 * s}, {cx + 10 * s, cy + 260 * s},
                {cx - 10 * s, cy + 260 * s}},
            Rgb(190, 85, 10));
    // Drawn inside the darker shape, leaving an edge 15 units wide at the top and 5 at the tip.
    Polygon(c, {{cx - 95 * s, cy - 150 * s}, {cx + 95 * s, cy - 150 * s}, {cx + 5 * s, cy + 240 * s},
                {cx - 5 * s, cy + 240 * s}},
            Rgb(245, 130, 30));
    // The left end of each crease moves right as the body narrows: 66 units left of centre at y =
    // -80, but 30 at y = 100.
    for (float y : {-80.f, 10.f, 100.f})
        Line(c, {cx - 50 * s + y * 0.2f * s, cy + y * s}, {cx - 5 * s, cy + (y + 8) * s}, 10 * s, Rgb(190, 85, 10));
}

// `name` becomes part of the output file names, so it must match the sprite names; `label` is only
// drawn.
struct Food {
    const char* name;
    const char* label;
    Drawer draw;
};

// MakeGuide takes these in consecutive pairs under its headings, so the order matters: a food
// moved elsewhere would appear under the wrong group.
const Food kFoods[] = {
    {"beef", "Beef", DrawBeef},       {"chicken", "Chicken", DrawChicken}, {"tomato", "Tomato", DrawTomato},
    {"lemon", "Lemon", DrawLemon},    {"potato", "Potato", DrawPotato},    {"carrot", "Carrot", DrawCarrot},
};

Canvas FoodPicture(const Food& food) {
    Canvas c(kFood, kFood);
    // At 0.3 the 600 box becomes 180 pixels inside the 200 frame, raised by 10 to leave room for
    // the label.
    food.draw(c, kFood / 2.f, kFood / 2.f - 10, 0.3f);
    return c;
}

void MakeFood() {
    for (const Food& food : kFoods) {
        // Painted once and reused, so the three states and the two halves line up exactly. It
        // carries no plate or label, and so neither do the halves.
        const Canvas picture = FoodPicture(food);
        auto labelled = [&](const Canvas& p, Colour plate) {
            Canvas c(kFood, kFood);
            Ellipse(c, kFood / 2.f, kFood / 2.f, kFood / 2.f - 2, kFood / 2.f - 2, plate);
            // Coverage is 1 wherever there is paint because Blend already multiplies by the
            // pixel's own alpha; passing the alpha again would thin the soft edges.
            for (size_t i = 0; i < c.px.size(); ++i) c.Blend(int(i % size_t(kFood)), int(i / size_t(kFood)), p.px[i], p.px[i].a > 0 ? 1 : 0);
            Text(c, Bold, food.label, kFood / 2.f, kFood - 32, 24, kInk);
            return c;
        };
        // 0 pressed, 1 normal, 2 highlighted.
        Save(std::string("spr_") + food.name, {labelled(Recolour(picture, 0.7f), Rgb(200, 200, 200, 0.9f)),
                                               labelled(picture, Rgb(245, 245, 240, 0.9f)),
                                               labelled(Recolour(picture, 1.15f), Rgb(255, 250, 190, 1.f))});
        // Halves: the normal picture cut across the middle, each in a whole frame so that, centred on
        // the chopped item, they lie where the item was.
        Canvas top(kFood, kFood), bottom(kFood, kFood);
        for (int y = 0; y < kFood; ++y)
            for (int x = 0; x < kFood; ++x) {
                // The same index is used in source and target, so nothing shifts. Rows 0 to 99 go
                // to the top half and 100 to 199 to the bottom, with no row in both.
                const size_t i = size_t(y) * kFood + size_t(x);
                (y < kFood / 2 ? top : bottom).px[i] = picture.px[i];
            }
        Save(std::string("spr_tophalf") + food.name, {top});
        Save(std::string("spr_bottomhalf") + food.name, {bottom});
    }
}

// ---- buttons ----

struct ButtonLook {
    Colour fill, edge;
};
const ButtonLook kButton = {Rgb(30, 120, 170), Rgb(10, 55, 85)};

std::vector<Canvas> ButtonFrames(int w, int h, const std::string& label, int size, ButtonLook look) {
    std::vector<Canvas> frames;
    for (float k : {0.7f, 1.0f, 1.3f}) {  // pressed, normal, highlighted
        Canvas c(w, h);
        // Both follow the shorter side: a 320 x 100 button gets r = 30 and edge = 6. Taking the
        // edge off the inner radius as well, here to 24, keeps the border even round the corners.
        const float r = std::min(w, h) * 0.3f, edge = std::min(w, h) * 0.06f;
        RoundRect(c, 2, 2, w - 2.f, h - 2.f, r, look.edge);
        RoundRect(c, 2 + edge, 2 + edge, w - 2 - edge, h - 2 - edge, r - edge, Scale(look.fill, k));
        // Long labels shrink to stay inside the rounded ends.
        int fitted = size;
        while (!label.empty() && fitted > 10 && TextWidth(Bold, label, fitted) > w - 2 * r) fitted -= 2;
        // The pressed label sits half an edge lower, 3 pixels on a 100 high button. An empty label
        // skips fitting and drawing, which is why the blank button can pass size 0.
        if (!label.empty()) Text(c, Bold, label, w / 2.f, h / 2.f + (k < 1 ? edge / 2 : 0), fitted, kWhite);
        frames.push_back(std::move(c));
    }
    return frames;
}

void MakeButtons() {
    constexpr int kW = 320, kH = 100;
    const std::pair<const char*, const char*> labelled[] = {
        {"spr_start", "Start"},       {"spr_quit", "Quit"},
        {"spr_back", "Back"},         {"spr_options", "Options"},
        {"spr_menu", "Menu"},         {"spr_nextlevel", "Next level"},
        {"spr_levelselect", "Level select"}, {"spr_ok", "OK"},
    };
    for (const auto& [name, label] : labelled) Save(name, ButtonFrames(kW, kH, label, 44, kButton));
    Save("spr_restart", ButtonFrames(kW, kH, "Restart", 44, {Rgb(190, 80, 30), Rgb(95, 35, 10)}));
    Save("spr_help", ButtonFrames(110, 110, "?", 72, kButton));
    Save("spr_xbutton", ButtonFrames(90, 90, "X", 56, {Rgb(185, 40, 40), Rgb(90, 15, 15)}));
    Save("spr_basicbutton", ButtonFrames(kW, kH, "", 0, kButton));
}

// ---- chop counter ----

void MakeChop() {
    Canvas sign(360, 100);  // placed at scale 0.22: shown 1.1 times this
    RoundRect(sign, 1, 1, 359, 99, 20, Rgb(250, 245, 230, 0.95f));
    Polygon(sign, {{14, 57}, {76, 40}, {76, 67}, {20, 67}}, Rgb(150, 155, 165));  // blade
    RoundRect(sign, 73, 42, 106, 65, 7, Rgb(110, 70, 35));                        // handle
    Text(sign, Bold, "Chops left", 230, 50, 36, kInk);
    Save("spr_chop", {sign});
    // Drawn without interpolation at exactly this size, so every edge stays on the pixel grid.
    for (int d = 1; d <= 7; ++d) {
        // A fresh canvas per digit, since these are separate sprites and not frames of one strip.
        Canvas c(70, 100);
        RoundRect(c, 1, 1, 69, 99, 16, Rgb(250, 245, 230, 0.95f));
        Text(c, Bold, std::to_string(d), 35, 50, 72, Rgb(200, 40, 30));
        Save("spr_chop" + std::to_string(d), {c});
    }
    Canvas mark(40, 80);  // drawn at scale 1
    RoundRect(mark, 12, 2, 28, 56, 8, Rgb(220, 40, 30));
    Ellipse(mark, 20, 70, 8, 8, Rgb(220, 40, 30));
    Save("spr_exclamation", {mark});
}

// ---- cheat sheets and guide ----

const char* const kRules[] = {
    "Each dish must have exactly 1 meat.",
    "A dish must not have exactly 3 vegetables.",
    "A dish must always have more vegetables than fruits.",
    "If a dish contains potatoes, there must be an equal number of carrots.",
    "Lemon cannot be paired with potato.",
    "A dish with beef may have either tomato or lemon, not both.",
    "A dish must not have more than 5 carrots.",
    "In a dish with chicken, there must be at least 2 carrots for each tomato.",
    "There must always be an odd number of tomatoes.",
};

// Shows the first `rules` entries of kRules, so the count must not exceed nine. With all nine, the
// last row is at 150 + 8 * 66 = 678, still inside the 740 high canvas.
void MakeCheatSheet(const std::string& name, int rules) {
    Canvas c(1400, 740);  // centred inside the 1500 x 800 frame
    Text(c, Bold, rules == 9 ? "The rules" : "The rules so far", 700, 60, 64, Rgb(255, 225, 120));
    float y = 150;
    for (int i = 0; i < rules; ++i) {
        Text(c, Bold, std::to_string(i + 1) + ".", 30, y, 34, Rgb(255, 225, 120), Align::Left);
        Text(c, Regular, kRules[i], 90, y, 34, kWhite, Align::Left);
        y += 66;
    }
    Save(name, {c});
}

void MakeGuide() {
    Canvas c(800, 250);  // top-left at the instance, inside the 800 x 250 frame
    const struct {
        const char* title;
        int first;
    } groups[] = {{"Meat", 0}, {"Fruit", 2}, {"Vegetable", 4}};
    for (int g = 0; g < 3; ++g) {
        // Columns start at 20, 280 and 540. The two foods sit 55 and 165 to the right of that,
        // with the title midway at 110.
        const float x0 = 20 + g * 260.f;
        Text(c, Bold, groups[g].title, x0 + 110, 30, 32, Rgb(255, 225, 120));
        for (int k = 0; k < 2; ++k) {
            // Group 1 starts at index 2 and so shows kFoods[2] and kFoods[3], tomato and lemon.
            const Food& food = kFoods[groups[g].first + k];
            const float cx = x0 + 55 + k * 110;
            Ellipse(c, cx, 120, 50, 50, Rgb(245, 245, 240, 0.9f));
            // The 600 box shrinks to 96 pixels, just within the plate's diameter of 100.
            food.draw(c, cx, 118, 0.16f);
            Text(c, Regular, food.label, cx, 205, 24, kWhite);
        }
    }
    Save("spr_guide", {c});
}

// ---- level icons ----

void MakeLevelIcons() {
    constexpr int kS = 200;  // icons are 288 apart across and 256 down
    const ButtonLook available = kButton, completed = {Rgb(60, 150, 70), Rgb(25, 75, 30)},
                     locked = {Rgb(130, 130, 130), Rgb(70, 70, 70)};
    for (int n = 1; n <= 15; ++n) {
        const std::string label = std::to_string(n);
        // Paints one state of the icon. k changes only the fill, so the edge and marks keep their
        // colours when pressed or highlighted.
        auto icon = [&](ButtonLook look, float k, bool tick, bool lock) {
            Canvas c(kS, kS);
            RoundRect(c, 1, 1, kS - 1.f, kS - 1.f, 44, look.edge);
            RoundRect(c, 14, 14, kS - 14.f, kS - 14.f, 32, Scale(look.fill, k));
            // The number moves up 14 pixels when a tick or lock needs the space below it.
            Text(c, Bold, label, kS / 2.f, kS / 2.f - (tick || lock ? 14 : 0), 92, lock ? Rgb(200, 200, 200) : kWhite);
            if (tick) {
                Line(c, {72, 156}, {94, 175}, 14, Rgb(255, 230, 90));
                Line(c, {94, 175}, {134, 134}, 14, Rgb(255, 230, 90));
            }
            if (lock) {
                Ellipse(c, 100, 145, 19, 21, Rgb(60, 60, 60));
                // Painting the tile's own fill over the dark ellipse leaves a ring, so this must
                // use the same scaled colour as the tile. The lock's body then covers the lower
                // part of the ring.
                Ellipse(c, 100, 145, 11, 14, Scale(look.fill, k));
                RoundRect(c, 76, 150, 124, 182, 5, Rgb(60, 60, 60));
            }
            return c;
        };
        // 0 available, 1 pressed, 2 highlighted, 3 completed, 4 completed highlighted, 5 completed pressed, 6 locked.
        Save("spr_levelicon" + label,
             {icon(available, 1.0f, false, false), icon(available, 0.7f, false, false), icon(available, 1.3f, false, false),
              icon(completed, 1.0f, true, false), icon(completed, 1.3f, true, false), icon(completed, 0.7f, true, false),
              icon(locked, 1.0f, false, true)});
    }
}

// ---- backgrounds ----

void Boards(Canvas& c, int tile) {
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            // The sum of the column and row numbers decides the shade: with tile 60, pixel (130,
            // 70) is in column 2, row 1, and the odd sum makes it dark.
            const bool dark = ((x / tile) + (y / tile)) % 2 != 0;
            // Bands that repeat about every 21 rows, bent sideways by the inner sine, varying the
            // brightness by at most 4 percent.
            const float grain = 0.04f * std::sin(y * 0.3f + std::sin(x * 0.04f) * 3);
            Colour p = dark ? Rgb(205, 170, 120) : Rgb(222, 190, 140);
            // Overwrites the pixel instead of blending, so the boards must be painted before
            // anything that goes on top.
            c.px[size_t(y) * size_t(c.w) + size_t(x)] = Scale(p, 1 + grain);
        }
}

// Drawn at half the room's size: the manifest gives them pixel size 2, which halves the pixels to decode
// at start-up four times over, and the boards and large lettering keep their look.
void MakeBackgrounds() {
    Canvas standard(960, 540);
    // Tiles of 60 divide 960 x 540 into exactly 16 by 9, so none is cut at the border.
    Boards(standard, 60);
    Save("bck_standard", {standard});

    Canvas menu(960, 540);
    Boards(menu, 60);
    // At alpha 0.9 the boards still show faintly through the panel.
    RoundRect(menu, 210, 60, 750, 230, 40, Rgb(0, 97, 139, 0.9f));
    Text(menu, Bold, "Mincery", 480, 125, 96, kWhite);
    Text(menu, Regular, "Chop the food, keep the rules", 480, 200, 28, Rgb(255, 225, 120));
    Save("bck_menu", {menu});

    Canvas credits(960, 540);
    Boards(credits, 60);
    RoundRect(credits, 130, 40, 830, 310, 30, Rgb(0, 97, 139, 0.9f));
    Text(credits, Bold, "Credits", 480, 95, 56, kWhite);
    // The column runs from x = 170 to 790, inside the panel's right edge at 830. Nothing follows
    // the text, so the returned y is not needed.
    Paragraph(credits, Regular,
              "Mincery: a puzzle about chopping food into dishes that obey rules. Code, art and sound by the "
              "Mincery team. Text set in DejaVu Sans.",
              170, 170, 620, 26, 42, kWhite);
    Save("bck_credits", {credits});
}

}  // namespace

// Returns 2 for a wrong argument count and 1 when the fonts cannot be loaded; Save exits with 1
// when a file cannot be written.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: mincery_art OUT_DIR FONT.ttf BOLD_FONT.ttf\n");
        return 2;
    }
    OutDir = argv[1];
    // FreeType calls return zero on success, and || stops at the first failure, so no face is
    // opened on a library that did not start.
    if (FT_Init_FreeType(&Library) || FT_New_Face(Library, argv[2], 0, &Regular) ||
        FT_New_Face(Library, argv[3], 0, &Bold)) {
        std::fprintf(stderr, "mincery_art: cannot load the fonts\n");
        return 1;
    }
    MakeFood();
    MakeChop();
    MakeButtons();
    // k = 0 makes the full sheet under the plain name; 1 to 8 make the numbered sheets, each
    // showing its first k rules.
    for (int k = 0; k <= 8; ++k)
        MakeCheatSheet(k == 0 ? "spr_cheatsheet" : "spr_cheatsheetlev" + std::to_string(k), k == 0 ? 9 : k);
    MakeGuide();
    MakeLevelIcons();
    MakeBackgrounds();
    std::printf("%.1f million pixels\n", TotalPixels / 1e6);
    // The faces belong to the library, so they are released before it.
    FT_Done_Face(Regular);
    FT_Done_Face(Bold);
    FT_Done_FreeType(Library);
    return 0;
}
