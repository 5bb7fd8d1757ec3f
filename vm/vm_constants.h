// vm/vm_constants.h: the game's string constants as the pushes hold them.
#pragma once

#include <cstdint>

#include "core/rvalue.h"
#include "resources/game_data.h"

// The game's string constants, each made on its first push and held here while the block that
// holds its text is loaded: a push takes a reference where it made a copy of the text, and what a
// record keeps (its map-key hash, its ASCII length) is found once per constant, not once per push.
struct VMConstantStrings {
    uint32_t generation = 0;
    int32_t count = 0;  // entries the table has room for: those whose offsets lie in the block
    SharedString** items = nullptr;
};
extern VMConstantStrings VM_Constants;

// Constant `index` as its first push made it, while the table is the loaded block's; null where
// the push's handler must make it or refuse the index.
inline SharedString* VM_HeldConstant(int32_t index) {
    if (VM_Constants.generation != GameData.generation || uint32_t(index) >= uint32_t(VM_Constants.count)) return nullptr;
    return VM_Constants.items[index];
}
