// tests/fuzz/ini_fuzz.cpp: the ini parser, the "DEFAULT" section and the virtual buttons of "options.ini" on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/ini_file.h"
#include "resources/game_options.h"
#include "runner/input/io_virtual_buttons.h"

volatile size_t TextSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The text reaches the parser up to its first NUL, as ini text from a script would.
    const std::string text(reinterpret_cast<const char*>(data), size);
    CIniFile ini;
    ini.OpenFromString(text.c_str());
    size_t sum = 0;
    for (const IniSection* s = ini.sections; s; s = s->next) {
        sum += s->name.size();
        for (const IniKey* k = s->keys; k; k = k->next) sum += k->name.size() + k->value.size();
    }
    sum += size_t(ini.ReadInt("DEFAULT", "Debug", 0));
    Options_ApplyDefaultSection(&ini);
    IO_InitVirtualButtons();
    IO_ReadVirtualButtonsIni(&ini);
    IO_FreeVirtualButtons();
    TextSink = sum;
    return 0;
}
