// graphics/screen_hooks.h: what the screen and pixel built-ins ask of the main window and the views,
// which live in the layers above. The runner fills the table at start-up (Runner_InstallHooks); until
// then the client area is empty and room points map to themselves, rounded.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/value_convert.h"

struct ScreenHooks {
    int32_t (*clientWidth)() = [] { return int32_t(0); };
    int32_t (*clientHeight)() = [] { return int32_t(0); };
    // A room point through the view being drawn into window pixels.
    void (*roomToWindow)(float x, float y, int32_t* windowX, int32_t* windowY) =
        [](float x, float y, int32_t* windowX, int32_t* windowY) {
            *windowX = Real_TruncToInt32(std::nearbyint(x));
            *windowY = Real_TruncToInt32(std::nearbyint(y));
        };
};
extern ScreenHooks Screen_Hooks;
