// host/dialogs/dialogs_sdl.h: what the SDL dialogs share.
#pragma once

// Starts SDL's video (counted) and checks that it has a screen; false, with nothing left started,
// when it has none. Each true is paired with SdlDialogs_EndVideo.
bool SdlDialogs_BeginVideo();
void SdlDialogs_EndVideo();
