// library/value_record.cpp: one value, arrays included, as a record of typed items in a byte buffer.
#include "library/value_record.h"

#include <algorithm>

#include "core/argument_fetch.h"
#include "core/array_storage.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "library/buffers/buffer.h"

namespace {

// Deeper arrays (and an array inside itself) are written with no rows: the recursion has to end,
// and the reader refuses the same depth so that a crafted record cannot exhaust the stack.
constexpr int kMaxRecordDepth = 512;

// Every 4-byte item of a record that a count can multiply (a kind word, a row count, a row length)
// takes 4 bytes of its own, so a genuine record spanning n bytes holds at most n / 4 of them.
constexpr int32_t kMinItemBytes = 4;

struct RecordWriter {
    IBuffer* buffer;
    const SharedArray* path[kMaxRecordDepth];  // arrays being written, outermost first
    int depth;
};

struct RecordReader {
    IBuffer* buffer;
    int64_t slotsLeft;  // rows, elements and row counts the rest of the buffer can still hold
};

void WriteRecord(const RValue& value, RecordWriter& w);

void WriteArray(const SharedArray* array, RecordWriter& w) {
    IBuffer* buffer = w.buffer;
    bool onPath = std::find(w.path, w.path + w.depth, array) != w.path + w.depth;
    if (!array || onPath || w.depth >= kMaxRecordDepth) {
        buffer->WriteInt32(0);
        return;
    }
    w.path[w.depth++] = array;
    buffer->WriteInt32(array->rowCount);
    for (int32_t r = 0; r < array->rowCount; ++r) {
        const SharedArrayRow& row = array->rows[r];
        buffer->WriteInt32(row.length);
        for (int32_t c = 0; c < row.length; ++c) WriteRecord(row.elements[c], w);
    }
    --w.depth;
}

void WriteRecord(const RValue& value, RecordWriter& w) {
    IBuffer* buffer = w.buffer;
    buffer->WriteInt32(int32_t(value.kind));
    switch (value.kind) {
        case kKindNumber:
        case kKindBool:
            RValue_AssignReal(&buffer->scratch, value.real);
            buffer->Write(buffer_f64, &buffer->scratch);
            break;
        case kKindString:
            buffer->WriteString(RValue_StringText(&value));
            break;
        case kKindArray:
            WriteArray(value.arr, w);
            break;
        case kKindPtr:
            // Pointers are 64-bit here: all of them are kept.
            buffer->WriteInt64(value.v64);
            break;
        case kKindInt32:
            buffer->WriteInt32(value.v32);
            break;
        case kKindInt64:
            buffer->WriteInt64(value.v64);
            break;
        default:  // the kind word alone: marked numbers, undefined, objects and the rest
            break;
    }
}

int64_t ReadInt64Item(IBuffer* buffer) {
    buffer->Read(buffer_u64, &buffer->scratch);
    int64_t n = Argument_GetInt64(&buffer->scratch, 0);
    RValue_AssignUndefined(&buffer->scratch);
    return n;
}

// A count read from the record, cut to what the rest of the buffer can hold; negative gives 0.
int32_t ReadCount(RecordReader& r) {
    int32_t n = std::max(r.buffer->ReadInt32(), 0);
    n = int32_t(std::min<int64_t>(n, r.slotsLeft));
    r.slotsLeft -= n;
    return n;
}

void ReadRecord(RValue* value, RecordReader& r, int depth);

void ReadArray(RValue* value, RecordReader& r, int depth) {
    r.slotsLeft = std::max<int64_t>(r.slotsLeft - 1, 0);  // the row count item itself
    int32_t rowCount = ReadCount(r);
    if (depth >= kMaxRecordDepth) rowCount = 0;
    // Row 0's length comes before the record is made, so a short one can live inside it.
    int32_t length = rowCount > 0 ? ReadCount(r) : 0;
    SharedArray* array = SharedArray_Create(value, length);
    value->arr = array;
    if (rowCount == 0 || !ArrayStorage_ReserveRows(array, rowCount)) return;
    for (int32_t i = 0; i < rowCount; ++i) {
        if (i > 0) length = ReadCount(r);
        if (length == 0) continue;
        RValue* elements = ArrayStorage_FillRow(array, i, length, true);
        if (!elements) continue;
        for (int32_t c = 0; c < length; ++c) ReadRecord(&elements[c], r, depth + 1);
    }
}

void ReadRecord(RValue* value, RecordReader& r, int depth) {
    IBuffer* buffer = r.buffer;
    value->v64 = 0;
    value->kind = uint32_t(buffer->ReadInt32());
    switch (value->kind) {
        case kKindNumber:
        case kKindBool:
            buffer->Read(buffer_f64, &buffer->scratch);
            value->real = buffer->scratch.Kind() == kKindNumber ? buffer->scratch.real : 0.0;
            RValue_AssignUndefined(&buffer->scratch);
            break;
        case kKindString:
            // The record read is kept as it is; anything else leaves a string without text.
            buffer->Read(buffer_string, &buffer->scratch);
            if (buffer->scratch.Kind() == kKindString && buffer->scratch.str) {
                value->str = buffer->scratch.str;
                RValue_SetUndefined(&buffer->scratch);
            } else {
                value->str = SharedString::Create(nullptr);
                RValue_AssignUndefined(&buffer->scratch);
            }
            break;
        case kKindArray:
            ReadArray(value, r, depth);
            break;
        case kKindPtr:
            value->v64 = ReadInt64Item(buffer);
            // A pointer from a record never owns its object: releasing it must not delete it.
            value->flags &= ~kFlagOwnsObject;
            break;
        case kKindInt32:
            value->v32 = buffer->ReadInt32();
            break;
        case kKindInt64:
            value->v64 = ReadInt64Item(buffer);
            break;
        default:
            break;
    }
}

}  // namespace

void ValueRecord_Write(const RValue& value, IBuffer* buffer) {
    RecordWriter w;
    w.buffer = buffer;
    w.depth = 0;
    WriteRecord(value, w);
}

void ValueRecord_Read(RValue* value, IBuffer* buffer) {
    // A wrap buffer reads on past its end, but a record longer than the buffer overwrote itself.
    int64_t span = buffer->type == buffer_wrap ? buffer->size : std::max(buffer->size - buffer->position, 0);
    RecordReader r{buffer, std::max<int64_t>(span / kMinItemBytes - 1, 0)};  // less the kind word
    ReadRecord(value, r, 0);
}
