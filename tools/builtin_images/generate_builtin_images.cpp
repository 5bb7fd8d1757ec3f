// tools/builtin_images/generate_builtin_images.cpp: draws the program's built-in images (particle shapes,
// the default font's sheet and glyph table, the start-up splash) and writes them as one C++ source.
//
// Usage: generate_builtin_images OUT.cpp [--png-dir DIR]   (DIR: also write each image as N.png there)
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "graphics/builtin_images.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr char kOutputName[] = "graphics/builtin_images_data.cpp";
constexpr char kRegenerate[] =
    "cmake --build BUILD --target generate_builtin_images && "
    "BUILD/tools/builtin_images/generate_builtin_images graphics/builtin_images_data.cpp";

[[noreturn]] void Die(const std::string& why) {
    std::fprintf(stderr, "generate_builtin_images: %s\n", why.c_str());
    std::exit(1);
}

// ---------------------------------------------------------------------------------------------------
// PNG encoding: every filter and strategy is tried and the smallest file kept, so the committed source
// stays small.

struct PngImage {
    int width = 0, height = 0;
    int colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    int channels = 2;      // bytes per pixel in `pixels`
    Bytes pixels;          // rows top to bottom, no padding
    std::vector<png_color> palette;
};

void AppendData(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

Bytes EncodeWith(const PngImage& image, int filters, int strategy) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) Die("libpng could not start");
    if (setjmp(png_jmpbuf(png))) Die("libpng failed to encode");
    png_set_write_fn(png, &out, AppendData, FlushNothing);
    png_set_compression_level(png, Z_BEST_COMPRESSION);
    png_set_compression_mem_level(png, 9);
    png_set_compression_strategy(png, strategy);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, image.colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty()) png_set_PLTE(png, info, image.palette.data(), int(image.palette.size()));
    png_write_info(png, info);
    const size_t rowBytes = size_t(image.width) * size_t(image.channels);
    for (int y = 0; y < image.height; ++y) png_write_row(png, image.pixels.data() + size_t(y) * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes EncodePng(const PngImage& image) {
    const int filterSets[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_PAETH, PNG_ALL_FILTERS};
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED};
    Bytes best;
    for (int filters : filterSets) {
        // Palette images are best left unfiltered or filtered by rows only.
        if (image.colourType == PNG_COLOR_TYPE_PALETTE && filters != PNG_FILTER_NONE && filters != PNG_FILTER_UP)
            continue;
        for (int strategy : strategies) {
            Bytes candidate = EncodeWith(image, filters, strategy);
            if (best.empty() || candidate.size() < best.size()) best = std::move(candidate);
        }
    }
    return best;
}

// ---------------------------------------------------------------------------------------------------
// Shared drawing helpers. Coverage values are 0 .. 1; distances are in pixels.

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kHalfRoot2 = std::numbers::sqrt2_v<float> / 2.0f;

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// Coverage of a pixel by a shape whose signed distance at the pixel centre is d (negative inside).
float CoverageOf(float d) { return Clamp01(0.5f - d); }

