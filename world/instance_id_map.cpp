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

bool InstanceIdMap_Delete(int32_t id) {
    if (!InstanceIdHash.buckets) return false;
    Hash<CInstance>::Bucket& bucket = InstanceIdHash.buckets[id & InstanceIdHash.mask];
    for (Hash<CInstance>::Node* n = bucket.first; n; n = n->next) {
        if (n->key != id) continue;
        (n->previous ? n->previous->next : bucket.first) = n->next;
        (n->next ? n->next->previous : bucket.last) = n->previous;
        MemoryManager_Free(n);
        --InstanceIdHash.count;
        return true;
    }
    return false;
}

CInstance* Instance_FindById(int32_t id) { return id < 0 ? nullptr : InstanceIdHash.Find(id); }

void Instance_FreeAll() { InstanceIdHash.Clear(kHashDeleteValues); }
