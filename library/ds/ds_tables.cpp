// library/ds/ds_tables.cpp: the six id tables, "DsMutex", id checks, nested marks and the destruction of everything at game end.
#include "library/ds/ds_tables.h"

#include <vector>

#include "core/error_report.h"
#include "core/mutex.h"
#include "core/value_convert.h"
#include "library/ds/ds_grid.h"
#include "library/ds/ds_list.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_priority.h"
#include "library/ds/ds_queue.h"
#include "library/ds/ds_stack.h"

DsSlotTable<CDS_Map> DsMaps;
DsSlotTable<CDS_Stack> DsStacks;
DsSlotTable<CDS_Queue> DsQueues;
DsSlotTable<CDS_List> DsLists;
DsSlotTable<CDS_Priority> DsPriorities;
DsSlotTable<CDS_Grid> DsGrids;

namespace {

uint32_t SerialCounter = 0;

// Structures taken off their slots by a nested destroy, deleted one after another (guarded by DsMutex).
struct PendingDestroy {
    CDS_Map* map;
    CDS_List* list;
};
std::vector<PendingDestroy> Pending;
bool Draining = false;

template <typename T>
T* Checked(DsSlotTable<T>& table, int32_t id) {
    T* s = table.Get(id);
    if (!s) Error_BuildReport(kDsBadIndex, 0);
    return s;
}

int32_t MarkedId(const RValue* value) {
    RValue copy = *value;
    copy.kind &= kKindMask;
    return RValue_ToInt32(&copy);
}

// The structure a stored value's mark names, as every walk follows it: the map bit first, and only
// while the serial is still that structure's. False for a plain value or a stale mark.
bool NamesLive(const RValue& v, uint32_t* mark, int32_t* id) {
    if (!(v.kind & (NestedMapMark | NestedListMark))) return false;
    *id = MarkedId(&v);
    if (v.kind & NestedMapMark) {
        *mark = NestedMapMark;
        const CDS_Map* m = DsMaps.Get(*id);
        return m && m->serial == v.flags;
    }
    *mark = NestedListMark;
    const CDS_List* l = DsLists.Get(*id);
    return l && l->serial == v.flags;
}

// The serial of the live structure (mark, id); 0 when there is none.
uint32_t SerialAt(uint32_t mark, int32_t id) {
    if (mark == NestedMapMark) {
        const CDS_Map* m = DsMaps.Get(id);
        return m ? m->serial : 0;
    }
    const CDS_List* l = DsLists.Get(id);
    return l ? l->serial : 0;
}

// The mark of the live structure a holder record names (maps and lists never share a serial), or
// 0 when it is gone or the record names no one structure.
uint32_t HolderMark(const DsHolder& h) {
    if (h.id < 0 || h.serial == 0) return 0;
    if (const CDS_Map* m = DsMaps.Get(h.id); m && m->serial == h.serial) return NestedMapMark;
    if (const CDS_List* l = DsLists.Get(h.id); l && l->serial == h.serial) return NestedListMark;
    return 0;
}

// A mark naming s is being made in the holder (mark, id). A recorded holder that is gone held
// nothing of s since (its marks went with it), so the new one takes its place; a live other one
// may still hold a mark, and s has many holders from then on.
template <typename T>
void NoteHeld(T* s, uint32_t holderMark, int32_t holderId) {
    DsHolder& h = s->holder;
    if (h.id == DsHolder::kManyHolders) return;
    const uint32_t serial = SerialAt(holderMark, holderId);
    const DsHolder now{serial ? holderId : DsHolder::kNowhere, serial};
    if (h.id == now.id && h.serial == now.serial) return;
    if (h.id == DsHolder::kUnheld || HolderMark(h) == 0) {
        h = now;
    } else {
        h.id = DsHolder::kManyHolders;
    }
}

}  // namespace

constinit DsLockStorage DsLockHeld;

Mutex& DsMutex_Make() {
    DsLockHeld.lock.Init("DsMutex");
    DsLockHeld.lock.FavourThisThread();
    return DsLockHeld.lock;
}

void DsMutex_Lock() { DsMutex().Lock(); }
void DsMutex_Unlock() { DsMutex().Unlock(); }

int32_t DsMap_AllocSlot() {
    MutexGuard guard(DsMutex());
    return DsMaps.Alloc();
}

int32_t DsList_AllocSlot() { return DsLists.Alloc(); }

int32_t DsStack_Create() {
    const int32_t id = DsStacks.Alloc();
    DsStacks.slots[size_t(id)] = new CDS_Stack();
    return id;
}

