// game/unit_support.cpp: the unit idioms that are more than one line.
#include "game/unit_support.h"

#include <cassert>
#include <cmath>

#include "core/builtin_registry.h"
#include "core/error_report.h"
#include "core/object_base.h"
#include "core/value_arith.h"
#include "core/value_convert.h"
#include "library/math_routines.h"
#include "library/value_compare.h"
#include "room/instance_commands.h"
#include "world/instance.h"
#include "world/variable_access.h"

namespace mincery {

namespace {

// Size of the stack arrays in Call and CallScript; raise it before a unit passes more than eight
// arguments.
constexpr int kMaxArguments = 8;

// Copies pointers, not values, so the callee works on the caller's own RValues, which must outlive
// the call.
int FillArguments(std::initializer_list<RValue*> args, RValue** argv) {
    assert(args.size() <= size_t(kMaxArguments));
    int n = 0;
    for (RValue* a : args) argv[n++] = a;
    return n;
}

int32_t TargetOf(RValue* target) { return RValue_ToInt32(target); }

}  // namespace

// The enum position itself is the slot here, with no link record involved, so only positions below
// kUserVariableCount make sense; built-in variables go through GetVar and SetVar.
RValue* Global(VarLink slot) { return GlobalScriptObject->GetSlot(slot); }
RValue* Local(CInstance* self, VarLink slot) { return self->GetSlot(slot); }

// The id is read from the record on each call, so built-in variables, which start at -1, work only
// once their ids have been resolved.
void GetVar(CInstance* self, VarLink variable, RValue* out, int32_t index) {
    Variable_GetInstanceVar(self, VariableLinks[variable].id, index, out);
}
void SetVar(CInstance* self, VarLink variable, RValue* value, int32_t index) {
    Variable_SetInstanceVar(self, VariableLinks[variable].id, index, value);
}
void SetVarReal(CInstance* self, VarLink variable, double d, int32_t index) {
    Real value(d);
    SetVar(self, variable, value, index);
}
void GetOn(RValue* target, VarLink variable, RValue* out) {
    Variable_GetOnTarget(TargetOf(target), VariableLinks[variable].id, kNoIndex, out);
}
void SetOn(RValue* target, VarLink variable, RValue* value) {
    Variable_SetOnTarget(TargetOf(target), VariableLinks[variable].id, kNoIndex, value);
}
void SetOnObject(int32_t object, VarLink variable, double d) {
    Real value(d);
    Variable_SetOnTarget(object, VariableLinks[variable].id, kNoIndex, value);
}
// Reads into a temporary, multiplies there and writes back, so the variable's ordinary get and set
// paths both run.
void MulOn(RValue* target, VarLink variable, double factor) {
    Temp value;
    GetOn(target, variable, value);
    Real right(factor);
    value->MulAssign(right.value);
    SetOn(target, variable, value);
}

double ToNumber(RValue* v) { return v->Kind() == kKindNumber ? v->real : RValue_ToReal(v); }
double Epsilon() { return MathEpsilon; }

bool Equals(RValue* v, double k) { return IsNumeric(v) && std::fabs(ToNumber(v) - k) <= Epsilon(); }
bool Less(RValue* v, double k) { return ToNumber(v) - k < -Epsilon(); }
bool Greater(RValue* v, double k) { return ToNumber(v) - k > Epsilon(); }
bool GreaterEq(RValue* v, double k) { return ToNumber(v) - k >= -Epsilon(); }
// The threshold is strict: 0.5 is false and 0.51 is true, and negative numbers are false.
bool Truth(RValue* v) { return ToNumber(v) > 0.5; }
int Compare(RValue* a, RValue* b) { return RValue_Compare(a, b, Epsilon()); }

// Changes the value in place and keeps its kind, so a bool holding 1 becomes a bool holding 2.
// Kinds without a case are left untouched.
void Increment(RValue* x) {
    switch (x->Kind()) {
        case kKindNumber:
        case kKindBool:
            x->real += 1.0;
            break;
        case kKindInt32:
            x->v32 += 1;
            break;
        case kKindInt64:
            x->v64 += 1;
            break;
        case kKindString:
            Error_Fatal("unable to add a number to string");
            break;
        default:
            break;
    }
}

// For integer kinds the step is converted to that integer type first, so the value keeps its kind.
// Unlike Increment, strings and all remaining kinds end in an operand type error.
void Decrement(RValue* x, double k) {
    Real right(k);
    switch (x->Kind()) {
        case kKindNumber:
        case kKindBool:
            x->real -= k;
            break;
        case kKindInt32:
            x->v32 -= RValue_ToInt32(right);
            break;
        case kKindInt64:
            x->v64 -= RValue_ToInt64(right);
            break;
        default:
            RValue_OperandTypeError("-=", x, right);
            break;
    }
}

// The result points into the string that v holds, so it must not be kept after v changes; a
// non-string or missing text gives an empty string, never null.
const char* TextOf(const RValue* v) {
    if (v->Kind() != kKindString || !v->str || !v->str->text) return "";
    return v->str->text;
}

// The id is looked up at call time because the records hold 0 until resolved. With no arguments
// argv is passed as null, not as an uninitialised array.
RValue* Call(CInstance* self, CInstance* other, RValue* result, FnLink function, std::initializer_list<RValue*> args) {
    RValue* argv[kMaxArguments];
    const int argc = FillArguments(args, argv);
    return Builtin_CallByIndex(self, other, result, argc, FunctionLinks[function].id, argc ? argv : nullptr);
}

// Resetting scratch afterwards lets a unit reuse one value for a run of calls whose results it
// ignores.
void CallDiscard(CInstance* self, CInstance* other, UnitValue& scratch, FnLink function,
                 std::initializer_list<RValue*> args) {
    Call(self, other, scratch, function, args);
    scratch.Reset();
}

// Scripts are called straight through their function pointer, so no link record or id is needed.
void CallScript(ScriptUnit script, CInstance* self, CInstance* other, UnitValue& scratch,
                std::initializer_list<RValue*> args) {
    RValue* argv[kMaxArguments];
    const int argc = FillArguments(args, argv);
    script(self, other, scratch, argc, argc ? argv : nullptr);
    scratch.Reset();
}

void DestroyTarget(CInstance* self, CInstance* other, RValue* target) {
    Instance_DestroyFromArgs(self, other, 1, target);
}
// The object index is boxed as a real because the destroy routine takes an argument array, here of
// one element.
void DestroyObject(CInstance* self, CInstance* other, int32_t object) {
    Real target(object);
    DestroyTarget(self, other, target);
}

// A double holds each int32 exactly, so the id survives the round trip through TargetOf.
void StoreId(RValue* slot, int32_t id) { RValue_AssignReal(slot, double(id)); }

}  // namespace mincery
