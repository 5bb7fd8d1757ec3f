// graphics/d3d_builtins.h: the registration of the 3D family (d3d, model, light, matrix and gpu
// built-ins) in its fixed order, and the gpu state built-ins' own tables.
#pragma once

void Register3DFunctions();
// The gpu setters, getters and state-set built-ins.
void GpuState_RegisterBuiltins();
// draw_light_get_ambient, draw_light_get, draw_get_lighting.
void GpuState_RegisterLightReadBuiltins();
