// net/debugger/debug_handles.cpp: the handle table: ids issued for code blocks and values, and the checks on what comes back.
#include "net/debugger/debug_handles.h"

#include <unordered_map>
#include <vector>

#include "core/code.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "core/vm_buffer.h"
#include "vm/vm_debug.h"

namespace {

constexpr uint64_t kHandleCode = 1, kHandleArray = 2, kHandleObject = 3, kHandlePointer = 4;
// Value handles held at most; a full table is released and starts again.
constexpr size_t kMostValueHandles = 65536;
constexpr uint32_t kIdMask = 0xFFFFFF;

uint64_t Make(uint64_t kind, uint32_t id) { return (kind << 56) | (uint64_t(id & kIdMask) << 32); }
uint64_t KindOf(uint64_t handle) { return handle >> 56; }
uint32_t IdOf(uint64_t handle) { return uint32_t(handle >> 32) & kIdMask; }

// Code blocks by their bytes: every code object over the same bytes shares the handle.
std::vector<const uint8_t*> CodeBlocks;  // id - 1
std::unordered_map<const uint8_t*, uint32_t> CodeIds;

struct ValueEntry {
    uint64_t kind;
    const void* pointer;
    RValue held;             // an array's reference
    int32_t tableIndex;      // a script object's place in the object table
    uint32_t birthStamp;     // and its birth stamp there, so a reused base is not taken for it
};
std::unordered_map<uint32_t, ValueEntry> Values;
std::unordered_map<const void*, uint32_t> ValueIds;
uint32_t NextValueId = 1;

uint64_t AddValue(uint64_t kind, const void* pointer, ValueEntry entry) {
    if (!pointer) return 0;
    if (auto found = ValueIds.find(pointer); found != ValueIds.end()) {
        const ValueEntry& e = Values[found->second];
        if (e.kind == kind) return Make(kind, found->second);
    }
    if (Values.size() >= kMostValueHandles) DebugHandle_ReleaseValues();
    const uint32_t id = NextValueId;
    NextValueId = NextValueId >= kIdMask ? 1 : NextValueId + 1;
    entry.kind = kind;
    entry.pointer = pointer;
    Values[id] = entry;
    ValueIds[pointer] = id;
    return Make(kind, id);
}

const ValueEntry* FindValue(uint64_t handle, uint64_t kind) {
    if (KindOf(handle) != kind || (handle & 0xFFFFFFFFu) != 0) return nullptr;
    auto found = Values.find(IdOf(handle));
    return found == Values.end() ? nullptr : &found->second;
}

}  // namespace

uint64_t DebugHandle_ForCode(const VMBuffer* buffer) {
    if (!buffer || !buffer->code || buffer->size <= 0) return 0;
    if (auto found = CodeIds.find(buffer->code); found != CodeIds.end()) return Make(kHandleCode, found->second);
    if (CodeBlocks.size() >= kIdMask) return 0;
    CodeBlocks.push_back(buffer->code);
    const uint32_t id = uint32_t(CodeBlocks.size());
    CodeIds[buffer->code] = id;
    return Make(kHandleCode, id);
}

const uint8_t* DebugHandle_CodeBytes(uint64_t position) {
    const uint32_t id = IdOf(position);
    if (KindOf(position) != kHandleCode || id == 0 || id > CodeBlocks.size()) return nullptr;
    return CodeBlocks[id - 1];
}

VMBuffer* DebugHandle_CodeAt(uint64_t position, int32_t* offset) {
    const uint8_t* bytes = DebugHandle_CodeBytes(position);
    if (!bytes) return nullptr;
    const uint32_t at = uint32_t(position & 0xFFFFFFFFu);
    // The block must still belong to a live code object, and the offset be one of its instructions.
    for (CCode* code = CodeObjects.head; code; code = code->next) {
        VMBuffer* buffer = code->codeBuffer;
        if (!buffer || buffer->code != bytes) continue;
        if (at >= uint32_t(buffer->size) || !VMBuffer_IsInstructionStart(buffer, int32_t(at))) return nullptr;
        *offset = int32_t(at);
        return buffer;
    }
    return nullptr;
}

uint64_t DebugHandle_ForArray(SharedArray* array) {
    if (!array) return 0;
    if (auto found = ValueIds.find(array); found != ValueIds.end() && Values[found->second].kind == kHandleArray)
        return Make(kHandleArray, found->second);
    ValueEntry entry{};
    entry.held.arr = array;
    entry.held.flags = 0;
    entry.held.kind = ::kKindArray;
    ++array->refCount;
    const uint64_t handle = AddValue(kHandleArray, array, entry);
    if (!handle) RValue_FreeIfNeeded(&entry.held);
    return handle;
}

uint64_t DebugHandle_ForObject(VxObjectBase* object) {
    if (!object) return 0;
    ValueEntry entry{};
    entry.held.kind = kKindUndefined;
    entry.tableIndex = object->tableIndex;
    entry.birthStamp = object->birthStamp;
    return AddValue(kHandleObject, object, entry);
}

uint64_t DebugHandle_ForPointer(const void* pointer) {
    ValueEntry entry{};
    entry.held.kind = kKindUndefined;
    return AddValue(kHandlePointer, pointer, entry);
}

SharedArray* DebugHandle_Array(uint64_t handle) {
    const ValueEntry* e = FindValue(handle, kHandleArray);
    return e ? e->held.arr : nullptr;
}

VxObjectBase* DebugHandle_Object(uint64_t handle) {
    const ValueEntry* e = FindValue(handle, kHandleObject);
    if (!e) return nullptr;
    // Live only while the table still holds this very base, not one reused from the pool.
    const int32_t index = e->tableIndex;
    if (index < 0 || index >= GlobalObjectTable.capacity || !GlobalObjectTable.entries) return nullptr;
    VxObjectBase* object = GlobalObjectTable.entries[index];
    if (object != e->pointer || object->birthStamp != e->birthStamp) return nullptr;
    return object;
}

void DebugHandle_ReleaseValues() {
    for (auto& [id, entry] : Values) RValue_FreeIfNeeded(&entry.held);
    Values.clear();
    ValueIds.clear();
}

void DebugHandle_Reset() {
    DebugHandle_ReleaseValues();
    CodeBlocks.clear();
    CodeIds.clear();
    NextValueId = 1;
}

int32_t DebugHandle_ValueCount() { return int32_t(Values.size()); }
