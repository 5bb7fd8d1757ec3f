// sound/audio_tick.h: the audio engine's per-frame step and its shutdown.
#pragma once

#include <cstdint>

// Microsecond times on the mixer's clock: the first tick's and the latest tick's.
extern int64_t AudioStartTime;

void Audio_Tick();
void Audio_Quit();
// The engine-global row of the audio tables: the assets and their names, voices and sources,
// emitters, buffer sounds, play queues, streams, queue formats, recorder names and the Ogg player's
// workers are made empty, and freed with their elements at exit. The engine is shut down first, so
// no worker still reads a sound that goes; with the mixer closed that only frees.
void Audio_FreeTables();
