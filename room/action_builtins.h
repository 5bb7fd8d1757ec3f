// room/action_builtins.h: the family of drag-and-drop action built-ins.
#pragma once

// Registers the family from its table; the order is binding (a row's position is its id).
void RegisterActionFunctions();

#include <cstdint>
#include <string>

struct RValue;
class CInstance;

// The text an action shows: integral reals without decimals, other reals with two, strings as they
// are, and each "#" not after a backslash a line break.
std::string Action_FormatText(const RValue* value);
// The same before the line breaks: the text drawing makes them itself, and a second pass would turn
// an escaped "#" into a break as well.
std::string Action_DrawnText(const RValue* value);
// A caption followed by the number as decimal text, for the score and lives; as Action_DrawnText.
std::string Action_CaptionText(const RValue* caption, double number);

// The health bar's colours (red in the low byte) for the back and bar colour arguments; values
// outside the tables are black.
struct HealthBarColours {
    uint32_t back, low, middle, high;
};
HealthBarColours Action_HealthBarColours(int32_t back, int32_t bar);

// room/action_particle_builtins.cpp: the actions' own particle system and its slots (-1: none).
constexpr int32_t kActionParticleSlots = 16;
struct ActionParticleState {
    int32_t system = -1;
    int32_t types[kActionParticleSlots];
    int32_t emitters[kActionParticleSlots];
};
extern ActionParticleState ActionParticles;
// No system, every slot -1.
void ActionParticles_Reset();

// room/action_draw_builtins.cpp
#define ACTION_ROUTINE(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
ACTION_ROUTINE(F_ActionDrawRectangle);
ACTION_ROUTINE(F_ActionDrawGradientHor);
ACTION_ROUTINE(F_ActionDrawGradientVert);
ACTION_ROUTINE(F_ActionDrawEllipse);
ACTION_ROUTINE(F_ActionDrawEllipseGradient);
ACTION_ROUTINE(F_ActionDrawLine);
ACTION_ROUTINE(F_ActionDrawArrow);
ACTION_ROUTINE(F_ActionColour);
ACTION_ROUTINE(F_ActionDrawHealth);
ACTION_ROUTINE(F_ActionDrawSprite);
ACTION_ROUTINE(F_ActionDrawText);
ACTION_ROUTINE(F_ActionDrawTextTransformed);
ACTION_ROUTINE(F_ActionDrawVariable);
ACTION_ROUTINE(F_ActionFont);
ACTION_ROUTINE(F_ActionDrawBackground);
ACTION_ROUTINE(F_ActionDrawScore);
ACTION_ROUTINE(F_ActionDrawLife);
ACTION_ROUTINE(F_ActionDrawLifeImages);
ACTION_ROUTINE(F_ActionSleep);
ACTION_ROUTINE(F_ActionSnapshot);

// room/action_motion_builtins.cpp
ACTION_ROUTINE(F_ActionMovePoint);
ACTION_ROUTINE(F_ActionMoveRandom);
ACTION_ROUTINE(F_ActionSnap);
ACTION_ROUTINE(F_ActionWrap);
ACTION_ROUTINE(F_ActionMoveContact);
ACTION_ROUTINE(F_ActionBounce);
ACTION_ROUTINE(F_ActionLinearStep);
ACTION_ROUTINE(F_ActionPotentialStep);
ACTION_ROUTINE(F_ActionIfEmpty);
ACTION_ROUTINE(F_ActionIfCollision);
ACTION_ROUTINE(F_ActionIfObject);

// room/action_shell_builtins.cpp
ACTION_ROUTINE(F_ActionIfMouse);
ACTION_ROUTINE(F_ActionExecuteScript);
ACTION_ROUTINE(F_ActionMessage);
ACTION_ROUTINE(F_ActionShowInfo);
ACTION_ROUTINE(F_ActionShowVideo);
ACTION_ROUTINE(F_ActionReplaceSprite);
ACTION_ROUTINE(F_ActionReplaceSound);
ACTION_ROUTINE(F_ActionReplaceBackground);
ACTION_ROUTINE(F_ActionSetCursor);
ACTION_ROUTINE(F_ActionWebpage);
ACTION_ROUTINE(F_ActionFullscreen);

// room/action_particle_builtins.cpp
ACTION_ROUTINE(F_ActionPartSystCreate);
ACTION_ROUTINE(F_ActionPartSystDestroy);
ACTION_ROUTINE(F_ActionPartSystClear);
ACTION_ROUTINE(F_ActionPartTypeCreateOld);
ACTION_ROUTINE(F_ActionPartTypeCreate);
ACTION_ROUTINE(F_ActionPartTypeColour);
ACTION_ROUTINE(F_ActionPartTypeLife);
ACTION_ROUTINE(F_ActionPartTypeSpeed);
ACTION_ROUTINE(F_ActionPartTypeGravity);
ACTION_ROUTINE(F_ActionPartTypeSecondary);
ACTION_ROUTINE(F_ActionPartEmitCreate);
ACTION_ROUTINE(F_ActionPartEmitDestroy);
ACTION_ROUTINE(F_ActionPartEmitBurst);
ACTION_ROUTINE(F_ActionPartEmitStream);
ACTION_ROUTINE(F_ActionEffect);
#undef ACTION_ROUTINE
