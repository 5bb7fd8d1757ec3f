// tests/runner/input/input_reset.h: puts the input state back to a fresh program's after its first poll, with the identity key map.
#pragma once

#include "runner/input/input_passes.h"
#include "runner/input/io_state.h"
#include "runner/input/io_virtual_buttons.h"

inline void InputTest_Reset() {
    IO_End();
    IO_FrameState = IO_FrameStateData{};
    IO_LiveState = IO_LiveStateData{};
    IO_KeyboardStringLength = 0;
    IO_FirstPoll = false;
    IO_ResetKeyMap();
    JoystickState = JoystickStateData{};
    Input_MouseRoomX = Input_MouseRoomY = 0;
}
