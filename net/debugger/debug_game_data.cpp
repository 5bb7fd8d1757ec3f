// net/debugger/debug_game_data.cpp: the game-structure packet (code, objects, scripts, names, rooms, timelines) and the debug-information packet.
#include "net/debugger/debug_game_data.h"

#include <string>

#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/code_locals.h"
#include "core/console.h"
#include "core/game_header.h"
#include "core/script.h"
#include "core/variable_names.h"
#include "core/vm_buffer.h"
#include "net/debugger/debug_handles.h"
#include "net/debugger/debug_io.h"
#include "net/debugger/debug_link.h"
#include "resources/debug_info.h"
#include "resources/game_data.h"
#include "room/room.h"
#include "room/room_table.h"
#include "world/event.h"
#include "world/object_table.h"
#include "world/timeline.h"
#include "world/timeline_table.h"
#include "vm/vm_exec.h"

namespace {

// Writes the two large packets that describe the game to the debugger. Debug_WriteGameStructure
// writes a header and then calls one writer per section, in a fixed order, each section opening
// with a four-letter tag. Code is sent once in the first section, and the later sections point
// back to it by code index and handle. Where entries can be skipped, a placeholder is written
// first and patched with the real count. Debug_WriteVxDebug sends the debug information on its
// own.
constexpr uint32_t kProtocolVersion = 9;
constexpr uint32_t kPlatformWindows = 0;
// Has the same bits as the -1 written elsewhere for missing code.
constexpr uint32_t kNone = 0xFFFFFFFFu;
// A local's id is this plus its place in its own code unit, so the fourth local of every unit is
// 200003.
constexpr int32_t kLocalIdBase = 200000;

// Puts the first character in the highest byte: "CODE" gives 0x434F4445. The casts keep a negative
// char from spreading its sign over the other bytes, and the array size admits only four-letter
// tags.
constexpr uint32_t Tag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}

// 0 stands for no code, so callers can pass a null event or script code straight in.
uint64_t HandleOf(const CCode* code) { return code ? DebugHandle_ForCode(code->codeBuffer) : 0; }

// A code object has bytes of its own unless it starts inside a block it shares.
bool OwnsBytes(const CCode* code) { return code->codeBuffer && code->codeBuffer->size > 0 && code->codeOffset == 0; }

void WriteCode(DebugWriter& out) {
    out.U32(Tag("CODE"));
    // Written ahead of the list without a later patch, so it has to agree with the number of
    // objects linked from head.
    out.U32(uint32_t(CodeObjects.count));
    int32_t units = 0;
    size_t bytes = 0;
    for (const CCode* code = CodeObjects.head; code; code = code->next) {
        out.U32(uint32_t(code->codeIndex));
        out.String(code->name);
        ++units;
        if (!OwnsBytes(code)) {
            // A zero size tells the reader that no bytes follow; the entry still carries its index
            // and name.
            out.U32(0);
            continue;
        }
        const VMBuffer* buffer = code->codeBuffer;
        out.U32(uint32_t(buffer->size));
        out.Bytes(buffer->code, size_t(buffer->size));
        // Pads to a multiple of four while the size already sent stays unpadded: 10 bytes are
        // followed by two zeros, and the reader has to round up to skip them.
        for (int32_t pad = buffer->size; pad & 3; ++pad) out.U8(0);
        bytes += size_t(buffer->size);
    }
    DebugConsole->Output("%d code buffers added (%d)\n", units, int32_t(bytes));
}

