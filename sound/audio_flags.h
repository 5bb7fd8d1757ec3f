// sound/audio_flags.h: the two switches every audio operation tests.
#pragma once

// "-noaudio": no mixer is opened and every audio operation returns its neutral result.
extern bool AudioDisabled;
// The options' new-audio bit, set before the sound chunks are read; Audio_Init clears it under
// "-noaudio".
extern bool NewAudioEngine;
