// net/debugger/debug_values.cpp: values, instance records, variable blocks, arrays, script objects, data structures and buffer pages as the debugger reads them.
#include "net/debugger/debug_values.h"

#include <algorithm>
#include <cstring>

#include "core/game_header.h"
#include "core/hash_map.h"
#include "core/mutex.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "core/variable_names.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_table.h"
#include "library/ds/ds_grid.h"
#include "library/ds/ds_list.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_priority.h"
#include "library/ds/ds_queue.h"
#include "library/ds/ds_stack.h"
#include "library/ds/ds_tables.h"
#include "net/debugger/debug_handles.h"
#include "net/debugger/debug_io.h"
#include "physics/physics_variables.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "world/instance.h"
#include "world/instance_id_map.h"

namespace {

// Written where a structure's or buffer's size (a grid's width) would otherwise stand, so the
// debugger can tell one that does not exist from an empty one, which sends 0.
constexpr uint32_t kAbsent = 0xFFFFFFFFu;
// Counts rows, not elements: a row that is sent goes out at its full length.
constexpr int32_t kMostArrayRows = 10;
constexpr int32_t kMostEntries = 50;
// Limits just the request for a whole grid; a single column is sent in full whatever its height.
constexpr int32_t kMostGridCells = 400;
constexpr int32_t kBufferPageBytes = 1024;
// Must equal the number of words WritePhysicsBody sends for a real body: 2 flags, 8 floats, 1
// flag, 2 floats, 2 flags, 2 floats and 1 flag make 18.
constexpr int32_t kPhysicsWords = 18;

// Data-structure kinds of the debugger's requests (not the scripts' ds_type numbers).
enum DebugDsKind : uint32_t { kDebugList = 0, kDebugMap = 1, kDebugStack = 2, kDebugQueue = 3, kDebugPriority = 4, kDebugGrid = 5 };

// How many entries from `first` the reply carries: a negative first means all of them when few
// enough, else none.
int32_t EntriesFrom(int32_t total, int32_t* first, int32_t most) {
    // Besides returning the count, this turns a negative first into 0 so the caller can index with
    // it. With a limit of 50, a total of 50 gives all 50 entries from 0, while 51 gives none and
    // the debugger must ask by position.
    if (*first < 0) {
        *first = 0;
        return total <= most ? total : 0;
    }
    // The lower clamp covers a start past the end: total 120 and first 100 give 20, first 130
    // gives -10 and so 0.
    return std::clamp(total - *first, 0, most);
}

// Sends the full size, the number carried, then the values. There is no range check here: first
// and n must come from EntriesFrom, which keeps first + i below total. The accessor is a plain
// function pointer, so the lambdas passed in cannot capture and receive their structure as the
// last argument.
void WriteEntries(DebugWriter& out, int32_t total, int32_t first, int32_t n, RValue* (*at)(const void*, int32_t),
                  const void* structure) {
    out.U32(uint32_t(total));
    out.U32(uint32_t(n));
    for (int32_t i = 0; i < n; ++i) Debug_WriteValue(out, *at(structure, first + i));
}

// A case that finds its structure writes the reply and returns; a missing index or unknown kind
// falls out of the switch to the single absent word at the end. The first parameter is a private
// copy, which EntriesFrom may change without affecting the caller.
void WriteStructure(DebugWriter& out, uint32_t kind, int32_t index, int32_t first) {
    switch (kind) {
        case kDebugList:
            if (const CDS_List* list = DsLists.Get(index)) {
                // Kept as a statement of its own because it also rewrites first. Folded into the
                // call below, the two arguments would have no fixed order of evaluation and a
                // negative first could be passed on.
                const int32_t n = EntriesFrom(list->Size(), &first, kMostEntries);
                WriteEntries(out, list->Size(), first, n,
                             [](const void* s, int32_t i) { return static_cast<const CDS_List*>(s)->GetItem(i); }, list);
                return;
            }
            break;
        case kDebugStack:
            if (const CDS_Stack* stack = DsStacks.Get(index)) {
                const int32_t n = EntriesFrom(stack->Size(), &first, kMostEntries);
                // From the top down.
                WriteEntries(out, stack->Size(), first, n, [](const void* s, int32_t i) {
                    const auto* st = static_cast<const CDS_Stack*>(s);
                    // The top is the last used item: with 5 items, entry 0 is items[4] and entry 4
                    // is items[0]. StructureEntry counts the same way.
                    return &st->items[st->count - 1 - i];
                }, stack);
                return;
            }
            break;
        case kDebugQueue:
            if (const CDS_Queue* queue = DsQueues.Get(index)) {
                const int32_t n = EntriesFrom(queue->Size(), &first, kMostEntries);
                WriteEntries(out, queue->Size(), first, n, [](const void* s, int32_t i) {
                    const auto* q = static_cast<const CDS_Queue*>(s);
                    // Entry 0 is the item at head, not the start of the array, so positions are
                    // relative to the present front.
                    return &q->items[q->head + i];
                }, queue);
                return;
            }
            break;
        case kDebugPriority:
            if (const CDS_Priority* priority = DsPriorities.Get(index)) {
                const int32_t n = EntriesFrom(priority->Size(), &first, kMostEntries);
                // Written out here instead of through WriteEntries because each entry is a pair:
                // the value, then its priority. Pairs go in array order, with no sorting by
                // priority.
                out.U32(uint32_t(priority->Size()));
                out.U32(uint32_t(n));
                for (int32_t i = 0; i < n; ++i) {
                    Debug_WriteValue(out, priority->values[first + i]);
                    RValue p = priority->priorities[first + i];
                    // The priority carries no kind word, just a bare f64; one held as another kind
                    // than kKindNumber is sent as 0.
                    out.F64(p.Kind() == kKindNumber ? p.real : 0.0);
                }
                return;
            }
            break;
        case kDebugMap: {
            // Held from the lookup to the end of the walk, so that code taking the same mutex,
            // such as Debug_SetStructureEntry, cannot alter the map between two steps along its
            // entries.
            MutexGuard lock(DsMutex());
            if (const CDS_Map* map = DsMaps.Get(index)) {
                const int32_t n = EntriesFrom(map->Size(), &first, kMostEntries);
                out.U32(uint32_t(map->Size()));
                // The count is filled in after the walk, so it states what was really written even
                // if the chain ends before n entries.
                const size_t counted = out.Placeholder();
                int32_t written = 0, position = 0;
                for (DsMapEntry* e = map->FindFirst(); e && written < n; e = e->next, ++position) {
                    // Entries have no index, so a page is reached by stepping from the front:
                    // first 50 passes over positions 0 to 49. Positions follow the chain's order,
                    // which StructureEntry also uses.
                    if (position < first) continue;
                    Debug_WriteValue(out, e->key);
                    Debug_WriteValue(out, e->value);
                    ++written;
                }
                out.Patch(counted, uint32_t(written));
                return;
            }
            break;
        }
        case kDebugGrid:
            if (const CDS_Grid* grid = DsGrids.Get(index)) {
                out.U32(uint32_t(grid->width));
                out.U32(uint32_t(grid->height));
                int32_t column = first, columns = 1;
                // For a grid, first selects one column, or the whole grid when negative, so
                // EntriesFrom is not used. A 20 by 20 grid has 400 cells and goes whole; 21 by 20
                // has 420 and sends its size with 0 columns.
                if (first < 0) {
                    column = 0;
                    // The product is taken in 64 bits because width times height can overflow 32.
                    columns = int64_t(grid->width) * grid->height <= kMostGridCells ? grid->width : 0;
                } else if (first >= grid->width) {
                    columns = 0;
                }
                out.U32(uint32_t(columns));
                // Column by column, each from row 0 down. No cell count is sent: it is the column
                // count times the height already written.
                for (int32_t c = column; c < column + columns; ++c) {
                    for (int32_t row = 0; row < grid->height; ++row) Debug_WriteValue(out, *grid->Cell(c, row));
                }
                return;
            }
            break;
        default:
            break;
    }
    out.U32(kAbsent);
}

// The entry sub-command 17 names, or null.
RValue* StructureEntry(uint32_t kind, int32_t index, int32_t position, int32_t second) {
    // Refused for all kinds at once. Without this, position -1 on a stack would pass the check
    // against count and give items[count], one past the top.
    if (position < 0) return nullptr;
    switch (kind) {
        case kDebugList:
            if (CDS_List* list = DsLists.Get(index)) return list->GetItem(position);
            return nullptr;
        case kDebugStack:
            if (CDS_Stack* stack = DsStacks.Get(index); stack && position < stack->count)
                return &stack->items[stack->count - 1 - position];
            return nullptr;
        case kDebugQueue:
            if (CDS_Queue* queue = DsQueues.Get(index); queue && position < queue->Size())
                return &queue->items[queue->head + position];
            return nullptr;
        case kDebugPriority:
            if (CDS_Priority* priority = DsPriorities.Get(index); priority && position < priority->count)
                return &priority->values[position];
            return nullptr;
        case kDebugMap:
            if (CDS_Map* map = DsMaps.Get(index)) {
                int32_t at = 0;
                for (DsMapEntry* e = map->FindFirst(); e; e = e->next, ++at)
                    if (at == position) return &e->value;
            }
            return nullptr;
        case kDebugGrid:
            // Here position is the column and second the row; the other kinds ignore second.
            if (CDS_Grid* grid = DsGrids.Get(index); grid && grid->InRange(position, second)) return grid->Cell(position, second);
            return nullptr;
        default:
            return nullptr;
    }
}

// Without a readable body the same number of zero words is sent, so the timeline fields that
// follow in the instance record keep their offset. A field added below needs kPhysicsWords raised
// with it.
void WritePhysicsBody(DebugWriter& out, const CInstance* instance) {
    PhysicsBodyReadout b;
    if (!PhysicsVariables_ReadBody(instance, &b)) {
        for (int32_t i = 0; i < kPhysicsWords; ++i) out.U32(0);
        return;
    }
    out.U32(b.active ? 1 : 0);
    out.U32(b.fixedRotation ? 1 : 0);
    for (float f : {b.angle, b.linearVelocityX, b.linearVelocityY, b.speedX, b.speedY, b.positionX, b.positionY,
                    b.angularVelocity})
        out.F32(f);
    out.U32(b.bullet ? 1 : 0);
    out.F32(b.comX);
    out.F32(b.comY);
    out.U32(b.dynamic ? 1 : 0);
    out.U32(b.kinematic ? 1 : 0);
    out.F32(b.inertia);
    out.F32(b.mass);
    out.U32(b.sleeping ? 1 : 0);
}

}  // namespace

