// world/instance_id_map.h: the process-wide map from instance id to live instance.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>

#include "core/hash.h"
#include "core/hash_map.h"

class CInstance;

constexpr int32_t kInstanceIdFirstCapacity = 1024;

// Each id's first instance in one flat open-addressing table, so a look-up reads one entry; an
// id held twice (a carried copy beside its original, ids repeated in a room's data) keeps its later
// instances in insertion order apart, and the first of them takes the id when the first goes.
// Refers to instances; the rooms own them.
class InstanceIdTable {
public:
    constexpr InstanceIdTable() = default;
    InstanceIdTable(const InstanceIdTable&) = delete;
    InstanceIdTable& operator=(const InstanceIdTable&) = delete;

    bool Made() const { return firsts_.entries != nullptr; }
    void Make() {
        if (!Made()) firsts_.Init(kInstanceIdFirstCapacity);
    }
    void Insert(int32_t id, CInstance* instance);
    // The id's first instance, or null.
    CInstance* Find(int32_t id) const {
        CInstance* const* found = firsts_.Find(id);
        return found ? *found : nullptr;
    }
    // Removes the id's first instance (which stays with the caller); false when the id is absent.
    bool Remove(int32_t id);
    // Forgets every instance (kHashKeepValues) or deletes them too (kHashDeleteValues); the table
    // stays made.
    void Clear(HashClearMode mode);
    // Clear and release the table.
    void Free();
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return firsts_.capacity; }

    // Raised by every removal: an id found while it is unchanged is still found with the same
    // instance, since a later instance under a held id waits behind the first.
    uint64_t removals = 0;

private:
    OpenHashMap_Int<CInstance*> firsts_;
    std::unique_ptr<std::unordered_map<int32_t, std::deque<CInstance*>>> repeats_;  // null until an id repeats
    int32_t count_ = 0;
};

extern InstanceIdTable InstanceIdHash;

void InstanceIdMap_Insert(CInstance* instance);
// Removes the id's first instance and keeps it; false when the id is absent.
bool InstanceIdMap_Delete(int32_t id);
// Shutdown: every instance the map holds is deleted, then the map is emptied.
void Instance_FreeAll();

// The ids found last, by id AND kInstanceIdMemoMask, each with the map's removal count when it was
// found: an entry holds while no instance has left the map since (an insertion never hides a
// found one), so code that names the same few instances again and again finds them without the walk.
constexpr int32_t kInstanceIdMemoCount = 64;
constexpr int32_t kInstanceIdMemoMask = kInstanceIdMemoCount - 1;
struct InstanceIdMemo {
    int32_t id;  // -1 in an unused entry: a negative id finds nothing anyway
    uint64_t removals;
    CInstance* instance;  // never null in a used entry
};
extern std::array<InstanceIdMemo, kInstanceIdMemoCount> InstanceIdMemos;

// The map's look-up, noting what it finds in the memo.
CInstance* InstanceIdMap_Find(int32_t id);

// The live instance with that id (destroyed and deactivated ones included), null for none or a
// negative id.
inline CInstance* Instance_FindById(int32_t id) {
    const InstanceIdMemo& memo = InstanceIdMemos[id & kInstanceIdMemoMask];
    if (memo.id == id && memo.removals == InstanceIdHash.removals) return memo.instance;
    return InstanceIdMap_Find(id);
}
