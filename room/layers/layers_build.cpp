// room/layers/layers_build.cpp: a room's layers built from its game-data layer list, copied from its template, and read from and written to a saved state.
#include "room/layers/layers_build.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/argument_fetch.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "library/buffers/buffer.h"
#include "library/saved_reader.h"
#include "resources/chunk_view.h"
#include "room/layers/layers.h"
#include "room/room.h"

namespace {

constexpr const char* kModule = "Room_Layers";

// The type word sits at offset 8 of a layer's head and decides what follows it. CheckLayerRecord
// and Layers_BuildFromRoomData each switch on it, so a new type needs a case in both: the first
// proves the bytes are there, the second reads them without asking again.
constexpr int32_t kLayerTypeBackground = 1, kLayerTypeInstances = 2, kLayerTypeAssets = 3, kLayerTypeTiles = 4;
// Each size below is the offset of the last field read plus its four bytes: the head ends with the
// word at 32, so 36, and a sprite record with the float at 40, so 44. Reading a further field
// means raising the size too, because the range checks use these constants.
constexpr uint32_t kLayerHeadBytes = 36;
constexpr uint32_t kBackgroundPartBytes = 40;
constexpr uint32_t kAssetsPartBytes = 8;
constexpr uint32_t kTilesPartBytes = 12;
constexpr uint32_t kAssetTileBytes = 48;
constexpr uint32_t kAssetSpriteBytes = 44;

// Exchanges the lowest and third-lowest bytes; the top byte is cleared.
uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }
// The top byte scales to 0..1: 0xFF gives 1.0, 0x80 gives 128 / 255, about 0.502, and 0 gives a
// fully transparent element.
float AlphaOf(uint32_t c) { return float(c >> 24) / 255.0f; }

// A list {u32 count; count u32 offsets}, each offset naming a record of at least `recordBytes`
// inside the container. Offset 0: no list.
struct OffsetList {
    const ChunkView* view = nullptr;
    uint32_t at = 0;
    uint32_t count = 0;

    bool Open(const ChunkView& v, uint32_t offset, uint64_t recordBytes) {
        // The fields are set before any check and count stays 0 until the end, so a list that
        // fails to open reads as empty instead of half valid.
        view = &v;
        at = offset;
        count = 0;
        if (offset == 0) return true;
        uint32_t n = 0;
        // The table size is worked out in 64 bits. A count of 0x40000000 times 4 would wrap to 0
        // in 32 bits and let a huge list pass as one that fits.
        if (!v.ReadU32(offset, &n) || !v.Contains(uint64_t(offset) + 4, 4 * uint64_t(n))) return false;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t record = 0;
            // The result can be ignored here, since the Contains call above already covered all n
            // offsets.
            v.ReadU32(uint64_t(offset) + 4 + 4 * uint64_t(i), &record);
            // An offset of 0 means "no list" for the list itself, but inside a list it is an
            // error, as a record cannot be absent.
            if (record == 0 || !v.At(record, recordBytes)) return false;
        }
        count = n;
        return true;
    }
    // Needs a list that opened with success and i below count; neither is checked. The offset is
    // read from the container again on each call, so no copy of the table is kept.
    uint32_t Offset(uint32_t i) const {
        uint32_t record = 0;
        view->ReadU32(uint64_t(at) + 4 + 4 * uint64_t(i), &record);
        return record;
    }
};

// A name offset: 0 for none, else a text that ends inside the container.
bool NameAt(const ChunkView& view, uint32_t offset, const char** out) {
    *out = offset ? view.TextAt(offset) : nullptr;
    // A null text is a success only when the offset was 0. With any other offset it means the text
    // does not end inside the container.
    return offset == 0 || *out != nullptr;
}

