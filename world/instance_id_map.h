// world/instance_id_map.h: the process-wide map from instance id to live instance.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/hash.h"

class CInstance;

// Ids are handed out in order, so the map indexes them directly: pages of consecutive ids, each an
// array of slots that exists while one of its ids is held, found by page number through a small
// directory. A look-up is one directory probe and one slot, at 100 instances as at 100,000.
// 1,024 ids (8 KB) a page.
constexpr int32_t kInstanceIdPageBits = 10;
constexpr int32_t kInstanceIdPageSize = 1 << kInstanceIdPageBits;
constexpr int32_t kInstanceIdPageMask = kInstanceIdPageSize - 1;
// Past this many pages a new one is made only while the pages hold at most
// kInstanceIdSlotsPerInstance slots per instance held; ids too sparse for that (room data and
// scripts choose them) wait in the overflow, so the slots never cost more than 128 bytes for each
// instance the map held at its fullest.
constexpr int32_t kInstanceIdFreePages = 64;
constexpr int32_t kInstanceIdSlotsPerInstance = 16;
constexpr int32_t kInstanceIdDirectorySize = 64;  // entries when made; doubles past half full
// The overflow's buckets when first used, doubling past one node per bucket up to the maximum.
constexpr int32_t kInstanceIdBuckets = 512;
constexpr int32_t kInstanceIdMaxBuckets = 1 << 22;

struct InstanceIdPage {
    int32_t number;     // id >> kInstanceIdPageBits; INT32_MIN, which no id's page has, in an unused entry
    int32_t used;       // slots that hold an instance; the page goes at 0
    CInstance** slots;  // kInstanceIdPageSize of them, by id & kInstanceIdPageMask; null in an unused entry
};

// Refers to instances; the rooms own them. An id's slot holds its first instance; the overflow holds
// the ones behind it under the same id in insertion order, and every instance of an id whose slot is
// empty (its page was not made when it came).
struct InstanceIdTable {
    InstanceIdPage* directory = nullptr;  // linear probing from a multiplicative hash of the page number
    uint32_t directoryMask = 0;
    int32_t directoryShift = 0;  // 32 - log2 of the entry count
    int32_t pages = 0;
    int32_t count = 0;  // instances held, in slots and in the overflow
    // Raised by every removal: an id found while it is unchanged is still found with the same
    // instance, since an insertion goes behind what its id holds already.
    uint64_t removals = 0;
    Hash<CInstance> overflow;
    CInstance** sparePage = nullptr;  // an emptied page kept for the next one: every slot null

    constexpr InstanceIdTable() = default;
    ~InstanceIdTable();
    InstanceIdTable(const InstanceIdTable&) = delete;
    InstanceIdTable& operator=(const InstanceIdTable&) = delete;
};
extern InstanceIdTable InstanceIds;

// Makes the empty directory (an insertion makes it too).
void InstanceIdMap_Create();
bool InstanceIdMap_Exists();
// Empties the map and keeps the instances; the directory stays.
void InstanceIdMap_Clear();
// Empties the map, keeping the instances, and frees what it holds.
void InstanceIdMap_Free();
// Bytes the map holds besides its own record: directory, pages, the overflow's buckets and nodes.
size_t InstanceIdMap_Bytes();

void InstanceIdMap_Insert(CInstance* instance);
// Removes the id's first instance from the map and keeps it; false when the id is absent.
bool InstanceIdMap_Delete(int32_t id);
// Shutdown: every instance the map holds is deleted, then the map is emptied.
void Instance_FreeAll();

// The ids found last, by id AND kInstanceIdMemoMask, each with the map's removal count when it was
// found: an entry holds while nothing has left the map since (an insertion never hides a found
// one), so code that names the same few instances again and again finds them without the look-up.
constexpr int32_t kInstanceIdMemoCount = 64;
constexpr int32_t kInstanceIdMemoMask = kInstanceIdMemoCount - 1;
struct InstanceIdMemo {
    int32_t id;  // -1 in an unused entry: a negative id finds nothing anyway
    uint64_t removals;
    CInstance* instance;  // never null in a used entry
};
extern std::array<InstanceIdMemo, kInstanceIdMemoCount> InstanceIdMemos;

// The look-up in the map, noting what it finds in the memo.
CInstance* InstanceIdMap_Find(int32_t id);

// The live instance with that id (destroyed and deactivated ones included), null for none or a
// negative id.
inline CInstance* Instance_FindById(int32_t id) {
    const InstanceIdMemo& memo = InstanceIdMemos[id & kInstanceIdMemoMask];
    if (memo.id == id && memo.removals == InstanceIds.removals) return memo.instance;
    return InstanceIdMap_Find(id);
}
