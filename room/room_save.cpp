// room/room_save.cpp: one live room's record in a saved game: settings, legacy backgrounds and views, live tiles, layers and both instance lists.
#include <cstdint>
#include <initializer_list>

#include "core/error_report.h"
#include "core/memory_manager.h"
#include "library/buffers/buffer.h"
#include "library/saved_reader.h"
#include "room/layers/layers_build.h"
#include "room/room.h"
#include "world/instance.h"

namespace {

// The fewest bytes each record can take, against which the counts read are checked: a tile is 14
// four-byte items; a layer 13 items and a one-byte name; an instance 64 items.
constexpr int64_t kTileRecordBytes = 14 * 4, kLayerRecordBytes = 13 * 4 + 1, kInstanceRecordBytes = 64 * 4;

// An absent text comes back as the one-character text 0x04; both stand for none.
char* ReadText(SavedReader& in) {
    if (!in.Next(buffer_string)) return nullptr;
    const char* text = RValue_StringText(&in.value);
    if (!text || (text[0] == '\x04' && text[1] == '\0')) return nullptr;
    return String_Duplicate(text);
}

void SaveBackground(IBuffer* b, const RoomBackground& g) {
    b->WriteInt32(g.visible);
    b->WriteInt32(g.foreground);
    b->WriteInt32(g.index);
    SavedWrite_F32(b, g.x);
    SavedWrite_F32(b, g.y);
    b->WriteInt32(g.tileHorizontal);
    b->WriteInt32(g.tileVertical);
    for (float f : {g.speedX, g.speedY, g.xScale, g.yScale}) SavedWrite_F32(b, f);
    b->WriteInt32(int32_t(g.blend));
    SavedWrite_F32(b, g.alpha);
}

void LoadBackground(SavedReader& in, RoomBackground* g) {
    g->visible = in.Bool();
    g->foreground = in.Bool();
    g->index = in.S32();
    g->x = in.F32();
    g->y = in.F32();
    g->tileHorizontal = in.Bool();
    g->tileVertical = in.Bool();
    for (float* f : {&g->speedX, &g->speedY, &g->xScale, &g->yScale}) *f = in.F32();
    g->blend = uint32_t(in.S32());
    g->alpha = in.F32();
}

void SaveView(IBuffer* b, const RoomView& v) {
    b->WriteInt32(v.visible);
    // Truncated toward zero; a value no int holds is stored as 0.
    for (float f : {v.x, v.y, v.width, v.height})
        b->WriteInt32(f > -2147483648.0f && f < 2147483648.0f ? int32_t(f) : 0);
    for (int32_t w : {v.portX, v.portY, v.portWidth, v.portHeight}) b->WriteInt32(w);
    SavedWrite_F32(b, v.angle);
    for (int32_t w : {v.borderH, v.borderV, v.speedH, v.speedV, v.followObject, v.surfaceId, v.cameraId})
        b->WriteInt32(w);
}

void LoadView(SavedReader& in, RoomView* v) {
    v->visible = in.Bool();
    for (float* f : {&v->x, &v->y, &v->width, &v->height}) *f = float(in.S32());
    for (int32_t* w : {&v->portX, &v->portY, &v->portWidth, &v->portHeight}) *w = in.S32();
    v->angle = in.F32();
    for (int32_t* w : {&v->borderH, &v->borderV, &v->speedH, &v->speedV, &v->followObject, &v->surfaceId, &v->cameraId})
        *w = in.S32();
}

void SaveTile(IBuffer* b, const LiveTile& t) {
    SavedWrite_F32(b, t.x);
    SavedWrite_F32(b, t.y);
    for (int32_t w : {t.background, t.left, t.top, t.width, t.height}) b->WriteInt32(w);
    SavedWrite_F32(b, t.depth);
    b->WriteInt32(t.id);
    SavedWrite_F32(b, t.xScale);
    SavedWrite_F32(b, t.yScale);
    b->WriteInt32(int32_t(t.blend));
    SavedWrite_F32(b, t.alpha);
    b->WriteInt32(t.visible);
}

LiveTile LoadTile(SavedReader& in) {
    LiveTile t{};
    t.x = in.F32();
    t.y = in.F32();
    for (int32_t* w : {&t.background, &t.left, &t.top, &t.width, &t.height}) *w = in.S32();
    t.depth = in.F32();
    t.id = in.S32();
    t.xScale = in.F32();
    t.yScale = in.F32();
    t.blend = uint32_t(in.S32());
    t.alpha = in.F32();
    t.visible = in.Bool();
    return t;
}

void SaveInstances(IBuffer* b, const InstanceList& list) {
    int32_t count = 0;
    for (CInstance* i = list.head; i; i = i->next) ++count;
    b->WriteInt32(count);
    for (CInstance* i = list.head; i; i = i->next) i->SaveToBuffer(b);
}

// Each instance joins the list as soon as it exists, so that a failure part-way leaves every
// instance made so far with the room, which deletes it.
bool LoadInstances(SavedReader& in, InstanceList* list, bool byDepth) {
    const int32_t count = in.Count(kInstanceRecordBytes);
    for (int32_t k = 0; k < count && in.ok; ++k) {
        auto* instance = new CInstance(0.0f, 0.0f, 0, 0, false);
        const bool whole = instance->LoadFromBuffer(in.buffer, false);
        if (byDepth) {
            list->InsertByDepth(instance);
        } else {
            list->PushBack(instance);
        }
        if (!whole) in.ok = false;
    }
    return in.ok;
}

}  // namespace

