// library/ds/ds_holder.h: where the marks naming a map or list were made, which the cycle check walks up through.
#pragma once

#include <cstdint>

// Noted when a nested mark naming the structure is made: the structure the mark is made in. Once
// a second structure may hold such a mark (another one marks it, or a mark is copied), the record
// says so for good and no walk up trusts it.
struct DsHolder {
    static constexpr int32_t kUnheld = -1;       // no mark has ever named the structure
    static constexpr int32_t kManyHolders = -2;
    static constexpr int32_t kNowhere = -3;      // named by a mark made where no structure is
    int32_t id = kUnheld;  // else the holder's id
    // The holder's serial: maps and lists draw theirs from one counter, so it also tells which
    // table the id is in.
    uint32_t serial = 0;
};
static_assert(sizeof(DsHolder) == 8, "with the structure's serial before it, it stays inside one 16-byte block");
