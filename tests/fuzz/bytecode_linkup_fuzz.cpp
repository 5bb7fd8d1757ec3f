// tests/fuzz/bytecode_linkup_fuzz.cpp: the CODE, VARI and FUNC readers on arbitrary containers, then the code objects and code buffers made from what they accepted.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/error_report.h"
#include "core/game_header.h"
#include "core/runner_settings.h"
#include "core/vm_buffer.h"
#include "resources/chunk_readers.h"
#include "resources/game_data.h"
#include "vm/vm_exec.h"

namespace {

uint32_t U32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

constexpr uint32_t kFormatVersionAt = 1;  // the header chunk's second byte

}  // namespace

// The input is a whole container, walked as the loader frames it; the header chunk's format
// version chooses the layouts, so the writer's seeds load whole.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8 || size > 0xFFFFFFFFu) return 0;
    RunnerHeadless = true;
    LaunchedGameMode = true;  // an unknown name ends the game, not the fuzzer
    CompiledCodeMode = false;
    std::vector<uint8_t> block(data, data + size);  // the link-up writes into the block
    GameData_SetBlock(block.data(), uint32_t(size));
    CodeChunk = {false, 0};
    NewerBytecodeFormat = true;
    struct Chunk {
        const uint8_t* data;
        uint32_t size;
    } vari{}, func{}, code{};
    for (size_t at = 8; size - at >= 8;) {
        const uint8_t* chunk = block.data() + at;
        const uint32_t chunkSize = U32(chunk + 4);
        if (chunkSize > size - at - 8) break;
        const uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "GEN8", 4) == 0 && chunkSize > kFormatVersionAt) {
            NewerBytecodeFormat = body[kFormatVersionAt] >= 15;
        } else if (std::memcmp(chunk, "CODE", 4) == 0 && chunkSize >= 4) {
            // The loader's framing: the entry list lies inside the chunk.
            const uint32_t count = U32(body);
            if (count <= (chunkSize - 4) / 4) {
                CodeChunk = {true, int32_t(count)};
                CodeChunk.entries = body + 4;
                CodeChunk.base = block.data();
                CodeChunk.containerSize = uint32_t(size);
                CodeChunk.newerFormat = NewerBytecodeFormat;
                code = {body, chunkSize};
            }
        } else if (std::memcmp(chunk, "VARI", 4) == 0) {
            vari = {body, chunkSize};
        } else if (std::memcmp(chunk, "FUNC", 4) == 0) {
            func = {body, chunkSize};
        }
        at += 8 + size_t(chunkSize);
    }
    if (vari.data) VARI_Load(vari.data, vari.size, block.data());
    GameData_ClearRefusal();
    if (code.data) Code_PatchOpcodes(code.data, code.size, block.data());
    if (func.data) FUNC_Load(func.data, func.size, block.data());
    if (!GameData_RefusalReason()) {
        for (int32_t i = 0; i < CodeChunk.count && i < 64; ++i) {
            CCode c(i, 0);
            if (c.codeBuffer) c.codeBuffer->Prepare(VM_ResolveHandler);
        }
    }
    Error_ResetState();
    CodeChunk = {false, 0};
    GameData_SetBlock(nullptr, 0);
    return 0;
}
