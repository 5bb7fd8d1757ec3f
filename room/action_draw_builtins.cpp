// room/action_draw_builtins.cpp: the drawing actions: shapes, gradients, the draw colour, the health bar,
// sprites, backgrounds, text, score and lives, the font, snapshots and the sleep with redraw, at
// positions relative to self.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "core/frame_timer.h"
#include "core/memory_manager.h"
#include "core/runner_globals.h"
#include "core/rvalue.h"
#include "core/value_text.h"
#include "graphics/draw_primitives.h"
#include "graphics/gr_d3d.h"
#include "library/string_routines.h"
#include "resources/background.h"
#include "resources/background_table.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "resources/fonts/text.h"
#include "room/action_builtins.h"
#include "room/room.h"
#include "room/room_commands.h"
#include "room/room_draw.h"
#include "world/event.h"
#include "world/instance.h"

namespace {

// Corner pairs move with self while the relative flag is set.
struct Corners {
    // Kept in the order given, not sorted, so x1 may be greater than x2.
    float x1, y1, x2, y2;
};

// Reads arguments 0 to 3. Both corners move by the same amount, so the size is kept: (-16, -16,
// 16, 16) with self at (100, 50) becomes (84, 34, 116, 66).
Corners ReadCorners(CInstance* self, RValue* args) {
    Corners c{Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), Argument_GetFloat(args, 2),
              Argument_GetFloat(args, 3)};
    if (ActionRelativeFlag && self) {
        c.x1 += self->x, c.x2 += self->x;
        c.y1 += self->y, c.y2 += self->y;
    }
    return c;
}

// Goes through a signed integer, so a negative argument wraps: -1 becomes 0xFFFFFFFF.
uint32_t Colour(RValue* args, int i) { return uint32_t(Argument_GetInt32(args, i)); }

// One position that moves with self while the relative flag is set.
void ReadPoint(CInstance* self, RValue* args, int i, float* x, float* y) {
    *x = Argument_GetFloat(args, i);
    *y = Argument_GetFloat(args, i + 1);
    // Without a calling instance the position is taken as absolute, even while the flag is set.
    if (ActionRelativeFlag && self) *x += self->x, *y += self->y;
}

// The health bar's fixed palettes, red in the low byte.
constexpr uint32_t kBackColours[17] = {0x000000, 0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080,
                                       0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF,
                                       0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
// Bar colours 2 and up draw one colour; 0 and 1 go from low through middle to high.
constexpr uint32_t kBarColours[18] = {0,        0,        0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF,
                                      0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                                      0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
// Row 0 runs red, yellow, green and row 1 black, grey, white, each from low to high.
constexpr uint32_t kBarRamps[2][3] = {{0x0000FF, 0x00FFFF, 0x00FF00}, {0x000000, 0x808080, 0xFFFFFF}};

}  // namespace

// RValue_FormatText hands back a buffer that belongs to this function. It is copied into the
// string and released here, so callers have nothing to free; a null buffer gives an empty string.
std::string Action_DrawnText(const RValue* value) {
    char *start = nullptr, *end = nullptr;
    size_t capacity = 0;
    RValue_FormatText(&end, &start, &capacity, value);
    if (!start) return std::string();
    std::string text(start);
    MemoryManager_Free(start);
    return text;
}

std::string Action_FormatText(const RValue* value) {
    std::string text = Action_DrawnText(value);
    Text_ConvertHashNewlines(text.data());
    // The conversion works inside the buffer and the string's own size does not follow it, so the
    // length is taken again from the terminator.
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string Action_CaptionText(const RValue* caption, double number) {
    // Room for the digits of the largest double; adding 0.0 turns -0 into 0.
    char digits[320];
    // Prints a whole number rounded to the nearest, so 12.7 shows as 13. The largest double has
    // 309 digits, which leaves room for the sign and the terminator.
    std::snprintf(digits, sizeof digits, "%.0f", number + 0.0);
    // Nothing is put between the two parts: "Score: " with 50 gives "Score: 50", and any space has
    // to come from the caption.
    return Action_DrawnText(caption) + digits;
}

void F_ActionDrawRectangle(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 5) return;
    const Corners c = ReadCorners(self, args);
    // Any value above 0 sets the flag, 0.5 included; zero and negative values leave it clear.
    GR_Draw_Rectangle(c.x1, c.y1, c.x2, c.y2, Argument_GetReal(args, 4) > 0);
}

void F_ActionDrawGradientHor(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 6) return;
    const Corners c = ReadCorners(self, args);
    const uint32_t a = Colour(args, 4), b = Colour(args, 5);
    // With the corners taken in turn around the rectangle from (x1, y1), a, b, b, a puts the first
    // colour on the x1 side and the second on the x2 side.
    GR_Draw_RectangleColour(c.x1, c.y1, c.x2, c.y2, a, b, b, a, false);
}

void F_ActionDrawGradientVert(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 6) return;
    const Corners c = ReadCorners(self, args);
    const uint32_t a = Colour(args, 4), b = Colour(args, 5);
    // Here the pairs are a, a, b, b, so the colour changes from y1 to y2 instead of from x1 to x2.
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
    // Only the two end points follow self; argument 4 is passed on as given.
    GR_Draw_Arrow(c.x1, c.y1, c.x2, c.y2, Argument_GetFloat(args, 4));
}

void F_ActionColour(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    GR_Draw_SetColour(Colour(args, 0));
}

