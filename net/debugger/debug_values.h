// net/debugger/debug_values.h: encoding values, instances, variables and data for the debugger's replies, and the sub-commands that read or set them.
#pragma once

#include <cstdint>

class CInstance;
class DebugReader;
class DebugWriter;
class VxObjectBase;
struct RValue;

// u32 kind word, then by kind: f64 (number, bool), string, u64 handle (array, pointer, object),
// s32 (int32), u64 (int64), or nothing.
void Debug_WriteValue(DebugWriter& out, const RValue& value);
void Debug_WriteInstance(DebugWriter& out, CInstance* instance);
// u32 count, per set variable {s32 id, value}; the ids are slot + idBase. A null scope, or one not
// wanted, writes a count of 0.
void Debug_WriteVariables(DebugWriter& out, VxObjectBase* scope, int32_t idBase, bool wanted = true);

// Sub-commands 7 (instances), 8 (script objects), 12 (array rows), 13 (data-structure contents),
// 16 (buffer pages) and 17 (set a data-structure entry).
void Debug_WriteInstances(DebugReader& request, DebugWriter& reply);
void Debug_WriteObjects(DebugReader& request, DebugWriter& reply);
void Debug_WriteArrayRows(DebugReader& request, DebugWriter& reply);
void Debug_WriteStructures(DebugReader& request, DebugWriter& reply);
void Debug_WriteBufferPages(DebugReader& request, DebugWriter& reply, int32_t replyBuffer);
void Debug_SetStructureEntry(DebugReader& request, DebugWriter& reply);
