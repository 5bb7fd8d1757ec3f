// resources/game_data.cpp: the game data block the readers read, their bounds checks and the pass's refusal.
#include "resources/game_data.h"

#include <cstdarg>
#include <cstdio>
#include <string>

// Keeps the current data block and its bounds, gives readers views only of ranges inside it, and
// remembers the first reason to refuse it.
GameDataState GameData = {};

namespace {
std::string Refusal;  // empty while the pass found nothing wrong
}  // namespace

// Leaves the kept chunk pointers and counts as they were, so the readers must set them again for
// the new block.
void GameData_SetBlock(const uint8_t* block, uint32_t size) {
    GameData.base = block;
    GameData.end = block ? block + size : nullptr;
    GameData.size = block ? size : 0;
    ++GameData.generation;
}

bool GameData_ContainsPointer(const void* pointer) {
    const auto* p = static_cast<const uint8_t*>(pointer);
    return GameData.base && p >= GameData.base && p <= GameData.end;
}

ChunkView GameData_ChunkView(const uint8_t* data, uint32_t size) {
    const uint8_t* base = GameData.base;
    // The position is checked before the subtraction, which would otherwise wrap to a huge size.
    // With 10 bytes left, a size of 20 fails.
    if (!base || !data || data < base || data > GameData.end || size > size_t(GameData.end - data)) {
        return ChunkView{nullptr, nullptr, nullptr, 0};
    }
    return ChunkView{base, GameData.end, data, size};
}

void GameData_Refuse(const char* format, ...) {
    if (!Refusal.empty()) return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // An empty reason would read as no refusal.
    Refusal = text[0] ? text : "refused";
}

// The pointer holds only until the reason is cleared or replaced.
const char* GameData_RefusalReason() { return Refusal.empty() ? nullptr : Refusal.c_str(); }

void GameData_ClearRefusal() { Refusal.clear(); }

bool GameData_IsTagByte(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Reads four bytes, which the caller must have checked exist.
bool GameData_IsWellFormedTag(const uint8_t* tag) {
    return GameData_IsTagByte(tag[0]) && GameData_IsTagByte(tag[1]) && GameData_IsTagByte(tag[2]) &&
           GameData_IsTagByte(tag[3]);
}
