// net/debugger/debug_state.cpp: the status reply and the virtual-machine state: the paused frame, its locals and call stack, globals, tables, instances and graphics state; image read-backs.
#include "net/debugger/debug_state.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/hash_map.h"
#include "core/object_base.h"
#include "core/profiler.h"
#include "core/variable_names.h"
#include "graphics/pixel_readback.h"
#include "graphics/render_state.h"
#include "graphics/surface.h"
#include "graphics/texture_slots.h"
#include "library/buffers/buffer_standard.h"
#include "library/ds/ds_tables.h"
#include "net/debugger/debug_handles.h"
#include "net/debugger/debug_io.h"
#include "net/debugger/debug_link.h"
#include "net/debugger/debug_values.h"
#include "world/instance.h"
#include "world/room_instances.h"
#include "vm/vm_exec.h"

namespace {

// Builds the replies that show the debugger the state of the game: a status reply, a
// virtual-machine state whose layout depends on whether the game is paused, and image pixels. Each
// entry point reads its request fields first and then appends to the writer in a fixed order the
// debugger must follow, since sections carry no names. The helpers write counts ahead of their
// entries, patching them in when the number is known only after a walk. Console text, tags, frame
// times and the pending error are taken out of the shared Debugger state as they are sent, so they
// go out once.
constexpr uint32_t kAbsent = 0xFFFFFFFFu;
constexpr int32_t kMostNestedCalls = 100;

// Flags of the virtual-machine state request.
constexpr int32_t kWantInstances = 1 << 0, kWantRenderState = 1 << 1, kWantTextures = 1 << 2, kWantGlobals = 1 << 3,
                  kWantLocals = 1 << 4, kWantSelf = 1 << 5, kWantCallStack = 1 << 6;
// Flags of the status request.
constexpr int32_t kStatusProfiler = 1 << 0, kStatusUnthrottled = 1 << 1;

// The render-state block: the manager's 35 values and three words of the draw state.
constexpr uint32_t kRenderStateWords = 38;
// One request may name many images: one that would take the reply past this answers as unreadable.
constexpr size_t kMostImageReplyBytes = size_t(1) << 28;

uint32_t HeapBytes() {
    // The link's own console buffer is taken off so that it does not show as memory of the game.
    // The capacity is used because that is what the string holds, even after it is cleared.
    const int64_t used = MemoryManager_GetTotals().bytesInUse - int64_t(Debugger.console.capacity());
    return uint32_t(used > 0 ? used : 0);
}

void WriteConsoleCopy(DebugWriter& out) {
    out.String(Debugger.console.c_str());
    Debugger.console.clear();
}

uint32_t InstanceId(const CInstance* instance) { return instance ? uint32_t(instance->id) : 0; }

// The debugger must know the mode to read this: a full tagged value with script objects enabled, a
// bare u32 id without. The value only borrows the instance; no reference is added.
void WriteSelfOrOther(DebugWriter& out, CInstance* instance) {
    if (ScriptObjectsEnabled) {
        RValue value;
        value.obj = instance;
        value.flags = 0;
        value.kind = kKindObject;
        Debug_WriteValue(out, value);
    } else {
        out.U32(InstanceId(instance));
    }
}

void WriteArguments(DebugWriter& out, const RValue* values, int32_t count) {
    // A missing array or a negative count is written as an empty list, so the count always matches
    // the values that follow.
    if (!values || count < 0) count = 0;
    out.U32(uint32_t(count));
    for (int32_t i = 0; i < count; ++i) Debug_WriteValue(out, values[i]);
}

// Copied out byte by byte, so the record on the stack need not be aligned for its type.
VMCallRecord RecordAt(const uint8_t* at) {
    VMCallRecord r;
    std::memcpy(static_cast<void*>(&r), at, sizeof r);
    return r;
}

void WriteCall(DebugWriter& out, const VMBuffer* buffer, int32_t offset, const CInstance* self, const CInstance* other,
               const RValue* args, int32_t argc, VxObjectBase* locals) {
    out.U64(DebugHandle_ForCode(buffer));
    out.U32(uint32_t(offset));
    out.U32(InstanceId(self));
    out.U32(InstanceId(other));
    WriteArguments(out, args, argc);
    Debug_WriteVariables(out, locals, kUserVariableIdBase);
}

// The callers recorded on one frame's stack, innermost first; the count written.
uint32_t WriteNestedCalls(DebugWriter& out, const VMExec* ctx) {
    // A record describes the caller (its code, offset, self, other and locals), but the number of
    // that caller's arguments stands in the next record up, with the values right behind it. With
    // records A, B and a base C, the loop writes A's caller with the arguments at B, then B's
    // caller with those at C, and returns 2. The base has no buffer and ends the walk; the limit
    // of 100 ends it on a very deep stack.
    const uint8_t* at = ctx->callRecord;
    uint32_t written = 0;
    for (int32_t n = 0; n < kMostNestedCalls && at; ++n) {
        const VMCallRecord r = RecordAt(at);
        if (!r.buffer) break;  // the run's base record
        // The caller's arguments lie above its own record.
        at += r.callerRecordOffset;
        const VMCallRecord caller = RecordAt(at);
        WriteCall(out, r.buffer, r.callerOffset, r.self, r.other, reinterpret_cast<const RValue*>(at + kVMCallRecordBytes),
                  caller.argumentCount, r.locals);
        ++written;
    }
    return written;
}

void WriteCallStack(DebugWriter& out, const VMExec* current) {
    // The current frame's own arguments come first and are not part of the count; its position was
    // already written by WriteFrame.
    const VMCallRecord own = RecordAt(current->callRecord);
    WriteArguments(out, reinterpret_cast<const RValue*>(current->callRecord + kVMCallRecordBytes), own.argumentCount);
    const size_t counted = out.Placeholder();
    uint32_t written = WriteNestedCalls(out, current);
    for (const VMExec* ctx = current->outer; ctx; ctx = ctx->outer) {
        const VMCallRecord r = RecordAt(ctx->callRecord);
        WriteCall(out, ctx->buffer, ctx->current, ctx->self, ctx->other,
                  reinterpret_cast<const RValue*>(ctx->callRecord + kVMCallRecordBytes), r.argumentCount, ctx->locals);
        // An outer context adds its own frame and its nested callers: 2 callers in the current
        // context and one outer context with 1 caller give 2 + (1 + 1) = 4.
        written += 1 + WriteNestedCalls(out, ctx);
    }
    out.Patch(counted, written);
}

void WriteFrame(DebugWriter& out, int32_t flags) {
    VMExec* ctx = VM_CurrentContext;
    while (ctx && ctx->inner) ctx = ctx->inner;
    // With no code running, the all-ones word is the whole frame section: no self, locals or call
    // stack follow.
    if (!ctx) {
        out.U64(~uint64_t(0));
        return;
    }
    out.U64(DebugHandle_ForCode(ctx->buffer));
    out.U32(uint32_t(ctx->current));
    WriteSelfOrOther(out, ctx->self);
    WriteSelfOrOther(out, ctx->other);
    Debug_WriteVariables(out, ctx->locals, kUserVariableIdBase, (flags & kWantLocals) != 0);
    if ((flags & kWantSelf) && ctx->self) {
        out.U32(1);
        Debug_WriteInstance(out, ctx->self);
    } else {
        out.U32(0);
    }
    if (flags & kWantCallStack) WriteCallStack(out, ctx);
    else out.U32(kAbsent);
}

void WriteGlobals(DebugWriter& out) {
    const size_t counted = out.Placeholder();
    VxObjectBase* globals = GlobalScriptObject;
    // The count stays at the placeholder's 0.
    if (!globals) return;
    uint32_t written = 0;
    auto one = [&](int32_t slot, const RValue& value) {
        // Unset slots are neither written nor counted, which is why the count is patched at the
        // end.
        if (value.Kind() == kKindUnset) return;
        out.S32(slot);
        std::vector<uint8_t>& sent = Debugger.globalNameSent;
        // In version-2 mode a name goes out only the first time its slot is sent on this
        // connection. Slot 5 with 3 bytes in the list grows it to 6 and marks the last; the next
        // reply sends no name for it.
        if (LayerMode && (size_t(slot) >= sent.size() || !sent[size_t(slot)])) {
            if (size_t(slot) >= sent.size()) sent.resize(size_t(slot) + 1, 0);
            sent[size_t(slot)] = 1;
            const char* name = Variable_GetName(nullptr, kVariableScopeGlobal, slot + kUserVariableIdBase);
            DebugConsole->Output("Sending global name: varind:%d name:%s\n", slot, name);
            out.String(name);
        } else {
            // A zero length means no name follows. It cannot be mistaken for a text, since even an
            // empty one is written with length 1 for its NUL.
            out.U32(0);
        }
        Debug_WriteValue(out, value);
        ++written;
    };
    // Globals may lie in the slot array, the map or both, so both are walked under one count.
    for (int32_t slot = 0; globals->slots && slot < globals->slotCapacity; ++slot) one(slot, globals->slots[slot]);
    if (globals->varMap) {
        int32_t cursor = -1, slot = 0;
        while (RValue** cell = globals->varMap->Next(&cursor, &slot)) {
            if (*cell) one(slot, **cell);
        }
    }
    out.Patch(counted, written);
}

void WriteTableSizes(DebugWriter& out) {
    for (int32_t count : {DsLists.count, DsStacks.count, DsMaps.count, DsQueues.count, DsPriorities.count, DsGrids.count})
        out.U32(uint32_t(count));
}

void WriteInstanceList(DebugWriter& out) {
    const size_t counted = out.Placeholder();
    uint32_t written = 0;
    if (!CurrentRoomInstances) return;
    for (const CInstance* in = CurrentRoomInstances->active.head; in; in = in->next) {
        out.U32(uint32_t(in->id));
        out.U32(uint32_t(in->object_index));
        ++written;
    }
    out.Patch(counted, written);
}

// Writers that fill a byte buffer (the profiler, the render-state manager): their bytes in the reply.
void WriteThroughBuffer(DebugWriter& out, void (*fill)(IBuffer* buffer)) {
    Buffer_Standard buffer(256, buffer_grow, 1);
    fill(&buffer);
    // Only the bytes up to the write position are copied, not the whole allocation, and never more
    // than the buffer holds.
    out.Bytes(buffer.data, size_t(std::min(buffer.position, buffer.size)));
}

void WriteRenderState(DebugWriter& out) {
    // The count goes out before the words, so what the manager writes and the three words after it
    // must add up to exactly 38. Adding a value to either means changing the constant.
    out.U32(kRenderStateWords);
    WriteThroughBuffer(out, [](IBuffer* buffer) { RenderStateManager::WriteToBuffer(buffer); });
    out.U32(GR_GetInterpolation() ? 1 : 0);
    out.U32(GR_GetTextureRepeat() ? 1 : 0);
    out.S32(Surface_BoundTarget());
}

void WriteTexturesAndSurfaces(DebugWriter& out) {
    out.S32(TextureSlots.length);
    // A count below 1 ends the section, so a 0 reads the same as the one written when textures
    // were not asked for.
    if (TextureSlots.length < 1) return;
    out.S32(Surface_Exists(ApplicationSurface.id) ? ApplicationSurface.id : -1);
    const std::vector<int32_t> ids = Surface_ListIds();
    out.U32(uint32_t(ids.size()));
    for (int32_t id : ids) out.S32(id);
}

// A texture's or a surface's pixels as the device holds them, or s32 -1 alone.
void WriteImage(DebugWriter& out, int32_t id, bool isTexture) {
    // The texture starts as the requested id even if the lookup then fails. What stops the read in
    // that case is the size, which stays 0 by 0.
    int32_t texture = id, surface = -1, width = 0, height = 0;
    // The device belongs to the game's thread.
    if (Debug_OnKeepAliveThread()) {
        texture = -1;
    } else if (isTexture) {
        if (GR_Texture_Exists(id)) {
            width = TextureSlots.slots[id].width;
            height = TextureSlots.slots[id].height;
        }
    } else if (Surface_Find(id)) {
        // The application surface's texture may be made only now.
        texture = Surface_GetTexture(id);
        surface = id;
        width = Surface_GetWidth(id);
        height = Surface_GetHeight(id);
    }
    TexturePage* page = GR_Texture_GetPage(texture);
    const size_t bytes = size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 4;
    uint8_t* pixels = nullptr;
    // The reply so far counts towards the limit. An 8192 by 8192 image needs 8192 * 8192 * 4 =
    // 2^28 bytes, the limit itself, so with the image count already written it is answered with
    // -1. Smaller images after it can still be sent.
    if (page && bytes > 0 && out.Size() + bytes <= kMostImageReplyBytes)
        pixels = GR_Texture_ReadPixels(page, 0, 0, width, height);
    if (!pixels) {
        out.S32(-1);
        return;
    }
    out.S32(texture);
    out.S32(surface);
    out.U32(uint32_t(width));
    out.U32(uint32_t(height));
    out.U32(uint32_t(bytes));
    out.Bytes(pixels, bytes);
    // The pixels belong to this function once read; the reply holds its own copy.
    MemoryManager_Free(pixels);
}

}  // namespace