float SmoothStep(float edge0, float edge1, float v) {
    const float t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

float DistanceToSegment(float px, float py, float ax, float ay, float bx, float by) {
    const float vx = bx - ax, vy = by - ay;
    const float t = Clamp01(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy));
    const float dx = px - (ax + t * vx), dy = py - (ay + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x27d4eb2du ^ uint32_t(y) * 0x165667b1u ^ seed * 0x9e3779b9u;
    h ^= h >> 15;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

// Smooth value noise on an integer lattice, 0 .. 1.
float ValueNoise(float x, float y, uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = int32_t(fx), iy = int32_t(fy);
    const float tx = SmoothStep(0.0f, 1.0f, x - fx), ty = SmoothStep(0.0f, 1.0f, y - fy);
    auto at = [&](int32_t dx, int32_t dy) { return float(Hash(ix + dx, iy + dy, seed) & 0xffff) / 65535.0f; };
    const float top = at(0, 0) + (at(1, 0) - at(0, 0)) * tx;
    const float bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * tx;
    return top + (bottom - top) * ty;
}

// Four octaves of value noise, 0 .. 1.
float Fractal(float x, float y, uint32_t seed) {
    float sum = 0.0f, amplitude = 0.5f, total = 0.0f;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * ValueNoise(x, y, seed + uint32_t(octave));
        total += amplitude;
        x *= 2.0f;
        y *= 2.0f;
        amplitude *= 0.5f;
    }
    return sum / total;
}

// ---------------------------------------------------------------------------------------------------
// Particle shapes: white everywhere, the shape in the alpha channel, centred on the 64 x 64 image. Each
// function gets the pixel centre relative to the image centre and returns the alpha, 0 .. 1.

constexpr float kHalf = kBuiltinImageShapeSide / 2.0f;

using ShapeAlpha = float (*)(float dx, float dy);

float ShapePixel(float dx, float dy) { return std::fabs(dx) < 2.0f && std::fabs(dy) < 2.0f ? 1.0f : 0.0f; }

float ShapeDisk(float dx, float dy) { return CoverageOf(std::hypot(dx, dy) - 30.0f); }

float ShapeSquare(float dx, float dy) { return std::fabs(dx) < 30.0f && std::fabs(dy) < 30.0f ? 1.0f : 0.0f; }

float ShapeLine(float dx, float dy) {
    // Soft-ended bar across the image: particles stretch it with their scales.
    const float ends = Clamp01((30.0f - std::fabs(dx)) / 6.0f);
    return CoverageOf(std::fabs(dy) - 2.0f) * ends;
}

float ShapeStar(float dx, float dy) {
    // Five points, one straight up; coverage from 4 x 4 samples of an even-odd polygon test.
    float corners[10][2];
    for (int i = 0; i < 10; ++i) {
        const float radius = i % 2 == 0 ? 30.0f : 12.0f;
        const float angle = -kPi / 2.0f + float(i) * kPi / 5.0f;
        corners[i][0] = radius * std::cos(angle);
        corners[i][1] = radius * std::sin(angle);
    }
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
            const float px = dx - 0.375f + 0.25f * float(sx), py = dy - 0.375f + 0.25f * float(sy);
            bool in = false;
            for (int i = 0, j = 9; i < 10; j = i++) {
                const float xi = corners[i][0], yi = corners[i][1], xj = corners[j][0], yj = corners[j][1];
                if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
            }
            inside += in ? 1 : 0;
        }
    }
    return float(inside) / 16.0f;
}

float ShapeCircle(float dx, float dy) { return CoverageOf(std::fabs(std::hypot(dx, dy) - 29.0f) - 1.25f); }

float ShapeRing(float dx, float dy) {
    const float off = (std::hypot(dx, dy) - 22.0f) / 5.0f;
    return std::exp(-off * off) * CoverageOf(std::hypot(dx, dy) - 31.0f);
}

float ShapeSphere(float dx, float dy) {
    const float r = std::hypot(dx, dy) / 30.0f;
    return r >= 1.0f ? 0.0f : std::sqrt(1.0f - r * r);
}

// A streak along u: thin across v, fading toward its ends.
float Streak(float u, float v, float length, float width) {
    const float along = Clamp01(1.0f - std::fabs(u) / length);
    return std::exp(-(v / width) * (v / width)) * along * along;
}

float ShapeFlare(float dx, float dy) {
    const float r = std::hypot(dx, dy);
    const float core = std::exp(-(r / 7.0f) * (r / 7.0f));
    const float halo = Clamp01(1.0f - r / 31.0f);
    return Clamp01(core + 0.35f * halo * halo + 0.8f * (Streak(dx, dy, 31.0f, 1.4f) + Streak(dy, dx, 31.0f, 1.4f)));
}

float ShapeSpark(float dx, float dy) {
    const float r = std::hypot(dx, dy);
    const float u = (dx + dy) * kHalfRoot2, v = (dx - dy) * kHalfRoot2;
    return Clamp01(std::exp(-(r / 3.0f) * (r / 3.0f)) + Streak(dx, dy, 31.0f, 1.0f) + Streak(dy, dx, 31.0f, 1.0f) +
                   0.6f * (Streak(u, v, 16.0f, 0.9f) + Streak(v, u, 16.0f, 0.9f)));
}

// Alpha quantised to 32 levels: the noisy shapes then compress to a fraction of their size.
float Coarse(float a) { return std::round(Clamp01(a) * 31.0f) / 31.0f; }

