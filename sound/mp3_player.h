// sound/mp3_player.h: the legacy music player: MP3 files played through media command texts, one
// alias per play.
#pragma once

#include <cstdint>

// Opens and plays the file under a new alias, then sets its volume. A name holding a double quote
// is refused (false) before any command is sent, since it could add command words.
bool Mp3Player_Play(const char* name, bool loop, float volume);
// Sets the open alias's volume (v × 1000, truncated); nothing without one.
void Mp3Player_SetVolume(float volume);
bool Mp3Player_IsPlaying();
// Seeks, stops and closes the alias when it is playing or paused; the alias number returns to 0.
void Mp3Player_Stop();
// The current alias number; 0 when none is open.
int32_t Mp3Player_Alias();
