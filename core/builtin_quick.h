// core/builtin_quick.h: the quick form of a routine that is pure for arguments of the kinds it names.
#pragma once

#include <cstdint>

#include "core/builtin_registry.h"
#include "core/rvalue.h"

// The kinds an argument may have, as a mask of 1 << kind.
constexpr uint32_t kQuickNumber = 1u << kKindNumber;
constexpr uint32_t kQuickText = 1u << kKindString;
constexpr uint32_t kQuickAny = ~0u;

// The quick form of a routine that, given arguments of these kinds (one mask an argument), reads no
// running state, reports nothing and runs no script: the routine itself. A text's or number's
// conversion runs no script; an object's may, which is why the kinds are named.
template <BuiltinRoutine routine, uint32_t... kKinds>
bool Builtin_QuickPlain(RValue* result, RValue* args) {
    constexpr uint32_t kinds[] = {kKinds...};
    for (unsigned i = 0; i < sizeof...(kKinds); ++i) {
        const uint32_t kind = args[i].Kind();
        if (kinds[i] != kQuickAny && (kind > 31 || !(kinds[i] & (1u << kind)))) return false;
    }
    routine(result, nullptr, nullptr, int(sizeof...(kKinds)), args);
    return true;
}
