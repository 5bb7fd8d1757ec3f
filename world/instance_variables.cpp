// world/instance_variables.cpp: the accessors of the instance's own built-in variables.
#include "world/instance_variables.h"

#include <type_traits>

#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "world/instance.h"
#include "world/instance_array.h"
#include "world/layer_hooks.h"

namespace {

// Callers may hand a non-instance object (a script object's scope) as null: reads then give
// undefined and writes change nothing, instead of following a null instance.
bool NoInstance(const CInstance* instance, RValue* out) {
    // True tells the getter that out is already filled; the getter then returns true itself, so a
    // null instance still counts as handled.
    if (instance) return false;
    RValue_AssignUndefined(out);
    return true;
}

// The record a field lives in: the instance's own, or its schedule (read as the defaults until
// it is first written).
template <typename Member>
struct FieldOf;
// Takes the type of a member pointer apart: &CInstance::friction gives Record CInstance and Value
// float, while &InstanceSchedule::path_scale gives Record InstanceSchedule. The accessors below
// therefore need only the field to find the right record.
template <typename Record, typename Value>
struct FieldOf<Value Record::*> {
    static const Record& Read(const CInstance& instance) {
        if constexpr (std::is_same_v<Record, InstanceSchedule>) {
            return instance.Schedule();
        } else {
            return instance;
        }
    }
    static Record& Write(CInstance& instance) {
        // A write asks for the editable schedule even when the value equals the default. Only
        // SetAlarm avoids that, for -1 on an instance that has none.
        if constexpr (std::is_same_v<Record, InstanceSchedule>) {
            return instance.EditSchedule();
        } else {
            return instance;
        }
    }
};

template <auto Field>
const auto& Read(const CInstance& instance) {
    // The result is a const reference, because for a schedule field it may lie in the defaults
    // that instances without a schedule read.
    return FieldOf<decltype(Field)>::Read(instance).*Field;
}
template <auto Field>
auto& Write(CInstance& instance) {
    return FieldOf<decltype(Field)>::Write(instance).*Field;
}

template <auto Field>
bool GetFloat(CInstance* instance, RValue* out) {
    if (NoInstance(instance, out)) return true;
    // Widening a float is exact, so the script sees the rounding of the stored value: 0.1 written
    // comes back as about 0.10000000149.
    return VarResult_Real(out, double(Read<Field>(*instance)));
}

template <auto Field>
bool SetFloat(CInstance* instance, RValue* value) {
    // This stores and does nothing more: bboxDirty stays as it is and no other field is
    // recomputed. A field that others are derived from belongs with CallFloatSetter.
    if (instance) Write<Field>(*instance) = VarValue_Single(value);
    return true;
}

template <auto Field>
bool GetInt(CInstance* instance, RValue* out) {
    if (NoInstance(instance, out)) return true;
    // A double holds each int32_t exactly, so ids and indices survive the conversion.
    return VarResult_Real(out, double(Read<Field>(*instance)));
}

template <auto Field>
bool GetFlag(CInstance* instance, RValue* out) {
    if (NoInstance(instance, out)) return true;
    return VarResult_Real(out, Read<Field>(*instance) ? 1.0 : 0.0);
}

// solid, visible and persistent: any rounded value but 0 is true, so -1 counts.
template <auto Field>
bool SetFlagNonZero(CInstance* instance, RValue* value) {
    if (instance) Write<Field>(*instance) = VarValue_RoundSingle(value) != 0;
    return true;
}

template <auto Field>
bool SetFlagTruth(CInstance* instance, RValue* value) {
    // Used for the two timeline flags, which take the value's truth instead of rounding it and
    // comparing with 0.
    if (instance) Write<Field>(*instance) = VarValue_Truth(value);
    return true;
}

template <void (CInstance::*Setter)(float)>
bool CallFloatSetter(CInstance* instance, RValue* value) {
    // The setter keeps related fields in step: writing hspeed through SetHSpeed also recomputes
    // direction and speed, and marks the box dirty. Being a template argument, it gives each
    // variable its own plain function, as the accessor signature requires.
    if (instance) (instance->*Setter)(VarValue_Single(value));
    return true;
}

template <int32_t CInstance::*Edge>
bool GetBoxEdge(CInstance* instance, RValue* out) {
    if (NoInstance(instance, out)) return true;
    // Motion only marks the box dirty; the edges are brought up to date when something reads them.
    // Without this test a script could read the edges of an earlier position.
    if (instance->bboxDirty) instance->Compute_BoundingBox(true);
    return VarResult_Real(out, double(instance->*Edge));
}

// A sprite measure times a scale; 0 when the sprite index names no sprite.
template <int32_t CSprite::*Measure, float CInstance::*Scale>
bool GetSpriteMeasure(CInstance* instance, RValue* out) {
    if (NoInstance(instance, out)) return true;
    // The index must be tested before Sprite_Get, whose result is used below without a null test.
    if (!Sprite_Exists(instance->sprite_index)) return VarResult_Real(out, 0.0);
    const CSprite* sprite = Sprite_Get(instance->sprite_index);
    // The sign of the scale carries over: a width of 32 at image_xscale -1.5 reads as -48.
    return VarResult_Real(out, double(sprite->*Measure) * double(instance->*Scale));
}

// Exchanges bits 0-7 with bits 16-23 of a colour.
uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu); }

}  // namespace