// Everything a layer record needs lies inside the container: its type part, its lists and texts.
bool CheckLayerRecord(const ChunkView& view, uint32_t at) {
    const uint8_t* r = view.At(at, kLayerHeadBytes);
    const char* name;
    if (!r || !NameAt(view, Record_U32(r, 0), &name)) return false;
    const uint64_t part = uint64_t(at) + kLayerHeadBytes;
    switch (Record_S32(r, 8)) {
        case kLayerTypeBackground: return view.Contains(part, kBackgroundPartBytes);
        case kLayerTypeInstances: {
            uint32_t count = 0;
            // The part is a count followed by that many ids, four bytes each: a count of 3 needs 4
            // bytes and then 12. The count has to be read first, and a failed read stops the test
            // before it is used.
            return view.ReadU32(part, &count) && view.Contains(part + 4, 4 * uint64_t(count));
        }
        case kLayerTypeAssets: {
            const uint8_t* a = view.At(part, kAssetsPartBytes);
            OffsetList tiles, sprites;
            if (!a || !tiles.Open(view, Record_U32(a, 0), kAssetTileBytes) ||
                !sprites.Open(view, Record_U32(a, 4), kAssetSpriteBytes))
                return false;
            // Open proved the sprite records are in range, so their first word can be read
            // directly. It is a name offset and needs its own check, because the text lies
            // elsewhere in the container. Tile records hold no text.
            for (uint32_t i = 0; i < sprites.count; ++i) {
                if (!NameAt(view, Record_U32(view.base + sprites.Offset(i), 0), &name)) return false;
            }
            return true;
        }
        case kLayerTypeTiles: {
            const uint8_t* t = view.At(part, kTilesPartBytes);
            if (!t) return false;
            const int32_t w = Record_S32(t, 4), h = Record_S32(t, 8);
            // The signs are tested first, since a negative size turned into uint64_t would become
            // enormous. With both at most 2^31 - 1 the product times 4 stays just under 2^64, so
            // it cannot wrap to a small number.
            return w >= 0 && h >= 0 && view.Contains(part + kTilesPartBytes, 4 * uint64_t(w) * uint64_t(h));
        }
        // An unknown type is accepted with only its head checked. The build then makes a layer
        // without elements for it, and the layers around it are not lost.
        default: return true;
    }
}

// Reads the 40 bytes at p unchecked, so CheckLayerRecord must have passed. The record holds no
// scale, which leaves xScale and yScale at the defaults of LayerBackground.
void BuildBackground(CRoom* room, CLayer* layer, const uint8_t* p) {
    auto* e = static_cast<CLayerBackgroundElement*>(LayerElement_Take(kLayerElementBackground));
    auto* b = static_cast<LayerBackground*>(MemoryManager_Alloc(sizeof(LayerBackground), kModule, __LINE__, true));
    *b = LayerBackground{};
    b->visible = Record_U32(p, 0) != 0;
    b->foreground = Record_U32(p, 4) != 0;
    b->sprite = Record_S32(p, 8);
    b->tileHorizontal = Record_U32(p, 12) != 0;
    b->tileVertical = Record_U32(p, 16) != 0;
    b->stretch = Record_U32(p, 20) != 0;
    // One word gives both colour and opacity: 0x80112233 becomes blend 0x332211 and alpha 128 /
    // 255. The swap drops the top byte, so alpha has to come from the original word.
    b->blend = SwapRedBlue(Record_U32(p, 24));
    b->alpha = AlphaOf(Record_U32(p, 24));
    b->imageIndex = Record_F32(p, 28);
    b->imageSpeed = Record_F32(p, 32);
    b->speedType = Record_S32(p, 36);
    e->background = b;
    // The element borrows the layer's name pointer and makes no copy, so the layer's name has to
    // be set before this runs and the text must outlive the element.
    e->name = layer->name;
    Layer_AddElement(room, layer, e, false);
}

