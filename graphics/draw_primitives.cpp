// graphics/draw_primitives.cpp: draw colour and alpha, colour arithmetic and 2D primitives.
#include "graphics/draw_primitives.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/error_report.h"
#include "graphics/colour.h"
#include "graphics/gr_d3d.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_batch.h"

// Turns 2D shape requests into vertices in the shared batch, and keeps the draw colour, circle
// tables and script-built primitive they depend on. Shape functions either use the ready-packed
// draw colour or pack their own with the current alpha, then write into space obtained from the
// batch; if none is given, that piece is skipped. Script primitives are gathered in a fixed buffer
// between GR_Prim_Begin and GR_Prim_End and copied to the batch at the end. The colour helpers
// work on red in the low byte, while vertices hold device order.
DrawColourData DrawColour;

namespace {

// Fixed limit of a script primitive; AddVertex silently drops whatever comes after it.
constexpr int kMaxPrimVertices = 1001;

// One entry more than the largest precision of 64, because entry n repeats the starting angle and
// lets the loops close a circle without wrapping the index.
struct CircleTables {
    int n = 24;
    float cosines[65] = {}, sines[65] = {};
};
CircleTables Circle;

// The single script primitive under construction. The page size is only refreshed for a page
// entry, and AddVertex divides by it, so it must not be 0.
struct PrimState {
    int kind = 0;
    int32_t slot = -1;
    const TexturePageEntry* entry = nullptr;
    int32_t pageWidth = 1, pageHeight = 1;
    Vertex24 vertices[kMaxPrimVertices];
    int count = 0;
};
PrimState Prim;

// Entries handed to scripts, by index; never freed (entries live in the game data).
std::vector<const TexturePageEntry*> EntryHandles;

TexturePage* White() { return GraphicsFrame.whitePage; }
// Packs a caller's colour with the current draw alpha. DrawColour.colour is already packed and
// must not go through here.
uint32_t Given(uint32_t colour) { return Colour_PackARGB(colour, uint32_t(DrawColour.alpha)); }
float OX(float x) { return x + DrawColour.offsetX; }
float OY(float y) { return y + DrawColour.offsetY; }

// The vertex format passed must match the struct cast to. The result can be null, so callers test
// it before writing.
Vertex16* Alloc16(int type, int n) {
    return static_cast<Vertex16*>(GR_Batch_AllocVertices(type, White(), kVertexTypeColour, n));
}
Vertex24* Alloc24(int type, int n) {
    return static_cast<Vertex24*>(GR_Batch_AllocVertices(type, White(), kVertexTypeColourUv, n));
}
Vertex16 V16(float x, float y, uint32_t c) { return {x, y, DrawColour.depth, c}; }
// Texture coordinates stay at 0, 0 because these shapes are drawn with the white page and take
// their colour from the vertex alone.
Vertex24 V24(float x, float y, uint32_t c) { return {x, y, DrawColour.depth, c, 0, 0}; }

bool Whole(float v) { return v == std::floor(v); }
constexpr float kEdgeNudge = 0.0099999998f;

// Draws the ellipse inside a box. At precision 24 an outline is a strip of 25 points, and a fill
// is 24 separate triangles of 72 vertices, shaded from centre to edge.
void EllipseCore(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
    const float X1 = OX(x1), X2 = OX(x2), Y1 = OY(y1), Y2 = OY(y2);
    const float cx = (X1 + X2) * 0.5f, cy = (Y1 + Y2) * 0.5f;
    // The absolute difference lets the box corners come in either order.
    const float rx = std::fabs(X1 - X2) * 0.5f, ry = std::fabs(Y1 - Y2) * 0.5f;
    const int n = Circle.n;
    auto P = [&](int i, uint32_t c) { return V16(Circle.cosines[i] * rx + cx, Circle.sines[i] * ry + cy, c); };
    if (outline) {
        Vertex16* v = Alloc16(3, n + 1);
        if (!v) return;
        for (int i = 0; i <= n; ++i) v[i] = P(i, edge);
    } else {
        Vertex16* v = Alloc16(4, 3 * n);
        if (!v) return;
        for (int i = 0; i < n; ++i) {
            v[3 * i] = V16(cx, cy, centre);
            v[3 * i + 1] = P(i, edge);
            // On the last turn i + 1 is n, the table's extra closing entry.
            v[3 * i + 2] = P(i + 1, edge);
        }
    }
}

// rx and ry are the full width and height of the corner ellipse and are halved where used. Both
// edges get the offset, so the shape moves without growing.
void RoundRectCore(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre, uint32_t edge,
                   bool outline) {
    const float X1 = OX(x1), Y1 = OY(y1), X2 = OX(x2), Y2 = OY(y2);
    const float W = std::fabs(X2 - X1), H = std::fabs(Y2 - Y1);
    // Keeps dx and dy from going negative. With rx equal to W and ry equal to H the corner centres
    // meet and the shape becomes an ellipse.
    rx = std::min(rx, W);
    ry = std::min(ry, H);
    const float cx = (X1 + X2) * 0.5f, cy = (Y1 + Y2) * 0.5f;
    // Distance from the middle to each corner's centre. For W = 100 and rx = 20 this is 40, and
    // the corner radius of 10 brings the arc out to the edge at 50.
    const float dx = W * 0.5f - rx * 0.5f, dy = H * 0.5f - ry * 0.5f;
    const int n = Circle.n;
    // Counts the centre, four arcs of n / 4 + 1 points and one closing point: 1 + n + 4 + 1. This
    // holds only because n is a multiple of 4.
    Vertex24* v = Alloc24(outline ? 3 : 6, n + 6);
    if (!v) return;
    v[0] = V24(cx, cy, centre);
    int k = 1;
    // Each quarter of the circle table is pushed towards its own corner. Neighbouring runs both
    // include the shared angle, and the jump between those two points forms the straight side.
    const struct { int from, to; float sx, sy; } runs[4] = {
        {0, n / 4, 1, 1}, {n / 4, n / 2, -1, 1}, {n / 2, 3 * n / 4, -1, -1}, {3 * n / 4, n, 1, -1}};
    for (const auto& r : runs)
        for (int i = r.from; i <= r.to; ++i)
            v[k++] = V24(Circle.cosines[i] * rx * 0.5f + cx + r.sx * dx, Circle.sines[i] * ry * 0.5f + cy + r.sy * dy, edge);
    v[n + 5] = v[1];
    // An outline has no centre point, so its slot repeats the first arc point and adds only a
    // zero-length segment to the strip.
    if (outline) v[0] = v[1];
}

}  // namespace

