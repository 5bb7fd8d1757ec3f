// library/ini_file.cpp: loading, the hand-written parser, editing and the written form of an ini file.
#include "library/ini_file.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/memory_manager.h"
#include "library/save_area.h"

namespace {

bool IsWhite(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsCommentStart(uint8_t c) { return c == '#' || c == ';'; }
bool IsLineEnd(uint8_t c) { return c == '\r' || c == '\n'; }

// Every read is bounded by `size`: the text may hold any bytes, NUL included.
struct Cursor {
    const uint8_t* text;
    size_t size;
    size_t at;

    bool AtEnd() const { return at >= size; }
    uint8_t Byte() const { return text[at]; }

    // Skips blanks, line ends and comments (a comment runs to its line end, which goes too).
    // True when a line end was crossed: a comment counts, since it always ends its line.
    bool SkipWhiteAndComments() {
        bool crossed = false;
        while (!AtEnd() && (IsWhite(Byte()) || IsCommentStart(Byte()))) {
            if (IsCommentStart(Byte())) {
                while (!AtEnd() && !IsLineEnd(Byte())) ++at;
                if (!AtEnd() && Byte() == '\r') ++at;
                if (!AtEnd() && Byte() == '\n') ++at;
                crossed = true;
            } else {
                crossed = crossed || IsLineEnd(Byte());
                ++at;
            }
        }
        return crossed;
    }

    // Position of the next `c` at or after the cursor, or size.
    size_t Find(uint8_t c) const {
        const void* hit = at < size ? std::memchr(text + at, c, size - at) : nullptr;
        return hit ? size_t(static_cast<const uint8_t*>(hit) - text) : size;
    }

    std::string Slice(size_t from, size_t to) const {
        return std::string(reinterpret_cast<const char*>(text) + from, to - from);
    }
};

// At a "[": the name is every byte up to the next "]". False (cursor at the end) without one.
bool ReadSectionName(Cursor& c, std::string* name) {
    const size_t close = c.Find(']');
    if (close >= c.size) {
        c.at = c.size;
        return false;
    }
    *name = c.Slice(c.at + 1, close);
    c.at = close + 1;
    return true;
}

// False when no key was stored: the cursor is at a "[" (not moved), at the end, or past a key
// whose value was missing.
bool ReadKey(Cursor& c, std::string* name, std::string* value) {
    c.SkipWhiteAndComments();
    if (c.AtEnd() || c.Byte() == '[') return false;
    // The key runs to the next "=", across line ends when a line has none.
    const size_t equals = c.Find('=');
    if (equals >= c.size) {
        c.at = c.size;
        return false;
    }
    size_t keyEnd = equals;
    while (keyEnd > c.at && (IsWhite(c.text[keyEnd - 1]) || IsCommentStart(c.text[keyEnd - 1]))) --keyEnd;
    std::string key = c.Slice(c.at, keyEnd);
    c.at = equals + 1;
    // A value on a later line is no value: the key is dropped.
    if (c.SkipWhiteAndComments()) return false;

    if (!c.AtEnd() && (c.Byte() == '"' || c.Byte() == '\'')) {
        const uint8_t quote = c.Byte();
        const size_t start = ++c.at;
        while (!c.AtEnd() && c.Byte() != quote && !IsLineEnd(c.Byte())) ++c.at;
        *value = c.Slice(start, c.at);
        // The rest of the line after the closing quote is ignored.
        while (!c.AtEnd() && !IsLineEnd(c.Byte())) ++c.at;
    } else {
        const size_t start = c.at;
        while (!c.AtEnd() && !IsCommentStart(c.Byte()) && !IsLineEnd(c.Byte())) ++c.at;
        size_t end = c.at;
        while (end > start && (c.text[end - 1] == ' ' || c.text[end - 1] == '\t')) --end;
        *value = c.Slice(start, end);
    }
    *name = std::move(key);
    return true;
}

}  // namespace

CIniFile::CIniFile(const char* name, bool /*readNow*/) : fileName(name ? name : "") { Parse(); }

CIniFile::~CIniFile() { FreeSections(); }

void CIniFile::Reset() {
    FreeSections();
    fileName.clear();
    dirty = false;
}

bool CIniFile::OpenFromString(const char* text) {
    FreeSections();
    fileName.clear();
    const char* t = text ? text : "";
    ParseText(reinterpret_cast<const uint8_t*>(t), std::strlen(t));
    return true;
}

bool CIniFile::Parse() {
    if (fileName.empty()) return false;
    size_t size = 0;
    uint8_t* block = LoadSave_ReadSaveOrBundleFile(fileName.c_str(), &size);
    if (!block) return false;
    ParseText(block, size);
    MemoryManager_Free(block);
    return true;
}

void CIniFile::FreeSections() {
    while (IniSection* section = sections) {
        sections = section->next;
        while (IniKey* key = section->keys) {
            section->keys = key->next;
            delete key;
        }
        delete section;
    }
}

void CIniFile::ParseText(const uint8_t* text, size_t size) {
    Cursor c{text, size, 0};
    if (size > 2 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) c.at = 3;

    // Anything before the first "[" is ignored, keys included.
    c.SkipWhiteAndComments();
    c.at = c.Find('[');
    std::string name;
    if (c.AtEnd() || !ReadSectionName(c, &name)) return;
    sections = new IniSection{sections, nullptr, std::move(name)};

    std::string value;
    while (!c.AtEnd()) {
        if (ReadKey(c, &name, &value)) {
            sections->keys = new IniKey{sections->keys, std::move(name), std::move(value)};
        } else if (!c.AtEnd() && c.Byte() == '[') {
            if (!ReadSectionName(c, &name)) return;
            sections = new IniSection{sections, nullptr, std::move(name)};
        }
    }
}

IniSection* CIniFile::FindSection(const char* section) const {
    if (!section) return nullptr;
    for (IniSection* s = sections; s; s = s->next) {
        if (s->name == section) return s;
    }
    return nullptr;
}

IniKey* CIniFile::FindKey(const char* section, const char* key) const {
    IniSection* s = FindSection(section);
    if (!s || !key) return nullptr;
    for (IniKey* k = s->keys; k; k = k->next) {
        if (k->name == key) return k;
    }
    return nullptr;
}

const char* CIniFile::ReadString(const char* section, const char* key, const char* defaultValue) const {
    const IniKey* k = FindKey(section, key);
    return k ? k->value.c_str() : defaultValue;
}

int CIniFile::ReadInt(const char* section, const char* key, int defaultValue) const {
    const IniKey* k = FindKey(section, key);
    if (!k) return defaultValue;
    // strtol, not atoi: a number past the int range must not be undefined behaviour.
    const long n = std::strtol(k->value.c_str(), nullptr, 10);
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return int(n);
}

bool CIniFile::SetValue(const char* section, const char* key, const char* value) {
    dirty = true;
    if (section && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (key && value && std::strcmp(key, "INI_FILE_FLUSH") == 0 && std::strcmp(value, "NOW") == 0) WriteOut();
        return true;
    }
    if (!section || !key) return false;
    IniKey* k = FindKey(section, key);
    if (!k) {
        IniSection* s = FindSection(section);
        if (!s) s = sections = new IniSection{sections, nullptr, section};
        k = s->keys = new IniKey{s->keys, key, ""};
    }
    k->value = value ? value : "";
    return true;
}

bool CIniFile::DeleteKey(const char* section, const char* key) {
    IniSection* s = FindSection(section);
    if (!s || !key) return false;
    for (IniKey** link = &s->keys; *link; link = &(*link)->next) {
        if ((*link)->name == key) {
            IniKey* gone = *link;
            *link = gone->next;
            delete gone;
            dirty = true;
            return true;
        }
    }
    return false;
}

bool CIniFile::DeleteSection(const char* section) {
    if (!section) return false;
    for (IniSection** link = &sections; *link; link = &(*link)->next) {
        if ((*link)->name == section) {
            IniSection* gone = *link;
            *link = gone->next;
            while (IniKey* key = gone->keys) {
                gone->keys = key->next;
                delete key;
            }
            delete gone;
            dirty = true;
            return true;
        }
    }
    return false;
}

size_t CIniFile::WrittenSize() const {
    size_t n = 0;
    for (const IniSection* s = sections; s; s = s->next) {
        n += s->name.size() + 4;
        for (const IniKey* k = s->keys; k; k = k->next) n += k->name.size() + k->value.size() + 5;
    }
    return n;
}

std::string CIniFile::WriteOut() {
    std::string text;
    text.reserve(WrittenSize());
    for (const IniSection* s = sections; s; s = s->next) {
        text += "[" + s->name + "]\r\n";
        for (const IniKey* k = s->keys; k; k = k->next) text += k->name + "=\"" + k->value + "\"\r\n";
    }
    if (dirty && !fileName.empty() && LoadSave_WriteFile(fileName.c_str(), text.data(), text.size())) dirty = false;
    return text;
}
