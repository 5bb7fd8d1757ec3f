// core/hash_map.h: the open-addressing hash map with Robin Hood probing, integer or text keys.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/memory_manager.h"

// MurmurHash3 x86 32-bit of `length` bytes.
uint32_t MurmurHash3(const void* key, int32_t length, uint32_t seed);
// MurmurHash3 of the text's bytes with seed 0; null hashes as the empty text.
uint32_t String_HashText(const char* text);
// Byte-for-byte equality of two NUL-terminated texts; null counts as the empty text.
bool String_Equal(const char* a, const char* b);

// A stored hash of 0 marks an empty entry, so a key whose 31-bit hash is 0 (the empty text, the
// integer keys -1 and 0x7FFFFFFF) is stored under this substitute hash; keys are compared as well,
// so the keys that share it stay apart.
constexpr int32_t kHashZeroStandIn = 0x7FFFFFFF;

inline int32_t OpenHashMap_StoredHash(uint32_t h) {
    h &= 0x7FFFFFFFu;
    return __builtin_expect(h != 0, 1) ? int32_t(h) : kHashZeroStandIn;
}

struct IntKey {
    static int32_t Hash(int32_t key) { return OpenHashMap_StoredHash(uint32_t(key) + 1u); }
    static bool Equal(int32_t a, int32_t b) { return a == b; }
};

// The map stores the caller's text pointer; the caller keeps the text alive while it is a key.
struct TextKey {
    static int32_t Hash(const char* key) { return OpenHashMap_StoredHash(String_HashText(key)); }
    static bool Equal(const char* a, const char* b) { return a == b || String_Equal(a, b); }
};

// Entries live in one flat memory-manager block; the map is grown at 60% load by doubling.
// Set the first capacity with Init before use; lookups on a map never initialised find nothing.
template <typename Key, typename Value, typename Traits>
class OpenHashMap {
public:
    // The hash sits right after the key: an integer key and its hash are then one 8-byte word, so
    // a probe compares both at once.
    struct Entry {
        Key key;
        int32_t hash;  // 0: empty; a used entry's hash is positive
        Value value;
    };

    int32_t capacity = 0;  // a power of two
    int32_t count = 0;
    int32_t mask = 0;
    int32_t threshold = 0;  // the map grows before an insertion finds count above it
    Entry* entries = nullptr;

    constexpr OpenHashMap() = default;
    ~OpenHashMap() { Free(); }
    OpenHashMap(const OpenHashMap&) = delete;
    OpenHashMap& operator=(const OpenHashMap&) = delete;

    // Fresh cleared entries for `firstCapacity` slots; the old ones are not freed (see Free).
    void Init(int32_t firstCapacity) {
        assert(firstCapacity > 0 && (firstCapacity & (firstCapacity - 1)) == 0);
        capacity = firstCapacity;
        mask = capacity - 1;
        entries = static_cast<Entry*>(
            MemoryManager_Alloc(sizeof(Entry) * size_t(capacity), "Platform\\MemoryManager", __LINE__, true));
        count = 0;
        threshold = int32_t(float(capacity) * 0.6f);
    }

    void Free() {
        MemoryManager_Free(entries);
        entries = nullptr;
        capacity = 0;
        count = 0;
        mask = 0;
        threshold = 0;
    }

    // Slot of the key, or -1.
    int32_t FindIndex(Key key) const {
        const Entry* e = FindEntry(key);
        return e ? int32_t(e - entries) : -1;
    }
    // Text maps compare the texts in FindIndex already; the name stays for the callers that ask
    // for the exact match by name.
    int32_t FindIndexExact(Key key) const
        requires std::is_same_v<Traits, TextKey>
    {
        return FindIndex(key);
    }

    Value* Find(Key key) {
        const Entry* e = FindEntry(key);
        return e ? &const_cast<Entry*>(e)->value : nullptr;
    }
    const Value* Find(Key key) const {
        const Entry* e = FindEntry(key);
        return e ? &e->value : nullptr;
    }

    // An equal key already present keeps its stored key and gets the new value.
    void Insert(Key key, Value value) {
        assert(entries && "OpenHashMap::Insert before Init");
        if (threshold < count) Grow();
        Place(Entry{key, Traits::Hash(key), value});
    }

    // Value and key of the n-th used entry in slot order (n from 0), or null.
    Value* GetNth(int32_t n, Key* outKey) {
        if (n < 0 || n >= count) return nullptr;
        for (int32_t i = 0; i < capacity; ++i) {
            if (entries[i].hash != 0 && n-- == 0) {
                if (outKey) *outKey = entries[i].key;
                return &entries[i].value;
            }
        }
        return nullptr;
    }

    // Start the cursor at -1; each call moves it to the next used slot and returns that entry,
    // or null after the last slot.
    Value* Next(int32_t* cursor, Key* outKey) {
        if (!entries) return nullptr;
        for (int32_t i = *cursor + 1; i < capacity; ++i) {
            if (entries[i].hash != 0) {
                *cursor = i;
                if (outKey) *outKey = entries[i].key;
                return &entries[i].value;
            }
        }
        *cursor = capacity;
        return nullptr;
    }

    // Removes the entry at a used slot by shifting its followers back, so Robin Hood order holds.
    // The key's text (if any) belongs to the caller.
    void RemoveAt(int32_t position) {
        assert(position >= 0 && position < capacity && entries[position].hash != 0);
        for (;;) {
            const int32_t next = (position + 1) & mask;
            const Entry& e = entries[next];
            if (e.hash == 0 || ((capacity + next - (e.hash & mask)) & mask) == 0) break;
            entries[position] = e;
            position = next;
        }
        entries[position] = Entry{};
        --count;
    }

