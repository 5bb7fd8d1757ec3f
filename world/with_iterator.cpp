// world/with_iterator.cpp: gathering a with-statement's instances once each, and walking them back from the last.
#include "world/with_iterator.h"

#include <cstddef>
#include <cstring>

#include "core/memory_manager.h"
#include "core/object_base.h"
#include "world/instance.h"
#include "world/instance_array.h"
#include "world/instance_id_map.h"
#include "world/object_table.h"
#include "world/room_instances.h"

namespace {

constexpr int32_t kTargetSelf = -1;
constexpr int32_t kTargetOther = -2;
constexpr int32_t kTargetAll = -3;
constexpr int32_t kTargetNoone = -4;
constexpr int32_t kTargetGlobal = -5;
constexpr int32_t kTargetSelfToo = -6;  // behaves as self
constexpr int32_t kTargetLocal = -7;

bool IsLive(const CInstance* instance) { return !instance->markedDestroyed && !instance->deactivated; }

// ---- Lists ---------------------------------------------------------------------------------------
// A list is handed out as its entries; the word before entry 0 holds how many entries it can take.
// A freed list is kept for the next statement (nested ones hold one each), so a with-statement
// allocates only when it gathers more than the lists kept can take.

constexpr int32_t kSpareListLimit = 16;
CInstance** SpareLists[kSpareListLimit];
int32_t SpareListCount = 0;
constexpr size_t kFirstCapacity = 32;

size_t CapacityOf(CInstance** list) { return reinterpret_cast<uintptr_t>(list[-1]); }

CInstance** TakeList() {
    if (SpareListCount > 0) return SpareLists[--SpareListCount];
    auto** block = static_cast<CInstance**>(
        MemoryManager_Alloc(sizeof(CInstance*) * (kFirstCapacity + 1), __FILE__, __LINE__, false));
    block[0] = reinterpret_cast<CInstance*>(uintptr_t(kFirstCapacity));
    return block + 1;
}

// Room for at least `entries`, keeping the ones written.
CInstance** Reserve(CInstance** list, size_t entries) {
    size_t capacity = CapacityOf(list);
    if (entries <= capacity) return list;
    while (capacity < entries) capacity *= 2;
    auto** block = static_cast<CInstance**>(
        MemoryManager_ReallocUncleared(list - 1, sizeof(CInstance*) * (capacity + 1), __FILE__, __LINE__));
    block[0] = reinterpret_cast<CInstance*>(uintptr_t(capacity));
    return block + 1;
}

// ---- Gathering -----------------------------------------------------------------------------------

// One bit per object-table entry for the instances the walk has met, so that one met twice is
// noticed without touching the instances again; cleared before the statement's body.
uint64_t* SeenBits = nullptr;
size_t SeenWords = 0;

bool ReserveSeenBits() {
    const size_t words = (size_t(GlobalObjectTable.capacity) + 63) / 64;
    if (words <= SeenWords) return true;
    auto* grown = static_cast<uint64_t*>(MemoryManager_Alloc(words * sizeof(uint64_t), __FILE__, __LINE__, true));
    if (!grown) return false;
    MemoryManager_Free(SeenBits);
    SeenBits = grown;
    SeenWords = words;
    return true;
}

// How many entries ahead the walk starts loading an instance: far enough for the loads to overlap.
constexpr int32_t kLoadAhead = 16;

// Gathers into {null, instances...}; `count` is the number of instances written.
struct Gathering {
    CInstance** list;
    size_t count;
    bool repeated;  // an instance was met twice, or could not be told apart

