// resources/fonts/font_table.cpp: the font table: FreeType's start, the FONT chunk, look-ups, additions and deletion.
#include "resources/fonts/font_table.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "library/utf8.h"
#include "resources/chunk_readers.h"
#include "resources/chunk_view.h"
#include "resources/fonts/font.h"
#include "resources/fonts/font_freetype.h"
#include "resources/game_data.h"
#include "resources/named_list.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"

// Keeps the fonts in two parallel arrays, objects and names, where a position serves as the font's
// id. A game's fonts are read into a freshly emptied table, and fonts made at run time are
// appended behind them. Deleting or replacing works in place, so other ids never move. FreeType
// must be started by Font_ResetTable before a TrueType font is added, and it is shut down only
// after the fonts are gone.
FontTableData FontTable;

namespace {

constexpr const char* kModule = "Font_Main";
constexpr const char* kUndefinedName = "<undefined>";

// Started by the first table reset and kept until Font_Free: a second start would leak the first.
FT_Library FreeType = nullptr;

char* CopyName(const char* text) { return NamedList_CopyName(text, kModule); }

// Capacity goes back to 0 along with the pointers, so the next Reserve treats each element as new
// and nulls it.
void DeleteAll() {
    NamedList_FreeSlots(FontTable.fonts, FontTable.names, FontTable.count);
    FontTable.fonts = nullptr;
    FontTable.names = nullptr;
    FontTable.count = FontTable.capacity = 0;
}

// Allocates at least one element, so a table of no fonts still gets arrays. Only the elements from
// the old capacity upwards are nulled, because empty slots are recognised by null.
void Reserve(int32_t capacity) {
    const size_t n = size_t(capacity > 0 ? capacity : 1);
    FontTable.fonts = static_cast<CFontLR**>(MemoryManager_Realloc(FontTable.fonts, sizeof(CFontLR*) * n, kModule, __LINE__));
    FontTable.names = static_cast<char**>(MemoryManager_Realloc(FontTable.names, sizeof(char*) * n, kModule, __LINE__));
    for (int32_t i = FontTable.capacity; i < capacity; ++i) {
        FontTable.fonts[i] = nullptr;
        FontTable.names[i] = nullptr;
    }
    FontTable.capacity = capacity;
}

// Takes ownership of the font. A full table grows by five: with 7 of 7 slots used, capacity
// becomes 12 and the font gets index 7 and the name "__newfont7". Emptied slots are not reused
// here, so an old id does not come to mean a new font.
int32_t Append(CFontLR* font) {
    if (FontTable.count == FontTable.capacity) Reserve(FontTable.capacity + 5);
    const int32_t index = FontTable.count++;
    FontTable.fonts[index] = font;
    char name[256];
    std::snprintf(name, sizeof name, "__newfont%d", index);
    FontTable.names[index] = CopyName(name);
    return index;
}

// The characters first, first + 1, ... for each frame of the sprite, as UTF-8.
char* SpriteCharacters(int32_t sprite, int32_t first) {
    const CSprite* s = Sprite_Get(sprite);
    const int32_t frames = s && s->frameCount > 0 ? s->frameCount : 0;
    // Three bytes a frame is the UTF-8 length of codes up to 0xFFFF, plus one for the terminator:
    // 10 frames take 31 bytes. A missing sprite gives an empty text. The caller frees the result.
    auto* text = static_cast<char*>(MemoryManager_Alloc(size_t(frames) * 3 + 1, kModule, __LINE__, true));
    char* cursor = text;
    for (int32_t f = 0; f < frames; ++f) UTF8_EncodeChar(&cursor, uint32_t(first + f));
    *cursor = 0;
    return text;
}

const char* ReadFonts(const ChunkView& view, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        const char* name = nullptr;
        if (const char* why = NamedList_ReadEntry(view, i, &entry, &name)) return why;
        // An entry of 0 leaves its slot null but still uses up the index, so the fonts after it
        // keep their ids.
        if (entry == 0) continue;
        auto* font = new CFontLR();
        // The font goes into the table before it is loaded, so that when loading fails the
        // DeleteAll in Font_Load finds it.
        FontTable.fonts[i] = font;
        FontTable.names[i] = CopyName(name);
        if (!font->LoadFromChunk(view, entry)) return "entry, page entry or glyph outside the game data";
    }
    return nullptr;
}

}  // namespace

FT_LibraryRec_* Font_FreeTypeLibrary() { return FreeType; }

