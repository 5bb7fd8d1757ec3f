// resources/debug_info.cpp: walking the debug-info file's chunks and the bounds-checked look-ups into its tables.
#include "resources/debug_info.h"

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "resources/chunk_view.h"

namespace {

// A list chunk: `count` offsets from `first` (a file offset), one per index.
struct OffsetList {
    uint32_t first;
    uint32_t count;
};

struct DebugInfoData {
    uint8_t* block;  // owned
    uint32_t size;
    OffsetList lineTables;  // DBGI
    OffsetList sources;     // SCPT
    OffsetList instanceTexts;  // INST
    bool read;  // the FORM size word matched: the tables come from this file
};
DebugInfoData DebugInfo = {};

ChunkView FileView() {
    return ChunkView{DebugInfo.block, DebugInfo.block + DebugInfo.size, DebugInfo.block, DebugInfo.size};
}

// Where the list chunk of that tag goes, or null for other chunks.
OffsetList* ListFor(const char tag[4]) {
    if (std::memcmp(tag, "DBGI", 4) == 0) return &DebugInfo.lineTables;
    if (std::memcmp(tag, "SCPT", 4) == 0) return &DebugInfo.sources;
    if (std::memcmp(tag, "INST", 4) == 0) return &DebugInfo.instanceTexts;
    return nullptr;
}

// The offset stored for index i of a list, 0 when the index is outside it.
uint32_t EntryOffset(const OffsetList& list, int32_t i) {
    uint32_t offset = 0;
    if (i < 0 || uint32_t(i) >= list.count) return 0;
    FileView().ReadU32(list.first + 4 * uint64_t(uint32_t(i)), &offset);
    return offset;
}

// A record whose first word is a text offset.
const char* RecordText(const OffsetList& list, int32_t i) {
    const ChunkView v = FileView();
    uint32_t text = 0;
    const uint32_t record = EntryOffset(list, i);
    return record != 0 && v.ReadU32(record, &text) ? v.TextAt(text) : nullptr;
}

}  // namespace

const uint8_t* DebugInfo_Bytes(uint32_t* size) {
    *size = DebugInfo.block ? DebugInfo.size : 0;
    return DebugInfo.block;
}

bool DebugInfo_Load(uint8_t* block, uint32_t size) {
    DebugInfo_Free();
    DebugInfo.block = block;
    DebugInfo.size = size;
    const ChunkView v = FileView();
    uint32_t formSize = 0;
    if (!v.ReadU32(4, &formSize) || uint64_t(formSize) + 8 != size) return true;
    DebugInfo.read = true;

    for (uint64_t at = 8; at + 8 <= size;) {
        uint32_t chunkSize = 0;
        v.ReadU32(at + 4, &chunkSize);
        char tag[5] = {};
        std::memcpy(tag, block + at, 4);
        StartupConsole->Output("Process Chunk: %s   %d\n", tag, int32_t(chunkSize));
        const uint64_t data = at + 8;
        if (chunkSize > size - data) {
            DebugConsole->Output("Debug info: chunk %s runs past the end of the file\n", tag);
            break;
        }
        uint32_t count = 0;
        OffsetList* list = ListFor(tag);
        if (list && chunkSize >= 4 && v.ReadU32(data, &count) && count > 0) {
            // The count is kept too, so that no look-up reads past the chunk's offsets.
            if (count <= (chunkSize - 4) / 4) {
                *list = {uint32_t(data + 4), count};
            } else {
                DebugConsole->Output("Debug info: %u offsets do not fit chunk %s\n", count, tag);
            }
        }
        at = data + chunkSize;
    }
    return true;
}

void DebugInfo_Free() {
    MemoryManager_Free(DebugInfo.block);
    DebugInfo = {};
}

bool DebugInfo_IsLoaded() { return DebugInfo.read; }

bool DebugInfo_LineTable(int32_t codeIndex, const uint8_t** words, uint32_t* wordCount) {
    const ChunkView v = FileView();
    const uint32_t table = EntryOffset(DebugInfo.lineTables, codeIndex);
    uint32_t count = 0;
    if (table == 0 || !v.ReadU32(table, &count) || !v.Contains(uint64_t(table) + 4, 4 * uint64_t(count))) return false;
    *words = DebugInfo.block + table + 4;
    *wordCount = count;
    return true;
}

const char* DebugInfo_SourceText(int32_t codeIndex) { return RecordText(DebugInfo.sources, codeIndex); }

int32_t DebugInfo_InstanceTextCount() { return int32_t(DebugInfo.instanceTexts.count); }

const char* DebugInfo_InstanceText(int32_t i) { return RecordText(DebugInfo.instanceTexts, i); }
