// graphics/vertex_format.h: user vertex formats: element lists built by scripts, kept by id, each with
// its stride and a device vertex declaration. Main thread only.
#pragma once

#include <cstdint>

#include "core/hash.h"
#include "host/gpu/gpu_device.h"

// Element types as scripts give them; their sizes and device types are in the module's type table.
enum VertexElementType : int32_t {
    kVertexElementFloat1 = 1, kVertexElementFloat2 = 2, kVertexElementFloat3 = 3, kVertexElementFloat4 = 4,
    kVertexElementColour = 5,  // 32-bit ARGB
    kVertexElementUbyte4 = 6,
};

// Element usages as scripts give them; declaration usages in the module's usage table.
enum VertexElementUsage : int32_t {
    kVertexUsagePosition = 1, kVertexUsageColour = 2, kVertexUsageNormal = 3, kVertexUsageTexCoord = 4,
    kVertexUsageBlendWeight = 5, kVertexUsageBlendIndices = 6, kVertexUsagePointSize = 7,
    kVertexUsageTangent = 8, kVertexUsageBinormal = 9, kVertexUsageTessFactor = 10,
    kVertexUsagePositionT = 11, kVertexUsageFog = 12, kVertexUsageDepth = 13, kVertexUsageSample = 14,
};

constexpr int32_t kVertexFormatIdBase = 0x1000000;  // or-ed with the sequence number; the batcher's bit 24
constexpr int32_t kVertexFormatMaxElements = 32;    // one element bit each in a 32-bit word
constexpr int32_t kVertexFormatBuckets = 128;

struct VertexFormatElement {
    int32_t offset;  // bytes from the vertex start: the sizes of the elements before it
    int32_t type;
    int32_t usage;
    uint32_t bit;  // 1 << position; the vertex builder tracks written elements with it
};

struct VertexFormat {
    int32_t id = 0;
    int32_t elementCount = 0;
    VertexFormatElement* elements = nullptr;  // owned, memory manager, grown by one per element
    GpuDeclaration declaration;               // none when creation failed or after release
    uint32_t elementBits = 0;                 // (1 << elementCount) - 1
    int32_t stride = 0;                       // bytes per vertex, no padding
    uint32_t usageBits = 0;                   // or of 1 << usage

    // Appends an element after the existing ones; the pointer lives until the next append.
    VertexFormatElement* AddElement(int32_t type, int32_t usage, uint32_t bit);
    // Reverses the bytes of every 4-byte unit of every element of up to vertexCount vertices from
    // startOffset. Without wrap the count is cut to what fits before dataSize; with wrap to what
    // fits in dataSize, and byte positions run on from the start of the data.
    void SwapByteOrder(uint8_t* data, int32_t vertexCount, int32_t startOffset, int32_t dataSize, bool wrap) const;
};

struct VertexFormatState {
    Hash<VertexFormat> formats;       // by id; owns nothing, the records are freed by this module
    VertexFormat* cached = nullptr;   // last one found, or null
    int32_t sequence = 0;             // only grows: ids are never reused in a run
    VertexFormat* building = nullptr; // the format under construction, owned until it is ended
    uint32_t nextBit = 0;             // 1 after begin, doubled per element; 0 once 32 are added
};
extern VertexFormatState VertexFormats;

// The format table, an engine-global row: made empty at start-up; at exit every format left is
// freed and the table too.
void VertexFormat_CreateTable();
void VertexFormat_FreeTable();
// Bytes of an element type; 0 outside 1..6.
int32_t VertexFormat_TypeSize(int32_t type);
// The format with the id, or null.
VertexFormat* VertexFormat_Get(int32_t id);

// The builder behind the script built-ins. Begin is false while another format is being built.
bool VertexFormat_Begin();
enum class VertexFormatAdd : uint8_t { Added, NotStarted, TooMany };
VertexFormatAdd VertexFormat_AddToBuilder(int32_t type, int32_t usage);
// Registers the format under construction and returns its id; -1 when none is being built.
int32_t VertexFormat_End();
// Flushes the batch first: vertices already batched in the format are drawn while it exists.
// An unknown id does nothing.
void VertexFormat_Delete(int32_t id);

// On failure the declaration stays none and the output console says so.
void VertexFormat_CreateDeclaration(VertexFormat* format);
void VertexFormat_ReleaseDeclaration(VertexFormat* format);
// Program shutdown: every format and its declaration; the sequence goes on counting.
void VertexFormat_ReleaseAll();

// The vertex_format_* built-ins.
void RegisterVertexFormatFunctions();
