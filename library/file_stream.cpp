// library/file_stream.cpp: file streams: the whole file read into a grow buffer and written back to the save area on close.
#include "library/file_stream.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/memory_manager.h"
#include "library/save_area.h"

// The file is loaded whole here, so every later read and write works on memory, and nothing
// reaches the save area until FileStream_Close. A writing mode succeeds even when no file was
// found and then starts with empty contents; only a pure read of a missing file gives null.
FileStream* FileStream_Open(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    const bool text = std::strchr(mode, 't') != nullptr;
    const bool append = std::strchr(mode, 'a') != nullptr;
    const bool read = append || std::strchr(mode, 'r');
    const bool write = append || std::strchr(mode, 'w') || std::strchr(mode, '+');
    size_t size = 0;
    uint8_t* bytes = nullptr;
    if (read) {
        bytes = LoadSave_ReadSaveFile(name, &size);
        if (!bytes) bytes = LoadSave_ReadBundleFile(name, &size);
    }
    if (!bytes && !write) return nullptr;
    if (bytes && size > size_t(kBufferMaxSize)) {
        MemoryManager_Free(bytes);
        return nullptr;
    }
    auto* stream = new FileStream();
    stream->text = text;
    // TakeBlock returning true means the contents now own the block. Otherwise its bytes are
    // copied and the block is freed here, which also covers an empty file, where there is nothing
    // to take.
    if (bytes) {
        // The file's block becomes the contents: a large file is not copied a second time.
        if (size == 0 || !stream->contents.TakeBlock(bytes, int32_t(size))) {
            if (size > 0) stream->contents.CopyIn(bytes, int32_t(size), 0, int32_t(size), 0);
            MemoryManager_Free(bytes);
        }
        stream->contents.position = 0;
        const uint8_t* d = stream->contents.data;
        // A text stream starts behind a UTF-8 byte order mark, so the first read gives the first
        // real character. An append moves to the end afterwards, whatever was skipped.
        if (text && size > 2 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF) stream->contents.position = 3;
        if (append) stream->contents.position = stream->contents.usedSize;
    }
    if (write) {
        stream->writeBackName = name;
        stream->write = true;
    }
    return stream;
}

bool FileStream_Close(FileStream* stream) {
    if (!stream) return true;
    bool written = true;
    if (stream->write) {
        const int32_t used = stream->contents.usedSize;
        // An empty write stream still writes a file of zero bytes, so opening with 'w' and closing
        // at once leaves an empty file. The stream is freed even when the write-back fails, so the
        // caller must not use it again.
        written = used > 0 ? stream->contents.Save(stream->writeBackName.c_str(), 0, used)
                           : LoadSave_WriteFile(stream->writeBackName.c_str(), "", 0);
    }
    delete stream;
    return written;
}

int32_t FileStream_Seek(FileStream* stream, int32_t offset, int32_t whence) {
    int64_t base = 0;
    switch (whence) {
        case 0: base = 0; break;
        case 1: base = stream->contents.position; break;
        case 2: base = stream->contents.usedSize; break;
        default: return stream->contents.position;
    }
    // The sum is made in 64 bits, so it cannot overflow before the clamp. A position past the end
    // is allowed: with 10 bytes used, offset 5 from the end gives 15, and reads there find
    // nothing.
    stream->contents.position = int32_t(std::clamp<int64_t>(base + offset, 0, kBufferMaxSize));
    return stream->contents.position;
}

bool FileStream_AtEnd(const FileStream* stream) { return stream->contents.position >= stream->contents.usedSize; }

bool FileStream_AtLineEnd(const FileStream* stream) {
    // The end of the file counts as a line end, so a loop that reads up to the line end also stops
    // on a last line without a break.
    if (FileStream_AtEnd(stream)) return true;
    const uint8_t c = stream->contents.data[stream->contents.position];
    return c == '\r' || c == '\n';
}

