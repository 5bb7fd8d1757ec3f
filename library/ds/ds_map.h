// library/ds/ds_map.h: CDS_Map, the hash map from script value to script value behind ds_map and the asynchronous-event maps.
#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>
#include <string>

#include "core/rvalue.h"
#include "library/ds/ds_holder.h"

// One entry: the node of its bucket's chain and the owned key and value.
struct DsMapEntry {
    DsMapEntry* previous;
    DsMapEntry* next;
    DsMapEntry* sameHashNext;  // the next entry with the same hash, in insertion order
    uint32_t hash;             // RValue_Hash of the key at insertion
    RValue key;
    RValue value;
};

// Iteration order is fixed: buckets 0 .. mask (bucket = hash & mask), each in insertion order. The
// bucket array never grows, so that order is the same in every runner. The entries form one list in
// that order (walk it with FindFirst and next); the buckets only mark where each bucket's run starts
// and ends, and a small map has none (it finds its place by walking the list back from the end).
// Look-ups of a small map walk the list; from 16 entries on a side index from the full hash to
// its entries keeps them constant-time at any size. Entries come from blocks the map owns (each
// twice the last, up to 1,024 entries); a deleted entry is reused by the next insert, and the
// blocks are freed by Clear, the destructor and the delete that empties the map.
class CDS_Map {
public:
    explicit CDS_Map(int32_t bucketCount = 256);
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    // The first entry whose key equals the key (same hash, then RValue_Compare within the ds precision).
    DsMapEntry* Find(const RValue* key) const {
        uint32_t hash;
        return Locate(key, &hash);
    }
    bool Exists(const RValue* key) const { return Find(key) != nullptr; }
    // Find in two steps, the first without a call in the usual case, for a text key whose record
    // holds its hash. QuickHash is that hash, or 0 for a key to leave to Find; asked first, it turns
    // such a key away before anything else. FindQuick(key, QuickHash(key)) answers when the first
    // entry of the key's hash has the key's text (its own record or another), or no entry has the
    // hash: true with *found (null when absent), kept as recent as Find keeps it. Else it is false
    // with *found that first entry, whose key differs, and FindFrom(key, *found) goes on as Find would.
    static uint32_t QuickHash(const RValue* key) {
        if (key->kind != kKindString || !key->str) return 0;
        return std::atomic_ref<const uint32_t>(key->str->keyHash).load(std::memory_order_relaxed);
    }
    bool FindQuick(const RValue* key, uint32_t h, DsMapEntry** found) const {
        const SharedString* text = key->str;
        if (recentRecord.load(std::memory_order_relaxed) == text) {
            *found = recent.load(std::memory_order_relaxed);
            return true;
        }
        if (AskedAgain(text, found)) return true;
        DsMapEntry* e;
        if (index) {
            // The slot holds its first entry's record and text: a hit or a miss reads no entry.
            const IndexSlot* slot = IndexSlotOf(h);
            *found = e = slot ? slot->first : nullptr;
            if (!e) return true;
            if (slot->record != text && !SlotHasText(*slot, text)) return false;
            RememberAsked(e, slot->record, text);
        } else {
            // A small map's list, in order: the first entry of the hash is the one to match.
            for (e = head; e && e->hash != h;) e = e->next;
            *found = e;
            if (!e) return true;
            const SharedString* record = RecordOf(e);
            if (record != text && !(record && SameText(record, text))) return false;
            RememberAsked(e, record, text);
        }
        return true;
    }
    DsMapEntry* FindFrom(const RValue* key, DsMapEntry* e) const;
    // FindQuick where no text needs comparing: the key's record `text` is the recent one, or the
    // first entry of hash h holds it, or no entry has h. False, with nothing changed, for the rest,
    // which FindQuick answers. Inline and calling nothing, for a caller that keeps no frame.
    bool FindByRecord(const SharedString* text, uint32_t h, DsMapEntry** found) const {
        if (recentRecord.load(std::memory_order_relaxed) == text) {
            *found = recent.load(std::memory_order_relaxed);
            return true;
        }
        DsMapEntry* e;
        if (index) {
            const IndexSlot* slot = IndexSlotOf(h);
            e = slot ? slot->first : nullptr;
            if (e && slot->record != text) return AskedAgain(text, found);
        } else {
            for (e = head; e && e->hash != h;) e = e->next;
            if (e && RecordOf(e) != text) return AskedAgain(text, found);
        }
        *found = e;
        if (e) Remember(e, text);
        return true;
    }
    // False (nothing changed) when the key is present.
    bool Add(const RValue* key, const RValue* value);
    // Present: out gets the old value, key and value are replaced in place. Absent: out gets the new
    // value and the pair is added.
    void Set(const RValue* key, const RValue* value, RValue* out);
    // True when the key was present and its value replaced; false when the pair was added.
    bool Replace(const RValue* key, const RValue* value) {
        uint32_t hash;
        DsMapEntry* e = Locate(key, &hash);
        return ReplaceInPlace(e, value) || ReplaceLocated(key, value, e, hash);
    }
    // A present entry's value replaced by a plain real over one that holds nothing to release, the
    // whole copy the general path would make; false, with nothing changed, otherwise.
    static bool ReplaceInPlace(DsMapEntry* e, const RValue* value) {
        if (!e || value->kind != kKindNumber || RValue_NeedsFree(e->value.kind)) return false;
        RValue_CopyHalves(&e->value, value);
        return true;
    }
    // Removes the entry whose key equals the key; false when none does.
    bool Delete(const RValue* key);
    int32_t Size() const { return count; }
    bool Empty() const { return count == 0; }
    DsMapEntry* FindFirst() const;
    DsMapEntry* FindLast() const;
    DsMapEntry* FindNext(const RValue* key) const;
    DsMapEntry* FindPrevious(const RValue* key) const;
    void Copy(const CDS_Map* source);
    // Destroys the structures named by marked values, then removes every entry.
    void Clear();
    // Key as a string value (null text: a string without text), value the text when given, else the real.
    bool AddPair(const char* key, double real, const char* text);
    // Appends without looking for the key (the legacy text and copies).
    void Insert(const RValue* key, const RValue* value);

