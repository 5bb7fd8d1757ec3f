// resources/game_options.cpp: the OPTN reader (both forms), the option defaults and the "DEFAULT" section of "options.ini".
#include "resources/game_options.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/console.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/runner_settings.h"
#include "core/vm_switches.h"
#include "graphics/draw_primitives.h"
#include "library/ini_file.h"
#include "resources/chunk_view.h"
#include "resources/game_data.h"


namespace {

// Turns the options chunk into the shared GameOptions, RunnerSettings and a few globals, and
// separately applies the "DEFAULT" keys of an ini file. Option_Load has ParseOptions read the
// whole chunk into a ParsedOptions and writes the globals only once that succeeds, so refused data
// leaves the earlier options in place. One table of rows drives the defaults and both chunk forms.
// The header has to be read first, because GameHeader.formatVersion and LayerMode decide which
// bits are taken or forced. Game constants are owned copies, replaced as a whole at each load.
constexpr const char* kModule = "Option_Main";

// What the defaults and the older form do with an option.
enum class Default : uint8_t { Clear, Set, Unchanged };
// Both markers are negative, so neither can be mistaken for a real word offset, which starts at 0.
constexpr int32_t kOlderCleared = -1;    // the older form clears the option
constexpr int32_t kOlderUnchanged = -2;  // the older form leaves the option as it is

// The newer form packs the options into one word with the same bit positions as GameOptions.bits;
// the older form spends a whole word on each option, found at olderOffset.
struct OptionRow {
    uint32_t bit;
    Default atDefault;
    int32_t olderOffset;  // the option's word in the older form, or one of the markers above
    bool needsVersion5;   // read only when the header's format version is above 4
};
// 0x80000 has no row, so the defaults and both forms carry its previous value over. 0x4000000 and
// 0x8000000 are taken from the newer form but left alone by the older one and by the defaults.
constexpr OptionRow kOptionRows[] = {
    {0x1, Default::Clear, 0, false},         {0x2, Default::Clear, 4, false},
    {0x4, Default::Unchanged, 8, false},     {0x8, Default::Clear, 12, false},
    {0x10, Default::Set, 16, false},         {0x20, Default::Clear, 24, false},
    {0x40, Default::Clear, 28, false},       {0x80, Default::Clear, 36, false},
    {0x100, Default::Clear, 52, false},      {0x200, Default::Set, 60, false},
    {0x400, Default::Set, 64, false},        {0x800, Default::Set, 68, false},
    {0x1000, Default::Set, 72, false},       {0x2000, Default::Set, 76, false},
    {0x4000, Default::Set, 80, false},       {0x8000, Default::Clear, 88, false},
    {0x10000, Default::Set, 92, false},      {0x20000, Default::Clear, 108, false},
    {0x40000, Default::Set, 116, false},     {0x100000, Default::Clear, 124, false},
    {0x200000, Default::Clear, 128, false},  {0x400000, Default::Clear, 132, false},
    {0x800000, Default::Unchanged, 136, true},
    {0x1000000, Default::Unchanged, kOlderCleared, false},
    {0x2000000, Default::Unchanged, kOlderCleared, false},
    {0x4000000, Default::Unchanged, kOlderUnchanged, false},
    {0x8000000, Default::Unchanged, kOlderUnchanged, false},
};

// Field offsets of the two forms, from the chunk's first byte.
struct FormFields {
    uint32_t windowColour, colourDepth, resolution, frequency, constantCount;
};
// The name and value pairs start in the word after constantCount: at 64 in the newer form and at
// 144 in the older one.
constexpr FormFields kNewerForm = {20, 24, 28, 32, 60};
constexpr FormFields kOlderForm = {32, 40, 44, 48, 140};
constexpr uint32_t kNewerFormNumberAt = 4;
constexpr uint32_t kNewerBitsAt = 8;
constexpr uint32_t kAcceptedFormNumber = 2;

// Display codes: position = code - 1.
constexpr int32_t kDepthBits[] = {16, 32};
struct Resolution {
    int32_t width, height;
};
constexpr Resolution kResolutions[] = {{320, 240}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
constexpr int32_t kFrequencies[] = {60, 70, 85, 100, 120};

// The decimal value of a text, as atoi reads it, held to the int range.
int32_t DecimalValue(const char* text) {
    // Where long is wider than int, "3000000000" comes back as INT_MAX instead of wrapping. A text
    // with no leading number gives 0.
    const long n = std::strtol(text, nullptr, 10);
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : int32_t(n);
}

// The copy includes the ending null and belongs to GameOptions, so the constants do not depend on
// the container's memory. Option_FreeConstants releases it.
char* CopyText(const char* text) {
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager_Alloc(n, kModule, __LINE__, false));
    std::memcpy(copy, text, n);
    return copy;
}

// The settings that other modules read from the option bits.
void PublishBits() {
    // These are copies, so a change to GameOptions.bits reaches their readers only after this
    // runs. Option_SetDefaults and Option_Load call it after their last edit of the bits.
    const uint32_t b = GameOptions.bits;
    GameOptions.abortOnError = (b & kOptionAbortOnError) != 0;
    RunnerSettings.showCursor = (b & kOptionShowCursor) != 0;
    RunnerSettings.altEnterFullscreen = (b & kOptionAltEnter) != 0;
    RunnerSettings.freezeWhenInactive = (b & kOptionFreezeInactive) != 0;
}

// Holds one chunk's content until all of it has been accepted. names[i] and values[i] form a pair,
// so the two vectors must be changed together.
struct ParsedOptions {
    uint32_t bits;
    uint32_t windowColour;
    int32_t colourDepthCode, resolutionCode, frequencyCode;
    std::vector<const char*> names, values;  // inside the container
};

// Reads the chunk into `out` without changing anything; false (and why) for data that is refused.
bool ParseOptions(const ChunkView& v, ParsedOptions* out) {
    const uint32_t at = v.DataOffset();
    // Offsets here count from the chunk's first byte, while ReadU32 is given the chunk's own
    // offset added to them. The test against v.size keeps a field from being read past the end of
    // this chunk.
    auto word = [&](uint32_t offset, uint32_t* value) { return offset + 4 <= v.size && v.ReadU32(at + offset, value); };
    uint32_t first;
    if (!word(0, &first)) {
        GameData_Refuse("OPTN: chunk of %u bytes is too short", v.size);
        return false;
    }
    // The top bit of the first word tells the forms apart. In the older form this same word is the
    // value of option 0x1, whose row has offset 0.
    const bool newer = int32_t(first) < 0;
    const FormFields& form = newer ? kNewerForm : kOlderForm;
    const bool readVersion5 = GameHeader.formatVersion > 4;
    // Starting from the current bits is what lets a skipped row keep its value.
    uint32_t bits = GameOptions.bits;
    bool ok = true;
    if (newer) {
        uint32_t formNumber = 0, stored = 0;
        ok = word(kNewerFormNumberAt, &formNumber) && word(kNewerBitsAt, &stored);
        if (ok && formNumber != kAcceptedFormNumber) {
            DebugConsole->Output("OPTN: form %u is not read\n", formNumber);
            return false;
        }
        for (const OptionRow& row : kOptionRows) {
            if (row.needsVersion5 && !readVersion5) continue;
            // Replaces this row's bit alone: with bits 0x5, row 0x4 and stored 0x2, the result is
            // 0x1.
            bits = (bits & ~row.bit) | (stored & row.bit);
        }
    } else {
        for (const OptionRow& row : kOptionRows) {
            if (row.olderOffset == kOlderUnchanged || (row.needsVersion5 && !readVersion5)) continue;
            uint32_t stored = 0;
            // A kOlderCleared row reads nothing, so stored stays 0 and the next line clears the
            // bit. For the other rows any non-zero word sets it. A word that does not fit only
            // marks ok; the refusal follows after the loop.
            if (row.olderOffset != kOlderCleared && !word(uint32_t(row.olderOffset), &stored)) ok = false;
            bits = stored != 0 ? bits | row.bit : bits & ~row.bit;
        }
    }
    uint32_t depth = 0, resolution = 0, frequency = 0, count = 0;
    ok = ok && word(form.windowColour, &out->windowColour) && word(form.colourDepth, &depth) &&
         word(form.resolution, &resolution) && word(form.frequency, &frequency) && word(form.constantCount, &count);
    const uint32_t pairs = form.constantCount + 4;
    // Testing !ok first matters: once the count word has been read, pairs cannot exceed v.size and
    // the subtraction cannot wrap. The product is 64 bits wide because a count of 0x20000000 times
    // 8 would become 0 in 32 bits and pass.
    if (!ok || uint64_t(count) * 8 > v.size - pairs) {
        GameData_Refuse("OPTN: fields or %u constants do not fit the chunk of %u bytes", count, v.size);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameOffset = 0, valueOffset = 0;
        // The results are not tested because the size check above already covers every pair.
        word(pairs + 8 * i, &nameOffset);
        word(pairs + 8 * i + 4, &valueOffset);
        const char* name = v.TextAt(nameOffset);
        const char* value = v.TextAt(valueOffset);
        if (!name || !value) {
            GameData_Refuse("OPTN: constant %u names a text outside the game data", i);
            return false;
        }
        out->names.push_back(name);
        out->values.push_back(value);
    }
    out->bits = bits;
    out->colourDepthCode = int32_t(depth);
    out->resolutionCode = int32_t(resolution);
    out->frequencyCode = int32_t(frequency);
    return true;
}

}  // namespace