float ShapeExplosion(float dx, float dy) {
    const float r = std::hypot(dx, dy), angle = std::atan2(dy, dx);
    // The rim's radius varies with the angle: noise sampled on a circle, so it closes on itself.
    const float rim = 21.0f + 9.0f * Fractal(3.0f + 1.6f * std::cos(angle), 3.0f + 1.6f * std::sin(angle), 11u);
    const float body = 0.45f + 0.55f * Fractal(dx / 9.0f + 20.0f, dy / 9.0f + 20.0f, 23u);
    return Coarse(body * SmoothStep(rim + 3.0f, rim - 4.0f, r));
}

float ShapeCloud(float dx, float dy) {
    const float r = std::hypot(dx, dy);
    const float n = Fractal(dx / 14.0f + 40.0f, dy / 14.0f + 40.0f, 37u);
    const float fall = Clamp01(1.0f - r / 31.0f);
    return Coarse((n * 1.5f - 0.15f) * std::sqrt(fall));
}

float ShapeSmoke(float dx, float dy) {
    const float r = std::hypot(dx, dy);
    const float n = Fractal(dx / 8.0f + 70.0f, dy / 8.0f + 70.0f, 53u);
    const float fall = Clamp01(1.0f - r / 31.0f);
    return Coarse(0.75f * SmoothStep(0.3f, 0.8f, n) * fall);
}

float ShapeSnow(float dx, float dy) {
    // Six arms, each with two pairs of side branches.
    float d = 1e9f;
    for (int arm = 0; arm < 6; ++arm) {
        const float a = kPi / 2.0f + float(arm) * kPi / 3.0f;
        const float ux = std::cos(a), uy = std::sin(a);
        d = std::min(d, DistanceToSegment(dx, dy, 0.0f, 0.0f, 28.0f * ux, 28.0f * uy));
        const struct { float at, length; } branches[] = {{14.0f, 9.0f}, {22.0f, 5.0f}};
        for (const auto& b : branches) {
            for (float side : {-1.0f, 1.0f}) {
                const float ba = a + side * kPi / 4.0f;
                const float bx = b.at * ux, by = b.at * uy;
                d = std::min(d, DistanceToSegment(dx, dy, bx, by, bx + b.length * std::cos(ba),
                                                  by + b.length * std::sin(ba)));
            }
        }
    }
    return CoverageOf(d - 1.4f);
}

// Shape order: the particle shape numbers 0 .. 13, which are table entries 1 .. 14.
struct ShapeRow {
    const char* name;
    ShapeAlpha alpha;
};
constexpr ShapeRow kShapes[] = {
    {"pixel", ShapePixel},   {"disk", ShapeDisk},   {"square", ShapeSquare},       {"line", ShapeLine},
    {"star", ShapeStar},     {"circle", ShapeCircle}, {"ring", ShapeRing},         {"sphere", ShapeSphere},
    {"flare", ShapeFlare},   {"spark", ShapeSpark}, {"explosion", ShapeExplosion}, {"cloud", ShapeCloud},
    {"smoke", ShapeSmoke},   {"snow", ShapeSnow},
};
static_assert(std::size(kShapes) == kBuiltinImageShapeCount, "one row per particle shape");

PngImage DrawShape(ShapeAlpha alpha) {
    PngImage image;
    image.width = image.height = kBuiltinImageShapeSide;
    image.pixels.resize(size_t(image.width) * size_t(image.height) * 2);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint8_t* p = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 2];
            p[0] = 255;  // white where transparent too, so filtering at the edges does not darken
            p[1] = uint8_t(std::lround(255.0f * Clamp01(alpha(float(x) + 0.5f - kHalf, float(y) + 0.5f - kHalf))));
        }
    }
    return image;
}

// ---------------------------------------------------------------------------------------------------
// The default font: an original pixel design on a grid of whole columns and rows. Rows 0 .. 5 lie above
// the baseline (capitals fill them, small letters rows 2 .. 5), row 6 is the descender. One grid cell is
// 2 x 2 pixels; the box adds a 1-pixel column on the right (the letter spacing) and starts 1 pixel above
// row 0, so a box is 2 x columns + 1 wide and 13 high, 14 for small letters, 15 with a descender.

struct GlyphDesign {
    int code;
    int firstRow;      // grid row of the first text row
    const char* rows;  // '#' ink, '.' empty, rows split by '|'; every row as wide as the glyph
};

