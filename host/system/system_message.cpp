// host/system/system_message.cpp: the message-box back end: standard error (the null back end) until another is installed.
#include "host/system/system.h"

#include <cstdio>

void System_WriteMessageToStandardError(const char* caption, const char* text) {
    if (caption && *caption) std::fprintf(stderr, "[%s] ", caption);
    std::fprintf(stderr, "%s\n", text ? text : "");
    std::fflush(stderr);
}

namespace {
SystemMessageBoxFn MessageBoxHandler = System_WriteMessageToStandardError;
}  // namespace

void System_SetMessageBoxHandler(SystemMessageBoxFn handler) {
    MessageBoxHandler = handler ? handler : System_WriteMessageToStandardError;
}

void System_ShowMessageBox(const char* caption, const char* text) { MessageBoxHandler(caption, text); }
