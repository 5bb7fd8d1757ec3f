// sound/audio_flags.cpp: the two audio switches.
#include "sound/audio_flags.h"

bool AudioDisabled = false;
bool NewAudioEngine = false;