void GR_Draw_SetColour(uint32_t colour) { DrawColour.colour = Colour_PackARGB(colour, uint32_t(DrawColour.alpha)); }

// Out-of-range values are clamped and the fraction is cut off, so 0.5 becomes 127. The packed
// colour must be updated along with the number, since plain draws read only the packed one.
void GR_Draw_SetAlpha(float alpha) {
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    DrawColour.alpha = int32_t(alpha * 255.0f);
    DrawColour.colour = (DrawColour.colour & 0xFFFFFFu) | uint32_t(DrawColour.alpha) << 24;
}

// Undoes the packing: red and blue change places again and the alpha byte is dropped.
uint32_t GR_Draw_GetColour() { return Colour_SwapRB(DrawColour.colour) & 0xFFFFFFu; }
float GR_Draw_GetAlpha() { return float(DrawColour.alpha) / 255.0f; }

void GR_Draw_Clear(uint32_t colour) {
    // Draws still waiting in the batch must go out first, or they would appear on top of the
    // cleared screen.
    GraphicsFlush();
    GR_D3D_Clear(colour, 1.0f, 0, 7);
}

void GR_Draw_ClearAlpha(uint32_t colour, float alpha) {
    // Any top byte in the given colour is masked off before the alpha takes its place.
    GR_Draw_Clear((colour & 0xFFFFFFu) | uint32_t(Colour_FloatToByte(alpha)) << 24);
}

