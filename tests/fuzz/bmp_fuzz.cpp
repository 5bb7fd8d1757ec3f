// tests/fuzz/bmp_fuzz.cpp: a BMP stream read into a TBitmap and turned into 32-bit bitmaps, on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/memory_manager.h"
#include "graphics/images/bitmap.h"
#include "graphics/images/bitmap32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<IBitmap> bitmap(TBitmap::Create());
    bitmap->LoadFromStream(data, int64_t(size), 0);
    auto* t = static_cast<TBitmap*>(bitmap.get());
    CBitmap32 opaque(t, true, true);
    CBitmap32 withAlpha(t, false, false, true);
    MemoryManager_Free(withAlpha.GetOpaqueBounds());
    std::unique_ptr<IBitmap> back(opaque.ToTBitmap());
    return 0;
}
