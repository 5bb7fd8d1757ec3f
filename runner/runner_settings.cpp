// runner/runner_settings.cpp: start values of the run settings.
#include "runner/runner_settings.h"

RunnerSettingsData RunnerSettings;
bool RunnerHeadless = false;
bool RunnerShowErrors = true;
bool LaunchedGameMode = false;
bool ExternalCallsOff = false;
