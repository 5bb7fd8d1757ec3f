// core/variable_names.cpp: the built-in variable table and the global, instance, flat and local variable names.
#include "core/variable_names.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "core/code_locals.h"
#include "core/engine_globals.h"
#include "core/hash_map.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/script.h"
#include "core/vm_running.h"
#include "host/system/system.h"

// Translates between variable names and integer ids for loading, name lookup and display. Built-in
// variables sit in a fixed table whose index is the id, with a hash map from name to index. User
// names live in separate spaces: the global array, the instance array with its name-to-slot map,
// the flat list, and a table of locals per code entry. Each space numbers from 100000, so the same
// id can mean different names and a scope must pick the space. Variable_InitNameTables has to run
// before a game's names are defined, because it discards the global and instance names stored
// until then.
int32_t BuiltinVariable_FirstGlobal = 0;
int32_t GlobalVariableCount = 0;
int32_t InstanceVariableCount = 0;
int32_t LocalVariableCount = 0;

// Plain records: no destructor runs before the engine-global exit routine that frees their names.
BuiltinVariableRecord BuiltinVariables[kMaxBuiltinVariables];
// Also the index the next registration takes; records at or above it count as unregistered for
// every lookup.
int32_t BuiltinVariableCount = 0;

namespace {

constexpr const char* kUnknownVariable = "<unknown variable>";
constexpr const char* kUnknownBuiltinVariable = "<unknown built-in variable>";
constexpr int32_t kNameMapFirstCapacity = 128;
constexpr int32_t kNameArrayFirstCapacity = 8;
constexpr int32_t kNameArrayGrowStep = 8;
// A name added while the game runs takes slot 2 or a later one, as it always has: the order in
// which an object's properties are listed follows its map, which follows the slots.
constexpr int32_t kFirstAddedSlot = 2;
// Scopes of the bytecode that name instance variables too.
constexpr int32_t kScopeCodeInstanceA = -9;
constexpr int32_t kScopeCodeInstanceB = -11;
constexpr int32_t kScopeCodeLocalB = -12;

using NameMap = OpenHashMap_String<int32_t>;

// Plain pointers and counts only: nothing here has a destructor that could run before the
// engine-global exit routine that frees it.
NameMap* BuiltinNameMap = nullptr;  // keys are the records' own names

// Finds an instance slot by name. It can know names that InstanceVariableNames lacks, since
// Variable_DefineName maps an index even when the array has no room for it.
NameMap* NameSlotMap = nullptr;  // owns its keys
// Raised when an existing name moves to another slot, when a built-in is registered, and when
// tables are reset or freed. Adding a new name leaves it alone, since no earlier name changes its
// slot. It may wrap, so compare for inequality, not order.
uint32_t NamesGeneration = 0;

// Append-only, with position i giving id 100000 + i. Variable_InitNameTables leaves the list
// alone, so these ids outlast a change of game data; Variable_FreeNameArrays empties it.
char** FlatNames = nullptr;
int32_t FlatCount = 0;
int32_t FlatCapacity = 0;

// The count covers just the names already copied, so an entry whose reading stopped halfway can
// still be searched and freed.
struct CodeLocals {
    char* codeName;
    int32_t count;
    char** names;  // position p has id 100000 + p
};
CodeLocals* LocalsTable = nullptr;
int32_t LocalsCount = 0;

char* CopyText(const char* text) {
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager_Alloc(n, "Code_Variable", __LINE__, false));
    std::memcpy(copy, text, n);
    return copy;
}

// Texts that other code placed in the name arrays (a literal, game data) are not ours to free.
void FreeOwnedText(char* text) {
    if (text && (MemoryManager_FindPool(text) || MemoryManager_IsBlock(text))) MemoryManager_Free(text);
}

// Clears the pointers but not the array's length; callers drop the storage afterwards with
// SetCapacity(0).
void FreeNameTexts(cARRAY_CLASS<char, ListForm>& names) {
    for (int32_t i = 0; i < names.used; ++i) {
        FreeOwnedText(names.storage[i]);
        names.storage[i] = nullptr;
    }
}

