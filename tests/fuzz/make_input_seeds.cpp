// tests/fuzz/make_input_seeds.cpp: seeds of the input fuzz target, a saved input section and two recorded frames (fuzz_make_input_seeds tests/fuzz/corpus).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/buffers/buffer_standard.h"
#include "runner/command_line.h"
#include "runner/input/io_record.h"
#include "runner/input/io_state.h"
#include "runner/input/io_virtual_buttons.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path folder = fs::path(argv[1]) / "input";
    fs::create_directories(folder);

    // Two recorded frames: a key and a click with some text, then the release.
    RunOptions.inputRecord = InputRecordMode::Record;
    RunOptions.inputRecordFile = (folder / "two_frames.rec").string();
    IO_Init();
    IO_FirstPoll = false;
    IO_SetLiveMousePosition(12, 34);
    IO_OnKeyDown(65, 0, false);
    IO_OnChar(u'h');
    IO_OnChar(u'\u00E9');
    IO_OnMouseDown(1, 12, 34);
    IO_StartFrame();
    IO_OnKeyUp(65, 0);
    IO_OnMouseUp(1, 12, 34);
    IO_StartFrame();

    // The input section with one button in use.
    IO_VirtualButtons.slots[2] = IO_VirtualButton{kVirtualButtonInUse, 2, 10, 10, 60, 40, 50, 30, 0, 0, 65, 0};
    Buffer_Standard section(16, buffer_grow, 1);
    IO_SaveState(&section);
    std::ofstream out(folder / "section.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(section.data), section.usedSize);
    IO_End();
    if (!out) {
        std::fprintf(stderr, "cannot write the seeds\n");
        return 1;
    }
    return 0;
}
