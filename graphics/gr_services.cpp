// graphics/gr_services.cpp: the shader compiler's error context.
#include "graphics/gr_services.h"

ShaderErrorStateData Shader_ErrorState = {"", false};
