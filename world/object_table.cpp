// world/object_table.cpp: object definitions read from the OBJT chunk, the table by object index, parent linking and run-time additions and deletions.
#include "world/object_table.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/block_pool.h"
#include "core/code.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/event_context.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "resources/chunk_view.h"
#include "resources/game_data.h"
#include "world/event.h"
#include "world/event_lists.h"
#include "world/instance.h"

bool ObjectSpriteMarker = false;

namespace {

constexpr const char* kModule = "Object_Class";
// Nodes of the definitions' instance lists: every instance takes one on each of its objects' lists,
// so they come from pools of their own, carved in the order instances are made, each on a cache
// line of its own; the gathered lists' nodes apart from the others'. Main thread only.
static_assert(sizeof(ObjectInstanceNode) == 64, "a node is one cache line");
using NodePool = CBlockPool<64, 64, 0x100000>;
constinit NodePool OwnListNodes;
constinit NodePool GatheredListNodes;

// Table order walks buckets of index modulo 512, each in insertion order. Indices are only ever
// inserted in rising order (the chunk's, then each addition's), so a direct array walked bucket by
// bucket gives that order.
constexpr int32_t kTableBuckets = 512;

struct ObjectTableState {
    CObject** slots;  // memory-manager array of `capacity`; null where an index has no definition
    int32_t capacity;
    int32_t count;    // object indices handed out
};
ObjectTableState Table = {nullptr, 0, 0};

template <typename F>
void ForEachInTableOrder(F&& visit) {
    for (int32_t bucket = 0; bucket < kTableBuckets && bucket < Table.count; ++bucket) {
        for (int32_t i = bucket; i < Table.count; i += kTableBuckets) {
            if (CObject* object = Table.slots[i]) visit(object);
        }
    }
}

void GrowTable(int32_t needed) {
    if (needed <= Table.capacity) return;
    const int32_t grown = needed > Table.capacity * 2 ? needed : Table.capacity * 2;
    Table.slots = static_cast<CObject**>(MemoryManager_Realloc(Table.slots, sizeof(CObject*) * size_t(grown), kModule, __LINE__));
    Table.capacity = grown;
}

// Parent chains are walked at most this far, so a cycle that a parent change made cannot hang a walk.
int32_t ChainLimit() { return Table.count + 1; }

// True when following the parent pointers from some definition comes back to one already on the path.
bool HasParentCycle() {
    enum : uint8_t { kNew, kOnPath, kDone };
    std::vector<uint8_t> state(size_t(Table.count), kNew);
    std::vector<CObject*> path;
    for (int32_t i = 0; i < Table.count; ++i) {
        path.clear();
        CObject* o = Table.slots[i];
        for (; o && state[size_t(o->index)] == kNew; o = o->parent) {
            state[size_t(o->index)] = kOnPath;
            path.push_back(o);
        }
        if (o && state[size_t(o->index)] == kOnPath) return true;
        for (CObject* p : path) state[size_t(p->index)] = kDone;
    }
    return false;
}

// Sets to null every instance's pointer to the definition (every instance is in the global object
// table, whatever list it is on); null `gone` clears all of them.
void ForgetDefinitionInInstances(const CObject* gone) {
    for (int32_t i = 0; i < GlobalObjectTable.capacity; ++i) {
        VxObjectBase* base = GlobalObjectTable.entries[i];
        if (!base || base->objectKind != kObjectKindInstance) continue;
        auto* instance = static_cast<CInstance*>(base);
        if (!gone || instance->object == gone) instance->object = nullptr;
        if (!gone || instance->previousObject == gone) instance->previousObject = nullptr;
    }
}

// Nothing may keep pointing at a definition once it is freed.
void DetachReferrers(CObject* gone) {
    // Its instances and its descendants' stop being instances of a descendant of its ancestors; left
    // there, they could never be removed once the descendants lose their parent pointer below.
    int32_t steps = ChainLimit();
    for (CObject* a = gone->parent; a && a != gone && steps-- > 0; a = a->parent) {
        for (ObjectInstanceNode* n = gone->allInstances.head; n; n = n->next) a->allInstances.Remove(n->instance);
    }
    ForEachInTableOrder([gone](CObject* o) {
        if (o->parent == gone) o->parent = nullptr;
    });
    ForgetDefinitionInInstances(gone);
    CollisionPairs_ForgetObject(gone);
}

// Data versions of the header that grow the entry.
constexpr uint8_t kPhysicsAboveVersion = 5;
constexpr uint8_t kFrictionFromVersion = 9;
constexpr float kDefaultFriction = 0.2f;  // 0x3E4CCCCD

// A sprite word with bits 28..30 clear carries the marker in bit 31.
constexpr uint32_t kSpriteMarkerTest = 0x70000000;
constexpr uint32_t kSpriteMarker = 0x80000000;

// Event numbers above these cannot name anything: key codes, Other and Draw numbers stay below 256,
// and a Collision number is an object index. The bound keeps handler arrays as small as the data.
constexpr uint32_t kEventNumberLimit = 256;
constexpr int32_t kCollisionEventType = 4;

uint32_t EventNumberLimit(int32_t type) {
    return type == kCollisionEventType && uint32_t(Table.count) > kEventNumberLimit ? uint32_t(Table.count)
                                                                                     : kEventNumberLimit;
}

}  // namespace

