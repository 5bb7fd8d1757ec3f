// resources/bytecode_linkup.cpp: the CODE, VARI and FUNC readers: variable and function ids written along their reference chains, older opcodes renumbered.
#include "resources/bytecode_linkup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/game_header.h"
#include "core/pending_room.h"
#include "core/runner_settings.h"
#include "core/variable_names.h"
#include "core/vm_buffer.h"
#include "core/vm_verify.h"
#include "resources/chunk_readers.h"
#include "resources/game_data.h"

namespace {

// Shared by the ready-made "arguments" definition and by VARI entries of that name with an open
// index, so both refer to one slot. By the rule 100000 + index its id is 10100000, well inside 28
// bits.
constexpr int32_t kArgumentsIndex = 10000000;

// Why the header pass refused the VARI chunk; the full pass refuses the container for it.
std::string VariRefusal;

// The copy lets p sit at an odd address. The caller has checked that four bytes are there.
uint32_t Read32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The CODE chunk's data as container offsets; {0, 0} when the container has none.
struct Span {
    uint64_t start = 0, end = 0;
    // at <= end is tested before end - at, so the unsigned subtraction cannot wrap. With start 100
    // and end 120, four bytes at 116 fit and four at 117 do not. The empty span {0, 0} refuses
    // every request for one byte or more.
    bool Holds(uint64_t at, uint64_t bytes) const { return at >= start && at <= end && bytes <= end - at; }
};

// Walks the chunk headers of the container using GameData alone, so it works in the header pass as
// well as in the full pass.
Span FindCodeChunk() {
    Span span;
    if (!GameData.base || GameData.size < 8) return span;
    for (uint64_t at = 8; at + 8 <= GameData.size;) {
        const uint32_t size = Read32(GameData.base + at + 4);
        if (std::memcmp(GameData.base + at, "CODE", 4) == 0) {
            // A CODE chunk that claims more bytes than the block has gives the empty span, and any
            // chain with places in it is then refused.
            if (at + 8 + size <= GameData.size) span = {at + 8, at + 8 + size};
            return span;
        }
        // The sum is made in 64 bits and grows by at least 8, so a huge chunk size ends the loop
        // instead of wrapping round.
        at += 8 + uint64_t(size);
    }
    return span;
}

// A chain of `count` places starting at `first`: each operand word (4 bytes after its place) must
// lie inside the CODE block; false when one does not.
bool CheckChain(const Span& code, uint32_t count, uint32_t first, uint32_t distanceMask, bool signExtend) {
    // An unreferenced name may carry any value in `first`; it is not looked at.
    if (count == 0) return true;
    // Each place is an instruction with an operand: no more of them than the block holds.
    if (uint64_t(count) > (code.end - code.start) / 8) return false;
    // Signed and 64 bits wide, so a step back past the container's start shows as a negative place
    // and a long step forward cannot wrap.
    int64_t at = first;
    for (uint32_t i = 0; i < count; ++i) {
        if (at < 0 || !code.Holds(uint64_t(at) + 4, 4)) return false;
        uint32_t distance = Read32(GameData.base + at + 4) & distanceMask;
        int64_t step = distance;
        // The top bit of the mask is the sign. With mask 0x1FFFFFFF the distance 0x1FFFFFF8 has
        // bit 0x10000000 set and becomes -8.
        if (signExtend && (distance & ((distanceMask >> 1) + 1))) step = int64_t(distance) - int64_t(distanceMask) - 1;
        // The count ends the chain, not a marker: the step taken from the last place leads to an
        // address that is not tested or read.
        at += step;
    }
    return true;
}

// Writes the id along a checked chain; keptMask selects the operand bits that stay. Chains that
// cross one another read ids where distances were: every step is checked again, and false says
// the walk left the block (the chains are then malformed).
bool WriteChain(const Span& code, uint32_t count, uint32_t first, int32_t id, uint32_t distanceMask, bool signExtend,
                uint32_t keptMask) {
    int64_t at = first;
    auto* base = const_cast<uint8_t*>(GameData.base);  // a block read for the run: the link-up writes into it
    for (uint32_t i = 0; i < count; ++i) {
        if (at < 0 || !code.Holds(uint64_t(at) + 4, 4)) return false;
        uint8_t* operand = base + at + 4;
        // The word holds both the distance to the next place and the room for the id, so it is
        // read before it is overwritten.
        const uint32_t old = Read32(operand);
        // With keptMask 0xF0000000, the operand 0xA0000010 and id 100005 (0x186A5) give
        // 0xA00186A5, and the walk goes on 16 bytes further. A keptMask of 0 replaces the whole
        // word.
        const uint32_t word = (old & keptMask) | (uint32_t(id) & ~keptMask);
        std::memcpy(operand, &word, 4);
        const uint32_t distance = old & distanceMask;
        int64_t step = distance;
        if (signExtend && (distance & ((distanceMask >> 1) + 1))) step = int64_t(distance) - int64_t(distanceMask) - 1;
        at += step;
    }
    return true;
}

// A name that cannot be given an id stops the game.
void StopLoad(const char* format, const char* name) {
    // A long name is cut to fit the buffer; the text still ends with its NUL.
    char text[1024];
    std::snprintf(text, sizeof text, format, name);
    Error_Display(text, true);
    // In a launched game this returns after asking for the end, so callers must return false
    // themselves.
    if (LaunchedGameMode) {
        Game_RequestEnd();
        return;
    }
    std::fflush(stdout);
    std::exit(1);
}

// `first` is a container offset, not one relative to the CODE data. Scope and index stay 0 for the
// older format, whose entries have neither.
struct Entry {
    const char* name;
    int32_t scope, index;
    uint32_t count, first;
};

}  // namespace