// Arrays and objects go out as handles, not contents, so nested or self-referring data cannot make
// this recurse. The debugger sends a handle back to Debug_WriteArrayRows or Debug_WriteObjects to
// look inside.
void Debug_WriteValue(DebugWriter& out, const RValue& value) {
    out.U32(value.kind);
    switch (value.Kind()) {
        case kKindNumber:
        case kKindBool:
            out.F64(value.real);
            break;
        case kKindString:
            out.String(RValue_StringText(&value));
            break;
        case kKindArray:
            out.U64(DebugHandle_ForArray(value.arr));
            break;
        case kKindPtr:
            out.U64(DebugHandle_ForPointer(value.ptr));
            break;
        case kKindObject:
            out.U64(DebugHandle_ForObject(value.obj));
            break;
        case kKindInt32:
            out.S32(value.v32);
            break;
        case kKindInt64:
            out.U64(uint64_t(value.v64));
            break;
        default:
            // Other kinds, kKindUnset among them, are complete with the kind word alone.
            break;
    }
}

// Variables can live in two stores, the slot array and the map, and both are walked into one list
// under one count. Unset ones are left out, so each value needs its id: with slots 0 and 3 set,
// the ids are idBase and idBase + 3.
void Debug_WriteVariables(DebugWriter& out, VxObjectBase* scope, int32_t idBase, bool wanted) {
    const size_t counted = out.Placeholder();
    // Leaving without a patch relies on the placeholder standing as a count of 0.
    if (!scope || !wanted) return;
    uint32_t written = 0;
    for (int32_t slot = 0; scope->slots && slot < scope->slotCapacity; ++slot) {
        const RValue& v = scope->slots[slot];
        if (v.Kind() == kKindUnset) continue;
        out.S32(slot + idBase);
        Debug_WriteValue(out, v);
        ++written;
    }
    if (scope->varMap) {
        int32_t cursor = -1, slot = 0;
        // A cursor of -1 starts the walk; Next advances it, stores the cell's slot and returns
        // null at the end.
        while (RValue** cell = scope->varMap->Next(&cursor, &slot)) {
            if (!*cell || (*cell)->Kind() == kKindUnset || Object_IsInternalSlot(slot)) continue;
            out.S32(slot + idBase);
            Debug_WriteValue(out, **cell);
            ++written;
        }
    }
    out.Patch(counted, written);
}

