// room/highscore.cpp: the highscore table, "hiscore.dat" and the table's drawing.
#include "room/highscore.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/memory_manager.h"
#include "library/save_area.h"
#include "resources/fonts/text.h"

// Keeps ten ranked scores in one global table, stores them in a small binary file and draws them
// as two columns. Highscore_CreateTexts has to run before Highscore_Reset, which copies the nobody
// text into the entries. Highscore_Add sets the changed flag that Highscore_SaveIfChanged looks
// at, while Highscore_Set and Highscore_Reset leave it alone. Encode and Highscore_Load are the
// two halves of the file format and must be changed together.
HighscoreTableData HighscoreTable;

namespace {

constexpr uint8_t kMagic[4] = {'H', 'I', 'S', 'C'};
constexpr uint32_t kMaxNameBytes = 256;
constexpr const char* kFileName = "hiscore.dat";

// Places count from 1, so the callers index entries with place - 1 once this has passed.
bool ValidPlace(int32_t place) { return place >= 1 && place <= kHighscorePlaces; }

// Low byte first, whatever the machine's own byte order: 0x01020304 is stored as 04 03 02 01.
// GetWord reverses it.
void PutWord(std::vector<uint8_t>* out, uint32_t word) {
    for (int i = 0; i < 4; ++i) out->push_back(uint8_t(word >> (8 * i)));
}

uint32_t GetWord(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// The file's bytes; the total length word at offset 4 is filled in last.
std::vector<uint8_t> Encode() {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    PutWord(&out, 0);
    for (const HighscoreEntry& e : HighscoreTable.entries) {
        // A place without a name takes eight zero bytes; its score is not written.
        if (!e.hasName) {
            PutWord(&out, 0);
            PutWord(&out, 0);
            continue;
        }
        // The length counts the name without its padding. A 5-byte name takes 4 + 5 + 3 + 4 = 16
        // bytes, so the score and the next entry start on a multiple of 4.
        PutWord(&out, uint32_t(e.name.size()));
        out.insert(out.end(), e.name.begin(), e.name.end());
        while (out.size() % 4 != 0) out.push_back(0xF0);
        PutWord(&out, uint32_t(e.score));
    }
    const uint32_t total = uint32_t(out.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(total >> (8 * i));
    return out;
}

}  // namespace

void Highscore_CreateTexts() {
    HighscoreSettingsData& s = HighscoreTable.settings;
    s.nobody = "<nobody>";
    s.caption = "Top Ten Players";
    s.escape = "press <Escape> to close";
    s.fontName = "Times New Roman";
}

void Highscore_Reset() {
    for (HighscoreEntry& e : HighscoreTable.entries) e = {HighscoreTable.settings.nobody, true, 0};
}

bool Highscore_Set(int32_t place, const char* name, int32_t score) {
    if (!ValidPlace(place)) return false;
    HighscoreTable.entries[place - 1] = {name ? name : "", true, score};
    return true;
}

int32_t Highscore_GetScore(int32_t place) { return ValidPlace(place) ? HighscoreTable.entries[place - 1].score : 0; }

// The pointer leads into the table's own string and lasts until that entry is next written.
const char* Highscore_GetName(int32_t place) {
    return ValidPlace(place) ? HighscoreTable.entries[place - 1].name.c_str() : "";
}

void Highscore_Add(const char* name, int32_t score) {
    HighscoreEntry* entries = HighscoreTable.entries;
    // Counts from 0. With 50, 40, 40, 30 stored, a new 40 stops at index 3 and takes place 4,
    // behind the older equal scores.
    int32_t rank = 0;
    while (rank < kHighscorePlaces && entries[rank].score >= score) ++rank;
    if (rank == kHighscorePlaces) return;
    // Runs from the bottom up so that an entry is moved on before its slot is overwritten; the
    // last place drops out.
    for (int32_t i = kHighscorePlaces - 1; i > rank; --i) entries[i] = std::move(entries[i - 1]);
    entries[rank] = {name ? name : "", true, score};
    HighscoreTable.changed = true;
}

bool Highscore_Save(const char* path) {
    const std::vector<uint8_t> bytes = Encode();
    File_CreateDirectoryForFile(path);
    std::FILE* file = LoadSave_OpenFile(path, "wb");
    bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only at the close, so a failed close counts as a failed
    // write.
    if (file && std::fclose(file) != 0) written = false;
    if (!written) {
        DebugConsole->Output("Could not write the highscore table to %s\n", path);
        return false;
    }
    HighscoreTable.changed = false;
    return true;
}

void Highscore_Load(const char* path) {
    HighscoreTable.changed = false;
    size_t size = 0;
    uint8_t* bytes = LoadSave_ReadWholeFile(path, &size);
    if (!bytes) return;
    // The size test comes first, which keeps both header reads inside the buffer. Bytes after the
    // stated total are tolerated.
    if (size >= 8 && std::memcmp(bytes, kMagic, 4) == 0 && GetWord(bytes + 4) <= size) {
        size_t at = 8;
        for (HighscoreEntry& e : HighscoreTable.entries) {
            if (at + 4 > size) break;
            const uint32_t length = GetWord(bytes + at);
            const size_t padded = (size_t(length) + 3) / 4 * 4;
            // A break leaves this place and the later ones as they were, while the places already
            // read keep their new values. For length 5, padded is 8, so 16 bytes must remain from
            // at.
            if (length > kMaxNameBytes || at + 4 + padded + 4 > size) break;
            // An empty name is stored with length 0 and therefore comes back as a place without a
            // name.
            e.hasName = length > 0;
            e.name.assign(reinterpret_cast<const char*>(bytes + at + 4), length);
            e.score = int32_t(GetWord(bytes + at + 4 + padded));
            at += 4 + padded + 4;
        }
    }
    MemoryManager_Free(bytes);
}

void Highscore_LoadFile() { Highscore_Load(SaveAreaPath(kFileName).c_str()); }

void Highscore_SaveIfChanged() {
    if (HighscoreTable.changed) Highscore_Save(SaveAreaPath(kFileName).c_str());
}

void Highscore_Draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Wide script coordinates: the differences and the rows are taken in 64 bits.
    const int64_t step = (int64_t(y2) - y1) / 10;
    // The step is a whole number: y1 = 0 and y2 = 105 give rows at 0, 10 up to 90, with the
    // remainder left at the bottom.
    int64_t y = y1;
    char score[16];
    for (HighscoreEntry& e : HighscoreTable.entries) {
        // Drawing from a terminated copy keeps the table's name unchanged if the text routine
        // writes to it.
        std::vector<char> name(e.name.begin(), e.name.end());
        name.push_back('\0');
        GR_Text_Draw(float(x1), float(y), name.data(), -1, -1);
        // Each text routine may rewrite its text: the width is measured on a copy.
        std::snprintf(score, sizeof score, "%d", e.score);
        const int32_t width = GR_Text_StringWidth(score, -1);
        std::snprintf(score, sizeof score, "%d", e.score);
        GR_Text_Draw(float(int64_t(x2) - width), float(y), score, -1, -1);
        y += step;
    }
}
