// graphics/vertex_format.cpp: user vertex formats: the builder, the id table, device declarations and
// the byte-order swap of vertices in a format.
#include "graphics/vertex_format.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <utility>

#include "core/console.h"
#include "core/memory_manager.h"
#include "graphics/vertex_batch.h"

VertexFormatState VertexFormats;

namespace {

constexpr const char* kTag = "Graphics_VertexFormat";

// Indexed by element type; row 0 stands for every type outside 1..6.
struct ElementTypeRow {
    int32_t size;
    uint8_t declarationType;  // the device's FLOAT1..FLOAT4 0..3, colour 4, ubyte4 5
    int32_t units;            // 4-byte units the byte-order swap reverses
};
constexpr ElementTypeRow kElementTypes[] = {
    {0, 0, 0}, {4, 0, 1}, {8, 1, 2}, {12, 2, 3}, {16, 3, 4}, {4, 4, 1}, {4, 5, 1},
};

// Indexed by engine usage; row 0 stands for every usage outside 1..14 (the device's position).
constexpr uint8_t kDeclarationUsage[] = {0, 0, 10, 3, 5, 1, 2, 4, 6, 7, 8, 9, 11, 12, 13};
static_assert(std::size(kDeclarationUsage) == kVertexUsageSample + 1, "one row per usage and the fallback");

const ElementTypeRow& TypeRow(int32_t type) {
    return kElementTypes[type >= 1 && type <= kVertexElementUbyte4 ? type : 0];
}

uint8_t DeclarationUsage(int32_t usage) {
    return kDeclarationUsage[usage >= 1 && usage <= kVertexUsageSample ? usage : 0];
}

void FreeFormat(VertexFormat* format) {
    MemoryManager_Free(format->elements);
    delete format;
}

}  // namespace

int32_t VertexFormat_TypeSize(int32_t type) { return TypeRow(type).size; }

VertexFormatElement* VertexFormat::AddElement(int32_t type, int32_t usage, uint32_t bit) {
    const int32_t offset = stride;  // elements are packed: the sizes of those before it
    elements = static_cast<VertexFormatElement*>(
        MemoryManager_Realloc(elements, sizeof(VertexFormatElement) * size_t(elementCount + 1), kTag, __LINE__));
    VertexFormatElement* element = &elements[elementCount++];
    *element = VertexFormatElement{offset, type, usage, bit};
    elementBits |= bit;
    usageBits |= 1u << (usage & 31);
    stride = offset + TypeRow(type).size;
    return element;
}

void VertexFormat::SwapByteOrder(uint8_t* data, int32_t vertexCount, int32_t startOffset, int32_t dataSize,
                                 bool wrap) const {
    // A size of 0 has no byte to wrap onto, and a start before the data has none to swap.
    if (!data || stride <= 0 || dataSize <= 0 || vertexCount <= 0) return;
    int64_t start = startOffset;
    if (wrap) {
        start %= dataSize;
        if (start < 0) start += dataSize;
        vertexCount = std::min(vertexCount, dataSize / stride);
    } else {
        if (start < 0 || start >= dataSize) return;
        vertexCount = std::min<int64_t>(vertexCount, (dataSize - start) / stride);
    }
    for (int32_t v = 0; v < vertexCount; ++v) {
        for (int32_t e = 0; e < elementCount; ++e) {
            const int32_t units = TypeRow(elements[e].type).units;
            for (int32_t u = 0; u < units; ++u) {
                const int64_t base = start + int64_t(v) * stride + elements[e].offset + 4 * u;
                uint8_t* p[4];
                for (int i = 0; i < 4; ++i) p[i] = data + (wrap ? (base + i) % dataSize : base + i);
                std::swap(*p[0], *p[3]);
                std::swap(*p[1], *p[2]);
            }
        }
    }
}

VertexFormat* VertexFormat_Get(int32_t id) {
    VertexFormatState& s = VertexFormats;
    if (s.cached && s.cached->id == id) return s.cached;
    s.cached = s.formats.Find(id);
    return s.cached;
}