void GR_Draw_Point(float x, float y) { GR_Draw_PointColour(x, y, GR_Draw_GetColour()); }

void GR_Draw_PointColour(float x, float y, uint32_t colour) {
    if (Vertex16* v = Alloc16(1, 1)) v[0] = V16(OX(x), OY(y), Given(colour));
}

void GR_Draw_Line(float x1, float y1, float x2, float y2) {
    if (Vertex16* v = Alloc16(2, 2)) {
        v[0] = V16(OX(x1), OY(y1), DrawColour.colour);
        v[1] = V16(OX(x2), OY(y2), DrawColour.colour);
    }
}

void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2) {
    if (Vertex16* v = Alloc16(2, 2)) {
        v[0] = V16(OX(x1), OY(y1), Given(c1));
        v[1] = V16(OX(x2), OY(y2), Given(c2));
    }
}

namespace {
// Builds a four-cornered fan around the line by moving both ends half the width sideways. From (0,
// 0) to (10, 0) with width 4, tx is 0 and ty is 2, so before the offset the corners lie at y = 2
// and y = -2.
void WideLine(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2) {
    const float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // A line without length has no direction, and the division below would fail.
    if (len == 0) return;
    const float X1 = OX(x1), Y1 = OY(y1), X2 = OX(x2), Y2 = OY(y2);
    const float tx = (Y2 - Y1) * (width * 0.5f) / len, ty = (X2 - X1) * (width * 0.5f) / len;
    if (Vertex16* v = Alloc16(6, 4)) {
        v[0] = V16(X1 - tx, Y1 + ty, c1);
        v[1] = V16(X2 - tx, Y2 + ty, c2);
        v[2] = V16(X2 + tx, Y2 - ty, c2);
        v[3] = V16(X1 + tx, Y1 - ty, c1);
    }
}
}  // namespace

void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width) {
    WideLine(x1, y1, x2, y2, width, DrawColour.colour, DrawColour.colour);
}

void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2) {
    WideLine(x1, y1, x2, y2, width, Given(c1), Given(c2));
}

namespace {
// Expects packed colours. The outline repeats the first point as a fourth vertex to close the
// strip.
void Triangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2, uint32_t c3,
              bool outline) {
    const Vertex24 p1 = V24(OX(x1), OY(y1), c1), p2 = V24(OX(x2), OY(y2), c2), p3 = V24(OX(x3), OY(y3), c3);
    if (outline) {
        if (Vertex24* v = Alloc24(3, 4)) {
            v[0] = p1; v[1] = p2; v[2] = p3; v[3] = p1;
        }
    } else if (Vertex24* v = Alloc24(4, 3)) {
        v[0] = p1; v[1] = p2; v[2] = p3;
    }
}
}  // namespace

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
    const uint32_t c = DrawColour.colour;
    Triangle(x1, y1, x2, y2, x3, y3, c, c, c, outline);
}

void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                            uint32_t c3, bool outline) {
    Triangle(x1, y1, x2, y2, x3, y3, Given(c1), Given(c2), Given(c3), outline);
}

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline) {
    // Sorting comes first because the fill adds the offset only to the second corner, which must
    // be the right and bottom one.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const uint32_t c = DrawColour.colour;
    if (outline) {
        const Vertex24 corners[4] = {V24(OX(x1), OY(y1), c), V24(OX(x2), OY(y1), c), V24(OX(x2), OY(y2), c),
                                     V24(OX(x1), OY(y2), c)};
        if (Vertex24* v = Alloc24(3, 5)) {
            for (int i = 0; i < 4; ++i) v[i] = corners[i];
            v[4] = corners[0];
        }
        // The strip leaves corner pixels unlit on some rasterisers: points light them.
        if (Vertex24* v = Alloc24(1, 4))
            for (int i = 0; i < 4; ++i) v[i] = corners[i];
        return;
    }
    // The first corner takes no offset and the second does: the area includes the second corner's pixels.
    if (Vertex24* v = Alloc24(4, 6)) {
        // Two triangles sharing the diagonal. From (0, 0) to (9, 9) the fill spans 0 to 10, that
        // is ten pixels each way.
        v[0] = V24(x1, y1, c);
        v[1] = V24(OX(x2), y1, c);
        v[2] = V24(OX(x2), OY(y2), c);
        v[3] = V24(OX(x2), OY(y2), c);
        v[4] = V24(x1, OY(y2), c);
        v[5] = V24(x1, y1, c);
    }
}

