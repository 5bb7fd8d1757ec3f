// core/rvalue.h: the 16-byte script value, its kinds, and the shared string and array records.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

class VxObjectBase;
struct SharedArray;

// Kind codes: the low 24 bits of the kind word.
constexpr uint32_t kKindNumber = 0;
constexpr uint32_t kKindString = 1;
constexpr uint32_t kKindArray = 2;
constexpr uint32_t kKindPtr = 3;
constexpr uint32_t kKindVec3 = 4;
constexpr uint32_t kKindUndefined = 5;
constexpr uint32_t kKindObject = 6;
constexpr uint32_t kKindInt32 = 7;
constexpr uint32_t kKindVec4 = 8;
constexpr uint32_t kKindVec44 = 9;
constexpr uint32_t kKindInt64 = 10;
constexpr uint32_t kKindAccessor = 11;
constexpr uint32_t kKindNull = 12;
constexpr uint32_t kKindBool = 13;
constexpr uint32_t kKindIterator = 14;
constexpr uint32_t kKindUnset = 0xFFFFFF;
constexpr uint32_t kKindMask = 0xFFFFFF;

// Marks in the upper byte of the kind word: a number that is the index of a nested container.
constexpr uint32_t NestedMapMark = 0x80000000u;
constexpr uint32_t NestedListMark = 0x40000000u;

// Flags word: 1, 2, 4 are property attributes of script objects; 8 makes a ptr value own its object.
constexpr uint32_t kFlagEnumerable = 1;
constexpr uint32_t kFlagConfigurable = 2;
constexpr uint32_t kFlagWritable = 4;
constexpr uint32_t kFlagOwnsObject = 8;

// An object a ptr value may own (flag 8): deleted through its virtual destructor on release.
class CPtrOwned {
public:
    virtual ~CPtrOwned() = default;
};

struct SharedString {
    char* text;        // NUL-terminated UTF-8 in a memory-manager block, or null
    int32_t refCount;  // 1 when created
    int32_t length;    // bytes before the NUL
    // Bytes before the first NUL when they are all ASCII (one character each), kTextNotAscii when one
    // is not; found on the first ask (SharedString_AsciiLength), as texts do not change once made.
    int32_t asciiLength = kTextUnscanned;
    uint32_t keyHash = 0;  // the text's map-key hash, kept by the map look-ups; 0 until first asked
    static constexpr int32_t kTextUnscanned = -2;
    static constexpr int32_t kTextNotAscii = -1;

    // Record holding a copy of the text (null gives a null text, length 0). Record and text are
    // one memory-manager block, the text right after the record: a string costs one allocation.
    static SharedString* Create(const char* text);
    static SharedString* Create(const char* text, size_t length);
    // Record with an uncleared text of n + 1 bytes, in its block, for the caller to fill.
    static SharedString* CreateUninitialised(int32_t n);
    // Record that takes over a NUL-terminated memory-manager text of `length` bytes, which it
    // frees with itself; reference count 0. Null (the text freed) when no record can be made.
    static SharedString* Adopt(char* text, int32_t length, int32_t asciiLength);
    // Drops one reference; the last one frees the text and the record.
    static void Release(SharedString* record);
    // Null-safe Release; returns null so the caller clears its pointer in one step.
    static SharedString* ReleaseChecked(SharedString* record) {
        if (record) Release(record);
        return nullptr;
    }
};

struct RValue {
    union {
        double real;
        int32_t v32;
        int64_t v64;
        void* ptr;
        SharedString* str;
        SharedArray* arr;
        VxObjectBase* obj;
    };
    uint32_t flags;
    uint32_t kind;

    uint32_t Kind() const { return kind & kKindMask; }

    // Copy-construct into uninitialised storage, sharing strings and arrays.
    void CopyFrom(const RValue& source);
    // Release the old payload, then copy; self-assignment is a no-op.
    RValue& Assign(const RValue& source);

    // Compound operators of compiled code (core/value_arith.cpp); each returns this value.
    RValue& AddAssign(const RValue& right);
    RValue& MulAssign(const RValue& right);
    RValue& DivAssign(const RValue& right);
};
static_assert(sizeof(RValue) == 16, "RValue is 16 bytes with a 64-bit payload; callers rely on it");

struct SharedArrayRow {
    int32_t length;
    // Elements the block holds (0: exactly `length`); slots past `length` hold no value until
    // the row grows over them, which clears them.
    int32_t capacity;
    RValue* elements;  // `length` values in a memory-manager block or the record's inline room, null when empty
};

struct SharedArray {
    int32_t refCount;
    int32_t rowCapacity;   // rows the row table holds (0: exactly rowCount); the rest are empty
    SharedArrayRow* rows;  // rowCount rows, null when there are none
    RValue* owner;         // the one value that may write in place
    uint32_t visitStamp;   // cycle guard of the value text
    int32_t rowCount;
    uint32_t markStamp;    // the collection that last marked through it
    int32_t inlineRoom;    // elements the record's own block holds for row 0 (core/array_storage.h)
};
static_assert(sizeof(SharedArray) == 40, "the inline room field fills the record's padding");

// True when a value of this kind word holds a payload that a release must look at (kinds 1 to 4).
inline bool RValue_NeedsFree(uint32_t kindWord) { return ((kindWord - 1) & kKindMask) < 4; }

void RValue_Free(RValue* value);
// Releases the payload when it needs it (RValue_NeedsFree), leaving kind and flags alone.
inline void RValue_FreeIfNeeded(RValue* value) {
    if (RValue_NeedsFree(value->kind)) RValue_Free(value);
}