// Works in two passes over the same entries: the first only checks, the second defines names and
// writes ids. A refusal is kept in VariRefusal for VARI_Confirm to report.
bool VARI_Load(const uint8_t* data, uint32_t size, const uint8_t* base) {
    (void)base;
    // A reason left by an earlier load would otherwise refuse this container too.
    VariRefusal.clear();
    GlobalVariableCount = 0;
    InstanceVariableCount = 0;
    // VariRefusal stays empty here, so VARI_Confirm accepts such a chunk. The limit also covers
    // the newer format's three counts and one entry (12 + 20 bytes) and keeps size - 12 from
    // wrapping.
    if (size < 32) return false;
    const ChunkView view = GameData_ChunkView(data, size);
    const Span code = FindCodeChunk();
    const bool newer = NewerBytecodeFormat;
    // The newer format's distances are 28 bits and run forward; the older format's are 29 bits
    // with a sign and may run backward.
    const uint32_t distanceMask = newer ? 0x0FFFFFFFu : 0x1FFFFFFFu;
    // Newer entries are name, scope, index, count, first; older ones are name, count, first. Count
    // and first are the last two words of both, hence the offsets from the entry's end below.
    const uint32_t entryBytes = newer ? 20 : 12;
    uint32_t at = newer ? 12 : 0;

    // Every count, entry and chain is checked before anything is defined or written. A count can
    // name no more slots than there are entries (2 instance slots at least).
    std::string why;
    // A 72-byte chunk has (72 - 12) / 20 = 3 entries, so the limit is 5: counts up to 5 and
    // indices up to 4 pass.
    const int64_t entries = newer ? (size - 12) / entryBytes + 2 : 0;
    if (newer) {
        for (int k = 0; k < 3; ++k) {
            const int32_t n = int32_t(Read32(data + 4 * k));
            if (n < 0 || n > entries) why = "a variable count larger than its entries";
        }
    }
    for (uint32_t p = at; why.empty() && p + entryBytes <= size; p += entryBytes) {
        const uint32_t nameAt = Read32(data + p);
        // A zero name offset ends the newer list early. In the older format it fails the text
        // check below and refuses the chunk.
        if (newer && nameAt == 0) break;
        const uint32_t count = Read32(data + p + entryBytes - 8), first = Read32(data + p + entryBytes - 4);
        if (!view.TextAt(nameAt)) {
            why = "a variable name outside the game data";
            break;
        }
        // An id is 100000 + index in 28 bits; an index also numbers a slot of its scope's table, which
        // has no more slots than there are entries (a larger one would size every object that holds it).
        const int32_t index = newer ? int32_t(Read32(data + p + 8)) : 0;
        if (newer && index != kVariableScopeOpen && (index < 0 || index > 0x0FFFFFFF - kUserVariableIdBase)) {
            why = std::string("the index of ") + view.TextAt(nameAt) + " does not fit an id";
            break;
        }
        if (newer && index != kVariableScopeOpen && index >= entries) {
            why = std::string("the index of ") + view.TextAt(nameAt) + " is past its table";
            break;
        }
        if (!CheckChain(code, count, first, distanceMask, !newer)) {
            why = std::string("the references of ") + view.TextAt(nameAt) + " leave the code";
            break;
        }
    }
    if (!why.empty()) {
        VariRefusal = "VARI: " + why;
        DebugConsole->Output("Game data refused: %s\n", VariRefusal.c_str());
        return false;
    }

    if (newer) {
        const int32_t globals = int32_t(Read32(data));
        int32_t instances = int32_t(Read32(data + 4));
        const int32_t locals = int32_t(Read32(data + 8));
        // The two slots allowed for in the limit above.
        if (instances == 0) instances = 2;
        Variable_InitNameTables(globals, instances);
        LocalVariableCount = locals > 0 ? locals : 0;
        StartupConsole->Output("got %d global variables\n", globals);
        StartupConsole->Output("got %d instance variables\n", instances);
        StartupConsole->Output("got %d local variables\n", locals);
        // Defined ahead of the entries, so the name has its id even when the chunk does not list
        // it.
        Variable_DefineName("arguments", kVariableScopeInstance, kArgumentsIndex);
    }
    for (uint32_t p = at; p + entryBytes <= size; p += entryBytes) {
        Entry e{};
        e.name = view.TextAt(Read32(data + p));
        // After the first pass this can only be the zero name offset that ends a newer list.
        if (!e.name) break;
        int32_t id;
        if (newer) {
            e.scope = int32_t(Read32(data + p + 4));
            e.index = int32_t(Read32(data + p + 8));
            // An open index overrides the scope word in the file: "arguments" goes to its fixed
            // instance slot, any other name is passed on with both scope and index open.
            if (e.index == kVariableScopeOpen) {
                if (std::strcmp(e.name, "arguments") == 0) {
                    e.scope = kVariableScopeInstance;
                    e.index = kArgumentsIndex;
                } else {
                    e.scope = kVariableScopeOpen;
                }
            }
            id = Variable_DefineName(e.name, e.scope, e.index);
        } else {
            id = Variable_FindIndex(e.name);
        }
        e.count = Read32(data + p + entryBytes - 8);
        e.first = Read32(data + p + entryBytes - 4);
        // Tested before the write, so a negative id does not reach the bytecode.
        if (id < 0) {
            StopLoad("Error on load\nUnable to find variable %s\n", e.name);
            return false;
        }
        if (!WriteChain(code, e.count, e.first, id, distanceMask, !newer, 0xF0000000u)) {
            VariRefusal = std::string("VARI: the references of ") + e.name + " cross another chain";
            DebugConsole->Output("Game data refused: %s\n", VariRefusal.c_str());
            return false;
        }
    }
    return true;
}

