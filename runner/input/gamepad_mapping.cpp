// runner/input/gamepad_mapping.cpp: parsing, keeping, finding and printing game-pad mappings.
#include "runner/input/gamepad_mapping.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string_view>

#include "core/console.h"
#include "core/memory_manager.h"
#include "library/save_area.h"
#include "runner/environment.h"

namespace {

// Oldest first; the newest is found first. A deque: devices keep pointers to their mapping.
std::deque<GamepadMapping> Mappings;

// The order must match GamepadMappingEntry, because the position of a key here is its entry
// number: "a" is 0 like kMapA and "back" is 20 like kMapBack. Parsing, printing and
// Gamepad_MappingKey all index by it.
constexpr const char* kMappingKeys[kGamepadMappingEntries] = {
    "a",     "b",         "x",          "y",    "leftshoulder", "rightshoulder", "lefttrigger",
    "righttrigger", "guide", "start",   "leftstick", "rightstick", "dpup",       "dpdown",
    "dpleft", "dpright",  "leftx",      "lefty", "rightx",      "righty",        "back",
};

struct PlatformRow {
    // Kept in lower case for reading only; the comparison ignores case, so "Mac OS X" in a line
    // finds "mac os x" and gives 1.
    const char* value;
    int32_t code;
};
// Any other value reads as Windows.
constexpr PlatformRow kPlatforms[] = {{"windows", 0}, {"mac os x", 1}, {"linux", 6}};

// The platform code of the system this runner runs as ("os_type").
constexpr int32_t kPlatformHere = 0;

// The database the runner carries, read before the file and the environment variable.
constexpr char kBuiltinMappings[] =
    "# Windows - DINPUT\n"
    "6d0419c2000000000000504944564944,Logitech F710 Gamepad,a:b1,b:b2,back:b8,dpdown:h0.4,dpleft:h0.8,"
    "dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,"
    "rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b0,y:b3,platform:Windows,\n"
    "4c05c405000000000000504944564944,Sony DualShock 4,a:b1,b:b2,y:b3,x:b0,start:b9,guide:b12,back:b13,"
    "leftstick:b10,rightstick:b11,leftshoulder:b4,rightshoulder:b5,dpup:h0.1,dpleft:h0.8,dpdown:h0.4,"
    "dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a5,lefttrigger:a3,righttrigger:a4,platform:Windows,\n";

// Folds only ASCII letters, independent of the locale; other bytes, UTF-8 included, must match
// exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Returns the entry number of a key, or -1 for one that is not in the table. ParseLine skips such
// a field, so a line with extra keys still loads.
int32_t FindKey(std::string_view key) {
    for (int32_t i = 0; i < kGamepadMappingEntries; ++i)
        if (EqualNoCase(key, kMappingKeys[i])) return i;
    return -1;
}

// The leading decimal digits (none reads 0); false past the largest index a binding may name.
bool ReadNumber(std::string_view text, int32_t* out) {
    int32_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        // The limit is tested after every digit, so n never passes 65535 * 10 + 9 = 655359 and
        // cannot overflow, however many digits follow. "65535" is accepted, "65536" fails, and
        // "4x" reads 4.
        n = n * 10 + (c - '0');
        if (n > kGamepadMappingIndexMax) return false;
    }
    *out = n;
    return true;
}

// One binding value; false (and the entry left empty) when it is malformed.
bool ParseBinding(std::string_view value, GamepadBinding* out) {
    // Built in a local and copied out only on success, so a refusal leaves *out as it was. The
    // value must not be empty, since its first byte is read at once; ParseLine checks that. "b10"
    // becomes button 10, and "h0.4" becomes hat 0 with mask 4.
    GamepadBinding b;
    if (value[0] == 'a' || value[0] == 'b') {
        b.kind = value[0] == 'a' ? GamepadBindKind::Axis : GamepadBindKind::Button;
        if (!ReadNumber(value.substr(1), &b.index)) return false;
    } else if (value[0] == 'h') {
        // "h", one hat digit, ".", the mask: hats 0..9.
        if (value.size() < 3 || value[1] < '0' || value[1] > '9' || value[2] != '.') return false;
        b.kind = GamepadBindKind::Hat;
        b.index = value[1] - '0';
        if (!ReadNumber(value.substr(3), &b.hatMask)) return false;
    } else {
        return false;
    }
    *out = b;
    return true;
}

