// room/particles/particle_builtins.cpp: the script interface of the particle engine and the effects, and its
// registration table in its binding order.
#include <iterator>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/rvalue.h"
#include "room/particles/effects.h"
#include "room/layers/layer_builtin_args.h"
#include "room/particles/particle_builtins.h"
#include "room/particles/particles.h"

namespace {

// Connects script names to the particle engine and the effects. Each built-in fetches its
// arguments by position, calls the matching ParticleType_, ParticleSystem_, ParticleEmitter_ or
// Effect_ function, and writes a result only where the script expects one. The functions keep no
// state of their own; scripts carry the type, system and emitter indices from one call to the
// next. The table at the end ties each name to its function and argument count, and must be
// changed together with the arguments a body reads.
#define BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
// A comma expression that silences warnings about parameters a body may not use. It leaves out
// args, so bodies that take no arguments append that cast themselves.
#define UNUSED (void)result, (void)self, (void)other, (void)argc

int32_t I(const RValue* args, int i) { return Argument_GetInt32(args, i); }
// Colours are fetched as signed integers and then reinterpreted with their 32 bits kept, so -1
// becomes 0xFFFFFFFF.
uint32_t C(const RValue* args, int i) { return uint32_t(Argument_GetInt32(args, i)); }
float F(const RValue* args, int i) { return Argument_GetFloat(args, i); }
bool B(const RValue* args, int i) { return Argument_GetBool(args, i); }

BUILTIN(F_PartTypeCreate) {
    UNUSED, (void)args;
    // The index returned is argument 0 of the other type calls, and also what the particle
    // creation calls take as their type.
    RValue_SetReal(result, ParticleType_Create());
}
// Like the setters below, this leaves the result as it was.
BUILTIN(F_PartTypeDestroy) { UNUSED; ParticleType_Destroy(I(args, 0)); }
BUILTIN(F_PartTypeExists) {
    UNUSED;
    RValue_SetReal(result, ParticleType_Exists(I(args, 0)) ? 1 : 0);
}
// Clearing a type resets its settings; the index stays in use, unlike after destroying it.
BUILTIN(F_PartTypeClear) { UNUSED; ParticleType_Reset(I(args, 0)); }
BUILTIN(F_PartTypeShape) { UNUSED; ParticleType_SetShape(I(args, 0), I(args, 1)); }
// Drawing looks for the sprite before the shape, so a type with an existing sprite ignores its
// shape. The first two flags are animate and stretch, which choose the frame in DrawRange.
BUILTIN(F_PartTypeSprite) { UNUSED; ParticleType_SetSprite(I(args, 0), I(args, 1), B(args, 2), B(args, 3), B(args, 4)); }
// Minimum, maximum, change per step and wiggle, in that order. The speed, direction and
// orientation calls follow the same order. Size wiggle is added only while drawing and does not
// alter the particle's stored size.
BUILTIN(F_PartTypeSize) { UNUSED; ParticleType_SetSize(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4)); }
BUILTIN(F_PartTypeScale) { UNUSED; ParticleType_SetScale(I(args, 0), F(args, 1), F(args, 2)); }
// Lifetimes are whole steps, so they are fetched as integers where sizes and speeds are floats.
BUILTIN(F_PartTypeLife) { UNUSED; ParticleType_SetLife(I(args, 0), I(args, 1), I(args, 2)); }
BUILTIN(F_PartTypeStep) { UNUSED; ParticleType_SetStep(I(args, 0), I(args, 1), I(args, 2)); }
BUILTIN(F_PartTypeDeath) { UNUSED; ParticleType_SetDeath(I(args, 0), I(args, 1), I(args, 2)); }
BUILTIN(F_PartTypeSpeed) { UNUSED; ParticleType_SetSpeed(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4)); }
BUILTIN(F_PartTypeDirection) {
    UNUSED;
    ParticleType_SetDirection(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
BUILTIN(F_PartTypeOrientation) {
    UNUSED;
    // The final flag makes drawing add the particle's moving direction to its angle.
    ParticleType_SetOrientation(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), B(args, 5));
}
BUILTIN(F_PartTypeGravity) { UNUSED; ParticleType_SetGravity(I(args, 0), F(args, 1), F(args, 2)); }
BUILTIN(F_PartTypeColourMix) { UNUSED; ParticleType_SetColourMix(I(args, 0), C(args, 1), C(args, 2)); }
BUILTIN(F_PartTypeColourRGB) {
    UNUSED;
    ParticleType_SetColourRGB(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5), I(args, 6));
}
BUILTIN(F_PartTypeColourHSV) {
    UNUSED;
    ParticleType_SetColourHSV(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5), I(args, 6));
}
BUILTIN(F_PartTypeColour1) { UNUSED; ParticleType_SetColour1(I(args, 0), C(args, 1)); }
BUILTIN(F_PartTypeColour2) { UNUSED; ParticleType_SetColour2(I(args, 0), C(args, 1), C(args, 2)); }
// Also registered under the names without a number, part_type_color and part_type_colour, so a
// change here affects four script names.
BUILTIN(F_PartTypeColour3) { UNUSED; ParticleType_SetColour3(I(args, 0), C(args, 1), C(args, 2), C(args, 3)); }
BUILTIN(F_PartTypeAlpha1) { UNUSED; ParticleType_SetAlpha1(I(args, 0), F(args, 1)); }
BUILTIN(F_PartTypeAlpha2) { UNUSED; ParticleType_SetAlpha2(I(args, 0), F(args, 1), F(args, 2)); }
// part_type_alpha is bound to this three-value form as well.
BUILTIN(F_PartTypeAlpha3) { UNUSED; ParticleType_SetAlpha3(I(args, 0), F(args, 1), F(args, 2), F(args, 3)); }
// Additive and normal particles cannot share a blend mode, so drawing switches it whenever
// neighbours in the drawing order differ.
BUILTIN(F_PartTypeBlend) { UNUSED; ParticleType_SetBlend(I(args, 0), B(args, 1)); }