    // An integer key and its stored hash as the one word a probe compares (see FindEntry).
    static uint64_t KeyWord(Key key)
        requires std::is_same_v<Traits, IntKey>
    {
        return uint64_t(uint32_t(key)) | uint64_t(uint32_t(Traits::Hash(key))) << 32;
    }
    // Find for the key whose KeyWord the caller made before.
    const Value* FindWord(uint64_t want) const
        requires std::is_same_v<Traits, IntKey>
    {
        const Entry* e = FindEntryByWord(want);
        return e ? &e->value : nullptr;
    }

    // FindWord that tests entry `*at` first, with the one load that compares key and hash: a match
    // is the key's own entry whatever the map's history (an empty or cleared entry's hash 0 matches
    // no key's word). Otherwise the probe finds the key and `*at` becomes its entry. Maps made by the
    // same inserts hold a key at the same entry, so one guess serves them all; any int is a guess.
    const Value* FindWordFrom(uint64_t want, int32_t* at) const
        requires std::is_same_v<Traits, IntKey>
    {
        const uint32_t i = uint32_t(*at);
        assert(entries || capacity == 0);
        if (__builtin_expect(i < uint32_t(capacity), 1) && KeyHashWord(entries[i]) == want) return &entries[i].value;
        return FindWordFromProbe(want, at);
    }

private:
    // Kept out of FindWordFrom's callers: their guesses rarely miss.
    [[gnu::noinline]] const Value* FindWordFromProbe(uint64_t want, int32_t* at) const
        requires std::is_same_v<Traits, IntKey>
    {
        const Entry* e = FindEntryByWord(want);
        if (!e) return nullptr;
        *at = int32_t(e - entries);
        return &e->value;
    }

    // The used entry holding the key, or null.
    const Entry* FindEntry(Key key) const {
        if constexpr (std::is_same_v<Traits, IntKey>) {
            return FindEntryByWord(KeyWord(key));
        } else {
            if (!entries) return nullptr;
            const int32_t h = Traits::Hash(key);
            return Probe(key, h, int32_t(h & mask));
        }
    }
    // An integer key's entry by its KeyWord. Most keys sit in their home slot or the next one.
    // Robin Hood order makes these two tests agree with the probe (a key one slot from home means
    // the home slot is in use), and an empty entry's word (hash 0) matches no key's.
    const Entry* FindEntryByWord(uint64_t want) const
        requires std::is_same_v<Traits, IntKey>
    {
        static_assert(offsetof(Entry, key) == 0 && offsetof(Entry, hash) == 4, "key and hash make one word");
        if (!entries) return nullptr;
        const int32_t h = int32_t(want >> 32);
        const uint32_t i = uint32_t(h & mask);
        if (KeyHashWord(entries[i]) == want) return &entries[i];
        const uint32_t i1 = (i + 1) & uint32_t(mask);
        if (KeyHashWord(entries[i1]) == want) return &entries[i1];
        return ProbeOutOfLine(Key(uint32_t(want)), h, int32_t(i));
    }

    static uint64_t KeyHashWord(const Entry& e) {
        uint64_t word;
        std::memcpy(&word, &e, 8);
        return word;
    }

    // Robin Hood order lets a miss stop at the first resident that sits closer to its home slot
    // than the key would.
    const Entry* Probe(Key key, int32_t h, int32_t i) const {
        for (int32_t d = 0;; ++d) {
            const Entry& e = entries[i];
            if (e.hash == 0) return nullptr;
            if (e.hash == h && Traits::Equal(e.key, key)) return &e;
            if (d > ((capacity + i - (e.hash & mask)) & mask)) return nullptr;
            i = (i + 1) & mask;
        }
    }
    // Kept out of the callers' hot code: integer keys rarely sit past the two slots tested inline.
    [[gnu::noinline]] const Entry* ProbeOutOfLine(Key key, int32_t h, int32_t i) const { return Probe(key, h, i); }

    void Grow() {
        Entry* old = entries;
        const int32_t oldCapacity = capacity;
        Init(oldCapacity * 2);
        for (int32_t i = 0; i < oldCapacity; ++i) {
            if (old[i].hash != 0) Place(old[i]);
        }
        MemoryManager_Free(old);
    }

    // Robin Hood placement: a carried entry farther from home than the resident takes its slot
    // and the resident is carried on.
    void Place(Entry carried) {
        ++count;
        int32_t i = carried.hash & mask;
        for (int32_t d = 0;; ++d) {
            Entry& e = entries[i];
            if (e.hash == 0) {
                e = carried;
                return;
            }
            const int32_t r = (capacity + i - (e.hash & mask)) & mask;
            if (r < d) {
                Entry resident = e;
                e = carried;
                carried = resident;
                d = r;
            } else if (r == d && e.hash == carried.hash && Traits::Equal(e.key, carried.key)) {
                e.value = carried.value;
                --count;
                return;
            }
            i = (i + 1) & mask;
        }
    }
};

template <typename Value>
using OpenHashMap_Int = OpenHashMap<int32_t, Value, IntKey>;
template <typename Value>
using OpenHashMap_String = OpenHashMap<const char*, Value, TextKey>;