// The texts are freed before the arrays that hold their addresses. Resetting the count and
// pointers leaves a later call no stale texts to free, and leaves Option_Load a clean start for
// its new arrays.
void Option_FreeConstants() {
    for (int32_t i = 0; i < GameOptions.constantCount; ++i) {
        MemoryManager_Free(GameOptions.constantNames[i]);
        MemoryManager_Free(GameOptions.constantValues[i]);
    }
    MemoryManager_Free(GameOptions.constantNames);
    MemoryManager_Free(GameOptions.constantValues);
    GameOptions.constantNames = nullptr;
    GameOptions.constantValues = nullptr;
    GameOptions.constantCount = 0;
}

// Applies the atDefault column over the current bits. Starting from 0x7, the rows clear 0x1 and
// 0x2, keep 0x4 and set the Set bits, which gives 0x57E14.
void Option_SetDefaults() {
    uint32_t bits = GameOptions.bits;
    for (const OptionRow& row : kOptionRows) {
        if (row.atDefault == Default::Set) bits |= row.bit;
        if (row.atDefault == Default::Clear) bits &= ~row.bit;
    }
    GameOptions.bits = bits;
    PublishBits();
    Option_FreeConstants();
    RunnerShowErrors = true;
}

bool Option_Load(const uint8_t* data, uint32_t size, const uint8_t* /*base*/) {
    ParsedOptions parsed;
    if (!ParseOptions(GameData_ChunkView(data, size), &parsed)) return false;

    GameOptions.bits = parsed.bits;
    // The overrides for a windowed run and for LayerMode come after the chunk's bits are stored;
    // done earlier, they would be overwritten.
    if (RunnerSettings.inAWindow) GameOptions.bits &= ~kOptionFullScreen;
    if (LayerMode) GameOptions.bits |= kOptionCollisionTree | kOptionBoundingBox;
    PublishBits();
    // The top byte becomes 0xFF whatever the chunk stores: 0x00112233 turns into 0xFF112233.
    GameOptions.windowColour = parsed.windowColour | 0xFF000000u;
    GameOptions.colourDepthCode = parsed.colourDepthCode;
    GameOptions.resolutionCode = parsed.resolutionCode;
    GameOptions.frequencyCode = parsed.frequencyCode;

    // Two names are settings of the run, not constants of the game.
    size_t kept = 0;
    for (size_t i = 0; i < parsed.names.size(); ++i) {
        const char* name = parsed.names[i];
        if (std::strcmp(name, "@@SleepMargin") == 0) {
            RunnerSettings.sleepMargin = DecimalValue(parsed.values[i]);
        } else if (std::strcmp(name, "@@DrawColour") == 0) {
            // Base 0: "0x" reads hexadecimal and a leading "0" octal. The game starts drawing in it.
            GameOptions.drawColour = uint32_t(std::strtoul(parsed.values[i], nullptr, 0));
            GR_Draw_SetColour(GameOptions.drawColour);
        } else {
            // Closes the gaps in place. kept never exceeds i, so only entries already read are
            // overwritten: A, @@SleepMargin, B becomes A, B with kept 2. The vectors are not
            // shortened, so later loops must stop at kept.
            parsed.names[kept] = name;
            parsed.values[kept] = parsed.values[i];
            ++kept;
        }
    }

    Option_FreeConstants();
    // With nothing kept, both arrays stay null and the count stays 0, as Option_FreeConstants left
    // them.
    if (kept > 0) {
        GameOptions.constantNames = static_cast<char**>(MemoryManager_Alloc(sizeof(char*) * kept, kModule, __LINE__, true));
        GameOptions.constantValues = static_cast<char**>(MemoryManager_Alloc(sizeof(char*) * kept, kModule, __LINE__, true));
    }
    for (size_t i = 0; i < kept; ++i) {
        GameOptions.constantNames[i] = CopyText(parsed.names[i]);
        GameOptions.constantValues[i] = CopyText(parsed.values[i]);
        // The two version names remain ordinary constants as well. When one is absent, its field
        // keeps the earlier value.
        if (std::strcmp(parsed.names[i], "VersionMajor") == 0) GameOptions.versionMajor = DecimalValue(parsed.values[i]);
        if (std::strcmp(parsed.names[i], "VersionMinor") == 0) GameOptions.versionMinor = DecimalValue(parsed.values[i]);
    }
    GameOptions.constantCount = int32_t(kept);
    return true;
}

