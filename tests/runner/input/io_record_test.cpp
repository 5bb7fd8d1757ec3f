// tests/runner/input/io_record_test.cpp: the record file of "-record" and "-playback": its record layout, recording frames and playing them back.
#include "runner/input/io_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "runner/command_line.h"
#include "tests/runner/input/input_reset.h"

namespace {

void Frame() {
    IO_CopyPointers();
    IO_StartFrame();
}

// What a frame shows the game of the input; compared between recording and playback.
std::string Snapshot() {
    const IO_FrameStateData& f = IO_FrameState;
    std::string s = IO_GetKeyboardString();
    for (int k : {65, 66, 13}) s += " " + std::to_string(f.keyHeld[k]) + std::to_string(f.keyPressed[k]) + std::to_string(f.keyReleased[k]);
    for (int b = 0; b < 3; ++b) s += " " + std::to_string(f.mouseHeld[b]) + std::to_string(f.mousePressed[b]) + std::to_string(f.mouseReleased[b]);
    s += " wheel " + std::to_string(f.wheelUp[0]) + std::to_string(f.wheelDown[0]);
    s += " keys " + std::to_string(f.currentKey) + "," + std::to_string(f.lastKey) + "," + std::to_string(int(f.lastChar));
    s += " at " + std::to_string(f.deviceX[0]) + "," + std::to_string(f.deviceY[0]);
    return s;
}

class IoRecord : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/iorecordXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        file = folder + "/input.rec";
        InputTest_Reset();
    }
    void TearDown() override {
        InputTest_Reset();
        RunOptions = RunOptionsData{};
        std::filesystem::remove_all(folder);
    }
    void Start(InputRecordMode mode) {
        IO_End();
        RunOptions.inputRecord = mode;
        RunOptions.inputRecordFile = file;
        IO_Init();
    }
    std::vector<uint8_t> Bytes() const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string folder, file;
};

TEST_F(IoRecord, FieldsLieAtTheirOffsets) {
    Start(InputRecordMode::Record);
    ASSERT_NE(IO_FrameState.recordFile, nullptr);
    IO_SetLiveMousePosition(0x1234, -2);
    IO_OnKeyDown(66, 0, false);
    IO_OnChar('Z');
    IO_OnMouseDown(3, 0, 0);
    Frame();
    IO_End();
    const std::vector<uint8_t> b = Bytes();
    ASSERT_EQ(b.size(), size_t(kIoRecordBytes));
    auto i32 = [&](size_t at) { return int32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24); };
    EXPECT_EQ(b[0], 'Z');         // last character
    EXPECT_EQ(b[2], 'Z');         // keyboard string
    EXPECT_EQ(i32(2052), 66);     // last key
    EXPECT_EQ(i32(2056), 66);     // current key
    EXPECT_EQ(b[2060 + 66], 1);   // held
    EXPECT_EQ(b[2572 + 66], 1);   // pressed
    EXPECT_EQ(i32(2828), 3);      // last button, device 0
    EXPECT_EQ(i32(2868), 3);      // button, device 0
    EXPECT_EQ(b[2908 + 2], 1);    // middle held
    EXPECT_EQ(b[2968 + 2], 1);    // middle pressed
    EXPECT_EQ(i32(3026), 0x1234); // mouse window x
    EXPECT_EQ(i32(3030), -2);     // mouse window y
}

TEST_F(IoRecord, AGamePlayedBackSeesTheRecordedFrames) {
    const std::vector<std::function<void()>> script = {
        [] { IO_SetLiveMousePosition(40, 50); IO_OnMouseDown(1, 40, 50); IO_OnKeyDown(65, 0, false); IO_OnChar('a'); },
        [] { IO_SetLiveMousePosition(41, 52); },
        [] { IO_OnMouseUp(1, 41, 52); IO_OnKeyUp(65, 0); bool h; IO_OnWheelDown(0, 0, 0, &h); },
        [] {},
        [] { IO_OnKeyDown(13, 0, false); IO_OnKeyUp(13, 0); IO_OnChar('\r'); IO_OnMouseDown(2, 41, 52); },
    };
    Start(InputRecordMode::Record);
    std::vector<std::string> recorded;
    for (const auto& messages : script) {
        messages();
        Frame();
        recorded.push_back(Snapshot());
    }
    IO_End();
    EXPECT_EQ(Bytes().size(), script.size() * size_t(kIoRecordBytes));

    InputTest_Reset();
    Start(InputRecordMode::Playback);
    EXPECT_FALSE(IO_FrameState.record);
    std::vector<std::string> played;
    for (size_t i = 0; i < script.size(); ++i) {
        // Messages during playback do not reach the game: the devices are not polled.
        IO_OnKeyDown(66, 0, false);
        IO_SetLiveMousePosition(500, 500);
        Frame();
        played.push_back(Snapshot());
        // Pointer 0 follows the recorded mouse, active while its left button was held.
        EXPECT_EQ(IO_FrameState.pointers[0].x, IO_FrameState.deviceX[0]);
        EXPECT_EQ(IO_FrameState.pointers[0].flags, i < 2 ? kIoPointerMouseHeld : 0u) << i;
    }
    EXPECT_EQ(played, recorded);

    // Past the end nothing is read: what is held stays held, the one-frame entries go.
    Frame();
    EXPECT_TRUE(IO_MouseButtonDown(2, 0));
    EXPECT_FALSE(IO_MouseButtonPressed(2, 0));
    EXPECT_EQ(IO_FrameState.deviceX[0], 41);
}

TEST_F(IoRecord, ACutOffRecordIsTheEndAndAnUnterminatedStringIsCut) {
    std::vector<uint8_t> bytes(kIoRecordBytes, 'A');  // every unit 0x4141, no terminator
    bytes.resize(bytes.size() + 100, 0);              // and a partial record after it
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    Start(InputRecordMode::Playback);
    Frame();
    EXPECT_EQ(std::u16string(IO_FrameState.keyboardString).size(), size_t(kIoKeyboardStringMax));
    EXPECT_EQ(std::string(IO_GetKeyboardString()).size(), size_t(3 * kIoKeyboardStringMax));
    EXPECT_EQ(IO_GetLastKey(), 0x41414141);
    Frame();
    EXPECT_EQ(IO_GetLastKey(), 0x41414141);  // the partial record was not read
}

TEST_F(IoRecord, WithoutAFileNothingIsRecordedAndPlaybackGetsNoInput) {
    file = folder + "/missing/input.rec";
    Start(InputRecordMode::Record);
    EXPECT_EQ(IO_FrameState.recordFile, nullptr);
    IO_OnKeyDown(65, 0, false);
    Frame();
    EXPECT_TRUE(IO_KeyPressed(65));

    InputTest_Reset();
    Start(InputRecordMode::Playback);
    IO_OnKeyDown(65, 0, false);
    Frame();
    EXPECT_FALSE(IO_KeyDown(65));
}

}  // namespace
