// library/profiler_buffer.cpp: the profiler's answer to the debugger, written into a byte buffer: the
// totals and the node tree since the previous answer, then the per-frame records.
#include "core/profiler.h"
#include "core/rvalue.h"
#include "library/buffers/buffer.h"

namespace {

// Writes one answer as a fixed sequence of typed values, each wrapped in an RValue by Put, so the
// reader must follow the same order and widths. A leading frame count of 0 is the whole answer;
// otherwise the totals, nodes and frame records follow, and Reset starts a new period.
void Put(IBuffer* buffer, int32_t type, double value) {
    RValue v;
    RValue_SetReal(&v, value);
    buffer->Write(type, &v);
}

}  // namespace

void CProfiler::WriteToBuffer(IBuffer* buffer) {
    ProfilerData& p = Profiler;
    if (p.inFrame || p.frameCount == 0) {
        Put(buffer, buffer_s32, 0);
        return;
    }
    Put(buffer, buffer_s32, p.frameCount);
    Put(buffer, buffer_f32, double(p.totalFrameTime) / 1000.0);
    Put(buffer, buffer_f32, double(p.totalStepTime) / 1000.0);
    Put(buffer, buffer_f32, double(p.totalBetweenFrames) / 1000.0);
    Put(buffer, buffer_s32, double(p.nodes.size()));
    // A lone node is announced by the count above but its fields are not sent.
    if (p.nodes.size() > 1) {
        for (const ProfileNode& n : p.nodes) {
            // Repacks the key in decimal: 0x30000005 becomes 3 * 100000 + 5 = 300005.
            Put(buffer, buffer_u32, double((n.key >> 28) * 100000 + (n.key & 0x0FFFFFFFu)));
            Put(buffer, buffer_u32, double(uint32_t(n.calls)));
            Put(buffer, buffer_u32, double(uint32_t(n.totalTime)));
            Put(buffer, buffer_s32, n.firstChild);
            Put(buffer, buffer_s32, n.nextSibling);
        }
    }
    if (p.recordFrames) {
        Put(buffer, buffer_u32, 1);
        if (!p.records.empty()) {
            const int32_t bytes = int32_t(p.records.size() * sizeof(uint32_t));
            const int32_t end =
                Buffer_CopyFromMemory(buffer, p.records.data(), bytes, 0, bytes, buffer->position, true, false, false);
            // The copy is given an explicit offset, so the cursor is moved past the copied bytes
            // here.
            if (end >= 0) buffer->Seek(buffer_seek_start, end);
        }
        p.records.clear();
    } else {
        Put(buffer, buffer_u32, 0);
    }
    Reset();
}