// The float fields whose getter reads the field as its double: stored as given (PLAIN), or
// through the instance's own setter (THROUGH). One list for the accessors and for the table the
// access case reads them in place by.
#define INSTANCE_FLOAT_FIELDS(PLAIN, THROUGH)                                                          \
    PLAIN(XPrevious, xprevious) PLAIN(YPrevious, yprevious) PLAIN(XStart, xstart) PLAIN(YStart, ystart) \
    THROUGH(HSpeed, hspeed, SetHSpeed) THROUGH(VSpeed, vspeed, SetVSpeed)                              \
    THROUGH(Direction, direction, SetDirection) THROUGH(Speed, speed, SetSpeed)                        \
    PLAIN(Friction, friction) PLAIN(Gravity, gravity) PLAIN(GravityDirection, gravity_direction)        \
    PLAIN(ImageIndex, image_index) THROUGH(ImageXScale, image_xscale, SetImageXScale)                  \
    THROUGH(ImageYScale, image_yscale, SetImageYScale) THROUGH(ImageAngle, image_angle, SetImageAngle) \
    PLAIN(ImageAlpha, image_alpha) PLAIN(ImageSpeed, image_speed)
// The same of the schedule's fields, which have no place in the instance to be read at.
#define SCHEDULE_FLOAT_FIELDS(PLAIN, THROUGH)                                                          \
    THROUGH(PathPosition, path_position, SetPathPosition)                                              \
    THROUGH(PathPositionPrevious, path_positionprevious, SetPathPositionPrevious)                      \
    THROUGH(PathSpeed, path_speed, SetPathSpeed) PLAIN(PathScale, path_scale)                          \
    PLAIN(PathOrientation, path_orientation) PLAIN(TimelinePosition, timeline_position)                \
    PLAIN(TimelineSpeed, timeline_speed)

// The accessor macros supply the function heads, with instance, out and value as parameter names.
// The functions they define are the GV_ and SV_ names that kFloatFields uses further down.
#define FLOAT_FIELD(Record, Name, field) \
    BUILTIN_VARIABLE_GETTER(Name) { return GetFloat<&Record::field>(instance, out); } \
    BUILTIN_VARIABLE_SETTER(Name) { return SetFloat<&Record::field>(instance, value); }
// The getter is the same as for a plain field; only the write takes another way.
#define FLOAT_THROUGH(Record, Name, field, setter) \
    BUILTIN_VARIABLE_GETTER(Name) { return GetFloat<&Record::field>(instance, out); } \
    BUILTIN_VARIABLE_SETTER(Name) { return CallFloatSetter<&CInstance::setter>(instance, value); }
