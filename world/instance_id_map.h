// world/instance_id_map.h: the process-wide map from instance id to live instance.
#pragma once

#include <array>
#include <cstdint>

#include "core/hash.h"

class CInstance;

constexpr int32_t kInstanceIdBuckets = 512;
constexpr int32_t kInstanceIdMaxBuckets = 1 << 22;

// Refers to instances; the rooms own them. Made with its 512 buckets on first use; the buckets
// double whenever the map holds more nodes than buckets (up to kInstanceIdMaxBuckets) and stay.
extern Hash<CInstance> InstanceIdHash;

void InstanceIdMap_Insert(CInstance* instance);
// Removes the id's first node and keeps the instance; false when the id is absent.
bool InstanceIdMap_Delete(int32_t id);
// Shutdown: every instance the map holds is deleted, then the map is emptied.
void Instance_FreeAll();

// The ids found last, by id AND kInstanceIdMemoMask, each with the map's removal count when it was
// found: an entry holds while no node has left the map since (an insertion never hides a found
// one), so code that names the same few instances again and again finds them without the walk.
constexpr int32_t kInstanceIdMemoCount = 64;
constexpr int32_t kInstanceIdMemoMask = kInstanceIdMemoCount - 1;
struct InstanceIdMemo {
    int32_t id;  // -1 in an unused entry: a negative id finds nothing anyway
    uint64_t removals;
    CInstance* instance;  // never null in a used entry
};
extern std::array<InstanceIdMemo, kInstanceIdMemoCount> InstanceIdMemos;

// The walk of the map, noting what it finds in the memo.
CInstance* InstanceIdMap_Find(int32_t id);

// The live instance with that id (destroyed and deactivated ones included), null for none or a
// negative id.
inline CInstance* Instance_FindById(int32_t id) {
    const InstanceIdMemo& memo = InstanceIdMemos[id & kInstanceIdMemoMask];
    if (memo.id == id && memo.removals == InstanceIdHash.removals) return memo.instance;
    return InstanceIdMap_Find(id);
}
