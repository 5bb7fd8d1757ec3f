// host/gamepad/sdl_joysticks.h: when SDL's joystick devices are polled, for the SDL back ends of host/gamepad
// and the window's event pump. SDL's own pumps do not poll them (its auto-update hint is off): a poll looks
// for arrivals and removals, which costs a system call or two, and a frame pumps events twice.
#pragma once

// Before the joystick or game-controller subsystem starts: SDL's event pumps leave the devices alone.
void SdlJoysticks_TakeOverPolling();

// Reads every open device and looks for arrivals and removals, now.
void SdlJoysticks_Poll();

// Polls when no device is open and the last poll is older than a tenth of a second, else when any
// device is open: a pad's state is read every frame, a plugged-in pad is noticed within that time.
void SdlJoysticks_PollWhenDue(bool deviceOpen);