int32_t DsGrid_Create(int32_t width, int32_t height) {
    // A refused size (negative, or too many cells) makes an empty grid rather than a wrong one.
    if (!CDS_Grid::SizeAllowed(width, height)) width = height = 0;
    const int32_t id = DsGrids.Alloc();
    DsGrids.slots[size_t(id)] = new CDS_Grid(width, height);
    return id;
}

void Ds_ReportBadIndex() { Error_BuildReport(kDsBadIndex, 0); }
CDS_List* DsList_Get(int32_t id) { return Checked(DsLists, id); }
CDS_Stack* DsStack_Checked(int32_t id) { return Checked(DsStacks, id); }
CDS_Queue* DsQueue_Checked(int32_t id) { return Checked(DsQueues, id); }
CDS_Priority* DsPriority_Checked(int32_t id) { return Checked(DsPriorities, id); }
CDS_Grid* DsGrid_Checked(int32_t id) { return Checked(DsGrids, id); }

bool Ds_Exists(int32_t id, int32_t kind) {
    MutexGuard guard(DsMutex());
    switch (kind) {
        case kDsMap: return DsMaps.Get(id) != nullptr;
        case kDsList: return DsLists.Get(id) != nullptr;
        case kDsStack: return DsStacks.Get(id) != nullptr;
        case kDsQueue: return DsQueues.Get(id) != nullptr;
        case kDsGrid: return DsGrids.Get(id) != nullptr;
        case kDsPriority: return DsPriorities.Get(id) != nullptr;
        default: return false;
    }
}

uint32_t Ds_NextSerial() {
    // Zero never names a structure: a mark made without one matches nothing.
    if (++SerialCounter == 0) ++SerialCounter;
    return SerialCounter;
}

void Ds_SetMark(RValue* value, uint32_t mark, uint32_t holderMark, int32_t holderId) {
    MutexGuard guard(DsMutex());
    const int32_t id = MarkedId(value);
    uint32_t serial = 0;
    if (mark == NestedMapMark) {
        if (CDS_Map* m = DsMaps.Get(id)) serial = m->serial, NoteHeld(m, holderMark, holderId);
    } else if (CDS_List* l = DsLists.Get(id)) {
        serial = l->serial, NoteHeld(l, holderMark, holderId);
    }
    value->kind |= mark;
    value->flags = serial;
}

void Ds_NoteCopied(const RValue* value) {
    MutexGuard guard(DsMutex());
    uint32_t mark;
    int32_t id;
    if (!NamesLive(*value, &mark, &id)) return;
    DsHolder& h = mark == NestedMapMark ? DsMaps.Get(id)->holder : DsLists.Get(id)->holder;
    h.id = DsHolder::kManyHolders;
}

void Ds_DestroyMarked(const RValue* value) {
    MutexGuard guard(DsMutex());
    const int32_t id = MarkedId(value);
    if (value->kind & NestedMapMark) {
        CDS_Map* m = DsMaps.Get(id);
        if (!m || m->serial != value->flags || m->clearing) return;
        DsMaps.Release(id);
        Pending.push_back({m, nullptr});
    } else {
        CDS_List* l = DsLists.Get(id);
        if (!l || l->serial != value->flags || l->clearing) return;
        DsLists.Release(id);
        Pending.push_back({nullptr, l});
    }
    if (Draining) return;
    // Deleting one may queue more; the loop, not the call stack, takes them in turn.
    Draining = true;
    while (!Pending.empty()) {
        const PendingDestroy next = Pending.back();
        Pending.pop_back();
        delete next.map;
        delete next.list;
    }
    Draining = false;
}

namespace {

uint32_t WalkCounter = 0;

// Steps up a holder chain before the walk is left to settle it: nesting as deep as a decoded
// document's stays well within it.
constexpr int kMostHolderSteps = 64;

// A number no structure's walk mark holds yet. When the counter wraps, every mark is cleared so
// that one left from four billion walks ago cannot read as this walk's.
uint32_t NextWalk() {
    if (++WalkCounter == 0) {
        for (CDS_Map* m : DsMaps.slots)
            if (m) m->cycleWalk = 0;
        for (CDS_List* l : DsLists.slots)
            if (l) l->cycleWalk = 0;
        WalkCounter = 1;
    }
    return WalkCounter;
}

// The cycle walk: each structure is entered once, marked with the walk's number as it is queued,
// so the walk costs what it reaches and no search of what it has seen.
class CycleWalk {
public:
    CycleWalk(uint32_t containerMark, int32_t containerId) : containerMark_(containerMark), containerId_(containerId), walk_(NextWalk()) {}

