// host/system/system_signal.h: what a termination signal (SIGTERM, SIGINT) does to the process.
#pragma once

// Installed before any other layer starts (the window layer leaves a handler that is already there
// in place). Until System_DeferTermination(true) a signal ends the process as its default action
// would; while deferred it is only recorded, for the main loop to end the game in order, and a
// second one before the first was taken ends the process as the default action would.
void System_InstallTerminationHandler();
void System_DeferTermination(bool defer);
// True once after a deferred signal arrived.
bool System_TakeTerminationRequest();
// True while a deferred signal waits to be taken: long work polls it to stop early, and a modal
// window that holds the main thread closes on it.
bool System_TerminationPending();
