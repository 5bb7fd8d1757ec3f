// library/ini_file.h: CIniFile, an ini file held in memory as sections of keys with text values, and its text form.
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
// is skipped or folded into a key, and a "[" without its "]" ends the parse. Written back, every
// value is quoted and the lists come out in their order, so each read-and-write cycle reverses the
// sections and the keys within each.
class CIniFile {
public:
    // An empty ini file with no name.
    CIniFile() = default;
    // Loads (the save area first, then the bundle) and parses the named file; a file found in
    // neither leaves an empty ini file that a write-out creates in the save area. readNow only says
    // when the file is loaded, the result is the same. Destruction writes nothing.
    CIniFile(const char* fileName, bool readNow);
    ~CIniFile();
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    // Empty, nameless and clean.
    void Reset();
    // Parses a copy of the text (null counts as empty); the ini file keeps no name. True.
    bool OpenFromString(const char* text);
    // Loads the named file and parses it; false when it could be read from neither place.
    bool Parse();

    IniSection* FindSection(const char* section) const;
    // Null when the section or the key is absent.
    IniKey* FindKey(const char* section, const char* key) const;
    // The value text, or the default when the key is absent.
    const char* ReadString(const char* section, const char* key, const char* defaultValue) const;
    // The value by the atoi rules (leading blanks, a sign, decimal digits; none gives 0), or the default.
    int ReadInt(const char* section, const char* key, int defaultValue) const;

    // Creates the section and key when missing (at the head of their lists) and stores a copy of the
    // value (null stores ""); false for a missing section or key name. Section "SYSTEM_COMMAND" stores
    // nothing: its key "INI_FILE_FLUSH" with the value "NOW" writes the file out at once.
    bool SetValue(const char* section, const char* key, const char* value);
    // True when the name was found and removed.
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);
    // The file's text; when it changed and has a name it is written to the save area, and it is
    // clean again only once every byte was written, so a failed write is retried by the next one.
    std::string WriteOut();
    // Bytes of the text WriteOut builds.
    size_t WrittenSize() const;

    IniSection* sections = nullptr;  // owned; head first
    std::string fileName;            // empty for an ini file opened from a string
    bool dirty = false;              // changed since loaded or written

private:
    void ParseText(const uint8_t* text, size_t size);
    void FreeSections();
};
