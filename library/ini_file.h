// library/ini_file.h: CIniFile, an ini file held in memory as sections of keys with text values (reading side).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct IniKey {
    IniKey* next;
    std::string name;
    std::string value;
};

struct IniSection {
    IniSection* next;
    IniKey* keys;  // owned; head first
    std::string name;
};

// New sections and keys go to the head of their lists, so the lists run in reverse order of
// appearance: when a file repeats a section or key, the one that came last is found. Names are
// compared byte for byte, case-sensitive. Malformed text never fails the parse: what cannot be read
// is skipped or folded into a key, and a "[" without its "]" ends the parse.
class CIniFile {
public:
    // An empty ini file with no name.
    CIniFile() = default;
    // Loads and parses the named file; a file that cannot be read leaves an empty ini file.
    // readNow only says when the file is loaded, the result is the same.
    CIniFile(const char* fileName, bool readNow);
    ~CIniFile();
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    // Parses a copy of the text (null counts as empty); the ini file keeps no name. True.
    bool OpenFromString(const char* text);

    IniSection* FindSection(const char* section) const;
    // Null when the section or the key is absent.
    IniKey* FindKey(const char* section, const char* key) const;
    // The value text, or the default when the key is absent.
    const char* ReadString(const char* section, const char* key, const char* defaultValue) const;
    // The value by the atoi rules (leading blanks, a sign, decimal digits; none gives 0), or the default.
    int ReadInt(const char* section, const char* key, int defaultValue) const;

    IniSection* sections = nullptr;  // owned; head first
    std::string fileName;            // empty for an ini file opened from a string

private:
    void Parse(const uint8_t* text, size_t size);
    void FreeSections();
};
