// host/gpu/gpu_handle_table.h: the back ends' object tables: handles with a generation, so a handle of
// a released object is refused rather than followed.
#pragma once

#include <cstdint>
#include <vector>

// An id is (generation << 20) | (index + 1); index 0xFFFFF and up are never handed out.
template <class T>
class CGpuHandleTable {
public:
    uint32_t Add(T value) {
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = uint32_t(slots_.size());
            slots_.push_back(Slot{});
        }
        Slot& slot = slots_[index];
        slot.value = std::move(value);
        slot.used = true;
        return (slot.generation << kIndexBits) | (index + 1);
    }

    T* Get(uint32_t id) {
        uint32_t index = (id & kIndexMask);
        if (index == 0 || index > slots_.size()) return nullptr;
        Slot& slot = slots_[index - 1];
        if (!slot.used || slot.generation != (id >> kIndexBits)) return nullptr;
        return &slot.value;
    }

    bool Remove(uint32_t id) {
        if (!Get(id)) return false;
        uint32_t index = (id & kIndexMask) - 1;
        Slot& slot = slots_[index];
        slot.used = false;
        slot.value = T{};
        slot.generation = (slot.generation + 1) & kGenerationMask;
        free_.push_back(index);
        return true;
    }

    // Calls fn(id, value) for every live object.
    template <class Fn>
    void ForEach(Fn fn) {
        for (uint32_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].used) fn((slots_[i].generation << kIndexBits) | (i + 1), slots_[i].value);
    }

private:
    static constexpr uint32_t kIndexBits = 20;
    static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
    static constexpr uint32_t kGenerationMask = (1u << (32 - kIndexBits)) - 1;
    struct Slot {
        T value{};
        uint32_t generation = 1;
        bool used = false;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};
