// world/instance_id_map.h: the process-wide map from instance id to live instance.
#pragma once

#include <cstdint>

#include "core/hash.h"

class CInstance;

constexpr int32_t kInstanceIdBuckets = 512;

// Refers to instances; the rooms own them. Made with its 512 buckets on first use.
extern Hash<CInstance> InstanceIdHash;

void InstanceIdMap_Insert(CInstance* instance);
// Removes the id's first node and keeps the instance; false when the id is absent.
bool InstanceIdMap_Delete(int32_t id);
// The live instance with that id (destroyed and deactivated ones included), null for none or a
// negative id.
CInstance* Instance_FindById(int32_t id);
// Shutdown: every instance the map holds is deleted, then the map is emptied.
void Instance_FreeAll();