void BuildAssets(CRoom* room, CLayer* layer, const ChunkView& view, const uint8_t* p) {
    OffsetList tiles, sprites;
    // The results are not tested, because CheckLayerRecord opened these same two lists with the
    // same record sizes before anything was built.
    tiles.Open(view, Record_U32(p, 0), kAssetTileBytes);
    sprites.Open(view, Record_U32(p, 4), kAssetSpriteBytes);
    for (uint32_t i = 0; i < tiles.count; ++i) {
        const uint8_t* t = view.base + tiles.Offset(i);
        auto* e = static_cast<CLayerTileElement*>(LayerElement_Take(kLayerElementTile));
        // The fields are read out of record order: position at 0 and 4, then sprite, source corner
        // and size from 8 to 27. The words at 28 and 32 are not used, and scale starts at 36.
        e->sprite = Record_S32(t, 8);
        e->left = Record_S32(t, 12);
        e->top = Record_S32(t, 16);
        e->width = Record_S32(t, 20);
        e->height = Record_S32(t, 24);
        e->x = float(Record_S32(t, 0));
        e->y = float(Record_S32(t, 4));
        e->xScale = Record_F32(t, 36);
        e->yScale = Record_F32(t, 40);
        // Here the low three bytes are kept in the order they are stored, without the red and blue
        // swap a background gets: 0x80112233 gives 0x112233.
        e->blend = Record_U32(t, 44) & 0xFFFFFF;
        e->alpha = AlphaOf(Record_U32(t, 44));
        Layer_AddElement(room, layer, e, false);
    }
    for (uint32_t i = 0; i < sprites.count; ++i) {
        const uint8_t* s = view.base + sprites.Offset(i);
        auto* e = static_cast<CLayerSpriteElement*>(LayerElement_Take(kLayerElementSprite));
        // A sprite element has a name of its own, pointing into the container, or null when the
        // offset is 0. The container therefore has to stay loaded as long as the element uses the
        // name.
        NameAt(view, Record_U32(s, 0), &e->name);
        e->sprite = Record_S32(s, 4);
        e->x = float(Record_S32(s, 8));
        e->y = float(Record_S32(s, 12));
        e->xScale = Record_F32(s, 16);
        e->yScale = Record_F32(s, 20);
        e->blend = Record_U32(s, 24) & 0xFFFFFF;
        e->alpha = AlphaOf(Record_U32(s, 24));
        e->imageSpeed = Record_F32(s, 28);
        e->speedType = Record_S32(s, 32);
        e->imageIndex = Record_F32(s, 36);
        e->angle = Record_F32(s, 40);
        // The id is taken before the insert, so the element already carries it when it joins the
        // layer. Layers_CopyFromRoom keeps this id for the copies made from the template.
        e->id = NextElementId++;
        Layer_InsertElement(room, layer, e, false);
    }
}

void BuildTilemap(CRoom* room, CLayer* layer, const uint8_t* p) {
    auto* e = static_cast<CLayerTilemapElement*>(LayerElement_Take(kLayerElementTilemap));
    e->tileSet = Record_S32(p, 0);
    e->width = Record_S32(p, 4);
    e->height = Record_S32(p, 8);
    // A size that Tilemap_SizeFits refuses becomes 0 by 0 and the element is still added. This
    // must come before the byte count below, which then is 0 and leaves cells null.
    if (!Tilemap_SizeFits(e->width, e->height)) e->width = e->height = 0;
    const uint8_t* cells = p + kTilesPartBytes;
    const size_t bytes = sizeof(uint32_t) * size_t(e->width) * size_t(e->height);
    if (bytes == 0) {
        e->cells = nullptr;
    } else if (reinterpret_cast<uintptr_t>(cells) % alignof(uint32_t) == 0) {
        // Used in place, as the game data lies.
        e->cells = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(cells));
    } else {
        // Only reached when the cells are not aligned for 32-bit access, for example at an address
        // that leaves 2 when divided by 4. The aligned copy belongs to the element, and ownsCells
        // tells it apart from cells that lie in the game data.
        e->cells = static_cast<uint32_t*>(MemoryManager_Alloc(bytes, kModule, __LINE__, false));
        std::memcpy(e->cells, cells, bytes);
        e->ownsCells = true;
    }
    e->name = layer->name;
    Layer_AddElement(room, layer, e, false);
}

