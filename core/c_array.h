// core/c_array.h: the growable arrays: owning and list arrays of objects, arrays of blocks and of plain structures.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/memory_manager.h"

// Storage grows through MemoryManager_Realloc, which never shrinks a block and clears what it adds.
// A block kept from a longer length still holds the old slots, so every shrink clears the slots it
// drops: a later growth must find them null (or zero) as the new slots it promises.

struct OwningForm {};  // {length, storage}: the array deletes its objects
struct ListForm {};    // {capacity, used, grow step, storage}: a null slot is free; objects not owned

template <typename T, typename Form = OwningForm>
class cARRAY_CLASS;

template <typename T>
class cARRAY_CLASS<T, OwningForm> {
public:
    int32_t length = 0;
    T** storage = nullptr;

    constexpr cARRAY_CLASS() = default;
    ~cARRAY_CLASS() { SetLength(0); }
    cARRAY_CLASS(const cARRAY_CLASS&) = delete;
    cARRAY_CLASS& operator=(const cARRAY_CLASS&) = delete;

    // Length 0 deletes every object and frees the storage; a shorter length deletes the objects
    // past it; a longer one adds null slots.
    void SetLength(int32_t n) {
        assert(n >= 0);
        if (n == length) return;
        if (n == 0) {
            for (int32_t i = 0; i < length; ++i) DeleteSlot(i);
            MemoryManager_Free(storage);
            storage = nullptr;
            length = 0;
            return;
        }
        for (int32_t i = n; i < length; ++i) DeleteSlot(i);
        storage = static_cast<T**>(MemoryManager_Realloc(storage, sizeof(T*) * size_t(n), "Platform/cARRAY_CLASS", __LINE__));
        length = n;
    }

    // Grows by one, moves the elements from i up by one and stores p at i.
    void Insert(int32_t i, T* p) {
        assert(i >= 0 && i <= length);
        SetLength(length + 1);
        std::memmove(storage + i + 1, storage + i, sizeof(T*) * size_t(length - 1 - i));
        storage[i] = p;
    }

    T* Get(int32_t i) const { return i >= 0 && i < length ? storage[i] : nullptr; }
    // The slot's old object is not deleted; its owner is now the caller.
    void Set(int32_t i, T* p) {
        assert(i >= 0 && i < length);
        storage[i] = p;
    }
    int32_t GetLength() const { return length; }

private:
    // The slot is cleared first, so a destructor that looks at the array finds the object gone.
    void DeleteSlot(int32_t i) {
        T* object = storage[i];
        storage[i] = nullptr;
        delete object;
    }
};

template <typename T>
class cARRAY_CLASS<T, ListForm> {
public:
    int32_t capacity = 0;
    int32_t used = 0;  // one past the highest slot ever stored
    int32_t growStep = 0;
    T** storage = nullptr;

    constexpr cARRAY_CLASS() = default;
    constexpr explicit cARRAY_CLASS(int32_t step) : growStep(step) {}
    ~cARRAY_CLASS() { SetCapacity(0); }
    cARRAY_CLASS(const cARRAY_CLASS&) = delete;
    cARRAY_CLASS& operator=(const cARRAY_CLASS&) = delete;

    // Index of the first free slot below the used count that now holds p, else of a new slot at the
    // used count (growing the capacity by the grow step when full).
    int32_t Add(T* p) {
        for (int32_t i = 0; i < used; ++i) {
            if (!storage[i]) {
                storage[i] = p;
                return i;
            }
        }
        if (used == capacity) SetCapacity(capacity + std::max(growStep, 1));
        storage[used] = p;
        return used++;
    }

    // A slot past the capacity grows the storage to hold it.
    void Set(int32_t i, T* p) {
        assert(i >= 0);
        if (i >= capacity) SetCapacity(std::max(i + 1, capacity + growStep));
        storage[i] = p;
        used = std::max(used, i + 1);
    }

    T* Get(int32_t i) const { return i >= 0 && i < capacity ? storage[i] : nullptr; }