    std::string WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    struct Bucket {
        DsMapEntry* first;
        DsMapEntry* last;
    };
    DsMapEntry* head;
    DsMapEntry* tail;
    // The serial and where the marks naming it were made (every mark that can reach it descends
    // from one) lie in one 16-byte block of the 16-aligned map: marking it touches one cache line.
    uint32_t serial;
    DsHolder holder;
    int32_t mask;
    int32_t count;
    uint32_t cycleWalk = 0;  // the last cycle walk that entered it

private:
    Bucket* buckets;  // mask + 1 buckets, or the shared empty array while the map is small
    static Bucket* NewBuckets(int32_t bucketCount);
    bool Small() const;
    void MakeBuckets();
    DsMapEntry* InsertionPoint(uint32_t bucket) const;
    // A look-up decides from the slot alone whether its first entry's key has the key's text, so a
    // hit or a miss by a text reads the index and no entry.
    struct IndexSlot {
        uint32_t hash;
        // The record's text bytes before its NUL (a null text has none), zero-filled: a text of
        // fewer bytes than this is whole here; a longer one goes on in the record.
        char head[12];
        DsMapEntry* first;             // null: empty slot
        const SharedString* record;    // RecordOf(first)
    };
    static_assert(sizeof(IndexSlot) == 32, "a power of two: slots line up with cache lines where the block does");
    // first with its record and its text's head.
    static IndexSlot SlotFor(DsMapEntry* first);
    // Whether the slot's record (null: no text key) has the text of the key's record, by the slot
    // and, for a long text, the slot's record; the entry is not read.
    static bool SlotHasText(const IndexSlot& slot, const SharedString* text);
    // Texts of two records equal as RValue_Compare has them.
    static bool SameText(const SharedString* a, const SharedString* b);
    IndexSlot* index;  // open addressing with linear probing; indexMask + 1 slots
    int32_t indexMask;
    int32_t indexUsed;

