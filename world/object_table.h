// world/object_table.h: CObject, the object definition instances are made from, and the process-wide table of definitions by object index.
#pragma once

#include <cstdint>

class CEvent;
class CInstance;
struct ChunkView;

constexpr int32_t kObjectEventTypeCount = 15;

// `CObject::flags`.
constexpr uint32_t kObjectFlagSolid = 0x1;
constexpr uint32_t kObjectFlagVisible = 0x2;
constexpr uint32_t kObjectFlagPersistent = 0x4;
constexpr uint32_t kObjectFlagCollisions = 0x10;  // the instances enter the collision tree
constexpr uint32_t kObjectFlagsAtStart = kObjectFlagVisible | kObjectFlagCollisions;

// Parent indices at or above this are never linked: ids above it name instances.
constexpr int32_t kObjectIndexLimit = 100000;

struct ObjectInstanceList;

struct alignas(64) ObjectInstanceNode {
    ObjectInstanceNode* next;
    ObjectInstanceNode* previous;
    CInstance* instance;  // not owned
    // The list that holds the node, and the instance's next node on any list (its chain starts at
    // the instance's `objectNodes`, newest first), so the instance leaves a list without searching
    // it. `group`: on an ancestor's `allInstances`, the `instances` node of the AddInstance that
    // made it (null once that node is gone); null on `instances` itself.
    ObjectInstanceList* owner;
    ObjectInstanceNode* sibling;
    ObjectInstanceNode* group;
    // On a gathered list whose slots are kept: where its entry was put last. The with-collection
    // drops the entries of destroyed instances without writing to their nodes, so the entry is the
    // node's only while it names the node (ObjectInstanceList::HoldsSlot).
    int32_t slot;
};

// Nodes are appended at the tail and come from a pool of nodes; the list owns its nodes only.
struct ObjectInstanceList {
    ObjectInstanceNode* head = nullptr;
    ObjectInstanceNode* tail = nullptr;
    int32_t count = 0;
    // Set when an instance was appended while the list held it already; cleared only when the list
    // empties. While it is clear no instance is on the list twice.
    bool mayRepeat = false;
    // A list of an object and its descendants, which with-statements walk: its nodes come from a
    // pool of their own, and it keeps its nodes' instances in an array in list order too, so that a
    // walk reads one entry after another and loads the instances side by side, not node by node.
    bool gathered = false;
    // The array, gathered lists only: `slotCount` entries used, `slotted` of them holding a node.
    // A node that leaves empties its entry; the with-collection drops the entries of destroyed
    // instances (destroyed stays destroyed until the sweep unlinks them) and closes the gaps it
    // meets. Stale: the entries say nothing, and the next walk fills them again from the nodes.
    bool slotsStale = false;
    // Memory-manager arrays of slotCapacity, an entry's instance and node at the same index: a walk
    // that takes entries unread reads their instances alone. The node is null in an entry whose
    // node left.
    CInstance** slotInstances = nullptr;
    ObjectInstanceNode** slotNodes = nullptr;
    int32_t slotCount = 0;
    int32_t slotCapacity = 0;
    int32_t slotted = 0;
    // The first `liveSlots` entries each held a live instance when a walk last read them, with
    // InstanceFieldChanges at `liveEpoch`: while it stays there (no instance was destroyed,
    // deactivated or brought back since) and no entry of them leaves, a walk takes them unread.
    int32_t liveSlots = 0;
    uint64_t liveEpoch = 0;

    void Append(CInstance* instance);
    // Removes the first node naming the instance; a missing one is ignored.
    void Remove(CInstance* instance);
    // Takes the node, one of this list's, off the list and off its instance's chain, and frees it.
    void Unlink(ObjectInstanceNode* node);
    void Clear();
    // Fills the slots of a stale gathered list from its nodes; false, leaving it stale, when the
    // array cannot be had.
    bool RefillSlots();
    // The node, one of this list's, has its entry in the kept slots.
    bool HoldsSlot(const ObjectInstanceNode* node) const {
        return !slotsStale && node->slot >= 0 && node->slot < slotCount && slotNodes[node->slot] == node;
    }
};

// Handlers of one event type, indexed by event number; null where the object has none.
struct ObjectEventArray {
    int32_t count = 0;
    CEvent** handlers = nullptr;  // owned, as are the handlers
};