uint64_t Object_DefinitionChanges = 1;

// ---- Instance lists ------------------------------------------------------------------------------

namespace {

constexpr int32_t kFirstSlotCapacity = 16;

// Moves the entries that hold a node to the front, in order; every moved node learns its entry.
void CloseSlotGaps(ObjectInstanceList& list) {
    int32_t kept = 0;
    for (int32_t i = 0; i < list.slotCount; ++i) {
        ObjectInstanceNode* node = list.slotNodes[i];
        if (!node) continue;
        if (kept != i) {
            list.slotInstances[kept] = list.slotInstances[i];
            list.slotNodes[kept] = node;
            node->slot = kept;
        }
        ++kept;
    }
    list.slotCount = kept;
}

// Room for one more entry: gaps are closed first when they are half the array, so it holds at most
// twice the entries in use.
bool ReserveSlot(ObjectInstanceList& list) {
    if (list.slotCount < list.slotCapacity) return true;
    if (list.slotted <= list.slotCount / 2 && list.slotCount > 0) {
        CloseSlotGaps(list);
        return true;
    }
    if (list.slotCapacity > INT32_MAX / 2) return false;
    const int32_t grown = list.slotCapacity > 0 ? list.slotCapacity * 2 : kFirstSlotCapacity;
    auto* instances = static_cast<CInstance**>(
        MemoryManager_ReallocUncleared(list.slotInstances, sizeof(CInstance*) * size_t(grown), kModule, __LINE__));
    if (!instances) return false;
    list.slotInstances = instances;  // larger than the capacity says until both have grown
    auto* nodes = static_cast<ObjectInstanceNode**>(
        MemoryManager_ReallocUncleared(list.slotNodes, sizeof(ObjectInstanceNode*) * size_t(grown), kModule, __LINE__));
    if (!nodes) return false;
    list.slotNodes = nodes;
    list.slotCapacity = grown;
    return true;
}

void ForgetSlots(ObjectInstanceList& list) {
    list.slotsStale = true;
    list.slotCount = list.slotted = list.liveSlots = 0;
}

void AddSlot(ObjectInstanceList& list, ObjectInstanceNode* node) {
    if (list.slotsStale) return;
    if (list.slotCount >= list.slotCapacity && !ReserveSlot(list)) return ForgetSlots(list);
    node->slot = list.slotCount;
    list.slotInstances[list.slotCount] = node->instance;
    list.slotNodes[list.slotCount++] = node;
    ++list.slotted;
}

}  // namespace

void ObjectInstanceList::Append(CInstance* instance) {
    auto* node = new ((gathered ? GatheredListNodes : OwnListNodes).Alloc()) ObjectInstanceNode{};
    node->instance = instance;
    node->owner = this;
    node->previous = tail;
    (tail ? tail->next : head) = node;
    tail = node;
    ++count;
    if (instance) {
        for (const ObjectInstanceNode* n = instance->objectNodes; n && !mayRepeat; n = n->sibling) mayRepeat = n->owner == this;
        node->sibling = instance->objectNodes;
        instance->objectNodes = node;
    }
    if (gathered) AddSlot(*this, node);
}

