// sound/audio_events.h: how the audio engine hands its asynchronous events to the scripts: through
// the shared asynchronous-event hooks, which the layer owning the request list fills at start-up.
#pragma once

#include <cstdint>

#include "core/async_events.h"

constexpr int32_t kAudioEventGroupLoaded = 72;

using AudioMapPair = AsyncMapPair;
inline AsyncEventHooks& AudioEvents = Async_Hooks;