// Returns a copy that is in no layer yet, or null when there is nothing to copy or the type is
// unknown; the caller skips a null. Whatever the copy must own is allocated anew, and plain values
// are taken over.
CLayerElement* CopyElement(const CLayerElement* from) {
    CLayerElement* to = nullptr;
    switch (from->type) {
        case kLayerElementBackground: {
            const auto* f = static_cast<const CLayerBackgroundElement*>(from);
            // Tested before an element is taken from the pool, so this early return has nothing to
            // give back.
            if (!f->background) return nullptr;
            auto* e = static_cast<CLayerBackgroundElement*>(LayerElement_Take(from->type));
            // Each copy gets its own LayerBackground, so a change made to the room's background
            // leaves the template as it was.
            e->background =
                static_cast<LayerBackground*>(MemoryManager_Alloc(sizeof(LayerBackground), kModule, __LINE__, false));
            *e->background = *f->background;
            to = e;
            break;
        }
        case kLayerElementInstance: {
            auto* e = static_cast<CLayerInstanceElement*>(LayerElement_Take(from->type));
            e->instanceId = static_cast<const CLayerInstanceElement*>(from)->instanceId;
            to = e;
            break;
        }
        case kLayerElementOldTilemap: {
            const auto* f = static_cast<const CLayerOldTilemapElement*>(from);
            if (!f->tileTable && !f->firstChunk) return nullptr;
            auto* e = static_cast<CLayerOldTilemapElement*>(LayerElement_Take(from->type));
            // The table holds pointers into its own block. Copying its bytes would leave them
            // aimed at the template's records, so OldTileTable_Copy builds a new table.
            e->tileTable = OldTileTable_Copy(f->tileTable);
            e->tileCount = f->tileCount;
            for (const OldTileChunk* c = f->firstChunk; c; c = c->next) {
                OldTileChunk* chunk = OldTileChunk_Take();
                std::memcpy(chunk->slots, c->slots, sizeof c->slots);
                chunk->used = c->used;
                // Each new chunk is hung on the end, which keeps the template's order. lastChunk
                // must still be the old tail when the links are made, so it moves on only after
                // them.
                chunk->previous = e->lastChunk;
                (e->lastChunk ? e->lastChunk->next : e->firstChunk) = chunk;
                e->lastChunk = chunk;
                ++e->chunkCount;
            }
            // For this type built records whether there are chunks, and the common code at the end
            // leaves it alone, while it resets the flag for the other types.
            e->built = e->firstChunk != nullptr;
            to = e;
            break;
        }
        case kLayerElementSprite: {
            auto* e = static_cast<CLayerSpriteElement*>(LayerElement_Take(from->type));
            *e = *static_cast<const CLayerSpriteElement*>(from);
            to = e;
            break;
        }
        case kLayerElementTilemap: {
            const auto* f = static_cast<const CLayerTilemapElement*>(from);
            auto* e = static_cast<CLayerTilemapElement*>(LayerElement_Take(from->type));
            e->tileSet = f->tileSet;
            e->x = f->x;
            e->y = f->y;
            e->width = f->width;
            e->height = f->height;
            e->frame = f->frame;
            const size_t bytes = sizeof(uint32_t) * size_t(f->width) * size_t(f->height);
            // The cells are copied even where the template uses the game data in place, so writing
            // to the copy's cells changes neither the template nor the game data. An empty map
            // keeps the cells it got from the pool.
            if (f->cells && bytes > 0) {
                e->cells = static_cast<uint32_t*>(MemoryManager_Alloc(bytes, kModule, __LINE__, false));
                std::memcpy(e->cells, f->cells, bytes);
                e->ownsCells = true;
            }
            to = e;
            break;
        }
        case kLayerElementParticleSystem: {
            auto* e = static_cast<CLayerParticleSystemElement*>(LayerElement_Take(from->type));
            // The value is carried over as it is, and no new particle system is made here.
            e->system = static_cast<const CLayerParticleSystemElement*>(from)->system;
            to = e;
            break;
        }
        case kLayerElementTile: {
            auto* e = static_cast<CLayerTileElement*>(LayerElement_Take(from->type));
            *e = *static_cast<const CLayerTileElement*>(from);
            to = e;
            break;
        }
        default: return nullptr;
    }
    // The record copies above took the head too; the links and the state are the copy's own.
    to->type = from->type;
    to->id = from->id;
    to->name = from->name;
    to->layer = nullptr;
    to->next = to->previous = nullptr;
    if (to->type != kLayerElementOldTilemap) to->built = false;
    return to;
}