    // The entry last found or added under a string key. A script asks for one key several times
    // in a row (exists, then find, then replace), and a key read back from a variable holds the
    // entry's own text record: that record is then the entry's without hashing or walking. It is
    // always the first entry equal to its key (later equal entries go after it in their hash
    // chain), so a hit gives what the walk would; it is dropped with its entry.
    mutable std::atomic<DsMapEntry*> recent{nullptr};
    // RecordOf(recent), so that asking for that key again reads no entry.
    mutable std::atomic<const SharedString*> recentRecord{nullptr};
    void Remember(DsMapEntry* e) const { Remember(e, e ? RecordOf(e) : nullptr); }
    // The same when RecordOf(e) is known: the entry is not read.
    void Remember(DsMapEntry* e, const SharedString* record) const {
        recent.store(e, std::memory_order_relaxed);
        recentRecord.store(record, std::memory_order_relaxed);
    }
    // A key made again from its text (a record of its own, equal to the entry's key) is asked for
    // several times in a row too: the map holds the last such record with the entry it found, the
    // first equal to it, so that its address names no other text meanwhile and the next look-up by
    // it reads no entry or text. Both go when the entry goes, or when another record is held.
    mutable std::atomic<SharedString*> askedRecord{nullptr};
    mutable std::atomic<DsMapEntry*> askedEntry{nullptr};
    void RememberAsked(DsMapEntry* e, const SharedString* record, const SharedString* asked) const {
        Remember(e, record);
        if (!e || !asked || asked == record || asked == askedRecord.load(std::memory_order_relaxed)) return;
        SharedString* held = const_cast<SharedString*>(asked);
        ++held->refCount;
        DropAsked();
        askedRecord.store(held, std::memory_order_relaxed);
        askedEntry.store(e, std::memory_order_relaxed);
    }
    void DropAsked() const {
        SharedString* held = askedRecord.load(std::memory_order_relaxed);
        if (!held) return;
        askedRecord.store(nullptr, std::memory_order_relaxed);
        askedEntry.store(nullptr, std::memory_order_relaxed);
        SharedString::Release(held);
    }
    // The held record's entry, where text is that record: true with *found.
    bool AskedAgain(const SharedString* text, DsMapEntry** found) const {
        if (askedRecord.load(std::memory_order_relaxed) != text) return false;
        *found = askedEntry.load(std::memory_order_relaxed);
        return true;
    }
    void Keep(const RValue* key, DsMapEntry* e) const {
        if (key->Kind() == kKindString) RememberAsked(e, e ? RecordOf(e) : nullptr, key->str);
    }
    // The entry key's text record when the whole kind word is a string's (what FindQuick matches
    // by record alone), else null.
    static const SharedString* RecordOf(const DsMapEntry* e) { return e->key.kind == kKindString ? e->key.str : nullptr; }
    static uint32_t IndexHome(uint32_t hash, int32_t mask) {
        const uint32_t h = hash * 0x9E3779B1u;
        return (h ^ (h >> 16)) & uint32_t(mask);
    }
    // Find; on a miss *hash is the key's hash, for the insert that follows. Inline for a text whose
    // record already holds its hash in an indexed map, the look-up of nearly every map built-in: the
    // recent entry, else the index and the hash's chain, as FindAndKeep would walk them.
    DsMapEntry* Locate(const RValue* key, uint32_t* hash) const {
        const SharedString* text = key->str;
        if (key->Kind() != kKindString || !text) return FindAndKeep(key, hash);
        if (recentRecord.load(std::memory_order_relaxed) == text) return recent.load(std::memory_order_relaxed);
        const uint32_t h = std::atomic_ref<const uint32_t>(text->keyHash).load(std::memory_order_relaxed);
        if (h == 0 || !index) return FindAndKeep(key, hash);
        *hash = h;
        const IndexSlot* slot = IndexSlotOf(h);
        if (!slot) return nullptr;
        DsMapEntry* e = slot->first;
        if (slot->record == text) {
            Remember(e, text);
            return e;
        }
        if (askedRecord.load(std::memory_order_relaxed) == text) return askedEntry.load(std::memory_order_relaxed);
        if (SlotHasText(*slot, text)) {
            RememberAsked(e, slot->record, text);
            return e;
        }
        for (; e; e = e->sameHashNext) {
            if (HoldsRecord(e, text) || SameKeyWalked(&e->key, key)) {
                Remember(e);
                return e;
            }
        }
        return nullptr;
    }
    static bool HoldsRecord(const DsMapEntry* e, const SharedString* text) { return e->key.str == text && e->key.Kind() == kKindString; }
    // The index slot of the hash, null when none holds it. An empty slot's hash is 0, which a text's
    // kept hash never is, so a slot that matches is in use and a hit tests nothing more.
    const IndexSlot* IndexSlotOf(uint32_t h) const {
        assert(h != 0);
        for (uint32_t i = IndexHome(h, indexMask);; i = (i + 1) & uint32_t(indexMask)) {
            const IndexSlot& slot = index[i];
            if (slot.hash == h) return &slot;
            if (!slot.first) return nullptr;
        }
    }
    // The comparison of the walk for an entry not holding the key's own record.
    static bool SameKeyWalked(const RValue* entryKey, const RValue* key);
    DsMapEntry* FindAndKeep(const RValue* key, uint32_t* hash) const;
    // Replace once the key is looked for: e is its entry, else null and hash the key's hash.
    bool ReplaceLocated(const RValue* key, const RValue* value, DsMapEntry* e, uint32_t hash);
    DsMapEntry* FindHashed(const RValue* key, uint32_t hash) const;
    DsMapEntry* InsertHashed(const RValue* key, const RValue* value, uint32_t hash);
    int32_t IndexFind(uint32_t hash) const;
    void IndexAdd(DsMapEntry* entry);
    void IndexAll();
    void IndexRemove(DsMapEntry* entry);
    // After an entry's key is replaced by an equal one: the records kept of it follow.
    void KeyReplaced(DsMapEntry* entry);
    void IndexGrow();
    void Unlink(DsMapEntry* entry);
    void FreeEntries(bool destroyNested);