// Colours run clockwise from the top left and belong to the sides of the sorted box, not to the
// corners as passed.
void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                             bool outline) {
    float L = x1, R = x2 + DrawColour.offsetX, T = y1, B = y2 + DrawColour.offsetY;
    if (L > R) std::swap(L, R);
    if (T > B) std::swap(T, B);
    // Only whole edges are moved: x2 = 9 gives 10 after the offset and then 10.01, while 10.5
    // would stay.
    if (Whole(R)) R += kEdgeNudge;
    if (Whole(B)) B += kEdgeNudge;
    if (Vertex24* v = Alloc24(outline ? 3 : 6, 5)) {
        v[0] = V24(L, T, Given(c1));
        v[1] = V24(R, T, Given(c2));
        v[2] = V24(R, B, Given(c3));
        v[3] = V24(L, B, Given(c4));
        // Closes the outline strip. In the filled fan the same vertex adds just an empty triangle.
        v[4] = v[0];
    }
}

namespace {
// The corners are sorted before the nudge so that it lands on the right and bottom edges whichever
// way the box was given.
void RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre, uint32_t edge, bool outline) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (Whole(x2)) x2 += kEdgeNudge;
    if (Whole(y2)) y2 += kEdgeNudge;
    RoundRectCore(x1, y1, x2, y2, rx, ry, centre, edge, outline);
}
}  // namespace

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline) {
    RoundRect(x1, y1, x2, y2, rx, ry, DrawColour.colour, DrawColour.colour, outline);
}

void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t c1, uint32_t c2,
                             bool outline) {
    RoundRect(x1, y1, x2, y2, rx, ry, Given(c1), Given(c2), outline);
}

void GR_Draw_Circle(float x, float y, float r, bool outline) {
    // Both box corners receive the offset later, so the centre moves by it while the radius stays
    // r.
    EllipseCore(x - r, y - r, x + r, y + r, DrawColour.colour, DrawColour.colour, outline);
}

void GR_Draw_CircleColour(float x, float y, float r, uint32_t c1, uint32_t c2, bool outline) {
    EllipseCore(x - r, y - r, x + r, y + r, Given(c1), Given(c2), outline);
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
    EllipseCore(x1, y1, x2, y2, DrawColour.colour, DrawColour.colour, outline);
}

void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, bool outline) {
    EllipseCore(x1, y1, x2, y2, Given(c1), Given(c2), outline);
}

// Draws the shaft and a filled head with its tip at the second point. The head is size long and
// two thirds of size wide: from (0, 0) to (30, 0) with size 12 its base corners are (18, 4) and
// (18, -4) before the offset.
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
    const float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (len == 0) return;
    // Keeps the head from reaching back past the start of the line.
    size = std::min(size, len);
    GR_Draw_Line(x1, y1, x2, y2);
    const float l = size * (x2 - x1) / len, g = size * (y2 - y1) / len;
    const uint32_t c = DrawColour.colour;
    if (Vertex24* v = Alloc24(4, 3)) {
        v[0] = V24(OX(x2 - l - g / 3), OY(y2 - g + l / 3), c);
        v[1] = V24(OX(x2), OY(y2), c);
        v[2] = V24(OX(x2 - l + g / 3), OY(y2 - g - l / 3), c);
    }
}

