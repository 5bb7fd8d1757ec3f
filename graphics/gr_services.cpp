// graphics/gr_services.cpp: graphics services that exist before the device does.
#include "graphics/gr_services.h"

ShaderErrorStateData Shader_ErrorState = {"", false};

// TODO: shows the window and resets the device once the device layer exists.
void GR_D3D_ShowWindowAndReset() {}