void SaveBackground(IBuffer* b, const LayerBackground& r) {
    // Flags go out as full 32-bit words. The order of all the writes here has to match the
    // background loop in Layers_ReadFromBuffer field for field, as nothing in the data names a
    // field.
    for (int32_t word : {int32_t(r.visible), int32_t(r.foreground), r.sprite, int32_t(r.tileHorizontal),
                         int32_t(r.tileVertical)})
        b->WriteInt32(word);
    SavedWrite_F32(b, r.xScale);
    SavedWrite_F32(b, r.yScale);
    b->WriteInt32(r.stretch);
    b->WriteInt32(int32_t(r.blend));
    for (float f : {r.alpha, r.imageIndex, r.imageSpeed}) SavedWrite_F32(b, f);
    b->WriteInt32(r.speedType);
}

}  // namespace

// Everything lies in one block: the count, then at kOldTileTablePointers one pointer per tile,
// then the tiles themselves. With 3 tiles and 8-byte pointers the records start 24 bytes after the
// pointers. One release therefore frees it all, and moving the block would break the pointers.
uint8_t* OldTileTable_Make(const RoomTile* tiles, int32_t count) {
    // A negative count is treated as an empty table; turned into size_t it would ask for an
    // immense block.
    if (count < 0) count = 0;
    const size_t pointers = sizeof(RoomTile*) * size_t(count);
    const size_t bytes = kOldTileTablePointers + pointers + sizeof(RoomTile) * size_t(count);
    auto* table = static_cast<uint8_t*>(MemoryManager_Alloc(bytes, kModule, __LINE__, true));
    std::memcpy(table, &count, sizeof count);
    auto** slots = reinterpret_cast<RoomTile**>(table + kOldTileTablePointers);
    auto* records = reinterpret_cast<RoomTile*>(table + kOldTileTablePointers + pointers);
    for (int32_t i = 0; i < count; ++i) {
        records[i] = tiles[i];
        slots[i] = &records[i];
    }
    return table;
}

uint8_t* OldTileTable_Copy(const uint8_t* table) {
    if (!table) return nullptr;
    int32_t count = 0;
    std::memcpy(&count, table, sizeof count);
    const auto* const* slots = reinterpret_cast<const RoomTile* const*>(table + kOldTileTablePointers);
    std::vector<RoomTile> records;
    // The records are reached through the pointers, so the copy follows the table's pointer order
    // and does not depend on where the records lie. With a count of 0 nothing is read, and Make
    // returns an empty table.
    for (int32_t i = 0; i < count; ++i) records.push_back(*slots[i]);
    return OldTileTable_Make(records.data(), count);
}

int32_t Layers_BuildFromRoomData(CRoom* room, const ChunkView& view, uint32_t listOffset) {
    if (!room || listOffset == 0) return 0;
    Layers_InitPools();
    OffsetList list;
    if (!list.Open(view, listOffset, kLayerHeadBytes)) return -1;
    // All records are checked before the first layer is built. This is what lets a bad record at
    // the end return -1 with the room untouched, and what lets the second loop read without
    // checks.
    for (uint32_t i = 0; i < list.count; ++i) {
        if (!CheckLayerRecord(view, list.Offset(i))) return -1;
    }
    for (uint32_t i = 0; i < list.count; ++i) {
        const uint8_t* r = view.base + list.Offset(i);
        CLayer* layer = Layer_Take();
        const char* name = nullptr;
        NameAt(view, Record_U32(r, 0), &name);
        // The name points into the container and ownsName is not set, so Layers_CopyFromRoom
        // shares the pointer instead of duplicating the text.
        layer->name = const_cast<char*>(name);
        layer->id = Record_S32(r, 4);
        layer->depth = Record_S32(r, 12);
        layer->xOffset = Record_F32(r, 16);
        layer->yOffset = Record_F32(r, 20);
        layer->speedX = Record_F32(r, 24);
        layer->speedY = Record_F32(r, 28);
        layer->visible = Record_U32(r, 32) != 0;
        const uint8_t* part = r + kLayerHeadBytes;
        switch (Record_S32(r, 8)) {
            case kLayerTypeBackground: BuildBackground(room, layer, part); break;
            case kLayerTypeInstances: {
                const uint32_t count = Record_U32(part, 0);
                for (uint32_t k = 0; k < count; ++k) {
                    auto* e = static_cast<CLayerInstanceElement*>(LayerElement_Take(kLayerElementInstance));
                    // The ids follow the count word: k = 0 reads at offset 4 and k = 2 at offset
                    // 12. Just the instance's id is stored; the instance itself is not looked up.
                    e->instanceId = Record_S32(part, 4 + 4 * k);
                    e->id = NextElementId++;
                    Layer_InsertElement(room, layer, e, false);
                }
                break;
            }
            case kLayerTypeAssets: BuildAssets(room, layer, view, part); break;
            case kLayerTypeTiles: BuildTilemap(room, layer, part); break;
            default: break;
        }
        Layer_InsertIntoRoom(room, layer);
        // Keeps the highest layer id met in the data: ids 3, 9 and 5 leave it at 9, unless it was
        // higher before. It is shared by all rooms built this way.
        if (layer->id > LayerIdFromData) LayerIdFromData = layer->id;
    }
    return int32_t(list.count);
}

