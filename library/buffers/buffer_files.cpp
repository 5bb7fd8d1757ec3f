// library/buffers/buffer_files.cpp: a buffer's save, load, base64 text and digests.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/memory_manager.h"
#include "library/base64.h"
#include "library/buffers/buffer_standard.h"
#include "library/md5.h"
#include "library/save_area.h"
#include "library/sha1.h"

// Moves a buffer's bytes to and from files, base64 text and digests. Saving passes the buffer's
// memory straight to the file writer, and a range that cannot be clamped still writes an empty
// file. Loading and decoding first fill a temporary block, hand it to CopyIn and free it, while
// the digests feed the bytes in place through ForDigestRange.
bool Buffer_Standard::Save(const char* name, int32_t offset, int32_t count) {
    // Written straight from the buffer: the range never wraps.
    if (!ClampRange(&offset, &count)) return LoadSave_WriteFile(name, nullptr, 0);
    return LoadSave_WriteFile(name, data + offset, size_t(count));
}

bool Buffer_Standard::Load(const char* name, int32_t sourceOffset, int32_t count, int32_t destinationOffset) {
    if (!name || std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0) return false;
    size_t length = 0;
    uint8_t* bytes = nullptr;
    // The save area is asked first, so a saved file hides a bundled one of the same name.
    if (LoadSave_SaveFileExists(name)) {
        bytes = LoadSave_ReadSaveFile(name, &length);
    } else if (LoadSave_BundleFileExists(name)) {
        bytes = LoadSave_ReadBundleFile(name, &length);
    }
    if (!bytes) return false;
    // A file past the largest buffer cannot be held.
    const bool fits = length <= size_t(kBufferMaxSize);
    // The size check comes before the narrowing to int32_t; an oversized file copies nothing, but
    // its block is still freed.
    if (fits) CopyIn(bytes, int32_t(length), sourceOffset, count, destinationOffset);
    MemoryManager_Free(bytes);
    return fits;
}

void Buffer_Standard::Base64Encode(RValue* out, int32_t offset, int32_t count) {
    uint8_t* bytes = nullptr;
    int32_t n = 0;
    GetBytes(&bytes, &n, offset, count);
    std::string text(size_t(Base64_EncodedSize(n)), '\0');
    Base64_Encode(bytes, n, text.data());
    MemoryManager_Free(bytes);
    RValue_SetString(out, text.c_str());
}

bool Buffer_Standard::Base64Decode(const char* text, int32_t destinationOffset, int32_t count) {
    if (!text) return false;
    // Four characters carry three bytes, and the 4 spare bytes cover the rounding: 8 characters
    // give 6 + 4 = 10.
    const int64_t blockSize = int64_t(std::strlen(text)) * 3 / 4 + 4;
    if (blockSize > kBufferMaxSize) return false;
    auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(blockSize), __FILE__, __LINE__, true));
    if (!block) return false;
    Base64_Decode(text, int32_t(blockSize), block, false);
    CopyIn(block, int32_t(blockSize), 0, count, destinationOffset);
    MemoryManager_Free(block);
    return true;
}

template <typename Feed>
bool Buffer_Standard::ForDigestRange(int32_t offset, int32_t count, Feed feed) const {
    if (size <= 0 || !data) return false;
    if (count < 0) count = size;
    if (type == buffer_wrap) {
        // The remainder of a negative offset can be negative, so it is lifted back into range:
        // with size 8, -3 becomes 5.
        offset %= size;
        if (offset < 0) offset += size;
        // The range continues at byte 0, as often as the count asks.
        while (count > 0) {
            // With size 8, offset 6 and count 12 the pieces are 2, 8 and 2 bytes.
            const int32_t piece = std::min(count, size - offset);
            feed(data + offset, piece);
            count -= piece;
            offset = 0;
        }
        return true;
    }
    offset = std::clamp(offset, 0, size - 1);
    feed(data + offset, std::min(count, size - offset));
    return true;
}

void Buffer_Standard::MD5(RValue* out, int32_t offset, int32_t count) {
    MD5Context context;
    MD5_Init(&context);
    // An empty buffer returns here with the output untouched, whereas SHA1 goes on to give the
    // digest of no bytes.
    if (!ForDigestRange(offset, count, [&](const uint8_t* p, int32_t n) { MD5_Update(&context, p, uint32_t(n)); }))
        return;
    MD5_Final(&context);
    RValue_SetString(out, MD5_HexDigest(context).c_str());
}

void Buffer_Standard::SHA1(RValue* out, int32_t offset, int32_t count) {
    SHA1Context context;
    SHA1_Reset(&context);
    ForDigestRange(offset, count, [&](const uint8_t* p, int32_t n) { SHA1_Input(&context, p, n); });
    SHA1_Result(&context);
    RValue_SetString(out, SHA1_HexDigest(context).c_str());
}
