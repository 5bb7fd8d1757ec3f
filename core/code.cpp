// core/code.cpp: building, listing and running code objects, and the code table resources refer to.
#include "core/code.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/builtin_registry.h"
#include "core/compiled_code.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/profiler.h"
#include "core/vm_buffer.h"
#include "core/vm_running.h"

CodeObjectList CodeObjects = {nullptr, 0};
PointerArray<CCode> CodeTable;
bool CodeExecutionOn = true;
int32_t Code_RunDepth = 0;
void (*Code_AfterOutermostRun)() = nullptr;
CodeChunkInfo CodeChunk = {false, 0};

namespace {

constexpr size_t kPendingErrorBytes = 2048;
char PendingErrorText[kPendingErrorBytes] = "";

// Units of code the game has: the first growth of the table makes room for all of them.
int32_t GameCodeCount() { return CompiledCodeMode ? CompiledCode_EntryCount() : CodeChunk.count; }

}  // namespace

// Binds the object to its code by index: a compiled entry in compiled mode, otherwise buffers over
// the CODE entry. When neither is found the object still gets a runnable kind, but Code_Execute
// finds no entry and no buffer and does nothing.
CCode::CCode(int32_t index, int flag) : codeIndex(index) {
    if (CompiledCodeMode) {
        // The compiled game numbers its code so that every index has an entry; one that has not
        // came from broken game data and must not be read past the table.
        compiledEntry = CompiledCode_FindEntry(index);
        if (compiledEntry) {
            name = compiledEntry->name;
        } else {
            DebugConsole->Output("Code index %d has no compiled entry (%d entries): it runs as nothing\n", index,
                                 CompiledCode_EntryCount());
        }
        source = "";
    } else {
        source = "";
        CodeEntryView entry;
        if (Code_ReadEntry(index, &entry)) {
            name = entry.name;
            codeBuffer = new VMBuffer(entry.bytecode, int32_t(entry.length), false);
            if (CodeChunk.newerFormat) {
                codeOffset = int32_t(entry.startOffset);
                codeBuffer->entryOffset = codeOffset;
                localCount = entry.localCount;
                // The argument word packs two values: 0x6002 gives a count of 2 here and flags of
                // 3 from the top three bits below. In the older format the word is 0, so both stay
                // 0.
                argumentCount = entry.argumentWord & 0x1FFF;
            }
            argumentFlags = uint8_t(entry.argumentWord >> 13);
            codeBuffer->localsCount = localCount;
            // The buffer receives the whole argument word, flag bits included, unlike the object's
            // own argumentCount.
            codeBuffer->argumentCount = entry.argumentWord;
            if (CodeChunk.sourceText) {
                if (const char* text = CodeChunk.sourceText(index)) source = text;
            }
            if (CodeChunk.lineTable) {
                const uint8_t* words = nullptr;
                uint32_t wordCount = 0;
                if (CodeChunk.lineTable(index, &words, &wordCount) && wordCount > 0) {
                    // The line table is counted in 32-bit words, the buffer in bytes.
                    lineBuffer = new VMBuffer(words, int32_t(wordCount * 4), false);
                }
            }
        }
    }
    kind = flag == 1 ? kCodeKindFlagged : kCodeKindPlain;
    created = 1;
    listingSource = source;
    // Objects with a negative index are never linked or counted; the destructor's walk then finds
    // nothing and leaves the count alone.
    if (codeIndex >= 0) {
        next = CodeObjects.head;
        CodeObjects.head = this;
        ++CodeObjects.count;
    }
}

CCode::~CCode() {
    if (!keepListOnDelete) {
        // Walks the links rather than the objects, so removing the head and removing a later
        // object are the same assignment.
        for (CCode** link = &CodeObjects.head; *link; link = &(*link)->next) {
            if (*link == this) {
                *link = next;
                --CodeObjects.count;
                break;
            }
        }
    }
    // The table keeps no stale pointer to a freed object.
    if (tablePosition >= 0 && tablePosition < CodeTable.count && CodeTable.storage[tablePosition] == this) {
        CodeTable.storage[tablePosition] = nullptr;
    }
    VMBuffer_Delete(codeBuffer);
    VMBuffer_Delete(lineBuffer);
    RValue_FreeIfNeeded(&constant);
}

// The table grows by half when full: capacity 10 becomes 15, and 1 becomes 2 thanks to the
// rounding up. Capacity 0 would stay 0, so the first growth takes the game's code count instead.
int32_t Code_Add(int32_t codeIndex, int flag) {
    if (CodeTable.count + 1 > CodeTable.capacity) {
        int32_t grown = (3 * CodeTable.capacity + 1) / 2;
        if (grown == 0) grown = GameCodeCount();
        if (grown > CodeTable.capacity) {
            CodeTable.storage = static_cast<CCode**>(Code_Realloc(CodeTable.storage, sizeof(CCode*) * size_t(grown), __LINE__));
            CodeTable.capacity = grown;
        }
    }
    // Reached without room when the code count is 0 as well. The 0 returned is also the first
    // valid position, so a caller cannot tell the two apart by the number.
    if (!CodeTable.storage || CodeTable.count >= CodeTable.capacity) return 0;

    CCode* code = nullptr;
    if ((CodeChunk.seen || CompiledCodeMode) && codeIndex != -1) {
        code = new CCode(codeIndex, flag);
        // The destructor needs this position to find and empty its slot.
        code->tablePosition = CodeTable.count;
    }
    // A null code object still uses up a position, so Code_GetByIndex later returns null for it.
    CodeTable.storage[CodeTable.count] = code;
    return CodeTable.count++;
}