// Codes count from 1, and each is range-checked before it becomes an index. Depth code 2 gives 32
// bits and resolution code 3 gives 800 by 600, while resolution code 0 or 7 leaves width and
// height at 0.
OptionDisplayMode Option_GetDisplayMode() {
    OptionDisplayMode mode{0, 0, 0, 0};
    auto inRange = [](int32_t code, size_t count) { return code >= 1 && size_t(code) <= count; };
    if (inRange(GameOptions.colourDepthCode, std::size(kDepthBits))) {
        mode.bitsPerPixel = kDepthBits[GameOptions.colourDepthCode - 1];
    }
    if (inRange(GameOptions.resolutionCode, std::size(kResolutions))) {
        mode.width = kResolutions[GameOptions.resolutionCode - 1].width;
        mode.height = kResolutions[GameOptions.resolutionCode - 1].height;
    }
    if (inRange(GameOptions.frequencyCode, std::size(kFrequencies))) {
        mode.frequency = kFrequencies[GameOptions.frequencyCode - 1];
    }
    return mode;
}

namespace {

// "True", "False", or a number (non-zero is true); an absent key leaves `setting` alone.
void ReadOrientation(const CIniFile* ini, const char* key, bool* setting) {
    // The two words are matched exactly. Other texts go through DecimalValue, so "1" and "-1" give
    // true, while "0" or a text without a leading number gives false.
    const IniKey* k = ini->FindKey("DEFAULT", key);
    if (!k) return;
    if (k->value == "True") {
        *setting = true;
    } else if (k->value == "False") {
        *setting = false;
    } else {
        *setting = DecimalValue(k->value.c_str()) != 0;
    }
}

}  // namespace

void Options_ApplyDefaultSection(const CIniFile* ini) {
    if (!ini) return;
    ReadOrientation(ini, "OrientLandscape", &GameOptions.orientLandscape);
    ReadOrientation(ini, "OrientLandscapeFlipped", &GameOptions.orientLandscapeFlipped);
    ReadOrientation(ini, "OrientPortrait", &GameOptions.orientPortrait);
    ReadOrientation(ini, "OrientPortraitFlipped", &GameOptions.orientPortraitFlipped);
    // Locking the orientation does nothing on this platform; the settings stay for "os_lock_orientation".
    if (const IniKey* k = ini->FindKey("DEFAULT", "Debug"); k && DecimalValue(k->value.c_str()) != 0) {
        GameOptions.debugMode = true;
    }
    // Like "Debug", this key can only switch its setting on: when it is absent, "0" or not a
    // number, the current value stays.
    if (const IniKey* k = ini->FindKey("DEFAULT", "Trace"); k && DecimalValue(k->value.c_str()) != 0) {
        VM_Switches.trace = true;
    }
}
