// resources/fonts/font_freetype.h: the process's one FreeType library, started by the font table.
#pragma once

struct FT_LibraryRec_;

// Null when FreeType could not be started.
FT_LibraryRec_* Font_FreeTypeLibrary();
