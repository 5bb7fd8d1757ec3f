// world/instance_id_map.cpp: the instance-id map: its pages and directory, the overflow, look-up with its memo, and the shutdown sweep.
#include "world/instance_id_map.h"

#include <climits>

#include "core/memory_manager.h"
#include "world/instance.h"

constinit InstanceIdTable InstanceIds;

namespace {

using Overflow = Hash<CInstance>;

constexpr InstanceIdPage kUnusedEntry = {INT32_MIN, 0, nullptr};
constexpr size_t kPageBytes = sizeof(CInstance*) * size_t(kInstanceIdPageSize);

constexpr std::array<InstanceIdMemo, kInstanceIdMemoCount> UnusedMemos() {
    std::array<InstanceIdMemo, kInstanceIdMemoCount> memos{};
    for (InstanceIdMemo& m : memos) m = {-1, 0, nullptr};
    return memos;
}

int32_t PageNumber(int32_t id) { return id >> kInstanceIdPageBits; }

// Fibonacci hashing: consecutive page numbers land far apart, so the pages of long-lived ids form
// no run that the pages of new ids must probe past.
uint32_t Home(int32_t number) { return (uint32_t(number) * 0x9E3779B9u) >> InstanceIds.directoryShift; }

InstanceIdPage* AllocDirectory(int32_t entries) {
    auto* directory = static_cast<InstanceIdPage*>(
        MemoryManager_Alloc(sizeof(InstanceIdPage) * size_t(entries), __FILE__, __LINE__, false));
    for (int32_t i = 0; i < entries; ++i) directory[i] = kUnusedEntry;
    return directory;
}

void SetDirectory(InstanceIdPage* directory, int32_t entries) {
    InstanceIds.directory = directory;
    InstanceIds.directoryMask = uint32_t(entries - 1);
    InstanceIds.directoryShift = 32 - __builtin_ctz(uint32_t(entries));
}

InstanceIdPage* FindPage(int32_t number) {
    const InstanceIdTable& t = InstanceIds;
    if (!t.directory) return nullptr;
    for (uint32_t i = Home(number);; i = (i + 1) & t.directoryMask) {
        InstanceIdPage& entry = t.directory[i];
        if (entry.number == number) return &entry;
        if (!entry.slots) return nullptr;
    }
}

// Places an entry whose number the directory does not hold; the directory has a free entry.
InstanceIdPage* Place(const InstanceIdPage& page) {
    uint32_t i = Home(page.number);
    while (InstanceIds.directory[i].slots) i = (i + 1) & InstanceIds.directoryMask;
    InstanceIds.directory[i] = page;
    return &InstanceIds.directory[i];
}

// Past half full the directory doubles, so that a probe stays about one entry long.
void GrowDirectoryWhenFull() {
    const int32_t entries = int32_t(InstanceIds.directoryMask) + 1;
    if ((InstanceIds.pages + 1) * 2 <= entries) return;
    InstanceIdPage* old = InstanceIds.directory;
    SetDirectory(AllocDirectory(entries * 2), entries * 2);
    for (int32_t i = 0; i < entries; ++i) {
        if (old[i].slots) Place(old[i]);
    }
    MemoryManager_Free(old);
}

bool MayAddPage() {
    const InstanceIdTable& t = InstanceIds;
    return t.pages < kInstanceIdFreePages ||
           int64_t(t.pages + 1) * kInstanceIdPageSize <= int64_t(kInstanceIdSlotsPerInstance) * (int64_t(t.count) + 1);
}

InstanceIdPage* AddPage(int32_t number) {
    GrowDirectoryWhenFull();
    CInstance** slots = InstanceIds.sparePage;
    InstanceIds.sparePage = nullptr;
    if (!slots) slots = static_cast<CInstance**>(MemoryManager_Alloc(kPageBytes, __FILE__, __LINE__, true));
    ++InstanceIds.pages;
    return Place({number, 0, slots});
}

void FreeSlots(CInstance** slots) {
    if (InstanceIds.sparePage) {
        MemoryManager_Free(slots);
    } else {
        InstanceIds.sparePage = slots;
    }
}

// Takes an emptied page out, moving back the entries that probed past it (no tombstones, so a
// miss ends at the first unused entry).
void RemovePage(InstanceIdPage* entry) {
    InstanceIdTable& t = InstanceIds;
    FreeSlots(entry->slots);
    --t.pages;
    uint32_t hole = uint32_t(entry - t.directory);
    for (uint32_t j = (hole + 1) & t.directoryMask; t.directory[j].slots; j = (j + 1) & t.directoryMask) {
        const uint32_t home = Home(t.directory[j].number);
        if (((j - home) & t.directoryMask) >= ((j - hole) & t.directoryMask)) {
            t.directory[hole] = t.directory[j];
            hole = j;
        }
    }
    t.directory[hole] = kUnusedEntry;
}

// Past one node per bucket the overflow's buckets double, so that a look-up walks a chain of about
// one node at any count. The nodes move in bucket order and keep their order within a bucket, so an
// id held twice still finds its first node.
void GrowOverflowWhenFull() {
    Overflow& o = InstanceIds.overflow;
    const int32_t oldBuckets = o.mask + 1;
    if (o.count <= oldBuckets || oldBuckets >= kInstanceIdMaxBuckets) return;
    const int32_t newMask = oldBuckets * 2 - 1;
    auto* grown = static_cast<Overflow::Bucket*>(
        MemoryManager_Alloc(sizeof(Overflow::Bucket) * size_t(newMask + 1), "Platform/Hash", __LINE__, true));
    for (int32_t b = 0; b < oldBuckets; ++b) {
        for (Overflow::Node *n = o.buckets[b].first, *next; n; n = next) {
            next = n->next;
            Overflow::Bucket& to = grown[n->key & newMask];
            n->previous = to.last;
            n->next = nullptr;
            (to.last ? to.last->next : to.first) = n;
            to.last = n;
        }
    }
    MemoryManager_Free(o.buckets);
    o.buckets = grown;
    o.mask = newMask;
}

void AddToOverflow(CInstance* instance) {
    Overflow& o = InstanceIds.overflow;
    if (!o.buckets) o.Init(kInstanceIdBuckets);
    o.Insert(instance->id, instance);
    GrowOverflowWhenFull();
}

// The overflow holds an id only for a held id: an empty table is not searched.
CInstance* FindInOverflow(int32_t id) {
    return InstanceIds.overflow.count > 0 ? InstanceIds.overflow.Find(id) : nullptr;
}

// The id's first instance, from its slot or the overflow.
CInstance* First(int32_t id) {
    if (InstanceIdPage* page = FindPage(PageNumber(id))) {
        if (CInstance* instance = page->slots[id & kInstanceIdPageMask]) return instance;
    }
    return FindInOverflow(id);
}

// Empties every page and then the overflow, each instance out of the map before its destructor runs
// (which may look ids up).
void DeleteAll() {
    InstanceIdTable& t = InstanceIds;
    // One pass: an emptied page leaves its entry to what probed past it, which is looked at next;
    // entries never move back past the pass, since the ones before it are all unused.
    for (uint32_t i = 0; t.pages > 0 && i <= t.directoryMask;) {
        if (!t.directory[i].slots) {
            ++i;
            continue;
        }
        const uint32_t base = uint32_t(t.directory[i].number) << kInstanceIdPageBits;
        for (int32_t s = 0; s < kInstanceIdPageSize; ++s) {
            const int32_t id = int32_t(base | uint32_t(s));
            while (CInstance* instance = First(id)) {
                InstanceIdMap_Delete(id);
                delete instance;
            }
        }
    }
    Overflow& o = t.overflow;
    for (int32_t b = o.mask; o.buckets && b >= 0; --b) {
        while (Overflow::Node* n = o.buckets[b].first) {
            CInstance* instance = n->value;
            // A bucket's first node is the first of its id: the one the deletion takes.
            InstanceIdMap_Delete(n->key);
            delete instance;
        }
    }
}

}  // namespace