// Two triangles split the box along a diagonal, and the draw-coloured rectangle is laid over them
// last, leaving a 2-unit bevel. Swapping light and dark makes the button look pressed.
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up) {
    const uint32_t light = 0xFFFFFF, dark = 0x808080;
    const uint32_t upperLeft = up ? light : dark, lowerRight = up ? dark : light;
    GR_Draw_TriangleColour(x1, y1, x2, y1, x1, y2, upperLeft, upperLeft, upperLeft, false);
    GR_Draw_TriangleColour(x1, y2, x2, y1, x2, y2, lowerRight, lowerRight, lowerRight, false);
    GR_Draw_Rectangle(x1 + 2, y1 + 2, x2 - 2, y2 - 2, false);
}

// The back and its border are drawn even for an empty bar. The current draw alpha applies to every
// part.
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                       uint32_t midColour, uint32_t maxColour, int direction, bool showBack, bool showBorder) {
    if (showBack) {
        GR_Draw_RectangleColour(x1, y1, x2, y2, back, back, back, back, false);
        if (showBorder) GR_Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    amount = std::clamp(amount, 0.0f, 100.0f);
    if (amount == 0) return;
    const float f = amount / 100.0f;
    // Moves one edge so the bar stays anchored at the opposite side: 1 right, 2 top, 3 bottom,
    // otherwise left. For x from 0 to 200 at 25, the default ends at 50 and case 1 starts at 150.
    switch (direction) {
        case 1: x1 = x2 - (x2 - x1) * f; break;
        case 2: y2 = y1 + (y2 - y1) * f; break;
        case 3: y1 = y2 - (y2 - y1) * f; break;
        default: x2 = x1 + (x2 - x1) * f; break;
    }
    // Two blends that meet at 50, where both give midColour. An amount of 25 is halfway between
    // minColour and midColour.
    const uint32_t c = amount <= 50 ? Colour_Merge(minColour, midColour, amount / 50)
                                    : Colour_Merge(midColour, maxColour, (amount - 50) / 50);
    GR_Draw_RectangleColour(x1, y1, x2, y2, c, c, c, c, false);
    if (showBorder) GR_Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

void GR_Draw_SetCirclePrecision(int n) {
    n = std::clamp(n, 4, 64);
    // RoundRectCore splits the table into quarters, so n must divide by 4; 30 becomes 28. The
    // clamp also keeps index n inside the 65 entries.
    n -= n % 4;
    Circle.n = n;
    for (int i = 0; i <= n; ++i) {
        const float angle = float((2.0 * i * double(3.1415927f)) / n);
        Circle.cosines[i] = float(std::cos(angle));
        Circle.sines[i] = float(std::sin(angle));
    }
}

int GR_Draw_GetCirclePrecision() { return Circle.n; }
// Calling this again resets whatever precision was chosen since.
void GR_Draw_Init() { GR_Draw_SetCirclePrecision(24); }

// The tables hold the start-up precision before the runner's initialisation runs.
static const bool CircleTablesBuilt = (GR_Draw_Init(), true);

// The same entry always gets the same handle, because the list is searched first and only ever
// appended to. A null entry gives -1, which GR_ResolveScriptTexture accepts as no texture.
int64_t GR_Prim_EntryHandle(const TexturePageEntry* entry) {
    if (!entry) return -1;
    auto it = std::find(EntryHandles.begin(), EntryHandles.end(), entry);
    // The iterator is taken from insert because growing the vector invalidates older ones.
    if (it == EntryHandles.end()) it = EntryHandles.insert(EntryHandles.end(), entry);
    return kPrimEntryHandleBase + (it - EntryHandles.begin());
}

const TexturePageEntry* GR_Prim_EntryFromHandle(int64_t handle) {
    if (handle < kPrimEntryHandleBase || handle - kPrimEntryHandleBase >= int64_t(EntryHandles.size())) return nullptr;
    return EntryHandles[size_t(handle - kPrimEntryHandleBase)];
}

// Accepts -1 for untextured, an existing texture slot, or an entry handle, which fills both
// outputs. For anything else it returns false with slot -1 and a null entry.
bool GR_ResolveScriptTexture(int64_t texture, int32_t* slot, const TexturePageEntry** entry) {
    *slot = -1;
    *entry = nullptr;
    if (texture == -1) return true;
    if (texture >= 0 && texture < kPrimEntryHandleBase && GR_Texture_Exists(int32_t(texture))) {
        *slot = int32_t(texture);
        return true;
    }
    if (const TexturePageEntry* e = GR_Prim_EntryFromHandle(texture)) {
        *entry = e;
        *slot = e->texture;
        return true;
    }
    return false;
}

void GR_Prim_Begin(int kind, int64_t texture) {
    // Discards vertices of an earlier primitive, whether or not it was ended.
    Prim.count = 0;
    Prim.kind = kind;
    if (!GR_ResolveScriptTexture(texture, &Prim.slot, &Prim.entry)) {
        Error_Fatal("Illegal texture supplied.");
        return;
    }
    // Only entries need the page size, to convert coordinates within the entry to coordinates on
    // the page. With a plain slot the script's u and v are used as given.
    if (Prim.entry) {
        const TexturePage* page = GR_Texture_GetPage(Prim.slot);
        Prim.pageWidth = page ? page->width : 1;
        Prim.pageHeight = page ? page->height : 1;
    }
}

namespace {
// Positions are stored without the offset the shapes add, and the depth is the one current at this
// call, not at GR_Prim_End.
void AddVertex(float x, float y, float u, float v, uint32_t colour) {
    if (Prim.count > kMaxPrimVertices - 1) return;
    if (Prim.entry) {
        // Maps 0..1 across the entry's part of the page. With x = 64, cropWidth = 32 and a page
        // 256 wide, u = 0.5 becomes 80 / 256 = 0.3125.
        u = (Prim.entry->x + u * Prim.entry->cropWidth) / float(Prim.pageWidth);
        v = (Prim.entry->y + v * Prim.entry->cropHeight) / float(Prim.pageHeight);
    }
    Prim.vertices[Prim.count++] = {x, y, DrawColour.depth, colour, u, v};
}
uint32_t OwnAlpha(uint32_t colour, float alpha) { return Colour_PackARGB(colour, uint32_t(Colour_FloatToByte(alpha))); }
}  // namespace

// The draw colour is read now, so changing it between vertices gives a gradient.
void GR_Prim_Vertex(float x, float y) { AddVertex(x, y, 0, 0, DrawColour.colour); }
void GR_Prim_VertexColour(float x, float y, uint32_t colour, float alpha) { AddVertex(x, y, 0, 0, OwnAlpha(colour, alpha)); }
void GR_Prim_VertexTexture(float x, float y, float u, float v) { AddVertex(x, y, u, v, DrawColour.colour); }
void GR_Prim_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha) {
    AddVertex(x, y, u, v, OwnAlpha(colour, alpha));
}

// Draws nothing for a kind outside 1 to 6 or too few vertices for one primitive. The count is left
// alone, so GR_Prim_Count still reports it and a second call would submit the same vertices again.
void GR_Prim_End() {
    if (Prim.kind < 1 || Prim.kind > 6) return;
    if (GR_Batch_PrimitiveCount(Prim.kind, Prim.count) < 1) return;
    TexturePage* page = GR_Texture_GetPage(Prim.slot);
    auto* v = static_cast<Vertex24*>(GR_Batch_AllocVertices(Prim.kind, page, kVertexTypeColourUv, Prim.count));
    if (v) std::copy(Prim.vertices, Prim.vertices + Prim.count, v);
}

int GR_Prim_Count() { return Prim.count; }

uint32_t Colour_MakeRGB(int red, int green, int blue) {
    // Each channel keeps only its low 8 bits, so values wrap instead of clamping: 300 becomes 44.
    return uint32_t(red & 0xFF) | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF) << 16;
}

