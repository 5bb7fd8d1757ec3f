// core/constant.cpp: the constant table, its look-ups, the definition of game constants and the asset look-up.
#include "core/constant.h"

#include <cassert>
#include <cstring>
#include <string>

#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"
#include "core/script.h"
#include "core/shell_hooks.h"

// Keeps named constants in two arrays that grow together. Numbers, texts and game-defined names
// take different routes in, but each ends in Constant_Add, which appends without looking for
// duplicates. Look-ups scan from the newest entry back, so a later registration hides an earlier
// one of the same name. Constant_FreeAll returns the table to this empty state, from which
// registration can start again.
ConstantTableData ConstantTable = {nullptr, nullptr, 0, 0};

namespace {
constexpr const char* kMemoryTag = "Code_Constant";
constexpr int32_t kFirstCapacity = 256;

char* CopyName(const char* name) {
    size_t length = std::strlen(name);
    auto* copy = static_cast<char*>(MemoryManager_Alloc(length + 1, kMemoryTag, __LINE__, false));
    std::memcpy(copy, name, length + 1);
    return copy;
}

// Moves the values by hand rather than by a reallocation: an array whose owner is its slot must
// follow the slot, or the old address would still pass for the owner and allow writes in place.
void Grow() {
    // The first growth gives 256 entries, the next 512, then 1024.
    int32_t capacity = ConstantTable.capacity ? ConstantTable.capacity * 2 : kFirstCapacity;
    auto* names = static_cast<char**>(MemoryManager_Alloc(sizeof(char*) * size_t(capacity), kMemoryTag, __LINE__, true));
    auto* values = static_cast<RValue*>(MemoryManager_Alloc(sizeof(RValue) * size_t(capacity), kMemoryTag, __LINE__, true));
    for (int32_t i = 0; i < ConstantTable.count; ++i) {
        names[i] = ConstantTable.names[i];
        RValue& from = ConstantTable.values[i];
        // The bytes move without touching reference counts: the new slot takes over the old slot's
        // reference, so the old array is later freed without releasing its values.
        std::memcpy(static_cast<void*>(&values[i]), &from, sizeof(RValue));
        if (from.Kind() == kKindArray && from.arr && from.arr->owner == &from) from.arr->owner = &values[i];
    }
    MemoryManager_Free(ConstantTable.names);
    MemoryManager_Free(ConstantTable.values);
    ConstantTable.names = names;
    ConstantTable.values = values;
    ConstantTable.capacity = capacity;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (AsciiLower(*a) != AsciiLower(*b)) return false;
    }
    // The loop stops when either text ends; equal only if both did. "pi" against "pi2" compares
    // the terminator with '2' and fails.
    return *a == *b;
}

bool RowApplies(ConstantWhen when) {
    switch (when) {
        case ConstantWhen::Always: return true;
        case ConstantWhen::Version2: return LayerMode;
        case ConstantWhen::NotVersion2: return !LayerMode;
        case ConstantWhen::ExternalCalls: return !ExternalCallsOff;
    }
    // Reached only by a value outside the enumerators; such a row is skipped.
    return false;
}

}  // namespace

void Constant_Add(const char* name, const RValue* value) {
    assert(name && value);
    // Growth must come before the index is taken, since a full table has no slot at position
    // count.
    if (ConstantTable.count == ConstantTable.capacity) Grow();
    int32_t i = ConstantTable.count++;
    ConstantTable.names[i] = CopyName(name);
    ConstantTable.values[i].CopyFrom(*value);
}

void Constant_AddReal(const char* name, double value) {
    RValue number;
    RValue_SetReal(&number, value);
    Constant_Add(name, &number);
}

RValue* Constant_Find(const char* name) {
    if (!name) return nullptr;
    for (int32_t i = ConstantTable.count - 1; i >= 0; --i) {
        if (EqualIgnoringCase(ConstantTable.names[i], name)) return &ConstantTable.values[i];
    }
    return nullptr;
}

bool Constant_IsValidName(const char* text) {
    if (!text || !(IsLetter(*text) || *text == '_')) return false;
    for (const char* p = text + 1; *p; ++p) {
        if (!(IsLetter(*p) || IsDigit(*p) || *p == '_')) return false;
    }
    return true;
}

bool Constant_Define(const char* name) {
    // A null name becomes an empty text, which fails the validity check below.
    const char* text = name ? name : "";
    const char* start = text;
    while (*start && static_cast<unsigned char>(*start) <= 32) ++start;
    // For a text of blanks only, start already stands at the terminator, so end equals start and
    // the trimmed name is empty and rejected.
    const char* end = start + std::strlen(start);
    while (end > start && static_cast<unsigned char>(end[-1]) <= 32) --end;
    std::string trimmed(start, end);
    if (!Constant_IsValidName(trimmed.c_str())) {
        // Shows the text as given, before trimming.
        std::string message = std::string("Constant name ") + text + "  is not valid.";
        Shell_Hooks.showMessageBox(message.c_str());
        return false;
    }
    Constant_AddReal(trimmed.c_str(), 0.0);
    return true;
}

// Unlike Constant_Define, this does not trim: " speed" is rejected here but accepted there as
// "speed".
bool Constant_AddFromText(const char* name, const char* value) {
    if (!name || !Constant_IsValidName(name)) {
        const std::string message = std::string("Constant name ") + (name ? name : "") + "  is not valid.";
        Shell_Hooks.showMessageBox(message.c_str());
        return false;
    }
    RValue text;
    RValue_InitString(&text, value);
    Constant_Add(name, &text);
    // The table holds its own reference by now, so the local one is released.
    RValue_FreeIfNeeded(&text);
    return true;
}

// Names defined before the invalid one stay in the table.
bool Code_Constant_Prepare(const char* const* names, int count) {
    for (int i = 0; i < count; ++i) {
        if (!Constant_Define(names[i])) return false;
    }
    return true;
}

// With "Red" registered and then "RED", this finds the first for "Red", while Constant_Find
// returns the second.
const RValue* Constant_FindExact(const char* name) {
    if (!name) return nullptr;
    for (int32_t i = ConstantTable.count - 1; i >= 0; --i) {
        if (std::strcmp(ConstantTable.names[i], name) == 0) return &ConstantTable.values[i];
    }
    return nullptr;
}

void Constant_FreeAll() {
    for (int32_t i = 0; i < ConstantTable.count; ++i) {
        MemoryManager_Free(ConstantTable.names[i]);
        RValue_FreeIfNeeded(&ConstantTable.values[i]);
    }
    MemoryManager_Free(ConstantTable.names);
    MemoryManager_Free(ConstantTable.values);
    // Zero capacity makes the next Constant_Add allocate afresh instead of writing into freed
    // arrays.
    ConstantTable = {nullptr, nullptr, 0, 0};
}

void Constant_RegisterTable(const ConstantRow* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // The condition is tested once, here; changing a setting later neither adds nor removes
        // entries.
        if (RowApplies(rows[i].when)) Constant_AddReal(rows[i].name, rows[i].value);
    }
}
