// physics/physics_filter.h: 32-bit collision categories over a library whose filter words are 16 bits: each fixture's user data carries its category and mask words, and the world's contact filter reads them.
#pragma once

#include <cstdint>

#include <box2d/b2_fixture.h>
#include <box2d/b2_world_callbacks.h>

inline uintptr_t CategoryFilter_Pack(uint32_t category, uint32_t mask) {
    static_assert(sizeof(uintptr_t) >= 8, "both words share the fixture's user data");
    return uintptr_t(uint64_t(mask) << 32 | category);
}
inline uint32_t CategoryFilter_Category(b2Fixture* f) { return uint32_t(f->GetUserData().pointer); }
inline uint32_t CategoryFilter_Mask(b2Fixture* f) { return uint32_t(uint64_t(f->GetUserData().pointer) >> 32); }

// New words for a fixture; its contacts are filtered again at the next step.
inline void CategoryFilter_Set(b2Fixture* f, uint32_t category, uint32_t mask) {
    f->GetUserData().pointer = CategoryFilter_Pack(category, mask);
    f->Refilter();
}

// The library's rule with the wider words: an equal non-zero group collides exactly when it is
// positive; otherwise each mask must hold the other's category.
class CCategoryFilter final : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        const int16_t ga = a->GetFilterData().groupIndex, gb = b->GetFilterData().groupIndex;
        if (ga == gb && ga != 0) return ga > 0;
        return (CategoryFilter_Mask(a) & CategoryFilter_Category(b)) != 0 &&
               (CategoryFilter_Mask(b) & CategoryFilter_Category(a)) != 0;
    }
};