void Layers_CopyFromRoom(CRoom* room, const CRoom* source) {
    if (!room || !source) return;
    // The old layers go first, so source must be another room; given the same one, there would be
    // nothing left to copy.
    Layers_Clear(room);
    for (const CLayer* from = source->layers.first; from; from = from->next) {
        CLayer* layer = Layer_Take();
        layer->id = from->id;
        layer->depth = from->depth;
        layer->xOffset = from->xOffset;
        layer->yOffset = from->yOffset;
        layer->speedX = from->speedX;
        layer->speedY = from->speedY;
        layer->visible = from->visible;
        layer->beginScript = from->beginScript;
        layer->endScript = from->endScript;
        layer->shader = from->shader;
        // -1 stands for no script. One script on either side is enough to need the instance.
        if (layer->beginScript != -1 || layer->endScript != -1) Layers_EnsureScriptInstance();
        layer->ownsName = from->ownsName;
        // An owned name is duplicated so that each layer can release its own text. A borrowed one
        // is shared, and ownsName is copied along so that the two cases stay apart.
        layer->name = from->ownsName ? String_Duplicate(from->name) : from->name;
        for (const CLayerElement* e = from->first; e; e = e->next) {
            if (CLayerElement* copy = CopyElement(e)) Layer_InsertElement(room, layer, copy, false);
        }
        // Appended: the template's order of layers carries over.
        layer->previous = room->layers.last;
        (room->layers.last ? room->layers.last->next : room->layers.first) = layer;
        room->layers.last = layer;
        // The layer is linked by hand here, so the count and the id map must be updated by hand as
        // well, or lookups by id would miss it.
        ++room->layers.count;
        room->layers.layerMap.Insert(layer->id, layer);
    }
}

