// room/action_particle_builtins.cpp: the particle and effect actions: one particle system of their own
// with 16 type slots and 16 emitter slots, and the effect action.
#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "room/action_builtins.h"
#include "room/particles/effects.h"
#include "room/particles/particles.h"
#include "world/event.h"
#include "world/instance.h"

// Drives one shared particle system from action calls, turning slot numbers 0 to 15 into the ids
// of types and emitters. The system is made when an action first needs it and a type when its slot
// is first set up, but an emitter has to be created by its own action before it can burst or
// stream. The slot arrays have no initial -1 of their own, so ActionParticles_Reset or the system
// create action must run before slots are used. The effect action stands apart and touches none of
// this state.
ActionParticleState ActionParticles;

namespace {

int32_t I(RValue* args, int i) { return Argument_GetInt32(args, i); }
float F(RValue* args, int i) { return Argument_GetFloat(args, i); }

bool InSlots(int32_t slot) { return slot >= 0 && slot < kActionParticleSlots; }

int32_t System() {
    // Creates the system on first use and after it was destroyed; otherwise the same id is
    // returned.
    if (ActionParticles.system == -1) ActionParticles.system = ParticleSystem_Create(-1, true);
    return ActionParticles.system;
}

// The slot's type, made when the slot is empty; -1 for a slot outside the table.
int32_t TypeSlot(RValue* args, int i) {
    // Runs before the slot is checked, so the system is made even when the slot number is out of
    // range.
    System();
    const int32_t slot = I(args, i);
    // Callers hand this -1 straight to the ParticleType setters, which therefore have to accept
    // it.
    if (!InSlots(slot)) return -1;
    // A reference, so that a newly made id is stored in the slot and the next action finds it.
    int32_t& type = ActionParticles.types[slot];
    if (type == -1) type = ParticleType_Create();
    return type;
}

// The type another slot holds, -1 for an empty slot or one outside the table.
int32_t SlotType(RValue* args, int i) {
    const int32_t slot = I(args, i);
    // Only looks the type up, unlike TypeSlot, so naming an empty slot does not fill it.
    return InSlots(slot) ? ActionParticles.types[slot] : -1;
}

// Drops the ids only; it destroys no type and no emitter.
void ForgetSlots() {
    for (int32_t& t : ActionParticles.types) t = -1;
    for (int32_t& e : ActionParticles.emitters) e = -1;
}

// Burst or stream: the emitter slot must hold an emitter.
template <void (*Run)(int32_t, int32_t, int32_t, int32_t)>
void Emit(int argc, RValue* args) {
    if (argc < 3) return;
    const int32_t system = System();
    const int32_t slot = I(args, 0);
    if (!InSlots(slot)) return;
    // An empty slot is reported, while a slot number outside the table is ignored without a
    // message.
    if (ActionParticles.emitters[slot] == -1) {
        Error_BuildReport("The particle emitter must first be created.", 0);
        return;
    }
    // The type may be -1 here when its slot is empty, as only the emitter is checked.
    Run(system, ActionParticles.emitters[slot], SlotType(args, 1), I(args, 2));
}

}  // namespace

void ActionParticles_Reset() {
    ActionParticles.system = -1;
    ForgetSlots();
}

void F_ActionPartSystCreate(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    // An existing system is kept and cleared, not replaced. Forgetting the slots afterwards means
    // that types and emitters are made anew on their next use.
    const int32_t system = System();
    ParticleSystem_Clear(system);
    ParticleSystem_SetDepth(system, F(args, 0));
    ForgetSlots();
}

void F_ActionPartSystDestroy(RValue*, CInstance*, CInstance*, int, RValue*) {
    // The id may be -1 or belong to a system that is already gone, hence the test. With the id
    // back at -1, the next action that needs a system makes a new one.
    if (ParticleSystem_Exists(ActionParticles.system)) ParticleSystem_Destroy(ActionParticles.system);
    ActionParticles.system = -1;
}

void F_ActionPartSystClear(RValue*, CInstance*, CInstance*, int, RValue*) {
    // Removes the particles but keeps the system and the slots, and does not create a system when
    // there is none.
    if (ParticleSystem_Exists(ActionParticles.system)) ParticleSystem_ClearParticles(ActionParticles.system);
}

