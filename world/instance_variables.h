// world/instance_variables.h: the accessors of the instance's own built-in variables: position, motion, flags, depth, layer, box, sprite, alarms, path and timeline.
#pragma once

#include "core/builtin_variable_values.h"
#include "core/variable_names.h"

// Whether the getter reads a float field of the instance as its double: then the field, and what
// stores a float into it as the setter does when that setter is the field's own (else null).
bool InstanceVariable_FloatField(BuiltinVariableGetter getter, BuiltinVariableSetter setter, float CInstance::** field,
                                 BuiltinFloatStore* store);

// Each acts on the instance passed in, which must be a live instance.
BUILTIN_VARIABLE_READ_WRITE(X);
BUILTIN_VARIABLE_READ_WRITE(Y);
BUILTIN_VARIABLE_READ_WRITE(XPrevious);
BUILTIN_VARIABLE_READ_WRITE(YPrevious);
BUILTIN_VARIABLE_READ_WRITE(XStart);
BUILTIN_VARIABLE_READ_WRITE(YStart);
BUILTIN_VARIABLE_READ_WRITE(HSpeed);
BUILTIN_VARIABLE_READ_WRITE(VSpeed);
BUILTIN_VARIABLE_READ_WRITE(Direction);
BUILTIN_VARIABLE_READ_WRITE(Speed);
BUILTIN_VARIABLE_READ_WRITE(Friction);
BUILTIN_VARIABLE_READ_WRITE(Gravity);
BUILTIN_VARIABLE_READ_WRITE(GravityDirection);
BUILTIN_VARIABLE_GETTER(ObjectIndex);
BUILTIN_VARIABLE_GETTER(Id);
BUILTIN_VARIABLE_READ_WRITE(Alarm);
BUILTIN_VARIABLE_READ_WRITE(Solid);
BUILTIN_VARIABLE_READ_WRITE(Visible);
BUILTIN_VARIABLE_READ_WRITE(Persistent);
BUILTIN_VARIABLE_READ_WRITE(Depth);
// The box is recomputed first when it is dirty.
BUILTIN_VARIABLE_GETTER(BBoxLeft);
BUILTIN_VARIABLE_GETTER(BBoxRight);
BUILTIN_VARIABLE_GETTER(BBoxTop);
BUILTIN_VARIABLE_GETTER(BBoxBottom);
BUILTIN_VARIABLE_READ_WRITE(SpriteIndex);
BUILTIN_VARIABLE_READ_WRITE(ImageIndex);
BUILTIN_VARIABLE_READ_WRITE(ImageSingle);
BUILTIN_VARIABLE_GETTER(ImageNumber);
BUILTIN_VARIABLE_GETTER(SpriteWidth);
BUILTIN_VARIABLE_GETTER(SpriteHeight);
BUILTIN_VARIABLE_GETTER(SpriteXOffset);
BUILTIN_VARIABLE_GETTER(SpriteYOffset);
BUILTIN_VARIABLE_READ_WRITE(ImageXScale);
BUILTIN_VARIABLE_READ_WRITE(ImageYScale);
BUILTIN_VARIABLE_READ_WRITE(ImageAngle);
BUILTIN_VARIABLE_READ_WRITE(ImageAlpha);
BUILTIN_VARIABLE_READ_WRITE(ImageBlend);
BUILTIN_VARIABLE_READ_WRITE(ImageSpeed);
BUILTIN_VARIABLE_READ_WRITE(MaskIndex);
BUILTIN_VARIABLE_GETTER(PathIndex);
BUILTIN_VARIABLE_READ_WRITE(PathPosition);
BUILTIN_VARIABLE_READ_WRITE(PathPositionPrevious);
BUILTIN_VARIABLE_READ_WRITE(PathSpeed);
BUILTIN_VARIABLE_READ_WRITE(PathScale);
BUILTIN_VARIABLE_READ_WRITE(PathOrientation);
BUILTIN_VARIABLE_READ_WRITE(PathEndAction);
BUILTIN_VARIABLE_READ_WRITE(TimelineIndex);
BUILTIN_VARIABLE_READ_WRITE(TimelinePosition);
BUILTIN_VARIABLE_READ_WRITE(TimelineSpeed);
BUILTIN_VARIABLE_READ_WRITE(TimelineRunning);
BUILTIN_VARIABLE_READ_WRITE(TimelineLoop);
// -1 while the instance is on no layer.
BUILTIN_VARIABLE_READ_WRITE(Layer);
