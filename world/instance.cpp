// world/instance.cpp: construction and destruction of CInstance as far as the variable code needs them.
#include "world/instance.h"

#include "core/variable_names.h"
#include "world/instance_lookup.h"

CInstance::CInstance(float px, float py, int32_t instanceId, int32_t objectIndex)
    : VxObjectBase(InstanceVariableCount, kKindUnset),
      id(instanceId),
      object_index(objectIndex),
      x(px),
      y(py),
      xstart(px),
      ystart(py),
      xprevious(px),
      yprevious(py) {
    for (int32_t& a : alarm) a = -1;
    withLink = {&withLink, &withLink, nullptr};
    // TODO: look the object definition up and take its sprite, mask, depth and flags, once the
    // object table exists.
    tableIndex = ObjectTable_Add(this);
    objectKind = kObjectKindInstance;
}

CInstance::~CInstance() { InstanceRegistry_Remove(this); }
