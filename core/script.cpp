// core/script.cpp: the script table: the SCPT and GLOB readers, preparation and running scripts with arguments.
#include "core/script.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/compiled_code.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "core/vm_running.h"

ScriptArgumentsData ScriptArguments = {nullptr, 0};

CScript** Script_Entries = nullptr;
int32_t Script_EntryCount = 0;

namespace {

// The table: a script and a name copy (memory tag "Script_Main") per index; a null script is an
// empty entry.
CScript**& Scripts = Script_Entries;
char** Names = nullptr;
int32_t& Count = Script_EntryCount;

// The GLOB chunk's list, kept inside the game data until the Prepare step runs it.
const uint8_t* GlobCodes = nullptr;
int32_t GlobCount = 0;

constexpr int kInlineArguments = 16;

uint32_t Read32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

const char* LastRefusal = nullptr;  // why the last SCPT or GLOB chunk was refused

// A chunk's place inside its container, as offsets from the container's first byte.
struct ChunkBounds {
    uint64_t start;          // first byte of the chunk data
    uint64_t end;            // one past its last byte
    uint64_t containerSize;  // bytes of the whole container
};

// The loader accepts a container only when its FORM size word matches the block, so that word
// bounds every offset. False when the chunk does not lie inside the container.
bool FindBounds(const uint8_t* data, uint32_t size, const uint8_t* base, ChunkBounds* out) {
    if (!data || !base || data < base) return false;
    const uint64_t containerSize = 8 + uint64_t(Read32(base + 4));
    const uint64_t start = uint64_t(data - base);
    if (start < 8 || start + size > containerSize) return false;
    *out = {start, start + size, containerSize};
    return true;
}

// A NUL-terminated text that starts and ends inside the container; offset 0 means none.
bool IsText(const ChunkBounds& bounds, const uint8_t* base, uint32_t offset) {
    if (offset == 0 || offset >= bounds.containerSize) return false;
    return std::memchr(base + offset, 0, size_t(bounds.containerSize - offset)) != nullptr;
}

// Scripts keep a code index when code exists as such; otherwise the second word names their text.
bool ScriptsHoldCodeIndices() { return CodeChunk.seen || CompiledCodeMode; }

// Why a chunk was refused, or null when every entry can be read.
const char* CheckScriptChunk(const uint8_t* data, uint32_t size, const uint8_t* base, const ChunkBounds& bounds) {
    if (size < 4) return "no count";
    const uint32_t count = Read32(data);
    if (count > (size - 4) / 4 || count > uint32_t(INT32_MAX)) return "count past the chunk";
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = Read32(data + 4 + 4 * uint64_t(i));
        if (entry == 0) continue;
        if (entry < bounds.start || uint64_t(entry) + 8 > bounds.end) return "entry outside the chunk";
        if (!IsText(bounds, base, Read32(base + entry))) return "name outside the game data";
        // A text offset of 0 is a script without text: the script step refuses it, not the load.
        const uint32_t text = Read32(base + entry + 4);
        if (!ScriptsHoldCodeIndices() && text != 0 && !IsText(bounds, base, text)) {
            return "script text outside the game data";
        }
    }
    return nullptr;
}

char* CopyText(const char* text, const char* module) {
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager_Alloc(n, module, __LINE__, false));
    std::memcpy(copy, text, n);
    return copy;
}

void FreeTable() {
    for (int32_t i = 0; i < Count; ++i) {
        delete Scripts[i];
        MemoryManager_Free(Names[i]);
    }
    MemoryManager_Free(Scripts);
    MemoryManager_Free(Names);
    Scripts = nullptr;
    Names = nullptr;
    Count = 0;
}

// Releases every argument value and leaves it undefined: a run consumes its arguments.
void ConsumeArguments(int argc, RValue* args) {
    for (int i = 0; i < argc; ++i) RValue_AssignUndefined(&args[i]);
}

}  // namespace

// ---- CScript ------------------------------------------------------------------------------------

