// sound/audio_buffer_sound.h: sounds made at run time: buffer sounds over byte buffers, play queues
// that report each played buffer, and streams of Ogg files named by the script.
#pragma once

#include <cstdint>

struct AudioSound;
struct AudioVoice;

constexpr int32_t kAudioEventPlayQueue = 74;

int32_t Audio_CreateBufferSound(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels);
int32_t Audio_FreeBufferSound(int32_t id);
int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels);
int32_t Audio_QueueSound(int32_t queue, int32_t buffer, int32_t offset, int32_t length);
int32_t Audio_FreePlayQueue(int32_t id);
// Frees the buffer sounds the voice has played and reports them.
void Audio_DrainPlayQueue(AudioVoice* voice, int32_t queueId, bool shutdown);
int32_t Audio_CreateStream(const char* fileName);
int32_t Audio_DestroyStream(int32_t id);

// The record of a run-time sound id, or null (a stream marked for destruction included).
AudioSound* Audio_GetRuntimeSound(int32_t id);
// Drains the voice of every play queue; the tick's step.
void Audio_DrainPlayQueues();
// Advances the gain fades of buffer sounds and play queues (streams have none).
void Audio_AdvanceRuntimeFades();
// Frees the destroyed streams that no voice plays any more; the tick's step.
void Audio_FreeDestroyedStreams();
// Frees every run-time sound (shutdown).
void Audio_FreeRuntimeSounds();