uint8_t FileStream_GetChar(FileStream* stream) {
    if (FileStream_AtEnd(stream)) {
        // The step past the end stops at kBufferMaxSize, the same limit Seek keeps. A stored 0xFF
        // byte looks like the end marker; FileStream_AtEnd tells them apart.
        if (stream->contents.position < kBufferMaxSize) ++stream->contents.position;
        return 0xFF;
    }
    return stream->contents.data[stream->contents.position++];
}

// Skipped white space moves the position but is not counted: "  12.5abc" gives 12.5, returns 4 and
// leaves the position on 'a'. Without a number the result is 0 and the position stays after the
// white space.
int32_t FileStream_ReadReal(FileStream* stream, double* out) {
    *out = 0;
    IBuffer& b = stream->contents;
    while (b.position < b.usedSize && std::isspace(b.data[b.position])) ++b.position;
    if (b.position >= b.usedSize) return 0;
    // A number never needs more than this; the copy ends the parse where the file ends.
    char number[512];
    const int32_t n = std::min<int32_t>(b.usedSize - b.position, int32_t(sizeof number) - 1);
    std::memcpy(number, b.data + b.position, size_t(n));
    number[n] = '\0';
    char* end = nullptr;
    const double value = std::strtod(number, &end);
    const int32_t consumed = int32_t(end - number);
    if (consumed > 0) *out = value;
    b.position += consumed;
    return consumed;
}

namespace {

// Doubles the block ahead of a write, so that writing a byte at a time stays linear.
void Reserve(IBuffer& b, int64_t bytes) {
    const int64_t needed = int64_t(b.position) + bytes;
    // A write that would pass the maximum is not prepared for here; WriteBytes gets it with the
    // block unchanged. With 64 bytes full, one more byte needs 65, so the block grows to 128.
    if (needed <= b.size || needed > kBufferMaxSize) return;
    b.Resize(int32_t(std::min<int64_t>(std::max<int64_t>(needed, int64_t(b.size) * 2), kBufferMaxSize)));
}

int32_t WriteRaw(FileStream* stream, const void* data, int32_t n) {
    Reserve(stream->contents, n);
    return stream->contents.WriteBytes(data, 1, n);
}

}  // namespace

int32_t FileStream_Read(void* destination, int32_t itemSize, int32_t itemCount, FileStream* stream) {
    if (itemSize <= 0 || itemCount <= 0) return 0;
    // The block may be larger than the file (writes reserve ahead): reads stop at the file's end.
    const int64_t left = int64_t(stream->contents.usedSize) - stream->contents.position;
    // Counts are in bytes, not items: 3 items of 4 bytes with 10 bytes left read 10 and return 10.
    // After a seek past the end, the remainder is negative and the result is 0.
    const int64_t wanted = std::min<int64_t>(int64_t(itemSize) * itemCount, left);
    if (wanted <= 0) return 0;
    return stream->contents.ReadBytes(destination, 1, int32_t(wanted));
}

int32_t FileStream_Write(const void* data, int32_t itemSize, int32_t itemCount, FileStream* stream) {
    // The 64-bit check comes first, so the plain int product on the next line cannot overflow.
    if (itemSize <= 0 || itemCount <= 0 || int64_t(itemSize) * itemCount > kBufferMaxSize) return 0;
    return WriteRaw(stream, data, itemSize * itemCount);
}

int32_t FileStream_WriteText(FileStream* stream, const char* text) {
    if (!text || !*text) return 0;
    std::string converted;
    for (const char* p = text; *p; ++p) {
        // "a\nb" becomes 4 bytes with the added carriage return, while "a\r\nb" stays as it is.
        // The length returned counts the added bytes.
        if (*p == '\n' && (p == text || p[-1] != '\r')) converted += '\r';
        converted += *p;
    }
    return WriteRaw(stream, converted.data(), int32_t(converted.size()));
}