class CObject {
public:
    // An empty definition: flags 0x12, sprite, parent and mask -1, depth 0, no name, no events.
    explicit CObject(int32_t objectIndex);
    // Frees the name, every handler and the nodes of both instance lists.
    ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // Back to the empty definition (the index stays).
    void Clear();
    // Fills every field after the entry's name offset from an OBJT entry at a container offset.
    // False, leaving the definition empty, when a field, point list, event list or handler lies
    // outside the container or an event number is past what its type can hold.
    bool LoadFromChunk(const ChunkView& view, uint32_t entry);
    // An owned copy of the text; nothing is stored for null or "".
    void SetName(const char* text);
    // Takes a memory-manager text as the name, without copying.
    void TakeName(char* text);
    // Compiles every handler with the event context naming it; false at the first failure.
    bool CompileEvents();
    // This definition's own handler (no inheritance), or null; a type above 14 or a negative number
    // is the fatal error "Invalid event argument".
    CEvent* GetEvent(int32_t type, int32_t number) const;
    // The handler of this definition or of the nearest ancestor that has one (walking parent
    // indices while they name definitions); for a Collision with an existing other object, failing
    // that, a handler for one of the other object's ancestors, nearest first. `found`, when given,
    // receives the index of the definition the handler was found on.
    CEvent* FindEventInherited(int32_t type, int32_t number, int32_t* found = nullptr) const;
    // This definition or an ancestor has a handler with code (no Collision ancestor search).
    bool HasEvent(int32_t type, int32_t number) const;
    // The index is the parent's, the grandparent's, ...; the definition itself does not count.
    bool IsDescendantOf(int32_t objectIndex) const;
    // Stores the index; for 0 <= index < 1,000,000 the pointer becomes that definition (null when
    // none), otherwise the pointer keeps its value.
    void SetParent(int32_t objectIndex);

    // The instance goes on `instances`, then on `allInstances` of this definition and each ancestor.
    void AddInstance(CInstance* instance);
    // Undoes the first AddInstance of the instance that `instances` still holds: that node and the
    // `allInstances` nodes it made, on the lists they were put on (a parent change since then
    // does not move them).
    void RemoveInstance(CInstance* instance);
    // Frees the nodes of both lists; the instances are untouched.
    void ClearInstanceLists();

    uint32_t flags = kObjectFlagsAtStart;
    int32_t sprite = -1;
    int32_t depth = 0;
    int32_t parentIndex = -1;
    int32_t mask = -1;
    char* name = nullptr;  // owned memory-manager text, null for none
    int32_t index;
    bool physicsEnabled = false;
    bool physicsSensor = false;
    bool physicsAwake = false;
    bool physicsKinematic = false;
    int32_t physicsShape = 0;  // 0 circle, 1 box, 2 polygon
    int32_t physicsGroup = 0;
    float physicsDensity = 0;
    float physicsRestitution = 0;
    float physicsLinearDamping = 0;
    float physicsAngularDamping = 0;
    float physicsFriction = 0;
    int32_t physicsPointCount = 0;
    float* physicsPoints = nullptr;  // owned: physicsPointCount (x, y) pairs
    CObject* parent = nullptr;       // not owned; linked from parentIndex after loading
    ObjectEventArray events[kObjectEventTypeCount];
    ObjectInstanceList instances;     // the object's own instances
    ObjectInstanceList allInstances{.gathered = true};  // its own and its descendants' instances

private:
    void FreeEvents();
};

// Set when a sprite word of the OBJT chunk carries the marker bit; the debug overlay shows it.
extern bool ObjectSpriteMarker;

// A new empty table (an earlier one is freed as by Object_Free); the object count becomes 0.
void Object_ResetTable();
// The OBJT reader: the table is reset, then filled. False, with the table left empty and the game
// data refused (GameData_Refuse), when an entry does not fit the container or the parents form a
// cycle.
bool Object_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
// Gives each definition whose parent index (below 100,000) names a definition that definition's
// pointer; every other parent pointer keeps its value.
void Object_LinkParents();
// The Prepare step: logs and compiles every definition, then links the parents again.
bool Object_Prepare();

// Raised whenever a definition is made, loaded, deleted or freed, or a parent changes: what was
// found by walking definitions and their parents while it is unchanged would be found again.
extern uint64_t Object_DefinitionChanges;

// Object indices handed out so far (entries of the chunk, empty ones included, plus additions);
// an index below it may still have no definition.
int32_t Object_Count();
bool Object_Exists(int32_t index);
// Null for a negative index, an index without a definition, or no table.
CObject* Object_FindByIndex(int32_t index);
// The first definition in table order with exactly that name, or -1. Table order: by index modulo
// 512, then by index.
int32_t Object_Find(const char* name);
// A new definition named "__newobject<index>" at the next index; returns the index.
int32_t Object_Add();
// Frees the definition of that index, if any; the index is never handed out again. True.
// Nothing is left pointing at it: child definitions lose their parent pointer (their parent index
// stays, naming no definition), live instances their definition pointer, and the instances of it
// and of its descendants leave the instance lists of its ancestors.
bool Object_Delete(int32_t index);
// Empties both instance lists of every definition.
void Object_ClearInstanceLists();
// Takes the instance off every definition's lists that hold it.
void Object_LeaveInstanceLists(CInstance* instance);
// The instance was destroyed and is no longer: the gathered lists that dropped it take it back.
void Object_InstanceRestored(CInstance* instance);
// Shutdown: every definition is freed and the table is gone; instances lose their definition pointer.
void Object_Free();

// Rebuilds the per-event object lists and then the collision pairs (world/event_lists.h); run at
// game start and whenever parents or handlers change.
void Object_RebuildEventLists();