// The record has no tags or field names: the debugger knows a field by its position alone, so
// adding, removing or reordering a line shifts all that follows. The instance is not const because
// its bounding box may be recomputed on the way.
void Debug_WriteInstance(DebugWriter& out, CInstance* in) {
    out.U32(uint32_t(in->id));
    out.U32(uint32_t(in->object_index));
    for (float f : {in->x, in->y, in->direction, in->friction, in->gravity, in->gravity_direction, in->hspeed, in->vspeed,
                    in->speed, in->xprevious, in->yprevious})
        out.F32(f);
    out.U32(uint32_t(in->sprite_index));
    out.F32(in->image_alpha);
    out.F32(in->image_angle);
    out.U32(in->image_blend);
    out.F32(in->image_index);
    out.U32(uint32_t(in->GetImageNumber()));
    out.F32(in->image_speed);
    out.F32(in->image_xscale);
    out.F32(in->image_yscale);
    const InstanceSchedule& t = in->Schedule();
    for (int32_t alarm : t.alarm) out.U32(uint32_t(alarm));
    out.U32(uint32_t(t.path_index));
    out.F32(t.path_position);
    out.F32(t.path_positionprevious);
    out.U32(uint32_t(t.path_endaction));
    out.F32(t.path_scale);
    out.F32(t.path_speed);
    out.F32(t.path_orientation);
    out.F32(in->xstart);
    out.F32(in->ystart);
    out.U32(in->persistent ? 1 : 0);
    out.F32(in->depth);
    out.U32(in->visible ? 1 : 0);
    out.S32(in->mask_index);
    out.U32(in->solid ? 1 : 0);
    // The box is computed lazily; without this, an instance moved since the last computation would
    // report its old edges.
    if (in->bboxDirty) in->Compute_BoundingBox(true);
    out.S32(in->bbox_top);
    out.S32(in->bbox_bottom);
    out.S32(in->bbox_left);
    out.S32(in->bbox_right);
    const CSprite* sprite = Sprite_Get(in->sprite_index);
    // Size and origin are the sprite's scaled by the instance: a width of 32 at image_xscale 2
    // gives 64, and a negative scale gives a negative figure. No sprite gives 0.
    out.F32(sprite ? float(sprite->width) * in->image_xscale : 0.0f);
    out.F32(sprite ? float(sprite->height) * in->image_yscale : 0.0f);
    out.F32(sprite ? float(sprite->xOrigin) * in->image_xscale : 0.0f);
    out.F32(sprite ? float(sprite->yOrigin) * in->image_yscale : 0.0f);
    WritePhysicsBody(out, in);
    out.U32(uint32_t(t.timeline_index));
    out.U32(t.timeline_running ? 1 : 0);
    out.F32(t.timeline_speed);
    out.F32(t.timeline_position);
    out.U32(t.timeline_loop ? 1 : 0);
    // This word is present just in layer mode, so the record is one word shorter otherwise and the
    // variables start earlier.
    if (LayerMode) out.U32(uint32_t(in->layer));
    // Last because its length varies; its own count marks where the record ends.
    Debug_WriteVariables(out, in, kUserVariableIdBase);
}

