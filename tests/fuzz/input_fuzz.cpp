// tests/fuzz/input_fuzz.cpp: the input files of a game on arbitrary bytes: the bytes as a saved game's input section, then as a "-playback" record file whose mouse goes through a turned view into the room.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/gr_d3d.h"
#include "library/buffers/buffer_standard.h"
#include "room/room.h"
#include "runner/input/io_record.h"
#include "runner/input/io_state.h"
#include "runner/input/io_virtual_buttons.h"
#include "runner/main_window.h"
#include "runner/window_mapping.h"

volatile size_t InputSink;

namespace {

// A room shown through one view, turned, at twice the window's size.
void ShowRoomThroughAView() {
    static CRoom room;
    GraphicsDevice.backBufferWidth = 320;
    GraphicsDevice.backBufferHeight = 240;
    room.viewsEnabled = true;
    room.views[0].visible = true;
    Window_SetViewPort(0, 0, 0, 320, 240, 10, 10, 640, 480, 30, -1, -1);
    CurrentRoom = &room;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool shown = (ShowRoomThroughAView(), true);
    (void)shown;
    IO_InitVirtualButtons();
    std::vector<uint8_t> bytes(data, data + size);
    {
        // A wrapped block the buffer does not own.
        Buffer_Standard section(bytes.data(), int32_t(bytes.size()), buffer_fixed, 1, false);
        IO_LoadState(&section);
    }
    size_t sum = size_t(IO_VirtualButtons.count);
    IO_UpdateVirtualButtons();

    if (!bytes.empty()) {
        IO_FrameState.playback = true;
        IO_FrameState.recordFile = fmemopen(bytes.data(), bytes.size(), "rb");
        for (size_t frame = 0; frame <= size / kIoRecordBytes; ++frame) {
            IO_StartFrame();
            sum += std::strlen(IO_GetKeyboardString()) + size_t(IO_GetLastKey()) + size_t(Device_GetRoomX(0)) +
                   size_t(Device_GetRoomY(0));
        }
        IO_CloseRecordFile();
        IO_FrameState.playback = false;
    }
    IO_FreeVirtualButtons();
    InputSink = sum;
    return 0;
}