bool VertexFormat_Begin() {
    VertexFormatState& s = VertexFormats;
    if (s.building) return false;
    s.building = new VertexFormat{};
    s.nextBit = 1;
    return true;
}

VertexFormatAdd VertexFormat_AddToBuilder(int32_t type, int32_t usage) {
    VertexFormatState& s = VertexFormats;
    if (!s.building) return VertexFormatAdd::NotStarted;
    if (s.nextBit == 0) return VertexFormatAdd::TooMany;
    s.building->AddElement(type, usage, s.nextBit);
    s.nextBit <<= 1;
    return VertexFormatAdd::Added;
}

int32_t VertexFormat_End() {
    VertexFormatState& s = VertexFormats;
    VertexFormat* format = s.building;
    if (!format) return -1;
    format->id = kVertexFormatIdBase | s.sequence++;
    VertexFormat_CreateTable();
    s.formats.Insert(format->id, format);
    VertexFormat_CreateDeclaration(format);
    s.building = nullptr;
    s.nextBit = 0;
    return format->id;
}

void VertexFormat_Delete(int32_t id) {
    VertexFormatState& s = VertexFormats;
    GraphicsFlush();
    VertexFormat* format = s.formats.Find(id);
    if (!format) return;
    VertexFormat_ReleaseDeclaration(format);
    if (s.cached == format) s.cached = nullptr;
    s.formats.Remove(id);
    FreeFormat(format);
}

void VertexFormat_CreateDeclaration(VertexFormat* format) {
    GpuVertexElement elements[kGpuMaxVertexElements];
    const int count = format->elementCount;
    assert(count <= kGpuMaxVertexElements);
    for (int i = 0; i < count; ++i) {
        const VertexFormatElement& e = format->elements[i];
        // A second element of one usage (two texture coordinates) is that usage's index 1.
        uint8_t usageIndex = 0;
        for (int j = 0; j < i; ++j) usageIndex += format->elements[j].usage == e.usage;
        elements[i] = GpuVertexElement{uint16_t(e.offset), TypeRow(e.type).declarationType, DeclarationUsage(e.usage),
                                       usageIndex};
    }
    CGpuDevice* device = ActiveGpuDevice;
    format->declaration = device ? device->CreateVertexDeclaration(elements, count) : GpuDeclaration{};
    if (!format->declaration) OutputConsole->Output("Could not create native vertex format\n");
}

void VertexFormat_ReleaseDeclaration(VertexFormat* format) {
    if (format->declaration && ActiveGpuDevice) ActiveGpuDevice->ReleaseVertexDeclaration(format->declaration);
    format->declaration = {};
}

void VertexFormat_CreateTable() {
    if (!VertexFormats.formats.buckets) VertexFormats.formats.Init(kVertexFormatBuckets);
}

// At exit the device is gone or going with the process: only the records and the table are freed.
void VertexFormat_FreeTable() {
    VertexFormatState& s = VertexFormats;
    Hash<VertexFormat>::Iterator it;
    for (VertexFormat* f = s.formats.First(&it); f; f = s.formats.Next(&it)) FreeFormat(f);
    s.formats.Clear(kHashKeepValues);
    s.formats.Free();
    s.cached = nullptr;
    if (s.building) FreeFormat(s.building);
    s.building = nullptr;
    s.nextBit = 0;
}

void VertexFormat_ReleaseAll() {
    VertexFormatState& s = VertexFormats;
    GraphicsFlush();
    Hash<VertexFormat>::Iterator it;
    for (VertexFormat* f = s.formats.First(&it); f; f = s.formats.Next(&it)) {
        VertexFormat_ReleaseDeclaration(f);
        FreeFormat(f);  // the walk moves on by node, not by value
    }
    s.formats.Clear(kHashKeepValues);
    s.cached = nullptr;
    // A format still being built at shutdown is in no table; free it here so nothing outlives the run.
    if (s.building) FreeFormat(s.building);
    s.building = nullptr;
    s.nextBit = 0;
}
