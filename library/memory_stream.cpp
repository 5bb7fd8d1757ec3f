// library/memory_stream.cpp: the memory stream's growth, typed values, hexadecimal text, file reads and inflation.
#include "library/memory_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "library/save_area.h"

namespace {

// Keeps a block of bytes with a capacity and a cursor, both held in 64 bits so that range sums
// cannot overflow before they are compared with the int32 limit. The typed readers and writers go
// through Read, which clamps to the bytes left, and Write, which calls Reserve, the one place
// where a block grows. FreeData runs before a stream is refilled from hexadecimal text, another
// stream or a file, and it obeys the borrowed flag as it stands, so that flag may change only
// afterwards. For inflation, ZDecompressStream wraps its packed bytes in a second stream, and
// CStream_Inflate pulls from that through Read and pushes into a third through Write.
constexpr int64_t kStreamMax = INT32_MAX;
constexpr int32_t kInflateChunk = 16384;
constexpr char kHexDigits[] = "0123456789ABCDEF";

uint8_t* NewBlock(int64_t bytes) {
    return static_cast<uint8_t*>(MemoryManager_Alloc(size_t(bytes), __FILE__, __LINE__, true));
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Widening to size_t before the multiplication keeps the product from being cut to zlib's 32-bit
// uInt.
voidpf ZAlloc(voidpf, uInt items, uInt itemSize) {
    return MemoryManager_Alloc(size_t(items) * itemSize, __FILE__, __LINE__, true);
}
void ZFree(voidpf, voidpf block) { MemoryManager_Free(block); }

}  // namespace

CStream::CStream(int32_t initialSize) {
    if (initialSize > 0) {
        data = NewBlock(initialSize);
        size = initialSize;
    }
}

CStream::~CStream() { FreeData(); }

// Leaves position and the borrowed flag alone, so a caller that refills the stream must set them
// itself, and must do so after this call: clearing the flag first would free someone else's block.
void CStream::FreeData() {
    if (!borrowed) MemoryManager_Free(data);
    data = nullptr;
    size = 0;
}

void CStream_Delete(CStream* stream) { delete stream; }

void CStream::SetMemory(void* memory, int32_t bytes) {
    data = static_cast<uint8_t*>(memory);
    size = std::max(bytes, 0);
    position = 0;
}

// The result is not clamped. A position past the end or below 0 is legal to hold: Read then
// returns 0, and Reserve refuses a negative one but fills the gap for one past the end.
int32_t CStream::Seek(int32_t offset, int16_t origin) {
    if (origin == 0) position = offset;
    else if (origin == 1) position = int32_t(position + offset);
    else if (origin == 2) position = int32_t(size + offset);
    return int32_t(position);
}

int32_t CStream::Read(void* destination, int32_t length) {
    if (!destination || length <= 0 || position < 0 || position >= size) return 0;
    const int64_t n = std::min<int64_t>(length, size - position);
    std::memcpy(destination, data + position, size_t(n));
    position += n;
    return int32_t(n);
}

bool CStream::Reserve(int64_t needed) {
    if (position < 0) return false;
    // This test comes before the borrowed one, so a borrowed stream can still be overwritten in
    // place as long as the bytes fit.
    if (size - position >= needed) return true;
    if (borrowed || position + needed > kStreamMax) return false;
    int64_t grown = size * 2;
    // With size 100 and position 90, 20 more bytes give the doubled 200, while 150 more need 240
    // and get exactly that. An empty stream doubles to 0, so its first write sets the size to just
    // what it needs.
    if (position + needed > grown) grown = position + needed;
    grown = std::min(grown, kStreamMax);
    auto* block = static_cast<uint8_t*>(MemoryManager_Realloc(data, size_t(grown), __FILE__, __LINE__));
    if (!block) return false;
    // Clearing the new tail keeps every byte up to size readable. It also fills a gap left by
    // Seek: size 4, position 10 and a 4-byte write grow to 14, and bytes 4 to 9 read as 0.
    std::memset(block + size, 0, size_t(grown - size));
    data = block;
    size = grown;
    return true;
}

int32_t CStream::Write(const void* bytes, int32_t length) {
    if (!bytes || length <= 0 || !Reserve(length)) return 0;
    std::memcpy(data + position, bytes, size_t(length));
    position += length;
    return length;
}

// The values are stored as this machine holds them: little-endian.
void CStream::WriteInteger(int32_t value) { Write(&value, 4); }
void CStream::WriteInt64(int64_t value) { Write(&value, 8); }
void CStream::WriteReal(double value) { Write(&value, 8); }

void CStream::WriteString(const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    // The limit leaves room for the 4-byte count in front of the text.
    if (length > size_t(kStreamMax) - 4) return;
    WriteInteger(int32_t(length));
    Write(text, int32_t(length));
}

int32_t CStream::ReadInteger() {
    int32_t value = 0;
    if (HasLeft(4)) Read(&value, 4);
    return value;
}

int64_t CStream::ReadInt64() {
    int64_t value = 0;
    if (HasLeft(8)) Read(&value, 8);
    return value;
}

double CStream::ReadReal() {
    double value = 0;
    if (HasLeft(8)) Read(&value, 8);
    return value;
}

char* CStream::ReadString() {
    int32_t count = 0;
    // Read is used instead of ReadInteger, so a tail shorter than 4 bytes is consumed too, and its
    // bytes become the low bytes of count.
    Read(&count, 4);
    if (count == 0) return nullptr;
    if (count < 0 || !HasLeft(count)) {
        // The max leaves a position that is already past the end where it is, instead of pulling
        // it back.
        position = std::max<int64_t>(position, size);
        return nullptr;
    }
    // The extra byte is never written after the cleared allocation, so it serves as the
    // terminator.
    auto* text = reinterpret_cast<char*>(NewBlock(int64_t(count) + 1));
    Read(text, count);
    return text;
}

char* CStream::ToHexString() const {
    if (position <= 0) return nullptr;
    // The position may lie past the end after a Seek, so the size bounds what is read.
    const int64_t n = std::min(position, size);
    auto* text = reinterpret_cast<char*>(NewBlock(n * 2 + 1));
    for (int64_t i = 0; i < n; ++i) {
        text[2 * i] = kHexDigits[data[i] >> 4];
        text[2 * i + 1] = kHexDigits[data[i] & 15];
    }
    return text;
}

// Works in two passes over fixed pairs, first counting the valid ones so the block has the exact
// size, then decoding. A bad pair does not shift the ones after it: "4G41" skips "4G" and yields
// the single byte 0x41. An odd last digit is ignored. The text is read again after FreeData, so it
// must not point into this stream's own block.
void CStream::FromHexString(const char* text) {
    if (!text || !*text) return;
    const size_t length = std::strlen(text);
    if (length / 2 > size_t(kStreamMax)) return;
    int64_t pairs = 0;
    for (size_t i = 0; i + 1 < length; i += 2) {
        if (HexValue(text[i]) >= 0 && HexValue(text[i + 1]) >= 0) ++pairs;
    }
    FreeData();
    borrowed = false;
    position = 0;
    if (pairs == 0) return;
    data = NewBlock(pairs);
    size = pairs;
    int64_t k = 0;
    for (size_t i = 0; i + 1 < length; i += 2) {
        const int high = HexValue(text[i]), low = HexValue(text[i + 1]);
        if (high >= 0 && low >= 0) data[k++] = uint8_t(high << 4 | low);
    }
}

void CStream::InitFromStream(CStream* source, int64_t length, bool borrow) {
    if (!source) return;
    FreeData();
    position = 0;
    if (length == 0) {
        // A private copy, whatever the flag says: it is freed with this stream.
        borrowed = false;
        Write(source->data, int32_t(source->size));
        source->position = source->size;
        return;
    }
    // The source's cursor may be outside its block, so it is pulled into range before it is used
    // as an offset. The length is then cut to what remains: size 10, position 8 and length 5 take
    // 2 bytes.
    const int64_t from = std::clamp<int64_t>(source->position, 0, source->size);
    const int64_t taken = std::clamp<int64_t>(length, 0, source->size - from);
    // Set before the Write below, because Reserve will not grow a stream still marked as borrowed.
    borrowed = borrow;
    if (borrow) {
        // The view shares the source's block, so it stays valid only while the source neither
        // frees nor reallocates that block.
        data = source->data + from;
        size = position = taken;
    } else {
        Write(source->data + from, int32_t(taken));
    }
    source->position = from + taken;
}

void CStream::ReadFile(const char* name, int32_t skip) {
    FreeData();
    borrowed = false;
    size_t length = 0;
    uint8_t* bytes = nullptr;
    // Existence alone picks the file: when a save file exists but cannot be read, the bundle is
    // not tried and the stream stays empty.
    if (LoadSave_SaveFileExists(name)) bytes = LoadSave_ReadSaveFile(name, &length);
    else if (LoadSave_BundleFileExists(name)) bytes = LoadSave_ReadBundleFile(name, &length);
    // The sign of skip is tested before the cast, which would turn a negative value into a huge
    // one. A skip equal to the length also leaves the stream empty.
    if (bytes && skip >= 0 && size_t(skip) < length && length - size_t(skip) <= size_t(kStreamMax)) {
        size = int64_t(length) - skip;
        data = NewBlock(size);
        std::memcpy(data, bytes + skip, size_t(size));
    }
    MemoryManager_Free(bytes);
}

int32_t CStream_Inflate(CStream* source, CStream* output) {
    z_stream z{};
    z.zalloc = ZAlloc;
    z.zfree = ZFree;
    int result = inflateInit(&z);
    if (result != Z_OK) return result;
    static thread_local uint8_t in[kInflateChunk], out[kInflateChunk];
    // This value stands when the source runs dry before zlib reports the end, so truncated input
    // counts as a data error.
    int32_t status = -3;
    while (result != Z_STREAM_END) {
        // Input is taken in whole chunks, so the source's position afterwards may lie beyond the
        // last byte zlib needed.
        z.avail_in = uInt(source->Read(in, kInflateChunk));
        if (z.avail_in == 0) break;
        z.next_in = in;
        // A full output buffer may mean that zlib holds more, so the same input is continued until
        // a call leaves room. If nothing was pending, that extra call returns Z_BUF_ERROR, which
        // is not in the error test below and simply ends this inner loop.
        do {
            z.avail_out = kInflateChunk;
            z.next_out = out;
            result = inflate(&z, Z_NO_FLUSH);
            if (result == Z_NEED_DICT) result = Z_DATA_ERROR;
            if (result == Z_DATA_ERROR || result == Z_MEM_ERROR || result == Z_STREAM_ERROR) {
                inflateEnd(&z);
                return result == Z_STREAM_ERROR ? Z_DATA_ERROR : result;
            }
            const int32_t produced = kInflateChunk - int32_t(z.avail_out);
            if (produced > 0 && output->Write(out, produced) != produced) {
                inflateEnd(&z);
                return -1;
            }
        } while (z.avail_out == 0 && result != Z_STREAM_END);
    }
    if (result == Z_STREAM_END) status = 0;
    inflateEnd(&z);
    return status;
}

CStream* CStream::ZDecompressStream() {
    const int32_t count = ReadInteger();
    if (count < 0 || !HasLeft(count)) {
        position = std::max<int64_t>(position, size);
        return nullptr;
    }
    auto* input = new CStream();
    // Borrowing avoids a copy and moves this stream past the packed bytes, even if inflation then
    // fails.
    if (count != 0) input->InitFromStream(this, count, true);
    else input->InitFromStream(this, 0, false);
    // InitFromStream leaves the position after the bytes it took; without this rewind Inflate
    // would find no input.
    input->position = 0;
    OutputConsole->Output("ZDecompressStream %d\n", count);
    auto* result = new CStream();
    if (CStream_Inflate(input, result) != 0) {
        CStream_Delete(result);
        result = nullptr;
    }
    OutputConsole->Output("Done ZDecompressStream\n");
    CStream_Delete(input);
    // After the rewind only the capacity remains known. An output of 20000 bytes arrives as 16384
    // and 3616, which doubles the block, so size is 32768 and the rest is zero.
    if (result) result->position = 0;
    return result;
}

void CStream::SubstituteBytes(int32_t seed, int32_t start, int32_t length, const ByteSubstitutionKey& key) {
    if (start < 0 || start >= size) return;
    // The sum is formed in 64 bits so a large length cannot wrap. Start 10, length 5 and size 12
    // change bytes 10 and 11.
    const int64_t end = length <= 0 ? size : std::min<int64_t>(size, int64_t(start) + length);
    const ByteSubstitutionTables tables = ByteSubstitution_Build(seed, key);
    for (int64_t i = start; i < end; ++i) data[i] = tables.inverse[data[i]];
}