// The variadic wrappers put the record in front of each list entry, whether it has two parts
// (name, field) or three (name, field, setter).
#define INSTANCE_FIELD(...) FLOAT_FIELD(CInstance, __VA_ARGS__)
#define INSTANCE_THROUGH(...) FLOAT_THROUGH(CInstance, __VA_ARGS__)
#define SCHEDULE_FIELD(...) FLOAT_FIELD(InstanceSchedule, __VA_ARGS__)
#define SCHEDULE_THROUGH(...) FLOAT_THROUGH(InstanceSchedule, __VA_ARGS__)
// A new entry in the instance list gets its two accessors here and its row in kFloatFields from
// the same text. A schedule entry gets the accessors alone.
INSTANCE_FLOAT_FIELDS(INSTANCE_FIELD, INSTANCE_THROUGH)
SCHEDULE_FLOAT_FIELDS(SCHEDULE_FIELD, SCHEDULE_THROUGH)
#undef INSTANCE_FIELD
#undef INSTANCE_THROUGH
#undef SCHEDULE_FIELD
#undef SCHEDULE_THROUGH
#undef FLOAT_FIELD
#undef FLOAT_THROUGH

BUILTIN_VARIABLE_GETTER(X) { return GetFloat<&CInstance::x>(instance, out); }
BUILTIN_VARIABLE_SETTER(X) {
   
    // SetPosition takes both coordinates, so the current y is passed back to it. Writing the field
    // directly would bypass whatever SetPosition does for a move.
    if (instance) instance->SetPosition(VarValue_Single(value), instance->y);
    return true;
}
BUILTIN_VARIABLE_GETTER(Y) { return GetFloat<&CInstance::y>(instance, out); }
BUILTIN_VARIABLE_SETTER(Y) {
   
    if (instance) instance->SetPosition(instance->x, VarValue_Single(value));
    return true;
}

// The object index and the id have getters only, so a script cannot assign them through these
// accessors.
BUILTIN_VARIABLE_GETTER(ObjectIndex) { return GetInt<&CInstance::object_index>(instance, out); }
BUILTIN_VARIABLE_GETTER(Id) { return GetInt<&CInstance::id>(instance, out); }

BUILTIN_VARIABLE_GETTER(Alarm) {
    if (NoInstance(instance, out)) return true;
    // VarIndex_Slot turns the script's index into a slot; GetAlarm answers -1, the value of an
    // alarm that is off, for a slot outside 0 to 11.
    return VarResult_Real(out, double(instance->GetAlarm(VarIndex_Slot(index, kInstanceAlarmCount))));
}
BUILTIN_VARIABLE_SETTER(Alarm) {
    // SetAlarm ignores a slot out of range, so a bad index changes nothing and the write still
    // counts as handled.
    if (instance) instance->SetAlarm(VarIndex_Slot(index, kInstanceAlarmCount), VarValue_RoundSingle(value));
    return true;
}

// The setter argument is the name of a function template, completed here with the field:
// SetFlagNonZero becomes SetFlagNonZero<&CInstance::solid>.
#define FLAG(Name, field, setter)                                                                    \
    BUILTIN_VARIABLE_GETTER(Name) { return GetFlag<&CInstance::field>(instance, out); } \
    BUILTIN_VARIABLE_SETTER(Name) { return setter<&CInstance::field>(instance, value); }
FLAG(Solid, solid, SetFlagNonZero)
FLAG(Visible, visible, SetFlagNonZero)
FLAG(Persistent, persistent, SetFlagNonZero)
#undef FLAG
BUILTIN_VARIABLE_GETTER(TimelineRunning) { return GetFlag<&InstanceSchedule::timeline_running>(instance, out); }
BUILTIN_VARIABLE_SETTER(TimelineRunning) { return SetFlagTruth<&InstanceSchedule::timeline_running>(instance, value); }
BUILTIN_VARIABLE_GETTER(TimelineLoop) { return GetFlag<&InstanceSchedule::timeline_loop>(instance, out); }
BUILTIN_VARIABLE_SETTER(TimelineLoop) { return SetFlagTruth<&InstanceSchedule::timeline_loop>(instance, value); }

BUILTIN_VARIABLE_GETTER(Depth) { return GetFloat<&CInstance::depth>(instance, out); }
BUILTIN_VARIABLE_SETTER(Depth) {
   
    if (!instance) return true;
    const float depth = VarValue_Single(value);
    // Writing the same depth again, as a script may do each step, must not cost a hook call and a
    // resort.
    if (depth == instance->depth) return true;
    instance->depth = depth;
    // The new depth is stored before the hook runs and before the instance is put on the resort
    // list, because both are given only the instance and must find the new value in it.
    InstanceLayer_Hooks.depthChanged(instance);
    Instance_ResortList.AddUnique(instance);
    return true;
}

