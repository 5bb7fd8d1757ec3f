// room/action_commands.h: the workers of the drag-and-drop actions that compiled code calls directly.
#pragma once

#include <cstdint>

class CInstance;

// Positions and amounts are relative to self while ActionRelativeFlag is set.
// `directions` holds nine '0'/'1' characters, one per compass position with the centre fifth.
void Action_Move(CInstance* self, const char* directions, float speed);
void Action_CreateObject(CInstance* self, int32_t object, float x, float y);
// Speed and direction are set before the new instance's Pre-Create and Create run.
void Action_CreateObjectMotion(CInstance* self, int32_t object, float x, float y, float speed, float direction);
// Destroy then Clean Up, once however often it is asked.
void Action_KillObject(CInstance* self);
// Steps are added to an alarm that is running (0 or more) while relative.
void Action_SetAlarm(CInstance* self, int32_t steps, int32_t alarm);
void Action_Sound(int32_t sound, bool loop);
void Action_NextRoom();
void Action_EndGame();
// Sets lives (added while relative); crossing from above 0 to 0 or less runs No More Lives everywhere.
void Action_SetLives(double value);
// The same for health and No More Health.
void Action_SetHealth(double value);
