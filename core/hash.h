// core/hash.h: the chained hash table from 32-bit keys to object pointers (instances by id, surfaces, ...).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/memory_manager.h"

// What Hash::Clear does with each value besides freeing its node.
enum HashClearMode : int {
    kHashKeepValues = 0,
    kHashDeleteValues = 1,       // delete through the (virtual) destructor
    kHashFreeValues = 2,         // a memory-manager block
    kHashDestroyAndFree = 3,     // destructor run in place, then the block freed
};

// Nodes come from the memory manager one each; buckets keep {first, last} so that insertion appends
// and a bucket replays its keys in insertion order. The table owns its nodes, not its values.
template <typename T>
class Hash {
public:
    struct Node {
        Node* previous;
        Node* next;
        int32_t key;
        T* value;
    };
    struct Bucket {
        Node* first;
        Node* last;
    };
    struct Iterator {
        int32_t bucket;  // -1 once past the last bucket
        Node* node;
        Hash* table;
    };

    Bucket* buckets = nullptr;
    int32_t mask = 0;  // bucket count - 1; the bucket count is a power of two
    int32_t count = 0;
    // Raised by every removal: a key found while it is unchanged is still found with the same
    // value, since an insertion appends behind the nodes already there.
    uint64_t removals = 0;

    constexpr Hash() = default;
    ~Hash() {
        Clear(kHashKeepValues);
        Free();
    }
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    // A cleared bucket array; the table must be empty.
    void Init(int32_t bucketCount) {
        assert(bucketCount > 0 && (bucketCount & (bucketCount - 1)) == 0 && count == 0);
        MemoryManager_Free(buckets);
        buckets = static_cast<Bucket*>(
            MemoryManager_Alloc(sizeof(Bucket) * size_t(bucketCount), "Platform/Hash", __LINE__, true));
        mask = bucketCount - 1;
    }

    // Frees the bucket array; call Clear first, the nodes are not walked here.
    void Free() {
        MemoryManager_Free(buckets);
        buckets = nullptr;
        mask = 0;
    }

    void Insert(int32_t key, T* value) {
        assert(buckets && "Hash::Insert before Init");
        auto* node = static_cast<Node*>(MemoryManager_Alloc(sizeof(Node), "Platform/Hash", __LINE__, true));
        node->key = key;
        node->value = value;
        Bucket& b = buckets[key & mask];
        node->previous = b.last;
        if (b.last) {
            b.last->next = node;
        } else {
            b.first = node;
        }
        b.last = node;
        ++count;
    }

    // Value of the first node with the key, or null.
    T* Find(int32_t key) const {
        if (!buckets) return nullptr;
        for (Node* n = buckets[key & mask].first; n; n = n->next) {
            if (n->key == key) return n->value;
        }
        return nullptr;
    }

    // Unlinks the first node with the key; the value stays with the caller. False when absent.
    bool Remove(int32_t key) {
        if (!buckets) return false;
        Bucket& b = buckets[key & mask];
        for (Node* n = b.first; n; n = n->next) {
            if (n->key != key) continue;
            (n->previous ? n->previous->next : b.first) = n->next;
            (n->next ? n->next->previous : b.last) = n->previous;
            MemoryManager_Free(n);
            --count;
            ++removals;
            return true;
        }
        return false;
    }

    T* First(Iterator* it) {
        it->table = this;
        it->bucket = 0;
        it->node = nullptr;
        return SeekBucket(it);
    }

    // First value of the first non-empty bucket at or after it->bucket; null (bucket -1) when none.
    T* SeekBucket(Iterator* it) {
        for (int32_t b = it->bucket; buckets && b >= 0 && b <= mask; ++b) {
            if (Node* n = buckets[b].first) {
                it->bucket = b;
                it->node = n;
                return n->value;
            }
        }
        it->bucket = -1;
        it->node = nullptr;
        return nullptr;
    }

    T* Next(Iterator* it) {
        if (!it->node) return nullptr;
        if (Node* n = it->node->next) {
            it->node = n;
            return n->value;
        }
        ++it->bucket;
        return SeekBucket(it);
    }

    // Empties every bucket from the last to the first; the bucket array stays.
    void Clear(int mode) {
        if (!buckets) return;
        for (int32_t b = mask; b >= 0; --b) {
            Node* n = buckets[b].first;
            buckets[b] = Bucket{nullptr, nullptr};
            while (n) {
                Node* next = n->next;
                T* value = n->value;
                MemoryManager_Free(n);
                --count;
                // Per node: a value's destructor may look keys up while the rest still go.
                ++removals;
                DisposeValue(value, mode);
                n = next;
            }
        }
    }

private:
    static void DisposeValue(T* value, int mode) {
        if (!value) return;
        if (mode == kHashFreeValues) {
            MemoryManager_Free(value);
            return;
        }
        if constexpr (std::is_class_v<T>) {
            if (mode == kHashDeleteValues) {
                delete value;
            } else if (mode == kHashDestroyAndFree) {
                value->~T();
                MemoryManager_Free(value);
            }
        } else {
            assert((mode == kHashKeepValues) && "only class values have a destructor to run");
        }
    }
};