void Debug_WriteInstances(DebugReader& request, DebugWriter& reply) {
    // The count is cut to what the rest of the request can hold at 4 bytes an id, and the cut
    // count is the one sent, so it matches the entries that follow.
    const uint32_t count = request.Fits(request.U32(), 4);
    reply.U32(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = request.U32();
        reply.U32(id);
        CInstance* instance = Instance_FindById(int32_t(id));
        if (!instance) {
            // An id with no instance still gets an entry, the id and a 0, which keeps replies in
            // step with the request.
            reply.U32(0);
            continue;
        }
        reply.U32(1);
        Debug_WriteInstance(reply, instance);
    }
}

void Debug_WriteObjects(DebugReader& request, DebugWriter& reply) {
    // Each request entry is one 8-byte handle.
    const uint32_t count = request.Fits(request.U32(), 8);
    reply.U32(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t handle = request.U64();
        reply.U64(handle);
        VxObjectBase* object = DebugHandle_Object(handle);
        if (!object) {
            reply.U32(0);
            continue;
        }
        reply.U32(1);
        const size_t counted = reply.Placeholder();
        uint32_t written = 0;
        if (object->varMap) {
            int32_t cursor = -1, slot = 0;
            while (RValue** cell = object->varMap->Next(&cursor, &slot)) {
                if (!*cell || (*cell)->Kind() == kKindUnset || Object_IsInternalSlot(slot)) continue;
                // Script objects send names where instances send ids. The slot is raised by
                // kUserVariableIdBase because the name lookup takes ids.
                reply.String(Variable_GetName(nullptr, kVariableScopeInstance, slot + kUserVariableIdBase));
                Debug_WriteValue(reply, **cell);
                ++written;
            }
        }
        reply.Patch(counted, written);
    }
}

