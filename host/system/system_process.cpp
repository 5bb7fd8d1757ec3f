// host/system/system_process.cpp: programs started through posix_spawn, the collection of their exits, and the process's priority.
#include "host/system/system_process.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <mutex>

extern char** environ;

namespace {

// Started programs nobody waits for; their exits are collected on the next start.
std::mutex ReleasedLock;
std::vector<pid_t> Released;

void CollectReleased() {
    std::lock_guard<std::mutex> hold(ReleasedLock);
    Released.erase(std::remove_if(Released.begin(), Released.end(),
                                  [](pid_t pid) {
                                      int status = 0;
                                      const pid_t r = waitpid(pid, &status, WNOHANG);
                                      return r == pid || r < 0;
                                  }),
                   Released.end());
}

}  // namespace

bool SystemProcess_Start(const std::vector<std::string>& argv, const std::string& folder, int64_t* processId) {
    CollectReleased();
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    bool ok = folder.empty() || posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) == 0;
    pid_t pid = -1;
    // A name without "/" is searched on PATH, as the system's own program start does.
    ok = ok && posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!ok) return false;
    *processId = pid;
    return true;
}

bool SystemProcess_HasEnded(int64_t processId) {
    int status = 0;
    const pid_t r = waitpid(pid_t(processId), &status, WNOHANG);
    // An error (no such child) also means there is nothing left to wait for.
    return r != 0;
}

void SystemProcess_Release(int64_t processId) {
    std::lock_guard<std::mutex> hold(ReleasedLock);
    Released.push_back(pid_t(processId));
}

bool SystemProcess_SetPriority(int level) {
    // Nice value by level 3 .. -3; other levels are normal.
    constexpr int kNiceByLevel[] = {-20, -10, -5, 0, 5, 10, 19};
    const int nice = level >= -3 && level <= 3 ? kNiceByLevel[3 - level] : 0;
    // On Linux this is the calling thread's nice value, which is what the main thread's priority needs.
    return setpriority(PRIO_PROCESS, 0, nice) == 0;
}