    void Add(CInstance* instance) {
        if (count + 2 > CapacityOf(list)) list = Reserve(list, count + 2);
        list[++count] = instance;
    }
    // `n` instances of a list's entries, taken as they are.
    void AddUnread(CInstance* const* instances, int32_t n) {
        list = Reserve(list, count + size_t(n) + 1);
        std::memcpy(list + count + 1, instances, sizeof(CInstance*) * size_t(n));
        count += size_t(n);
        constexpr int32_t kFirstVisits = int32_t(kWithLoadAhead);
        for (int32_t i = n > kFirstVisits ? n - kFirstVisits : 0; i < n; ++i) {
            Instance_PrefetchPassLines(Instance_PassLines(instances[i]));
        }
    }
    void AddOnce(CInstance* instance) {
        const size_t bit = size_t(uint32_t(instance->tableIndex));
        if (bit >= SeenWords * 64) {
            repeated = true;
        } else {
            uint64_t& word = SeenBits[bit / 64];
            const uint64_t mask = uint64_t(1) << (bit % 64);
            if (word & mask) {
                repeated = true;
                return;
            }
            word |= mask;
        }
        Add(instance);
    }
    void ClearSeen() {
        if (count >= SeenWords) {
            std::memset(SeenBits, 0, SeenWords * sizeof(uint64_t));
            return;
        }
        for (size_t i = 1; i <= count; ++i) {
            const size_t bit = size_t(uint32_t(list[i]->tableIndex));
            if (bit < SeenWords * 64) SeenBits[bit / 64] = 0;
        }
    }
};

// The live instances of an object's list in list order, from its slots. Destroyed instances stay
// on the list until the room's sweep; the walk drops their entries, so N instances destroyed in one
// event are stepped over once, not by every later statement. A list that holds no instance twice
// needs no record of the ones met.
void GatherList(ObjectInstanceList& list, Gathering* out) {
    const bool once = list.mayRepeat;
    if (once && !ReserveSeenBits()) out->repeated = true;
    auto add = [once, out](CInstance* instance) {
        if (once) {
            out->AddOnce(instance);
        } else {
            out->Add(instance);
        }
    };
    if (list.RefillSlots()) {
        CInstance** instances = list.slotInstances;
        ObjectInstanceNode** nodes = list.slotNodes;
        const int32_t used = list.slotCount;
        int32_t kept = 0;
        // Entries known live are taken without reading their instances; the visits load the last
        // of them, which the body meets first.
        if (!once && list.liveEpoch == InstanceFieldChanges && list.liveSlots > 0) {
            kept = list.liveSlots;
            out->AddUnread(instances, kept);
        }
        // The prefix of entries added, each a live instance, as the walk leaves the array.
        int32_t live = -1;
        for (int32_t i = kept; i < used; ++i) {
            if (i + kLoadAhead < used && instances[i + kLoadAhead]) {
                Instance_PrefetchPassLines(Instance_PassLines(instances[i + kLoadAhead]));
            }
            ObjectInstanceNode* node = nodes[i];
            if (!node) continue;
            CInstance* instance = instances[i];
            if (instance && instance->markedDestroyed) {
                // Its node is left as it is: a miss per destroyed instance, and HoldsSlot tells.
                --list.slotted;
                continue;
            }
            if (kept != i) {
                instances[kept] = instance;
                nodes[kept] = node;
                node->slot = kept;
            }
            if (instance && !instance->deactivated) {
                add(instance);
            } else if (live < 0) {
                live = kept;
            }
            ++kept;
        }
        list.slotCount = kept;
        list.liveSlots = once ? 0 : live < 0 ? kept : live;
        list.liveEpoch = InstanceFieldChanges;
    } else {
        for (ObjectInstanceNode* n = list.head; n; n = n->next) {
            if (n->instance && IsLive(n->instance)) add(n->instance);
        }
    }
    if (once && SeenWords > 0) out->ClearSeen();
}

bool HasPendingOf(const InstanceArray& list, int32_t target) {
    for (int32_t i = 0; i < list.count; ++i) {
        const CInstance* instance = list.items[i];
        if (instance->object_index == target && IsLive(instance)) return true;
    }
    return false;
}

void AddPendingOf(const InstanceArray& list, int32_t target, Gathering* out) {
    for (int32_t i = 0; i < list.count; ++i) {
        CInstance* instance = list.items[i];
        if (instance->object_index == target && IsLive(instance)) out->Add(instance);
    }
}

// Regathers the object's instances and its pending entries, each where it was met last: all of
// them as met, then, from the last back, each one's first meeting kept, closed up at the end of
// the list and moved to its front. An instance without a bit is looked for among those kept.
void GatherMoving(ObjectInstanceList& list, int32_t target, Gathering* out) {
    out->count = 0;
    for (const ObjectInstanceNode* n = list.head; n; n = n->next) {
        if (n->instance && IsLive(n->instance)) out->Add(n->instance);
    }
    AddPendingOf(Instance_ObjectChangeList, target, out);
    AddPendingOf(Instance_ActivationList, target, out);
    const size_t met = out->count;
    if (met == 0) return;
    ReserveSeenBits();
    CInstance** entries = out->list;
    size_t first = met + 1;  // the entries kept are first..met
    for (size_t i = met; i >= 1; --i) {
        CInstance* instance = entries[i];
        const size_t bit = size_t(uint32_t(instance->tableIndex));
        bool seen = false;
        if (bit < SeenWords * 64) {
            uint64_t& word = SeenBits[bit / 64];
            const uint64_t mask = uint64_t(1) << (bit % 64);
            seen = (word & mask) != 0;
            word |= mask;
        } else {
            for (size_t k = first; k <= met && !seen; ++k) seen = entries[k] == instance;
        }
        if (!seen) entries[--first] = instance;
    }
    out->count = met + 1 - first;
    std::memmove(entries + 1, entries + first, out->count * sizeof(CInstance*));
    if (SeenWords > 0) out->ClearSeen();
}

}  // namespace

