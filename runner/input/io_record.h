// runner/input/io_record.h: input recording and playback: one fixed record of the frame input state per frame, in a file named by "-record" or "-playback".
#pragma once

#include <cstdint>

// Bytes of one frame's record: no header, little-endian fields in a fixed order.
constexpr int32_t kIoRecordBytes = 3034;

// Opens the file the command line named: for reading in playback (recording then off), otherwise
// for writing from empty. A file still open is closed first. Unopenable: no file, nothing recorded
// and, in playback, no input at all.
void IO_OpenRecordFile();
void IO_CloseRecordFile();
// Appends the frame state's record and flushes it.
void IO_RecordFrame();
// Reads the next whole record into the frame state; at the end of the file nothing changes. The
// mouse position read becomes device 0's and pointer 0's, with pointer 0 active while the left
// button is held.
void IO_PlaybackFrame();