void F_ActionPartTypeCreateOld(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 6) return;
    const int32_t t = TypeSlot(args, 0);
    ParticleType_SetShape(t, I(args, 1));
    ParticleType_SetSize(t, F(args, 2), F(args, 3), 0, 0);
    ParticleType_SetColour2(t, uint32_t(I(args, 4)), uint32_t(I(args, 5)));
}

void F_ActionPartTypeCreate(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 6) return;
    const int32_t t = TypeSlot(args, 0);
    ParticleType_SetShape(t, I(args, 1));
    ParticleType_SetSprite(t, I(args, 2), true, false, false);
    ParticleType_SetSize(t, F(args, 3), F(args, 4), F(args, 5), 0);
}

void F_ActionPartTypeColour(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 6) return;
    const int32_t t = TypeSlot(args, 0);
    const uint32_t c1 = uint32_t(I(args, 2)), c2 = uint32_t(I(args, 3));
    // Any value but 0 sets the two colours with SetColour2; 0 hands the same pair to SetColourMix.
    if (I(args, 1) != 0) ParticleType_SetColour2(t, c1, c2);
    else ParticleType_SetColourMix(t, c1, c2);
    ParticleType_SetAlpha2(t, F(args, 4), F(args, 5));
}

void F_ActionPartTypeLife(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    ParticleType_SetLife(TypeSlot(args, 0), I(args, 1), I(args, 2));
}

void F_ActionPartTypeSpeed(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 6) return;
    const int32_t t = TypeSlot(args, 0);
    // Argument 5 changes sign on the way: 0.1 is passed as -0.1, so dropping the minus would
    // reverse its effect.
    ParticleType_SetSpeed(t, F(args, 1), F(args, 2), -F(args, 5), 0);
    ParticleType_SetDirection(t, F(args, 3), F(args, 4), 0, 0);
}

void F_ActionPartTypeGravity(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    ParticleType_SetGravity(TypeSlot(args, 0), F(args, 1), F(args, 2));
}

void F_ActionPartTypeSecondary(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 5) return;
    const int32_t t = TypeSlot(args, 0);
    // The action gives the type slot before the number, but the setter wants the number first. The
    // other type must already exist, or -1 is passed for it. Slot 0 to 15 in argument 0 is filled
    // by the line above, so a type can name itself.
    ParticleType_SetStep(t, I(args, 2), SlotType(args, 1));
    ParticleType_SetDeath(t, I(args, 4), SlotType(args, 3));
}

void F_ActionPartEmitCreate(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 6) return;
    const int32_t system = System();
    const int32_t slot = I(args, 0);
    if (!InSlots(slot)) return;
    int32_t& emitter = ActionParticles.emitters[slot];
    // A slot that already holds an emitter keeps it, and the action then only changes its region.
    if (emitter == -1) emitter = ParticleEmitter_Create(system);
    // The shape is argument 1 but goes in after the four region bounds.
    ParticleEmitter_SetRegion(system, emitter, F(args, 2), F(args, 3), F(args, 4), F(args, 5), I(args, 1), kEmitterLinear);
}

void F_ActionPartEmitDestroy(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    const int32_t system = System();
    const int32_t slot = I(args, 0);
    // Destroying an empty slot does nothing and reports nothing, unlike a burst from one.
    if (!InSlots(slot) || ActionParticles.emitters[slot] == -1) return;
    ParticleEmitter_Destroy(system, ActionParticles.emitters[slot]);
    // Marks the slot as empty, so a later create makes a new emitter and does not reuse the
    // destroyed id.
    ActionParticles.emitters[slot] = -1;
}

void F_ActionPartEmitBurst(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    Emit<ParticleEmitter_Burst>(argc, args);
}

void F_ActionPartEmitStream(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    Emit<ParticleEmitter_SetStream>(argc, args);
}

void F_ActionEffect(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 6) return;
    float x = F(args, 1), y = F(args, 2);
    if (ActionRelativeFlag && self) x += self->x, y += self->y;
    // The arguments change order here: the flag in argument 5 goes first and the effect kind in
    // argument 0 second.
    Effect_Create(Argument_GetBool(args, 5), I(args, 0), x, y, I(args, 3), uint32_t(I(args, 4)));
}
