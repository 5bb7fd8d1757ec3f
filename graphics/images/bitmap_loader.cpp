// graphics/images/bitmap_loader.cpp: the one-frame loader built from an already decoded 32-bit image.
#include "graphics/images/bitmap_loader.h"

#include <cassert>
#include <climits>
#include <cstring>

#include "core/memory_manager.h"
#include "graphics/images/bitmap.h"

// Keeps one decoded picture as a complete bitmap block, header then pixels, and makes a new bitmap
// from it on request. BitmapLoader_Open builds the block from raw pixels, and the loader frees it
// when destroyed.
BitmapLoader::BitmapLoader(uint8_t* ownedBlock, int32_t size) : block(ownedBlock), blockSize(size) {}

BitmapLoader::~BitmapLoader() { MemoryManager_Free(block); }

IBitmap* BitmapLoader::GetFrame(int32_t index) {
    if (index < 0 || index >= frameCount) return nullptr;
    // Every frame gets its own copy, so the loader's block stays intact for further calls and for
    // the destructor.
    auto* copy = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(blockSize), "TBitmap", __LINE__, false));
    std::memcpy(copy, block, size_t(blockSize));
    IBitmap* frame = TBitmap::Create();
    frame->Attach(copy, blockSize);
    return frame;
}

BitmapLoader* BitmapLoader_Open(const uint32_t* pixels, int32_t width, int32_t height) {
    assert(width >= 0 && height >= 0);
    // Header and pixels together must fit the 32-bit block size.
    if (int64_t(width) * height > (INT32_MAX - kBitmapHeaderBytes) / 4) {
        MemoryManager_OutOfMemory(size_t(width) * size_t(height) * 4);
    }
    const int64_t pixelBytes = int64_t(width) * height * 4;
    const int64_t size = pixelBytes + kBitmapHeaderBytes;
    auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(size), "TBitmap", __LINE__, true));
    BitmapBlock_WriteHeader(block, width, height, kBitmapFormat32Bit);
    // With no pixels, the source pointer is not touched.
    if (pixelBytes > 0) std::memcpy(block + kBitmapHeaderBytes, pixels, size_t(pixelBytes));
    return new BitmapLoader(block, int32_t(size));
}