void ObjectInstanceList::Unlink(ObjectInstanceNode* n) {
    (n->previous ? n->previous->next : head) = n->next;
    (n->next ? n->next->previous : tail) = n->previous;
    if (CInstance* instance = n->instance) {
        for (ObjectInstanceNode** at = &instance->objectNodes; *at; at = &(*at)->sibling) {
            if (*at == n) {
                *at = n->sibling;
                break;
            }
        }
        for (ObjectInstanceNode* m = instance->objectNodes; m; m = m->sibling) {
            if (m->group == n) m->group = nullptr;
        }
    }
    if (gathered && HoldsSlot(n)) {
        if (n->slot < liveSlots) liveSlots = n->slot;
        slotInstances[n->slot] = nullptr;
        slotNodes[n->slot] = nullptr;
        --slotted;
        // Gaps at the end are let go at once, each once: a burst swept from the tail leaves none.
        if (n->slot == slotCount - 1) {
            while (slotCount > 0 && !slotNodes[slotCount - 1]) --slotCount;
        }
    }
    (gathered ? GatheredListNodes : OwnListNodes).Free(n);
    --count;
    if (count == 0) {
        mayRepeat = false;
        slotCount = slotted = liveSlots = 0;
        slotsStale = false;
    }
}

bool ObjectInstanceList::RefillSlots() {
    if (!slotsStale) return true;
    slotsStale = false;
    for (ObjectInstanceNode* n = head; n; n = n->next) {
        AddSlot(*this, n);
        if (slotsStale) return false;
    }
    return true;
}

namespace {

// The instance's node on `list` that list order meets first: its chain is newest first, and a list
// only appends, so that is the chain's last node on it.
ObjectInstanceNode* FirstNodeOn(const ObjectInstanceList* list, const CInstance* instance) {
    ObjectInstanceNode* found = nullptr;
    for (ObjectInstanceNode* n = instance->objectNodes; n; n = n->sibling) {
        if (n->owner == list) found = n;
    }
    return found;
}

}  // namespace

void ObjectInstanceList::Remove(CInstance* instance) {
    if (!instance) {
        for (ObjectInstanceNode* n = head; n; n = n->next) {
            if (!n->instance) return Unlink(n);
        }
        return;
    }
    if (ObjectInstanceNode* n = FirstNodeOn(this, instance)) Unlink(n);
}

void ObjectInstanceList::Clear() {
    while (head) Unlink(head);
    MemoryManager_Free(slotInstances);
    MemoryManager_Free(slotNodes);
    slotInstances = nullptr;
    slotNodes = nullptr;
    slotCount = slotCapacity = slotted = liveSlots = 0;
    slotsStale = false;
}

// ---- CObject ---------------------------------------------------------------------------------------

CObject::CObject(int32_t objectIndex) : index(objectIndex) {}

CObject::~CObject() { Clear(); }

void CObject::FreeEvents() {
    for (ObjectEventArray& type : events) {
        for (int32_t n = 0; n < type.count; ++n) delete type.handlers[n];
        MemoryManager_Free(type.handlers);
        type = ObjectEventArray{};
    }
}

void CObject::Clear() {
    sprite = parentIndex = mask = -1;
    flags = kObjectFlagsAtStart;
    depth = 0;
    parent = nullptr;
    MemoryManager_Free(name);
    name = nullptr;
    physicsEnabled = physicsSensor = physicsAwake = physicsKinematic = false;
    physicsShape = physicsGroup = 0;
    physicsDensity = physicsRestitution = physicsLinearDamping = physicsAngularDamping = physicsFriction = 0;
    physicsPointCount = 0;
    MemoryManager_Free(physicsPoints);
    physicsPoints = nullptr;
    FreeEvents();
    ClearInstanceLists();
}

void CObject::SetName(const char* text) {
    MemoryManager_Free(name);
    name = nullptr;
    if (!text || !*text) return;
    const size_t n = std::strlen(text) + 1;
    name = static_cast<char*>(MemoryManager_Alloc(n, kModule, __LINE__, false));
    std::memcpy(name, text, n);
}

void CObject::TakeName(char* text) {
    MemoryManager_Free(name);
    name = text;
}