BUILTIN_VARIABLE_GETTER(BBoxLeft) { return GetBoxEdge<&CInstance::bbox_left>(instance, out); }
BUILTIN_VARIABLE_GETTER(BBoxRight) { return GetBoxEdge<&CInstance::bbox_right>(instance, out); }
BUILTIN_VARIABLE_GETTER(BBoxTop) { return GetBoxEdge<&CInstance::bbox_top>(instance, out); }
BUILTIN_VARIABLE_GETTER(BBoxBottom) { return GetBoxEdge<&CInstance::bbox_bottom>(instance, out); }

BUILTIN_VARIABLE_GETTER(SpriteIndex) { return GetInt<&CInstance::sprite_index>(instance, out); }
BUILTIN_VARIABLE_SETTER(SpriteIndex) {
   
    if (instance) instance->SetSpriteIndex(RValue_ToInt32(value));
    return true;
}

BUILTIN_VARIABLE_GETTER(ImageSingle) {
   
    if (NoInstance(instance, out)) return true;
    // -1 means the animation is running, at whatever nonzero speed; otherwise the value is the
    // frame shown.
    return VarResult_Real(out, instance->image_speed != 0.0f ? -1.0 : double(instance->image_index));
}
BUILTIN_VARIABLE_SETTER(ImageSingle) {
   
    if (!instance) return true;
    const double d = RValue_ToReal(value);
    // A negative value resumes the animation at speed 1, not at the speed it had before, and
    // leaves the frame alone. Any other value freezes that frame: writing 3 sets image_index 3 and
    // image_speed 0, and 3 is read back. Writing -5 reads back as -1.
    if (d < 0.0) {
        instance->image_speed = 1.0f;
    } else {
        instance->image_index = float(d);
        instance->image_speed = 0.0f;
    }
    return true;
}

BUILTIN_VARIABLE_GETTER(ImageNumber) {
   
    if (NoInstance(instance, out)) return true;
    return VarResult_Real(out, double(instance->GetImageNumber()));
}
BUILTIN_VARIABLE_GETTER(SpriteWidth) {
   
    // Widths and x offsets take the horizontal scale, heights and y offsets the vertical one.
    // Angle plays no part, so a turned sprite reports the same measures.
    return GetSpriteMeasure<&CSprite::width, &CInstance::image_xscale>(instance, out);
}
BUILTIN_VARIABLE_GETTER(SpriteHeight) {
   
    return GetSpriteMeasure<&CSprite::height, &CInstance::image_yscale>(instance, out);
}
BUILTIN_VARIABLE_GETTER(SpriteXOffset) {
   
    return GetSpriteMeasure<&CSprite::xOrigin, &CInstance::image_xscale>(instance, out);
}
BUILTIN_VARIABLE_GETTER(SpriteYOffset) {
   
    return GetSpriteMeasure<&CSprite::yOrigin, &CInstance::image_yscale>(instance, out);
}

// The field keeps the script's order (red in the low byte), which the drawing code reads as is;
// the exchange to and from the stored order of red in bits 16-23 cancels out.
BUILTIN_VARIABLE_GETTER(ImageBlend) {
   
    if (NoInstance(instance, out)) return true;
    // The blend is unsigned, so a field with its top bit set reads as a large positive number, up
    // to 4294967295, and not as a negative one.
    return VarResult_Real(out, double(SwapRedBlue(SwapRedBlue(instance->image_blend))));
}
BUILTIN_VARIABLE_SETTER(ImageBlend) {
   
    // Going through a 64-bit integer keeps the low 32 bits, so -1 is stored as 0xFFFFFFFF.
    // Converting a negative double straight to uint32_t would be undefined.
    if (instance) instance->image_blend = uint32_t(uint64_t(Real_TruncToInt64(RValue_ToReal(value))));
    return true;
}

BUILTIN_VARIABLE_GETTER(MaskIndex) { return GetInt<&CInstance::mask_index>(instance, out); }
BUILTIN_VARIABLE_SETTER(MaskIndex) {
   
    if (instance) instance->SetMaskIndex(VarValue_RoundSingle(value));
    return true;
}

