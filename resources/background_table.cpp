// resources/background_table.cpp: the background table: the BGND chunk, look-ups, additions, copies and deletion.
#include "resources/background_table.h"

#include <cstdio>
#include <cstring>

#include "core/game_header.h"
#include "core/memory_manager.h"
#include "library/save_area.h"
#include "resources/background.h"
#include "resources/chunk_view.h"
#include "resources/game_data.h"
#include "resources/image_download.h"
#include "resources/named_list.h"

// Holds the backgrounds in two parallel arrays, objects and names, under one count, and owns both
// the objects and the name copies. Background_Load fills the table from the game data, and
// Background_InitTextures then makes textures for what was loaded. Run-time additions append at
// the end, while deletion only empties a slot, so an index keeps its meaning until the whole table
// is dropped. Look-ups therefore have to allow for null objects within the count.
BackgroundTableData BackgroundTable = {0, nullptr, nullptr};

namespace {

constexpr const char* kModule = "Background_Main";
constexpr const char* kUndefinedName = "<undefined>";

char* CopyName(const char* text) { return NamedList_CopyName(text, kModule); }

void FreeSlots(CBackground** objects, char** names, int32_t count) { NamedList_FreeSlots(objects, names, count); }

// Adding a slot moves the arrays but not the CBackground objects, so object pointers stay valid
// while pointers into the arrays do not. Slots gained by growing hold no usable values until the
// caller fills them.
void ResizeArrays(int32_t count) {
    // At least one element is asked for, so shrinking to count 0 never requests zero bytes.
    const size_t n = size_t(count > 0 ? count : 1);
    BackgroundTable.objects = static_cast<CBackground**>(
        MemoryManager_Realloc(BackgroundTable.objects, sizeof(CBackground*) * n, kModule, __LINE__));
    BackgroundTable.names =
        static_cast<char**>(MemoryManager_Realloc(BackgroundTable.names, sizeof(char*) * n, kModule, __LINE__));
    BackgroundTable.count = count;
}

// The slot just added is given up whole: nothing of a failed load stays behind.
void GiveUpLastSlot() {
    const int32_t n = BackgroundTable.count - 1;
    // Contents are released before the arrays shrink, because afterwards slot n lies outside them.
    delete BackgroundTable.objects[n];
    MemoryManager_Free(BackgroundTable.names[n]);
    ResizeArrays(n);
}

bool FileFound(const char* name) { return LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name); }

// The index must already be in range. A refilled slot gets no name, so it reports "<undefined>"
// and Background_Find skips it.
CBackground* FilledSlot(int32_t index) {
    if (!BackgroundTable.objects[index]) BackgroundTable.objects[index] = new CBackground();
    return BackgroundTable.objects[index];
}

void StartDownload(const char* url, int32_t index, bool transparent, bool smooth, bool preload) {
    // The target is passed as an index, not as a pointer to the background.
    ImageDownload_Start(url, {ImageDownloadTarget::Background, index, 0, 0, 0, false, transparent, smooth, preload});
}

// Returns null on success or the reason for refusal. The arrays must come in filled with nulls, as
// skipped entries are left untouched.
const char* ReadBackgrounds(const ChunkView& view, CBackground** objects, char** names, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        const char* name = nullptr;
        if (const char* why = NamedList_ReadEntry(view, uint32_t(i), &entry, &name)) return why;
        // An entry offset of 0 marks an index without a background; the index stays taken, so
        // later ones do not shift.
        if (entry == 0) continue;
        auto* background = new CBackground();
        // Stored before loading, so that on failure the caller's FreeSlots finds and deletes it.
        objects[i] = background;
        if (!background->LoadFromChunk(view, entry, LayerMode))
            return "entry, page entry or tile table outside the game data";
        names[i] = CopyName(name);
    }
    return nullptr;
}

}  // namespace

bool Background_Load(const uint8_t* data, uint32_t size, const uint8_t* /*base*/) {
    const ChunkView view = GameData_ChunkView(data, size);
    uint32_t count = 0;
    const char* why = NamedList_ReadCount(view, size, &count);
    auto* objects = why || count == 0 ? nullptr
                                      : static_cast<CBackground**>(MemoryManager_Alloc(
                                            sizeof(CBackground*) * count, kModule, __LINE__, true));
    auto* names = why || count == 0
                      ? nullptr
                      : static_cast<char**>(MemoryManager_Alloc(sizeof(char*) * count, kModule, __LINE__, true));
    // The new arrays are filled before the old table is dropped, and the table takes them over
    // only after every entry has loaded.
    if (!why) why = ReadBackgrounds(view, objects, names, int32_t(count));
    // Runs on failure too, so a refused chunk leaves an empty table, not the previous backgrounds.
    Background_ResetTable();
    if (why) {
        // The count may be set although no arrays were allocated, hence 0 when objects is null.
        FreeSlots(objects, names, objects ? int32_t(count) : 0);
        GameData_Refuse("BGND: %s", why);
        return false;
    }
    BackgroundTable = {int32_t(count), objects, names};
    return true;
}

void Background_ResetTable() { Background_DeleteAll(); }

void Background_InitTextures() {
    for (int32_t i = 0; i < BackgroundTable.count; ++i) {
        CBackground* background = BackgroundTable.objects[i];
        if (!background) continue;
        // A background without a picture gets no texture slot here, and an entry in the game data
        // is not replaced by an owned one.
        background->InitTexture();
        background->CreateOwnedEntry();
    }
}

