// library/ds/ds_map.cpp: CDS_Map: buckets in a fixed iteration order, the hash index beside them, and the map routines other modules call.
#include "library/ds/ds_map.h"

#include <algorithm>
#include <cstring>

#include "core/memory_manager.h"
#include "core/mutex.h"
#include "library/ds/ds_tables.h"
#include "library/value_compare.h"

namespace {

constexpr const char* kTag = "Hash";
constexpr int32_t kFirstIndexSlots = 16;
constexpr int32_t kFirstBlockEntries = 4;
constexpr int32_t kMostBlockEntries = 1024;

// Maps of up to this many buckets go without a bucket array of their own (they point at one shared
// empty array, never written) until they hold kListedEntries, and without a hash index until then
// (a look-up walks the list): a decoded document makes many small maps, and a zero-filled array
// of each kind for each cost more than the decoding.
constexpr int32_t kSharedBuckets = 256;
constexpr int32_t kListedEntries = 16;
CDS_Map::Bucket EmptyBuckets[kSharedBuckets];

// Equality of two keys: only strings (and equal texts hash alike) may skip the walk.
bool IsString(const RValue* key) { return key->Kind() == kKindString; }

// A key equal to an entry's: one text record (as a key read back from a script usually is) is equal
// without the comparison call; anything else compares as the table does.
inline bool SameKey(const RValue* entryKey, const RValue* key) {
    if (IsString(key) && IsString(entryKey) && key->str && entryKey->str == key->str) return true;
    return RValue_Compare(entryKey, key, DsPrecision) == 0;
}

}  // namespace

CDS_Map::CDS_Map(int32_t bucketCount)
    : head(nullptr), tail(nullptr), serial(Ds_NextSerial()), mask(0), count(0), buckets(nullptr), index(nullptr), indexMask(-1),
      indexUsed(0), blocks(nullptr), spare(nullptr), blockFree(0) {
    if (bucketCount < 1) bucketCount = 1;
    // The count is a script's hint: past the bound more buckets would only cost memory, and past
    // 2^28 their bytes no longer fit one block.
    constexpr int32_t kMaxBuckets = int32_t(1) << 20;
    if (bucketCount > kMaxBuckets) bucketCount = kMaxBuckets;
    mask = bucketCount - 1;
    buckets = bucketCount <= kSharedBuckets ? EmptyBuckets : NewBuckets(bucketCount);
}

CDS_Map::Bucket* CDS_Map::NewBuckets(int32_t bucketCount) {
    return static_cast<Bucket*>(MemoryManager_Alloc(sizeof(Bucket) * size_t(bucketCount), kTag, __LINE__, true));
}

bool CDS_Map::Small() const { return buckets == EmptyBuckets; }

void CDS_Map::MakeBuckets() {
    buckets = NewBuckets(mask + 1);
    for (DsMapEntry* e = head; e; e = e->next) {
        Bucket& b = buckets[e->hash & uint32_t(mask)];
        if (!b.first) b.first = e;
        b.last = e;
    }
}

// The entry a new one of that bucket goes after (the last of its bucket or of an earlier one); null
// when it goes first.
DsMapEntry* CDS_Map::InsertionPoint(uint32_t bucket) const {
    if (Small()) {
        DsMapEntry* at = tail;
        while (at && (at->hash & uint32_t(mask)) > bucket) at = at->previous;
        return at;
    }
    for (int32_t b = int32_t(bucket); b >= 0; --b)
        if (buckets[b].last) return buckets[b].last;
    return nullptr;
}

// ---- entry blocks ---------------------------------------------------------------------------------

