// runner/game_data.cpp: the header pass and the full pass over the game data, with the chunk dispatch table.
#include "runner/game_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/compiled_code.h"
#include "core/console.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "core/script.h"
#include "core/variable_names.h"
#include "platform/extension.h"
#include "resources/bytecode_linkup.h"
#include "resources/chunk_readers.h"
#include "resources/debug_info.h"
#include "resources/embedded_images.h"
#include "resources/game_header.h"
#include "resources/game_options.h"
#include "room/camera_manager.h"
#include "room/room_table.h"
#include "runner/startup.h"
#include "scriptobjects/global_object.h"
#include "scriptobjects/resource_object.h"
#include "sound/audio_flags.h"
#include "sound/audio_group.h"
#include "sound/audio_sound.h"

CompiledCodeDescriptor* (*CompiledCodeInitRoutine)(CompiledCodeDescriptor*) = nullptr;

namespace {

uint32_t U32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A chunk tag as text for the log lines; bytes that are not tag bytes are written as \xNN so that
// no control sequence from the data reaches a console.
struct TagText {
    char text[17];
    explicit TagText(const uint8_t* tag) {
        char* out = text;
        for (int i = 0; i < 4; ++i) {
            if (GameData_IsTagByte(tag[i])) {
                *out++ = char(tag[i]);
            } else {
                std::snprintf(out, 5, "\\x%02X", tag[i]);
                out += 4;
            }
        }
        *out = '\0';
    }
};

// What the loader checks of a chunk before any reader sees it, beyond lying inside the block.
enum class Framing : uint8_t {
    None,       // the reader checks its own layout
    List,       // u32 count; count x u32 entry offsets (0: empty), each entry at least a word inside the block
    NamedList,  // as List, each entry starting with the offset of its name: 0 or a text inside the block
};

// One row per chunk tag the container may hold. A row without readers is known and skipped.
struct ChunkRow {
    char tag[5];
    ChunkReader reader;        // with the new audio engine on, for the rows marked byAudioEngine
    ChunkReader legacyReader;  // byAudioEngine rows while the new audio engine is off; null: skipped
    bool byAudioEngine;
    int formatNumber;  // 0: unchanged
    Framing framing;
    void (*after)();   // runs after the reader
};

bool AudioGroupZero_Load(const uint8_t* data, uint32_t size, const uint8_t* base) {
    return Audio_WAVs(data, size, base, 0);
}

// The script readers live below the game data block; their refusal fails the load like any other.
bool ScriptChunk_Load(const uint8_t* data, uint32_t size, const uint8_t* base) {
    if (Script_ReadChunk(data, size, base)) return true;
    GameData_Refuse("SCPT: %s", Script_LastChunkRefusal());
    return false;
}

bool GlobChunk_Load(const uint8_t* data, uint32_t size, const uint8_t* base) {
    if (Script_ReadGlobChunk(data, size, base)) return true;
    GameData_Refuse("GLOB: %s", Script_LastChunkRefusal());
    return false;
}

constexpr ChunkRow kChunkTable[] = {
    {"GEN8", GEN8_Load, nullptr, false, 0, Framing::None, Room_TakeHeader},
    {"GEN7", GEN8_Load, nullptr, false, kGameFormatNumberOlder, Framing::None, Room_TakeHeader},
    {"GENL", GEN8_Load, nullptr, false, kGameFormatNumberOlder, Framing::None, Room_TakeHeader},
    {"OPTN", Option_Load, nullptr, false, 0, Framing::None, nullptr},
    {"LANG", Language_Load, nullptr, false, 0, Framing::None, nullptr},
    {"EXTN", Extension_Load, nullptr, false, 0, Framing::List, nullptr},
    {"SOND", Audio_Load, Sound_Init, true, 0, Framing::List, nullptr},
    {"AGRP", AudioGroup_Load, nullptr, true, 0, Framing::List, nullptr},
    {"SPRT", Sprite_Load, nullptr, false, 0, Framing::NamedList, nullptr},
    {"BGND", Background_Load, nullptr, false, 0, Framing::NamedList, nullptr},
    {"PATH", Path_Load, nullptr, false, 0, Framing::NamedList, nullptr},
    {"SCPT", ScriptChunk_Load, nullptr, false, 0, Framing::NamedList, nullptr},
    {"GLOB", GlobChunk_Load, nullptr, false, 0, Framing::None, nullptr},
    {"SHDR", Shader_Load, nullptr, false, 0, Framing::List, nullptr},
    {"FONT", Font_Load, nullptr, false, 0, Framing::NamedList, nullptr},
    {"TMLN", TimeLine_Load, nullptr, false, 0, Framing::NamedList, nullptr},
    {"OBJT", Object_Load, nullptr, false, 0, Framing::NamedList, nullptr},
    {"ROOM", Room_Load, nullptr, false, 0, Framing::List, nullptr},
    {"TPAG", TPAG_Load, nullptr, false, 0, Framing::List, nullptr},
    {"TXTR", TXTR_Load, nullptr, false, 0, Framing::List, nullptr},
    {"AUDO", AudioGroupZero_Load, Wave_Init, true, 0, Framing::List, nullptr},
    {"EMBI", EMBI_Load, nullptr, false, 0, Framing::None, Particle_FindEmbeddedShapes},
    {"CODE", Code_PatchOpcodes, nullptr, false, 0, Framing::NamedList, nullptr},
    {"FUNC", FUNC_Load, nullptr, false, 0, Framing::None, nullptr},
    // Read by the header pass (STRG, VARI: its row only confirms what that pass found) or not read at all.
    {"STRG", nullptr, nullptr, false, 0, Framing::List, nullptr},
    {"VARI", VARI_Confirm, nullptr, false, 0, Framing::None, nullptr},
    {"DAFL", nullptr, nullptr, false, 0, Framing::None, nullptr},
    {"HELP", nullptr, nullptr, false, 0, Framing::None, nullptr},
    {"RASP", nullptr, nullptr, false, 0, Framing::None, nullptr},
    {"PSPS", nullptr, nullptr, false, 0, Framing::None, nullptr},
    {"STAT", nullptr, nullptr, false, 0, Framing::None, nullptr},
};

// The rows by tag in an open-addressed table, built once: a container of many chunks costs one
// probe or two per chunk, whatever the table's length.
class RowIndex {
public:
    RowIndex() {
        static_assert(std::size(kChunkTable) * 2 <= kSlots, "the index stays at most half full");
        for (const ChunkRow& row : kChunkTable) {
            uint32_t at = Hash(U32(reinterpret_cast<const uint8_t*>(row.tag)));
            while (slots_[at]) at = (at + 1) % kSlots;
            slots_[at] = &row;
        }
    }
    const ChunkRow* Find(const uint8_t* tag) const {
        const uint32_t key = U32(tag);
        for (uint32_t at = Hash(key);; at = (at + 1) % kSlots) {
            const ChunkRow* row = slots_[at];
            if (!row) return nullptr;
            if (U32(reinterpret_cast<const uint8_t*>(row->tag)) == key) return row;
        }
    }

private:
    static constexpr uint32_t kSlots = 128;
    static uint32_t Hash(uint32_t key) { return (key * 2654435761u) >> 25; }
    const ChunkRow* slots_[kSlots] = {};
};

const ChunkRow* FindRow(const uint8_t* tag) {
    static const RowIndex index;
    return index.Find(tag);
}

bool IsHeaderTag(const uint8_t* tag) {
    return !std::memcmp(tag, "GEN7", 4) || !std::memcmp(tag, "GEN8", 4) || !std::memcmp(tag, "GENL", 4);
}

// Layered game data starts with no cameras but the default one, which takes the first id.
void ResetCameras() {
    CameraManager.Reset();
    Camera_CreateDefault();
}

// Emptied before any chunk is read, in this order.
struct ResetRow {
    void (*reset)();
    bool version2Only;
};
constexpr ResetRow kResets[] = {
    {Sound_ResetTable, false},  {Sprite_ResetTable, false},   {Background_ResetTable, false},
    {Path_ResetTable, false},   {Script_ClearTable, false},   {Font_ResetTable, false},
    {TimeLine_ResetTable, false}, {Object_ResetTable, false}, {Room_Init, false},
    {Option_SetDefaults, false}, {ResetCameras, true},
};

const char* CheckFraming(const ChunkView& view, Framing framing) {
    if (framing == Framing::None) return nullptr;
    if (view.size < 4) return "no entry count";
    const uint32_t count = U32(view.data);
    if (count > (view.size - 4) / 4) return "entry list past the chunk";
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = U32(view.data + 4 + 4 * size_t(i));
        if (entry == 0) continue;
        if (!view.At(entry, 4)) return "entry outside the game data";
        if (framing == Framing::NamedList) {
            const uint32_t name = U32(view.base + entry);
            if (name != 0 && !view.TextAt(name)) return "name outside the game data";
        }
    }
    return nullptr;
}

