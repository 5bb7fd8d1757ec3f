// tests/fuzz/memory_stream_fuzz.cpp: the memory stream on arbitrary bytes: typed reads, strings, hexadecimal text and inflation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/memory_manager.h"
#include "core/runner_settings.h"
#include "library/memory_stream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RunnerHeadless = true;
    return 0;
}

// The first byte picks the reads, four bits each; the rest is the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 20)) return 0;
    const uint8_t plan = data[0];
    CStream stream;
    stream.Write(data + 1, int32_t(size - 1));
    stream.SetPosition(0);
    for (int step = 0; step < 8; ++step) {
        switch ((plan >> (step % 2 * 4)) & 7) {
            case 0: stream.ReadInteger(); break;
            case 1: stream.ReadInt64(); break;
            case 2: stream.ReadReal(); break;
            case 3: MemoryManager_Free(stream.ReadString()); break;
            case 4: CStream_Delete(stream.ZDecompressStream()); break;
            case 5: stream.SubstituteBytes(int32_t(plan) * 977, stream.GetPosition(), 16); break;
            case 6: stream.Seek(int32_t(stream.ReadInteger()), int16_t(plan >> 6)); break;
            default: {
                char* hex = stream.ToHexString();
                CStream back;
                back.FromHexString(hex);
                MemoryManager_Free(hex);
                break;
            }
        }
    }
    // The bytes as text, as the data-structure readers hand it in.
    CStream text;
    text.FromHexString(std::string(reinterpret_cast<const char*>(data), size).c_str());
    return 0;
}