void Debug_WriteArrayRows(DebugReader& request, DebugWriter& reply) {
    // 12 bytes an entry: the 8-byte handle and the 4-byte first row.
    const uint32_t count = request.Fits(request.U32(), 12);
    reply.U32(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t handle = request.U64();
        int32_t first = request.S32();
        reply.U64(handle);
        const SharedArray* array = DebugHandle_Array(handle);
        // An unknown handle counts as 0 rows, which makes n 0 and keeps the loop below from
        // touching the null array.
        const int32_t rows = array ? array->rowCount : 0;
        const int32_t n = EntriesFrom(rows, &first, kMostArrayRows);
        reply.U32(uint32_t(rows));
        // Sent after EntriesFrom has settled it: with 12 rows, first -1 is reported as rows 12,
        // first 0, count 0, and first 10 as rows 12, first 10, count 2.
        reply.U32(uint32_t(first));
        reply.U32(uint32_t(n));
        for (int32_t r = first; r < first + n; ++r) {
            const SharedArrayRow& row = array->rows[r];
            reply.U32(uint32_t(row.length));
            for (int32_t c = 0; c < row.length; ++c) Debug_WriteValue(reply, row.elements[c]);
        }
    }
}

void Debug_WriteStructures(DebugReader& request, DebugWriter& reply) {
    const uint32_t count = request.Fits(request.U32(), 12);
    reply.U32(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t kind = request.U32();
        const int32_t index = request.S32();
        int32_t first = request.S32();
        reply.U32(kind);
        reply.U32(uint32_t(index));
        // Reports the start as it will be used, but the raw first goes to WriteStructure, where a
        // negative still has to mean the whole structure.
        reply.U32(uint32_t(std::max(first, 0)));
        WriteStructure(reply, kind, index, first);
    }
}

void Debug_WriteBufferPages(DebugReader& request, DebugWriter& reply, int32_t replyBuffer) {
    const uint32_t count = request.Fits(request.U32(), 8);
    reply.U32(count);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t index = request.S32();
        const uint32_t page = request.U32();
        reply.U32(uint32_t(index));
        // The buffer named by replyBuffer is reported absent even if it exists, so its contents
        // are never copied into the reply.
        const IBuffer* buffer = index == replyBuffer ? nullptr : Buffer_Get(index);
        if (!buffer) {
            reply.U32(kAbsent);
            continue;
        }
        // A page number near the 32-bit limit times 1024 needs 64 bits.
        int64_t offset = int64_t(page) * kBufferPageBytes;
        // A page past the end becomes the last page: size 2500 and page 9 give 2499 / 1024 = 2, so
        // offset 2048 and length 452. Using size - 1 keeps a size of 2048 on offset 1024 instead
        // of an empty page at 2048. The offset used is sent, so the debugger can see the change.
        if (offset >= buffer->size) offset = buffer->size > 0 ? int64_t(buffer->size - 1) / kBufferPageBytes * kBufferPageBytes : 0;
        const int32_t length = int32_t(std::clamp<int64_t>(buffer->size - offset, 0, kBufferPageBytes));
        reply.U32(uint32_t(buffer->size));
        reply.U32(uint32_t(buffer->type));
        reply.U32(uint32_t(buffer->alignment));
        reply.U32(uint32_t(buffer->position));
        reply.U32(uint32_t(offset));
        reply.U32(uint32_t(length));
        if (length > 0) reply.Bytes(buffer->data + offset, size_t(length));
    }
}

// Positions mean the same as in WriteStructure's replies, so an entry can be set by the position
// it was shown at. The new value is a text for valueType 1, otherwise an f64.
void Debug_SetStructureEntry(DebugReader& request, DebugWriter& reply) {
    const uint32_t kind = request.U32();
    const int32_t index = request.S32();
    const int32_t position = request.S32();
    const int32_t second = request.S32();
    const uint32_t valueType = request.U32();
    RValue value;
    // Filled by hand so that the value is valid on each path to the release at the end, including
    // the one where nothing is assigned.
    value.v64 = 0;
    value.flags = 0;
    value.kind = kKindNumber;
    if (valueType == 1) RValue_SetString(&value, request.Text().c_str());
    else value.real = request.F64();
    bool set = false;
    // Tested after the last read, so a request cut off anywhere changes nothing and answers 0.
    if (!request.Short()) {
        // Covers both the lookup and the assignment, since the entry pointer refers into the
        // structure's own storage.
        MutexGuard lock(DsMutex());
        if (RValue* entry = StructureEntry(kind, index, position, second)) {
            // The entry's old value is released: a text or array it held would otherwise leak.
            entry->Assign(value);
            set = true;
        }
    }
    // The local value stays this function's to release, whether or not it was assigned to an
    // entry.
    RValue_FreeIfNeeded(&value);
    reply.U32(set ? 1 : 0);
}