    struct EntryBlock {
        EntryBlock* next;  // the block made before this one
        int32_t capacity;
    };
    EntryBlock* blocks;  // newest first; its entries follow each header
    DsMapEntry* spare;   // deleted entries, chained through next
    int32_t blockFree;   // entries of the newest block not yet handed out
    DsMapEntry* NewEntry();
    void DropEntry(DsMapEntry* entry);
    static void FreeBlocks(EntryBlock* block);

public:
    // Set while its own clear runs: nested marks may not destroy it meanwhile. Last, where the
    // room after blockFree holds it.
    bool clearing = false;
};

// Under the lock, null (no report) for a negative, unknown or empty id.
CDS_Map* DsMap_Get(int32_t id);
// A new map of (key, real, text) triples, each added as AddPair adds it; returns its id.
struct DsMapPair {
    const char* key;
    double real;
    const char* text;  // non-null: the value is this text
};
int32_t DsMap_CreateFromPairs(const DsMapPair* pairs, int32_t count);
// Adds key -> real to a live map; false for a null key or a map that does not exist.
bool DsMap_AddReal(int32_t id, const char* key, double value);
// The entry points of the extensions and the network layer: validated under the lock; true when added.
bool DsMap_AddDouble(int32_t id, const char* key, double value);
bool DsMap_AddString(int32_t id, const char* key, const char* value);
// ds_map_destroy of the id.
void DsMap_DestroyByIndex(int32_t id);
