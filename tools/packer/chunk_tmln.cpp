// tools/packer/chunk_tmln.cpp: timelines: {name; moment count; {step; event entry offset} per moment}, then the event entries.
#include "tools/packer/chunk_writers.h"

void Chunk_WriteTMLN(const FormWriter& game, CFormBuffer& out) {
    ResourceList_Write(out, game.timelines, [&](const FormTimeline& timeline, uint32_t) {
        out.PutText(timeline.name);
        out.Put32(uint32_t(timeline.moments.size()));
        const uint32_t pairs = out.Here();
        out.PutZeros(8 * timeline.moments.size());
        for (size_t i = 0; i < timeline.moments.size(); ++i) {
            const FormMoment& moment = timeline.moments[i];
            const uint32_t pair = pairs + uint32_t(8 * i);
            out.Patch32(pair, uint32_t(moment.step));
            // The entry's number is not read for a moment; it carries the step.
            out.Patch32(pair + 4, EventEntry_Write(out, uint32_t(moment.step), moment.codeIndex));
        }
    });
}