    // Queues the structure (mark, id) unless this walk has entered it; true when it is the container.
    bool Enter(uint32_t mark, int32_t id) {
        if (mark == containerMark_ && id == containerId_) return true;
        if (mark == NestedMapMark) {
            if (CDS_Map* m = DsMaps.Get(id); m && m->cycleWalk != walk_) {
                m->cycleWalk = walk_;
                work_.push_back({mark, id});
            }
        } else if (CDS_List* l = DsLists.Get(id); l && l->cycleWalk != walk_) {
            l->cycleWalk = walk_;
            work_.push_back({mark, id});
        }
        return false;
    }
    // Enters what a stored value's mark reaches (only while it still names the marked one).
    bool Reach(const RValue& v) {
        uint32_t mark;
        int32_t id;
        return NamesLive(v, &mark, &id) && Enter(mark, id);
    }
    bool Run() {
        while (!work_.empty()) {
            const DsNestedRef r = work_.back();
            work_.pop_back();
            if (r.mark == NestedMapMark) {
                for (const DsMapEntry* e = DsMaps.Get(r.id)->FindFirst(); e; e = e->next)
                    if (Reach(e->value)) return true;
            } else {
                const CDS_List* l = DsLists.Get(r.id);
                for (int32_t i = 0; i < l->count; ++i)
                    if (Reach(l->items[i])) return true;
            }
        }
        return false;
    }

private:
    uint32_t containerMark_;
    int32_t containerId_;
    uint32_t walk_;
    std::vector<DsNestedRef> work_;
};

// True when the holders up from the container settle that the nested structure is not above it.
// Every live mark naming a structure lies in its recorded holder unless it has many, so all that
// holds the container, directly or not, is on this chain; it ends at a structure no mark has ever
// named, which is inside nothing (a tree built from the leaves up asks this of each new parent and
// climbs nothing). Any doubt (many holders, a holder gone, the nested one met, a chain past the
// bound) leaves the answer to the walk.
bool HoldersRuleOut(uint32_t mark, int32_t id, uint32_t nestedMark, int32_t nestedId) {
    for (int step = 0; step < kMostHolderSteps; ++step) {
        const DsHolder* h;
        if (mark == NestedMapMark) {
            const CDS_Map* m = DsMaps.Get(id);
            if (!m) return false;
            h = &m->holder;
        } else {
            const CDS_List* l = DsLists.Get(id);
            if (!l) return false;
            h = &l->holder;
        }
        if (h->id == DsHolder::kUnheld) return true;
        mark = HolderMark(*h), id = h->id;
        if (mark == 0 || (mark == nestedMark && id == nestedId)) return false;
    }
    return false;
}

}  // namespace

bool Ds_WouldCycle(uint32_t containerMark, int32_t containerId, uint32_t nestedMark, int32_t nestedId) {
    MutexGuard guard(DsMutex());
    if (nestedMark == containerMark && nestedId == containerId) return true;
    if (HoldersRuleOut(containerMark, containerId, nestedMark, nestedId)) return false;
    return Ds_WouldCycleWalked(containerMark, containerId, nestedMark, nestedId);
}

bool Ds_WouldCycleWalked(uint32_t containerMark, int32_t containerId, uint32_t nestedMark, int32_t nestedId) {
    MutexGuard guard(DsMutex());
    if (nestedMark == containerMark && nestedId == containerId) return true;
    CycleWalk walk(containerMark, containerId);
    return walk.Enter(nestedMark, nestedId) || walk.Run();
}

void Ds_FreeAll() {
    MutexGuard guard(DsMutex());
    for (int32_t id = 0; id < DsMaps.count; ++id) {
        CDS_Map* m = DsMaps.slots[size_t(id)];
        DsMaps.Release(id);
        delete m;
    }
    for (int32_t id = 0; id < DsLists.count; ++id) {
        CDS_List* l = DsLists.slots[size_t(id)];
        DsLists.Release(id);
        delete l;
    }
    auto freeTable = [](auto& table) {
        for (int32_t id = 0; id < table.count; ++id) {
            auto* s = table.slots[size_t(id)];
            table.Release(id);
            delete s;
        }
    };
    freeTable(DsStacks);
    freeTable(DsQueues);
    freeTable(DsPriorities);
    freeTable(DsGrids);
}

