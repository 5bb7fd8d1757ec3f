// tools/packer/chunk_room.cpp: room entries: the fixed record, then its background, view, placed-instance, tile and layer lists.
#include <initializer_list>
#include <vector>

#include "tools/packer/chunk_writers.h"

namespace {

// Offsets of the list words in the room record.
constexpr uint32_t kRecordBackgrounds = 40;
constexpr uint32_t kRecordViews = 44;
constexpr uint32_t kRecordInstances = 48;
constexpr uint32_t kRecordTiles = 52;
constexpr uint32_t kRecordLayers = 88;
// These 16 bytes follow the physics flag at offset 56 and so put the gravity at 76. Changing the
// count would also move the layer list word away from 88.
constexpr uint32_t kUnreadWords = 4;  // between the physics flag and the gravity
// Rooms with a lower format number get a record of 88 bytes without a layer word; from this number
// on it is 92 bytes.
constexpr int16_t kLayersFromFormat = 2;

// Layer record: offset of the type-specific part's list words (assets layer).
constexpr uint32_t kLayerAssetsTiles = 36;
// The common layer head takes nine words, offsets 0 to 35, so the two list words of an assets
// layer sit at 36 and 40. A field added to the head moves both.
constexpr uint32_t kLayerAssetsSprites = 40;

void WriteBackground(const FormRoomBackground& b, CFormBuffer& out) {
    out.PutBool32(b.visible);
    out.PutBool32(b.foreground);
    out.PutS32(b.index);
    out.PutS32(b.x);
    out.PutS32(b.y);
    out.PutBool32(b.tileHorizontal);
    out.PutBool32(b.tileVertical);
    out.PutS32(b.speedX);
    out.PutS32(b.speedY);
    out.PutBool32(b.stretch);
}

void WriteView(const FormRoomView& v, CFormBuffer& out) {
    out.PutBool32(v.visible);
    // The order of this list is the order in the record: with the visible flag in front, a view
    // takes 14 words, or 56 bytes.
    for (int32_t word : {v.x, v.y, v.width, v.height, v.portX, v.portY, v.portWidth, v.portHeight, v.borderH, v.borderV,
                         v.speedH, v.speedV, v.followObject}) {
        out.PutS32(word);
    }
}

void WriteInstance(const FormRoomInstance& i, CFormBuffer& out) {
    out.PutS32(i.x);
    out.PutS32(i.y);
    out.PutS32(i.object);
    out.PutS32(i.id);
    out.PutS32(i.creationCode);
    out.PutF32(i.xScale);
    out.PutF32(i.yScale);
    out.Put32(i.colour);
    out.PutF32(i.angle);
    out.PutS32(i.preCreationCode);
}

// Used both for a room's own tile list and for the tile list of an assets layer, so a change here
// alters both.
void WriteTile(const FormRoomTile& t, CFormBuffer& out) {
    for (int32_t word : {t.x, t.y, t.background, t.left, t.top, t.width, t.height, t.depth, t.id}) out.PutS32(word);
    out.PutF32(t.xScale);
    out.PutF32(t.yScale);
    out.Put32(t.colour);
}

void WriteLayerSprite(const FormLayerSprite& s, CFormBuffer& out) {
    out.PutTextOrNone(s.name);
    out.PutS32(s.sprite);
    out.PutS32(s.x);
    out.PutS32(s.y);
    out.PutF32(s.xScale);
    out.PutF32(s.yScale);
    out.Put32(s.colour);
    out.PutF32(s.imageSpeed);
    out.PutS32(s.speedType);
    out.PutF32(s.imageIndex);
    out.PutF32(s.angle);
}

// {count; count x record offset}, then the records; the word at `slot` gets the list's offset.
template <typename Item, typename WriteItem>
void WriteList(CFormBuffer& out, uint32_t slot, const std::vector<Item>& items, WriteItem write) {
    // The slot must already exist as a placeholder. It is patched before anything is appended,
    // while Here() is still the position of the list's count word.
    out.Patch32(slot, out.Here());
    ResourceList_Write(out, items, [&](const Item& item, uint32_t) { write(item, out); });
}

void WriteLayer(const FormLayer& layer, CFormBuffer& out) {
    // Taken before the first field, since the list slots of an assets layer are counted from the
    // start of the record.
    const uint32_t record = out.Here();
    out.PutTextOrNone(layer.name);
    out.PutS32(layer.id);
    out.PutS32(layer.type);
    out.PutS32(layer.depth);
    out.PutF32(layer.x);
    out.PutF32(layer.y);
    out.PutF32(layer.speedX);
    out.PutF32(layer.speedY);
    out.PutBool32(layer.visible);
    switch (layer.type) {
        case kFormLayerBackground: {
            const auto& b = layer.background;
            out.PutBool32(b.visible);
            out.PutBool32(b.foreground);
            out.PutS32(b.sprite);
            out.PutBool32(b.tileHorizontal);
            out.PutBool32(b.tileVertical);
            out.PutBool32(b.stretch);
            out.Put32(b.colour);
            out.PutF32(b.imageIndex);
            out.PutF32(b.imageSpeed);
            out.PutS32(b.speedType);
            break;
        }
        case kFormLayerInstances:
            // The ids are stored inline behind their count, without an offset table.
            out.Put32(uint32_t(layer.instanceIds.size()));
            for (int32_t id : layer.instanceIds) out.PutS32(id);
            break;
        case kFormLayerAssets:
            // Reserves both list words before either list is appended. A list that is not set
            // leaves its word 0, while a set but empty list still gets an offset, pointing to a
            // list with count 0.
            out.PutZeros(8);
            if (layer.tiles) WriteList(out, record + kLayerAssetsTiles, *layer.tiles, WriteTile);
            if (layer.sprites) WriteList(out, record + kLayerAssetsSprites, *layer.sprites, WriteLayerSprite);
            break;
        case kFormLayerTiles:
            out.PutS32(layer.tileSet);
            out.PutS32(layer.cellsWide);
            out.PutS32(layer.cellsHigh);
            // No cell count is written, only the width and height in cells, so the cells must
            // number cellsWide times cellsHigh for the record to agree with itself.
            for (uint32_t cell : layer.cells) out.Put32(cell);
            break;
        // A layer of another type consists of the common head alone.
        default:
            break;
    }
}

}  // namespace