// A value that holds no reference copied as the interpreter writes and reads its stack: two 8-byte
// halves, payload and flags with kind. A 16-byte read of what two 8-byte writes left, or an 8-byte
// read of half a 16-byte write, is not forwarded from the store buffer and waits for the writes to
// reach the cache.
inline void RValue_CopyHalves(void* to, const void* from) {
    uint64_t payload, tail;
    std::memcpy(&payload, from, 8);
    std::memcpy(&tail, static_cast<const uint8_t*>(from) + 8, 8);
    // Else the compiler joins the halves again.
    asm("" : "+r"(payload), "+r"(tail));
    std::memcpy(to, &payload, 8);
    std::memcpy(static_cast<uint8_t*>(to) + 8, &tail, 8);
}

inline void RValue_SetReal(RValue* v, double d) {
    v->real = d;
    v->flags = 0;
    v->kind = kKindNumber;
}
inline void RValue_SetUndefined(RValue* v) {
    v->v64 = 0;
    v->flags = 0;
    v->kind = kKindUndefined;
}
// Release, then store a number / undefined.
inline void RValue_AssignReal(RValue* v, double d) {
    RValue_FreeIfNeeded(v);
    RValue_SetReal(v, d);
}
inline void RValue_AssignUndefined(RValue* v) {
    RValue_FreeIfNeeded(v);
    RValue_SetUndefined(v);
}

bool RValue_SetString(RValue* value, const char* text);
void RValue_InitString(RValue* value, const char* text);
void RValue_SetSharedString(RValue* value, SharedString* record);
const char* RValue_StringText(const RValue* value);
const char* RValue_KindName(const RValue* value);

char* String_Duplicate(const char* text);
char* String_Concat(const char* a, const char* b);
size_t String_LengthMax(const char* text, size_t maximum);

// Hooks around every drop of a string or array reference; empty in this system.
inline void Value_ReleaseEnter() {}
inline void Value_ReleaseLeave() {}
// Called whenever an object reference is copied into a value; empty in this system. A hook that
// needs the running object reads CurrentObjectStack_Top() itself, so copies pay nothing for it now.
inline void Value_ObjectWriteHook(VxObjectBase* /*object*/) {}

// The record's ASCII length (see SharedString::asciiLength), scanning its text on the first ask.
int32_t SharedString_ScanAscii(SharedString* record);
inline int32_t SharedString_AsciiLength(SharedString* record) {
    const int32_t known = std::atomic_ref<int32_t>(record->asciiLength).load(std::memory_order_relaxed);
    return known != SharedString::kTextUnscanned ? known : SharedString_ScanAscii(record);
}

// Frees a string record whose count reached zero.
void SharedString_Destroy(SharedString* record);
// Slow path of the array release (count reaching zero frees every element).
void SharedArray_ReleaseFromValue(RValue* value);
// Values a block's growth moved to `to` from the block that started at address `from` (taken before
// the move; only compared): an array record whose owner was a value's old place names its new one,
// so that owner still writes it in place.
void RValue_NoteMoved(RValue* to, int32_t count, uintptr_t from);
// The `count` values from `first` on moved there by `by` places inside their block (an insert's or a
// delete's shift): their owned arrays name the new places. The walk runs against the move, so a
// record two of them share is re-pointed once.
void RValue_NoteShifted(RValue* first, int32_t count, int32_t by);
// One value moved bitwise to `to` from `from` (a temporary, or another slot): its array, when that
// place owned it, names the new one. Anything but an array costs the kind test.
inline void RValue_NoteMovedOne(RValue* to, const RValue* from) {
    if (to->Kind() == kKindArray && to->arr && to->arr->owner == from) to->arr->owner = to;
}
// Two values swapped bitwise: both tests come before either write, so a record the two share keeps
// the one owner that moved.
inline void RValue_NoteSwapped(RValue* a, RValue* b) {
    SharedArray* const atA = a->Kind() == kKindArray && a->arr && a->arr->owner == b ? a->arr : nullptr;
    SharedArray* const atB = b->Kind() == kKindArray && b->arr && b->arr->owner == a ? b->arr : nullptr;
    if (atA) atA->owner = a;
    if (atB) atB->owner = b;
}

// ---- inline hot paths -----------------------------------------------------------------------------

inline void RValue::CopyFrom(const RValue& source) {
    kind = source.kind;
    flags = source.flags;
    switch (source.kind & kKindMask) {
        case kKindNumber:
        case kKindInt64:
        case kKindBool:
        case kKindPtr:
        case kKindInt32:
        case kKindIterator:
            // Pointers are 64-bit here, so ptr and iterator copy all 8 bytes.
            v64 = source.v64;
            break;
        case kKindString:
            str = source.str;
            if (str) ++str->refCount;
            break;
        case kKindArray:
            arr = source.arr;
            if (arr) {
                ++arr->refCount;
                if (!arr->owner) arr->owner = this;
            }
            break;
        case kKindObject:
            obj = source.obj;
            if (obj) Value_ObjectWriteHook(obj);
            break;
        default:
            break;
    }
}

inline void RValue_Free(RValue* value) {
    switch (value->kind & kKindMask) {
        case kKindString:
            if (value->str) {
                SharedString::Release(value->str);
                value->str = nullptr;
            }
            break;
        case kKindArray:
            if (value->arr) SharedArray_ReleaseFromValue(value);
            break;
        case kKindPtr:
            if ((value->flags & kFlagOwnsObject) && value->ptr) delete static_cast<CPtrOwned*>(value->ptr);
            break;
        default:
            break;
    }
}

inline void SharedString::Release(SharedString* record) {
    Value_ReleaseEnter();
    if (--record->refCount == 0) SharedString_Destroy(record);
    Value_ReleaseLeave();
}
