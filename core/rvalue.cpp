// core/rvalue.cpp: copy, assign and release of script values; shared string records; text helpers.
#include "core/rvalue.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/array_storage.h"
#include "core/memory_manager.h"
#include "core/script_object_services.h"

namespace {

// A record in a block of the memory manager with room for `textBytes` after it. Every record gets
// at least one byte there, so that no text of its own block can start where an adopted one ends.
SharedString* NewRecord(size_t textBytes) {
    void* block = MemoryManager_Alloc(sizeof(SharedString) + (textBytes > 0 ? textBytes : 1), "string", __LINE__, false);
    return block ? new (block) SharedString : nullptr;
}

char* InlineText(SharedString* record) { return reinterpret_cast<char*>(record + 1); }

}  // namespace

SharedString* SharedString::Create(const char* text) {
    return Create(text, text ? std::strlen(text) : 0);
}

SharedString* SharedString::Create(const char* text, size_t length) {
    if (length > size_t(INT32_MAX) - 1) return nullptr;
    SharedString* record = NewRecord(text ? length + 1 : 0);
    if (!record) return nullptr;
    record->refCount = 1;
    if (!text) {
        record->text = nullptr;
        record->length = 0;
        return record;
    }
    record->text = InlineText(record);
    std::memcpy(record->text, text, length);
    record->text[length] = '\0';
    record->length = int32_t(length);
    return record;
}

SharedString* SharedString::CreateUninitialised(int32_t n) {
    if (n < 0) return nullptr;
    SharedString* record = NewRecord(size_t(n) + 1);
    if (!record) return nullptr;
    record->text = InlineText(record);
    record->refCount = 1;
    record->length = n;
    return record;
}

SharedString* SharedString::Adopt(char* text, int32_t length, int32_t asciiLength) {
    SharedString* record = NewRecord(0);
    if (!record) {
        MemoryManager_Free(text);
        return nullptr;
    }
    record->text = text;
    record->refCount = 0;
    record->length = length;
    record->asciiLength = asciiLength;
    return record;
}

int32_t SharedString_ScanAscii(SharedString* record) {
    int32_t found = 0;
    if (const char* p = record->text) {
        const char* q = p;
        // Eight bytes a step while none is a NUL or past 0x7F, within the record's length.
        constexpr uint64_t kLow = 0x0101010101010101u, kHigh = 0x8080808080808080u;
        for (const char* end = p + (record->length > 0 ? record->length : 0); end - q >= 8; q += 8) {
            uint64_t w;
            std::memcpy(&w, q, 8);
            if ((w | ((w - kLow) & ~w)) & kHigh) break;
        }
        while (*q && (static_cast<unsigned char>(*q) & 0x80) == 0) ++q;
        found = *q ? SharedString::kTextNotAscii : int32_t(q - p);
    }
    std::atomic_ref<int32_t>(record->asciiLength).store(found, std::memory_order_relaxed);
    return found;
}

void SharedString_Destroy(SharedString* record) {
    if (record->text != InlineText(record)) MemoryManager_Free(record->text);
    record->~SharedString();
    MemoryManager_Free(record);
}

namespace {

// Set while a release frees records: a record whose last reference goes meanwhile waits in
// PendingArrays for that release's loop, so arrays nested any depth free without recursing.
thread_local bool FreeingArrays = false;
thread_local std::vector<SharedArray*> PendingArrays;

void FreeArrayRecord(SharedArray* array) {
    for (int32_t r = 0; r < array->rowCount; ++r) {
        SharedArrayRow& row = array->rows[r];
        // Only references need a release; the rest of the block is freed as it is. The scan keeps
        // the row in registers and reads it again after each release, which may run other code.
        const RValue* at = row.elements;
        const RValue* end = at + row.length;
        for (; at < end; ++at) {
            if (!RValue_NeedsFree(at->kind)) continue;
            const int32_t c = int32_t(at - row.elements);
            RValue* e = &row.elements[c];
            RValue_Free(e);
            RValue_SetUndefined(e);
            at = row.elements + c;
            end = row.elements + row.length;
        }
    }
    ArrayStorage_Free(array);
}

// Out of line, so that dropping one of several references saves no registers for it.
[[gnu::noinline]] void FreeLastReference(SharedArray* array) {
    if (FreeingArrays) {
        PendingArrays.push_back(array);
        return;
    }
    FreeingArrays = true;
    FreeArrayRecord(array);
    while (!PendingArrays.empty()) {
        SharedArray* next = PendingArrays.back();
        PendingArrays.pop_back();
        FreeArrayRecord(next);
    }
    FreeingArrays = false;
}

}  // namespace