DsMapEntry* CDS_Map::NewEntry() {
    if (spare) {
        DsMapEntry* e = spare;
        spare = e->next;
        return e;
    }
    if (blockFree == 0) {
        const int32_t capacity = blocks ? std::min(blocks->capacity * 2, kMostBlockEntries) : kFirstBlockEntries;
        auto* block = static_cast<EntryBlock*>(MemoryManager_Alloc(sizeof(EntryBlock) + sizeof(DsMapEntry) * size_t(capacity), kTag, __LINE__, false));
        block->next = blocks;
        block->capacity = capacity;
        blocks = block;
        blockFree = capacity;
    }
    return reinterpret_cast<DsMapEntry*>(blocks + 1) + (blocks->capacity - blockFree--);
}

void CDS_Map::DropEntry(DsMapEntry* e) {
    e->next = spare;
    spare = e;
}

void CDS_Map::FreeBlocks(EntryBlock* block) {
    while (block) {
        EntryBlock* next = block->next;
        MemoryManager_Free(block);
        block = next;
    }
}

CDS_Map::~CDS_Map() {
    Clear();
    if (buckets != EmptyBuckets) MemoryManager_Free(buckets);
    MemoryManager_Free(index);
}

// ---- hash index -----------------------------------------------------------------------------------

CDS_Map::IndexSlot CDS_Map::SlotFor(DsMapEntry* first) {
    IndexSlot slot{first->hash, {}, first, RecordOf(first)};
    if (const char* t = slot.record ? slot.record->text : nullptr)
        for (size_t i = 0; i < sizeof slot.head && t[i]; ++i) slot.head[i] = t[i];
    return slot;
}

bool CDS_Map::SlotHasText(const IndexSlot& slot, const SharedString* text) {
    if (slot.record == text) return true;
    if (!slot.record) return false;
    const char* t = text->text ? text->text : "";
    for (size_t i = 0; i < sizeof slot.head; ++i) {
        if (t[i] != slot.head[i]) return false;
        if (t[i] == 0) return true;
    }
    // Both texts run past the head, so the record's is not null.
    return std::strcmp(t + sizeof slot.head, slot.record->text + sizeof slot.head) == 0;
}

bool CDS_Map::SameText(const SharedString* a, const SharedString* b) {
    if (a == b) return true;
    if (!a->text || !b->text) {
        const char* other = a->text ? a->text : b->text;
        return !other || *other == 0;
    }
    return std::strcmp(a->text, b->text) == 0;
}

int32_t CDS_Map::IndexFind(uint32_t hash) const {
    if (!index) return -1;
    for (uint32_t i = IndexHome(hash, indexMask);; i = (i + 1) & uint32_t(indexMask)) {
        const IndexSlot& s = index[i];
        if (!s.first) return -1;
        if (s.hash == hash) return int32_t(i);
    }
}

void CDS_Map::IndexGrow() {
    IndexSlot* old = index;
    const int32_t oldSlots = indexMask + 1;
    const int32_t slots = old ? oldSlots * 2 : kFirstIndexSlots;
    index = static_cast<IndexSlot*>(MemoryManager_Alloc(sizeof(IndexSlot) * size_t(slots), kTag, __LINE__, true));
    indexMask = slots - 1;
    for (int32_t k = 0; old && k < oldSlots; ++k) {
        if (!old[k].first) continue;
        uint32_t i = IndexHome(old[k].hash, indexMask);
        while (index[i].first) i = (i + 1) & uint32_t(indexMask);
        index[i] = old[k];
    }
    MemoryManager_Free(old);
}

void CDS_Map::IndexAdd(DsMapEntry* entry) {
    entry->sameHashNext = nullptr;
    const int32_t at = IndexFind(entry->hash);
    if (at >= 0) {
        DsMapEntry* e = index[at].first;
        while (e->sameHashNext) e = e->sameHashNext;
        e->sameHashNext = entry;
        return;
    }
    if (!index || (indexUsed + 1) * 4 > (indexMask + 1) * 3) IndexGrow();
    uint32_t i = IndexHome(entry->hash, indexMask);
    while (index[i].first) i = (i + 1) & uint32_t(indexMask);
    index[i] = SlotFor(entry);
    ++indexUsed;
}

