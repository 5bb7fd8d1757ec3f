// resources/sprites/sprite_add.cpp: sprites added to the table at run time: from files and downloads, empty,
// copied, replaced and deleted.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/memory_manager.h"
#include "graphics/texture_page_entry.h"
#include "library/file_system.h"
#include "library/save_area.h"
#include "resources/image_download.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"

// Grows and edits the sprite table at run time. A new sprite takes a slot appended at the end, is
// filled by one of CSprite's loaders or by CopyFrom, and has its name entered in the table's name
// map; a load that fails takes the slot off again. Replacing works inside an existing slot and
// makes a sprite there if it is empty. The object and name arrays share one index and one count,
// and a deleted sprite leaves a hole, so the other sprites keep their indices. For a URL the slot
// is settled at once and the index handed to the download.
SpriteHooks Sprite_Hooks;

namespace {

constexpr const char* kModule = "Sprite_Main";

bool FileFound(const char* name) { return LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name); }

// Lengths are compared first, so the loop can index b with a's positions without running past its
// end.
bool EqualsIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    // The casts matter: std::tolower is undefined for negative values, which a plain char above
    // 127 can be.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Both arrays are resized before the count changes, so they have room for count items. A slot
// gained by growing holds no valid pointer until AppendSlot fills it. A count of 0 still asks for
// one item, which keeps the request from being zero bytes.
void ResizeArrays(int32_t count) {
    SpriteTable.objects = static_cast<CSprite**>(
        MemoryManager_Realloc(SpriteTable.objects, sizeof(CSprite*) * size_t(count > 0 ? count : 1), kModule, __LINE__));
    SpriteTable.names = static_cast<char**>(
        MemoryManager_Realloc(SpriteTable.names, sizeof(char*) * size_t(count > 0 ? count : 1), kModule, __LINE__));
    SpriteTable.count = count;
}

// A new last slot named "__newsprite<n>" holding a new empty sprite; its index.
int32_t AppendSlot() {
    // The old count is both the new index and the number in the name: with 12 slots the new one is
    // index 12, "__newsprite12". The name is not entered in nameMap here; callers do that through
    // Insert or Register.
    const int32_t n = SpriteTable.count;
    ResizeArrays(n + 1);
    char text[256];
    std::snprintf(text, sizeof text, "__newsprite%d", n);
    const size_t bytes = std::strlen(text) + 1;
    SpriteTable.names[n] = static_cast<char*>(MemoryManager_Alloc(bytes, kModule, __LINE__, false));
    std::memcpy(SpriteTable.names[n], text, bytes);
    auto* sprite = new CSprite();
    sprite->index = n;
    // The sprite borrows the table's string, so that string has to outlive the sprite or be
    // replaced in both places.
    sprite->name = SpriteTable.names[n];
    SpriteTable.objects[n] = sprite;
    return n;
}

void ForgetName(int32_t index) {
    const char* name = SpriteTable.names[index];
    if (!name) return;
    const int32_t at = SpriteTable.nameMap.FindIndex(name);
    // Only this slot's own entry: another slot may hold an equal name.
    if (at >= 0 && SpriteTable.nameMap.entries[at].value == index) SpriteTable.nameMap.RemoveAt(at);
}

// The last slot, just added, is given up whole: nothing of a failed load stays behind.
void GiveUpLastSlot() {
    const int32_t n = SpriteTable.count - 1;
    // ForgetName looks the slot up by its name, so it has to run before the name is freed and
    // before the count shrinks.
    ForgetName(n);
    delete SpriteTable.objects[n];
    MemoryManager_Free(SpriteTable.names[n]);
    ResizeArrays(n);
}

// Ties sprite, slot and name together after a load. The slot must hold a sprite; its name may be
// null, as after Sprite_Delete, and then nothing goes into the map.
void Register(int32_t index) {
    CSprite* sprite = SpriteTable.objects[index];
    sprite->index = index;
    sprite->name = SpriteTable.names[index];
    if (SpriteTable.names[index]) SpriteTable.nameMap.Insert(SpriteTable.names[index], index);
}