// Follows the entry list to one entry and checks each range before reading it. Some fields of out
// are filled before the last checks, so its contents count only when the result is true.
bool Code_ReadEntry(int32_t codeIndex, CodeEntryView* out) {
    const CodeChunkInfo& c = CodeChunk;
    if (!c.seen || !c.entries || !c.base || codeIndex < 0 || codeIndex >= c.count) return false;
    const uint64_t total = c.containerSize;
    // Testing the start first keeps total - at from wrapping below zero, and no sum is formed that
    // could overflow.
    auto inside = [total](uint64_t at, uint64_t bytes) { return at <= total && bytes <= total - at; };
    auto read32 = [](uint64_t at) {
        uint32_t v;
        // Copied bytewise because an offset in the container need not be aligned for a 32-bit
        // read.
        std::memcpy(&v, CodeChunk.base + at, 4);
        return v;
    };
    const uint64_t listAt = uint64_t(c.entries - c.base) + 4 * uint64_t(codeIndex);
    if (!inside(listAt, 4)) return false;
    const uint64_t entry = read32(listAt);
    // The older entry is a name offset and a length, with the bytecode right behind. The newer one
    // adds two 16-bit fields, a relative bytecode offset and a start offset.
    const uint64_t fixed = c.newerFormat ? 20 : 8;
    if (entry == 0 || !inside(entry, fixed)) return false;
    const uint32_t nameAt = read32(entry);
    // The terminating NUL must lie inside the container too, because the name is later used in
    // place as a C string.
    if (nameAt == 0 || !inside(nameAt, 1) || !std::memchr(c.base + nameAt, 0, size_t(total - nameAt))) return false;
    out->name = reinterpret_cast<const char*>(c.base + nameAt);
    out->length = read32(entry + 4);
    uint64_t code = entry + 8;
    out->localCount = 0;
    out->argumentWord = 0;
    out->startOffset = 0;
    if (c.newerFormat) {
        uint16_t half[2];
        std::memcpy(half, c.base + entry + 8, 4);
        out->localCount = half[0];
        out->argumentWord = half[1];
        int32_t relative;
        std::memcpy(&relative, c.base + entry + 12, 4);
        // The offset is signed and counts from its own field: an entry at 1000 with a relative
        // offset of -400 has its bytecode at 612.
        code = uint64_t(int64_t(entry + 12) + relative);
        out->startOffset = read32(entry + 16);
        if (int64_t(entry + 12) + relative < 0) return false;
    }
    // Lengths above INT32_MAX are refused because the constructor passes the length on as a signed
    // 32-bit size.
    if (!inside(code, out->length) || out->startOffset > out->length || out->length > uint32_t(INT32_MAX)) return false;
    out->bytecode = c.base + code;
    return true;
}

CCode* Code_GetByIndex(int32_t position) { return CodeTable.Get(position); }

// With execution switched off, ErrorState.codeError keeps its old value; a null code object still
// clears it. Neither case counts as a run.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int flags) {
    if (!CodeExecutionOn) return true;
    ErrorState.codeError = false;
    if (!code) return true;
    // Lives until the function returns, so the depth drops, and the hook of an outermost run
    // fires, only after the code has finished and any constant has been copied to result.
    const CodeRunDepth depth;
    switch (code->kind) {
        case kCodeKindPlain:
        case kCodeKindFlagged:
            // A compiled entry takes precedence over a buffer. Its event routine receives neither
            // result nor flags, so result stays as the caller left it.
            if (code->compiledEntry) {
                // Compiled events and room code take (self, other) only; a script entry has no
                // event routine and is run through the script table instead.
                if (code->compiledEntry->event) {
                    if (ProfilerEnabled) CProfiler::Begin(kProfileCode, code->codeIndex);
                    code->compiledEntry->event(self, other);
                    Profiler_EndIfEnabled();
                }
            } else if (code->codeBuffer && code->codeBuffer->size > 0) {
                if (ProfilerEnabled) CProfiler::Begin(kProfileCode, code->codeIndex);
                VM_RunCode(code, self, other, result, flags);
                Profiler_EndIfEnabled();
            }
            return true;
        case kCodeKindConstant:
            if (result) {
                // The old value is released before the copy overwrites it.
                RValue_FreeIfNeeded(result);
                result->CopyFrom(code->constant);
            }
            return true;
        default:
            return true;
    }
}

bool Code_IsBytecode(const CCode* code) {
    return (code->kind == kCodeKindPlain || code->kind == kCodeKindFlagged) && !code->compiledEntry && code->codeBuffer &&
           code->codeBuffer->size > 0;
}

// Builds the report from the pending text, then clears the error flag so the failure does not
// carry over. The constant false lets Code_ExecuteChecked return it directly from its ||
// expression.
bool Code_ReportFailedRun() {
    Error_BuildReport(PendingErrorText, 0);
    ErrorState.codeError = false;
    return false;
}

bool Code_ExecuteScript(CInstance* self, CInstance* other, CCode* code, RValue* result, int flags) {
    if (Code_Execute(self, other, code, result, flags)) return true;
    if (result) {
        RValue_FreeIfNeeded(result);
        RValue_InitString(result, "ERROR");
        result->flags = 0;
    }
    return false;
}

void Code_Finish() {}

const char* Code_PendingErrorText() { return PendingErrorText; }

void Code_SetPendingErrorText(const char* text) {
    // Passing the text through "%s" keeps percent signs in it literal, and snprintf terminates the
    // result even when it cuts it.
    std::snprintf(PendingErrorText, sizeof PendingErrorText, "%s", text ? text : "");
}
