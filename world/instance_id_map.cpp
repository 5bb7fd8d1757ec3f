// world/instance_id_map.cpp: the instance-id map: insertion, removal, look-up with its memo, and the shutdown sweep.
#include "world/instance_id_map.h"

#include <cassert>

#include "world/instance.h"

InstanceIdTable InstanceIdHash;

void InstanceIdTable::Insert(int32_t id, CInstance* instance) {
    Make();
    ++count_;
    if (!firsts_.Find(id)) {
        firsts_.Insert(id, instance);
        return;
    }
    if (!repeats_) repeats_ = std::make_unique<std::unordered_map<int32_t, std::deque<CInstance*>>>();
    (*repeats_)[id].push_back(instance);
}

bool InstanceIdTable::Remove(int32_t id) {
    const int32_t at = firsts_.FindIndex(id);
    if (at < 0) return false;
    --count_;
    ++removals;
    if (repeats_) {
        if (auto later = repeats_->find(id); later != repeats_->end()) {
            firsts_.entries[at].value = later->second.front();
            later->second.pop_front();
            if (later->second.empty()) repeats_->erase(later);
            return true;
        }
    }
    firsts_.RemoveAt(at);
    return true;
}

void InstanceIdTable::Clear(HashClearMode mode) {
    assert(mode == kHashKeepValues || mode == kHashDeleteValues);
    if (mode == kHashDeleteValues) {
        int32_t cursor = -1;
        for (CInstance** i = firsts_.Next(&cursor, nullptr); i; i = firsts_.Next(&cursor, nullptr)) delete *i;
        if (repeats_) {
            for (auto& [id, later] : *repeats_) {
                for (CInstance* i : later) delete i;
            }
        }
    }
    if (Made()) {
        const int32_t capacity = firsts_.capacity;
        firsts_.Free();
        firsts_.Init(capacity);
    }
    repeats_.reset();
    if (count_ > 0) ++removals;
    count_ = 0;
}

void InstanceIdTable::Free() {
    Clear(kHashKeepValues);
    firsts_.Free();
}

namespace {

constexpr std::array<InstanceIdMemo, kInstanceIdMemoCount> UnusedMemos() {
    std::array<InstanceIdMemo, kInstanceIdMemoCount> memos{};
    for (InstanceIdMemo& m : memos) m = {-1, 0, nullptr};
    return memos;
}

}  // namespace

// Constant-initialised: a zero-filled entry would claim, before any static constructor ran, that id 0 has no instance.
constinit std::array<InstanceIdMemo, kInstanceIdMemoCount> InstanceIdMemos = UnusedMemos();

void InstanceIdMap_Insert(CInstance* instance) { InstanceIdHash.Insert(instance->id, instance); }

bool InstanceIdMap_Delete(int32_t id) { return InstanceIdHash.Remove(id); }

CInstance* InstanceIdMap_Find(int32_t id) {
    if (id < 0) return nullptr;
    CInstance* instance = InstanceIdHash.Find(id);
    if (instance) InstanceIdMemos[id & kInstanceIdMemoMask] = {id, InstanceIdHash.removals, instance};
    return instance;
}

void Instance_FreeAll() { InstanceIdHash.Clear(kHashDeleteValues); }