bool CObject::LoadFromChunk(const ChunkView& view, uint32_t entry) {
    Clear();
    auto refuse = [this] {
        Clear();
        return false;
    };
    ChunkCursor in(view, uint64_t(entry) + 4);  // the name offset is the table's to read
    uint32_t spriteWord = 0;
    bool visible = false, solid = false, persistent = false;
    if (!in.U32(&spriteWord) || !in.Bool(&visible) || !in.Bool(&solid) || !in.S32(&depth) || !in.Bool(&persistent) ||
        !in.S32(&parentIndex) || !in.S32(&mask)) {
        return refuse();
    }
    if ((spriteWord & kSpriteMarkerTest) == 0) {
        if (spriteWord & kSpriteMarker) ObjectSpriteMarker = true;
        spriteWord &= ~kSpriteMarker;
    }
    sprite = int32_t(spriteWord);
    flags = (flags & ~(kObjectFlagSolid | kObjectFlagVisible | kObjectFlagPersistent)) | (solid ? kObjectFlagSolid : 0) |
            (visible ? kObjectFlagVisible : 0) | (persistent ? kObjectFlagPersistent : 0);

    const uint8_t version = GameHeader.formatVersion;
    if (version > kPhysicsAboveVersion) {
        uint32_t points = 0;
        if (!in.Bool(&physicsEnabled) || !in.Bool(&physicsSensor) || !in.S32(&physicsShape) || !in.F32(&physicsDensity) ||
            !in.F32(&physicsRestitution) || !in.S32(&physicsGroup) || !in.F32(&physicsLinearDamping) ||
            !in.F32(&physicsAngularDamping) || !in.U32(&points)) {
            return refuse();
        }
        if (version >= kFrictionFromVersion) {
            if (!in.F32(&physicsFriction) || !in.Bool(&physicsAwake) || !in.Bool(&physicsKinematic)) return refuse();
        } else {
            physicsFriction = kDefaultFriction;
            physicsAwake = true;
            physicsKinematic = false;
        }
        const uint8_t* pointData = view.At(in.Here(), uint64_t(points) * 8);
        if (!pointData) return refuse();
        if (points > 0) {
            physicsPoints = static_cast<float*>(MemoryManager_Alloc(size_t(points) * 8, kModule, __LINE__, false));
            std::memcpy(physicsPoints, pointData, size_t(points) * 8);
        }
        physicsPointCount = int32_t(points);
        in.Skip(uint64_t(points) * 8);
    }

    // Only the first 15 event types are read, whatever count the entry stores.
    uint32_t typeCount = 0;
    if (!in.U32(&typeCount)) return refuse();
    const int32_t types = typeCount < uint32_t(kObjectEventTypeCount) ? int32_t(typeCount) : kObjectEventTypeCount;
    for (int32_t type = 0; type < types; ++type) {
        uint32_t list = 0, entries = 0;
        if (!in.U32(&list) || !view.ReadU32(list, &entries) || !view.Contains(uint64_t(list) + 4, uint64_t(entries) * 4)) {
            return refuse();
        }
        ObjectEventArray& handlers = events[type];
        for (uint32_t e = 0; e < entries; ++e) {
            uint32_t eventEntry = 0, number = 0;
            view.ReadU32(uint64_t(list) + 4 + 4 * uint64_t(e), &eventEntry);
            if (!view.ReadU32(eventEntry, &number)) return refuse();
            if (number >= EventNumberLimit(type)) {
                GameData_Refuse("OBJT: object %d has event %d number %u", index, type, number);
                return refuse();
            }
            if (int32_t(number) >= handlers.count) {
                handlers.handlers = static_cast<CEvent**>(
                    MemoryManager_Realloc(handlers.handlers, sizeof(CEvent*) * (number + 1), kModule, __LINE__));
                for (int32_t n = handlers.count; n <= int32_t(number); ++n) handlers.handlers[n] = nullptr;
                handlers.count = int32_t(number) + 1;
            }
            // A number listed twice loads into the same handler.
            CEvent*& handler = handlers.handlers[number];
            if (!handler) handler = new CEvent();
            if (!handler->LoadFromChunk(view, eventEntry)) return refuse();
        }
    }
    return true;
}

bool CObject::CompileEvents() {
    for (int32_t type = 0; type < kObjectEventTypeCount; ++type) {
        for (int32_t n = 0; n < events[type].count; ++n) {
            CEvent* handler = events[type].handlers[n];
            if (!handler) continue;
            EventContext.type = type;
            EventContext.number = n;
            if (!handler->Compile()) return false;
        }
    }
    return true;
}