// The path index has no setter, because following a path also needs the position, origin and scale
// that StartPath fills in.
BUILTIN_VARIABLE_GETTER(PathIndex) { return GetInt<&InstanceSchedule::path_index>(instance, out); }
BUILTIN_VARIABLE_GETTER(PathEndAction) { return GetInt<&InstanceSchedule::path_endaction>(instance, out); }
BUILTIN_VARIABLE_SETTER(PathEndAction) {
   
    // The action can be changed while a path is being followed; AdvancePath looks at it only when
    // the position reaches an end.
    if (instance) instance->EditSchedule().path_endaction = VarValue_RoundSingle(value);
    return true;
}
BUILTIN_VARIABLE_GETTER(TimelineIndex) { return GetInt<&InstanceSchedule::timeline_index>(instance, out); }
BUILTIN_VARIABLE_SETTER(TimelineIndex) {
   
    // Only the index changes: timeline position, speed and running flag stay as they were.
    if (instance) instance->EditSchedule().timeline_index = VarValue_RoundSingle(value);
    return true;
}

BUILTIN_VARIABLE_GETTER(Layer) {
   
    if (NoInstance(instance, out)) return true;
    // When this hook is set it alone decides what the script reads, and the instance's own fields
    // are not consulted.
    if (InstanceLayer_Hooks.readableLayer) return VarResult_Real(out, double(InstanceLayer_Hooks.readableLayer(instance)));
    return VarResult_Real(out, instance->onLayer ? double(instance->layer) : -1.0);
}
// An id that names no layer of the current room leaves the instance on no layer.
BUILTIN_VARIABLE_SETTER(Layer) {
   
    if (!instance) return true;
    const int32_t id = RValue_ToInt32(value);
    // The hook returning true means the move is done. It is called without a null test, unlike
    // readableLayer, so it must be set before a script can write layer.
    if (InstanceLayer_Hooks.moveToLayer(instance, id)) return true;
    instance->onLayer = false;
    // The id is kept although onLayer is false: without the readableLayer hook the getter answers
    // -1, while SaveToBuffer still writes this number.
    instance->layer = id;
    return true;
}

namespace {

struct FloatFieldRow {
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;
    float CInstance::* field;
    // Takes a float directly, so a caller that already has one needs no RValue.
    BuiltinFloatStore store;
};

// A lambda without captures converts to a plain function pointer, which lets the rows hold it.
#define PLAIN_ROW(Name, field) \
    {GV_##Name, SV_##Name, &CInstance::field, [](CInstance* instance, float value) { instance->field = value; }},
// The store calls the same setter as the SV_ function, so a write in place keeps derived fields as
// consistent as the normal one.
#define THROUGH_ROW(Name, field, setter) \
    {GV_##Name, SV_##Name, &CInstance::field, [](CInstance* instance, float value) { instance->setter(value); }},
// Only fields inside CInstance can be listed, since a row holds a float CInstance member pointer.
// x and y are written out by hand because their stores need both coordinates. depth is absent, so
// it always takes its own accessors with their hook and resort.
const FloatFieldRow kFloatFields[] = {
    INSTANCE_FLOAT_FIELDS(PLAIN_ROW, THROUGH_ROW)
    {GV_X, SV_X, &CInstance::x, [](CInstance* instance, float value) { instance->SetPosition(value, instance->y); }},
    {GV_Y, SV_Y, &CInstance::y, [](CInstance* instance, float value) { instance->SetPosition(instance->x, value); }},
};
#undef PLAIN_ROW
#undef THROUGH_ROW

}  // namespace

bool InstanceVariable_FloatField(BuiltinVariableGetter getter, BuiltinVariableSetter setter, float CInstance::** field,
                                 BuiltinFloatStore* store) {
    for (const FloatFieldRow& row : kFloatFields) {
        // The getter is the key and the setter only decides the store. GV_HSpeed with another
        // setter, or with null, still finds hspeed for reading but gives a null store, so writes
        // must go through the setter.
        if (row.getter != getter) continue;
        *field = row.field;
        *store = setter == row.setter ? row.store : nullptr;
        return true;
    }
    // On failure field and store are left untouched, so the caller must test the result before
    // using either.
    return false;
}
