// resources/game_header.cpp: header switches; the header reader sets them when the game data is read.
#include "resources/game_header.h"

bool GameVersion2Mode = false;
int GameFormatNumber = 800;
bool ScriptObjectsEnabled = false;