CEvent* CObject::GetEvent(int32_t type, int32_t number) const {
    if (type < 0 || type >= kObjectEventTypeCount || number < 0) {
        Error_Fatal("Invalid event argument");
        return nullptr;
    }
    if (number >= events[type].count) return nullptr;
    CEvent* handler = events[type].handlers[number];
    return handler && handler->code ? handler : nullptr;
}

namespace {

// The next definition up a chain of parent indices; a deleted, negative or too high index ends it.
const CObject* ParentOf(const CObject* o) {
    return o->parentIndex < kObjectIndexLimit ? Object_FindByIndex(o->parentIndex) : nullptr;
}

constexpr int32_t kCollisionType = 4;

// The own or inherited handler, walking from `from` up; `found` follows the walk.
CEvent* FindUpChain(const CObject* from, int32_t type, int32_t number, int32_t* found) {
    int32_t steps = ChainLimit();
    for (const CObject* o = from; o && steps-- > 0; o = ParentOf(o)) {
        if (found) *found = o->index;
        if (CEvent* handler = o->GetEvent(type, number)) return handler;
    }
    return nullptr;
}

}  // namespace

CEvent* CObject::FindEventInherited(int32_t type, int32_t number, int32_t* found) const {
    int32_t where = index;
    CEvent* handler = FindUpChain(this, type, number, &where);
    // A Collision handler may name an ancestor of the other object instead of the object itself.
    if (!handler && type == kCollisionType) {
        const CObject* otherObject = Object_FindByIndex(number);
        int32_t steps = ChainLimit();
        for (const CObject* a = otherObject ? ParentOf(otherObject) : nullptr; a && !handler && steps-- > 0; a = ParentOf(a)) {
            where = index;
            handler = FindUpChain(this, kCollisionType, a->index, &where);
        }
    }
    if (found) *found = handler ? where : index;
    return handler;
}

bool CObject::HasEvent(int32_t type, int32_t number) const { return FindUpChain(this, type, number, nullptr) != nullptr; }

bool CObject::IsDescendantOf(int32_t objectIndex) const {
    // Each parent index counts before it is looked up: a deleted parent still has this child.
    int32_t steps = ChainLimit();
    for (const CObject* o = this; o && steps-- > 0; o = ParentOf(o)) {
        if (o->parentIndex == objectIndex) return objectIndex >= 0;
    }
    return false;
}

void CObject::SetParent(int32_t objectIndex) {
    ++Object_DefinitionChanges;
    parentIndex = objectIndex;
    if (objectIndex >= 0 && objectIndex < 1000000) parent = Object_FindByIndex(objectIndex);
}

void CObject::AddInstance(CInstance* instance) {
    instances.Append(instance);
    ObjectInstanceNode* own = instances.tail;
    int32_t steps = ChainLimit();
    for (CObject* o = this; o && steps-- > 0; o = o->parent) {
        o->allInstances.Append(instance);
        o->allInstances.tail->group = own;
    }
}

void CObject::RemoveInstance(CInstance* instance) {
    if (!instance) return;
    ObjectInstanceNode* own = FirstNodeOn(&instances, instance);
    if (!own) return;
    for (ObjectInstanceNode* n = instance->objectNodes; n;) {
        ObjectInstanceNode* next = n->sibling;
        if (n->group == own) n->owner->Unlink(n);
        n = next;
    }
    instances.Unlink(own);
}

void CObject::ClearInstanceLists() {
    instances.Clear();
    allInstances.Clear();
}

// ---- The table --------------------------------------------------------------------------------------

void Object_ResetTable() { Object_Free(); }