// Pass ownsKeys as false for the built-in map, whose keys belong to the records; true there would
// free each name twice. The pointer is taken by reference and nulled, so the next use builds a
// fresh map.
void FreeNameMap(NameMap*& map, bool ownsKeys) {
    if (!map) return;
    if (ownsKeys) {
        const char* key;
        int32_t cursor = -1;
        while (map->Next(&cursor, &key)) MemoryManager_Free(const_cast<char*>(key));
    }
    delete map;
    map = nullptr;
}

NameMap& EnsureNameSlotMap() {
    if (!NameSlotMap) {
        NameSlotMap = new NameMap();
        NameSlotMap->Init(kNameMapFirstCapacity);
    }
    return *NameSlotMap;
}

// Enters the name with that slot; an existing entry keeps its key and takes the slot.
void MapName(const char* name, int32_t slot) {
    // Moving a name from slot 5 to 7 raises the generation, while mapping it to 5 again changes
    // nothing.
    NameMap& map = EnsureNameSlotMap();
    if (int32_t* existing = map.Find(name)) {
        if (*existing != slot) ++NamesGeneration;
        *existing = slot;
    } else {
        map.Insert(CopyText(name), slot);
    }
}

// Stores a copy at the position, freeing the copy it replaces.
void StoreName(cARRAY_CLASS<char, ListForm>& names, int32_t index, const char* name) {
    // The old text goes before the new one is copied, so the name passed in must not be the text
    // stored at this index.
    FreeOwnedText(names.Get(index));
    names.Set(index, CopyText(name));
}

void FreeLocalsTable() {
    for (int32_t i = 0; i < LocalsCount; ++i) {
        CodeLocals& e = LocalsTable[i];
        for (int32_t p = 0; p < e.count; ++p) MemoryManager_Free(e.names[p]);
        MemoryManager_Free(e.names);
        MemoryManager_Free(e.codeName);
    }
    MemoryManager_Free(LocalsTable);
    LocalsTable = nullptr;
    LocalsCount = 0;
}

const CodeLocals* FindCodeLocals(const char* codeName) {
    if (!codeName) return nullptr;
    for (int32_t i = 0; i < LocalsCount; ++i) {
        if (std::strcmp(LocalsTable[i].codeName, codeName) == 0) return &LocalsTable[i];
    }
    return nullptr;
}

const char* LocalName(const char* codeName, int32_t slot) {
    const CodeLocals* locals = FindCodeLocals(codeName);
    // With script objects on, a script's locals may be listed under a prefixed code name:
    // "scr_move" is tried as it stands, then as "quill_Script_scr_move". The retry is made only
    // for names that Script_IndexOf knows.
    if (!locals && ScriptObjectsEnabled && codeName && Script_IndexOf(codeName) >= 0) {
        locals = FindCodeLocals((std::string("quill_Script_") + codeName).c_str());
    }
    // A negative slot cannot arrive here, because Variable_GetName sends ids below 100000 to the
    // built-in table.
    if (!locals || slot >= locals->count) return kUnknownVariable;
    return locals->names[slot];
}

const char* InstanceName(int32_t slot) {
    if (const char* name = InstanceVariableNames.Get(slot); name && slot < InstanceVariableNames.used) return name;
    // A slot missing from the array may still be in the map, so the map is searched backwards by
    // value. This walks the whole entry array, unlike a lookup by name.
    if (!NameSlotMap || !NameSlotMap->entries) return kUnknownVariable;
    // The newest entries sit towards the end of the entry array.
    for (int32_t i = NameSlotMap->capacity - 1; i >= 0; --i) {
        const NameMap::Entry& e = NameSlotMap->entries[i];
        // A hash of 0 marks an empty entry, whose key and value must not be read.
        if (e.hash != 0 && e.value == slot) return e.key;
    }
    return kUnknownVariable;
}