// A malformed value costs only its own entry, and the rest of the line is still used. The entry is
// written either way, so when a key occurs twice the later field wins, even if it is malformed and
// empties the entry.
void SetEntry(GamepadMapping* m, int32_t entry, std::string_view value) {
    GamepadBinding b;
    if (!ParseBinding(value, &b)) {
        // A string_view has no terminating NUL, so the value is copied before it goes to %s.
        const std::string text(value);
        DebugConsole->Output("Unable to parse gamepad mapping value - %s", text.c_str());
        b = GamepadBinding{};
    }
    m->entries[entry] = b;
}

// Code 0 for an unlisted value equals kPlatformHere, so such a line can be found by
// Gamepad_FindMapping too.
int32_t PlatformCode(std::string_view value) {
    for (const PlatformRow& row : kPlatforms)
        if (EqualNoCase(value, row.value)) return row.code;
    return 0;
}

// Splits "guid,name,key:value,...". Every test that can refuse the line comes before the first
// write to m, so a refused line leaves m untouched. Once the GUID and name are stored the result
// is true, whatever the fields hold.
bool ParseLine(std::string_view line, GamepadMapping* m) {
    if (line.size() > kGamepadMappingLineMax) return false;
    const size_t first = line.find(',');
    if (first == std::string_view::npos) return false;
    const size_t second = line.find(',', first + 1);
    if (second == std::string_view::npos) return false;
    // The name lies between the commas: in "abc,Pad,a:b0," they are at 3 and 7, which gives a GUID
    // of 3 bytes and a name of 7 - 3 - 1 = 3.
    if (first > kGamepadMappingGuidMax || second - first - 1 > kGamepadMappingNameMax) return false;
    if (line.find('\0') != std::string_view::npos) return false;
    m->guid = std::string(line.substr(0, first));
    m->name = std::string(line.substr(first + 1, second - first - 1));
    std::string_view rest = line.substr(second + 1);
    for (;;) {
        const size_t comma = rest.find(',');
        // With no comma left, the count is npos and substr takes the whole remainder, so the last
        // field needs no trailing comma.
        const std::string_view field = rest.substr(0, comma);
        const size_t colon = field.find(':');
        // A field without a colon ends the parse. That is how a line with a trailing comma
        // finishes, on the empty field behind it; fields after a colonless one are not read.
        if (colon == std::string_view::npos) break;
        const std::string_view key = field.substr(0, colon), value = field.substr(colon + 1);
        if (EqualNoCase(key, "platform")) {
            // A line without this key keeps platform -1, which Gamepad_FindMapping never matches.
            m->platform = PlatformCode(value);
        } else {
            const int32_t entry = FindKey(key);
            // The test for an empty value guards ParseBinding, which reads value[0].
            if (entry >= 0 && !value.empty()) SetEntry(m, entry, value);
        }
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
    }
    return true;
}

// Code -1 prints as "Windows" as well. The names written here read back through PlatformCode,
// which ignores case.
const char* PlatformName(int32_t code) { return code == 1 ? "Mac OS X" : code == 6 ? "linux" : "Windows"; }

}  // namespace

const char* Gamepad_MappingKey(int32_t entry) {
    return entry >= 0 && entry < kGamepadMappingEntries ? kMappingKeys[entry] : "";
}

// Appends without looking for duplicates; an older mapping with the same GUID stays in the list
// and is merely found later. push_back on a deque does not move existing elements, so the returned
// pointer holds until Gamepad_ClearMappings.
const GamepadMapping* Gamepad_ParseMapping(const char* text, size_t length) {
    GamepadMapping m;
    if (!text || !ParseLine(std::string_view(text, length), &m)) return nullptr;
    Mappings.push_back(std::move(m));
    return &Mappings.back();
}

