// tools/packer/chunk_code.cpp: the bytecode chunks: CODE with its entries, VARI and FUNC with the reference chains through the bytecode.
#include <algorithm>
#include <map>
#include <utility>

#include "tools/packer/chunk_writers.h"

namespace {

bool NewerFormat(const FormWriter& game) { return game.header.formatVersion >= 15; }

// One name's places, as container offsets of the instructions, in ascending order.
struct RefGroup {
    std::string name;
    FormVariableKind kind = FormVariableKind::Instance;
    std::vector<uint32_t> at;
};

// The groups in order of first appearance (code by code). Variables of the older format are one
// name space; the newer format keeps a name's kinds apart.
std::vector<RefGroup> Groups(const FormWriter& game, const CFormBuffer& out, bool variables) {
    std::vector<RefGroup> groups;
    std::map<std::pair<std::string, int>, size_t> index;
    const bool byKind = variables && NewerFormat(game);
    for (size_t c = 0; c < game.codes.size(); ++c) {
        if (!game.codes[c]) continue;
        const uint32_t start = out.PlaceOf(FormPlace::Bytecode, uint32_t(c));
        for (const FormCodeRef& ref : variables ? game.codes[c]->variables : game.codes[c]->functions) {
            const auto key = std::make_pair(ref.name, byKind ? int(ref.kind) : 0);
            auto [it, added] = index.emplace(key, groups.size());
            if (added) groups.push_back({ref.name, ref.kind, {}});
            groups[it->second].at.push_back(start + ref.offset);
        }
    }
    for (RefGroup& g : groups) std::sort(g.at.begin(), g.at.end());
    return groups;
}

// Each operand word (after its instruction word) holds the distance to the next place of its chain
// under the flag bits it keeps.
void LinkChains(const std::vector<RefGroup>& groups, CFormBuffer& out, uint32_t keptBits) {
    for (const RefGroup& g : groups) {
        for (size_t i = 0; i < g.at.size(); ++i) {
            const uint32_t distance = i + 1 < g.at.size() ? g.at[i + 1] - g.at[i] : 0;
            const uint32_t word = out.Read32(g.at[i] + 4);
            out.Patch32(g.at[i] + 4, (word & keptBits) | (distance & ~keptBits));
        }
    }
}

// The newer opcode's byte as the older format numbers it (the loader renumbers it back).
uint8_t OlderOpcode(uint32_t word) {
    const uint8_t byte = uint8_t(word >> 24);
    const int op = byte & 0x1F;
    int old = op;
    if (op >= 5 && op <= 20) old = op - 4;
    else if (op == 21) old = 16 + int((word >> 8) & 0xF);
    else if (op >= 22 && op <= 29) old = op + 1;
    else if (op == 30) old = 31;  // `popz`: the older format's discard shares the break byte's handler
    return uint8_t((byte & 0xE0) | old);
}

std::vector<uint8_t> ForFormat(const FormWriter& game, const std::vector<uint8_t>& bytecode) {
    std::vector<uint8_t> bytes = bytecode;
    if (NewerFormat(game)) return bytes;
    for (size_t at = 0; at + 4 <= bytes.size();) {
        uint32_t word = Form_Read32(bytes, uint32_t(at));
        // The older format has no short pushes: `pushi` becomes `push.e` and the variable pushes
        // `push.v`, which do the same with the same length.
        const uint8_t byte = uint8_t(word >> 24);
        if (byte == 0x84) word = 0xC00F0000u | (word & 0xFFFF);
        if (byte >= 0xC1 && byte <= 0xC3) word = 0xC0000000u | (word & 0x00FFFFFFu);
        Form_Write32(bytes, uint32_t(at), word);
        bytes[at + 3] = OlderOpcode(word);
        static constexpr int kOperand[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
        at += 4 + ((word & 0x40000000u) ? kOperand[(word >> 16) & 0xF] : 0);
    }
    return bytes;
}

int32_t ScopeOf(FormVariableKind kind) {
    switch (kind) {
        case FormVariableKind::Global: return -5;
        case FormVariableKind::Local: return -7;
        case FormVariableKind::Builtin: return -6;
        default: return -1;
    }
}

}  // namespace

void Chunk_WriteCODE(const FormWriter& game, CFormBuffer& out) {
    const bool newer = NewerFormat(game);
    out.Put32(uint32_t(game.codes.size()));
    const uint32_t slots = out.Here();
    out.PutZeros(4 * game.codes.size());
    // Newer: every block first, then the entries that point at them; older: the block follows its entry.
    // A code that joins another's block follows it (and the codes that joined it before).
    std::vector<uint32_t> blockOf(game.codes.size()), blockSize(game.codes.size()), startOf(game.codes.size());
    if (newer) {
        for (size_t c = 0; c < game.codes.size(); ++c) {
            blockOf[c] = uint32_t(c);
            if (!game.codes[c]) continue;
            const std::optional<uint32_t>& joins = game.codes[c]->joinsBlockOf;
            if (joins && *joins != c && *joins < game.codes.size() && game.codes[*joins] &&
                !game.codes[*joins]->joinsBlockOf) {
                blockOf[c] = *joins;
            }
        }
        for (size_t b = 0; b < game.codes.size(); ++b) {
            if (!game.codes[b] || blockOf[b] != b) continue;
            out.Align4();
            const uint32_t blockStart = out.Here();
            // The owner's bytecode first, then its joiners in code order.
            for (size_t i = 0; i <= game.codes.size(); ++i) {
                const size_t c = i == 0 ? b : i - 1;
                if (!game.codes[c] || blockOf[c] != b || (i > 0 && c == b)) continue;
                out.BindPlace(FormPlace::Bytecode, uint32_t(c), out.Here());
                startOf[c] = out.Here() - blockStart;
                const std::vector<uint8_t> bytes = ForFormat(game, game.codes[c]->bytecode);
                out.PutBytes(bytes.data(), bytes.size());
            }
            blockSize[b] = out.Here() - blockStart;
        }
    }
    for (size_t c = 0; c < game.codes.size(); ++c) {
        if (!game.codes[c]) continue;
        const FormCode& code = *game.codes[c];
        out.Align4();
        out.Patch32(slots + uint32_t(4 * c), out.Here());
        out.PutText(code.name);
        if (newer) {
            // The length is the whole block's, which is the code's own when it shares none.
            const uint32_t block = blockOf[c];
            out.Put32(blockSize[block]);
            out.Put16(code.localCount);
            out.Put16(code.argumentWord);
            const uint32_t field = out.Here();
            out.PutS32(int32_t(int64_t(out.PlaceOf(FormPlace::Bytecode, block)) - int64_t(field)));
            out.Put32(startOf[c]);
        } else {
            out.Put32(uint32_t(code.bytecode.size()));
            out.BindPlace(FormPlace::Bytecode, uint32_t(c), out.Here());
            const std::vector<uint8_t> bytes = ForFormat(game, code.bytecode);
            out.PutBytes(bytes.data(), bytes.size());
        }
    }
    out.Align4();
    LinkChains(Groups(game, out, true), out, newer ? 0xF0000000u : 0xE0000000u);
    LinkChains(Groups(game, out, false), out, 0);
}

void Chunk_WriteVARI(const FormWriter& game, CFormBuffer& out) {
    const std::vector<RefGroup> groups = Groups(game, out, true);
    if (!NewerFormat(game)) {
        for (const RefGroup& g : groups) {
            out.PutText(g.name);
            out.Put32(uint32_t(g.at.size()));
            out.Put32(g.at.front());
        }
        return;
    }
    int32_t counts[4] = {};
    for (const RefGroup& g : groups) ++counts[int(g.kind)];
    out.PutS32(counts[int(FormVariableKind::Global)]);
    out.PutS32(counts[int(FormVariableKind::Instance)]);
    out.PutS32(counts[int(FormVariableKind::Local)]);
    int32_t next[4] = {};
    for (const RefGroup& g : groups) {
        out.PutText(g.name);
        out.PutS32(ScopeOf(g.kind));
        out.PutS32(g.kind == FormVariableKind::Builtin ? -6 : next[int(g.kind)]++);
        out.Put32(uint32_t(g.at.size()));
        out.Put32(g.at.front());
    }
}

void Chunk_WriteFUNC(const FormWriter& game, CFormBuffer& out) {
    const std::vector<RefGroup> groups = Groups(game, out, false);
    if (NewerFormat(game)) out.Put32(uint32_t(groups.size()));
    for (const RefGroup& g : groups) {
        out.PutText(g.name);
        out.Put32(uint32_t(g.at.size()));
        out.Put32(g.at.front());
    }
    if (!NewerFormat(game)) return;
    // The code-locals section: each code's local names by their slot.
    const std::vector<RefGroup> variables = Groups(game, out, true);
    std::map<std::string, int32_t> localIndex;
    int32_t nextLocal = 0;
    for (const RefGroup& g : variables) {
        if (g.kind == FormVariableKind::Local) localIndex[g.name] = nextLocal++;
    }
    std::vector<const FormCode*> withLocals;
    for (const auto& code : game.codes) {
        if (code && std::any_of(code->variables.begin(), code->variables.end(),
                                [](const FormCodeRef& r) { return r.kind == FormVariableKind::Local; })) {
            withLocals.push_back(&*code);
        }
    }
    out.Put32(uint32_t(withLocals.size()));
    for (const FormCode* code : withLocals) {
        std::map<int32_t, std::string> names;
        for (const FormCodeRef& r : code->variables) {
            if (r.kind == FormVariableKind::Local) names[localIndex[r.name]] = r.name;
        }
        out.Put32(uint32_t(names.size()));
        out.PutText(code->name);
        for (const auto& [slot, name] : names) {
            out.Put32(uint32_t(slot));
            out.PutText(name);
        }
    }
}
