// core/runner_settings.cpp: start values of the run settings.
#include "core/runner_settings.h"

RunnerSettingsData RunnerSettings;
bool RunnerHeadless = false;
bool RunnerShowErrors = true;
bool LaunchedGameMode = false;
bool ExternalCallsOff = false;
