// runner/runner_hooks.h: fills the hook tables through which the lower layers reach the higher ones.
#pragma once

// Every table at once; the entry function calls it first, and tests that need the whole runner's
// answers call it in their set-up. Calling it again changes nothing.
void Runner_InstallHooks();