// Constant-initialised: a zero-filled entry would claim, before any static constructor ran, that id 0 has no instance.
constinit std::array<InstanceIdMemo, kInstanceIdMemoCount> InstanceIdMemos = UnusedMemos();

InstanceIdTable::~InstanceIdTable() { InstanceIdMap_Free(); }

void InstanceIdMap_Create() {
    if (!InstanceIds.directory) SetDirectory(AllocDirectory(kInstanceIdDirectorySize), kInstanceIdDirectorySize);
}

bool InstanceIdMap_Exists() { return InstanceIds.directory != nullptr; }

void InstanceIdMap_Clear() {
    InstanceIdTable& t = InstanceIds;
    for (uint32_t i = 0; t.directory && i <= t.directoryMask; ++i) {
        if (!t.directory[i].slots) continue;
        // Emptied by hand: a kept page must have every slot null.
        for (int32_t s = 0; s < kInstanceIdPageSize; ++s) t.directory[i].slots[s] = nullptr;
        FreeSlots(t.directory[i].slots);
        t.directory[i] = kUnusedEntry;
    }
    t.pages = 0;
    t.removals += uint64_t(t.count);
    t.count = 0;
    t.overflow.Clear(kHashKeepValues);
}

void InstanceIdMap_Free() {
    InstanceIdMap_Clear();
    MemoryManager_Free(InstanceIds.directory);
    InstanceIds.directory = nullptr;
    InstanceIds.directoryMask = 0;
    InstanceIds.directoryShift = 0;
    MemoryManager_Free(InstanceIds.sparePage);
    InstanceIds.sparePage = nullptr;
    InstanceIds.overflow.Free();
}

