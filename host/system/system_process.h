// host/system/system_process.h: starting other programs with an argument vector, learning when they end, and the process's priority.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Starts argv[0] with the arguments argv[1..] (no shell, nothing is re-split or expanded); a name
// without "/" is looked up on PATH. folder, when not empty, is the program's working folder. The
// caller's environment is passed on. False when the program could not be started.
bool SystemProcess_Start(const std::vector<std::string>& argv, const std::string& folder, int64_t* processId);
// True once the program has ended; its exit is collected then, so the id must not be asked again.
bool SystemProcess_HasEnded(int64_t processId);
// The caller will not wait: the program's exit is collected later, so no finished child lingers.
void SystemProcess_Release(int64_t processId);

// The scheduling priority of the process and its calling thread: level 3 highest .. -3 idle, 0
// normal. Only nice values are used, never a real-time class. False (nothing changed) when the
// system refuses, as it does to raise priority without the privilege.
bool SystemProcess_SetPriority(int level);