uint32_t ReadU32(const uint8_t* p) {
    uint32_t v;
    // Copied byte by byte because section offsets need not be 4-byte aligned; the value is read in
    // the machine's byte order.
    std::memcpy(&v, p, 4);
    return v;
}

// A NUL-terminated text at a container offset, or null when it does not end inside the container.
const char* ContainerText(const uint8_t* container, size_t containerSize, uint32_t offset) {
    // Must come before the search: it keeps containerSize - offset at 1 or more, where a larger
    // offset would wrap to a huge length.
    if (offset >= containerSize) return nullptr;
    const char* text = reinterpret_cast<const char*>(container + offset);
    return std::memchr(text, 0, containerSize - offset) ? text : nullptr;
}

}  // namespace

// ---- Built-in variables ---------------------------------------------------------------------------

void BuiltinVariable_SetFloatField(int32_t index, float CInstance::* field, BuiltinFloatStore store) {
    // Ignores the -1 that BuiltinVariable_Register returns for a full table.
    if (index < 0 || index >= BuiltinVariableCount) return;
    BuiltinVariables[index].floatField = field;
    // A store is kept only along with a field, so a non-null floatStore implies a non-null
    // floatField.
    BuiltinVariables[index].floatStore = field ? store : nullptr;
}

int32_t BuiltinVariable_Register(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter) {
    if (BuiltinVariableCount == kMaxBuiltinVariables) {
        System_ShowMessageBox(GameHeader_DisplayName(), "INTERNAL ERROR: Adding too many variables");
        return -1;
    }
    const int32_t index = BuiltinVariableCount;
    BuiltinVariableRecord& r = BuiltinVariables[index];
    MemoryManager_Free(r.name);
    r.name = CopyText(name);
    r.getter = getter;
    r.setter = setter;
    r.settable = setter ? 1 : 0;
    r.linked = 0;
    // Registration clears both float entries, so BuiltinVariable_SetFloatField has to be called
    // after it.
    r.floatField = nullptr;
    r.floatStore = nullptr;
    ++NamesGeneration;
    if (!BuiltinNameMap) {
        BuiltinNameMap = new NameMap();
        BuiltinNameMap->Init(kNameMapFirstCapacity);
    }
    // If "x" is registered at 3 and again at 40, both records remain readable by index but lookup
    // gives 40. The map's key is still the text of record 3, so that name must live as long as the
    // map.
    if (int32_t* existing = BuiltinNameMap->Find(r.name)) {
        *existing = index;  // the same name again: the later record answers
    } else {
        BuiltinNameMap->Insert(r.name, index);
    }
    ++BuiltinVariableCount;
    return index;
}

int32_t BuiltinVariable_Find(const char* name) {
    if (!name || !BuiltinNameMap) return -1;
    const int32_t* index = BuiltinNameMap->Find(name);
    return index && *index < BuiltinVariableCount ? *index : -1;
}

int32_t BuiltinVariable_Link(const char* name) {
    // The mark is set here and not in BuiltinVariable_Find, so a plain lookup does not make a
    // variable count as named by the game.
    const int32_t index = BuiltinVariable_Find(name);
    if (index >= 0) BuiltinVariables[index].linked = 1;
    return index;
}

bool BuiltinVariable_IsLinked(int32_t index) {
    return index >= 0 && index < BuiltinVariableCount && BuiltinVariables[index].linked != 0;
}

void BuiltinVariable_ClearLinks() {
    for (int32_t i = 0; i < BuiltinVariableCount; ++i) BuiltinVariables[i].linked = 0;
}

const char* BuiltinVariable_GetName(int32_t index) {
    if (index < 0 || index >= BuiltinVariableCount) return kUnknownBuiltinVariable;
    return BuiltinVariables[index].name;
}


int32_t BuiltinVariable_Count() { return BuiltinVariableCount; }

uint32_t Variable_NamesGeneration() { return NamesGeneration; }

