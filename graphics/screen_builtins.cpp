// graphics/screen_builtins.cpp: screen_save, screen_save_part and the pixel reads of the drawing area.
#include <algorithm>

#include "core/argument_fetch.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "graphics/colour.h"
#include "graphics/draw_builtins.h"
#include "graphics/pixel_readback.h"
#include "graphics/images/png_writer.h"
#include "graphics/screen_hooks.h"
#include "graphics/window_state.h"

ScreenHooks Screen_Hooks;

namespace {

// Reads the rectangle of the back buffer (clipped to screenWidth x screenHeight), makes it opaque
// RGBA and writes it; nothing is written when the read gives no pixels.
void SaveBackBuffer(const char* name, int32_t screenWidth, int32_t screenHeight, int32_t x, int32_t y,
                    int32_t width, int32_t height) {
    uint8_t* block = GR_ReadBackBuffer(screenWidth, screenHeight, x, y, &width, &height);
    if (!block) return;
    Image_SwapRB(block, width, height);
    Image_SetOpaque(block, width, height);
    write_png_file(name, block, width, height);
    MemoryManager_Free(block);
}

uint32_t PixelAtRoomPoint(RValue* args) {
    int32_t x = 0, y = 0;
    Screen_Hooks.roomToWindow(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), &x, &y);
    return GR_GetPixel(x, y);
}

}  // namespace

// The clip limit is the rectangle's far corner, not its size: a letterboxed surface (left or top
// above 0) is saved whole.
void F_ScreenSave(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Window_GetApplicationRect(&left, &top, &right, &bottom);
    SaveBackBuffer(Argument_GetString(args, 0), right, bottom, left, top, right - left, bottom - top);
    RValue_SetReal(result, 0);
}

void F_ScreenSavePart(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, 0);
    const char* name = Argument_GetString(args, 0);
    int32_t x = Argument_GetInt32(args, 1), y = Argument_GetInt32(args, 2);
    int64_t w = Argument_GetInt32(args, 3), h = Argument_GetInt32(args, 4);
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    const int32_t clientWidth = Screen_Hooks.clientWidth(), clientHeight = Screen_Hooks.clientHeight();
    w = std::min<int64_t>(w, int64_t(clientWidth) - x);
    h = std::min<int64_t>(h, int64_t(clientHeight) - y);
    if (w <= 0 || h <= 0) return;
    SaveBackBuffer(name, clientWidth, clientHeight, x, y, int32_t(w), int32_t(h));
}

void F_DrawGetpixel(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, PixelAtRoomPoint(args) & 0xFFFFFFu);
}

// 0xAABBGGRR as an unsigned number: opaque white is 4294967295.
void F_DrawGetpixelExt(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, PixelAtRoomPoint(args));
}
