// room/action_draw_builtins.cpp: the drawing actions: shapes, gradients, the draw colour, the health bar,
// sprites, text and the font, at positions relative to self.
#include <cstdint>

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/runner_globals.h"
#include "core/rvalue.h"
#include "core/value_text.h"
#include "graphics/draw_primitives.h"
#include "library/string_routines.h"
#include "resources/sprite.h"
#include "resources/sprite_table.h"
#include "resources/text.h"
#include "room/action_builtins.h"
#include "world/event.h"
#include "world/instance.h"

namespace {

// Corner pairs move with self while the relative flag is set.
struct Corners {
    float x1, y1, x2, y2;
};

Corners ReadCorners(CInstance* self, RValue* args) {
    Corners c{Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), Argument_GetFloat(args, 2),
              Argument_GetFloat(args, 3)};
    if (ActionRelativeFlag && self) {
        c.x1 += self->x, c.x2 += self->x;
        c.y1 += self->y, c.y2 += self->y;
    }
    return c;
}

uint32_t Colour(RValue* args, int i) { return uint32_t(Argument_GetInt32(args, i)); }

// One position that moves with self while the relative flag is set.
void ReadPoint(CInstance* self, RValue* args, int i, float* x, float* y) {
    *x = Argument_GetFloat(args, i);
    *y = Argument_GetFloat(args, i + 1);
    if (ActionRelativeFlag && self) *x += self->x, *y += self->y;
}

// An action's text: integral reals without decimals, other reals with two, strings as they are, and
// "#" as a line break. A new memory-manager block.
char* ActionText(const RValue* value) {
    char *start = nullptr, *end = nullptr;
    size_t capacity = 0;
    RValue_FormatText(&end, &start, &capacity, value);
    if (!start) {
        start = static_cast<char*>(MemoryManager_Alloc(1, "Action_Main", __LINE__, true));
        *start = '\0';
    }
    Text_ConvertHashNewlines(start);
    return start;
}

// The health bar's fixed palettes, red in the low byte.
constexpr uint32_t kBackColours[17] = {0x000000, 0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080,
                                       0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF,
                                       0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
// Bar colours 2 and up draw one colour; 0 and 1 go from low through middle to high.
constexpr uint32_t kBarColours[18] = {0,        0,        0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF,
                                      0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                                      0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
constexpr uint32_t kBarRamps[2][3] = {{0x0000FF, 0x00FFFF, 0x00FF00}, {0x000000, 0x808080, 0xFFFFFF}};

}  // namespace

void F_ActionDrawRectangle(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 5) return;
    const Corners c = ReadCorners(self, args);
    GR_Draw_Rectangle(c.x1, c.y1, c.x2, c.y2, Argument_GetReal(args, 4) > 0);
}

void F_ActionDrawGradientHor(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 6) return;
    const Corners c = ReadCorners(self, args);
    const uint32_t a = Colour(args, 4), b = Colour(args, 5);
    GR_Draw_RectangleColour(c.x1, c.y1, c.x2, c.y2, a, b, b, a, false);
}

void F_ActionDrawGradientVert(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 6) return;
    const Corners c = ReadCorners(self, args);
    const uint32_t a = Colour(args, 4), b = Colour(args, 5);
    GR_Draw_RectangleColour(c.x1, c.y1, c.x2, c.y2, a, a, b, b, false);
}

void F_ActionDrawEllipse(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 5) return;
    const Corners c = ReadCorners(self, args);
    GR_Draw_Ellipse(c.x1, c.y1, c.x2, c.y2, Argument_GetReal(args, 4) > 0);
}

void F_ActionDrawEllipseGradient(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 6) return;
    const Corners c = ReadCorners(self, args);
    GR_Draw_EllipseColour(c.x1, c.y1, c.x2, c.y2, Colour(args, 4), Colour(args, 5), false);
}

void F_ActionDrawLine(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 4) return;
    const Corners c = ReadCorners(self, args);
    GR_Draw_Line(c.x1, c.y1, c.x2, c.y2);
}

void F_ActionDrawArrow(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 5) return;
    const Corners c = ReadCorners(self, args);
    GR_Draw_Arrow(c.x1, c.y1, c.x2, c.y2, Argument_GetFloat(args, 4));
}

void F_ActionColour(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    GR_Draw_SetColour(Colour(args, 0));
}

void F_ActionDrawHealth(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 6) return;
    const Corners c = ReadCorners(self, args);
    const int32_t back = Argument_GetInt32(args, 4), bar = Argument_GetInt32(args, 5);
    const uint32_t backColour = back >= 0 && back < 17 ? kBackColours[back] : 0;
    uint32_t ramp[3];
    if (bar == 0 || bar == 1) {
        for (int i = 0; i < 3; ++i) ramp[i] = kBarRamps[bar][i];
    } else {
        const uint32_t one = bar >= 2 && bar < 18 ? kBarColours[bar] : 0;
        ramp[0] = ramp[1] = ramp[2] = one;
    }
    GR_Draw_Healthbar(c.x1, c.y1, c.x2, c.y2, float(RunnerGlobals.health), backColour, ramp[0], ramp[1], ramp[2], 0,
                      back != 0, true);
}

void F_ActionDrawSprite(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 4) return;
    CSprite* sprite = Sprite_Get(Argument_GetInt32(args, 0));
    if (!sprite) {
        Error_BuildReport("Trying to draw a non-existing sprite.", 0);
        return;
    }
    float x = 0, y = 0;
    ReadPoint(self, args, 1, &x, &y);
    const int32_t subimage = Argument_GetInt32(args, 3);
    const int32_t frame = subimage >= 0 || !self ? subimage : int32_t(self->image_index);
    sprite->Draw(frame, x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
}

void F_ActionDrawText(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    float x = 0, y = 0;
    ReadPoint(self, args, 1, &x, &y);
    char* text = ActionText(&args[0]);
    GR_Text_Draw(x, y, text, -1, -1);
    MemoryManager_Free(text);
}

void F_ActionDrawTextTransformed(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 6) return;
    float x = 0, y = 0;
    ReadPoint(self, args, 1, &x, &y);
    char* text = ActionText(&args[0]);
    GR_Text_DrawTransformed(x, y, text, -1, -1, Argument_GetFloat(args, 3), Argument_GetFloat(args, 4),
                            Argument_GetFloat(args, 5));
    MemoryManager_Free(text);
}

void F_ActionDrawVariable(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    float x = 0, y = 0;
    ReadPoint(self, args, 1, &x, &y);
    char* text = RValue_ToNewString(&args[0]);
    if (!text) return;
    GR_Text_Draw(x, y, text, -1, -1);
    MemoryManager_Free(text);
}

void F_ActionFont(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    GR_Text_SetFont(Argument_GetInt32(args, 0));
    GR_Text_SetHAlign(Argument_GetInt32(args, 1));
}
