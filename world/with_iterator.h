// world/with_iterator.h: the with-statement over a target for compiled code, and the with-collection that gathers a target's instances once each.
#pragma once

#include <cstdint>

#include "world/instance.h"

// Compiled code's with-statement:
//   WithIterator it;
//   if (WithIterator_Begin(&it, &self, &other, target) > 0) {
//       do { body } while (WithIterator_Next(&it, &self));
//   }
//   WithIterator_End(&it, &self, &other);
// The instances are gathered when the statement starts: ones made in the body are not visited, and
// ones destroyed in the body stay readable until the room's sweep, after the statement.
struct WithIterator {
    CInstance* savedSelf;
    CInstance* savedOther;
    CInstance** list;  // a with-collection list: entry 0 null, then all gathered but the last; null when none
    int32_t cursor;    // the entry visited last
};

// Visits from the last gathered to the first; other becomes the old self (-2 swaps self and other).
// The count of instances the body runs for; 0 when none (missing instance or object, a target below
// -7); -1 for noone (-4), global (-5) and local (-7), which name no instance.
int32_t WithIterator_Begin(WithIterator* it, CInstance** self, CInstance** other, int32_t target);
// Makes the next instance self; false when all were visited.
bool WithIterator_Next(WithIterator* it, CInstance** self);
// Gives the list back and restores self and other.
void WithIterator_End(WithIterator* it, CInstance** self, CInstance** other);

// The live instances (neither destroyed nor deactivated) that a with-statement over the target
// visits, each once, in gathering order: the room's active list for -3; for an existing object, its
// and its descendants' instances, then the pending object-change and activation entries of exactly
// that object. Returns a list of count + 1 entries, entry 0 null and the instances after it (the
// walk-back shape of with-lists), or null when count is 0; the caller gives it back with
// WithCollection_Free. Lists given back are handed out again, so statements allocate nothing once
// the lists kept are as long as the longest gathering.
CInstance** WithCollection_Gather(int32_t target, int32_t* count);
// Null is ignored.
void WithCollection_Free(CInstance** list);

// A with-list is visited from its last entry back; while entry `visited` is, the instance some
// visits on starts loading, for the body that will read it (every way a statement steps calls it).
// 32 ahead saved a few per cent of the visits at 100,000 instances but cost as many where a
// statement over 100 instances follows each of 1,000 instances made and destroyed: visits more
// than 1,024 from the end of their list load 32 on, the rest 16.
constexpr uintptr_t kWithLoadAhead = 16;
constexpr uintptr_t kWithFarLoadAhead = 32;
constexpr uintptr_t kWithFarFrom = 1024;
inline void WithCollection_LoadAhead(CInstance* const* list, uintptr_t visited) {
    const uintptr_t ahead = visited > kWithFarFrom ? kWithFarLoadAhead : kWithLoadAhead;
    if (visited > ahead) Instance_PrefetchPassLines(Instance_PassLines(list[visited - ahead]));
}