void Debug_WriteStatus(DebugReader& request, DebugWriter& reply) {
    const uint32_t echo = request.U32();
    const int32_t flags = request.S32();
    reply.U32(Debugger.paused ? 1 : 0);
    reply.U32(echo);
    if (LayerMode) {
        reply.U32(uint32_t(Debugger.frameSamples.size()));
        for (float sample : Debugger.frameSamples) reply.F32(sample);
        Debugger.frameSamples.clear();
        reply.S32(DebugShell_Hooks.framesLastSecond());
    } else {
        // The average since the last status reply: a sum of 33200 over 2 frames gives 16600.
        // Without any frame it is 0, which also avoids the division by zero.
        reply.S32(Debugger.frameCount > 0 ? int32_t(Debugger.frameSum / float(Debugger.frameCount)) : 0);
        Debugger.frameSum = 0.0f;
        Debugger.frameCount = 0;
    }
    reply.U32(HeapBytes());
    reply.U64(0);
    if (LayerMode) {
        const size_t count = Debugger.tags.size();
        // Debug_AddEventTag stops at 4096 tags, so the count fits in 16 bits.
        reply.U16(uint16_t(count));
        for (const DebugTag& tag : Debugger.tags) {
            reply.U16(tag.kind);
            reply.String(tag.text.c_str());
        }
        Debugger.tags.clear();
        Debugger.tagLimitReported = false;
    }
    WriteConsoleCopy(reply);
    WriteThroughBuffer(reply, [](IBuffer* buffer) { CProfiler::WriteToBuffer(buffer); });
    // A request cut short still gets its full reply, but its missing flags read as 0 and would
    // turn the profiler off and the frame wait on, so the settings are left alone.
    if (request.Short()) return;
    CProfiler::SetEnabled((flags & kStatusProfiler) != 0);
    DebugShell_Hooks.setFrameWait((flags & kStatusUnthrottled) == 0);
}