uint32_t Colour_Merge(uint32_t c1, uint32_t c2, float amount) {
    const float d = 1.0f - amount;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float ch = float((c1 >> shift) & 0xFF) * d + float((c2 >> shift) & 0xFF) * amount;
        // Rounds to the nearest whole number, so 0 and 255 at 0.5 give 127.5 and then 128. Going
        // through a signed integer keeps the conversion defined for a negative channel, which an
        // amount outside 0..1 can produce; the mask then wraps it.
        out |= (uint32_t(int64_t(std::nearbyint(ch))) & 0xFFu) << shift;
    }
    return out;
}

// All three results are scaled to 0..255, hue included: pure green is 120 degrees and gives 85.
// Black and greys report hue 0 and saturation 0, which also avoids dividing by a zero range.
void Colour_GetHSV(uint32_t colour, uint8_t* hue, uint8_t* saturation, uint8_t* value) {
    const float r = float(colour & 0xFF) / 255.0f, g = float((colour >> 8) & 0xFF) / 255.0f,
                b = float((colour >> 16) & 0xFF) / 255.0f;
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    float s = 0, h = 0;
    if (mx != 0) {
        s = (mx - mn) / mx;
        if (s != 0) {
            if (mx == r) h = (g - b) * 60 / (mx - mn);
            else if (mx == g) h = (b - r) * 60 / (mx - mn) + 120;
            else h = (r - g) * 60 / (mx - mn) + 240;
            // Reds that lean towards blue come out negative and are brought round to just under
            // 360.
            if (h < 0) h += 360;
        }
    }
    auto toByte = [](float x) { return uint8_t(std::clamp(std::floor(x + 0.5f), 0.0f, 255.0f)); };
    *value = toByte(mx * 255);
    *saturation = toByte(s * 255);
    *hue = toByte(h * 255 / 360);
}

