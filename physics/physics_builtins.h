// physics/physics_builtins.h: the physics family of built-ins, registered from one table in its fixed order.
#pragma once

#include "core/rvalue.h"

// Forward declarations and one signature macro let the physics built-ins be spread over several
// source files while one registration call still reaches them. A joint or particle routine is
// declared here so that the table can take its address, and its body can live elsewhere. CInstance
// stays an incomplete type because the declarations only pass pointers to it.
class CInstance;

void RegisterPhysicsFunctions();

// Works for both uses: followed by a semicolon it declares a routine, followed by a braced body it
// defines one. For example, PHYSICS_ROUTINE(F_PhysicsJointDelete); declares a void function taking
// result, self, other, argc and args. Bodies rely on those exact parameter names. The maybe_unused
// marks keep a routine that ignores some of them free of warnings. Changing the parameter list
// here changes the type of each routine, so the table's function type must change with it.
#define PHYSICS_ROUTINE(name)                                                                       \
    void name([[maybe_unused]] RValue* result, [[maybe_unused]] CInstance* self,                  \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// Rows of the table that live in their own files.
PHYSICS_ROUTINE(F_PhysicsJointDistanceCreate);
PHYSICS_ROUTINE(F_PhysicsJointRopeCreate);
PHYSICS_ROUTINE(F_PhysicsJointRevoluteCreate);
PHYSICS_ROUTINE(F_PhysicsJointPrismaticCreate);
PHYSICS_ROUTINE(F_PhysicsJointPulleyCreate);
PHYSICS_ROUTINE(F_PhysicsJointWheelCreate);
PHYSICS_ROUTINE(F_PhysicsJointGearCreate);
PHYSICS_ROUTINE(F_PhysicsJointWeldCreate);
PHYSICS_ROUTINE(F_PhysicsJointFrictionCreate);
// These names must match their definitions exactly, since a differing name still compiles here and
// only fails at link time once something refers to it.
PHYSICS_ROUTINE(F_PhysicsJointEnableMotor);
PHYSICS_ROUTINE(F_PhysicsJointGetValue);
PHYSICS_ROUTINE(F_PhysicsJointSetValue);
PHYSICS_ROUTINE(F_PhysicsJointDelete);
PHYSICS_ROUTINE(F_PhysicsParticleCreate);
PHYSICS_ROUTINE(F_PhysicsParticleDelete);
PHYSICS_ROUTINE(F_PhysicsParticleDeleteRegionCircle);
PHYSICS_ROUTINE(F_PhysicsParticleDeleteRegionBox);
PHYSICS_ROUTINE(F_PhysicsParticleDeleteRegionPoly);
PHYSICS_ROUTINE(F_PhysicsParticleSetFlags);
PHYSICS_ROUTINE(F_PhysicsParticleSetCategoryFlags);
PHYSICS_ROUTINE(F_PhysicsParticleDraw);
PHYSICS_ROUTINE(F_PhysicsParticleDrawExt);
PHYSICS_ROUTINE(F_PhysicsParticleCount);
PHYSICS_ROUTINE(F_PhysicsParticleGetData);
PHYSICS_ROUTINE(F_PhysicsParticleGetDataParticle);
PHYSICS_ROUTINE(F_PhysicsParticleGroupBegin);
PHYSICS_ROUTINE(F_PhysicsParticleGroupCircle);
PHYSICS_ROUTINE(F_PhysicsParticleGroupBox);
PHYSICS_ROUTINE(F_PhysicsParticleGroupPolygon);
PHYSICS_ROUTINE(F_PhysicsParticleGroupAddPoint);
PHYSICS_ROUTINE(F_PhysicsParticleGroupEnd);
PHYSICS_ROUTINE(F_PhysicsParticleGroupJoin);
PHYSICS_ROUTINE(F_PhysicsParticleGroupDelete);
PHYSICS_ROUTINE(F_PhysicsParticleGroupCount);
PHYSICS_ROUTINE(F_PhysicsParticleGroupGetData);
PHYSICS_ROUTINE(F_PhysicsParticleGroupGetMass);
PHYSICS_ROUTINE(F_PhysicsParticleGroupGetInertia);
PHYSICS_ROUTINE(F_PhysicsParticleGroupGetCentreX);
PHYSICS_ROUTINE(F_PhysicsParticleGroupGetCentreY);
PHYSICS_ROUTINE(F_PhysicsParticleGroupGetVelX);
PHYSICS_ROUTINE(F_PhysicsParticleGroupGetVelY);
PHYSICS_ROUTINE(F_PhysicsParticleGroupGetAngVel);
PHYSICS_ROUTINE(F_PhysicsParticleGroupGetX);
PHYSICS_ROUTINE(F_PhysicsParticleGroupGetY);
PHYSICS_ROUTINE(F_PhysicsParticleGroupGetAngle);
PHYSICS_ROUTINE(F_PhysicsParticleSetGroupFlags);
PHYSICS_ROUTINE(F_PhysicsParticleGetGroupFlags);
PHYSICS_ROUTINE(F_PhysicsParticleGetMaxCount);
PHYSICS_ROUTINE(F_PhysicsParticleGetRadius);
PHYSICS_ROUTINE(F_PhysicsParticleGetDensity);
PHYSICS_ROUTINE(F_PhysicsParticleGetDamping);
PHYSICS_ROUTINE(F_PhysicsParticleGetGravityScale);
PHYSICS_ROUTINE(F_PhysicsParticleSetMaxCount);
PHYSICS_ROUTINE(F_PhysicsParticleSetRadius);
PHYSICS_ROUTINE(F_PhysicsParticleSetDensity);
PHYSICS_ROUTINE(F_PhysicsParticleSetDamping);
PHYSICS_ROUTINE(F_PhysicsParticleSetGravityScale);

// The non-fatal report "The current room does not have a physics world representation" (R).
void Physics_ReportNoWorld();
