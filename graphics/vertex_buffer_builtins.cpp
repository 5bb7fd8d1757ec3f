// graphics/vertex_buffer_builtins.cpp: the vertex_* built-ins: creating, writing, ending, submitting,
// freezing and deleting user vertex buffers. Every writer checks its buffer and offsets, also in
// release mode, where it only skips the reports and the element search.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "graphics/draw_primitives.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_buffer.h"
#include "graphics/vertex_format.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_table.h"

namespace {

// Turns script calls into work on the vertex buffer table. The usual order is create, begin with a
// format, write, end, then submit or freeze: begin sets writingFormat, which the writers require,
// and end moves it to contentFormat, which submit and freeze read. Checked writers report a failed
// write, while release-mode writers drop it; both serve the same script names, and
// RegisterVertexFastFunctions chooses between them. Buffers made from a byte buffer skip begin and
// end, as their contentFormat is set at creation.
void Fatal(const char* message) { Error_BuildReport(message, 1); }

struct WriterRow {
    int argc;
    int32_t usage;  // 0: any usage
    int32_t type;
};

// Each failure has its own message, so a script author can tell a missing begin from a wrong
// element. Ok stays silent, which lets writers pass their result straight in.
void ReportWrite(VertexWrite result) {
    switch (result) {
        case VertexWrite::Ok: break;
        case VertexWrite::NoBuffer: Fatal("VERTEX BUILDER: Illegal vertex buffer specified."); break;
        case VertexWrite::NotBegun: Fatal("VERTEX BUILDER: Must use vertex_begin() before writing to buffer"); break;
        case VertexWrite::FormatGone: Fatal("VERTEX BUILDER: vertex format invalid\n\n"); break;
        case VertexWrite::NoSuchElement: Fatal("VERTEX BUILDER: Vertex format does not contain selected type.\n\n"); break;
        case VertexWrite::AlreadyWritten:
            Fatal("VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
            break;
    }
}

// The result is set to 0 before the check, so a script gets a number even from a refused call. The
// count must match exactly, unlike in FastArgs.
bool WriterArgs(RValue* r, int argc, int expected) {
    RValue_AssignReal(r, 0);
    if (argc == expected) return true;
    Fatal("VERTEX BUILDER: Illegal argument count");
    return false;
}

// Argument 0 is the buffer and the floats follow. For vertex_position_3d, Count is 3: four
// arguments are required and 12 bytes are copied into a Float3 element with position usage. A
// Usage of 0 takes the next unwritten element of the type, whatever its usage. Count may not
// exceed the 4 values held here.
template <int32_t Usage, int32_t Type, int Count>
void F_WriteFloats(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    if (!WriterArgs(r, argc, Count + 1)) return;
    float values[4] = {};
    for (int i = 0; i < Count; ++i) values[i] = Argument_GetFloat(a, i + 1);
    ReportWrite(VertexBuffer_WriteElement(Argument_GetInt32(a, 0), Usage, Type, values, sizeof(float) * Count));
}

void F_WriteColour(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    if (!WriterArgs(r, argc, 3)) return;
    const uint32_t colour = Argument_GetUInt32(a, 1);
    // Clamped before the conversion, because a negative value does not convert to an unsigned
    // integer in a defined way and one above 255 would lose its high bits in the shift.
    const double alpha = std::clamp(double(Argument_GetFloat(a, 2)) * 255.0, 0.0, 255.0);
    // Script colours keep red in the low byte, while the vertex wants it in bits 16 to 23, so red
    // and blue trade places and green stays. Colour 0x0000FF with alpha 0.5 gives 127 (127.5 cut
    // down) and so 0x7FFF0000.
    const uint32_t argb = uint32_t(alpha) << 24 | (colour & 0xFFu) << 16 | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
    ReportWrite(VertexBuffer_WriteElement(Argument_GetInt32(a, 0), kVertexUsageColour, kVertexElementColour, &argb, 4));
}

// The value is stored as passed, alpha in the top byte; no channels are swapped, unlike in
// F_WriteColour.
void F_WriteArgb(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    if (!WriterArgs(r, argc, 2)) return;
    const uint32_t argb = Argument_GetUInt32(a, 1);
    ReportWrite(VertexBuffer_WriteElement(Argument_GetInt32(a, 0), kVertexUsageColour, kVertexElementColour, &argb, 4));
}

void F_WriteUbyte4(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    if (!WriterArgs(r, argc, 5)) return;
    uint8_t bytes[4];
    // Only the low 8 bits are kept: 300 is stored as 44, not clamped to 255.
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(Argument_GetUInt32(a, i + 1));
    ReportWrite(VertexBuffer_WriteElement(Argument_GetInt32(a, 0), 0, kVertexElementUbyte4, bytes, 4));
}

// Release-mode writers: no reports, the next element in the format's order. A call short of
// arguments writes nothing rather than read past them.
bool FastArgs(RValue* r, int argc, int needed) {
    RValue_AssignReal(r, 0);
    return argc >= needed;
}

// Neither usage nor type is a parameter, because VertexBuffer_WriteNext takes whichever element is
// next; vertex_position and vertex_texcoord therefore share F_FastFloats<2>. If the next element
// is smaller than the floats passed, only as many bytes as it holds are copied.
template <int Count>
void F_FastFloats(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    if (!FastArgs(r, argc, Count + 1)) return;
    float values[4] = {};
    for (int i = 0; i < Count; ++i) values[i] = Argument_GetFloat(a, i + 1);
    VertexBuffer_WriteNext(Argument_GetInt32(a, 0), values, sizeof(float) * Count);
}

// Packs the colour exactly as F_WriteColour does. The two stand behind the same script name, so a
// change to one has to be made in the other or colours will differ between modes.
void F_FastColour(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    if (!FastArgs(r, argc, 3)) return;
    const uint32_t colour = Argument_GetUInt32(a, 1);
    const double alpha = std::clamp(double(Argument_GetFloat(a, 2)) * 255.0, 0.0, 255.0);
    const uint32_t argb = uint32_t(alpha) << 24 | (colour & 0xFFu) << 16 | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
    VertexBuffer_WriteNext(Argument_GetInt32(a, 0), &argb, 4);
}

// Stores the value unswapped, as F_WriteArgb does.
void F_FastArgb(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    if (!FastArgs(r, argc, 2)) return;
    const uint32_t argb = Argument_GetUInt32(a, 1);
    VertexBuffer_WriteNext(Argument_GetInt32(a, 0), &argb, 4);
}

// Keeps the low 8 bits of each argument, like F_WriteUbyte4.
void F_FastUbyte4(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    if (!FastArgs(r, argc, 5)) return;
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(Argument_GetUInt32(a, i + 1));
    VertexBuffer_WriteNext(Argument_GetInt32(a, 0), bytes, 4);
}

// Starts with 32768 bytes, enough for 1365 vertices of 24 bytes before the first growth. The
// result is -1 on a wrong argument count or when creation fails.
void F_CreateBuffer(RValue* r, CInstance*, CInstance*, int argc, RValue*) {
    RValue_AssignReal(r, -1);
    if (argc != 0) return Fatal("vertex_create_buffer: Illegal argument count");
    RValue_AssignReal(r, VertexBuffer_Create(32768));
}

void F_CreateBufferExt(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    // Small requests are raised to 256 bytes; a failed creation passes its -1 on to the script.
    RValue_AssignReal(r, VertexBuffer_Create(std::max<uint32_t>(Argument_GetUInt32(a, 0), 256)));
}

// The result is -1 even after a successful deletion, so it tells the script nothing about the
// outcome.
void F_DeleteBuffer(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    RValue_AssignReal(r, -1);
    if (argc != 1) return Fatal("vertex_delete_buffer: Illegal argument count");
    if (!VertexBuffer_Delete(int32_t(Argument_GetUInt32(a, 0)))) Fatal("vertex_delete_buffer: Invalid vertex buffer specified");
}

// Rewinds a buffer so that it can be filled again. The block keeps its size and old bytes, so new
// content that fits needs no allocation. A frozen buffer is refused, since its device copy would
// not follow the new vertices.
void F_Begin(RValue*, CInstance*, CInstance*, int, RValue* a) {
    VertexBuffer* b = VertexBuffer_Get(Argument_GetInt32(a, 0));
    if (!b || b->frozen) return Error_Fatal("Illegal vertex buffer specified");
    VertexFormat* f = VertexFormat_Get(Argument_GetInt32(a, 1));
    if (!f) return Error_Fatal("Illegal vertex format specified");
    // Progress within a vertex is reset for both kinds of writer: writtenBits for the checked
    // ones, elementIndex for the release-mode ones.
    b->writtenBits = 0;
    b->elementIndex = 0;
    b->writeOffset = 0;
    b->vertexCount = 0;
    b->writingFormat = f->id;
    b->elementCount = f->elementCount;
    // Kept beside the id so that the writers can tell whether the id still leads to the same
    // format.
    b->format = f;
}

void F_End(RValue*, CInstance*, CInstance*, int, RValue* a) {
    VertexBuffer* b = VertexBuffer_Get(Argument_GetInt32(a, 0));
    if (!b || b->frozen) return Error_Fatal("Illegal vertex buffer specified.");
    // Some elements of the current vertex are still missing; the buffer stays open, so the script
    // can write them and end again.
    if (b->writtenBits != 0) return Error_Fatal("Must finish writing vertex before end.");
    // From here submit and freeze accept the buffer, and with writingFormat back at -1 the writers
    // refuse it until the next begin.
    b->contentFormat = b->writingFormat;
    b->writingFormat = -1;
    b->format = nullptr;
}

void F_Submit(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    RValue_AssignReal(r, -1);
    if (argc != 3) return Fatal("vertex_submit: Illegal argument count");
    int32_t slot = -1;
    const TexturePageEntry* entry = nullptr;
    // The texture is resolved before the buffer is looked at, so with both wrong only the texture
    // is reported.
    if (!GR_ResolveScriptTexture(Argument_GetPointer(a, 2), &slot, &entry)) return Error_Fatal("Illegal texture supplied.");
    switch (VertexBuffer_Submit(Argument_GetInt32(a, 0), Argument_GetInt32(a, 1), GR_Texture_GetPage(slot))) {
        case VertexSubmit::Ok: break;
        case VertexSubmit::NoBuffer: Fatal("vertex_submit: Illegal vertex buffer specified."); break;
        case VertexSubmit::NotEnded: Fatal("vertex_submit: Must finish with vertex_end() before submitting."); break;
        case VertexSubmit::BadPrimitive: Fatal("vertex_submit: Primitive type error."); break;
        case VertexSubmit::FormatGone: Fatal("vertex_submit: vertex format invalid"); break;
    }
}

// Only an unfrozen buffer outside begin and end is accepted. The outcome of the freeze is not
// reported: a buffer without vertices simply stays unfrozen.
void F_Freeze(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    RValue_AssignReal(r, -1);
    if (argc != 1) return Fatal("vertex_freeze: Illegal argument count");
    VertexBuffer* b = VertexBuffer_Get(Argument_GetInt32(a, 0));
    if (!b || b->frozen) return Fatal("vertex_freeze: Illegal vertex buffer specified.");
    if (b->writingFormat != -1) return Fatal("vertex_freeze: must end the vertex builder first");
    VertexBuffer_Freeze(b);
}

// Counts complete vertices only: with a format of position and colour, the number is still 0 after
// the first position and becomes 1 with its colour.
void F_GetNumber(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    RValue_AssignReal(r, 0);
    if (argc != 1) return Fatal("vertex_get_number: Illegal argument count");
    const VertexBuffer* b = VertexBuffer_Get(Argument_GetInt32(a, 0));
    if (!b) return Fatal("vertex_get_number: specified vertex buffer doesn't exists");
    RValue_AssignReal(r, b->vertexCount);
}

void F_GetBufferSize(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    RValue_AssignReal(r, -1);
    const VertexBuffer* b = VertexBuffer_Get(Argument_GetInt32(a, 0));
    if (!b) return Error_Fatal("Vertex Buffer index is out of range");
    // The size of the block, not the bytes written: a new buffer from vertex_create_buffer gives
    // 32768 while still empty.
    RValue_AssignReal(r, b->capacity);
}

// Both creations from a byte buffer; `ext` takes a source offset and a vertex count.
void CreateFromBuffer(RValue* r, int argc, RValue* a, bool ext) {
    const char* prefix = ext ? "vertex_create_buffer_from_buffer_ext: " : "vertex_create_buffer_from_buffer: ";
    auto report = [&](const char* what) { Fatal((std::string(prefix) + what).c_str()); };
    RValue_AssignReal(r, -1);
    if (argc != (ext ? 4 : 2)) return report("Illegal argument count");
    IBuffer* source = Buffer_Get(Argument_GetInt32(a, 0));
    if (!source) return report("specified buffer doesn't exists");
    const VertexFormat* f = VertexFormat_Get(Argument_GetInt32(a, 1));
    if (!f) return report("specified vertex format doesn't exist");
    if (f->stride <= 0) return report("could not create vertex buffer");
    uint32_t bytes, count;
    if (ext) {
        // A negative count is taken as 0. The product is formed in 64 bits so that an oversized
        // request is caught: 100000000 vertices at stride 24 need 2400000000 bytes, above the
        // 2147483647 allowed.
        const int64_t wanted = int64_t(f->stride) * int64_t(std::max(0, Argument_GetInt32(a, 3)));
        if (wanted > 0x7FFFFFFF) return report("could not create vertex buffer");
        bytes = uint32_t(wanted);
        count = bytes / uint32_t(f->stride);
    } else {
        // The whole used part is taken, even when it is no multiple of the stride: 100 bytes at
        // stride 24 give 4 vertices, and the 4 bytes left over are copied but belong to none.
        bytes = uint32_t(std::max(0, source->usedSize));
        count = bytes / uint32_t(f->stride);
    }
    // The plain form has at least 256 bytes; the other gets exactly what was asked for, even 0.
    const int32_t index = VertexBuffer_Create(std::max<uint32_t>(bytes, ext ? 0 : 256));
    VertexBuffer* b = VertexBuffer_Get(index);
    if (!b) return report("could not create vertex buffer");
    // The source offset is argument 2, and a wrapping source is read as such. The new block was
    // cleared at creation, so bytes the copy does not fill stay zero.
    if (ext && bytes)
        Buffer_CopyToMemory(b->data, int32_t(bytes), source->data, source->size, Argument_GetInt32(a, 2), int32_t(bytes), 0,
                            false, source->type == buffer_wrap);
    else if (bytes) std::memcpy(b->data, source->data, bytes);
    b->writeOffset = bytes;
    b->vertexCount = int32_t(count);
    // Set directly, so the buffer can be submitted or frozen at once. As writingFormat stays -1,
    // writing to it needs a vertex_begin, which discards this content.
    b->contentFormat = f->id;
    b->elementCount = f->elementCount;
    RValue_AssignReal(r, index);
}

void F_CreateFromBuffer(RValue* r, CInstance*, CInstance*, int argc, RValue* a) { CreateFromBuffer(r, argc, a, false); }
void F_CreateFromBufferExt(RValue* r, CInstance*, CInstance*, int argc, RValue* a) { CreateFromBuffer(r, argc, a, true); }

// Writers are registered in their checked form. The position, texcoord and normal rows ask for a
// usage as well as a type, while the vertex_float rows pass usage 0: vertex_float2 can fill a
// position or a texture coordinate, whichever Float2 element comes first unwritten.
constexpr BuiltinRow kVertexBuiltins[] = {
    {"vertex_create_buffer", F_CreateBuffer, 0, 0, When::Always},
    {"vertex_create_buffer_ext", F_CreateBufferExt, 1, 0, When::Always},
    {"vertex_delete_buffer", F_DeleteBuffer, 1, 0, When::Always},
    {"vertex_begin", F_Begin, 2, 0, When::Always},
    {"vertex_end", F_End, 1, 0, When::Always},
    {"vertex_position", F_WriteFloats<kVertexUsagePosition, kVertexElementFloat2, 2>, 3, 0, When::Always},
    {"vertex_position_3d", F_WriteFloats<kVertexUsagePosition, kVertexElementFloat3, 3>, 4, 0, When::Always},
    {"vertex_colour", F_WriteColour, 3, 0, When::Always},
    {"vertex_color", F_WriteColour, 3, 0, When::Always},
    {"vertex_argb", F_WriteArgb, 2, 0, When::Always},
    {"vertex_texcoord", F_WriteFloats<kVertexUsageTexCoord, kVertexElementFloat2, 2>, 3, 0, When::Always},
    {"vertex_normal", F_WriteFloats<kVertexUsageNormal, kVertexElementFloat3, 3>, 4, 0, When::Always},
    {"vertex_float1", F_WriteFloats<0, kVertexElementFloat1, 1>, 2, 0, When::Always},
    {"vertex_float2", F_WriteFloats<0, kVertexElementFloat2, 2>, 3, 0, When::Always},
    {"vertex_float3", F_WriteFloats<0, kVertexElementFloat3, 3>, 4, 0, When::Always},
    {"vertex_float4", F_WriteFloats<0, kVertexElementFloat4, 4>, 5, 0, When::Always},
    {"vertex_ubyte4", F_WriteUbyte4, 5, 0, When::Always},
    {"vertex_submit", F_Submit, 3, 0, When::Always},
    {"vertex_freeze", F_Freeze, 1, 0, When::Always},
    {"vertex_get_number", F_GetNumber, 1, 0, When::Always},
    {"vertex_get_buffer_size", F_GetBufferSize, 1, 0, When::Always},
    {"vertex_create_buffer_from_buffer", F_CreateFromBuffer, 2, 0, When::Always},
    {"vertex_create_buffer_from_buffer_ext", F_CreateFromBufferExt, 4, 0, When::Always},
};

}  // namespace

void RegisterVertexFunctions() { Builtin_RegisterTable(kVertexBuiltins); }

namespace {

// One script name with its two routines. The names repeat those in kVertexBuiltins; a writer added
// there needs a row here too, or it keeps its checked routine in release mode.
struct WriterSet {
    const char* name;
    BuiltinRoutine checked, fast;
};
// Submit and freeze keep their checks in both sets: each of them guards a read of the buffer.
constexpr WriterSet kWriterSets[] = {
    {"vertex_position", F_WriteFloats<kVertexUsagePosition, kVertexElementFloat2, 2>, F_FastFloats<2>},
    {"vertex_position_3d", F_WriteFloats<kVertexUsagePosition, kVertexElementFloat3, 3>, F_FastFloats<3>},
    {"vertex_colour", F_WriteColour, F_FastColour},
    {"vertex_color", F_WriteColour, F_FastColour},
    {"vertex_argb", F_WriteArgb, F_FastArgb},
    {"vertex_texcoord", F_WriteFloats<kVertexUsageTexCoord, kVertexElementFloat2, 2>, F_FastFloats<2>},
    {"vertex_normal", F_WriteFloats<kVertexUsageNormal, kVertexElementFloat3, 3>, F_FastFloats<3>},
    {"vertex_float1", F_WriteFloats<0, kVertexElementFloat1, 1>, F_FastFloats<1>},
    {"vertex_float2", F_WriteFloats<0, kVertexElementFloat2, 2>, F_FastFloats<2>},
    {"vertex_float3", F_WriteFloats<0, kVertexElementFloat3, 3>, F_FastFloats<3>},
    {"vertex_float4", F_WriteFloats<0, kVertexElementFloat4, 4>, F_FastFloats<4>},
    {"vertex_ubyte4", F_WriteUbyte4, F_FastUbyte4},
    {"vertex_submit", F_Submit, F_Submit},
    {"vertex_freeze", F_Freeze, F_Freeze},
};

}  // namespace

// Sets every row outright rather than toggling, so repeated calls do no harm and passing true
// brings the checked writers back. Functions without a row, such as vertex_begin and vertex_end,
// keep their routine in both modes.
void RegisterVertexFastFunctions(bool checked) {
    for (const WriterSet& set : kWriterSets) Builtin_ReplaceRoutine(set.name, checked ? set.checked : set.fast);
}