// Everything the loader checks before a reader sees the block; the reason when it is refused.
bool CheckContainer(const uint8_t* block, uint32_t size) {
    if (size < 8 || std::memcmp(block, "FORM", 4) != 0) {
        GameData_Refuse("not a FORM container");
        return false;
    }
    if (uint64_t(U32(block + 4)) + 8 != size) {
        GameData_Refuse("FORM size %u does not match the block's %u bytes", U32(block + 4), size);
        return false;
    }
    bool headerSeen = false;
    for (uint32_t at = 8; at < size;) {
        if (size - at < 8) {
            GameData_Refuse("chunk header past the end at %u", at);
            return false;
        }
        const TagText tag(block + at);
        const uint32_t chunkSize = U32(block + at + 4);
        if (!GameData_IsWellFormedTag(block + at)) {
            GameData_Refuse("malformed chunk tag %s at %u", tag.text, at);
            return false;
        }
        if (chunkSize > size - at - 8) {
            GameData_Refuse("%s: chunk of %u bytes past the end", tag.text, chunkSize);
            return false;
        }
        if (IsHeaderTag(block + at)) {
            if (headerSeen) {
                GameData_Refuse("%s: a second header chunk", tag.text);
                return false;
            }
            headerSeen = true;
        }
        if (const ChunkRow* row = FindRow(block + at); row && chunkSize > 0) {
            if (const char* why = CheckFraming(GameData_ChunkView(block + at + 8, chunkSize), row->framing)) {
                GameData_Refuse("%s: %s", tag.text, why);
                return false;
            }
        }
        at += 8 + chunkSize;
    }
    return true;
}