void WriteObjects(DebugWriter& out) {
    out.U32(Tag("OBJ_"));
    // Empty object slots are skipped, so the count is known only after the loop.
    const size_t counted = out.Placeholder();
    uint32_t written = 0;
    for (int32_t i = 0; i < Object_Count(); ++i) {
        const CObject* object = Object_FindByIndex(i);
        if (!object) continue;
        out.U32(uint32_t(object->index));
        out.U32(object->flags);
        out.U32(uint32_t(object->sprite));
        out.U32(uint32_t(object->mask));
        out.U32(uint32_t(object->depth));
        out.U32(uint32_t(object->parentIndex));
        out.String(object->name);
        // The type's number is not sent; its place in the sequence tells it, so a type without
        // events still writes a count of 0.
        for (const ObjectEventArray& type : object->events) {
            const size_t events = out.Placeholder();
            uint32_t present = 0;
            for (int32_t number = 0; number < type.count; ++number) {
                const CEvent* event = type.handlers ? type.handlers[number] : nullptr;
                if (!event) continue;
                // Sent because gaps are left out: handlers at 0 and 3 give a count of 2 and the
                // numbers 0 and 3.
                out.U32(uint32_t(number));
                out.U32(uint32_t(event->code ? event->code->codeIndex : -1));
                out.U64(HandleOf(event->code));
                out.String(event->code ? event->code->name : nullptr);
                ++present;
            }
            out.Patch(events, present);
        }
        ++written;
    }
    out.Patch(counted, written);
}

void WriteScripts(DebugWriter& out) {
    out.U32(Tag("SCRT"));
    out.U32(uint32_t(Script_Count()));
    for (int32_t i = 0; i < Script_Count(); ++i) {
        const CScript* script = Script_At(i);
        const CCode* code = script ? script->GetCode() : nullptr;
        const int32_t index = code ? code->codeIndex : -1;
        out.U32(uint32_t(index));
        // A script without code has no handle fields at all, only -1 and its name, so the reader
        // must test the index first.
        if (index >= 0) {
            const uint64_t handle = HandleOf(code);
            out.U64(handle);
            // The first handle names the block and this one the script's start inside it: offset
            // 64 gives handle + 64. A missing block stays 0 instead of becoming a bare offset.
            out.U64(handle ? handle + uint64_t(code->codeOffset) : 0);
        }
        out.String(script ? script->name : nullptr);
    }
}

void WriteNames(DebugWriter& out) {
    out.U32(Tag("FUNC"));
    out.U32(uint32_t(Builtin_Count()));
    for (int32_t i = 0; i < Builtin_Count(); ++i) {
        const BuiltinFunctionRecord* record = Builtin_Record(i);
        out.String(record ? record->name : nullptr);
    }
    // The built-in variable names here and the string table at the end are sent only outside
    // LayerMode, so the section's layout depends on the mode.
    if (!LayerMode) {
        out.U32(uint32_t(BuiltinVariable_Count()));
        for (int32_t i = 0; i < BuiltinVariable_Count(); ++i) out.String(BuiltinVariable_GetName(i));
    }
    // Rebuilt with each structure packet, one mark per global; a negative count gives an empty
    // list.
    Debugger.globalNameSent.assign(size_t(GlobalVariableCount > 0 ? GlobalVariableCount : 0), 0);
    out.S32(GlobalVariableCount);
    for (int32_t i = 0; i < GlobalVariableCount; ++i) {
        // Globals are numbered from 0 here, though the name lookup needs the base added; instance
        // variables below are sent with the base included.
        out.S32(i);
        out.String(Variable_GetName(nullptr, kVariableScopeGlobal, i + kUserVariableIdBase));
        Debugger.globalNameSent[size_t(i)] = 1;
    }
    out.S32(InstanceVariableCount);
    for (int32_t i = 0; i < InstanceVariableCount; ++i) {
        out.S32(i + kUserVariableIdBase);
        out.String(Variable_GetName(nullptr, kVariableScopeInstance, i + kUserVariableIdBase));
    }
    // The units are found by asking for one after another until none is left, so their count is
    // patched in afterwards.
    const size_t counted = out.Placeholder();
    uint32_t units = 0;
    const char* codeName = nullptr;
    int32_t count = 0;
    const char* const* names = nullptr;
    for (int32_t i = 0; Variable_CodeLocalsAt(i, &codeName, &count, &names); ++i) {
        out.String(codeName);
        out.U32(uint32_t(count));
        for (int32_t p = 0; p < count; ++p) {
            out.S32(p + kLocalIdBase);
            out.String(names[p]);
        }
        ++units;
    }
    out.Patch(counted, units);
    if (!LayerMode) {
        // The string table travels as an id of ours, never as an address.
        out.U64(0);
        out.U32(uint32_t(GameData.stringCount));
        for (int32_t i = 0; i < GameData.stringCount; ++i) {
            uint32_t length = 0;
            bool inside = true;
            const char* text = VM_StringTableText(i, &length, &inside);
            // The copy adds the terminator that String needs, as the text comes with a length. It
            // lives until the end of this statement, long enough for the call.
            out.String(text && length > 0 ? std::string(text, length).c_str() : nullptr);
        }
    }
}