BUILTIN(F_PartSystemCreate) {
    UNUSED, (void)args;
    // The -1 takes the place of a layer id and true is the persistent flag; the shared effect
    // systems are made with the same values.
    RValue_SetReal(result, ParticleSystem_Create(-1, true));
}
BUILTIN(F_PartSystemDestroy) { UNUSED; ParticleSystem_Destroy(I(args, 0)); }
BUILTIN(F_PartSystemExists) {
    UNUSED;
    RValue_SetReal(result, ParticleSystem_Exists(I(args, 0)) ? 1 : 0);
}
// A different engine call from part_particles_clear, which removes only the particles.
BUILTIN(F_PartSystemClear) { UNUSED; ParticleSystem_Clear(I(args, 0)); }
// True draws from the oldest particle to the newest, so new ones end up on top; false reverses the
// walk.
BUILTIN(F_PartSystemDrawOrder) { UNUSED; ParticleSystem_SetDrawOrder(I(args, 0), B(args, 1)); }
BUILTIN(F_PartSystemDepth) { UNUSED; ParticleSystem_SetDepth(I(args, 0), F(args, 1)); }
BUILTIN(F_PartSystemPosition) { UNUSED; ParticleSystem_SetPosition(I(args, 0), F(args, 1), F(args, 2)); }
BUILTIN(F_PartSystemAutomaticUpdate) { UNUSED; ParticleSystem_SetAutoUpdate(I(args, 0), B(args, 1)); }
BUILTIN(F_PartSystemAutomaticDraw) { UNUSED; ParticleSystem_SetAutoDraw(I(args, 0), B(args, 1)); }
// Lets a script advance a system itself, for instance after turning its automatic update off.
// part_system_drawit does the same for drawing.
BUILTIN(F_PartSystemUpdate) { UNUSED; ParticleSystem_Update(I(args, 0)); }
BUILTIN(F_PartSystemDrawit) { UNUSED; ParticleSystem_Draw(I(args, 0)); }

BUILTIN(F_PartSystemCreateLayer) {
    (void)self, (void)other;
    // The layer is looked up in the target room of the layer functions, which need not be the room
    // being played.
    CLayer* layer = LayerArgs_Layer(Layer_GetTargetRoom(), args, 0);
    // The count is tested first, so a call with only a layer does not read a second argument and
    // gets a system that is not persistent.
    const bool persistent = argc >= 2 && B(args, 1);
    // Without a layer no system is made and the script gets -1.
    RValue_SetReal(result, layer ? ParticleSystem_Create(layer->id, persistent) : -1);
}
BUILTIN(F_PartSystemGetLayer) {
    UNUSED;
    RValue_SetReal(result, ParticleSystem_GetLayer(I(args, 0)));
}
BUILTIN(F_PartSystemLayer) {
    UNUSED;
    // The layer is argument 1 here, after the system. If it is not found, the system stays on the
    // layer it had.
    if (CLayer* layer = LayerArgs_Layer(Layer_GetTargetRoom(), args, 1)) ParticleSystem_SetLayer(I(args, 0), layer->id);
    // Written whether or not the system was moved, so the result does not tell the two cases
    // apart.
    RValue_SetReal(result, -1);
}