CInstance** WithCollection_Gather(int32_t target, int32_t* count) {
    Gathering out{TakeList(), 0, false};
    out.list[0] = nullptr;
    if (target == kTargetAll) {
        for (CInstance* i = CurrentRoomInstances ? CurrentRoomInstances->active.head : nullptr; i; i = i->next) {
            if (IsLive(i)) out.Add(i);
        }
    } else if (CObject* object = target >= 0 ? Object_FindByIndex(target) : nullptr) {
        GatherList(object->allInstances, &out);
        if (out.repeated || HasPendingOf(Instance_ObjectChangeList, target) ||
            HasPendingOf(Instance_ActivationList, target)) {
            // Through a copy, so that the walk's own record stays out of memory the call could reach.
            Gathering again = out;
            GatherMoving(object->allInstances, target, &again);
            out = again;
        }
    }
    *count = int32_t(out.count);
    if (out.count == 0) {
        WithCollection_Free(out.list);
        return nullptr;
    }
    return out.list;
}

void WithCollection_Free(CInstance** list) {
    if (!list) return;
    if (SpareListCount < kSpareListLimit) {
        SpareLists[SpareListCount++] = list;
    } else {
        MemoryManager_Free(list - 1);
    }
}

int32_t WithIterator_Begin(WithIterator* it, CInstance** self, CInstance** other, int32_t target) {
    it->savedSelf = *self;
    it->savedOther = *other;
    it->list = nullptr;
    it->cursor = 0;
    // One instance: a list holding only its null end, so the first Next ends the statement.
    auto single = [it](CInstance** s, CInstance** o, CInstance* newSelf, CInstance* newOther) {
        it->list = TakeList();
        it->list[0] = nullptr;
        it->cursor = 1;
        *s = newSelf;
        *o = newOther;
        return 1;
    };
    switch (target) {
        case kTargetSelf:
        case kTargetSelfToo:
            return single(self, other, it->savedSelf, it->savedSelf);
        case kTargetOther:
            return single(self, other, it->savedOther, it->savedSelf);
        case kTargetNoone:
        case kTargetGlobal:
        case kTargetLocal:
            return -1;
        default:
            break;
    }
    if (target >= kInstanceIdBase) {
        CInstance* instance = Instance_FindById(target);
        if (!instance || !IsLive(instance)) return 0;
        return single(self, other, instance, it->savedSelf);
    }
    if (target < kTargetLocal) return 0;
    int32_t count = 0;
    it->list = WithCollection_Gather(target, &count);
    if (count == 0) return 0;
    it->cursor = count;
    *self = it->list[count];
    *other = it->savedSelf;
    return count;
}

bool WithIterator_Next(WithIterator* it, CInstance** self) {
    if (!it->list || it->cursor <= 0) return false;
    CInstance* next = it->list[--it->cursor];
    if (!next) return false;
    WithCollection_LoadAhead(it->list, uintptr_t(it->cursor));
    *self = next;
    return true;
}

void WithIterator_End(WithIterator* it, CInstance** self, CInstance** other) {
    WithCollection_Free(it->list);
    it->list = nullptr;
    *self = it->savedSelf;
    *other = it->savedOther;
}
