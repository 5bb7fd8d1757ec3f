// host/audio/mci_stand_in.cpp: the recording, refusing media control interface.
#include "host/audio/mci_stand_in.h"

namespace {

// Appends each command text to one list, then answers with the responder's result if one is set,
// else with the no-device code.
std::vector<std::string> Commands;
MciResponder Responder = nullptr;

}  // namespace

int32_t Host_MciSendString(const char* command, char* reply, uint32_t replySize) {
    if (reply && replySize > 0) reply[0] = '\0';
    Commands.emplace_back(command ? command : "");
    if (Responder) return Responder(command ? command : "", reply, replySize);
    return kMciNoDevice;
}

const char* Host_MciErrorText(int32_t error) {
    return error == 0 ? "" : "There is no media device on this system.";
}

// Refers to the live list, so later sends and a clear show through it.
const std::vector<std::string>& Host_MciCommands() { return Commands; }

void Host_MciClearCommands() { Commands.clear(); }

void Host_MciSetResponder(MciResponder responder) { Responder = responder; }
