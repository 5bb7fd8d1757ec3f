// sound/sound_hardware.cpp: the sound hardware layer's start, frame step and shutdown.
#include "sound/sound_hardware.h"

#include "core/console.h"
#include "core/frame_hooks.h"
#include "sound/audio_flags.h"
#include "sound/audio_tick.h"
#include "sound/audio_voice.h"
#include "sound/mixer/alc.h"

namespace {

SoundHardware* Hardware = nullptr;  // owned; made by Sound_InitHardware
bool HardwareStarted = false;

}  // namespace

void SoundHardware::Init() {
    if (AudioDisabled) return;
    HardwareStarted = true;
    Mixer_Init(nullptr, nullptr);
    if (const ALenum error = alGetError()) DebugConsole->Output("AL Error : %08x(%d)\n", error, error);
}

void SoundHardware::Tick() {
    if (AudioDisabled) return;
    if (const ALenum error = alGetError()) DebugConsole->Output("OpenAL error: %d (%s)\n", error, "SoundHardware::Tick");
}

void SoundHardware::Quit() {
    // Under "-noaudio" the sound tables were read all the same.
    if (AudioDisabled) {
        Audio_Quit();
        return;
    }
    if (!HardwareStarted) return;
    Audio_Quit();
    Mixer_Exit();
    HardwareStarted = false;
}

void Sound_InitHardware() {
    if (!Hardware) Hardware = new SoundHardware();
    Hardware->Init();
    Audio_Init(Hardware);
}

void SoundTick() {
    if (AudioDisabled) return;
    ProfileMark mark(kMarkSoundTick);
    if (Hardware) Hardware->Tick();
    Audio_Tick();
}

bool Sound_Quit() {
    if (Hardware) Hardware->Quit();
    return true;
}