void BuiltinVariable_FreeAll() {
    // The map's keys are the records' names: it goes before them, so no lookup meets a freed text.
    FreeNameMap(BuiltinNameMap, false);
    // Sweeps the whole table, not just the registered part, and leaves each name null for the next
    // registration to free harmlessly.
    for (BuiltinVariableRecord& r : BuiltinVariables) {
        MemoryManager_Free(r.name);
        r = BuiltinVariableRecord{};
    }
    BuiltinVariableCount = 0;
    VariableSlotFlags.Free();
    ++NamesGeneration;
}

// ---- User variable names --------------------------------------------------------------------------

void Variable_InitNameTables(int32_t globalCount, int32_t instanceCount) {
    GlobalVariableCount = globalCount > 0 ? globalCount : 0;
    InstanceVariableCount = instanceCount > 0 ? instanceCount : 0;
    LocalVariableCount = 0;
    for (auto [names, count] : {std::pair{&GlobalVariableNames, GlobalVariableCount},
                                std::pair{&InstanceVariableNames, InstanceVariableCount}}) {
        // The texts go first, since the storage dropped next holds the pointers to them.
        FreeNameTexts(*names);
        names->SetCapacity(0);
        names->growStep = kNameArrayGrowStep;
        names->SetCapacity(count);
    }
    // The slot map is replaced together with the arrays so that no name resolves to a slot of the
    // previous game data. Code locals and the flat list are not touched here.
    FreeNameMap(NameSlotMap, true);
    EnsureNameSlotMap();
    ++NamesGeneration;
}

int32_t Variable_DefineName(const char* name, int32_t scope, int32_t index) {
    // The index is ignored for an open scope. Globals win over instance names and those over
    // built-ins; a global in slot 4 gives 100004, and a name found nowhere gives -1.
    if (scope == kVariableScopeOpen) {
        if (int32_t g = Variable_FindGlobalName(name); g >= 0) return g + kUserVariableIdBase;
        if (int32_t s = Variable_FindNameSlot(name); s >= 0) return s + kUserVariableIdBase;
        return BuiltinVariable_Link(name);
    }
    // Positions outside the room the counts gave have nowhere to go: the id is given, nothing is
    // stored (game data cannot make the arrays grow without bound).
    if (name && index >= 0) {
        if (scope == kVariableScopeGlobal) {
            if (index < GlobalVariableNames.capacity) StoreName(GlobalVariableNames, index, name);
        } else if (scope == kVariableScopeInstance) {
            if (index < InstanceVariableNames.capacity) StoreName(InstanceVariableNames, index, name);
            // Done even when the array had no room: with capacity 10, index 12 is not stored in
            // the array, yet the name still resolves to slot 12.
            MapName(name, index);
        }
    }
    return index + kUserVariableIdBase;
}

int32_t Variable_FindGlobalName(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < GlobalVariableNames.used; ++i) {
        // Slots can be empty, so null entries are skipped.
        const char* g = GlobalVariableNames.storage[i];
        if (g && std::strcmp(g, name) == 0) return i;
    }
    return -1;
}

int32_t Variable_FindNameSlot(const char* name) {
    if (!name || !NameSlotMap) return -1;
    const int32_t* slot = NameSlotMap->Find(name);
    return slot ? *slot : -1;
}

int32_t Variable_FindSlot(const VxObjectBase* object, const char* name) {
    if (object && object == GlobalScriptObject && !ScriptObjectsEnabled) return Variable_FindGlobalName(name);
    return Variable_FindNameSlot(name);
}

int32_t Variable_FindOrAddSlot(const VxObjectBase* object, const char* name) {
    if (!name) return -1;
    if (object && object == GlobalScriptObject && !ScriptObjectsEnabled) {
        const int32_t g = Variable_FindGlobalName(name);
        return g >= 0 ? g : GlobalVariableNames.Add(CopyText(name));
    }
    if (const int32_t s = Variable_FindNameSlot(name); s >= 0) return s;
    // Takes the first empty slot from 2 upwards, otherwise the end of the array. An empty array
    // gives 2; five used slots with a gap at 3 give 3, and with no gap give 5.
    int32_t slot = std::max(InstanceVariableNames.used, kFirstAddedSlot);
    for (int32_t i = kFirstAddedSlot; i < InstanceVariableNames.used; ++i) {
        if (!InstanceVariableNames.Get(i)) {
            slot = i;
            break;
        }
    }
    // The array and the map each get their own copy of the name, because each frees its texts
    // separately.
    InstanceVariableNames.Set(slot, CopyText(name));
    MapName(name, slot);
    return slot;
}