uint32_t Colour_FromHSV(uint8_t hue, uint8_t saturation, uint8_t value) {
    const float S = saturation / 255.0f, V = value / 255.0f;
    float r = V, g = V, b = V;
    if (S != 0) {
        float e = hue * 360.0f / 255.0f;
        // Hue 255 is the full circle and must equal hue 0. Left at 360 it would reach sector 6,
        // fall into the default case and turn red into magenta.
        if (e == 360) e = 0;
        e /= 60;
        // The circle has six sectors of 60 degrees. Hue 85 gives 120 degrees, sector 2 with f = 0,
        // so at full saturation p and t are 0 and only green remains.
        const int sector = int(std::floor(e));
        const float f = e - float(sector);
        const float p = (1 - S) * V, q = (1 - f * S) * V, t = (1 - (1 - f) * S) * V;
        switch (sector) {
            case 0: r = V; g = t; b = p; break;
            case 1: r = q; g = V; b = p; break;
            case 2: r = p; g = V; b = t; break;
            case 3: r = p; g = q; b = V; break;
            case 4: r = t; g = p; b = V; break;
            default: r = V; g = p; b = q; break;
        }
    }
    auto toByte = [](float x) { return uint32_t(std::clamp(std::floor(x * 255 + 0.5f), 0.0f, 255.0f)); };
    return toByte(r) | toByte(g) << 8 | toByte(b) << 16;
}

void ColourBytes_Set(ColourBytes* c, uint8_t a, uint8_t b, uint8_t d) { *c = {{a, b, d}}; }
void ColourBytes_SetReversed(ColourBytes* c, uint8_t a, uint8_t b, uint8_t d) { *c = {{d, b, a}}; }
// The first stored byte becomes the highest: bytes 1, 2, 3 give 0x010203, or 0x030201 if stored by
// ColourBytes_SetReversed.
uint32_t ColourBytes_ToInt(const ColourBytes* c) { return uint32_t(c->b[0]) << 16 | uint32_t(c->b[1]) << 8 | c->b[2]; }