BUILTIN(F_PartParticlesCreate) {
    UNUSED;
    ParticleSystem_CreateParticles(I(args, 0), F(args, 1), F(args, 2), I(args, 3), I(args, 4));
}
BUILTIN(F_PartParticlesCreateColour) {
    UNUSED;
    // The colour sits between type and number, which moves the number from argument 4 to argument
    // 5.
    ParticleSystem_CreateParticlesColour(I(args, 0), F(args, 1), F(args, 2), I(args, 3), C(args, 4), I(args, 5));
}
BUILTIN(F_PartParticlesClear) { UNUSED; ParticleSystem_ClearParticles(I(args, 0)); }
BUILTIN(F_PartParticlesCount) {
    UNUSED;
    RValue_SetReal(result, ParticleSystem_Count(I(args, 0)));
}
BUILTIN(F_PartEmitterCreate) {
    UNUSED;
    // An emitter is addressed through its system: the calls below take the system as argument 0
    // and the emitter as argument 1.
    RValue_SetReal(result, ParticleEmitter_Create(I(args, 0)));
}
BUILTIN(F_PartEmitterDestroy) { UNUSED; ParticleEmitter_Destroy(I(args, 0), I(args, 1)); }
BUILTIN(F_PartEmitterDestroyAll) { UNUSED; ParticleEmitter_DestroyAll(I(args, 0)); }
BUILTIN(F_PartEmitterExists) {
    UNUSED;
    RValue_SetReal(result, ParticleEmitter_Exists(I(args, 0), I(args, 1)) ? 1 : 0);
}
BUILTIN(F_PartEmitterClear) { UNUSED; ParticleEmitter_Clear(I(args, 0), I(args, 1)); }
BUILTIN(F_PartEmitterRegion) {
    UNUSED;
    // Four float bounds come first, then two integers that select the region's shape and how
    // particles spread in it.
    ParticleEmitter_SetRegion(I(args, 0), I(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), I(args, 6), I(args, 7));
}
// Burst and stream take the same arguments, but a burst emits once, now, while a stream is a
// setting that keeps emitting as the system updates.
BUILTIN(F_PartEmitterBurst) { UNUSED; ParticleEmitter_Burst(I(args, 0), I(args, 1), I(args, 2), I(args, 3)); }
BUILTIN(F_PartEmitterStream) { UNUSED; ParticleEmitter_SetStream(I(args, 0), I(args, 1), I(args, 2), I(args, 3)); }

// Below and above differ only in the flag that picks the shared system. The position is passed for
// each kind, though rain and snow drop it.
BUILTIN(F_EffectCreateBelow) { UNUSED; Effect_Create(false, I(args, 0), F(args, 1), F(args, 2), I(args, 3), C(args, 4)); }
BUILTIN(F_EffectCreateAbove) { UNUSED; Effect_Create(true, I(args, 0), F(args, 1), F(args, 2), I(args, 3), C(args, 4)); }
BUILTIN(F_EffectClear) {
    UNUSED, (void)args;
    Effect_Clear();
}

#undef UNUSED
#undef BUILTIN

