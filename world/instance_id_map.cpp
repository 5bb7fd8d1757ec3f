// world/instance_id_map.cpp: the instance-id map: insertion, removal, look-up and the shutdown sweep.
#include "world/instance_id_map.h"

#include "world/instance.h"

Hash<CInstance> InstanceIdHash;

namespace {

void EnsureBuckets() {
    if (!InstanceIdHash.buckets) InstanceIdHash.Init(kInstanceIdBuckets);
}

}  // namespace

void InstanceIdMap_Insert(CInstance* instance) {
    EnsureBuckets();
    InstanceIdHash.Insert(instance->id, instance);
}

bool InstanceIdMap_Delete(int32_t id) { return InstanceIdHash.Remove(id); }

CInstance* Instance_FindById(int32_t id) { return id < 0 ? nullptr : InstanceIdHash.Find(id); }

void Instance_FreeAll() { InstanceIdHash.Clear(kHashDeleteValues); }
