// bench/bench_objects.h: object definitions for a benchmark, read through the OBJT reader with compiled handlers.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/builtin_registry.h"
#include "core/compiled_code.h"
#include "core/game_header.h"
#include "resources/game_data.h"
#include "tools/packer/formwriter.h"
#include "world/event_lists.h"
#include "world/object_table.h"

// The objects become the object table; event code index N runs entries[N]. The entry table must
// outlive the run.
inline void BenchObjects_Load(std::vector<std::optional<FormObject>> objects, const CompiledEntry* entries,
                              int32_t entryCount) {
    static CompiledCodeDescriptor descriptor{};
    descriptor.entryCount = entryCount;
    descriptor.entryTable = entries;
    ActiveCompiledCode = &descriptor;
    CompiledCodeMode = true;
    GameHeader.formatVersion = 16;
    FormWriter game;
    game.objects = std::move(objects);
    FormLayout layout;
    const std::vector<uint8_t> bytes = game.Build(&layout);
    const FormChunkSpan* span = FormLayout_Find(layout, "OBJT");
    GameData_SetBlock(bytes.data(), uint32_t(bytes.size()));
    Object_ResetTable();
    Object_Load(bytes.data() + span->dataOffset, span->size, bytes.data());
    GameData_SetBlock(nullptr, 0);
    Object_RebuildEventLists();
}