bool Layers_ReadFromBuffer(CRoom* room, IBuffer* buffer) {
    if (!room || !buffer) return false;
    Layers_InitPools();
    SavedReader in{buffer};
    CLayer* layer = Layer_Take();
    layer->id = in.S32();
    if (in.Next(buffer_string)) {
        // The text belongs to the reader's value, so the layer takes a duplicate and owns it.
        layer->name = String_Duplicate(RValue_StringText(&in.value));
        layer->ownsName = layer->name != nullptr;
    }
    layer->depth = in.S32();
    layer->xOffset = in.F32();
    layer->yOffset = in.F32();
    layer->speedX = in.F32();
    layer->speedY = in.F32();
    layer->visible = in.Bool();
    layer->dynamic = in.Bool();
    layer->beginScript = in.S32();
    layer->endScript = in.S32();
    layer->shader = in.S32();
    // One test covers all the header reads above. The layer is not in the room yet, so it goes
    // straight back to the pool; after the insert below, a failure has to go through
    // Layer_Destroy.
    if (!in.ok) {
        Layer_GiveBack(layer);
        return false;
    }
    if (layer->beginScript != -1 || layer->endScript != -1) Layers_EnsureScriptInstance();
    Layer_InsertIntoRoom(room, layer);
    // Running state is built only when the room being filled is the current one. In another room
    // the elements stay plain data.
    const bool build = room == CurrentRoom;
    auto add = [&](CLayerElement* e) {
        // Element ids are not part of the saved record, so a new one is drawn for each element.
        e->id = NextElementId++;
        Layer_InsertElement(room, layer, e, false);
        if (build) Layer_BuildElementState(room, layer, e);
    };

    const int32_t backgrounds = in.Count(14 * 4);
    for (int32_t i = 0; i < backgrounds && in.ok; ++i) {
        auto* e = static_cast<CLayerBackgroundElement*>(LayerElement_Take(kLayerElementBackground));
        auto* b = static_cast<LayerBackground*>(MemoryManager_Alloc(sizeof(LayerBackground), kModule, __LINE__, true));
        b->visible = in.Bool();
        b->foreground = in.Bool();
        b->sprite = in.S32();
        b->tileHorizontal = in.Bool();
        b->tileVertical = in.Bool();
        b->xScale = in.F32();
        b->yScale = in.F32();
        b->stretch = in.Bool();
        b->blend = uint32_t(in.S32());
        b->alpha = in.F32();
        b->imageIndex = in.F32();
        b->imageSpeed = in.F32();
        b->speedType = in.S32();
        e->background = b;
        add(e);
    }
    const int32_t tilemaps = in.Count(8 * 4);
    for (int32_t i = 0; i < tilemaps && in.ok; ++i) {
        auto* e = static_cast<CLayerTilemapElement*>(LayerElement_Take(kLayerElementTilemap));
        add(e);
        e->tileSet = in.S32();
        // An element never owns its name: one built from the game data borrows its layer's, and so
        // does the saved one that names the same.
        if (in.Next(buffer_string)) {
            const char* name = RValue_StringText(&in.value);
            // The saved text is used just for the comparison and then dropped. On a match the
            // element points at the layer's own string, and on any other name the field is left
            // alone.
            if (name && layer->name && std::strcmp(name, layer->name) == 0) e->name = layer->name;
        }
        e->x = in.F32();
        e->y = in.F32();
        e->width = in.S32();
        e->height = in.S32();
        e->frame = in.F32();
        const int64_t cells = int64_t(e->width) * int64_t(e->height);
        const int64_t left = int64_t(buffer->usedSize) - int64_t(buffer->position);
        // Compared in cells: two large sizes would overflow a byte count.
        if (e->width < 0 || e->height < 0 || cells > left / 4) in.ok = false;
        if (!in.ok) {
            // The element is already in the layer, so its size is cleared before leaving;
            // otherwise it would promise cells it does not have while the layer is destroyed.
            e->width = e->height = 0;
            break;
        }
        if (cells > 0) {
            e->cells = static_cast<uint32_t*>(MemoryManager_Alloc(size_t(cells) * 4, kModule, __LINE__, true));
            e->ownsCells = true;
            for (int64_t c = 0; c < cells; ++c) e->cells[c] = in.U32();
        }
        e->mask = in.U32();
    }
    const int32_t sprites = in.Count(11 * 4);
    for (int32_t i = 0; i < sprites && in.ok; ++i) {
        auto* e = static_cast<CLayerSpriteElement*>(LayerElement_Take(kLayerElementSprite));
        e->sprite = in.S32();
        e->imageSpeed = in.F32();
        e->speedType = in.S32();
        e->xScale = in.F32();
        e->yScale = in.F32();
        e->angle = in.F32();
        e->blend = uint32_t(in.S32());
        e->alpha = in.F32();
        e->x = in.F32();
        e->y = in.F32();
        add(e);
    }
    const int32_t tiles = in.Count(14 * 4);
    for (int32_t i = 0; i < tiles && in.ok; ++i) {
        auto* e = static_cast<CLayerTileElement*>(LayerElement_Take(kLayerElementTile));
        e->visible = in.Bool();
        e->sprite = in.S32();
        e->x = in.F32();
        e->y = in.F32();
        e->width = in.S32();
        e->height = in.S32();
        e->xScale = in.F32();
        e->yScale = in.F32();
        e->spare = in.F32();
        e->blend = in.U32();
        e->alpha = in.F32();
        e->left = in.S32();
        e->top = in.S32();
        e->id = NextElementId++;
        Layer_InsertElement(room, layer, e, false);
    }
    // A failure in any of the loops ends here. The layer was inserted before its elements were
    // read, so removing it takes the elements read so far out with it.
    if (!in.ok) Layer_Destroy(room, layer->id);
    return in.ok;
}

