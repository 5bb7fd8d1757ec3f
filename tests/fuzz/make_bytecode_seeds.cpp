// tests/fuzz/make_bytecode_seeds.cpp: seeds of the bytecode fuzz targets: containers with code in both formats, and generator inputs (fuzz_make_bytecode_seeds tests/fuzz/corpus).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/packer/bytecode_assembler.h"
#include "tools/packer/formwriter.h"

namespace {

// Counts local.n down from 3 and loops while it is above 0, so twice is called with 3, 2 and 1.
// Each pass overwrites global.total, which goes 6, 4, 2 and ends at 2.
const char* kMain = R"(
    pushi 3
    pop.v.i local.n
top:
    push.v local.n
    call.i twice 1
    pop.v.v global.total
    push.v local.n
    pushi 1
    sub.i.v
    pop.v.v local.n
    push.v local.n
    pushi 0
    set.i.v gt
    bt top
    push.s "done"
    pop.v.s self.said
)";
const char* kTwice = R"(
    push.v arg.0
    push.v arg.0
    add.v.v
    ret.v
)";

// The versions main passes, 16 and 14, fall on either side of the 15 at which the link-up target
// switches to the newer layout.
FormWriter Game(uint8_t formatVersion) {
    FormWriter game;
    game.header.formatVersion = formatVersion;
    for (const char* text : {kMain, kTwice}) {
        FormCode code;
        // Comparing addresses is enough here, since text holds a copy of one of the two pointers.
        code.name = text == kMain ? "main" : "twice";
        std::string why;
        if (!Bytecode_Assemble(text, &code, &game.stringTable, &why)) std::fprintf(stderr, "%s\n", why.c_str());
        game.codes.push_back(code);
    }
    // The 1 equals the index twice gets in codes, where it is pushed after main.
    game.scripts.push_back(FormScript{"twice", 1});
    return game;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path corpus = argv[1];
    bool ok = WriteFile(corpus / "bytecode" / "newer.win", Game(16).Build());
    // The write stands before "&& ok" so that it still runs when an earlier one failed.
    ok = WriteFile(corpus / "bytecode" / "older.win", Game(14).Build()) && ok;
    // Generator inputs: one byte picks each instruction, the next ones its operands.
    std::vector<uint8_t> counting;
    // The cast wraps at 256 (i = 7 gives 270, stored as 14), and as 37 is odd the 64 bytes all
    // differ.
    for (int i = 0; i < 64; ++i) counting.push_back(uint8_t(i * 37 + 11));
    ok = WriteFile(corpus / "vm" / "mixed.bin", counting) && ok;
    ok = WriteFile(corpus / "vm" / "values.bin", {2, 0, 1, 2, 1, 1, 5, 7, 2, 3, 1, 3, 7, 2, 8, 0, 13, 1}) && ok;
    return ok ? 0 : 1;
}