int32_t Variable_FindOrAddName(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < FlatCount; ++i) {
        if (std::strcmp(FlatNames[i], name) == 0) return i + kUserVariableIdBase;
    }
    if (FlatCount == FlatCapacity) {
        // Room grows 0, 64, 128 and so on.
        FlatCapacity = FlatCapacity ? FlatCapacity * 2 : 64;
        FlatNames = static_cast<char**>(
            MemoryManager_Realloc(FlatNames, sizeof(char*) * size_t(FlatCapacity), "Code_Variable", __LINE__));
    }
    FlatNames[FlatCount] = CopyText(name);
    // Returns the position before the increment, so the first name added gets 100000.
    return FlatCount++ + kUserVariableIdBase;
}

int32_t Variable_FindIndex(const char* name) {
    const int32_t builtin = BuiltinVariable_Link(name);
    return builtin >= 0 ? builtin : Variable_FindOrAddName(name);
}

const char* Variable_GetName(const char* codeName, int32_t scope, int32_t id) {
    // Negative ids and those between the built-in table and 100000 also end here, and come back as
    // the unknown built-in text.
    if (id < kUserVariableIdBase) return BuiltinVariable_GetName(id);
    const int32_t slot = id - kUserVariableIdBase;
    // The older bytecode format has one name space: its ids are positions in the flat name list.
    if (!NewerBytecodeFormat) return slot < FlatCount ? FlatNames[slot] : kUnknownVariable;
    if (scope == kVariableScopeGlobal) {
        const char* name = slot < GlobalVariableNames.used ? GlobalVariableNames.Get(slot) : nullptr;
        return name ? name : kUnknownVariable;
    }
    if (scope == kVariableScopeLocal || scope == kScopeCodeLocalB) return LocalName(codeName, slot);
    // A scope value above 100000 is answered from the instance names as well.
    if (scope == kVariableScopeInstance || scope == kScopeCodeInstanceA || scope == kScopeCodeInstanceB ||
        scope > kUserVariableIdBase)
        return InstanceName(slot);
    return kUnknownVariable;
}

bool Variable_CodeLocalsAt(int32_t i, const char** codeName, int32_t* count, const char* const** names) {
    // Stepping i from 0 until false lists the whole table. The pointers handed out belong to the
    // table and last until it is read again or freed; on false the outputs are left unwritten.
    if (i < 0 || i >= LocalsCount) return false;
    *codeName = LocalsTable[i].codeName;
    *count = LocalsTable[i].count;
    *names = LocalsTable[i].names;
    return true;
}

int32_t Variable_ResolveName(const char* name, int32_t kind) {
    if (!name) return -1;
    // Built-ins are tried first whatever the kind, and without linking them. For kind 3 the order
    // is then instance, global, local, and the first match wins.
    if (const int32_t b = BuiltinVariable_Find(name); b >= 0) return b;
    if (kind == 3 || kind == 1) {
        if (const int32_t s = Variable_FindNameSlot(name); s >= 0) return s + kUserVariableIdBase;
    }
    if (kind == 3 || kind == 0) {
        if (const int32_t g = Variable_FindGlobalName(name); g >= 0) return g + kUserVariableIdBase;
    }
    VMRunningInfo info;
    // Locals depend on the code that is running, so without running code none can match.
    if ((kind == 3 || kind == 2) && VM_GetRunningInfo(&info)) {
        if (const CodeLocals* locals = FindCodeLocals(info.codeName)) {
            for (int32_t p = 0; p < locals->count; ++p) {
                if (std::strcmp(locals->names[p], name) == 0) return p + kUserVariableIdBase;
            }
        }
    }
    return -1;
}

