// world/instance_id_map.cpp: the instance-id map: insertion, removal, look-up with its memo, and the shutdown sweep.
#include "world/instance_id_map.h"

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

}  // namespace

// Constant-initialised: a zero-filled entry would claim, before any static constructor ran, that id 0 has no instance.
constinit std::array<InstanceIdMemo, kInstanceIdMemoCount> InstanceIdMemos = UnusedMemos();

void InstanceIdMap_Insert(CInstance* instance) {
    EnsureBuckets();
    InstanceIdHash.Insert(instance->id, instance);
}

bool InstanceIdMap_Delete(int32_t id) { return InstanceIdHash.Remove(id); }

CInstance* InstanceIdMap_Find(int32_t id) {
    if (id < 0) return nullptr;
    CInstance* instance = InstanceIdHash.Find(id);
    if (instance) InstanceIdMemos[id & kInstanceIdMemoMask] = {id, InstanceIdHash.removals, instance};
    return instance;
}

void Instance_FreeAll() { InstanceIdHash.Clear(kHashDeleteValues); }
