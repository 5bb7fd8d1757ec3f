// tools/packer/chunk_path.cpp: path entries: kind, closedness, precision and the control points.
#include "tools/packer/chunk_writers.h"

// Writes each path as a five-word head, the last word being the point count, followed directly by
// the points at 12 bytes each, so three points make a record of 56 bytes.
void Chunk_WritePATH(const FormWriter& game, CFormBuffer& out) {
    ResourceList_Write(out, game.paths, [&](const FormPath& path, uint32_t) {
        out.PutText(path.name);
        out.PutS32(path.kind);
        out.PutBool32(path.closed);
        out.PutS32(path.precision);
        out.Put32(uint32_t(path.points.size()));
        for (const FormPathPoint& point : path.points) {
            out.PutF32(point.x);
            out.PutF32(point.y);
            out.PutF32(point.speed);
        }
    });
}
