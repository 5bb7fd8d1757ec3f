// room/highscore.h: the highscore table: ten named scores in rank order, their file "hiscore.dat" in
// the save area, and the table drawn in a rectangle. Main thread only.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t kHighscorePlaces = 10;

struct HighscoreEntry {
    std::string name;
    bool hasName = false;  // false: the file held no name for this place
    int32_t score = 0;
};

// Settings of the legacy highscore window: stored, read by nothing here.
struct HighscoreSettingsData {
    // Made by Highscore_CreateTexts: the empty entry, the caption, the closing line and the font.
    std::string nobody, caption, escape, fontName;
    int32_t fontSize = 0;
    int32_t background = 0;
    bool border = false;
    int32_t backgroundColour = 0, newEntryColour = 0, otherColour = 0;
};

struct HighscoreTableData {
    HighscoreEntry entries[kHighscorePlaces];  // rank 1 first
    bool changed = false;                      // set by Highscore_Add; cleared by a save or load
    HighscoreSettingsData settings;
};
extern HighscoreTableData HighscoreTable;

// The engine-global row of the highscore texts: "<nobody>", "Top Ten Players", "press <Escape> to
// close" and "Times New Roman"; nothing to free at exit.
void Highscore_CreateTexts();
// Every place becomes (the nobody text, 0); the changed flag stays.
void Highscore_Reset();
// place 1 .. 10; a place outside them is refused (false). A null name gives an empty one.
bool Highscore_Set(int32_t place, const char* name, int32_t score);
// 0 and "" for a place outside 1 .. 10.
int32_t Highscore_GetScore(int32_t place);
const char* Highscore_GetName(int32_t place);
// Enters the score after every stored score that is greater or equal; nothing when none is less.
void Highscore_Add(const char* name, int32_t score);
// Writes the table; true when every byte reached the file. A failed write keeps the changed flag
// set (the next save tries again) and prints a line on the main console.
bool Highscore_Save(const char* path);
// Reads as far as the file is valid; the changed flag is cleared even when nothing could be read.
void Highscore_Load(const char* path);
// "hiscore.dat" in the save area.
void Highscore_LoadFile();
void Highscore_SaveIfChanged();
// The table's rows from (x1, y1) down to y2: names at x1, scores right-aligned at x2, with the
// current font, colour and alignments.
void Highscore_Draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