constexpr GlyphDesign kGlyphDesigns[] = {
    {' ', 0, "..."},
    {'!', 0, "#|#|#|#|.|#"},
    {'"', 0, "#.#|#.#"},
    {'#', 0, ".#.#.|#####|.#.#.|.#.#.|#####|.#.#."},
    {'$', 0, ".####|#.#..|.###.|..#.#|####.|..#.."},
    {'%', 0, "##..#|##.#.|..#..|.#.##|#..##|....."},
    {'&', 0, ".##..|#..#.|.##..|#.#.#|#..#.|.##.#"},
    {'\'', 0, "#|#"},
    {'(', 0, ".#|#.|#.|#.|#.|.#"},
    {')', 0, "#.|.#|.#|.#|.#|#."},
    {'*', 1, "#.#.#|.###.|#####|.###.|#.#.#"},
    {'+', 1, "..#..|..#..|#####|..#..|..#.."},
    {',', 4, ".#|.#|#."},
    {'-', 3, "####"},
    {'.', 5, "#"},
    {'/', 0, "....#|...#.|..#..|..#..|.#...|#...."},
    {'0', 0, ".###.|#..##|#.#.#|##..#|#...#|.###."},
    {'1', 0, "..#..|.##..|..#..|..#..|..#..|.###."},
    {'2', 0, ".###.|#...#|...#.|..#..|.#...|#####"},
    {'3', 0, "####.|....#|.###.|....#|....#|####."},
    {'4', 0, "...#.|..##.|.#.#.|#..#.|#####|...#."},
    {'5', 0, "#####|#....|####.|....#|#...#|.###."},
    {'6', 0, ".###.|#....|####.|#...#|#...#|.###."},
    {'7', 0, "#####|....#|...#.|..#..|..#..|..#.."},
    {'8', 0, ".###.|#...#|.###.|#...#|#...#|.###."},
    {'9', 0, ".###.|#...#|#...#|.####|....#|.###."},
    {':', 2, "#|.|.|#"},
    {';', 2, ".#|..|..|.#|#."},
    {'<', 1, "..#|.#.|#..|.#.|..#"},
    {'=', 2, "####|....|####"},
    {'>', 1, "#..|.#.|..#|.#.|#.."},
    {'?', 0, ".###.|#...#|...#.|..#..|.....|..#.."},
    {'@', 0, ".####.|#....#|#.##.#|#.#.##|#..#..|.####."},
    {'A', 0, ".###.|#...#|#...#|#####|#...#|#...#"},
    {'B', 0, "####.|#...#|####.|#...#|#...#|####."},
    {'C', 0, ".####|#....|#....|#....|#....|.####"},
    {'D', 0, "####.|#...#|#...#|#...#|#...#|####."},
    {'E', 0, "#####|#....|####.|#....|#....|#####"},
    {'F', 0, "#####|#....|####.|#....|#....|#...."},
    {'G', 0, ".####|#....|#..##|#...#|#...#|.###."},
    {'H', 0, "#...#|#...#|#####|#...#|#...#|#...#"},
    {'I', 0, "###|.#.|.#.|.#.|.#.|###"},
    {'J', 0, "..###|...#.|...#.|...#.|#..#.|.##.."},
    {'K', 0, "#...#|#..#.|###..|#..#.|#...#|#...#"},
    {'L', 0, "#....|#....|#....|#....|#....|#####"},
    {'M', 0, "#...#|##.##|#.#.#|#.#.#|#...#|#...#"},
    {'N', 0, "#...#|##..#|#.#.#|#..##|#...#|#...#"},
    {'O', 0, ".###.|#...#|#...#|#...#|#...#|.###."},
    {'P', 0, "####.|#...#|#...#|####.|#....|#...."},
    {'Q', 0, ".###.|#...#|#...#|#.#.#|#..#.|.##.#"},
    {'R', 0, "####.|#...#|#...#|####.|#..#.|#...#"},
    {'S', 0, ".####|#....|.###.|....#|....#|####."},
    {'T', 0, "#####|..#..|..#..|..#..|..#..|..#.."},
    {'U', 0, "#...#|#...#|#...#|#...#|#...#|.###."},
    {'V', 0, "#...#|#...#|#...#|.#.#.|.#.#.|..#.."},
    {'W', 0, "#...#|#...#|#.#.#|#.#.#|##.##|#...#"},
    {'X', 0, "#...#|.#.#.|..#..|..#..|.#.#.|#...#"},
    {'Y', 0, "#...#|.#.#.|..#..|..#..|..#..|..#.."},
    {'Z', 0, "#####|...#.|..#..|.#...|#....|#####"},
    {'[', 0, "##|#.|#.|#.|#.|##"},
    {'\\', 0, "#....|.#...|..#..|..#..|...#.|....#"},
    {']', 0, "##|.#|.#|.#|.#|##"},
    {'^', 0, ".#.|#.#"},
    {'_', 6, "####"},
    {'`', 0, "#.|.#"},
    {'a', 2, ".###|#..#|#..#|.###"},
    {'b', 0, "#...|#...|###.|#..#|#..#|###."},
    {'c', 2, ".###|#...|#...|.###"},
    {'d', 0, "...#|...#|.###|#..#|#..#|.###"},
    {'e', 2, ".##.|####|#...|.###"},
    {'f', 0, ".##|#..|###|#..|#..|#.."},
    {'g', 2, ".###|#..#|#..#|.###|###."},
    {'h', 0, "#...|#...|###.|#..#|#..#|#..#"},
    {'i', 0, "#|.|#|#|#|#"},
    {'j', 0, ".#|..|.#|.#|.#|.#|#."},
    {'k', 0, "#...|#...|#.#.|##..|#.#.|#..#"},
    {'l', 0, "#.|#.|#.|#.|#.|.#"},
    {'m', 2, "####.|#.#.#|#.#.#|#.#.#"},
    {'n', 2, "###.|#..#|#..#|#..#"},
    {'o', 2, ".##.|#..#|#..#|.##."},
    {'p', 2, "###.|#..#|#..#|###.|#..."},
    {'q', 2, ".###|#..#|#..#|.###|...#"},
    {'r', 2, "#.##|##..|#...|#..."},
    {'s', 2, ".###|##..|..##|###."},
    {'t', 1, ".#.|###|.#.|.#.|..#"},
    {'u', 2, "#..#|#..#|#..#|.###"},
    {'v', 2, "#...#|#...#|.#.#.|..#.."},
    {'w', 2, "#...#|#.#.#|#.#.#|.#.#."},
    {'x', 2, "#..#|.##.|.##.|#..#"},
    {'y', 2, "#..#|#..#|#..#|.###|###."},
    {'z', 2, "####|..#.|.#..|####"},
    {'{', 0, ".##|.#.|#..|.#.|.#.|.##"},
    {'|', 0, "#|#|#|#|#|#|#"},
    {'}', 0, "##.|.#.|..#|.#.|.#.|##."},
    {'~', 2, ".#.#|#.#."},
    {127, 0, "#####|#####|#####|#####|#####|#####"},  // block
    {128, 1, "..#..|.#...|#####|.#...|..#.."},         // arrow left
    {129, 1, "..#..|...#.|#####|...#.|..#.."},         // arrow right
    {130, 0, "..#..|.###.|#.#.#|..#..|..#..|..#.."},   // arrow up
    {131, 0, "..#..|..#..|..#..|#.#.#|.###.|..#.."},   // arrow down
    {132, 1, ".#.#.|#####|#####|.###.|..#.."},         // heart
    {133, 1, "..#..|.###.|#####|.###.|..#.."},         // diamond
    {134, 1, ".###.|#...#|#...#|#...#|.###."},         // ring
    {135, 1, "....#|...#.|#.#..|.#...|....."},         // tick
    {136, 0, "######|#....#|#.##.#|#.##.#|#....#|######"},  // framed square
};
static_assert(std::size(kGlyphDesigns) == kBuiltinFontGlyphCount, "one design per code, in code order");

