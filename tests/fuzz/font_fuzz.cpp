// tests/fuzz/font_fuzz.cpp: "font_add" on arbitrary bytes (any format FreeType opens), then glyphs brought into the cache and measured.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/platform_paths.h"
#include "core/runner_settings.h"
#include "graphics/texture_slots.h"
#include "resources/fonts/font.h"
#include "resources/fonts/font_table.h"
#include "tests/fuzz/scratch_folder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RunnerHeadless = true;
    // The font file is looked for in the save area: a scratch one of this process.
    setenv("XDG_DATA_HOME", FuzzScratchFolder("fontfuzz"), 1);
    PlatformPaths_SetGameName("fontfuzz");
    std::filesystem::create_directories(Platform_GetSaveDirectory());
    Font_ResetTable();
    FontTable.dynamicTextureSize = 256;  // small pages: more reuse of cells per input
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ofstream(Platform_GetSaveDirectory() + "font.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    // The size and the character range come from the input too, so odd sizes are met.
    const int32_t points = size > 0 ? 1 + data[0] % 48 : 12;
    const int32_t index = Font_Add("font.bin", points, false, false, 0, 255);
    if (CFontLR* font = Font_Get(index)) {
        const uint16_t text[] = {'A', 'g', 0x25AF, 0xE9, 32, 'W', 0x2014, 0};
        for (int pass = 0; pass < 2; ++pass)
            for (const uint16_t* c = text; *c; ++c) font->FindGlyph(*c);
        for (int32_t g = 0; g < font->glyphCount && g < 300; ++g) font->FindGlyph(font->glyphs[g]->code);
        (void)font->TextWidth(text);
    }
    Font_ResetTable();
    GR_Texture_FreeAll();
    return 0;
}
