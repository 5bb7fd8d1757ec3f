// graphics/images/bitmap32_gradient.cpp: the colour gradients behind background creation, and the colour mix they use.
#include <algorithm>
#include <climits>
#include <cmath>

#include "graphics/images/bitmap.h"
#include "graphics/images/bitmap32.h"

namespace {

// Paints a two-colour gradient on a temporary 24-bit bitmap and reads it back as an opaque 32-bit
// picture. For each pixel, or each ring of an ellipse, a position from 0 towards 1 is worked out
// and Colour_Lerp mixes the two script colours at that position. The constructor owns the
// temporary bitmap and must unlock it before FromIBitmap locks it again.
enum GradientKind : int32_t {
    kGradientHorizontal = 0,
    kGradientVertical = 1,
    kGradientRectangle = 2,
    kGradientEllipse = 3,
    kGradientDoubleHorizontal = 4,
    kGradientDoubleVertical = 5,
};

struct Canvas {
    uint8_t* base;
    int32_t pitch;
    // Stores blue, green, red, the order in which FromIBitmap reads 24-bit pixels; script colour
    // 0x0000FF is written as 0, 0, 255.
    void Put(int32_t x, int32_t y, uint32_t scriptColour) const {
        uint8_t* p = base + int64_t(y) * pitch + int64_t(x) * 3;
        p[0] = uint8_t(scriptColour >> 16);
        p[1] = uint8_t(scriptColour >> 8);
        p[2] = uint8_t(scriptColour);
    }
};

// Rings from the outside in; each later, smaller ellipse paints over the earlier ones.
void FillEllipse(const Canvas& c, int32_t w, int32_t h, uint32_t colour1, uint32_t colour2) {
    // The corners lie outside the largest ellipse and keep this colour.
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) c.Put(x, y, colour1);
    }
    const double half = std::min(w, h) / 2.0;
    // Stopping below half keeps both radii above zero for the divisions. A 10 x 6 picture has half
    // = 3 and rings at 0, 1/3 and 2/3, so pure colour2 is not reached.
    for (int32_t i = 0; i < half; ++i) {
        const uint32_t ring = Colour_Lerp(colour1, colour2, i / half);
        const double rx = (w - 2.0 * i) / 2.0, ry = (h - 2.0 * i) / 2.0;
        for (int32_t y = i; y <= h - 1 - i; ++y) {
            const double dy = y - h / 2.0;
            for (int32_t x = i; x <= w - 1 - i; ++x) {
                const double dx = x - w / 2.0;
                if (dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0) c.Put(x, y, ring);
            }
        }
    }
}

void FillGradient(const Canvas& c, int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind) {
    if (kind == kGradientEllipse) {
        FillEllipse(c, w, h, colour1, colour2);
        return;
    }
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            double t;
            switch (kind) {
                // Dividing by w rather than w - 1 gives 0, 0.25, 0.5, 0.75 for four columns, so
                // the last one stops short of colour2.
                case kGradientHorizontal: t = x / double(w); break;
                case kGradientVertical: t = y / double(h); break;
                case kGradientRectangle:
                    // The distance to the nearest edge sets the mix: the centre of a 5 x 5 picture
                    // gets 2 / 2.5 = 0.8.
                    t = std::min({x, w - 1 - x, y, h - 1 - y}) / (std::min(w, h) / 2.0);
                    break;
                case kGradientDoubleHorizontal: t = std::min(x, w - 1 - x) / (w / 2.0); break;
                case kGradientDoubleVertical: t = std::min(y, h - 1 - y) / (h / 2.0); break;
                // An unknown kind leaves at the first pixel, with nothing painted.
                default: return;
            }
            c.Put(x, y, Colour_Lerp(colour1, colour2, t));
        }
    }
}

}  // namespace

uint32_t Colour_Lerp(uint32_t c1, uint32_t c2, double t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double a = (c1 >> shift) & 0xFF, b = (c2 >> shift) & 0xFF;
        // Mixing 0 and 255 at 0.5 gives 127.5, which rounds to 128. The top byte of the result
        // stays 0.
        out |= (uint32_t(std::lrint(a * (1.0 - t) + b * t)) & 0xFF) << shift;
    }
    return out;
}

CBitmap32::CBitmap32(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind) {
    const int32_t pictureWidth = std::max(w, 1), pictureHeight = std::max(h, 1);
    // Refuses oversized pictures before the canvas is created, leaving this bitmap invalid.
    if (int64_t(pictureWidth) * pictureHeight > INT32_MAX / 4) return;
    IBitmap* canvas = TBitmap::Create(kBitmapFormat24Bit, pictureWidth, pictureHeight);
    int32_t pitch = 0;
    uint8_t* base = canvas->Lock(0, nullptr, &pitch);
    FillGradient(Canvas{base, pitch}, w, h, colour1, colour2, kind);
    canvas->Unlock(base);
    FromIBitmap(canvas, false, false, Bitmap32Alpha::Opaque);
    delete canvas;
}