// Reports the stored result without walking the chains again: their operands now hold ids where
// the distances were.
bool VARI_Confirm(const uint8_t*, uint32_t, const uint8_t*) {
    if (!VariRefusal.empty()) GameData_Refuse("%s", VariRefusal.c_str());
    return VariRefusal.empty();
}

// Checks all names and chains before the first write, then resolves each name and writes its id.
bool FUNC_Load(const uint8_t* data, uint32_t size, const uint8_t* base) {
    (void)base;
    const ChunkView view = GameData_ChunkView(data, size);
    const Span code = FindCodeChunk();
    const bool newer = NewerBytecodeFormat;
    uint32_t count = 0;
    uint32_t at = 0;
    if (newer) {
        if (size < 4) return true;
        count = Read32(data);
        at = 4;
        // Dividing avoids an overflow in 12 * count, and guarantees that the section after the
        // entries starts no later than the chunk's end.
        if (count > (size - 4) / 12) {
            GameData_Refuse("FUNC: %u functions past the chunk", count);
            return false;
        }
    } else {
        // The older format has no count word: the chunk is entries from its first byte, and a
        // remainder under 12 bytes is ignored.
        count = size / 12;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = data + at + 12 * i;
        const char* name = view.TextAt(Read32(e));
        if (!name) {
            GameData_Refuse("FUNC: a function name outside the game data");
            return false;
        }
        if (!CheckChain(code, Read32(e + 4), Read32(e + 8), 0xFFFFFFFFu, false)) {
            GameData_Refuse("FUNC: the references of %s leave the code", name);
            return false;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = data + at + 12 * i;
        const char* name = view.TextAt(Read32(e));
        // Starts as -1 so that a look-up that sets nothing counts as not found.
        int id = -1;
        Builtin_ResolveName(name, &id);
        // Function operands have no bits to keep: all 32 are distance before and id after.
        if (!WriteChain(code, Read32(e + 4), Read32(e + 8), id, 0xFFFFFFFFu, false, 0)) {
            GameData_Refuse("FUNC: the references of %s cross another chain", name);
            return false;
        }
        if (id < 0) {
            StopLoad("Error on load\nUnable to find function %s\n", name);
            return false;
        }
    }
    if (newer) {
        const uint32_t section = at + 12 * count;
        Variable_ReadCodeLocals(data + section, size - section, GameData.base, GameData.size);
    }
    return true;
}

// Renumbering must happen once per instruction: a second run would turn 1 into 5 and then 9. The
// newer format gets the range check alone.
bool Code_PatchOpcodes(const uint8_t* data, uint32_t size, const uint8_t* base) {
    (void)data, (void)size, (void)base;
    const Span span = FindCodeChunk();
    for (int32_t i = 0; i < CodeChunk.count; ++i) {
        uint32_t entry = 0;
        std::memcpy(&entry, CodeChunk.entries + 4 * size_t(i), 4);
        if (entry == 0) continue;
        CodeEntryView view;
        // The entry must be read first; the range check uses the view it fills.
        if (!Code_ReadEntry(i, &view) || !span.Holds(uint64_t(view.bytecode - GameData.base), view.length)) {
            GameData_Refuse("CODE: the bytecode of entry %d lies outside the code", i);
            return false;
        }
        if (CodeChunk.newerFormat) continue;
        auto* code = const_cast<uint8_t*>(view.bytecode);
        for (uint32_t at = 0; at + 4 <= view.length;) {
            uint32_t word = Read32(code + at);
            const uint8_t old = uint8_t(word >> 24);
            // The low five bits are the operation; the top three are carried over unchanged.
            const int low = old & 0x1F;
            int renumbered = low;
            // 1 to 16 become 5 to 20, 17 to 22 all become 21, 23 to 30 become 22 to 29; 0 and 31
            // stay.
            if (low >= 1 && low <= 16) renumbered = low + 4;
            else if (low >= 17 && low <= 22) renumbered = 21;
            else if (low >= 23 && low <= 30) renumbered = low - 1;
            word = (word & 0x00FFFFFFu) | uint32_t((old & 0xE0) | renumbered) << 24;
            // Six old operations share number 21, so the second-lowest byte records which one it
            // was: 0x13000000 becomes 0x15000300.
            if (renumbered == 21) word = (word & 0xFFFF00FFu) | uint32_t(uint8_t(old - 16)) << 8;
            std::memcpy(code + at, &word, 4);
            // The length is taken from the renumbered word, and stepping by it keeps operands from
            // being read as opcodes.
            at += uint32_t(VM_InstructionLength(word));
        }
    }
    return true;
}

// Groups the codes by block first, so each block is verified once with all its start offsets
// together.
bool Code_VerifyStackTypes() {
    if (!CodeChunk.seen) return true;
    int tryHook = -1, tryUnhook = -1;
    if (!Builtin_ResolveName("@@try_hook@@", &tryHook)) tryHook = -1;
    if (!Builtin_ResolveName("@@try_unhook@@", &tryUnhook)) tryUnhook = -1;
    // Codes that share a block are its entries.
    struct Block {
        const uint8_t* bytecode;
        uint32_t length;
        std::vector<int32_t> entries;
        // The code that introduced the block; its name stands for the block in a refusal.
        int32_t firstCode;
    };
    std::vector<Block> blocks;
    for (int32_t i = 0; i < CodeChunk.count; ++i) {
        CodeEntryView view;
        if (!Code_ReadEntry(i, &view)) continue;
        Block* block = nullptr;
        for (Block& b : blocks) {
            if (b.bytecode == view.bytecode && b.length == view.length) block = &b;
        }
        if (!block) {
            blocks.push_back({view.bytecode, view.length, {}, i});
            // Taken after push_back, which may move the elements; the pointer is looked up afresh
            // for each code.
            block = &blocks.back();
        }
        block->entries.push_back(int32_t(view.startOffset));
    }
    for (const Block& b : blocks) {
        std::string why;
        if (!VM_VerifyBlock(b.bytecode, int32_t(b.length), b.entries.data(), int(b.entries.size()), tryHook, tryUnhook, &why)) {
            CodeEntryView view;
            // This index was read successfully when the block was recorded, so the result is not
            // tested again.
            Code_ReadEntry(b.firstCode, &view);
            GameData_Refuse("CODE: %s: %s", view.name, why.c_str());
            return false;
        }
    }
    return true;
}
