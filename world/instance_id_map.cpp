// world/instance_id_map.cpp: the instance-id map: insertion, removal, look-up with its memo, and the shutdown sweep.
#include "world/instance_id_map.h"

#include "core/memory_manager.h"
#include "world/instance.h"

Hash<CInstance> InstanceIdHash;

namespace {

constexpr std::array<InstanceIdMemo, kInstanceIdMemoCount> UnusedMemos() {
    std::array<InstanceIdMemo, kInstanceIdMemoCount> memos{};
    for (InstanceIdMemo& m : memos) m = {-1, 0, nullptr};
    return memos;
}

void EnsureBuckets() {
    if (!InstanceIdHash.buckets) InstanceIdHash.Init(kInstanceIdBuckets);
}

// Past one node per bucket the buckets double, so that a look-up walks a chain of about one node at
// any instance count. The nodes move in bucket order and keep their order within a bucket, so a key
// held twice still finds its first node, and what was found before is found again.
void GrowWhenFull() {
    using Table = Hash<CInstance>;
    const int32_t oldBuckets = InstanceIdHash.mask + 1;
    if (InstanceIdHash.count <= oldBuckets || oldBuckets >= kInstanceIdMaxBuckets) return;
    const int32_t newMask = oldBuckets * 2 - 1;
    auto* grown = static_cast<Table::Bucket*>(
        MemoryManager_Alloc(sizeof(Table::Bucket) * size_t(newMask + 1), "Platform/Hash", __LINE__, true));
    for (int32_t b = 0; b < oldBuckets; ++b) {
        for (Table::Node *n = InstanceIdHash.buckets[b].first, *next; n; n = next) {
            next = n->next;
            Table::Bucket& to = grown[n->key & newMask];
            n->previous = to.last;
            n->next = nullptr;
            (to.last ? to.last->next : to.first) = n;
            to.last = n;
        }
    }
    MemoryManager_Free(InstanceIdHash.buckets);
    InstanceIdHash.buckets = grown;
    InstanceIdHash.mask = newMask;
}

}  // namespace

// Constant-initialised: a zero-filled entry would claim, before any static constructor ran, that id 0 has no instance.
constinit std::array<InstanceIdMemo, kInstanceIdMemoCount> InstanceIdMemos = UnusedMemos();

void InstanceIdMap_Insert(CInstance* instance) {
    EnsureBuckets();
    InstanceIdHash.Insert(instance->id, instance);
    GrowWhenFull();
}

bool InstanceIdMap_Delete(int32_t id) { return InstanceIdHash.Remove(id); }

CInstance* InstanceIdMap_Find(int32_t id) {
    if (id < 0) return nullptr;
    CInstance* instance = InstanceIdHash.Find(id);
    if (instance) InstanceIdMemos[id & kInstanceIdMemoMask] = {id, InstanceIdHash.removals, instance};
    return instance;
}

void Instance_FreeAll() { InstanceIdHash.Clear(kHashDeleteValues); }
