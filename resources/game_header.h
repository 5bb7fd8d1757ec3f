// resources/game_header.h: the run-wide switches the game data's header sets.
#pragma once

// Header major version 2 or more: cameras, room layers, three-word texture entries.
extern bool GameVersion2Mode;

// The game data's format number: 800, or 700 for the older header tags. Changes argument counts
// of several built-ins.
extern int GameFormatNumber;

// The script-object runtime is on (bit 15 of the header's info flags).
extern bool ScriptObjectsEnabled;