constexpr int kGridRows = 7, kDescenderRow = 6;

struct GlyphGrid {
    int columns = 0;
    bool ink[kGridRows][8] = {};
    bool descends = false;
};

GlyphGrid ParseDesign(const GlyphDesign& design) {
    GlyphGrid grid;
    int row = design.firstRow, column = 0;
    for (const char* c = design.rows;; ++c) {
        if (*c == '|' || *c == '\0') {
            if (grid.columns != 0 && column != grid.columns) Die("ragged design for code " + std::to_string(design.code));
            grid.columns = column;
            column = 0;
            ++row;
            if (*c == '\0') break;
            continue;
        }
        if (row >= kGridRows || column >= 8) Die("design too large for code " + std::to_string(design.code));
        grid.ink[row][column] = *c == '#';
        grid.descends = grid.descends || (*c == '#' && row == kDescenderRow);
        ++column;
    }
    return grid;
}

// Sheet rows: the top of each row, its first glyph's x, and the codes placed left to right, 1 pixel apart.
struct SheetRow {
    int y, x, firstCode, lastCode;
};
constexpr SheetRow kSheetRows[] = {
    {2, 0, '!', '/'},  {17, 0, '0', '?'},  {32, 0, '@', 'T'}, {48, 0, 'U', '`'},
    {65, 11, 'a', 'y'}, {84, 0, 'z', '~'}, {103, 26, 127, 136},
};
// The space has no ink; its box lies just off the sheet's right edge.
constexpr BuiltinGlyph kSpaceGlyph = {255, 2, 7, 13};