CScript::~CScript() {
    delete code;
    MemoryManager_Free(text);
}

void CScript::LoadFromChunk(const uint8_t* entry, const uint8_t* base) {
    name = reinterpret_cast<const char*>(base + Read32(entry));
    delete code;
    code = nullptr;
    MemoryManager_Free(text);
    text = nullptr;
    if (ScriptsHoldCodeIndices()) {
        codeIndex = int32_t(Read32(entry + 4));
    } else if (const uint32_t offset = Read32(entry + 4); offset != 0) {
        text = CopyText(reinterpret_cast<const char*>(base + offset), "Script_Class");
    }
}

bool CScript::Prepare() {
    if (CompiledCodeMode) {
        // A code index past the compiled table came from broken game data: refuse it rather than
        // read outside the table.
        compiledEntry = CompiledCode_FindEntry(codeIndex);
        if (!compiledEntry || !compiledEntry->script) {
            compiledEntry = nullptr;
            char why[128];
            std::snprintf(why, sizeof why, "code index %d has no compiled script (%d entries)", codeIndex,
                          CompiledCode_EntryCount());
            Code_SetPendingErrorText(why);
            return false;
        }
        return true;
    }
    if (!CodeChunk.seen) return false;
    delete code;
    code = new CCode(codeIndex, 0);
    return true;
}

char* CScript::GetText() const { return CopyText(text ? text : "", "Script_Class"); }

// ---- The table ----------------------------------------------------------------------------------

void Script_ClearTable() {
    FreeTable();
    // The list points into the game data that is about to be read again.
    GlobCodes = nullptr;
    GlobCount = 0;
}

bool Script_ReadChunk(const uint8_t* data, uint32_t size, const uint8_t* base) {
    ChunkBounds bounds;
    const char* why = FindBounds(data, size, base, &bounds) ? CheckScriptChunk(data, size, base, bounds)
                                                            : "chunk outside the game data";
    LastRefusal = why;
    if (why) {
        DebugConsole->Output("SCPT chunk refused: %s\n", why);
        return false;
    }
    // Reading the chunk again replaces the table whole: nothing of the old one is left behind.
    FreeTable();
    const int32_t count = int32_t(Read32(data));
    if (count == 0) return true;
    Scripts = static_cast<CScript**>(MemoryManager_Alloc(sizeof(CScript*) * size_t(count), "Script_Main", __LINE__, true));
    Names = static_cast<char**>(MemoryManager_Alloc(sizeof(char*) * size_t(count), "Script_Main", __LINE__, true));
    Count = count;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t entry = Read32(data + 4 + 4 * size_t(i));
        if (entry == 0) continue;
        auto* script = new CScript();
        script->LoadFromChunk(base + entry, base);
        Scripts[i] = script;
        Names[i] = CopyText(script->name, "Script_Main");
    }
    return true;
}

bool Script_ReadGlobChunk(const uint8_t* data, uint32_t size, const uint8_t* base) {
    ChunkBounds bounds;
    if (!FindBounds(data, size, base, &bounds) || size < 4 || Read32(data) > (size - 4) / 4) {
        LastRefusal = "its list does not fit the chunk";
        DebugConsole->Output("GLOB chunk refused: %s\n", LastRefusal);
        return false;
    }
    LastRefusal = nullptr;
    GlobCount = int32_t(Read32(data));
    GlobCodes = data + 4;
    return true;
}

const char* Script_LastChunkRefusal() { return LastRefusal; }