size_t InstanceIdMap_Bytes() {
    const InstanceIdTable& t = InstanceIds;
    size_t bytes = t.directory ? sizeof(InstanceIdPage) * (size_t(t.directoryMask) + 1) : 0;
    bytes += kPageBytes * (size_t(t.pages) + (t.sparePage ? 1 : 0));
    if (t.overflow.buckets) bytes += sizeof(Overflow::Bucket) * (size_t(t.overflow.mask) + 1);
    return bytes + sizeof(Overflow::Node) * size_t(t.overflow.count);
}

void InstanceIdMap_Insert(CInstance* instance) {
    InstanceIdMap_Create();
    const int32_t id = instance->id;
    InstanceIdPage* page = FindPage(PageNumber(id));
    // An id the overflow holds stays there, behind what it holds; so does the second of an id.
    if (page && page->slots[id & kInstanceIdPageMask]) {
        AddToOverflow(instance);
    } else if (FindInOverflow(id)) {
        AddToOverflow(instance);
    } else if (page || MayAddPage()) {
        if (!page) page = AddPage(PageNumber(id));
        page->slots[id & kInstanceIdPageMask] = instance;
        ++page->used;
    } else {
        AddToOverflow(instance);
    }
    ++InstanceIds.count;
}

bool InstanceIdMap_Delete(int32_t id) {
    InstanceIdTable& t = InstanceIds;
    InstanceIdPage* page = FindPage(PageNumber(id));
    CInstance** slot = page ? &page->slots[id & kInstanceIdPageMask] : nullptr;
    if (slot && *slot) {
        // The next under the id, if any, moves up into the slot.
        if (CInstance* next = FindInOverflow(id)) {
            t.overflow.Remove(id);
            *slot = next;
        } else {
            *slot = nullptr;
            if (--page->used == 0) RemovePage(page);
        }
    } else if (!(t.overflow.count > 0 && t.overflow.Remove(id))) {
        return false;
    }
    --t.count;
    ++t.removals;
    return true;
}

CInstance* InstanceIdMap_Find(int32_t id) {
    if (id < 0) return nullptr;
    CInstance* instance = First(id);
    if (instance) InstanceIdMemos[id & kInstanceIdMemoMask] = {id, InstanceIds.removals, instance};
    return instance;
}

void Instance_FreeAll() { DeleteAll(); }