// Records the layout must give: these pin where the sheet puts its glyphs.
struct PinnedGlyph {
    int code;
    BuiltinGlyph box;
};
constexpr PinnedGlyph kPinnedGlyphs[] = {
    {32, {255, 2, 7, 13}}, {48, {0, 17, 11, 13}}, {65, {14, 32, 11, 13}}, {97, {11, 65, 9, 14}}, {136, {134, 103, 13, 13}},
};

struct FontSheet {
    PngImage image;
    std::vector<BuiltinGlyph> glyphs;
};

FontSheet DrawFontSheet() {
    FontSheet sheet;
    PngImage& image = sheet.image;
    image.width = kBuiltinImageFontSheetWidth;
    image.height = kBuiltinImageFontSheetHeight;
    image.pixels.assign(size_t(image.width) * size_t(image.height) * 2, 0);
    for (size_t i = 0; i < image.pixels.size(); i += 2) image.pixels[i] = 255;

    std::vector<GlyphGrid> grids;
    for (const GlyphDesign& design : kGlyphDesigns) {
        if (design.code != kBuiltinFontFirstCode + int(grids.size())) Die("designs out of code order");
        grids.push_back(ParseDesign(design));
    }
    sheet.glyphs.assign(kBuiltinFontGlyphCount, BuiltinGlyph{});
    std::vector<bool> placed(kBuiltinFontGlyphCount, false);
    auto boxOf = [&](int index, int x, int y) {
        const GlyphGrid& g = grids[size_t(index)];
        const bool small = kGlyphDesigns[index].code >= 'a' && kGlyphDesigns[index].code <= 'z';
        const int height = g.descends ? 15 : small ? 14 : 13;
        return BuiltinGlyph{uint8_t(x), uint8_t(y), uint8_t(2 * g.columns + 1), uint8_t(height)};
    };
    sheet.glyphs[0] = kSpaceGlyph;
    placed[0] = true;
    for (const SheetRow& row : kSheetRows) {
        int x = row.x;
        for (int code = row.firstCode; code <= row.lastCode; ++code) {
            const int index = code - kBuiltinFontFirstCode;
            if (placed[size_t(index)]) Die("code placed twice: " + std::to_string(code));
            const BuiltinGlyph box = boxOf(index, x, row.y);
            if (x + box.width > image.width || row.y + box.height > image.height)
                Die("glyph off the sheet: " + std::to_string(code));
            sheet.glyphs[size_t(index)] = box;
            placed[size_t(index)] = true;
            x += box.width + 1;
        }
    }
    for (int i = 0; i < kBuiltinFontGlyphCount; ++i)
        if (!placed[size_t(i)]) Die("code not placed: " + std::to_string(i + kBuiltinFontFirstCode));
    for (const PinnedGlyph& pin : kPinnedGlyphs) {
        const BuiltinGlyph& g = sheet.glyphs[size_t(pin.code - kBuiltinFontFirstCode)];
        if (std::memcmp(&g, &pin.box, sizeof g) != 0) Die("layout moved pinned code " + std::to_string(pin.code));
    }
    // No two boxes share a pixel.
    for (int i = 1; i < kBuiltinFontGlyphCount; ++i)
        for (int j = i + 1; j < kBuiltinFontGlyphCount; ++j) {
            const BuiltinGlyph &a = sheet.glyphs[size_t(i)], &b = sheet.glyphs[size_t(j)];
            if (a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height)
                Die("boxes overlap: codes " + std::to_string(i + 32) + " and " + std::to_string(j + 32));
        }

    for (int i = 1; i < kBuiltinFontGlyphCount; ++i) {
        const GlyphGrid& g = grids[size_t(i)];
        const BuiltinGlyph& box = sheet.glyphs[size_t(i)];
        for (int row = 0; row < kGridRows; ++row)
            for (int column = 0; column < g.columns; ++column) {
                if (!g.ink[row][column]) continue;
                for (int py = 0; py < 2; ++py)
                    for (int px = 0; px < 2; ++px) {
                        const size_t x = size_t(box.x + 2 * column + px), y = size_t(box.y + 1 + 2 * row + py);
                        image.pixels[(y * size_t(image.width) + x) * 2 + 1] = 255;
                    }
            }
    }
    return sheet;
}

