// core/array_storage.cpp: array records with their first row inline, row tables and element blocks: growth, moves out of the record, frees.
#include "core/array_storage.h"

#include <cassert>
#include <cstring>

#include "core/memory_manager.h"
#include "core/shared_array.h"

namespace {

// The record and its row slot; the inline elements follow them.
constexpr size_t kRecordBytes = sizeof(SharedArray) + sizeof(SharedArrayRow);
static_assert(sizeof(SharedArray) % alignof(RValue) == 0 && sizeof(SharedArrayRow) % alignof(RValue) == 0,
              "the row slot and the inline elements follow the record aligned");
static_assert(kRecordBytes <= 64, "a record without inline room fits the 64-byte pool, as the bare record did");

// A small array's block is one of the memory manager's pool blocks (128 or 256 bytes); the inline
// room is what the block holds past the record and its row slot, so rounding up costs nothing.
// A 128-byte block holds 4 elements, a 256-byte one 12; longer first rows get blocks of their own.
constexpr size_t kInlineBlocks[] = {128, 256};
constexpr int32_t RoomOf(size_t block) { return int32_t((block - kRecordBytes) / sizeof(RValue)); }

inline SharedArrayRow* InlineRow(SharedArray* array) { return reinterpret_cast<SharedArrayRow*>(array + 1); }
inline RValue* InlineElements(SharedArray* array) { return reinterpret_cast<RValue*>(InlineRow(array) + 1); }
inline bool IsInline(SharedArray* array, const RValue* elements) {
    return array->inlineRoom > 0 && elements == InlineElements(array);
}

// Geometric growth keeps a run of appends amortised O(1); a row never needs more than a stride.
int32_t GrownCapacity(int32_t have, int32_t need, int32_t limit) {
    int64_t grown = int64_t(have) + have / 2;
    if (grown < 4) grown = 4;
    if (grown > limit) grown = limit;
    return grown < need ? need : int32_t(grown);
}

}  // namespace

int32_t ArrayStorage_InlineRoomFor(int32_t firstRowLength) {
    if (firstRowLength <= 0) return 0;
    for (size_t block : kInlineBlocks) {
        if (firstRowLength <= RoomOf(block)) return RoomOf(block);
    }
    return 0;
}

bool ArrayStorage_RowIsInline(const SharedArray* array, int32_t row) {
    auto* a = const_cast<SharedArray*>(array);
    return row >= 0 && row < a->rowCount && IsInline(a, a->rows[row].elements);
}

SharedArray* ArrayStorage_Create(RValue* owner, int32_t firstRowLength, const char* module) {
    const int32_t room = ArrayStorage_InlineRoomFor(firstRowLength);
    auto* array = static_cast<SharedArray*>(
        MemoryManager_Alloc(kRecordBytes + sizeof(RValue) * size_t(room), module, __LINE__, false));
    // The record and its row slot; the room is cleared as the row grows into it.
    std::memset(static_cast<void*>(array), 0, kRecordBytes);
    array->refCount = 1;
    array->owner = owner;
    array->inlineRoom = room;
    return array;
}

void ArrayStorage_AddRows(SharedArray* array, int32_t row) {
    assert(row >= array->rowCount);
    const int32_t have = array->rowCapacity > array->rowCount ? array->rowCapacity : array->rowCount;
    if (row >= have) {
        if (!array->rows && row == 0) {
            // The record's own slot, cleared when it was made.
            array->rows = InlineRow(array);
            array->rowCapacity = 1;
        } else {
            // The grown part comes back cleared: new rows are empty.
            const int32_t capacity = GrownCapacity(have, row + 1, INT32_MAX / kArrayRowStride + 1);
            const size_t bytes = sizeof(SharedArrayRow) * size_t(capacity);
            if (array->rows == InlineRow(array)) {
                auto* table = static_cast<SharedArrayRow*>(MemoryManager_Alloc(bytes, "Code_Main", __LINE__, true));
                std::memcpy(static_cast<void*>(table), array->rows, sizeof(SharedArrayRow) * size_t(array->rowCount));
                array->rows = table;
            } else {
                array->rows = static_cast<SharedArrayRow*>(Code_Realloc(array->rows, bytes, __LINE__));
            }
            array->rowCapacity = capacity;
        }
    }
    array->rowCount = row + 1;
}

void ArrayStorage_LengthenRow(SharedArray* array, int32_t r, int32_t column) {
    SharedArrayRow* row = &array->rows[r];
    assert(column >= row->length);
    const int32_t have = row->capacity > row->length ? row->capacity : row->length;
    if (column >= have) {
        if (!row->elements && r == 0 && column < array->inlineRoom) {
            row->elements = InlineElements(array);
            row->capacity = array->inlineRoom;
        } else {
            // Storage past the length is not cleared until the row grows into it.
            const int32_t capacity = GrownCapacity(have, column + 1, kArrayRowStride);
            const size_t bytes = sizeof(RValue) * size_t(capacity);
            const uintptr_t before = reinterpret_cast<uintptr_t>(row->elements);
            if (IsInline(array, row->elements)) {
                auto* moved = static_cast<RValue*>(MemoryManager_Alloc(bytes, "Code_Main", __LINE__, false));
                std::memcpy(static_cast<void*>(moved), row->elements, sizeof(RValue) * size_t(row->length));
                row->elements = moved;
            } else {
                row->elements =
                    static_cast<RValue*>(MemoryManager_ReallocUncleared(row->elements, bytes, "Code_Main", __LINE__));
            }
            if (before) RValue_NoteMoved(row->elements, row->length, before);
            row->capacity = capacity;
        }
    }
    // The new elements, the written one included, start all-zero: the number 0.
    std::memset(static_cast<void*>(row->elements + row->length), 0, sizeof(RValue) * size_t(column + 1 - row->length));
    row->length = column + 1;
}

bool ArrayStorage_ReserveRows(SharedArray* array, int32_t count) {
    assert(!array->rows && array->rowCount == 0 && "rows are reserved once, in a record that has none");
    if (count <= 0) return true;
    if (count == 1) {
        array->rows = InlineRow(array);
    } else {
        array->rows = static_cast<SharedArrayRow*>(
            MemoryManager_Alloc(sizeof(SharedArrayRow) * size_t(count), "Code_Main", __LINE__, true));
        if (!array->rows) return false;
    }
    array->rowCapacity = count;
    array->rowCount = count;
    return true;
}

RValue* ArrayStorage_FillRow(SharedArray* array, int32_t r, int32_t length, bool clear) {
    SharedArrayRow* row = &array->rows[r];
    assert(!row->elements && row->length == 0 && length > 0 && "a row is filled once, from empty");
    if (r == 0 && length <= array->inlineRoom) {
        row->elements = InlineElements(array);
        row->capacity = array->inlineRoom;
        if (clear) std::memset(static_cast<void*>(row->elements), 0, sizeof(RValue) * size_t(length));
    } else {
        row->elements = static_cast<RValue*>(
            MemoryManager_Alloc(sizeof(RValue) * size_t(length), "Code_Main", __LINE__, clear));
        if (!row->elements) return nullptr;
    }
    row->length = length;
    return row->elements;
}

void ArrayStorage_Free(SharedArray* array) {
    for (int32_t r = 0; r < array->rowCount; ++r) {
        if (!IsInline(array, array->rows[r].elements)) MemoryManager_Free(array->rows[r].elements);
    }
    if (array->rows != InlineRow(array)) MemoryManager_Free(array->rows);
    MemoryManager_Free(array);
}