void Background_Free() {
    for (int32_t i = 0; i < BackgroundTable.count; ++i) {
        if (BackgroundTable.objects[i]) BackgroundTable.objects[i]->FreeTexture();
    }
    Background_DeleteAll();
}

void Background_DeleteAll() {
    FreeSlots(BackgroundTable.objects, BackgroundTable.names, BackgroundTable.count);
    // Clearing the pointers and count together keeps look-ups off freed memory and lets the next
    // addition start again at index 0.
    BackgroundTable = {0, nullptr, nullptr};
}

int32_t Background_Count() { return BackgroundTable.count; }

bool Background_Exists(int32_t index) { return Background_Get(index) != nullptr; }

CBackground* Background_Get(int32_t index) {
    if (index < 0 || index >= BackgroundTable.count) return nullptr;
    return BackgroundTable.objects[index];
}

const char* Background_GetName(int32_t index) {
    if (!Background_Get(index)) return kUndefinedName;
    const char* name = BackgroundTable.names[index];
    return name ? name : kUndefinedName;
}

int Background_Find(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < BackgroundTable.count; ++i) {
        // The match is case-sensitive and the lowest index wins.
        if (BackgroundTable.objects[i] && BackgroundTable.names[i] && std::strcmp(BackgroundTable.names[i], name) == 0)
            return i;
    }
    return -1;
}

int32_t Background_AddEmpty() {
    // The new index is the old count, so deleted slots are not reused: with 5 slots and number 2
    // deleted, the next one is 5, named "__newbackground5".
    const int32_t n = BackgroundTable.count;
    ResizeArrays(n + 1);
    char text[256];
    std::snprintf(text, sizeof text, "__newbackground%d", n);
    BackgroundTable.names[n] = CopyName(text);
    BackgroundTable.objects[n] = new CBackground();
    return n;
}

int32_t Background_Add(const char* name, bool transparent, bool smooth, bool preload) {
    if (!name) return -1;
    if (ImageDownload_IsUrl(name)) {
        const int32_t n = Background_AddEmpty();
        StartDownload(name, n, transparent, smooth, preload);
        return n;
    }
    // Checked before a slot is added, so a missing file leaves the table alone.
    if (!FileFound(name)) return -1;
    const int32_t n = Background_AddEmpty();
    if (!BackgroundTable.objects[n]->LoadFromFile(name, transparent, smooth, preload, !transparent)) {
        GiveUpLastSlot();
        return -1;
    }
    return n;
}

bool Background_Replace(int32_t index, const char* name, bool transparent, bool smooth, bool preload) {
    if (index < 0 || index >= BackgroundTable.count || !name) return false;
    if (ImageDownload_IsUrl(name)) {
        FilledSlot(index);
        StartDownload(name, index, transparent, smooth, preload);
        // False means that nothing has been loaded yet; the download was started all the same.
        return false;
    }
    if (!FileFound(name)) return false;
    return FilledSlot(index)->LoadFromFile(name, transparent, smooth, preload, !transparent);
}

int32_t Background_AddAlpha(const char* name, bool preload) {
    if (!name || !FileFound(name)) return -1;
    const int32_t n = Background_AddEmpty();
    // Transparent and keepAlpha are both on here, a pairing Background_Add never passes, since it
    // sets one to the opposite of the other. URLs get no download.
    if (!BackgroundTable.objects[n]->LoadFromFile(name, true, false, preload, true)) {
        GiveUpLastSlot();
        return -1;
    }
    return n;
}

bool Background_ReplaceAlpha(int32_t index, const char* name, bool preload) {
    if (index < 0 || index >= BackgroundTable.count || !name || !FileFound(name)) return false;
    return FilledSlot(index)->LoadFromFile(name, true, false, preload, true);
}

bool Background_Delete(int32_t index) {
    if (!Background_Get(index)) return false;
    delete BackgroundTable.objects[index];
    // Both pointers must become null, as the slot stays within the count and is tested by later
    // look-ups and by FreeSlots.
    BackgroundTable.objects[index] = nullptr;
    MemoryManager_Free(BackgroundTable.names[index]);
    BackgroundTable.names[index] = nullptr;
    return true;
}

int32_t Background_Duplicate(int32_t index) {
    if (!Background_Get(index)) return -1;
    const int32_t n = Background_AddEmpty();
    CBackground* copy = BackgroundTable.objects[n];
    // The source is looked up again after AddEmpty has moved the arrays. The copy keeps its
    // generated name.
    copy->CopyFrom(*BackgroundTable.objects[index]);
    // Gives a copy of a game-data background its own picture. The result is ignored because false
    // can also mean that it already has one.
    copy->BitmapFromTexture();
    return n;
}

bool Background_Assign(int32_t dest, int32_t source) {
    const CBackground* from = Background_Get(source);
    if (!from || dest < 0 || dest >= BackgroundTable.count) return false;
    // Assigning a background to itself keeps it as it is: a copy would clear its own picture first.
    if (dest == source) return true;
    // Only the object's contents are copied; the destination keeps its name.
    FilledSlot(dest)->CopyFrom(*from);
    return true;
}