void Debug_WriteVMState(DebugReader& request, DebugWriter& reply) {
    const int32_t flags = request.S32();
    reply.U32(Debugger.paused ? 1 : 0);
    // While running, the reply has no frame, console text or error; those stay for a later reply.
    // Sections not asked for are left out without a marker, so the debugger must go by the flags
    // it sent.
    if (!Debugger.paused) {
        if (flags & kWantGlobals) WriteGlobals(reply);
        WriteTableSizes(reply);
        if (flags & kWantInstances) WriteInstanceList(reply);
        return;
    }
    reply.U32(HeapBytes());
    reply.U64(0);
    WriteFrame(reply, flags);
    if (flags & kWantGlobals) WriteGlobals(reply);
    WriteConsoleCopy(reply);
    WriteTableSizes(reply);
    if (flags & kWantInstances) WriteInstanceList(reply);
    if (flags & kWantRenderState) WriteRenderState(reply);
    else reply.U32(0);
    if (flags & kWantTextures) WriteTexturesAndSurfaces(reply);
    else reply.U32(0);
    reply.String(Debugger.pendingError.c_str());
    // Cleared once sent, so the next state reply does not show the same error again.
    Debugger.pendingError.clear();
}

void Debug_WriteImages(DebugReader& request, DebugWriter& reply) {
    // Each entry takes 8 bytes, so a count of 1000 with 24 bytes left becomes 3. A negative count
    // turns into a huge unsigned one and is cut the same way. The count sent back is therefore the
    // number of images really answered.
    const uint32_t count = request.Fits(uint32_t(request.S32()), 8);
    reply.U32(count);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t id = request.S32();
        const bool isTexture = request.U32() != 0;
        WriteImage(reply, id, isTexture);
    }
}
