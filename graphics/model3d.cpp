// graphics/model3d.cpp: model command lists, their recordings and their text form.
#include "graphics/model3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "graphics/d3d_primitives.h"
#include "graphics/draw_colour.h"
#include "graphics/draw_primitives.h"
#include "graphics/gr_d3d.h"
#include "graphics/matrix.h"
#include "graphics/render_state.h"
#include "graphics/texture_slots.h"

namespace {

// The position in this vector is the index callers hold, so a slot is set to null and not erased;
// erasing would renumber the models after it. Each model owns its command list and its recordings,
// which are the commands already turned into vertices, one for each texture it is drawn with.
// Model3D_FreeAll empties the vector itself, after which numbering starts again at 0.
std::vector<Model3D*> Models;  // a destroyed model leaves a null slot for the next creation

constexpr int32_t kEntryHandleThreshold = 0x4000;

// Only the device's copies go. The vertices stay in the lists, so DrawRecording can build the
// buffers again, and the null pointer tells it to.
void ReleaseBuffers(GraphicsRecorder* r) {
    for (RecorderList& list : r->lists)
        if (list.buffer) {
            list.buffer->Release();
            delete list.buffer;
            list.buffer = nullptr;
        }
}

void FreeRecording(GraphicsRecorder* r) {
    ReleaseBuffers(r);
    delete r;
}

void DropRecordings(Model3D* model) {
    for (GraphicsRecorder* r : model->recordings) FreeRecording(r);
    model->recordings.clear();
}

// Command values are stored as raw 32-bit words; copying the bytes reads one as a float without
// breaking the aliasing rules.
float F(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
int32_t I(uint32_t bits) { return int32_t(bits); }

// Text from a file: out-of-range and NaN values must not reach the conversion.
int32_t TruncToInt32(float value) {
    if (!std::isfinite(value)) return 0;
    // Clamped in double, because 2147483647 has no exact float form. 3e9 becomes 2147483647 and
    // -2.7 becomes -2.
    return int32_t(std::clamp(std::trunc(double(value)), -2147483648.0, 2147483647.0));
}

// Which values of a command are integers (colours, the closed flag, steps).
bool IsIntegerValue(int32_t type, int i) {
    switch (type) {
        case kModelVertexColour: return i == 3;
        case kModelVertexTextureColour: return i == 5;
        case kModelVertexNormalColour: return i == 6;
        case kModelVertexNormalTextureColour: return i == 8;
        case kModelCylinder:
        case kModelCone: return i == 8 || i == 9;
        case kModelEllipsoid: return i == 8;
        default: return false;
    }
}

// Names the commands that carry no colour of their own. The last test relies on the block and the
// other solid shapes being numbered from kModelBlock upwards, so a new command type must respect
// that order.
bool UsesDrawColour(int32_t type) {
    return type == kModelVertex || type == kModelVertexTexture || type == kModelVertexNormal ||
           type == kModelVertexNormalTexture || type >= kModelBlock;
}

void Replay(const ModelCommand& c, int64_t texture) {
    const uint32_t* v = c.values;
    switch (c.type) {
        // The primitive kind is stored as a float like the coordinates, so it is rounded to the
        // nearest integer.
        case kModelBegin: GR_3D_PrimitiveBegin(int(std::lround(F(v[0]))), texture); break;
        case kModelEnd: GR_3D_PrimitiveEnd(); break;
        case kModelVertex: GR_3D_AddVertexXYZ(F(v[0]), F(v[1]), F(v[2])); break;
        case kModelVertexColour: GR_3D_AddVertexColour(F(v[0]), F(v[1]), F(v[2]), v[3], F(v[4])); break;
        case kModelVertexTexture: GR_3D_AddVertexTexture(F(v[0]), F(v[1]), F(v[2]), F(v[3]), F(v[4])); break;
        case kModelVertexTextureColour:
            GR_3D_AddVertexTextureColour(F(v[0]), F(v[1]), F(v[2]), F(v[3]), F(v[4]), v[5], F(v[6]));
            break;
        case kModelVertexNormal: GR_3D_AddVertexNormal(F(v[0]), F(v[1]), F(v[2]), F(v[3]), F(v[4]), F(v[5])); break;
        case kModelVertexNormalColour:
            GR_3D_AddVertexNormalColour(F(v[0]), F(v[1]), F(v[2]), F(v[3]), F(v[4]), F(v[5]), v[6], F(v[7]));
            break;
        case kModelVertexNormalTexture:
            GR_3D_AddVertex(F(v[0]), F(v[1]), F(v[2]), F(v[3]), F(v[4]), F(v[5]), F(v[6]), F(v[7]));
            break;
        case kModelVertexNormalTextureColour:
            GR_3D_AddVertexNormalTextureColour(F(v[0]), F(v[1]), F(v[2]), F(v[3]), F(v[4]), F(v[5]), F(v[6]), F(v[7]),
                                               v[8], F(v[9]));
            break;
        case kModelBlock:
            GR_3D_DrawBlock(F(v[0]), F(v[1]), F(v[2]), F(v[3]), F(v[4]), F(v[5]), texture, F(v[6]), F(v[7]));
            break;
        case kModelCylinder:
            GR_3D_DrawCylinder(F(v[0]), F(v[1]), F(v[2]), F(v[3]), F(v[4]), F(v[5]), texture, F(v[6]), F(v[7]),
                               (v[8] & 0xFF) != 0, I(v[9]));
            break;
        case kModelCone:
            GR_3D_DrawCone(F(v[0]), F(v[1]), F(v[2]), F(v[3]), F(v[4]), F(v[5]), texture, F(v[6]), F(v[7]),
                           (v[8] & 0xFF) != 0, I(v[9]));
            break;
        case kModelEllipsoid:
            GR_3D_DrawEllipsoid(F(v[0]), F(v[1]), F(v[2]), F(v[3]), F(v[4]), F(v[5]), texture, F(v[6]), F(v[7]), I(v[8]));
            break;
        case kModelWall:
            GR_3D_DrawWall(F(v[0]), F(v[1]), F(v[2]), F(v[3]), F(v[4]), F(v[5]), texture, F(v[6]), F(v[7]));
            break;
        case kModelFloor:
            GR_3D_DrawFloor(F(v[0]), F(v[1]), F(v[2]), F(v[3]), F(v[4]), F(v[5]), texture, F(v[6]), F(v[7]));
            break;
        // A type read from text can be any number; unknown ones draw nothing.
        default: break;
    }
}

TexturePage* PageOf(int64_t texture) {
    int32_t slot = -1;
    const TexturePageEntry* entry = nullptr;
    if (!GR_ResolveScriptTexture(texture, &slot, &entry)) return nullptr;
    return GR_Texture_GetPage(slot);
}

bool StillValid(const GraphicsRecorder* r) {
    // These values are not checked as slot numbers, and such a recording stays valid.
    if (r->texture == -1 || r->texture > kEntryHandleThreshold) return true;
    // A slot can be emptied or given another page after recording. The remembered page pointer is
    // compared so that the recording is not drawn with a page that has been replaced.
    return GR_Texture_Exists(int32_t(r->texture)) && GR_Texture_GetPage(int32_t(r->texture)) == r->page;
}

// Lets a recording follow a changed draw colour without replaying the commands. Vertices that hold
// the old draw colour are changed and others keep theirs. The buffers hold the old colours, so
// they are released and filled again at the next draw.
void Recolour(GraphicsRecorder* r, uint32_t colour) {
    colour &= ~1u;
    for (RecorderList& list : r->lists) {
        for (Vertex36& v : list.vertices)
            if (v.colour == r->colour) v.colour = colour;
    }
    ReleaseBuffers(r);
    r->colour = colour;
}

void DrawRecording(GraphicsRecorder* r, float x, float y, float z) {
    // Drawing already queued must go out before the world matrix changes.
    GraphicsFlush();
    Matrix4x4 world, moved, translation = kMatrixIdentity;
    GR_D3D_GetMatrix(kMatrixWorld, &world);
    translation.m[12] = x, translation.m[13] = y, translation.m[14] = z;
    // The translation is applied before the world matrix, so the offset is in the model's own
    // space: under a world scale of 2, an x of 5 moves the model by 10.
    Matrix_Multiply(&moved, &translation, &world);
    GR_D3D_SetMatrix(kMatrixWorld, &moved);
    GR_InvalidateCullRect();
    const bool repeat = GR_GetTextureRepeat();
    GR_SetTextureRepeat(true);
    // The primitive kinds in the order of the recorder's lists: triangles, lines, then what
    // GraphicsRecorder_AddPrimitive puts in the third list.
    constexpr int kKinds[3] = {4, 2, 1};
    for (int i = 0; i < 3; ++i) {
        RecorderList& list = r->lists[i];
        if (list.vertices.empty()) continue;
        // Built at the first draw and kept for later ones. The vertices remain in memory as the
        // source for Recolour and for rebuilding.
        if (!list.buffer) {
            list.vertices.shrink_to_fit();
            list.buffer = new BatchVertexBuffer;
            list.buffer->Create(kGpuFvfPositionNormalColourUv, uint32_t(list.vertices.size()), 0);
            list.buffer->Upload(list.vertices.data(), uint32_t(list.vertices.size() * sizeof(Vertex36)));
        }
        GR_Batch_DrawVertexBuffer(kKinds[i], int(list.vertices.size()), r->page, list.buffer);
    }
    GR_SetTextureRepeat(repeat);
    GR_D3D_SetMatrix(kMatrixWorld, &world);
    GR_InvalidateCullRect();
}

}  // namespace

// Strips and fans are unrolled into plain triangle and line lists, so that primitives of different
// kinds can share one buffer and be drawn in one call.
void GraphicsRecorder_AddPrimitive(GraphicsRecorder* r, int kind, int count, const Vertex36* v) {
    std::vector<Vertex36>& triangles = r->lists[0].vertices;
    std::vector<Vertex36>& lines = r->lists[1].vertices;
    switch (kind) {
        case 2: lines.insert(lines.end(), v, v + count); break;
        case 3:
            // Four points give three separate segments, six vertices in all; a single point gives
            // none.
            for (int i = 0; i + 1 < count; ++i) lines.insert(lines.end(), {v[i], v[i + 1]});
            break;
        case 4: triangles.insert(triangles.end(), v, v + count); break;
        case 5:
            for (int i = 0; i + 2 < count; ++i) {
                // Every second triangle of a strip runs the other way round, so its order is
                // reversed to keep one winding. Four vertices give (0, 1, 2) and (3, 2, 1).
                if (i % 2 == 0) triangles.insert(triangles.end(), {v[i], v[i + 1], v[i + 2]});
                else triangles.insert(triangles.end(), {v[i + 2], v[i + 1], v[i]});
            }
            break;
        case 6:
            // Each triangle shares the first vertex: five vertices give (0, 1, 2), (0, 2, 3) and
            // (0, 3, 4).
            for (int i = 1; i + 1 < count; ++i) triangles.insert(triangles.end(), {v[0], v[i], v[i + 1]});
            break;
        default: r->lists[2].vertices.insert(r->lists[2].vertices.end(), v, v + count); break;
    }
}

int32_t Model3D_Create() {
    auto it = std::find(Models.begin(), Models.end(), nullptr);
    // Inserting may move the storage, so the iterator is taken from the result.
    if (it == Models.end()) it = Models.insert(Models.end(), nullptr);
    *it = new Model3D;
    return int32_t(it - Models.begin());
}

// Null stands for both an index out of range and a destroyed model, and the functions that take an
// index rely on this one check.
Model3D* Model3D_Get(int32_t index) {
    return index >= 0 && size_t(index) < Models.size() ? Models[size_t(index)] : nullptr;
}

void Model3D_Destroy(int32_t index) {
    Model3D* model = Model3D_Get(index);
    if (!model) return;
    DropRecordings(model);
    delete model;
    Models[size_t(index)] = nullptr;
}

// The model keeps its index. The recordings go too, as they were made from the commands being
// removed.
void Model3D_Clear(int32_t index) {
    if (Model3D* model = Model3D_Get(index)) {
        DropRecordings(model);
        model->commands.clear();
    }
}

void Model3D_Add(int32_t index, const ModelCommand& command) {
    if (Model3D* model = Model3D_Get(index)) model->commands.push_back(command);
}

// Looks for a recording made with this texture. A valid one is recoloured if needed and drawn; a
// stale one is freed; with none left, the commands are replayed into a new recording, which is
// then drawn.
void Model3D_Draw(int32_t index, float x, float y, float z, int64_t texture) {
    Model3D* model = Model3D_Get(index);
    if (!model) return;
    const uint32_t colour = DrawColour.colour & ~1u;
    for (auto it = model->recordings.begin(); it != model->recordings.end(); ++it) {
        GraphicsRecorder* r = *it;
        if (r->texture != texture) continue;
        if (StillValid(r)) {
            // A colour of 0 marks a recording that does not depend on the draw colour, so there is
            // nothing to change.
            if (r->colour != colour && r->colour != 0) Recolour(r, colour);
            DrawRecording(r, x, y, z);
            return;
        }
        FreeRecording(r);
        model->recordings.erase(it);
        // Erasing invalidates the iterator, so the loop must end here; the code below makes the
        // replacement.
        break;
    }
    auto* r = new GraphicsRecorder;
    r->colour = colour;
    r->texture = texture;
    r->page = PageOf(texture);
    model->recordings.push_back(r);
    // The replayed calls fill this recorder until it is taken away again below, before the
    // recording is drawn.
    GR_3D_SetRecorder(r);
    bool drawColourUsed = false;
    for (const ModelCommand& c : model->commands) {
        Replay(c, texture);
        drawColourUsed = drawColourUsed || UsesDrawColour(c.type);
    }
    if (!drawColourUsed) r->colour = 0;
    GR_3D_SetRecorder(nullptr);
    DrawRecording(r, x, y, z);
}

std::string Model3D_ToText(const Model3D* model, bool fileForm) {
    std::string text = "100\n" + std::to_string(model->commands.size()) + "\n";
    // Large enough for the widest line: a float needs at most 46 characters with its space, sign,
    // 39 digits, point and 4 decimals, so ten values and an 11-character type take 471.
    char line[512];
    for (const ModelCommand& c : model->commands) {
        int n = std::snprintf(line, sizeof line, "%d", c.type);
        for (int i = 0; i < 10; ++i) {
            // Integer values are written as numbers and not as float bits, so a colour of 255
            // appears as 255.0000 and 0xFFFFFFFF as -1.0000.
            const double value = IsIntegerValue(c.type, i) ? double(I(c.values[i])) : double(F(c.values[i]));
            n += std::snprintf(line + n, sizeof line - size_t(n), fileForm ? " %10.4f" : " %.4f", value);
        }
        text.append(line, size_t(n));
        text += '\n';
    }
    return text;
}

bool Model3D_FromText(int32_t index, const uint8_t* text, size_t length) {
    Model3D* model = Model3D_Get(index);
    if (!model) return false;
    // Happens before the text is checked, so a text with a wrong first line leaves the model
    // empty.
    Model3D_Clear(index);
    size_t at = 0;
    // Lines end at NUL, LF or CR; empty lines are skipped; the last needs no line end.
    auto nextLine = [&](std::string* out) {
        while (at < length && (text[at] == 0 || text[at] == '\n' || text[at] == '\r')) ++at;
        if (at >= length) return false;
        const size_t start = at;
        while (at < length && text[at] != 0 && text[at] != '\n' && text[at] != '\r') ++at;
        out->assign(reinterpret_cast<const char*>(text) + start, at - start);
        return true;
    };
    std::string line;
    if (!nextLine(&line) || line != "100") return false;
    const int count = nextLine(&line) ? std::atoi(line.c_str()) : 0;
    // Stops at the stated count or at the end of the text, whichever comes first; a shorter text
    // still counts as read.
    for (int k = 0; k < count && nextLine(&line); ++k) {
        ModelCommand c;
        // Numbers missing at the end of a line stay 0.
        float values[10] = {};
        std::sscanf(line.c_str(), "%d %f %f %f %f %f %f %f %f %f %f", &c.type, &values[0], &values[1], &values[2],
                    &values[3], &values[4], &values[5], &values[6], &values[7], &values[8], &values[9]);
        for (int i = 0; i < 10; ++i) {
            // Must use the same test as Model3D_ToText, or integers would come back as float bits.
            // A float holds whole numbers up to 16777215 exactly, so a 24-bit colour survives the
            // round trip.
            if (IsIntegerValue(c.type, i))
                c.values[i] = uint32_t(TruncToInt32(values[i]));
            else std::memcpy(&c.values[i], &values[i], sizeof(float));
        }
        model->commands.push_back(c);
    }
    return true;
}

void Model3D_FreeAll() {
    for (size_t i = 0; i < Models.size(); ++i) Model3D_Destroy(int32_t(i));
    Models.clear();
}

// Models and recorded vertices are kept, so the next draw of each recording makes its buffers
// again.
void Model3D_ReleaseDeviceBuffers() {
    for (Model3D* model : Models)
        if (model)
            for (GraphicsRecorder* r : model->recordings) ReleaseBuffers(r);
}
