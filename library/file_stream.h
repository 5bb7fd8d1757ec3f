// library/file_stream.h: a whole file held in a grow buffer, read and written in memory and written back on close.
#pragma once

#include <cstdint>
#include <string>

#include "library/buffers/buffer_standard.h"

struct FileStream {
    Buffer_Standard contents{0, buffer_grow, 1};
    bool text = false;
    std::string writeBackName;  // kept only when the stream may write
    bool write = false;
};

// Mode letters anywhere in the text: 't' text, 'r' read, 'w' write, 'a' read + write at the end,
// '+' write. Reads look in the save area, then the bundle (an append continues the save copy). Null when reading found nothing and
// writing was not asked.
FileStream* FileStream_Open(const char* name, const char* mode);
// Writes a write stream back to the save area and frees the stream; false when the write-back failed.
bool FileStream_Close(FileStream* stream);
// The file's bytes as they stand: the written or read end.
inline int32_t FileStream_Size(const FileStream* s) { return s->contents.usedSize; }
inline int32_t FileStream_Tell(const FileStream* s) { return s->contents.position; }
// whence 0 start, 1 relative, 2 end; any other whence leaves the position.
int32_t FileStream_Seek(FileStream* stream, int32_t offset, int32_t whence);
bool FileStream_AtEnd(const FileStream* stream);
bool FileStream_AtLineEnd(const FileStream* stream);
// The next byte; at the end 0xFF, the position moving one further.
uint8_t FileStream_GetChar(FileStream* stream);
// Skips white space, then parses a number as strtod does; characters consumed (0: value 0).
int32_t FileStream_ReadReal(FileStream* stream, double* out);
// Up to itemSize x itemCount bytes from the position, which moves past them; the bytes read.
int32_t FileStream_Read(void* destination, int32_t itemSize, int32_t itemCount, FileStream* stream);
int32_t FileStream_Write(const void* data, int32_t itemSize, int32_t itemCount, FileStream* stream);
// Every line feed not after a carriage return is written as CR LF; returns the length written.
int32_t FileStream_WriteText(FileStream* stream, const char* text);