void StartDownload(const char* url, int32_t index, int32_t frames, bool precise, bool transparent, bool smooth,
                   bool preload, int32_t xOrigin, int32_t yOrigin) {
    ImageDownload_Start(url, {ImageDownloadTarget::Sprite, index, frames, xOrigin, yOrigin, precise, transparent,
                              smooth, preload});
}

// Needs an index already checked against the count. A sprite made here has neither index nor name
// set, so after loading the callers fill these in.
CSprite* FilledSlot(int32_t index) {
    if (!SpriteTable.objects[index]) {
        auto* sprite = new CSprite();
        SpriteTable.objects[index] = sprite;
    }
    return SpriteTable.objects[index];
}

}  // namespace

// The hook is called without a test, so it has to be set before the first call, which
// Sprite_Replace makes too.
void Sprite_MarkInstancesDirty(int32_t sprite) { Sprite_Hooks.markInstancesDirty(sprite); }

int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool transparent, bool smooth, bool preload,
                   int32_t xOrigin, int32_t yOrigin) {
    if (!name) return -1;
    if (ImageDownload_IsUrl(name)) {
        // The index is returned before any picture is loaded, so the caller holds an empty sprite
        // at first.
        const int32_t n = AppendSlot();
        StartDownload(name, n, frames, precise, transparent, smooth, preload, xOrigin, yOrigin);
        SpriteTable.nameMap.Insert(SpriteTable.names[n], n);
        return n;
    }
    // Testing for the file before AppendSlot means a missing file leaves the table untouched.
    if (!FileFound(name)) return -1;
    const int32_t n = AppendSlot();
    CSprite* sprite = SpriteTable.objects[n];
    // The last argument is keepAlpha: the file's own alpha is kept exactly when no background
    // removal is asked for.
    const bool ok = EqualsIgnoringCase(File_GetExtension(name), ".vxs")
                        ? sprite->LoadVectorFile(name, xOrigin, yOrigin)
                        : sprite->LoadFromFile(name, frames, precise, transparent, smooth, preload, xOrigin, yOrigin,
                                               !transparent);
    if (!ok) {
        GiveUpLastSlot();
        return -1;
    }
    Register(n);
    return n;
}

bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool transparent, bool smooth,
                    bool preload, int32_t xOrigin, int32_t yOrigin) {
    if (index < 0 || index >= SpriteTable.count || !name) return false;
    if (ImageDownload_IsUrl(name)) {
        FilledSlot(index);
        StartDownload(name, index, frames, precise, transparent, smooth, preload, xOrigin, yOrigin);
        // False here means that nothing has been loaded yet, although the download has been
        // started.
        return false;
    }
    if (!FileFound(name)) return false;
    CSprite* sprite = FilledSlot(index);
    const bool ok =
        sprite->LoadFromFile(name, frames, precise, transparent, smooth, preload, xOrigin, yOrigin, !transparent);
    // Runs even when the load failed, because FilledSlot may have just put a new sprite in the
    // slot that still needs its index and name.
    Register(index);
    Sprite_MarkInstancesDirty(index);
    return ok;
}

int32_t Sprite_AddAlpha(const char* name, int32_t frames, bool precise, bool preload, int32_t xOrigin,
                        int32_t yOrigin) {
    if (!name || !FileFound(name)) return -1;
    const int32_t n = AppendSlot();
    // The name is in the map before the load, so on failure GiveUpLastSlot has an entry to take
    // out again.
    SpriteTable.nameMap.Insert(SpriteTable.names[n], n);
    // The true and false after precise are transparent and smooth, and the final true is
    // keepAlpha. With keepAlpha set, the strip is cut from the file's own alpha and no background
    // is removed.
    if (!SpriteTable.objects[n]->LoadFromFile(name, frames, precise, true, false, preload, xOrigin, yOrigin, true)) {
        GiveUpLastSlot();
        return -1;
    }
    Register(n);
    return n;
}

bool Sprite_ReplaceAlpha(int32_t index, const char* name, int32_t frames, bool precise, bool preload,
                         int32_t xOrigin, int32_t yOrigin) {
    if (index < 0 || index >= SpriteTable.count || !name || !FileFound(name)) return false;
    CSprite* sprite = FilledSlot(index);
    const bool ok = sprite->LoadFromFile(name, frames, precise, true, false, preload, xOrigin, yOrigin, true);
    sprite->index = index;
    sprite->name = SpriteTable.names[index];
    return ok;
}

