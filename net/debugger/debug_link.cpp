// net/debugger/debug_link.cpp: the remote debugger link; no debugger can attach yet, so it is never connected.
#include "net/debugger/debug_link.h"

// TODO: the debugger protocol fills these in; until then nothing ever connects.
bool Debug_IsConnected() { return false; }

void Debug_SendConsoleText(const char* /*text*/) {}
