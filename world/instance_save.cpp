// world/instance_save.cpp: an instance's record in a saved game: its fields in a fixed order of typed items, then its variables as value records.
#include <cstdint>
#include <initializer_list>

#include "core/console.h"
#include "core/rvalue.h"
#include "core/variable_names.h"
#include "library/buffers/buffer.h"
#include "library/saved_reader.h"
#include "library/value_record.h"
#include "world/instance.h"

namespace {

// The kind word of a value record: the least a variable can take in the buffer.
constexpr int64_t kMinValueRecordBytes = 4;

}  // namespace

void CInstance::SaveToBuffer(IBuffer* b) {
    if (bboxDirty) Compute_BoundingBox(true);
    auto s32 = [b](int32_t v) { b->WriteInt32(v); };
    auto f32 = [b](float v) { SavedWrite_F32(b, v); };
    s32(id);
    s32(deactivated);
    s32(object_index);
    s32(sprite_index);
    for (float v : {image_index, image_speed, image_xscale, image_yscale, image_angle, image_alpha}) f32(v);
    b->WriteUInt32(image_blend);
    s32(mask_index);
    f32(depth);
    s32(precise);
    for (float v : {x, y, xstart, ystart, xprevious, yprevious, direction, speed, friction, gravity_direction, gravity,
                    hspeed, vspeed})
        f32(v);
    for (int32_t v : {bbox_left, bbox_right, bbox_top, bbox_bottom}) s32(v);
    s32(visible);
    s32(solid);
    s32(persistent);
    const InstanceSchedule& t = Schedule();
    for (int32_t v : t.alarm) s32(v);
    s32(markedDestroyed);
    s32(t.path_index);
    for (float v : {t.path_position, t.path_positionprevious, t.path_speed, t.path_scale, t.path_orientation}) f32(v);
    s32(t.path_endaction);
    f32(t.pathOriginX);
    f32(t.pathOriginY);
    s32(t.timeline_index);
    for (float v : {t.timelinePrevious, t.timeline_position, t.timeline_speed}) f32(v);
    s32(t.timeline_running);
    s32(t.timeline_loop);
    s32(wasOutsideRoom);
    s32(layer);
    if (slotCount == 0) return;
    s32(InstanceVariableCount);
    for (int32_t v = 0; v < InstanceVariableCount; ++v) ValueRecord_Write(*GetSlot(v), b);
}

bool CInstance::LoadFromBuffer(IBuffer* buffer, bool joinObjectLists) {
    SavedReader in{buffer};
    id = in.S32();
    deactivated = in.Bool();
    ++InstanceFieldChanges;
    const int32_t objectIndex = in.S32();
    if (!in.ok) return false;
    // The loader's fresh instance is in no object's list: nothing to leave, and looking through
    // lists of thousands for each instance loaded would make a load quadratic.
    object = nullptr;
    SetObject(objectIndex, joinObjectLists && !deactivated);
    sprite_index = in.S32();
    for (float* f : {&image_index, &image_speed, &image_xscale, &image_yscale, &image_angle, &image_alpha}) *f = in.F32();
    image_blend = in.U32();
    mask_index = in.S32();
    depth = in.F32();
    precise = in.Bool();
    for (float* f : {&x, &y, &xstart, &ystart, &xprevious, &yprevious, &direction, &speed, &friction,
                     &gravity_direction, &gravity, &hspeed, &vspeed})
        *f = in.F32();
    for (int32_t* v : {&bbox_left, &bbox_right, &bbox_top, &bbox_bottom}) *v = in.S32();
    visible = in.Bool();
    solid = in.Bool();
    persistent = in.Bool();
    InstanceSchedule t;
    for (int32_t& a : t.alarm) a = in.S32();
    markedDestroyed = in.Bool();
    if (markedDestroyed) Instance_NoteUnswept(this);
    ++InstanceFieldChanges;
    t.path_index = in.S32();
    for (float* f : {&t.path_position, &t.path_positionprevious, &t.path_speed, &t.path_scale, &t.path_orientation}) *f = in.F32();
    t.path_endaction = in.S32();
    t.pathOriginX = in.F32();
    t.pathOriginY = in.F32();
    t.timeline_index = in.S32();
    for (float* f : {&t.timelinePrevious, &t.timeline_position, &t.timeline_speed}) *f = in.F32();
    t.timeline_running = in.Bool();
    t.timeline_loop = in.Bool();
    // An instance whose record holds only the defaults stays without a schedule.
    if (schedule || !(t == kNoSchedule)) EditSchedule() = t;
    wasOutsideRoom = in.Bool();
    layer = in.S32();
    if (!in.ok || slotCount == 0) return in.ok;

    const int32_t count = in.Count(kMinValueRecordBytes);
    if (!in.ok) return false;
    if (count != InstanceVariableCount)
        DebugConsole->Output("WARNING! game_load variable mismatch - unpredictable results!\n");
    for (int32_t v = 0; v < count; ++v) {
        RValue* cell = GetSlot(v);
        RValue_FreeIfNeeded(cell);
        ValueRecord_Read(cell, buffer);
    }
    return true;
}
