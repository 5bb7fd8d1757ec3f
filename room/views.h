// room/views.h: the legacy views' following, the window's view-port table they fill, the port scale
// factors, the GUI transform, and the view built-in variables' accessors. Main thread only.
#pragma once

#include <cstdint>

#include "graphics/matrix.h"

class CInstance;
struct RValue;

// From view-port units to application-surface pixels; 1 until Views_Update computes them.
struct PortScale {
    float x = 1.0f, y = 1.0f;
};
extern PortScale ViewPortScale;

// Moves the following views and fills the window's view-port table from the visible views.
void Views_Update();
void Views_GetPortScale(float* x, float* y);
// The display takes the room's size, or the extent of its visible view ports, within the screen.
void Window_FitToRoom();

// The GUI size settings and the transform made from them.
struct GuiSettingsData {
    int32_t width = -1, height = -1;  // -1: the application surface's
    bool maximise = false;
    float maximiseScaleX = 1.0f, maximiseScaleY = 1.0f;
    float maximiseOffsetX = 2147483648.0f, maximiseOffsetY = 2147483648.0f;  // this value: no offset
    Matrix4x4 inverse = kMatrixIdentity;  // window pixels to GUI units
    bool inGui = false;                   // the GUI events are running
};
extern GuiSettingsData GuiSettings;

struct GuiTransform {
    float scaleX, scaleY, offsetX, offsetY;
};
GuiTransform Gui_ComputeTransform(Matrix4x4* matrix, Matrix4x4* inverse);
// Sets the GUI matrix as the view matrix and the view region to the window in GUI units.
void Gui_ApplyTransform();
// The whole window's viewport, the GUI projection and transform.
void Gui_SetupProjection();
void Gui_GetSize(int32_t* width, int32_t* height);
void Gui_GetInverseMatrix(float out[16]);

// Accessors of the view built-in variables: view `index` of the current room, 0 for an index
// outside 0 .. 7. Setters round to the nearest integer, halves to even; the port setters mark the
// views changed.
bool GV_ViewVisible(CInstance* instance, int32_t index, RValue* out);
bool GV_ViewXport(CInstance* instance, int32_t index, RValue* out);
bool GV_ViewYport(CInstance* instance, int32_t index, RValue* out);
bool GV_ViewWport(CInstance* instance, int32_t index, RValue* out);
bool GV_ViewHport(CInstance* instance, int32_t index, RValue* out);
bool GV_ViewSurfaceId(CInstance* instance, int32_t index, RValue* out);
bool GV_ViewCamera(CInstance* instance, int32_t index, RValue* out);
bool SV_ViewVisible(CInstance* instance, int32_t index, RValue* value);
bool SV_ViewXport(CInstance* instance, int32_t index, RValue* value);
bool SV_ViewYport(CInstance* instance, int32_t index, RValue* value);
bool SV_ViewWport(CInstance* instance, int32_t index, RValue* value);
bool SV_ViewHport(CInstance* instance, int32_t index, RValue* value);
bool SV_ViewSurfaceId(CInstance* instance, int32_t index, RValue* value);
bool SV_ViewCamera(CInstance* instance, int32_t index, RValue* value);
// The view-rectangle variables (view_xview and the rest), which mark the views changed too.
bool GV_ViewXview(CInstance* instance, int32_t index, RValue* out);
bool GV_ViewYview(CInstance* instance, int32_t index, RValue* out);
bool GV_ViewWview(CInstance* instance, int32_t index, RValue* out);
bool GV_ViewHview(CInstance* instance, int32_t index, RValue* out);
bool GV_ViewAngle(CInstance* instance, int32_t index, RValue* out);
bool SV_ViewXview(CInstance* instance, int32_t index, RValue* value);
bool SV_ViewYview(CInstance* instance, int32_t index, RValue* value);
bool SV_ViewWview(CInstance* instance, int32_t index, RValue* value);
bool SV_ViewHview(CInstance* instance, int32_t index, RValue* value);
bool SV_ViewAngle(CInstance* instance, int32_t index, RValue* value);
// Borders, speed limits and the followed object: stored only.
bool GV_ViewHborder(CInstance* instance, int32_t index, RValue* out);
bool GV_ViewVborder(CInstance* instance, int32_t index, RValue* out);
bool GV_ViewHspeed(CInstance* instance, int32_t index, RValue* out);
bool GV_ViewVspeed(CInstance* instance, int32_t index, RValue* out);
bool GV_ViewObject(CInstance* instance, int32_t index, RValue* out);
bool SV_ViewHborder(CInstance* instance, int32_t index, RValue* value);
bool SV_ViewVborder(CInstance* instance, int32_t index, RValue* value);
bool SV_ViewHspeed(CInstance* instance, int32_t index, RValue* value);
bool SV_ViewVspeed(CInstance* instance, int32_t index, RValue* value);
bool SV_ViewObject(CInstance* instance, int32_t index, RValue* value);