bool Font_Load(const uint8_t* data, uint32_t size, const uint8_t* /*base*/) {
    const ChunkView view = GameData_ChunkView(data, size);
    uint32_t count = 0;
    const char* why = NamedList_ReadCount(view, size, &count);
    // The old fonts go even when the count could not be read; a refused chunk never leaves the
    // previous fonts behind.
    DeleteAll();
    if (!why) {
        Reserve(int32_t(count));
        // The count is set before the slots are filled, so a failure part way through still lets
        // DeleteAll cover the whole table.
        FontTable.count = int32_t(count);
        why = ReadFonts(view, count);
    }
    if (why) {
        DeleteAll();
        GameData_Refuse("FONT: %s", why);
        return false;
    }
    return true;
}

void Font_ResetTable() {
    if (!FreeType) {
        // A failed start leaves the handle null, so the next reset tries again; until then,
        // LoadFreeType reports an invalid library and loads no face.
        if (const FT_Error error = FT_Init_FreeType(&FreeType)) {
            DebugConsole->Output("Error while initialising FreeType %d\n", error);
            FreeType = nullptr;
        }
    }
    DeleteAll();
}

void Font_InitTextures() {
    for (int32_t i = 0; i < FontTable.count; ++i)
        if (FontTable.fonts[i]) FontTable.fonts[i]->RestoreTexture();
}

void Font_ReleaseTextures() {
    for (int32_t i = 0; i < FontTable.count; ++i)
        if (FontTable.fonts[i]) FontTable.fonts[i]->ReleaseTexture();
}

// The order matters: FT_Done_FreeType also destroys the faces still open in the library, so the
// fonts that hold them are deleted first.
void Font_Free() {
    Font_ReleaseTextures();
    DeleteAll();
    if (FreeType) FT_Done_FreeType(FreeType);
    FreeType = nullptr;
}

int32_t Font_Count() { return FontTable.count; }

bool Font_Exists(int32_t index) { return Font_Get(index) != nullptr; }

CFontLR* Font_Get(int32_t index) {
    return index >= 0 && index < FontTable.count ? FontTable.fonts[index] : nullptr;
}

const char* Font_GetName(int32_t index) {
    if (!Font_Exists(index)) return kUndefinedName;
    // A filled slot can lack a name when a sprite font was put into a deleted slot; it reads as
    // empty text, unlike a font that does not exist.
    return FontTable.names[index] ? FontTable.names[index] : "";
}

int Font_Find(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < FontTable.count; ++i)
        if (FontTable.fonts[i] && FontTable.names[i] && std::strcmp(FontTable.names[i], name) == 0) return i;
    return -1;
}

int32_t Font_Add(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last) {
    auto* font = new CFontLR(fileName ? fileName : "", size, bold, italic, first, last);
    // LoadFreeType refuses a face without a usable cell size. Such a font is deleted before it
    // reaches the table, so no index is used up.
    if (font->refused) {
        delete font;
        return -1;
    }
    return Append(font);
}

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation) {
    char* characters = SpriteCharacters(sprite, first);
    const int32_t index = Font_AddSpriteExt(sprite, characters, proportional, separation);
    MemoryManager_Free(characters);
    return index;
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation) {
    return Append(new CFontLR(sprite, characters ? characters : "", proportional, separation));
}

bool Font_ReplaceSprite(int32_t font, int32_t sprite, int32_t first, bool proportional, int32_t separation) {
    // Checked here as well as in Font_ReplaceSpriteExt, so that no character text is built for an
    // index that will be turned down.
    if (font < 0 || font >= FontTable.count) return false;
    char* characters = SpriteCharacters(sprite, first);
    const bool ok = Font_ReplaceSpriteExt(font, sprite, characters, proportional, separation);
    MemoryManager_Free(characters);
    return ok;
}

bool Font_ReplaceSpriteExt(int32_t font, int32_t sprite, const char* characters, bool proportional,
                           int32_t separation) {
    if (font < 0 || font >= FontTable.count) return false;
    auto* replacement = new CFontLR(sprite, characters ? characters : "", proportional, separation);
    // The new font is complete before the old one is deleted, and deleting null does nothing,
    // which is what lets an empty slot be filled. The name stays as it was, but pointers to the
    // old font become invalid.
    delete FontTable.fonts[font];
    FontTable.fonts[font] = replacement;
    return true;
}

// Empties the slot and leaves count alone, so later fonts keep their ids. A second call with the
// same index finds null and returns false.
bool Font_Delete(int32_t index) {
    if (!Font_Exists(index)) return false;
    delete FontTable.fonts[index];
    FontTable.fonts[index] = nullptr;
    MemoryManager_Free(FontTable.names[index]);
    FontTable.names[index] = nullptr;
    return true;
}