int32_t Gamepad_ParseMappings(const char* text, size_t length) {
    int32_t added = 0;
    size_t at = 0;
    while (at < length) {
        // Skipping line ends one by one makes CR LF pairs and blank lines vanish, so the line cut
        // out below has at least one character and line[0] can be read.
        if (text[at] == '\r' || text[at] == '\n') {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
        const std::string_view line(text + at, end - at);
        at = end;
        // Only a "#" in the first column makes a comment; after leading blanks the line is parsed
        // like any other.
        if (line[0] == '#') continue;
        if (Gamepad_ParseMapping(line.data(), line.size())) {
            ++added;
        } else {
            // Printed up to a NUL of its own; the line is not a C string.
            const std::string shown(line.substr(0, std::min(line.size(), kGamepadMappingLineMax)));
            DebugConsole->Output("Unable to parse mapping string - %s\n", shown.c_str());
        }
    }
    return added;
}

int32_t Gamepad_LoadMappingFile(const char* name) {
    size_t size = 0;
    // The bundle is tried both when the save area lacks the file and when reading it there gives
    // null.
    uint8_t* data = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &size) : nullptr;
    if (!data) data = LoadSave_ReadBundleFile(name, &size);
    if (!data) return 0;
    const int32_t added = Gamepad_ParseMappings(reinterpret_cast<const char*>(data), size);
    // The mappings hold their own copies of the text, so the buffer can go as soon as parsing
    // ends.
    MemoryManager_Free(data);
    return added;
}

const GamepadMapping* Gamepad_FindMapping(const uint8_t guid[16]) {
    char digits[33];
    // Each step writes two digits and a NUL that the next step overwrites; the last NUL lands in
    // digits[32], hence 33 bytes. A first byte of 0x6d gives "6d".
    for (int i = 0; i < 16; ++i) std::snprintf(digits + 2 * i, 3, "%02x", guid[i]);
    // Walking backwards meets the newest mapping first, so a later line overrides an earlier one
    // with the same GUID.
    for (auto it = Mappings.rbegin(); it != Mappings.rend(); ++it)
        if (it->platform == kPlatformHere && EqualNoCase(it->guid, digits)) return &*it;
    return nullptr;
}

std::string Gamepad_MappingsText() {
    std::string out;
    for (auto it = Mappings.rbegin(); it != Mappings.rend(); ++it) {
        // The platform goes before the bindings, and each field ends in a comma. A hat binding
        // follows as "dpup:h0.1,", a button as "a:b1,", so ParseLine can read the line back.
        out += it->guid + "," + it->name + ",platform:" + PlatformName(it->platform) + ",";
        for (int32_t e = 0; e < kGamepadMappingEntries; ++e) {
            const GamepadBinding& b = it->entries[e];
            if (b.kind == GamepadBindKind::None) continue;
            out += kMappingKeys[e];
            out += ':';
            out += b.kind == GamepadBindKind::Hat ? 'h' : b.kind == GamepadBindKind::Axis ? 'a' : 'b';
            out += std::to_string(b.index);
            if (b.kind == GamepadBindKind::Hat) {
                out += '.';
                out += std::to_string(b.hatMask);
            }
            out += ',';
        }
        out += '\n';
    }
    return out;
}

int32_t Gamepad_MappingCount() { return int32_t(Mappings.size()); }

void Gamepad_LoadStartupMappings() {
    // Load order is priority, since the newest mapping is found first: the environment variable
    // beats the file, and the file beats the built-in lines. The - 1 leaves out the literal's
    // terminating NUL.
    Gamepad_ParseMappings(kBuiltinMappings, sizeof kBuiltinMappings - 1);
    Gamepad_LoadMappingFile("gamecontrollerdb.txt");
    if (char* env = Platform_GetEnvUTF8("SDL_GAMECONTROLLERCONFIG")) {
        // The whole variable is parsed as one mapping line, not split at line ends as the file is.
        if (!Gamepad_ParseMapping(env, std::strlen(env)))
            DebugConsole->Output("Unable to parse mapping string - %s\n", env);
        MemoryManager_Free(env);
    }
}

// Every pointer handed out by Gamepad_ParseMapping or Gamepad_FindMapping dangles after this, so
// holders must drop theirs first.
void Gamepad_ClearMappings() { Mappings.clear(); }