void CDS_Map::IndexAll() {
    // The list holds entries of one hash in insertion order, as the index's chains want them.
    for (DsMapEntry* e = head; e; e = e->next) IndexAdd(e);
}

void CDS_Map::IndexRemove(DsMapEntry* entry) {
    if (!index) return;
    const int32_t at = IndexFind(entry->hash);
    if (at < 0) return;
    DsMapEntry** link = &index[at].first;
    while (*link && *link != entry) link = &(*link)->sameHashNext;
    if (*link) *link = entry->sameHashNext;
    if (DsMapEntry* first = index[at].first) {
        index[at] = SlotFor(first);
        return;
    }
    // Backward-shift deletion keeps every probe run unbroken.
    const uint32_t m = uint32_t(indexMask);
    uint32_t hole = uint32_t(at);
    for (uint32_t j = (hole + 1) & m; index[j].first; j = (j + 1) & m) {
        const uint32_t home = IndexHome(index[j].hash, indexMask);
        const bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
        if (movable) {
            index[hole] = index[j];
            hole = j;
        }
    }
    index[hole] = IndexSlot{};
    --indexUsed;
}

void CDS_Map::KeyReplaced(DsMapEntry* entry) {
    if (recent.load(std::memory_order_relaxed) == entry) Remember(entry);
    const int32_t at = IndexFind(entry->hash);
    if (at >= 0 && index[at].first == entry) index[at] = SlotFor(entry);
}

// ---- entries --------------------------------------------------------------------------------------

bool CDS_Map::SameKeyWalked(const RValue* entryKey, const RValue* key) { return RValue_Compare(entryKey, key, DsPrecision) == 0; }

DsMapEntry* CDS_Map::FindAndKeep(const RValue* key, uint32_t* hash) const {
    *hash = RValue_Hash(key);
    DsMapEntry* e = FindHashed(key, *hash);
    if (e) Keep(key, e);
    return e;
}

DsMapEntry* CDS_Map::FindHashed(const RValue* key, uint32_t hash) const {
    if (!index) {
        for (DsMapEntry* e = head; e; e = e->next)
            if (e->hash == hash && SameKey(&e->key, key)) return e;
        return nullptr;
    }
    const int32_t at = IndexFind(hash);
    if (at < 0) return nullptr;
    const IndexSlot& slot = index[at];
    if (IsString(key) && key->str && SlotHasText(slot, key->str)) return slot.first;
    for (DsMapEntry* e = slot.first; e; e = e->sameHashNext)
        if (SameKey(&e->key, key)) return e;
    return nullptr;
}

DsMapEntry* CDS_Map::FindFrom(const RValue* key, DsMapEntry* e) const {
    // e is the first entry of the key's hash: the index's chain or the list holds the rest.
    const uint32_t hash = e->hash;
    if (index) {
        while (e && !SameKey(&e->key, key)) e = e->sameHashNext;
    } else {
        while (e && !(e->hash == hash && SameKey(&e->key, key))) e = e->next;
    }
    if (e) Keep(key, e);
    return e;
}

void CDS_Map::Insert(const RValue* key, const RValue* value) { InsertHashed(key, value, RValue_Hash(key)); }

DsMapEntry* CDS_Map::InsertHashed(const RValue* key, const RValue* value, uint32_t hash) {
    DsMapEntry* e = NewEntry();
    e->hash = hash;
    e->key.CopyFrom(*key);
    e->value.CopyFrom(*value);
    if (Small() && count >= kListedEntries) MakeBuckets();
    const uint32_t bucket = hash & uint32_t(mask);
    DsMapEntry* at = InsertionPoint(bucket);
    e->previous = at;
    e->next = at ? at->next : head;
    (e->next ? e->next->previous : tail) = e;
    (at ? at->next : head) = e;
    if (!Small()) {
        Bucket& b = buckets[bucket];
        if (!b.first) b.first = e;
        b.last = e;
    }
    if (index) IndexAdd(e);
    else if (count + 1 >= kListedEntries) IndexAll();
    ++count;
    return e;
}

