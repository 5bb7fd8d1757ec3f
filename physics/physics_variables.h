// physics/physics_variables.h: the accessors of the "phy_" built-in variables, reading and writing an instance's body in room units.
#pragma once

#include "core/builtin_variable_values.h"

class CInstance;

// An instance's body at one moment, in the units of the "phy_" variables: pixels, degrees, seconds
// and steps. Lengths take the scale of the body's own world.
struct PhysicsBodyReadout {
    bool active, fixedRotation, bullet, dynamic, kinematic, sleeping;
    float angle;  // phy_rotation
    float linearVelocityX, linearVelocityY;  // pixels per second
    float speedX, speedY;                    // pixels per step
    float positionX, positionY;
    float angularVelocity;  // degrees per second
    float comX, comY;
    float inertia;  // about the body origin, library units
    float mass;
};
// False, with `out` untouched, for an instance without a body.
bool PhysicsVariables_ReadBody(const CInstance* instance, PhysicsBodyReadout* out);

// Instance scope. Reads give undefined while the value does not exist; writes report the missing
// world or body as a fatal error and give false.
BUILTIN_VARIABLE_READ_WRITE(PhyRotation);
BUILTIN_VARIABLE_READ_WRITE(PhyPositionX);
BUILTIN_VARIABLE_READ_WRITE(PhyPositionY);
BUILTIN_VARIABLE_READ_WRITE(PhyAngularVelocity);
BUILTIN_VARIABLE_READ_WRITE(PhyLinearVelocityX);
BUILTIN_VARIABLE_READ_WRITE(PhyLinearVelocityY);
BUILTIN_VARIABLE_READ_WRITE(PhySpeedX);
BUILTIN_VARIABLE_READ_WRITE(PhySpeedY);
BUILTIN_VARIABLE_READ_WRITE(PhyAngularDamping);
BUILTIN_VARIABLE_READ_WRITE(PhyLinearDamping);
BUILTIN_VARIABLE_READ_WRITE(PhyBullet);
BUILTIN_VARIABLE_READ_WRITE(PhyFixedRotation);
BUILTIN_VARIABLE_READ_WRITE(PhyActive);
BUILTIN_VARIABLE_GETTER(PhyMass);
BUILTIN_VARIABLE_GETTER(PhyInertia);
BUILTIN_VARIABLE_GETTER(PhyComX);
BUILTIN_VARIABLE_GETTER(PhyComY);
BUILTIN_VARIABLE_GETTER(PhySpeed);
BUILTIN_VARIABLE_GETTER(PhyDynamic);
BUILTIN_VARIABLE_GETTER(PhyKinematic);
BUILTIN_VARIABLE_GETTER(PhySleeping);
BUILTIN_VARIABLE_GETTER(PhyPositionXPrevious);
BUILTIN_VARIABLE_GETTER(PhyPositionYPrevious);
BUILTIN_VARIABLE_GETTER(PhyCollisionPoints);
BUILTIN_VARIABLE_GETTER(PhyCollisionX);
BUILTIN_VARIABLE_GETTER(PhyCollisionY);
BUILTIN_VARIABLE_GETTER(PhyColNormalX);
BUILTIN_VARIABLE_GETTER(PhyColNormalY);
