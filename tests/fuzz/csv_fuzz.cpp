// tests/fuzz/csv_fuzz.cpp: the CSV reader on arbitrary bytes: lines, quoted fields and the grid they fill.
#include <cstddef>
#include <cstdint>

#include "library/csv.h"
#include "library/ds/ds_grid.h"
#include "library/ds/ds_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A grid is as wide as the first line and as high as the lines: keep the product small.
    if (size > 2048) return 0;
    const int32_t id = CSV_GridFromText(reinterpret_cast<const char*>(data), size);
    if (id >= 0) {
        delete DsGrids.slots[size_t(id)];
        DsGrids.Release(id);
    }
    return 0;
}
