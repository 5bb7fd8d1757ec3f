// sound/audio_tick.h: the audio engine's per-frame step and its shutdown.
#pragma once

#include <cstdint>

// Microsecond times on the mixer's clock: the first tick's and the latest tick's.
extern int64_t AudioStartTime;

void Audio_Tick();
void Audio_Quit();
