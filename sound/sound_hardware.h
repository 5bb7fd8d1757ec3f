// sound/sound_hardware.h: the sound hardware layer's duties for both audio engines: opening the
// mixer at start, the frame's sound step, and shutting the engine and the mixer down.
#pragma once

class SoundHardware {
public:
    // Opens the mixer (the only place that does).
    void Init();
    // Reports a pending mixer error; the legacy samples' fades come with the legacy sound manager.
    void Tick();
    // Shuts the new engine and the mixer down; only after Init.
    void Quit();

    float masterVolume = 1.0f;
};

// The "Sound_Prepare" start-up step's first part: the layer, then the new engine's Audio_Init.
void Sound_InitHardware();
// The frame's sound step, before the game step.
void SoundTick();
// At shutdown. True.
bool Sound_Quit();
