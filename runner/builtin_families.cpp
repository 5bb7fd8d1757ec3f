// runner/builtin_families.cpp: the families of built-in functions, registered in their fixed order at start-up.
#include <iterator>

#include "core/builtin_registry.h"
#include "core/console.h"
#include "graphics/d3d_builtins.h"
#include "graphics/shader.h"
#include "graphics/vertex_buffer.h"
#include "graphics/vertex_format.h"
#include "library/buffers/buffer_builtins.h"
#include "library/ds/ds_builtins.h"
#include "library/file_builtins.h"
#include "library/math_family.h"
#include "net/network_builtins.h"
#include "net/network_state.h"
#include "physics/physics_builtins.h"
#include "platform/steam/steam_builtins.h"
#include "room/action_builtins.h"
#include "room/game_functions.h"
#include "room/highscore.h"
#include "room/layers/layer_functions.h"
#include "room/particles/particle_builtins.h"
#include "room/resource_builtins.h"
#include "runner/command_line.h"
#include "runner/input/gamepad_builtins.h"
#include "runner/graphics_functions.h"
#include "runner/interaction_builtins.h"
#include "runner/platform_builtins.h"
#include "runner/platform_stubs.h"
#include "runner/startup.h"
#include "scriptobjects/operators.h"
#include "sound/sound_builtins.h"
#include "world/misc_functions.h"
#include "world/variable_access.h"

namespace {

// A family's position decides the ids of its built-ins, which compiled code resolves by name once:
// the order is binding. A family whose module does not exist yet registers nothing (its row has no
// routine) but keeps its place and its label.
struct BuiltinFamily {
    const char* label;  // printed before the family; null: no label of its own
    void (*registerFamily)();
};

void RegisterShaderFamily() {
    RegisterShaderFunctions();
    RegisterVertexFormatFunctions();
    RegisterSteamFunctions();
    InitPushFunctions();
}
// Byte buffers, then the vertex buffers written into them.
void RegisterBufferFamily() {
    Buffer_RegisterBuiltins();
    RegisterVertexFunctions();
}
// "-networkdebug" was read before the families are registered.
void RegisterNetworkFamily() {
    NetworkSettings.debugDump = RunOptions.networkDebug;
    Network_RegisterBuiltins();
}
// The platform built-ins and the other-platform names end with the script objects' support built-ins
// (registered in every mode); the layers follow. The Windows 8 names have no place of their own in the
// order: they come last, so that no other family's ids move.
void RegisterVexoFamily() {
    RegisterPlatformFunctions();
    JS_RegisterSupportFunctions();
    RegisterLayerFunctions();
    RegisterWin8Functions();
}

constexpr BuiltinFamily kBuiltinFamilies[] = {
    {"HighScore..", Highscore_LoadFile},
    {"Game..", RegisterGameFunctions},
    {"Math..", RegisterMathFunctions},
    {"Graphic..", RegisterGraphicsFunctions},
    {"Action..", RegisterActionFunctions},
    {"File..", FileModule_Register},
    {"Resource..", RegisterResourceFunctions},
    {"Interaction..", RegisterInteractionFunctions},
    {"3D..", Register3DFunctions},
    {"Particle..", RegisterParticleFunctions},
    {"Misc..", RegisterMiscFunctions},
    {"DS..", RegisterDataStructureFunctions},
    {"Sound..", RegisterSoundFunctions},
    {"Physics..", RegisterPhysicsFunctions},
    {"Gamepad..", RegisterGamepadFunctions},
    {"Buffers..", RegisterBufferFamily},
    {"Networking..", RegisterNetworkFamily},
    {"Shaders..", RegisterShaderFamily},
    {"Vexo..", RegisterVexoFamily},
};

}  // namespace

void InitQuillFunctions() {
    if (!Builtin_ClaimFamilies()) return;
    for (const BuiltinFamily& family : kBuiltinFamilies) {
        if (family.label) StartupConsole->Output("%s", family.label);
        if (family.registerFamily) family.registerFamily();
    }
    StartupConsole->Output("Fini\n");
}
