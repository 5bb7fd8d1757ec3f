// core/array_storage.h: where an array's record, row table and elements live; the one place that allocates, grows and frees them.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

// Every record comes from ArrayStorage_Create, and one block holds three things: the record, a row
// slot that serves as the row table while the array has one row, and room for `inlineRoom`
// elements that only row 0 may use. Readers see plain `rows` and `elements` pointers whichever
// block they lie in; only this module reallocates or frees them, since an inline part is never a
// block of its own. A row that outgrows the inline room moves to a block of its own, and so does
// the row table when a second row comes.

// A record with count 1, the given owner and no rows; its block has inline room for a first row of
// `firstRowLength` elements when that is small (the pool block size decides, see the .cpp).
SharedArray* ArrayStorage_Create(RValue* owner, int32_t firstRowLength, const char* module);
// The row count becomes at least row + 1 (row >= 0); new rows are empty.
void ArrayStorage_AddRows(SharedArray* array, int32_t row);
inline void ArrayStorage_GrowRows(SharedArray* array, int32_t row) {
    if (row >= array->rowCount) ArrayStorage_AddRows(array, row);
}
// Row `row` (which exists) becomes at least column + 1 long (column >= 0); new elements are the
// number 0. Storage grows geometrically, so a run of appends costs amortised O(1).
void ArrayStorage_LengthenRow(SharedArray* array, int32_t row, int32_t column);
inline void ArrayStorage_GrowRow(SharedArray* array, int32_t row, int32_t column) {
    if (column >= array->rows[row].length) ArrayStorage_LengthenRow(array, row, column);
}

// For the builders that know the shape (clone, loaders, result rows): exactly `count` empty rows
// in a record that has none; false (and no rows) when the table cannot be had.
bool ArrayStorage_ReserveRows(SharedArray* array, int32_t count);
// Exactly `length` (> 0) elements for an empty row, which takes that length; cleared to the number
// 0 when `clear` is set, else the caller writes every one. Returns the elements; null (and the row
// left empty) when the block cannot be had.
RValue* ArrayStorage_FillRow(SharedArray* array, int32_t row, int32_t length, bool clear);

// Frees the record and its blocks; the caller has released the elements already.
void ArrayStorage_Free(SharedArray* array);

// Elements the inline room of a record made for a first row of this length holds (0: none).
int32_t ArrayStorage_InlineRoomFor(int32_t firstRowLength);
// True when row `row`'s elements lie in the record's own block.
bool ArrayStorage_RowIsInline(const SharedArray* array, int32_t row);
