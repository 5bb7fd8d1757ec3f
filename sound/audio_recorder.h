// sound/audio_recorder.h: recording devices and recorders: the device list the mixer reports, and
// starting and stopping capture on one of them.
#pragma once

#include <cstdint>

// Reads the mixer's capture-device names anew; the count.
int32_t Audio_EnumerateRecorders();
int32_t Audio_GetRecorderCount();
// A device's description, or -1.
int32_t Audio_GetRecorderInfo(int32_t device);
// Forgets the device names, storage and all.
void Audio_ForgetRecorders();
// A recorder index, or -1.
int32_t Audio_StartRecording(int32_t device);
// 0, or -1 for a recorder that is not recording.
int32_t Audio_StopRecording(int32_t recorder);
