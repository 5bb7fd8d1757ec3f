// resources/languages.h: the table of translated texts from the LANG chunk.
#pragma once

#include <cstdint>

struct LanguageRecord {
    const char* name;    // inside the game data
    const char* region;  // inside the game data
    const char** texts;  // owned array of keyCount texts inside the game data, in key order
};

struct LanguageTableData {
    const char** keys;            // owned array of keyCount texts inside the game data
    LanguageRecord* languages;    // owned, languageCount records
    int32_t keyCount;
    int32_t languageCount;
    int32_t current;              // -1 when there are no languages, else 0
};
extern LanguageTableData LanguageTable;

// The LANG reader. No languages or no keys leave an empty table; data that does not fit the chunk
// or names a text outside the game data leaves it empty too, gives false and refuses the game data
// (GameData_Refuse).
bool Language_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
// Frees the arrays; the texts stay in the game data.
void Language_Free();