// ---------------------------------------------------------------------------------------------------
// Start-up splash: a pale crescent inside a gold ring, with one small gold star, on a dark indigo field.

struct Rgb {
    float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

Rgb FromHex(uint32_t hex) {
    return {float((hex >> 16) & 0xff), float((hex >> 8) & 0xff), float(hex & 0xff)};
}

const Rgb kRingColour = FromHex(0xe8b04a), kMoonColour = FromHex(0xf2ead8);

// Edge coverage is rounded to this many steps: smooth enough at these sizes, it halves the compressed
// size and keeps the palette image's colours few.
constexpr int kEdgeLevels = 4;

// The emblem centred on (cx, cy) over a background: a ring of radius 300 pixels.
Rgb Emblem(Rgb background, float x, float y, float cx, float cy) {
    auto step = [](float c) { return std::round(c * float(kEdgeLevels)) / float(kEdgeLevels); };
    const float r = std::hypot(x - cx, y - cy);
    const float ring = CoverageOf(std::fabs(r - 300.0f) - 7.0f);
    const float moon = CoverageOf(r - 200.0f) * (1.0f - CoverageOf(std::hypot(x - (cx + 70.0f), y - (cy - 60.0f)) - 175.0f));
    const float star = CoverageOf(std::hypot(x - (cx + 160.0f), y - (cy - 175.0f)) - 16.0f);
    Rgb c = Mix(background, kRingColour, step(ring));
    c = Mix(c, kMoonColour, step(moon));
    return Mix(c, kRingColour, step(star));
}

uint8_t ToByte(float v) { return uint8_t(std::lround(std::min(255.0f, std::max(0.0f, v)))); }

// RGB, with a vertical gradient behind the emblem: rows of one colour cost next to nothing.
PngImage DrawSplash() {
    PngImage image;
    image.width = 1920;
    image.height = 1080;
    image.colourType = PNG_COLOR_TYPE_RGB;
    image.channels = 3;
    image.pixels.resize(size_t(image.width) * size_t(image.height) * 3);
    const Rgb top = FromHex(0x1b1838), bottom = FromHex(0x0a0912);
    for (int y = 0; y < image.height; ++y) {
        const Rgb background = Mix(top, bottom, float(y) / float(image.height - 1));
        for (int x = 0; x < image.width; ++x) {
            const Rgb c = Emblem(background, float(x) + 0.5f, float(y) + 0.5f, 960.0f, 540.0f);
            uint8_t* p = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
            p[0] = ToByte(c.r);
            p[1] = ToByte(c.g);
            p[2] = ToByte(c.b);
        }
    }
    return image;
}

// The emblem alone on a flat field, as a palette image.
PngImage DrawSplashSquare() {
    PngImage image;
    image.width = image.height = 1024;
    image.colourType = PNG_COLOR_TYPE_PALETTE;
    image.channels = 1;
    image.pixels.resize(size_t(image.width) * size_t(image.height));
    std::map<uint32_t, uint8_t> indices;
    const Rgb background = FromHex(0x15132b);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb c = Emblem(background, float(x) + 0.5f, float(y) + 0.5f, 512.0f, 512.0f);
            const uint32_t key = uint32_t(ToByte(c.r)) << 16 | uint32_t(ToByte(c.g)) << 8 | ToByte(c.b);
            auto found = indices.find(key);
            if (found == indices.end()) {
                if (indices.size() == 256) Die("the square splash needs more than 256 colours");
                found = indices.emplace(key, uint8_t(indices.size())).first;
                image.palette.push_back({ToByte(c.r), ToByte(c.g), ToByte(c.b)});
            }
            image.pixels[size_t(y) * size_t(image.width) + size_t(x)] = found->second;
        }
    }
    return image;
}