bool Variable_ReadCodeLocals(const uint8_t* section, size_t sectionSize, const uint8_t* container,
                             size_t containerSize) {
    // Dropped before any check, so a failed read leaves no entries from earlier data behind.
    FreeLocalsTable();
    if (!section || sectionSize < 4) return false;
    const uint8_t* p = section + 4;
    const uint8_t* end = section + sectionSize;
    // Every entry takes 8 bytes at least: the count read is cut to what the section can hold.
    const uint32_t entries = ReadU32(section);
    // Dividing the space avoids the overflow that multiplying the count could cause. A 20-byte
    // section has 16 bytes after the count, so it may claim two entries at most.
    if (entries > size_t(end - p) / 8) return false;
    LocalsTable = static_cast<CodeLocals*>(
        MemoryManager_Alloc(sizeof(CodeLocals) * (entries ? entries : 1), "Code_Variable", __LINE__, true));
    for (uint32_t i = 0; i < entries; ++i) {
        // Checked again for each entry, since the locals of earlier entries have used up part of
        // the space.
        if (size_t(end - p) < 8) return false;
        const uint32_t count = ReadU32(p);
        const char* codeName = ContainerText(container, containerSize, ReadU32(p + 4));
        p += 8;
        // Bounds the count before it sizes an allocation: with 24 bytes left, at most 3 locals are
        // accepted.
        if (!codeName || count > size_t(end - p) / 8) return false;
        CodeLocals& e = LocalsTable[LocalsCount];
        e.names = static_cast<char**>(
            MemoryManager_Alloc(sizeof(char*) * (count ? count : 1), "Code_Variable", __LINE__, true));
        e.codeName = CopyText(codeName);
        // Counted before its locals are read, so that if one of them fails, FreeLocalsTable still
        // reaches this entry and the names copied so far.
        ++LocalsCount;
        for (uint32_t n = 0; n < count; ++n, p += 8) {
            // The local index stored at p is not used; a local's id follows from its position in
            // the list.
            const char* local = ContainerText(container, containerSize, ReadU32(p + 4));
            if (!local) return false;
            e.names[e.count++] = CopyText(local);
        }
    }
    return true;
}

void Variable_InitSlotKinds() {
    VariableSlotFlags.Free();
    VariableSlotFlags.SetLength(kVariableSlotKindCount);
}

uint8_t Variable_GetSlotKind(int32_t id) {
    // Widened to 64 bits because subtracting 100000 from a very negative id would overflow 32
    // bits.
    const int64_t slot = int64_t(id) - kUserVariableIdBase;
    return slot >= 0 && slot < VariableSlotFlags.length ? VariableSlotFlags.storage[slot] : 0;
}

void Variable_Finish() {}

void Variable_CreateNameArrays() {
    for (cARRAY_CLASS<char, ListForm>* names : {&GlobalVariableNames, &InstanceVariableNames}) {
        names->growStep = kNameArrayGrowStep;
        // A small starting size; Variable_InitNameTables replaces it with the game data's counts.
        names->SetCapacity(kNameArrayFirstCapacity);
    }
}

void Variable_FreeNameArrays() {
    for (cARRAY_CLASS<char, ListForm>* names : {&GlobalVariableNames, &InstanceVariableNames}) {
        FreeNameTexts(*names);
        names->SetCapacity(0);
    }
    FreeNameMap(NameSlotMap, true);
    for (int32_t i = 0; i < FlatCount; ++i) MemoryManager_Free(FlatNames[i]);
    MemoryManager_Free(FlatNames);
    FlatNames = nullptr;
    FlatCount = 0;
    // Reset along with the pointer, so that a name added later allocates a new block instead of
    // writing through null.
    FlatCapacity = 0;
    FreeLocalsTable();
    ++NamesGeneration;
}
