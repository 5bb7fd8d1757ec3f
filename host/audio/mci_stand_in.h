// host/audio/mci_stand_in.h: the media control interface of a system with no media device: every
// command text is recorded and refused, nothing is executed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kMciNoDevice = 1;

// Sends a command text; 0 on success, else an error code. The reply is always emptied first.
int32_t Host_MciSendString(const char* command, char* reply, uint32_t replySize);
// Our own text for an error code.
const char* Host_MciErrorText(int32_t error);

// Every command sent so far, in order.
const std::vector<std::string>& Host_MciCommands();
void Host_MciClearCommands();

// Tests answer in the device's place: the responder fills the reply and returns the error code.
// Null restores the answer of a system without a device.
using MciResponder = int32_t (*)(const char* command, char* reply, uint32_t replySize);
void Host_MciSetResponder(MciResponder responder);