uint32_t CountRecords(LinkRecord* const* list) {
    uint32_t n = 0;
    while (list && list[n]) ++n;
    return n;
}

// Names from the compiled code before any chunk is read: the user variables take the slots the
// compiled code uses for them.
void SizeVariablesFromDescriptor(const CompiledCodeDescriptor& d) {
    int32_t globalCount = GlobalVariableCount;
    int32_t instanceCount = InstanceVariableCount;
    if (!GlobalScriptObject && d.globalVariableCount > 0) globalCount = d.globalVariableCount;
    if (d.instanceVariableCount > 0) instanceCount = d.instanceVariableCount;
    Variable_InitNameTables(globalCount, instanceCount);
    // The list may hold fewer records than the counts: positions past its end name nothing.
    const uint32_t records = CountRecords(d.variableLinks);
    for (uint32_t i = 0; i < std::min<uint32_t>(uint32_t(instanceCount), records); ++i) {
        Variable_DefineName(d.variableLinks[i]->name, kVariableScopeInstance, int32_t(i));
    }
    for (uint32_t i = 0; i < std::min<uint32_t>(uint32_t(globalCount), records); ++i) {
        Variable_DefineName(d.variableLinks[i]->name, kVariableScopeGlobal, int32_t(i));
    }
    for (uint32_t i = 0; i < records; ++i) {
        LinkRecord* r = d.variableLinks[i];
        if (r->id == -1) r->id = BuiltinVariable_Link(r->name);
    }
}

void CreateGlobalObject() {
    // A restart makes a new one: the values of the earlier run go with the old object.
    if (GlobalScriptObject) VxObjectBase_Free(GlobalScriptObject);
    GlobalScriptObject = VxObjectBase_Alloc(std::max(GlobalVariableCount, InstanceVariableCount), kKindUnset, false);
    GlobalScriptObject->scopeNext = nullptr;
}

void LinkCompiledCode(const CompiledCodeDescriptor& d) {
    for (LinkRecord* const* r = d.variableLinks; r && *r; ++r) (*r)->id = Variable_FindIndex((*r)->name);
    for (LinkRecord* const* r = d.functionLinks; r && *r; ++r) {
        int id;
        Builtin_ResolveName((*r)->name, &id);
        (*r)->id = id;
    }
}

void RunReader(const ChunkRow& row, const uint8_t* data, uint32_t size, const uint8_t* base, const TagText& tag) {
    if (row.formatNumber != 0) GameFormatNumber = row.formatNumber;
    // The options chunk, which chooses the audio engine, comes before the sound chunks.
    const bool newAudio = (GameOptions.bits & kOptionNewAudio) != 0;
    NewAudioEngine = newAudio;
    const ChunkReader reader = row.byAudioEngine && !newAudio ? row.legacyReader : row.reader;
    if (!reader) return;
    MemoryManager_BeginTag(tag.text);
    reader(data, size, base);
    MemoryManager_EndTag();
    if (row.after) row.after();
}

}  // namespace