    // Capacity 0 frees the storage; the objects are not the list's to delete.
    void SetCapacity(int32_t n) {
        assert(n >= 0);
        if (n == capacity) return;
        if (n == 0) {
            MemoryManager_Free(storage);
            storage = nullptr;
            capacity = 0;
            used = 0;
            return;
        }
        if (n < capacity) std::fill(storage + n, storage + capacity, nullptr);
        storage = static_cast<T**>(MemoryManager_Realloc(storage, sizeof(T*) * size_t(n), "Platform/cARRAY_CLASS", __LINE__));
        capacity = n;
        used = std::min(used, n);
    }
};

// Elements are memory-manager blocks that the array frees; any other pointer (text inside the game
// data, for instance) is left alone.
template <typename T = void>
class cARRAY_MEMORY {
public:
    int32_t length = 0;
    T** storage = nullptr;

    constexpr cARRAY_MEMORY() = default;
    ~cARRAY_MEMORY() { SetLength(0); }
    cARRAY_MEMORY(const cARRAY_MEMORY&) = delete;
    cARRAY_MEMORY& operator=(const cARRAY_MEMORY&) = delete;

    // Length 0 frees the elements and the storage; a shorter length frees the elements past it.
    void SetLength(int32_t n) {
        assert(n >= 0);
        if (n == length) return;
        for (int32_t i = n; i < length; ++i) FreeSlot(i);
        if (n == 0) {
            MemoryManager_Free(storage);
            storage = nullptr;
            length = 0;
            return;
        }
        storage = static_cast<T**>(MemoryManager_Realloc(storage, sizeof(T*) * size_t(n), "Platform/cARRAY_MEMORY", __LINE__));
        length = n;
    }

    void Insert(int32_t i, T* p) {
        assert(i >= 0 && i <= length);
        SetLength(length + 1);
        std::memmove(storage + i + 1, storage + i, sizeof(T*) * size_t(length - 1 - i));
        storage[i] = p;
    }

    T* Get(int32_t i) const {
        assert(i >= 0 && i < length);
        return storage[i];
    }
    // The slot's old block is not freed; its owner is now the caller.
    void Set(int32_t i, T* p) {
        assert(i >= 0 && i < length);
        storage[i] = p;
    }
    int32_t GetLength() const { return length; }
    void Clear() { SetLength(0); }

private:
    void FreeSlot(int32_t i) {
        // Pool blocks too: only blocks that are not the manager's are left to their owner.
        if (MemoryManager_Owns(storage[i])) MemoryManager_Free(storage[i]);
        storage[i] = nullptr;
    }
};

// Plain structures stored by value; new ones are zero.
template <typename T>
class cARRAY_STRUCTURE {
    static_assert(std::is_trivially_copyable_v<T>, "a plain structure: moved and cleared as bytes");

public:
    int32_t length = 0;
    T* storage = nullptr;

    constexpr cARRAY_STRUCTURE() = default;
    ~cARRAY_STRUCTURE() { Free(); }
    cARRAY_STRUCTURE(const cARRAY_STRUCTURE&) = delete;
    cARRAY_STRUCTURE& operator=(const cARRAY_STRUCTURE&) = delete;

    void SetLength(int32_t n) {
        assert(n >= 0);
        if (n == 0) {
            Free();
            return;
        }
        if (n < length) std::memset(static_cast<void*>(storage + n), 0, sizeof(T) * size_t(length - n));
        storage = static_cast<T*>(MemoryManager_Realloc(storage, sizeof(T) * size_t(n), "Platform/cARRAY_STRUCTURE", __LINE__));
        length = n;
    }

    void Free() {
        MemoryManager_Free(storage);
        storage = nullptr;
        length = 0;
    }

    T& Get(int32_t i) {
        assert(i >= 0 && i < length);
        return storage[i];
    }
    const T& Get(int32_t i) const {
        assert(i >= 0 && i < length);
        return storage[i];
    }
    int32_t GetLength() const { return length; }
};

// A plain view of pointers that another module fills; reads outside the count give null.
template <typename T>
struct PointerArray {
    T** storage = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;

    T* Get(int32_t i) const { return i >= 0 && i < count ? storage[i] : nullptr; }
};
