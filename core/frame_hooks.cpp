// core/frame_hooks.cpp: the frame's profile marks and the draw-event switch.
#include "core/frame_hooks.h"

#include "core/profiler.h"

ProfileMark::ProfileMark(int32_t id) : open(ProfilerEnabled) {
    if (open) CProfiler::Begin(kProfileEngine, id);
}

ProfileMark::~ProfileMark() {
    if (open) CProfiler::End();
}

bool DrawEventsEnabled = true;