bool Object_Load(const uint8_t* data, uint32_t size, const uint8_t* /*base*/) {
    Object_ResetTable();
    const ChunkView view = GameData_ChunkView(data, size);

    uint32_t count = 0;
    const uint64_t at = view.DataOffset();
    if (size < 4 || !view.ReadU32(at, &count) || count > (size - 4) / 4) {
        GameData_Refuse("OBJT: %u entries do not fit the chunk of %u bytes", count, size);
        return false;
    }
    ++Object_DefinitionChanges;
    GrowTable(int32_t(count));
    for (uint32_t i = 0; i < count; ++i) Table.slots[i] = nullptr;
    Table.count = int32_t(count);

    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0, nameOffset = 0;
        view.ReadU32(at + 4 + 4 * uint64_t(i), &entry);
        if (entry == 0) continue;
        auto* object = new CObject(int32_t(i));
        Table.slots[i] = object;
        const char* name = nullptr;
        const bool read = view.ReadU32(entry, &nameOffset) && (nameOffset == 0 || (name = view.TextAt(nameOffset))) &&
                          object->LoadFromChunk(view, entry);
        if (!read) {
            GameData_Refuse("OBJT: entry %u does not fit the game data", i);
            Object_ResetTable();
            return false;
        }
        object->SetName(name);
    }
    Object_LinkParents();
    if (HasParentCycle()) {
        GameData_Refuse("OBJT: the parents of the objects form a cycle");
        Object_ResetTable();
        return false;
    }
    return true;
}

void Object_LinkParents() {
    ++Object_DefinitionChanges;
    ForEachInTableOrder([](CObject* o) {
        // Read unsigned, so -1 and every negative index are passed over.
        const uint32_t p = uint32_t(o->parentIndex);
        if (p < uint32_t(kObjectIndexLimit)) {
            if (CObject* parent = Object_FindByIndex(int32_t(p))) o->parent = parent;
        }
    });
}

bool Object_Prepare() {
    DebugConsole->Output("Preparing %d objects:\n", Table.count);
    bool ok = true;
    ForEachInTableOrder([&ok](CObject* o) {
        if (!ok) return;
        DebugConsole->Output("\tObjects %d: %s\n", o->index, o->name ? o->name : "");
        EventContext.objectIndex = o->index;
        ok = o->CompileEvents();
    });
    if (!ok) return false;
    Object_LinkParents();
    return true;
}

int32_t Object_Count() { return Table.count; }

CObject* Object_FindByIndex(int32_t index) {
    return index >= 0 && index < Table.count && Table.slots ? Table.slots[index] : nullptr;
}

bool Object_Exists(int32_t index) { return Object_FindByIndex(index) != nullptr; }

int32_t Object_Find(const char* name) {
    int32_t found = -1;
    if (!name) return found;
    ForEachInTableOrder([&](CObject* o) {
        if (found < 0 && o->name && std::strcmp(o->name, name) == 0) found = o->index;
    });
    return found;
}

int32_t Object_Add() {
    ++Object_DefinitionChanges;
    const int32_t index = Table.count;
    GrowTable(index + 1);
    auto* object = new CObject(index);
    char text[32];
    std::snprintf(text, sizeof text, "__newobject%d", index);
    object->SetName(text);
    Table.slots[index] = object;
    Table.count = index + 1;
    return index;
}

namespace {

// Definitions deleted while code ran: the running code may be one of their events, so they are
// freed once the outermost run has ended.
std::vector<CObject*> RetiredObjects;

void FreeRetiredObjects() {
    std::vector<CObject*> retired;
    retired.swap(RetiredObjects);
    for (CObject* object : retired) delete object;
}

}  // namespace

bool Object_Delete(int32_t index) {
    CObject* object = Object_FindByIndex(index);
    if (!object) return true;
    ++Object_DefinitionChanges;
    DetachReferrers(object);
    Table.slots[index] = nullptr;
    if (Code_RunDepth == 0) {
        delete object;
        return true;
    }
    RetiredObjects.push_back(object);
    Code_AfterOutermostRun = FreeRetiredObjects;
    return true;
}

void Object_LeaveInstanceLists(CInstance* instance) {
    while (ObjectInstanceNode* n = instance->objectNodes) n->owner->Unlink(n);
}

void Object_InstanceRestored(CInstance* instance) {
    for (ObjectInstanceNode* n = instance->objectNodes; n; n = n->sibling) {
        if (n->owner->gathered && !n->owner->HoldsSlot(n)) ForgetSlots(*n->owner);
    }
}

void Object_ClearInstanceLists() {
    ForEachInTableOrder([](CObject* o) { o->ClearInstanceLists(); });
}

void Object_Free() {
    ++Object_DefinitionChanges;
    FreeRetiredObjects();
    if (Table.count > 0) ForgetDefinitionInInstances(nullptr);
    EventLists_Free();
    for (int32_t i = 0; i < Table.count; ++i) delete Table.slots[i];
    MemoryManager_Free(Table.slots);
    Table = {nullptr, 0, 0};
}

