// graphics/gr_services.h: what error reporting asks of the graphics device and the shader compiler.
#pragma once

// Before a modal window: shows the main window the first time and leaves full screen.
void GR_D3D_ShowWindowAndReset();

// Set by the shader compiler (with event type -1) before it reports a compile failure.
struct ShaderErrorStateData {
    const char* shaderName;
    bool fragmentStage;
};
extern ShaderErrorStateData Shader_ErrorState;