// Works without drawing anything, so the choice of colours can be used apart from the bar. The two
// tables are offset by one: red is back colour 11 but bar colour 12, because the bar list gives
// both 0 and 1 to the ramps.
HealthBarColours Action_HealthBarColours(int32_t back, int32_t bar) {
    HealthBarColours c{};
    c.back = back >= 0 && back < 17 ? kBackColours[back] : 0;
    if (bar == 0 || bar == 1) {
        c.low = kBarRamps[bar][0], c.middle = kBarRamps[bar][1], c.high = kBarRamps[bar][2];
    } else {
        // The range is tested before the table is read. Bar 12 makes low, middle and high all
        // 0x0000FF, so the colour does not change with health.
        c.low = c.middle = c.high = bar >= 2 && bar < 18 ? kBarColours[bar] : 0;
    }
    return c;
}

void F_ActionDrawHealth(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 6) return;
    const Corners c = ReadCorners(self, args);
    const int32_t back = Argument_GetInt32(args, 4);
    const HealthBarColours colours = Action_HealthBarColours(back, Argument_GetInt32(args, 5));
    // Back 0 and back 1 both look up black, and only the back != 0 flag tells them apart. An index
    // outside the table therefore also gives black with the flag on. Health is passed on without
    // clamping.
    GR_Draw_Healthbar(c.x1, c.y1, c.x2, c.y2, float(RunnerGlobals.health), colours.back, colours.low, colours.middle,
                      colours.high, 0, back != 0, true);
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
    // A negative subimage means the caller's current frame, cut to a whole number: -1 with
    // image_index 2.7 draws frame 2. Without a caller the negative value goes to Draw unchanged.
    const int32_t frame = subimage >= 0 || !self ? subimage : int32_t(self->image_index);
    // Scale, angle, blend and alpha are fixed here and not taken from self.
    sprite->Draw(frame, x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
}

void F_ActionDrawText(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    float x = 0, y = 0;
    ReadPoint(self, args, 1, &x, &y);
    // The text is argument 0 and the position follows it, whereas the score and lives actions take
    // the position first. The "#" marks stay in, since GR_Text_Draw turns them into breaks.
    std::string text = Action_DrawnText(&args[0]);
    GR_Text_Draw(x, y, text.data(), -1, -1);
}

void F_ActionDrawTextTransformed(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 6) return;
    float x = 0, y = 0;
    ReadPoint(self, args, 1, &x, &y);
    std::string text = Action_DrawnText(&args[0]);
    // Arguments 3 to 5 are passed on as given; the relative flag affects the position alone.
    GR_Text_DrawTransformed(x, y, text.data(), -1, -1, Argument_GetFloat(args, 3), Argument_GetFloat(args, 4),
                            Argument_GetFloat(args, 5));
}

void F_ActionDrawVariable(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    float x = 0, y = 0;
    ReadPoint(self, args, 1, &x, &y);
    // Converts with RValue_ToNewString and not with the formatting the text action uses, so the
    // same value may read differently. The returned buffer must be freed after drawing, and null
    // draws nothing.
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

void F_ActionDrawBackground(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 4) return;
    CBackground* background = Background_Get(Argument_GetInt32(args, 0));
    if (!background) {
        Error_BuildReport("Trying to draw a non-existing background.", 0);
        return;
    }
    float x = 0, y = 0;
    ReadPoint(self, args, 1, &x, &y);
    const bool tiled = Argument_GetReal(args, 3) > 0;
    // Without a current room the area to tile is 0 by 0.
    const float width = CurrentRoom ? float(CurrentRoom->width) : 0, height = CurrentRoom ? float(CurrentRoom->height) : 0;
    // The one flag switches tiling in both directions together.
    background->DrawTiled(x, y, 1, 1, tiled, tiled, 0, 0, width, height, 0xFFFFFF, 1);
}

namespace {

// Shared by the score and lives actions: the position is in arguments 0 and 1, the caption in 2.
// Callers must have checked that three arguments are present.
void DrawCaption(CInstance* self, RValue* args, double number) {
    float x = 0, y = 0;
    ReadPoint(self, args, 0, &x, &y);
    std::string text = Action_CaptionText(&args[2], number);
    GR_Text_Draw(x, y, text.data(), -1, -1);
}

}  // namespace

void F_ActionDrawScore(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    DrawCaption(self, args, RunnerGlobals.score);
}

void F_ActionDrawLife(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    DrawCaption(self, args, RunnerGlobals.lives);
}

void F_ActionDrawLifeImages(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    CSprite* sprite = Sprite_Get(Argument_GetInt32(args, 2));
    // A missing sprite draws nothing and is not reported, unlike in the sprite action.
    if (!sprite) return;
    float x = 0, y = 0;
    ReadPoint(self, args, 0, &x, &y);
    const double lives = RunnerGlobals.lives;
    // The images stand side by side, one sprite width apart: a 32 pixel sprite at x 10 is drawn at
    // 10, 42 and 74 for three lives. The count is compared as a double, so 2.5 lives also draw
    // three, and zero or fewer draw none.
    for (int32_t i = 0; i < lives; ++i) sprite->Draw(0, x + float(i * sprite->width), y, 1, 1, 0, 0xFFFFFF, 1);
}

void F_ActionSleep(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    // The redraw comes before the wait, so that the room's present state is what shows during it.
    // Start_Frame then opens a new frame for whatever is drawn afterwards.
    if (Argument_GetBool(args, 1)) {
        DrawRoom();
        End_Frame(true);
        Start_Frame();
    }
    // The argument is scaled by 1000 and then rounded, so fractions count: 1.5 waits for 1500 of
    // FrameWait's units.
    FrameWait(std::llround(Argument_GetReal(args, 0) * 1000));
}

void F_ActionSnapshot(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    Screen_Save(Argument_GetString(args, 0));
}
