// runner/window_mapping.h: positions between the window and the room, through the view ports the
// draw pass enters in the window's view-port table. Window positions are client pixels.
#pragma once

#include <cstdint>

// Through view-port entry `index`; false, with the outputs untouched, for an index outside 0..31,
// an unused entry or a port of zero width or height.
bool Window_ViewToRoom(int32_t index, int32_t x, int32_t y, int32_t* roomX, int32_t* roomY);
// The room point rounded, then, when the entry is usable, mapped through it into the window.
void Window_RoomToWindow(int32_t index, float roomX, float roomY, int32_t* x, int32_t* y);
// The highest entry of a visible view drawing to the window whose port holds the point; -1 when
// none, or without a room.
int32_t Window_FindViewAt(int32_t x, int32_t y);
// Through the entry Window_FindViewAt would find; when no port holds the point, through the last
// entry tried; without such views, the window scaled onto the room.
void Window_PointToRoom(int32_t x, int32_t y, int32_t* roomX, int32_t* roomY);
// Device 0..9's window position in the room; (0, 0) for other devices; without a room the window
// position itself.
void Device_GetRoomPosition(int32_t* x, int32_t* y, int32_t device);
int32_t Device_GetRoomX(int32_t device);
int32_t Device_GetRoomY(int32_t device);
