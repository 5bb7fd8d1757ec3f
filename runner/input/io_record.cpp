// runner/input/io_record.cpp: the record file of "-record" and "-playback": the frame input state written and read as 3034-byte records.
#include "runner/input/io_record.h"

#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstring>

#include "host/system/system_file.h"
#include "runner/command_line.h"
#include "runner/input/io_state.h"

namespace {

// The record's fields in file order; each is copied whole.
struct RecordField {
    size_t size;
    void* (*at)();
};

IO_FrameStateData& F() { return IO_FrameState; }

// Offsets: 0 last character, 2 keyboard string, 2052 last key, 2056 current key, 2060 held, 2316
// released, 2572 pressed, 2828 last buttons, 2868 buttons, 2908 mouse held, 2938 mouse released,
// 2968 mouse pressed, 2998 wheel up, 3008 wheel down, 3018 cursor screen x and y, 3026 mouse
// window x, 3030 mouse window y.
constexpr RecordField kRecordFields[] = {
    {sizeof F().lastChar, [] { return static_cast<void*>(&F().lastChar); }},
    {sizeof F().keyboardString, [] { return static_cast<void*>(F().keyboardString); }},
    {sizeof F().lastKey, [] { return static_cast<void*>(&F().lastKey); }},
    {sizeof F().currentKey, [] { return static_cast<void*>(&F().currentKey); }},
    {sizeof F().keyHeld, [] { return static_cast<void*>(F().keyHeld); }},
    {sizeof F().keyReleased, [] { return static_cast<void*>(F().keyReleased); }},
    {sizeof F().keyPressed, [] { return static_cast<void*>(F().keyPressed); }},
    {sizeof F().mouseLastButton, [] { return static_cast<void*>(F().mouseLastButton); }},
    {sizeof F().mouseButton, [] { return static_cast<void*>(F().mouseButton); }},
    {sizeof F().mouseHeld, [] { return static_cast<void*>(F().mouseHeld); }},
    {sizeof F().mouseReleased, [] { return static_cast<void*>(F().mouseReleased); }},
    {sizeof F().mousePressed, [] { return static_cast<void*>(F().mousePressed); }},
    {sizeof F().wheelUp, [] { return static_cast<void*>(F().wheelUp); }},
    {sizeof F().wheelDown, [] { return static_cast<void*>(F().wheelDown); }},
    {sizeof F().cursorScreenX, [] { return static_cast<void*>(&F().cursorScreenX); }},
    {sizeof F().cursorScreenY, [] { return static_cast<void*>(&F().cursorScreenY); }},
    {sizeof F().mouseWindowX, [] { return static_cast<void*>(&F().mouseWindowX); }},
    {sizeof F().mouseWindowY, [] { return static_cast<void*>(&F().mouseWindowY); }},
};

constexpr size_t RecordSize() {
    size_t n = 0;
    for (const RecordField& f : kRecordFields) n += f.size;
    return n;
}
static_assert(RecordSize() == size_t(kIoRecordBytes), "the record file's record");
static_assert(std::endian::native == std::endian::little, "record fields are stored as they lie in memory");

}  // namespace

void IO_OpenRecordFile() {
    IO_FrameStateData& f = IO_FrameState;
    IO_CloseRecordFile();
    f.playback = RunOptions.inputRecord == InputRecordMode::Playback;
    f.record = RunOptions.inputRecord == InputRecordMode::Record;
    f.recordFileName = RunOptions.inputRecordFile;
    if ((!f.playback && !f.record) || f.recordFileName.empty()) return;
    if (f.playback) {
        // A recording is a regular file; a pipe or a device in its place would block the first frame.
        uint64_t size = 0;
        const int fd = System_OpenRegularFile(f.recordFileName.c_str(), &size);
        f.recordFile = fd >= 0 ? fdopen(fd, "rb") : nullptr;
        if (!f.recordFile && fd >= 0) close(fd);
    } else {
        f.recordFile = std::fopen(f.recordFileName.c_str(), "w+b");
    }
    if (f.recordFile) std::setvbuf(f.recordFile, nullptr, _IONBF, 0);
}

void IO_CloseRecordFile() {
    IO_FrameStateData& f = IO_FrameState;
    if (f.recordFile) std::fclose(f.recordFile);
    f.recordFile = nullptr;
}

void IO_RecordFrame() {
    FILE* file = IO_FrameState.recordFile;
    if (!file) return;
    uint8_t record[kIoRecordBytes];
    uint8_t* out = record;
    for (const RecordField& field : kRecordFields) {
        std::memcpy(out, field.at(), field.size);
        out += field.size;
    }
    std::fwrite(record, sizeof record, 1, file);
    std::fflush(file);
}

void IO_PlaybackFrame() {
    IO_FrameStateData& f = IO_FrameState;
    if (!f.recordFile) return;
    uint8_t record[kIoRecordBytes];
    // Only a whole record is taken: a cut-off tail counts as the end of the file.
    if (std::fread(record, sizeof record, 1, f.recordFile) != 1) return;
    const uint8_t* in = record;
    for (const RecordField& field : kRecordFields) {
        std::memcpy(field.at(), in, field.size);
        in += field.size;
    }
    // The string readers stop at the terminator; a file may not hold one.
    f.keyboardString[kIoKeyboardStringMax] = 0;
    // The devices are not polled in playback, so the recorded position is the mouse's position.
    const bool leftHeld = f.mouseHeld[0] != 0;
    f.deviceX[0] = f.mouseWindowX;
    f.deviceY[0] = f.mouseWindowY;
    const IO_Pointer pointer{leftHeld ? kIoPointerMouseHeld : 0u, f.mouseWindowX, f.mouseWindowY};
    f.pointers[0] = pointer;
    IO_LiveState.pointers[0] = pointer;
}