bool Script_Prepare() {
    for (int32_t i = 0; i < Count; ++i) {
        if (!Scripts[i] || Scripts[i]->Prepare()) continue;
        const std::string message =
            std::string("COMPILATION ERROR in Script: ") + Names[i] + "\n" + Code_PendingErrorText();
        Error_Display(message.c_str(), true);
        return false;
    }
    // The global object is self and other of these blocks, with script objects on or off; with
    // them on also of the scripts run once below.
    auto* global = reinterpret_cast<CInstance*>(GlobalScriptObject);
    for (int32_t i = 0; i < GlobCount; ++i) {
        auto* code = new CCode(int32_t(Read32(GlobCodes + 4 * size_t(i))), 0);
        RValue result;
        RValue_SetUndefined(&result);
        Code_ExecuteChecked(global, global, code, &result, 0);
        RValue_FreeIfNeeded(&result);
        delete code;
    }
    if (!ScriptObjectsEnabled) return true;
    // Each script that owns its bytecode block runs once, defining the functions it holds. Compiled
    // scripts have no code object to test and do not run here.
    for (int32_t i = 0; i < Count; ++i) {
        const CCode* code = Scripts[i] ? Scripts[i]->code : nullptr;
        if (!code || code->codeOffset != 0) continue;
        RValue result;
        result.v64 = 0;
        result.flags = 0;
        result.kind = kKindUnset;
        Script_Run(i, global, global, 0, &result, nullptr);
        RValue_FreeIfNeeded(&result);
    }
    return true;
}

bool Script_Run(int32_t index, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args) {
    if (!Script_IsValid(index)) return false;
    assert(argc >= 0 && (argc == 0 || args));
    CScript* script = Scripts[index];
    CCode* code = script->code;
    // Code bound to a compiled entry, or without bytecode, has nothing to run here; the arguments
    // stay with the caller.
    if (code && (code->compiledEntry || VMBuffer_Size(code->codeBuffer) <= 0)) return true;

    RValue scratch;
    RValue_SetUndefined(&scratch);
    if (!result) result = &scratch;
    const ScriptArgumentsData saved = ScriptArguments;
    ScriptArguments = {args && argc > 0 ? args : nullptr, args && argc > 0 ? argc : 0};
    bool ok = true;
    if (code) {
        ok = Code_ExecuteScript(self, other, code, result, self ? 1 : 0);
        if (!ok) {
            const std::string text = std::string("In script ") + Names[index] + ":\n" + Code_PendingErrorText();
            Code_SetPendingErrorText(text.c_str());
        }
    } else if (script->compiledEntry && script->compiledEntry->script) {
        RValue* inlinePointers[kInlineArguments];
        RValue** pointers = inlinePointers;
        if (argc > kInlineArguments) {
            pointers = static_cast<RValue**>(MemoryManager_Alloc(sizeof(RValue*) * size_t(argc), "Script_Main", __LINE__, false));
        }
        for (int i = 0; i < argc; ++i) pointers[i] = &args[i];
        script->compiledEntry->script(self, other, result, argc, pointers);
        if (pointers != inlinePointers) MemoryManager_Free(pointers);
    }
    ConsumeArguments(argc, args);
    ScriptArguments = saved;
    RValue_FreeIfNeeded(&scratch);
    return ok;
}

int32_t Script_Count() { return Count; }

bool Script_IsValid(int32_t index) { return index >= 0 && index < Count && Scripts[index]; }

const char* Script_NameOf(int32_t index) { return Script_IsValid(index) ? Names[index] : "<undefined>"; }

int Script_IndexOf(const char* name) {
    if (!name) return -1;
    for (int32_t i = Count - 1; i >= 0; --i) {
        if (Scripts[i] && std::strcmp(Names[i], name) == 0) return i;
    }
    return -1;
}

CScript* Script_FindCodeOwner(const char* name) {
    const int named = Script_IndexOf(name);
    if (named < 0 || !Scripts[named]->code) return nullptr;
    // Scripts sharing one bytecode block each start at their own offset; the one at 0 owns it.
    const int size = VMBuffer_Size(Scripts[named]->code->codeBuffer);
    for (int32_t i = Count - 1; i >= 0; --i) {
        const CCode* code = Scripts[i] ? Scripts[i]->code : nullptr;
        if (code && code->codeOffset == 0 && VMBuffer_Size(code->codeBuffer) == size) return Scripts[i];
    }
    return nullptr;
}

void Script_Shutdown() { Script_ClearTable(); }
