// net/debugger/debug_link.h: what the rest of the engine asks of the remote debugger link.
#pragma once

// True while a remote debugger is attached; console lines are then forwarded to it.
bool Debug_IsConnected();
void Debug_SendConsoleText(const char* text);