bool CDS_Map::Add(const RValue* key, const RValue* value) {
    uint32_t hash;
    if (Locate(key, &hash)) return false;
    Keep(key, InsertHashed(key, value, hash));
    return true;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* out) {
    uint32_t hash;
    DsMapEntry* e = Locate(key, &hash);
    if (!e) {
        if (out) {
            RValue_FreeIfNeeded(out);
            out->CopyFrom(*value);
        }
        Keep(key, InsertHashed(key, value, hash));
        return;
    }
    if (out) {
        RValue_FreeIfNeeded(out);
        out->CopyFrom(e->value);
    }
    RValue k, v;
    k.CopyFrom(*key);
    v.CopyFrom(*value);
    RValue_FreeIfNeeded(&e->key);
    RValue_FreeIfNeeded(&e->value);
    e->key = k;
    e->value = v;
    RValue_NoteMovedOne(&e->key, &k);
    RValue_NoteMovedOne(&e->value, &v);
    KeyReplaced(e);
}

bool CDS_Map::ReplaceLocated(const RValue* key, const RValue* value, DsMapEntry* e, uint32_t hash) {
    if (!e) {
        Keep(key, InsertHashed(key, value, hash));
        return false;
    }
    if (value->Kind() != kKindArray && e->value.Kind() != kKindArray) {
        // Copied straight into the entry (the old value released after, in case it is the same
        // one); an array goes through the temporary below, whose owner rules a release depends on.
        RValue old = e->value;
        e->value.CopyFrom(*value);
        RValue_FreeIfNeeded(&old);
        return true;
    }
    RValue v;
    v.CopyFrom(*value);
    RValue_FreeIfNeeded(&e->value);
    e->value = v;
    RValue_NoteMovedOne(&e->value, &v);
    return true;
}

void CDS_Map::Unlink(DsMapEntry* e) {
    if (recent.load(std::memory_order_relaxed) == e) Remember(nullptr);
    if (askedEntry.load(std::memory_order_relaxed) == e) DropAsked();
    if (!Small()) {
        Bucket& b = buckets[e->hash & uint32_t(mask)];
        if (b.first == e && b.last == e) {
            b = Bucket{nullptr, nullptr};
        } else if (b.first == e) {
            b.first = e->next;
        } else if (b.last == e) {
            b.last = e->previous;
        }
    }
    (e->previous ? e->previous->next : head) = e->next;
    (e->next ? e->next->previous : tail) = e->previous;
    IndexRemove(e);
    --count;
}

bool CDS_Map::Delete(const RValue* key) {
    DsMapEntry* e = Find(key);
    if (!e) return false;
    Unlink(e);
    RValue_FreeIfNeeded(&e->key);
    RValue_FreeIfNeeded(&e->value);
    if (count > 0) {
        DropEntry(e);
        return true;
    }
    // Emptied by deletes: the blocks go back as a clear would give them.
    FreeBlocks(blocks);
    blocks = nullptr;
    spare = nullptr;
    blockFree = 0;
    return true;
}

DsMapEntry* CDS_Map::FindFirst() const { return head; }

DsMapEntry* CDS_Map::FindLast() const { return tail; }

namespace {

DsMapEntry* After(const CDS_Map*, const DsMapEntry* e) { return e->next; }

DsMapEntry* Before(const CDS_Map*, const DsMapEntry* e) { return e->previous; }

// The first entry in iteration order whose key equals the key. A string equals only a string of the
// same text, which shares its hash and bucket, so the hash chain (in bucket order) answers it;
// any other key may equal keys of other hashes and is looked for along the whole order.
DsMapEntry* FirstEqual(const CDS_Map* map, const RValue* key) {
    if (IsString(key)) return map->Find(key);
    for (DsMapEntry* e = map->FindFirst(); e; e = After(map, e))
        if (RValue_Compare(&e->key, key, DsPrecision) == 0) return e;
    return nullptr;
}

}  // namespace