// ---------------------------------------------------------------------------------------------------
// Output.

void Put32(Bytes& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

Bytes BuildTable(const std::vector<Bytes>& files) {
    const size_t header = 4 + 8 * files.size();
    Bytes table(header, 0);
    Put32(table, 0, uint32_t(files.size()));
    for (size_t i = 0; i < files.size(); ++i) {
        // The empty entry keeps offset 0: it names no file.
        Put32(table, 4 + 8 * i, uint32_t(files[i].size()));
        Put32(table, 8 + 8 * i, files[i].empty() ? 0u : uint32_t(table.size()));
        table.insert(table.end(), files[i].begin(), files[i].end());
    }
    return table;
}

std::string GlyphComment(int code) {
    if (code == '\\') return " backslash";
    if (code > 32 && code < 127) return std::string(" '") + char(code) + "'";
    return code == 32 ? " space" : "";
}

std::string SourceText(const Bytes& table, const std::vector<BuiltinGlyph>& glyphs) {
    std::string s;
    s += std::string("// ") + kOutputName + ": generated by tools/builtin_images/generate_builtin_images.cpp; regenerate with: " +
         kRegenerate + "\n";
    s += "// The built-in image table (PNG files) and the default font's glyph table. Do not edit.\n";
    s += "#include \"graphics/builtin_images.h\"\n\nnamespace {\n\n";
    s += "alignas(4) constexpr uint8_t kTable[" + std::to_string(table.size()) + "] = {\n";
    std::string line;
    for (size_t i = 0; i < table.size(); ++i) {
        const std::string item = std::to_string(table[i]) + ",";
        if (line.size() + item.size() > 116) {
            s += line + "\n";
            line.clear();
        }
        line += item;
    }
    s += line + "\n};\n\n";
    s += "constexpr BuiltinGlyph kGlyphs[kBuiltinFontGlyphCount] = {\n";
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const BuiltinGlyph& g = glyphs[i];
        char row[80];
        std::snprintf(row, sizeof row, "    {%d, %d, %d, %d},  // %d", g.x, g.y, g.width, g.height,
                      int(i) + kBuiltinFontFirstCode);
        s += row + GlyphComment(int(i) + kBuiltinFontFirstCode) + "\n";
    }
    s += "};\n\n}  // namespace\n\n";
    s += "const uint8_t* BuiltinImages_Table() { return kTable; }\n";
    s += "size_t BuiltinImages_TableSize() { return sizeof kTable; }\n";
    s += "const BuiltinGlyph* BuiltinFont_Glyphs() { return kGlyphs; }\n";
    s += "int BuiltinFont_GlyphCount() { return kBuiltinFontGlyphCount; }\n";
    return s;
}

void WriteFile(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) Die("cannot open " + path);
    const bool ok = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !ok) Die("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, pngDir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png-dir") == 0 && i + 1 < argc) {
            pngDir = argv[++i];
        } else if (out.empty() && argv[i][0] != '-') {
            out = argv[i];
        } else {
            out.clear();
            break;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: generate_builtin_images OUT.cpp [--png-dir DIR]\n");
        return 2;
    }

    std::vector<Bytes> files(kBuiltinImageCount);
    for (int i = 0; i < kBuiltinImageShapeCount; ++i)
        files[size_t(kBuiltinImageFirstShape + i)] = EncodePng(DrawShape(kShapes[i].alpha));
    const FontSheet sheet = DrawFontSheet();
    files[kBuiltinImageFontSheet] = EncodePng(sheet.image);
    files[kBuiltinImageSplashSquare] = EncodePng(DrawSplashSquare());
    files[kBuiltinImageSplash] = EncodePng(DrawSplash());

    if (!pngDir.empty())
        for (size_t i = 0; i < files.size(); ++i)
            if (!files[i].empty()) WriteFile(pngDir + "/" + std::to_string(i) + ".png", files[i].data(), files[i].size());

    const Bytes table = BuildTable(files);
    const std::string text = SourceText(table, sheet.glyphs);
    WriteFile(out, text.data(), text.size());
    for (size_t i = 0; i < files.size(); ++i) std::printf("%2zu: %zu bytes\n", i, files[i].size());
    std::printf("table %zu bytes, %s %zu bytes\n", table.size(), out.c_str(), text.size());
    return 0;
}
