// sound/cd_builtins.h: audio CD built-ins and "MCI_command", sent to the host's media control interface.
#pragma once

#include <cstdint>

// Declares two layers of CD control: plain functions that take and return integers and bools, with
// times in milliseconds, and script routines with the shared built-in signature that call them.
// The last routine passes a script's own command text to the host instead.
struct RValue;
class CInstance;

bool CD_Present();
int32_t CD_TrackCount();
bool CD_Playing();
bool CD_Paused();
int32_t CD_Track();
int32_t CD_Length();
int32_t CD_TrackLength(int32_t track);
int32_t CD_Position();
int32_t CD_TrackPosition();
void CD_Play(int32_t first, int32_t last);
void CD_Stop();
void CD_Pause();
void CD_Resume();
void CD_SetPosition(int32_t milliseconds);
void CD_SetTrackPosition(int32_t milliseconds);

// Gives each routine below the same five-parameter signature, which the definitions must match.
#define CD_ROUTINE(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
CD_ROUTINE(F_CdInit);
CD_ROUTINE(F_CdPresent);
CD_ROUTINE(F_CdNumber);
CD_ROUTINE(F_CdPlaying);
CD_ROUTINE(F_CdPaused);
CD_ROUTINE(F_CdTrack);
CD_ROUTINE(F_CdLength);
CD_ROUTINE(F_CdTrackLength);
CD_ROUTINE(F_CdPosition);
CD_ROUTINE(F_CdTrackPosition);
CD_ROUTINE(F_CdPlay);
CD_ROUTINE(F_CdStop);
CD_ROUTINE(F_CdPause);
CD_ROUTINE(F_CdResume);
CD_ROUTINE(F_CdSetPosition);
CD_ROUTINE(F_CdSetTrackPosition);
CD_ROUTINE(F_CdOpenDoor);
CD_ROUTINE(F_CdCloseDoor);
CD_ROUTINE(F_MciCommand);