// Writes the header, then four groups, each a count followed by its records: backgrounds, tile
// maps, sprites, tiles. Layers_ReadFromBuffer expects just this order. Other element types are not
// written, and the order between elements of different types is lost.
void Layer_WriteToBuffer(const CLayer* layer, IBuffer* b) {
    b->WriteInt32(layer->id);
    b->WriteString(layer->name ? layer->name : "");
    b->WriteInt32(layer->depth);
    for (float f : {layer->xOffset, layer->yOffset, layer->speedX, layer->speedY}) SavedWrite_F32(b, f);
    b->WriteInt32(layer->visible);
    b->WriteInt32(layer->dynamic);
    b->WriteInt32(layer->beginScript);
    b->WriteInt32(layer->endScript);
    b->WriteInt32(layer->shader);
    // Writes how many records the next loop will produce. The test given here must agree with what
    // that loop skips; one record more or less and the reader would take the following fields for
    // something else.
    auto count = [&](int32_t type, bool (*usable)(const CLayerElement*)) {
        int32_t n = 0;
        for (const CLayerElement* e = layer->first; e; e = e->next) n += e->type == type && usable(e);
        b->WriteInt32(n);
    };
    auto always = [](const CLayerElement*) { return true; };
    count(kLayerElementBackground,
          [](const CLayerElement* e) { return static_cast<const CLayerBackgroundElement*>(e)->background != nullptr; });
    for (const CLayerElement* e = layer->first; e; e = e->next) {
        if (e->type != kLayerElementBackground) continue;
        const LayerBackground* r = static_cast<const CLayerBackgroundElement*>(e)->background;
        // An element without a LayerBackground is skipped here and was left out of the count above
        // by the same test.
        if (r) SaveBackground(b, *r);
    }
    count(kLayerElementTilemap, always);
    for (const CLayerElement* e = layer->first; e; e = e->next) {
        if (e->type != kLayerElementTilemap) continue;
        const auto* t = static_cast<const CLayerTilemapElement*>(e);
        b->WriteInt32(t->tileSet);
        b->WriteString(t->name ? t->name : "");
        SavedWrite_F32(b, t->x);
        SavedWrite_F32(b, t->y);
        // A map without cells is saved as 0 by 0, whatever size it holds, so the size written
        // always equals the number of cells that follow.
        const int32_t w = t->cells ? t->width : 0, h = t->cells ? t->height : 0;
        b->WriteInt32(w);
        b->WriteInt32(h);
        SavedWrite_F32(b, t->frame);
        // The product is taken in 64 bits, as the reader does, so large sizes do not overflow the
        // loop's limit.
        for (int64_t c = 0; c < int64_t(w) * int64_t(h); ++c) b->WriteUInt32(t->cells[c]);
        b->WriteUInt32(t->mask);
    }
    count(kLayerElementSprite, always);
    for (const CLayerElement* e = layer->first; e; e = e->next) {
        if (e->type != kLayerElementSprite) continue;
        const auto* s = static_cast<const CLayerSpriteElement*>(e);
        b->WriteInt32(s->sprite);
        SavedWrite_F32(b, s->imageSpeed);
        b->WriteInt32(s->speedType);
        for (float f : {s->xScale, s->yScale, s->angle}) SavedWrite_F32(b, f);
        b->WriteUInt32(s->blend);
        for (float f : {s->alpha, s->x, s->y}) SavedWrite_F32(b, f);
    }
    count(kLayerElementTile, always);
    for (const CLayerElement* e = layer->first; e; e = e->next) {
        if (e->type != kLayerElementTile) continue;
        const auto* t = static_cast<const CLayerTileElement*>(e);
        b->WriteInt32(t->visible);
        b->WriteInt32(t->sprite);
        SavedWrite_F32(b, t->x);
        SavedWrite_F32(b, t->y);
        b->WriteInt32(t->width);
        b->WriteInt32(t->height);
        for (float f : {t->xScale, t->yScale, t->spare}) SavedWrite_F32(b, f);
        b->WriteUInt32(t->blend);
        SavedWrite_F32(b, t->alpha);
        b->WriteInt32(t->left);
        b->WriteInt32(t->top);
    }
}