void SharedArray_ReleaseFromValue(RValue* value) {
    SharedArray* array = value->arr;
    Value_ReleaseEnter();
    int32_t before = array->refCount--;
    if (array->owner == value) array->owner = nullptr;
    if (before > 1) {
        Value_ReleaseLeave();
        return;
    }
    FreeLastReference(array);
    value->arr = nullptr;
    Value_ReleaseLeave();
}

void RValue_NoteMoved(RValue* to, int32_t count, uintptr_t old) {
    if (old == reinterpret_cast<uintptr_t>(to)) return;
    for (int32_t i = 0; i < count; ++i) {
        if (to[i].Kind() != kKindArray || !to[i].arr) continue;
        if (reinterpret_cast<uintptr_t>(to[i].arr->owner) == old + uintptr_t(i) * sizeof(RValue)) to[i].arr->owner = &to[i];
    }
}

void RValue_NoteShifted(RValue* first, int32_t count, int32_t by) {
    if (by == 0 || count <= 0) return;
    // Value i came from first + i - by; walking from the end the values moved towards, no place
    // re-pointed here is yet to be tested as another value's old place.
    const int32_t start = by > 0 ? count - 1 : 0, step = by > 0 ? -1 : 1;
    for (int32_t k = 0, i = start; k < count; ++k, i += step) {
        RValue& v = first[i];
        if (v.Kind() != kKindArray || !v.arr) continue;
        if (v.arr->owner == &v - by) v.arr->owner = &v;
    }
}

RValue& RValue::Assign(const RValue& source) {
    if (this == &source) return *this;
    // Bit copy plus a held reference: the source may live inside what the release frees
    // (an element of the destination's own array, or the same record).
    const RValue saved = source;
    SharedArray* keepArray = (saved.Kind() == kKindArray) ? saved.arr : nullptr;
    SharedString* keepString = (saved.Kind() == kKindString) ? saved.str : nullptr;
    if (keepArray) ++keepArray->refCount;
    if (keepString) ++keepString->refCount;
    RValue_FreeIfNeeded(this);
    CopyFrom(saved);
    if (keepArray) --keepArray->refCount;
    if (keepString) --keepString->refCount;
    return *this;
}

namespace {
void ReleaseForSetter(RValue* value) {
    RValue_FreeIfNeeded(value);
    value->flags = 0;
    value->kind = kKindUndefined;
    value->ptr = nullptr;
}
}  // namespace

bool RValue_SetString(RValue* value, const char* text) {
    ReleaseForSetter(value);
    SharedString* record = SharedString::Create(text);
    value->kind = kKindString;
    value->str = record;
    return record != nullptr;
}

void RValue_InitString(RValue* value, const char* text) {
    value->str = SharedString::Create(text);
    value->kind = kKindString;
}

void RValue_SetSharedString(RValue* value, SharedString* record) {
    ReleaseForSetter(value);
    value->kind = kKindString;
    value->str = record;
    if (record) ++record->refCount;
}

const char* RValue_StringText(const RValue* value) {
    if (value->Kind() != kKindString || !value->str) return nullptr;
    return value->str->text;
}

const char* RValue_KindName(const RValue* value) {
    static const char* const kNames[] = {"number", "string", "array",  "ptr",   "vec3",     "undefined", "object", "int32",
                                         "vec4",   "vec44",  "int64",  "accessor", "null", "bool",      "iterator"};
    uint32_t k = value->Kind();
    if (k == kKindObject && value->obj && JS_IsFunctionObject(value->obj)) return "method";
    if (k < sizeof kNames / sizeof kNames[0]) return kNames[k];
    return "unknown";
}

char* String_Duplicate(const char* text) {
    if (!text) return nullptr;
    MemoryManager_BeginTag("string copy");
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager_Alloc(n, __FILE__, __LINE__, false));
    std::memcpy(copy, text, n);
    MemoryManager_EndTag();
    return copy;
}

char* String_Concat(const char* a, const char* b) {
    if (!a) return String_Duplicate(b);
    if (!b) return String_Duplicate(a);
    size_t la = std::strlen(a), lb = std::strlen(b);
    auto* out = static_cast<char*>(MemoryManager_Alloc(la + lb + 1, "VM_Exec", __LINE__, false));
    std::memcpy(out, a, la);
    std::memcpy(out + la, b, lb + 1);
    return out;
}

size_t String_LengthMax(const char* text, size_t maximum) {
    size_t n = 0;
    while (n < maximum && text[n]) ++n;
    return n;
}