// Order matters: inserting or moving a row shifts the ids of the rows after it. Both spellings of
// colour are separate rows bound to the same function. The third value in a row equals the number
// of arguments its function handles, and apart from part_system_create_layer the bodies do not
// look at the count themselves.
constexpr BuiltinRow kParticleFunctions[] = {
    {"part_type_create", F_PartTypeCreate, 0, 1, When::Always},
    {"part_type_destroy", F_PartTypeDestroy, 1, 1, When::Always},
    {"part_type_exists", F_PartTypeExists, 1, 1, When::Always},
    {"part_type_clear", F_PartTypeClear, 1, 1, When::Always},
    {"part_type_shape", F_PartTypeShape, 2, 1, When::Always},
    {"part_type_sprite", F_PartTypeSprite, 5, 1, When::Always},
    {"part_type_size", F_PartTypeSize, 5, 1, When::Always},
    {"part_type_scale", F_PartTypeScale, 3, 1, When::Always},
    {"part_type_life", F_PartTypeLife, 3, 1, When::Always},
    {"part_type_step", F_PartTypeStep, 3, 1, When::Always},
    {"part_type_death", F_PartTypeDeath, 3, 1, When::Always},
    {"part_type_speed", F_PartTypeSpeed, 5, 1, When::Always},
    {"part_type_direction", F_PartTypeDirection, 5, 1, When::Always},
    {"part_type_orientation", F_PartTypeOrientation, 6, 1, When::Always},
    {"part_type_gravity", F_PartTypeGravity, 3, 1, When::Always},
    {"part_type_color_mix", F_PartTypeColourMix, 3, 1, When::Always},
    {"part_type_color_rgb", F_PartTypeColourRGB, 7, 1, When::Always},
    {"part_type_color_hsv", F_PartTypeColourHSV, 7, 1, When::Always},
    {"part_type_color1", F_PartTypeColour1, 2, 1, When::Always},
    {"part_type_color2", F_PartTypeColour2, 3, 1, When::Always},
    {"part_type_color3", F_PartTypeColour3, 4, 1, When::Always},
    {"part_type_color", F_PartTypeColour3, 4, 1, When::Always},
    {"part_type_colour_mix", F_PartTypeColourMix, 3, 1, When::Always},
    {"part_type_colour_rgb", F_PartTypeColourRGB, 7, 1, When::Always},
    {"part_type_colour_hsv", F_PartTypeColourHSV, 7, 1, When::Always},
    {"part_type_colour1", F_PartTypeColour1, 2, 1, When::Always},
    {"part_type_colour2", F_PartTypeColour2, 3, 1, When::Always},
    {"part_type_colour3", F_PartTypeColour3, 4, 1, When::Always},
    {"part_type_colour", F_PartTypeColour3, 4, 1, When::Always},
    {"part_type_alpha1", F_PartTypeAlpha1, 2, 1, When::Always},
    {"part_type_alpha2", F_PartTypeAlpha2, 3, 1, When::Always},
    {"part_type_alpha3", F_PartTypeAlpha3, 4, 1, When::Always},
    {"part_type_alpha", F_PartTypeAlpha3, 4, 1, When::Always},
    {"part_type_blend", F_PartTypeBlend, 2, 1, When::Always},
    {"part_system_create", F_PartSystemCreate, 0, 1, When::Always},
    {"part_system_destroy", F_PartSystemDestroy, 1, 1, When::Always},
    {"part_system_exists", F_PartSystemExists, 1, 1, When::Always},
    {"part_system_clear", F_PartSystemClear, 1, 1, When::Always},
    {"part_system_draw_order", F_PartSystemDrawOrder, 2, 1, When::Always},
    {"part_system_depth", F_PartSystemDepth, 2, 1, When::Always},
    {"part_system_position", F_PartSystemPosition, 3, 1, When::Always},
    {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2, 1, When::Always},
    {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2, 1, When::Always},
    {"part_system_update", F_PartSystemUpdate, 1, 1, When::Always},
    {"part_system_drawit", F_PartSystemDrawit, 1, 1, When::Always},
    {"part_system_create_layer", F_PartSystemCreateLayer, 2, 1, When::Version2},
    {"part_system_get_layer", F_PartSystemGetLayer, 1, 1, When::Version2},
    {"part_system_layer", F_PartSystemLayer, 2, 1, When::Version2},
    {"part_particles_create", F_PartParticlesCreate, 5, 1, When::Always},
    {"part_particles_create_color", F_PartParticlesCreateColour, 6, 1, When::Always},
    {"part_particles_create_colour", F_PartParticlesCreateColour, 6, 1, When::Always},
    {"part_particles_clear", F_PartParticlesClear, 1, 1, When::Always},
    {"part_particles_count", F_PartParticlesCount, 1, 1, When::Always},
    {"part_emitter_create", F_PartEmitterCreate, 1, 1, When::Always},
    {"part_emitter_destroy", F_PartEmitterDestroy, 2, 1, When::Always},
    {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1, 1, When::Always},
    {"part_emitter_exists", F_PartEmitterExists, 2, 1, When::Always},
    {"part_emitter_clear", F_PartEmitterClear, 2, 1, When::Always},
    {"part_emitter_region", F_PartEmitterRegion, 8, 1, When::Always},
    {"part_emitter_burst", F_PartEmitterBurst, 4, 1, When::Always},
    {"part_emitter_stream", F_PartEmitterStream, 4, 1, When::Always},
    {"effect_create_below", F_EffectCreateBelow, 5, 1, When::Always},
    {"effect_create_above", F_EffectCreateAbove, 5, 1, When::Always},
    {"effect_clear", F_EffectClear, 0, 1, When::Always},
};
// Stops the build when a row is added or lost by accident; a deliberate change must update the
// number. Swapped rows are not noticed.
static_assert(std::size(kParticleFunctions) == 64, "the particle family registers 64 names");

}  // namespace

void RegisterParticleFunctions() { Builtin_RegisterTable(kParticleFunctions); }
