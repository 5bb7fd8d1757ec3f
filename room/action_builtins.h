// room/action_builtins.h: the family of drag-and-drop action built-ins.
#pragma once

// Registers the family from its table; the order is binding (a row's position is its id).
void RegisterActionFunctions();

struct RValue;
class CInstance;

// room/action_draw_builtins.cpp
#define DRAW_ACTION(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
DRAW_ACTION(F_ActionDrawRectangle);
DRAW_ACTION(F_ActionDrawGradientHor);
DRAW_ACTION(F_ActionDrawGradientVert);
DRAW_ACTION(F_ActionDrawEllipse);
DRAW_ACTION(F_ActionDrawEllipseGradient);
DRAW_ACTION(F_ActionDrawLine);
DRAW_ACTION(F_ActionDrawArrow);
DRAW_ACTION(F_ActionColour);
DRAW_ACTION(F_ActionDrawHealth);
DRAW_ACTION(F_ActionDrawSprite);
DRAW_ACTION(F_ActionDrawText);
DRAW_ACTION(F_ActionDrawTextTransformed);
DRAW_ACTION(F_ActionDrawVariable);
DRAW_ACTION(F_ActionFont);
#undef DRAW_ACTION