void WriteRooms(DebugWriter& out) {
    out.U32(Tag("CCOD"));
    out.U32(uint32_t(Room_Count()));
    for (int32_t i = 0; i < Room_Count(); ++i) {
        const CRoom* room = Room_Get(i);
        out.String(Room_GetName(i));
        if (room && room->creationCode) {
            out.U32(uint32_t(room->creationCode->codeIndex));
            out.U64(HandleOf(room->creationCode));
        } else {
            // No handle follows in this case, unlike in the timeline section, where one is written
            // even without code.
            out.U32(kNone);
        }
        const size_t counted = out.Placeholder();
        uint32_t written = 0;
        // A missing room still gets its entry, with no instances.
        for (int32_t k = 0; room && k < room->sourceInstances.length; ++k) {
            const RoomInstanceRecord& record = room->sourceInstances.storage[k];
            const CCode* code = Code_GetByIndex(record.creationCode);
            // Only instances with creation code are listed, so the count can be lower than the
            // room's number of instances.
            if (!code) continue;
            out.U32(uint32_t(code->codeIndex));
            out.U64(HandleOf(code));
            out.String(code->name);
            out.U32(uint32_t(record.id));
            ++written;
        }
        out.Patch(counted, written);
    }
}

void WriteTimelines(DebugWriter& out) {
    out.U32(Tag("TMLN"));
    out.U32(uint32_t(TimeLine_Count()));
    for (int32_t i = 0; i < TimeLine_Count(); ++i) {
        const CTimeLine* timeline = TimeLine_Get(i);
        out.String(TimeLine_GetName(i));
        const int32_t moments = timeline ? timeline->GetCount() : 0;
        out.U32(uint32_t(moments));
        for (int32_t m = 0; m < moments; ++m) {
            const CEvent* event = TimeLineEntry_Event(timeline->GetEntry(m));
            const CCode* code = event ? event->code : nullptr;
            out.U32(uint32_t(timeline->GetStep(m)));
            // A moment without code keeps its row, with -1 here and a 0 handle, because the moment
            // count was already written.
            out.U32(uint32_t(code ? code->codeIndex : -1));
            out.U64(HandleOf(code));
        }
    }
}

}  // namespace

void Debug_WriteGameStructure(DebugWriter& out) {
    out.U32(kDebugReplyMagic);
    const size_t length = out.Placeholder();
    // The command number this packet answers, in the same place as in the other replies.
    out.U32(2);
    out.U32(Tag("VER_"));
    out.U32(kProtocolVersion);
    out.U32(kPlatformWindows);
    WriteCode(out);
    WriteObjects(out);
    WriteScripts(out);
    WriteNames(out);
    WriteRooms(out);
    WriteTimelines(out);
    // Patched last, so that it covers the header and all sections.
    out.Patch(length, uint32_t(out.Size()));
    DebugConsole->Output("Debug_SendGameStructure: packet size %d\n", int32_t(out.Size()));
}

// This packet has no command word: the debug information starts right after the length. Without
// any, a single zero word takes its place and the packet is 12 bytes long.
void Debug_WriteVxDebug(DebugWriter& out) {
    out.U32(kDebugReplyMagic);
    const size_t length = out.Placeholder();
    uint32_t size = 0;
    const uint8_t* bytes = DebugInfo_Bytes(&size);
    if (bytes) out.Bytes(bytes, size);
    else out.U32(0);
    out.Patch(length, uint32_t(out.Size()));
    DebugConsole->Output("Debug_SendVxDebug: packet size %d\n", int32_t(out.Size()));
}
