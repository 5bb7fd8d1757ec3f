// world/instance_lookup.cpp: the stand-in registry of live instances and the look-ups over it.
#include "world/instance_lookup.h"

#include <algorithm>
#include <vector>

#include "world/instance.h"

namespace {
std::vector<CInstance*> Registry;
}  // namespace

void InstanceRegistry_Add(CInstance* instance) {
    if (instance && std::find(Registry.begin(), Registry.end(), instance) == Registry.end()) Registry.push_back(instance);
}

void InstanceRegistry_Remove(CInstance* instance) {
    auto it = std::find(Registry.begin(), Registry.end(), instance);
    if (it != Registry.end()) Registry.erase(it);
}

void InstanceRegistry_Clear() { Registry.clear(); }

CInstance* Instance_FindById(int32_t id) {
    if (id < 0) return nullptr;
    for (CInstance* instance : Registry) {
        if (instance->id == id) return instance;
    }
    return nullptr;
}

bool InstanceLookup_ObjectExists(int32_t /*objectIndex*/) { return false; }

void InstanceIterator::Begin(int32_t t, CInstance* self, CInstance* other) {
    target = t;
    position = 0;
    single = nullptr;
    if (t == -1 || t == -2) {
        single = t == -1 ? self : other;
        state = State::Single;
    } else if (t == -3) {
        state = State::Active;
    } else if (t > 99999) {
        single = Instance_FindById(t);
        state = State::Single;
    } else if (t >= 0) {
        state = State::Object;
    } else {
        state = State::Done;
    }
}

CInstance* InstanceIterator::Current() {
    switch (state) {
        case State::Single:
            return single;
        case State::Active:
            return position < int32_t(Registry.size()) ? Registry[size_t(position)] : nullptr;
        case State::Object:
            // TODO: descendants of the object count too, once object definitions know their parents.
            while (position < int32_t(Registry.size()) && Registry[size_t(position)]->object_index != target) ++position;
            return position < int32_t(Registry.size()) ? Registry[size_t(position)] : nullptr;
        case State::Done:
            break;
    }
    return nullptr;
}

void InstanceIterator::Next() {
    if (state == State::Single) {
        state = State::Done;
    } else if (state != State::Done) {
        ++position;
    }
}