DsMapEntry* CDS_Map::FindNext(const RValue* key) const {
    const DsMapEntry* e = FirstEqual(this, key);
    return e ? After(this, e) : nullptr;
}

DsMapEntry* CDS_Map::FindPrevious(const RValue* key) const {
    const DsMapEntry* e = FirstEqual(this, key);
    return e ? Before(this, e) : nullptr;
}

void CDS_Map::FreeEntries(bool destroyNested) {
    // The chains and blocks are taken off the map first: a nested destroy may look at this map meanwhile.
    DsMapEntry* list = head;
    EntryBlock* taken = blocks;
    head = tail = nullptr;
    blocks = nullptr;
    spare = nullptr;
    blockFree = 0;
    Remember(nullptr);
    DropAsked();
    if (!Small()) std::memset(static_cast<void*>(buckets), 0, sizeof(Bucket) * size_t(mask + 1));
    MemoryManager_Free(index);
    index = nullptr;
    indexMask = -1;
    indexUsed = 0;
    count = 0;
    for (DsMapEntry* e = list; e;) {
        DsMapEntry* next = e->next;
        if (destroyNested && (e->value.kind & (NestedMapMark | NestedListMark))) Ds_DestroyMarked(&e->value);
        e->value.kind &= kKindMask;
        RValue_FreeIfNeeded(&e->key);
        RValue_FreeIfNeeded(&e->value);
        e = next;
    }
    FreeBlocks(taken);
}

void CDS_Map::Clear() {
    DsMutex_Lock();
    clearing = true;
    FreeEntries(true);
    clearing = false;
    DsMutex_Unlock();
}

void CDS_Map::Copy(const CDS_Map* source) {
    if (source == this) return;
    FreeEntries(false);
    if (!source) return;
    for (DsMapEntry* e = source->FindFirst(); e; e = After(source, e)) {
        Insert(&e->key, &e->value);
        if (e->value.kind & (NestedMapMark | NestedListMark)) Ds_NoteCopied(&e->value);
    }
}

bool CDS_Map::AddPair(const char* key, double real, const char* text) {
    RValue k, v;
    RValue_InitString(&k, key);
    if (text) {
        RValue_InitString(&v, text);
    } else {
        RValue_SetReal(&v, real);
    }
    const bool added = Add(&k, &v);
    RValue_Free(&k);
    RValue_FreeIfNeeded(&v);
    return added;
}

// ---- routines of other modules ---------------------------------------------------------------------

CDS_Map* DsMap_Get(int32_t id) {
    MutexGuard guard(DsMutex());
    return DsMaps.Get(id);
}

int32_t DsMap_CreateFromPairs(const DsMapPair* pairs, int32_t count) {
    auto* map = new CDS_Map();
    for (int32_t i = 0; i < count; ++i) map->AddPair(pairs[i].key, pairs[i].real, pairs[i].text);
    MutexGuard guard(DsMutex());
    const int32_t id = DsMap_AllocSlot();
    DsMaps.slots[size_t(id)] = map;
    return id;
}

bool DsMap_AddReal(int32_t id, const char* key, double value) {
    if (!key) return false;
    MutexGuard guard(DsMutex());
    CDS_Map* map = DsMaps.Get(id);
    if (!map) return false;
    map->AddPair(key, value, nullptr);
    return true;
}

bool DsMap_AddDouble(int32_t id, const char* key, double value) {
    MutexGuard guard(DsMutex());
    CDS_Map* map = DsMaps.Get(id);
    return map && map->AddPair(key, value, nullptr);
}

bool DsMap_AddString(int32_t id, const char* key, const char* value) {
    MutexGuard guard(DsMutex());
    CDS_Map* map = DsMaps.Get(id);
    if (!map) return false;
    RValue k, v;
    RValue_InitString(&k, key);
    RValue_InitString(&v, value);
    const bool added = map->Add(&k, &v);
    RValue_Free(&k);
    RValue_Free(&v);
    return added;
}
