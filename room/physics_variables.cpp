// room/physics_variables.cpp: the accessors of the physics body built-in variables. No room has a
// physics world object and no instance a body yet, so every value is missing and every write is
// refused with the message for what is missing.
// TODO: read and write the body once the physics world and objects exist.
#include "room/physics_variables.h"

#include "core/error_report.h"
#include "room/room.h"
#include "world/instance.h"
#include "world/object_names.h"

namespace {

constexpr const char* kNoWorld = "Can not set any physics properties as physics has not been in this room.";
constexpr const char* kNoBody =
    "Can not set the physics property for object \"%s\", as physics have not been enabled for this object.";

bool Missing(RValue* out) {
    RValue_AssignUndefined(out);
    return true;
}

bool RoomHasWorld() { return CurrentRoom && CurrentRoom->physicsWorld; }

// The world test comes first, and both come before the written value is converted.
bool RefuseWithoutWorldOrBody(CInstance* instance, bool needsWorld) {
    if (needsWorld && !RoomHasWorld()) {
        Error_Fatal("%s", kNoWorld);
        return false;
    }
    Error_Fatal(kNoBody, instance ? Object_GetName(instance->object_index) : "<undefined>");
    return false;
}

}  // namespace

#define PHY_READ_WRITE(Name, needsWorld)                      \
    BUILTIN_VARIABLE_GETTER(Name) { return Missing(out); }    \
    BUILTIN_VARIABLE_SETTER(Name) { return RefuseWithoutWorldOrBody(instance, needsWorld); }
PHY_READ_WRITE(PhyRotation, false)
PHY_READ_WRITE(PhyPositionX, true)
PHY_READ_WRITE(PhyPositionY, true)
PHY_READ_WRITE(PhyAngularVelocity, false)
PHY_READ_WRITE(PhyLinearVelocityX, true)
PHY_READ_WRITE(PhyLinearVelocityY, true)
PHY_READ_WRITE(PhySpeedX, true)
PHY_READ_WRITE(PhySpeedY, true)
PHY_READ_WRITE(PhyAngularDamping, false)
PHY_READ_WRITE(PhyLinearDamping, false)
PHY_READ_WRITE(PhyBullet, false)
PHY_READ_WRITE(PhyFixedRotation, false)
PHY_READ_WRITE(PhyActive, false)
#undef PHY_READ_WRITE

#define PHY_READ(Name) \
    BUILTIN_VARIABLE_GETTER(Name) { return Missing(out); }
PHY_READ(PhyMass)
PHY_READ(PhyInertia)
PHY_READ(PhyComX)
PHY_READ(PhyComY)
PHY_READ(PhySpeed)
PHY_READ(PhyDynamic)
PHY_READ(PhyKinematic)
PHY_READ(PhySleeping)
PHY_READ(PhyPositionXPrevious)
PHY_READ(PhyPositionYPrevious)
PHY_READ(PhyCollisionX)
PHY_READ(PhyCollisionY)
PHY_READ(PhyColNormalX)
PHY_READ(PhyColNormalY)
#undef PHY_READ

// With a world, an instance owning no body has no contact points.
BUILTIN_VARIABLE_GETTER(PhyCollisionPoints) { return RoomHasWorld() ? VarResult_Real(out, 0.0) : Missing(out); }
