// tests/fuzz/ds_text_fuzz.cpp: the data-structure text readers (every kind, every value generation) on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/ds/ds_grid.h"
#include "library/ds/ds_list.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_priority.h"
#include "library/ds/ds_queue.h"
#include "library/ds/ds_stack.h"
#include "library/ds/ds_tables.h"

volatile size_t TextSink;

// The first byte picks the structure (low 3 bits) and the legacy layout (bit 3); the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int kind = data[0] & 7;
    const bool legacy = data[0] & 8;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string back;
    switch (kind) {
        case 0: {
            CDS_Stack s;
            if (s.ReadFromString(text.c_str(), legacy)) back = s.WriteToString();
            break;
        }
        case 1: {
            CDS_Queue q;
            if (q.ReadFromString(text.c_str(), legacy)) back = q.WriteToString();
            while (q.Dequeue()) {
            }
            break;
        }
        case 2: {
            CDS_List l;
            if (l.ReadFromString(text.c_str(), legacy)) back = l.WriteToString();
            l.Sort(true);
            break;
        }
        case 3: {
            CDS_Map m;
            if (m.ReadFromString(text.c_str(), legacy)) back = m.WriteToString();
            // A legacy text may hold a key twice, and find-next then cycles between the two: walk
            // no further than the map's size.
            int32_t steps = 0;
            for (DsMapEntry* e = m.FindFirst(); e && steps < m.Size(); e = m.FindNext(&e->key)) ++steps;
            break;
        }
        case 4: {
            CDS_Priority p;
            if (p.ReadFromString(text.c_str(), legacy)) back = p.WriteToString();
            RValue out;
            RValue_SetUndefined(&out);
            p.DeleteMin(&out);
            RValue_FreeIfNeeded(&out);
            break;
        }
        default: {
            CDS_Grid g(1, 1);
            if (g.ReadFromString(text.c_str(), legacy)) back = g.WriteToString();
            g.Sort(0, 1);
            break;
        }
    }
    TextSink = back.size();
    Ds_FreeAll();
    return 0;
}
