// resources/texture_ref.h: what a frame's texture is: a page entry of the game data or a texture slot of its own.
#pragma once

#include <cstdint>

struct TexturePageEntry;

// Tagged rather than told apart by value: a slot index and an entry's address share no range on
// every platform, but a tag needs no look at the slot table to say which one it holds.
struct TextureRef {
    TexturePageEntry* entry;  // not owned; null unless the frame is a page entry
    int32_t slot;             // texture slot of a run-time frame; -1 when none

    bool IsNone() const { return entry == nullptr && slot < 0; }
};

constexpr TextureRef kTextureRefNone = {nullptr, -1};

inline TextureRef TextureRef_Entry(TexturePageEntry* entry) { return {entry, -1}; }
inline TextureRef TextureRef_Slot(int32_t slot) { return {nullptr, slot}; }
