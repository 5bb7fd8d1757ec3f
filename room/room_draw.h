// room/room_draw.h: the room draw pass: the application surface, the views, the draw events, the
// legacy content in depth order, the copy to the window and the GUI pass. Main thread only.
#pragma once

#include <cstdint>

#include "graphics/gr_d3d.h"

class CInstance;

// Draw event numbers (event type 8).
constexpr int32_t kDrawEventDraw = 0, kDrawEventGui = 64, kDrawEventBegin = 72, kDrawEventEnd = 73,
                  kDrawEventGuiBegin = 74, kDrawEventGuiEnd = 75, kDrawEventPre = 76, kDrawEventPost = 77;

constexpr char kUnbalancedSurfaceStack[] =
    "Unbalanced surface stack. You MUST use surface_reset_target() for each set.";

// "view_current": the view being drawn, 0 outside the view loop.
extern int32_t ViewCurrent;
// The instance whose Draw event or sprite is being drawn; null otherwise.
extern CInstance* DrawnInstance;

// The whole pass for the current room (declared with the frame's hooks).
void DrawRoom();
// Draws the current room into the current target with the current projection.
void DrawTheRoom(const GrRect& view);
// Performs a draw event on every drawable instance that has it, back to front.
void Room_PerformDrawEvent(const GrRect& view, int32_t type, int32_t number);
// The same, clearing to the window colour before the first event when asked; true when it cleared.
bool Room_PerformPreDrawEvent(const GrRect& view, int32_t type, int32_t number, bool clearFirst);
// Legacy tiles and instances merged by depth, back to front.
void Room_DrawDepthMerged(const GrRect& view);
void Room_DrawInstances();
// An instance's Draw event when its object has one, else its sprite.
void Room_DrawInstance(CInstance* instance);
// Draws the application surface into the window rectangle, its aspect kept when asked.
void AppSurface_DrawToWindow(int32_t surface, float x, float y, float width, float height, bool keepAspect,
                             bool setStates);
