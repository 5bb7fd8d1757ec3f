// sound/audio_debug_overlay.cpp: the audio debug views, drawn with the timing overlay's text and rectangles.
#include "sound/audio_debug_overlay.h"

#include <cstdint>

#include "core/mutex.h"
#include "graphics/debug_overlay.h"
#include "sound/audio_sound.h"
#include "sound/audio_sync_group.h"
#include "sound/mixer/al.h"
#include "sound/mixer/al_records.h"

namespace {

// Text colours in engine order (0xAABBGGRR); rectangles take device order (0xAARRGGBB).
constexpr uint32_t kWhite = 0xFFFFFFFFu, kYellow = 0xFF00FFFFu, kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u,
                   kMagenta = 0xFFFF00FFu, kGreen = 0xFF00FF00u;
// Both values are shades of grey, so they look the same in either byte order; a coloured one would
// need red and blue swapped against the text constants.
constexpr uint32_t kBarColour = 0xFF404040u, kMarkerColour = 0xFFFFFFFFu;
constexpr float kLeft = 10, kTop = 100;
// Bars 100 wide at a spacing of 105 leave a gap of 5.
constexpr float kBarWidth = 100, kBarSpacing = 105, kBarLabelInset = 40;

// One bar per queued buffer from x on, with a one-pixel marker at the playing offset of `current`.
float DrawQueue(float x, float y, float height, const ALbuffer_struct* first, const ALbuffer_struct* current,
                int32_t position) {
    for (const ALbuffer_struct* b = first; b; b = b->queueNext) {
        DebugOverlay_FillRect(x, y, kBarWidth, height, kBarColour);
        // The length test also guards the division below against an empty buffer.
        if (b == current && b->frameCount > 0) {
            // Frame 11025 of 44100 puts the marker 25 pixels in. The product is 64-bit because a
            // long buffer's position times 100 can overflow 32 bits. The 100 stands for kBarWidth,
            // so change both together.
            DebugOverlay_FillRect(x + float(int64_t(position) * 100 / b->frameCount), y, 1, height, kMarkerColour);
        }
        DebugOverlay_Print(x + kBarLabelInset, y, kWhite, "%d", int(b->id));
        x += kBarSpacing;
    }
    return x;
}

}  // namespace

// Holds the mixer lock for the whole drawing, since it walks the context's source list and each
// source's buffer queue. Without a context only the two headings appear.
void Audio_DrawDebug() {
    AlcLock lock;
    const float line = DebugOverlay.lineHeight;
    float y = kTop;
    DebugOverlay_Print(kLeft, y, kWhite, "Audio Debug!");
    y += line;
    DebugOverlay_Print(kLeft, y, kWhite, "Active Sources");
    y += line;
    if (!lock.context) return;
    // Column widths are measured in the overlay's own font, so the columns follow a change of
    // font.
    const float narrow = float(DebugOverlay_TextWidth("MMM", -1));
    const float middle = float(DebugOverlay_TextWidth("MMMMM", -1));
    const float wide = float(DebugOverlay_TextWidth("MMMMMMMM", -1));
    for (const ALsource_struct* s = lock.context->firstSource; s; s = s->next) {
        uint32_t colour;
        // Sources in any other state, such as ones never started, are skipped and take up no row.
        if (s->state == AL_PLAYING) colour = kWhite;
        else if (s->state == AL_PAUSED) colour = kYellow;
        else if (s->state == AL_STOPPED) colour = kRed;
        else continue;
        const ALbuffer_struct* current = s->currentBuffer;
        float x = kLeft;
        DebugOverlay_Print(x, y, colour, "%d", int(s->id));
        x += narrow;
        DebugOverlay_Print(x, y, colour, "%d", current ? int(current->id) : -1);
        x += narrow;
        DebugOverlay_Print(x, y, colour, "%d", s->processedCount);
        x += narrow;
        DebugOverlay_Print(x, y, colour, "%d", s->queuedCount);
        x += narrow;
        // The gain is shown as a whole number scaled by 65536, so 0.5 prints as 32768.
        DebugOverlay_Print(x, y, colour, "%d", int32_t(s->gain * 65536.0f));
        x += middle;
        DebugOverlay_Print(x, y, colour, "%-10s", current ? current->name.c_str() : "none");
        x += wide;
        DebugOverlay_Print(x, y, colour, "%08x", uint32_t(s->bufferPosition));
        x += wide;
        // Two pixels less than the line height keep the bars of neighbouring rows apart.
        DrawQueue(x, y, line - 2, s->queueFirst, current, s->bufferPosition);
        y += line;
    }
}

// Draws the group chosen by SyncGroups_DebugGroup: a summary line, its source's buffer queue, then
// one row per member. Without such a group only the table size is shown.
void Audio_DrawSyncGroupDebug() {
    const float line = DebugOverlay.lineHeight;
    COggSyncGroup* group = SyncGroups_Get(SyncGroups_DebugGroup);
    if (!group) {
        DebugOverlay_Print(kLeft, kTop, kWhite, "Audio Sync Count %d", SyncGroups_TableSize());
        return;
    }
    // Held to the end, because the member rows read the group too. The mixer lock is taken inside
    // it, so code needing both must take them in this order or risk a deadlock.
    MutexGuard hold(group->lock);
    float y = kTop;
    DebugOverlay_Print(kLeft, y, kWhite, "Audio Sync Count %d Debug %d, %d channels, %d fails", SyncGroups_TableSize(),
                       group->id, group->nextMember, group->restarts);
    y += line;
    // These defaults stand when there is no context or the group's source is not found; the rows
    // are then yellow with nothing queued.
    ALenum state = AL_INITIAL;
    int32_t queued = 0;
    int64_t position = group->queuedEnd.load();
    {
        // State and queue count are copied out so that the mixer lock can be released before the
        // member rows are drawn.
        AlcLock lock;
        const ALsource_struct* s = lock.context ? AlContext_FindSource(lock.context, group->source) : nullptr;
        if (s) {
            state = s->state;
            queued = s->queuedCount;
            DrawQueue(kLeft, y, line - 2, s->queueFirst, s->currentBuffer, s->bufferPosition);
        }
    }
    y += line;
    DebugOverlay_Print(kLeft, y, kWhite, "%d buffers queued", queued);
    y += line;
    for (size_t i = 0; i < group->members.size(); ++i) {
        const SyncMember* m = group->members[i];
        if (!m) continue;
        const AudioSound* sound = m->sound;
        uint32_t colour;
        // The state belongs to the group's one source, so the rows share a colour until it plays;
        // then green marks a gain above 0.01 and red the rest.
        if (state == AL_INITIAL) colour = kYellow;
        else if (state == AL_PAUSED) colour = kBlue;
        else if (state == AL_STOPPED) colour = kMagenta;
        else colour = sound && sound->gain > 0.01f ? kGreen : kRed;
        const long long decoded = state == AL_INITIAL ? 0 : (long long)m->totalSamples;
        const long long total = m->totalSamples;
        // The group's position is wrapped to the member's own length: position 2500 in a member of
        // 1000 shows 500. A length of zero shows 0 instead of dividing by it.
        const long long at = total > 0 ? (long long)(position % total) : 0;
        // A member without a sound prints as NULL with 1 channel, and a rate that is not positive
        // prints as 44100.
        DebugOverlay_Print(kLeft, y, colour, "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)", int(i),
                           sound && sound->name ? sound->name : "NULL", decoded, sound ? m->channels : 1,
                           m->rate > 0 ? m->rate : 44100, total, at);
        y += line;
    }
}
