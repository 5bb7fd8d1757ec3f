// core/frame_hooks.cpp: stand-ins for the frame's calls into modules that do not exist yet.
// Each goes when its module brings the real one.
#include "core/frame_hooks.h"

#include "core/profiler.h"

ProfileMark::ProfileMark(int32_t id) : open(ProfilerEnabled) {
    if (open) CProfiler::Begin(kProfileEngine, id);
}

ProfileMark::~ProfileMark() {
    if (open) CProfiler::End();
}

bool DrawEventsEnabled = true;
