// game/unit_support.h: the idioms every compiled unit uses: its stack-trace record, static result value,
// constants, variable slots, built-in variables and calls by link id, numbers, comparisons and truth.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/rvalue.h"
#include "core/stack_trace.h"
#include "game/asset_ids.h"
#include "game/link_records.h"
#include "world/with_iterator.h"

class CInstance;

namespace mincery {

constexpr int32_t kNoIndex = int32_t(0x80000000u);

// Linked in front of the chain at entry; the destructor unlinks it on every way out, so the head is
// restored even when a call inside switched rooms.
class UnitFrame {
public:
    UnitFrame(const char* name, int32_t line) { StackTrace_Push(&record_, name, line); }
    ~UnitFrame() { StackTrace_Pop(&record_); }
    UnitFrame(const UnitFrame&) = delete;
    UnitFrame& operator=(const UnitFrame&) = delete;
    void Line(int32_t line) { record_.line = line; }

private:
    StackTraceRecord record_;
};

// A unit's static result value: undefined before main runs, released at exit.
struct UnitValue {
    RValue value;
    UnitValue() { RValue_SetUndefined(&value); }
    ~UnitValue() { RValue_FreeIfNeeded(&value); }
    UnitValue(const UnitValue&) = delete;
    UnitValue& operator=(const UnitValue&) = delete;
    // After a call whose result the unit does not keep.
    void Reset() { RValue_AssignUndefined(&value); }
    operator RValue*() { return &value; }
};

// A numeric literal passed by address: a real with flags 0 that nothing writes.
struct Real {
    RValue value;
    explicit Real(double d) { RValue_SetReal(&value, d); }
    operator RValue*() { return &value; }
};

// A string literal, made fresh for one use.
struct Text {
    RValue value;
    explicit Text(const char* text) { RValue_InitString(&value, text); }
    ~Text() { RValue_FreeIfNeeded(&value); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    operator RValue*() { return &value; }
};

// A temporary the unit releases when it goes out of scope.
struct Temp {
    RValue value;
    Temp() { RValue_SetUndefined(&value); }
    ~Temp() { RValue_FreeIfNeeded(&value); }
    Temp(const Temp&) = delete;
    Temp& operator=(const Temp&) = delete;
    operator RValue*() { return &value; }
    RValue* operator->() { return &value; }
};

// ---- variables ----------------------------------------------------------------------------------

// A global's slot in the global object (slots 0 .. 11).
RValue* Global(VarLink slot);
// An instance variable's slot (12 .. 37) in the instance's slot array.
RValue* Local(CInstance* self, VarLink slot);

// Built-in variables by the link record's id, read at the time of the access.
void GetVar(CInstance* self, VarLink variable, RValue* out, int32_t index = kNoIndex);
void SetVar(CInstance* self, VarLink variable, RValue* value, int32_t index = kNoIndex);
void SetVarReal(CInstance* self, VarLink variable, double d, int32_t index = kNoIndex);
// On an instance id or every instance of an object; the target is the int32 of the value.
void GetOn(RValue* target, VarLink variable, RValue* out);
void SetOn(RValue* target, VarLink variable, RValue* value);
void SetOnObject(int32_t object, VarLink variable, double d);
// target.variable *= factor.
void MulOn(RValue* target, VarLink variable, double factor);

// ---- numbers ------------------------------------------------------------------------------------

inline bool IsNumeric(const RValue* v) {
    const uint32_t kind = v->Kind();
    return kind <= kKindBool && ((0x2481u >> kind) & 1u) != 0;
}
double ToNumber(RValue* v);
double Epsilon();

bool Equals(RValue* v, double k);  // false when v is not numeric
bool Less(RValue* v, double k);
bool Greater(RValue* v, double k);
bool GreaterEq(RValue* v, double k);
bool Truth(RValue* v);
int Compare(RValue* a, RValue* b);

// x += 1 and x -= k on a general value.
void Increment(RValue* x);
void Decrement(RValue* x, double k);

// The text of a string value; "" for anything else.
const char* TextOf(const RValue* v);

// ---- calls --------------------------------------------------------------------------------------

// A built-in through its function link record.
RValue* Call(CInstance* self, CInstance* other, RValue* result, FnLink function, std::initializer_list<RValue*> args = {});
// The same when the result is not kept: it goes through the unit's static value, which is reset after.
void CallDiscard(CInstance* self, CInstance* other, UnitValue& scratch, FnLink function,
                 std::initializer_list<RValue*> args = {});

using ScriptUnit = RValue* (*)(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
// Another script unit, its result not kept.
void CallScript(ScriptUnit script, CInstance* self, CInstance* other, UnitValue& scratch,
                std::initializer_list<RValue*> args = {});

// A script's first act: whatever the result held, it becomes the real 0.
inline void Script_Begin(RValue* result) { RValue_AssignReal(result, 0.0); }

// Stores a new instance id as a real.
void StoreId(RValue* slot, int32_t id);

// The with-statement: the body runs once per instance of the target, as self with the old self as other.
template <typename Body>
void With(CInstance* self, CInstance* other, int32_t target, Body body) {
    WithIterator it;
    if (WithIterator_Begin(&it, &self, &other, target) > 0) {
        do {
            body(self, other);
        } while (WithIterator_Next(&it, &self));
    }
    WithIterator_End(&it, &self, &other);
}

// instance_destroy of one target (an object index or an instance id).
void DestroyTarget(CInstance* self, CInstance* other, RValue* target);
void DestroyObject(CInstance* self, CInstance* other, int32_t object);

}  // namespace mincery
