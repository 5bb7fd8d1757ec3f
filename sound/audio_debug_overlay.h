// sound/audio_debug_overlay.h: the two audio debug views the frame's debug overlay draws: the mixer's
// active sources with their queued buffers, and one sync group's members. Main thread, inside the
// overlay's drawing state.
#pragma once

// Overlay bit 0x10 ("audio_debug").
void Audio_DrawDebug();
// Overlay bit 0x20 ("audio_sync_group_debug").
void Audio_DrawSyncGroupDebug();