void LoadGameHeader(const uint8_t* block, uint32_t size) {
    GameData_SetBlock(block, size);
    GameData.stringEntries = nullptr;
    GameData.stringCount = 0;
    GameData.codeEntries = nullptr;
    GameData.variables = nullptr;
    GameData.variablesSize = 0;
    CodeChunk = {false, 0};
    // The variable chunk read here and the compiled code's link records then say which built-in
    // variables this game's code names.
    BuiltinVariable_ClearLinks();
    GameData_ClearRefusal();
    // The full pass refuses such a block and says why; this pass reads nothing from it.
    if (!block || !CheckContainer(block, size)) return;
    for (uint32_t at = 8; at < size;) {
        const uint8_t* tag = block + at;
        const uint32_t chunkSize = U32(block + at + 4);
        const uint8_t* data = block + at + 8;
        at += 8 + chunkSize;
        if (chunkSize == 0) continue;
        if (IsHeaderTag(tag)) {
            StartupConsole->Output("Get Header Information\n");
            if (!GameHeader_ReadForHeaderPass(data, chunkSize, tag[3] != '8')) return;
            StartupConsole->Output("InitQuillFunctions\n");
            InitQuillFunctions();
        } else if (!std::memcmp(tag, "CODE", 4)) {
            StartupConsole->Output("Code_Load()\n");
            CodeChunk = {true, int32_t(U32(data))};
            CodeChunk.entries = data + 4;
            CodeChunk.base = block;
            CodeChunk.containerSize = size;
            CodeChunk.newerFormat = NewerBytecodeFormat;
            CodeChunk.sourceText = DebugInfo_SourceText;
            CodeChunk.lineTable = DebugInfo_LineTable;
            GameData.codeEntries = data + 4;
        } else if (!std::memcmp(tag, "STRG", 4)) {
            StartupConsole->Output("ID_STRG\n");
            GameData.stringCount = int32_t(U32(data));
            GameData.stringEntries = data + 4;
        } else if (!std::memcmp(tag, "VARI", 4)) {
            StartupConsole->Output("VARI_Load()\n");
            GameData.variables = data;
            GameData.variablesSize = chunkSize;
            VARI_Load(data, chunkSize, block);
        }
    }
}

bool LoadGameData() {
    StartupConsole->Output("LoadGameData()\n");
    return ProcessChunks(GameData.base, GameData.size);
}

bool ProcessChunks(const uint8_t* block, uint32_t size) {
    StartupConsole->Output("initialise everything!\n");
    for (const ResetRow& row : kResets) {
        if (!row.version2Only || LayerMode) row.reset();
    }
    const CompiledCodeDescriptor* descriptor = ActiveCompiledCode;
    if (descriptor) SizeVariablesFromDescriptor(*descriptor);
    CreateGlobalObject();

    GameData_SetBlock(block, size);
    GameData.textureEntries = nullptr;
    // The images of an earlier pass point into its block: a container without them has none.
    EMBI_Clear();
    Particle_FindEmbeddedShapes();
    GameData_ClearRefusal();
    bool result = block != nullptr;
    const uint8_t* unknown = nullptr;  // the first chunk no reader knows
    if (block && CheckContainer(block, size)) {
        for (uint32_t at = 8; at < size && !GameData_RefusalReason();) {
            const TagText tag(block + at);
            const uint32_t chunkSize = U32(block + at + 4);
            const uint8_t* data = block + at + 8;
            at += 8 + chunkSize;
            StartupConsole->Output("Process Chunk: %s   %d\n", tag.text, int32_t(chunkSize));
            if (chunkSize == 0) continue;
            if (const ChunkRow* row = FindRow(data - 8)) {
                RunReader(*row, data, chunkSize, block, tag);
            } else {
                DebugConsole->Output("unknown Chunk %s:%d\n", tag.text, int32_t(U32(data - 8)));
                if (!unknown) unknown = data - 8;
                result = false;
            }
        }
    }
    // The loop reads on past an unknown chunk; the first one becomes the reason the data is refused.
    if (unknown && !GameData_RefusalReason()) GameData_Refuse("%s: unknown chunk", TagText(unknown).text);
    if (block && !GameData_RefusalReason()) Code_VerifyStackTypes();
    if (const char* why = GameData_RefusalReason()) {
        DebugConsole->Output("Game data refused: %s\n", why);
        result = false;
    }
    if (descriptor) LinkCompiledCode(*descriptor);
    // After the variable chunk: properties take the slots its names were given, the slots the
    // bytecode reads them by.
    if (ScriptObjectsEnabled) {
        JS_InitPrototypes();
        JS_CreateResourceObject();
    }
    return result;
}
