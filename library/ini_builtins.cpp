// library/ini_builtins.cpp: the ini_* built-ins, which work on the one open ini file.
#include "library/ini_builtins.h"

#include <cstdio>
#include <cstdlib>

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/value_text.h"
#include "library/ini_file.h"

namespace {

// Owned here: replacing or closing it writes it out first.
CIniFile* CurrentIni = nullptr;

constexpr const char* kNoIniToRead = "Trying to read from undefined INI file";
constexpr const char* kNoIniToChange = "Trying to change undefined INI file";

// The current ini, or null after the report for a missing one.
CIniFile* Current(const char* report) {
    // The report does not stop the built-in: the caller still gets null and has to test for it
    // before using the ini.
    if (!CurrentIni) Error_BuildReport(report, 0);
    return CurrentIni;
}

// Takes ownership of next. F_IniOpenFromString has already parsed the new text by then, so closing
// the old ini cannot affect what was read.
void Replace(CIniFile* next) {
    Ini_CloseCurrent();
    CurrentIni = next;
}

void F_IniOpenFromString(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    const char* text = argc >= 1 ? Argument_GetString(args, 0) : nullptr;
    auto* ini = new CIniFile();
    ini->OpenFromString(text);
    Replace(ini);
}

void F_IniOpen(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    const char* name = argc >= 1 ? Argument_GetString(args, 0) : nullptr;
    // Without a name the current ini stays open. F_IniOpenFromString differs: a null text there
    // replaces it with an empty ini.
    if (!name) return;
    // The old ini has to be written out before the constructor loads the new one. Opening the same
    // name twice in a row would otherwise read the file as it was before the pending changes.
    Ini_CloseCurrent();
    CurrentIni = new CIniFile(name, false);
}

void F_IniClose(RValue* result, CInstance*, CInstance*, int, RValue*) {
    if (!CurrentIni) {
        RValue_SetString(result, nullptr);
        return;
    }
    // The text comes back whether or not a file is written. For an ini opened from a string, which
    // has no name, this is how its changes get out.
    const std::string text = CurrentIni->WriteOut();
    RValue_SetString(result, text.c_str());
    delete CurrentIni;
    CurrentIni = nullptr;
}

void F_IniReadString(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    CIniFile* ini = Current(kNoIniToRead);
    if (!ini || argc < 3) return;
    if (const IniKey* key = ini->FindKey(Argument_GetString(args, 0), Argument_GetString(args, 1))) {
        RValue_SetString(result, key->value.c_str());
        return;
    }
    char* text = nullptr;
    // The default can be of any kind, so its text form is made in a new buffer, which has to be
    // freed here.
    RValue_ToNewStringEx(&args[2], 64, &text);
    RValue_SetString(result, text);
    MemoryManager_Free(text);
}

void F_IniReadReal(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc < 3) return;
    // Set before the lookup, so the default stands both when no ini is open and when the key is
    // missing. With fewer than three arguments the result is 0.
    RValue_SetReal(result, Argument_GetReal(args, 2));
    CIniFile* ini = Current(kNoIniToRead);
    if (!ini) return;
    // A key that exists always wins over the default, even when its text is no number: "abc" reads
    // as 0 and "12abc" as 12.
    if (const IniKey* key = ini->FindKey(Argument_GetString(args, 0), Argument_GetString(args, 1)))
        RValue_SetReal(result, std::atof(key->value.c_str()));
}

void F_IniWriteString(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    CIniFile* ini = Current(kNoIniToChange);
    if (!ini || argc < 3) return;
    ini->SetValue(Argument_GetString(args, 0), Argument_GetString(args, 1), Argument_GetString(args, 2));
}

void F_IniWriteReal(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    CIniFile* ini = Current(kNoIniToChange);
    if (!ini || argc < 3) return;
    char text[512];
    // "%f" keeps six decimals, so 3 is stored as 3.000000 and 0.1234567 as 0.123457. The longest
    // double takes 317 characters in this form, which fits the buffer.
    std::snprintf(text, sizeof text, "%f", Argument_GetReal(args, 2));
    ini->SetValue(Argument_GetString(args, 0), Argument_GetString(args, 1), text);
}

void F_IniKeyExists(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    CIniFile* ini = Current(kNoIniToRead);
    if (!ini || argc < 2) return;
    RValue_SetReal(result, ini->FindKey(Argument_GetString(args, 0), Argument_GetString(args, 1)) ? 1.0 : 0.0);
}

void F_IniSectionExists(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    CIniFile* ini = Current(kNoIniToRead);
    if (!ini || argc < 1) return;
    // A section counts without any keys, so one whose last key was deleted still exists.
    RValue_SetReal(result, ini->FindSection(Argument_GetString(args, 0)) ? 1.0 : 0.0);
}

void F_IniKeyDelete(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    CIniFile* ini = Current(kNoIniToChange);
    if (!ini || argc < 2) return;
    ini->DeleteKey(Argument_GetString(args, 0), Argument_GetString(args, 1));
}

void F_IniSectionDelete(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    CIniFile* ini = Current(kNoIniToChange);
    if (!ini || argc < 1) return;
    // Removes one section of that name, the last one in the file; an earlier one with the same
    // name is found from then on.
    ini->DeleteSection(Argument_GetString(args, 0));
}

constexpr BuiltinRow kIniBuiltins[] = {
    {"ini_open_from_string", F_IniOpenFromString, 1, 0, When::Always},
    {"ini_open", F_IniOpen, 1, 0, When::Always},
    {"ini_close", F_IniClose, 0, 0, When::Always},
    {"ini_read_string", F_IniReadString, 3, 0, When::Always},
    {"ini_read_real", F_IniReadReal, 3, 0, When::Always},
    {"ini_write_string", F_IniWriteString, 3, 0, When::Always},
    {"ini_write_real", F_IniWriteReal, 3, 0, When::Always},
    {"ini_key_exists", F_IniKeyExists, 2, 0, When::Always},
    {"ini_section_exists", F_IniSectionExists, 1, 0, When::Always},
    {"ini_key_delete", F_IniKeyDelete, 2, 0, When::Always},
    {"ini_section_delete", F_IniSectionDelete, 1, 0, When::Always},
};

}  // namespace

void Ini_RegisterBuiltins() { Builtin_RegisterTable(kIniBuiltins); }

void Ini_CloseCurrent() {
    if (!CurrentIni) return;
    CurrentIni->WriteOut();
    delete CurrentIni;
    CurrentIni = nullptr;
}