// The sprite has no frames; it is a named slot for later calls to fill.
int32_t Sprite_AddEmpty() {
    const int32_t n = AppendSlot();
    Register(n);
    return n;
}

bool Sprite_Delete(int32_t index) {
    if (!Sprite_Get(index)) return false;
    // The sprite goes before its name is freed, since its name field points at that string. The
    // count stays the same and both pointers become null, which marks the slot as free for
    // FilledSlot.
    delete SpriteTable.objects[index];
    SpriteTable.objects[index] = nullptr;
    ForgetName(index);
    MemoryManager_Free(SpriteTable.names[index]);
    SpriteTable.names[index] = nullptr;
    return true;
}

bool Sprite_Assign(int32_t dest, int32_t source) {
    const CSprite* from = Sprite_Get(source);
    if (!from || dest < 0 || dest >= SpriteTable.count) return false;
    // Assigning a sprite to itself keeps it as it is: a copy would clear its own frames first.
    if (dest == source) return true;
    // The destination may be a deleted slot; it then gets a new sprite, whose name stays null like
    // the slot's.
    CSprite* to = FilledSlot(dest);
    to->CopyFrom(*from);
    to->index = dest;
    to->name = SpriteTable.names[dest];
    return true;
}

int32_t Sprite_Duplicate(int32_t index) {
    const CSprite* source = Sprite_Get(index);
    if (!source) return -1;
    // AppendSlot may move the objects array, but source points at the sprite itself and stays
    // valid.
    const int32_t n = AppendSlot();
    SpriteTable.nameMap.Insert(SpriteTable.names[n], n);
    CSprite* copy = SpriteTable.objects[n];
    copy->CopyFrom(*source);
    // A sprite with no pictures of its own, such as one drawn from shared texture pages, has them
    // read back here, so that the copy can be edited. If the read-back fails, the copy keeps what
    // CopyFrom gave it.
    if (copy->bitmapCount == 0 && copy->BitmapsFromTextures()) {
        // The read-back pictures are the page rectangles divided by each entry's scale; the new entries
        // keep that scale in their crop and untrimmed sizes.
        const int32_t frames = copy->frameCount;
        TexturePageEntry* saved = nullptr;
        if (copy->entries && frames > 0) {
            saved = static_cast<TexturePageEntry*>(
                MemoryManager_Alloc(sizeof(TexturePageEntry) * size_t(frames), kModule, __LINE__, true));
            // Whole entries are copied, not pointers, because the entries are remade below and the
            // old sizes are needed afterwards.
            for (int32_t i = 0; i < frames && i < copy->entryCount; ++i)
                if (copy->entries[i]) saved[i] = *copy->entries[i];
        }
        // These entries belong to the game data, so just the array that CopyFrom allocated is
        // freed. It has to go before CreateOwnedEntries makes new ones.
        if (copy->entries && !copy->ownsEntries) {
            MemoryManager_Free(copy->entries);
            copy->entries = nullptr;
            copy->entryCount = 0;
        }
        copy->InitTextures();
        copy->CreateOwnedEntries();
        if (saved && copy->entries) {
            for (int32_t i = 0; i < frames && i < copy->entryCount; ++i) {
                TexturePageEntry* e = copy->entries[i];
                if (!e) continue;
                // A saved entry 50 wide with a crop width of 100 gives 2, so a new crop width of
                // 50 becomes 100 again. The division truncates: 99 over 50 gives 1.
                const int32_t k = saved[i].width > 0 ? int32_t(double(saved[i].cropWidth) / saved[i].width) : 0;
                // A factor below 1 (a crop narrower than the stored width, or no width) keeps the size.
                const int32_t scale = k < 1 ? 1 : k;
                e->cropWidth = uint16_t(e->cropWidth * scale);
                e->cropHeight = uint16_t(e->cropHeight * scale);
                e->imageWidth = e->cropWidth;
                e->imageHeight = e->cropHeight;
            }
        }
        MemoryManager_Free(saved);
    }
    copy->index = n;
    copy->name = SpriteTable.names[n];
    return n;
}