void Chunk_WriteROOM(const FormWriter& game, CFormBuffer& out) {
    ResourceList_Write(out, game.rooms, [&](const FormRoom& room, uint32_t) {
        // Every slot offset below is relative to this position, so it has to be read before the
        // name is written.
        const uint32_t record = out.Here();
        out.PutText(room.name);
        out.PutTextOrNone(room.caption);
        out.PutS32(room.width);
        out.PutS32(room.height);
        out.PutS32(room.speed);
        out.PutBool32(room.persistent);
        out.Put32(room.colour);
        out.PutBool32(room.showColour);
        out.PutS32(room.creationCode);
        // The low bits hold the flags and the upper half holds the format number. Views enabled,
        // display buffer kept and format 2 give 0x1 | 0x4 | 0x20000 = 0x20005.
        out.Put32((room.viewsEnabled ? 0x1u : 0u) | (room.clearWithWindowColour ? 0x2u : 0u) |
                  (room.keepDisplayBuffer ? 0x4u : 0u) | uint32_t(uint16_t(room.formatNumber)) << 16);
        out.PutZeros(4 * 4);  // the four list offsets, patched below
        out.PutBool32(room.physicsWorld);
        out.PutZeros(4 * kUnreadWords);
        out.PutF32(room.gravityX);
        out.PutF32(room.gravityY);
        out.PutF32(room.pixelsToMetres);
        const bool layers = room.formatNumber >= kLayersFromFormat;
        // The layer word belongs to the fixed record, so its placeholder has to go out before the
        // first list is appended; it then lands at offset 88.
        if (layers) out.Put32(0);
        // From here on the lists are appended behind the record, and each call fills its own slot.
        // Empty lists are written too, so these words do not stay 0.
        WriteList(out, record + kRecordBackgrounds, room.backgrounds, WriteBackground);
        WriteList(out, record + kRecordViews, room.views, WriteView);
        WriteList(out, record + kRecordInstances, room.instances, WriteInstance);
        WriteList(out, record + kRecordTiles, room.tiles, WriteTile);
        if (layers) WriteList(out, record + kRecordLayers, room.layers, WriteLayer);
    });
}
