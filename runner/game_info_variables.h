// runner/game_info_variables.h: the accessors of the game identity, directory, frame rate, time, display and platform built-in variables.
#pragma once

#include <string>

#include "core/builtin_variable_values.h"

// All ignore the instance. Directory texts end in "/".
BUILTIN_VARIABLE_GETTER(GameId);
BUILTIN_VARIABLE_GETTER(GameGuid);
BUILTIN_VARIABLE_GETTER(GameDisplayName);
BUILTIN_VARIABLE_GETTER(GameProjectName);
BUILTIN_VARIABLE_GETTER(GameSaveId);
BUILTIN_VARIABLE_GETTER(WorkingDirectory);
BUILTIN_VARIABLE_GETTER(TempDirectory);
BUILTIN_VARIABLE_GETTER(ProgramDirectory);
BUILTIN_VARIABLE_GETTER(Fps);
BUILTIN_VARIABLE_GETTER(FpsReal);
BUILTIN_VARIABLE_GETTER(CurrentTime);
BUILTIN_VARIABLE_GETTER(CurrentYear);
BUILTIN_VARIABLE_GETTER(CurrentMonth);
BUILTIN_VARIABLE_GETTER(CurrentDay);
BUILTIN_VARIABLE_GETTER(CurrentWeekday);
BUILTIN_VARIABLE_GETTER(CurrentHour);
BUILTIN_VARIABLE_GETTER(CurrentMinute);
BUILTIN_VARIABLE_GETTER(CurrentSecond);
BUILTIN_VARIABLE_GETTER(DeltaTime);
BUILTIN_VARIABLE_GETTER(ApplicationSurface);
// Applies to font pages made afterwards; a real is truncated.
BUILTIN_VARIABLE_READ_WRITE(FontTexturePageSize);
BUILTIN_VARIABLE_GETTER(DisplayAa);
BUILTIN_VARIABLE_GETTER(WebglEnabled);
BUILTIN_VARIABLE_GETTER(OsType);
BUILTIN_VARIABLE_GETTER(OsDevice);
BUILTIN_VARIABLE_GETTER(OsVersion);
BUILTIN_VARIABLE_GETTER(OsBrowser);
BUILTIN_VARIABLE_GETTER(BrowserWidth);
BUILTIN_VARIABLE_GETTER(BrowserHeight);

// A directory text as scripts see it: a copy with "/" added unless it ends in "/" or "\".
std::string GameInfo_DirectoryText(const std::string& directory);