void CRoom::Save(IBuffer* b) {
    if (physicsWorld || physics) Error_Display("ERROR: game_save unavailable for rooms using physics", true);
    b->WriteString(caption);
    for (int32_t w : {width, height, speed, int32_t(persistent)}) b->WriteInt32(w);
    b->WriteUInt32(colour);
    b->WriteInt32(showColour);
    b->WriteString(creationCodeText);
    for (const RoomBackground& g : backgrounds) SaveBackground(b, g);
    b->WriteInt32(viewsEnabled);
    for (const RoomView& v : views) SaveView(b, v);
    b->WriteInt32(tiles.count);
    for (int32_t t = 0; t < tiles.count; ++t) SaveTile(b, tiles.items[t]);
    b->WriteInt32(layers.count);
    for (const CLayer* l = layers.first; l; l = l->next) Layer_WriteToBuffer(l, b);
    SaveInstances(b, active);
    SaveInstances(b, deactivated);
}

bool CRoom::Load(IBuffer* buffer) {
    SavedReader in{buffer};
    MemoryManager_Free(caption);
    caption = ReadText(in);
    width = in.S32();
    height = in.S32();
    speed = in.S32();
    persistent = in.Bool();
    colour = in.U32();
    showColour = in.Bool();
    MemoryManager_Free(creationCodeText);
    creationCodeText = ReadText(in);
    for (RoomBackground& g : backgrounds) LoadBackground(in, &g);
    viewsEnabled = in.Bool();
    for (RoomView& v : views) LoadView(in, &v);

    const int32_t tileCount = in.Count(kTileRecordBytes);
    for (int32_t t = 0; t < tileCount && in.ok; ++t) {
        const LiveTile tile = LoadTile(in);
        if (!in.ok) break;
        // The saved id stays and the counter keeps the value the section gives it.
        const int32_t at = AppendTile(tile);
        tiles.items[at].id = tile.id;
        --LastTileId;
    }
    const int32_t layerCount = in.Count(kLayerRecordBytes);
    for (int32_t l = 0; l < layerCount && in.ok; ++l) in.ok = Layers_ReadFromBuffer(this, buffer);
    return in.ok && LoadInstances(in, &active, true) && LoadInstances(in, &deactivated, false);
}
