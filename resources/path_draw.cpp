// resources/path_draw.cpp: a path drawn as a line strip through the vertex batch.
#include <cmath>

#include "graphics/draw_colour.h"
#include "graphics/vertex_batch.h"
#include "resources/path.h"

void CPath::Draw(float x, float y, bool absolute) const {
    const PathPoint start = GetPosition(0.0f);
    const float offsetX = absolute ? x : x - start.x;
    const float offsetY = absolute ? y : y - start.y;
    // One vertex per 4 pixels of length, rounded half to even; the batch takes no more than its
    // limit in one request, so a longer path is not drawn.
    double n = std::nearbyint(double(length_ * 0.25f));
    if (!(n >= 1.0)) return;
    if (closed_) n += 1.0;
    if (n > double(GR_Batch_GetMaxVertices())) return;
    const int count = int(n);
    auto* v = static_cast<Vertex16*>(GR_Batch_AllocVertices(3, nullptr, kVertexTypeColour, count));
    if (!v) return;
    const float step = 1.0f / float(count);
    float t = 0.0f;
    for (int k = 0; k < count; ++k) {
        const PathPoint p = GetPosition(t);
        v[k] = {p.x + offsetX, p.y + offsetY, DrawColour.depth, DrawColour.colour};
        t += step;
    }
}
