// host/system/system_info.cpp: kernel version, machine id, locale and network state from POSIX and
// /etc, and the URL opener started with an argument vector.
#include "host/system/system_info.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "host/system/system_process.h"

// Answers questions about the machine and the user's session from the kernel, /etc, the
// environment and the interface list, and starts the URL opener. The functions keep no state of
// their own and ask the system again on each call. Failure shows as false, empty texts or a zero
// size.
bool SystemInfo_KernelVersion(int* major, int* minor) {
    utsname name{};
    if (uname(&name) != 0) return false;
    // "6.8.0-generic" gives 6 and 8. With only one number the result is false, though *major has
    // been written.
    return std::sscanf(name.release, "%d.%d", major, minor) == 2;
}

bool SystemInfo_MachineId(std::string* out) {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream file(path);
        std::string line;
        if (file && std::getline(file, line) && !line.empty()) {
            *out = line;
            return true;
        }
    }
    return false;
}

void SystemInfo_Locale(std::string* language, std::string* territory) {
    language->clear();
    territory->clear();
    const char* locale = nullptr;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable set to an empty text counts as unset, so the next one is asked.
        if (value && *value) {
            locale = value;
            break;
        }
    }
    if (!locale) return;
    // language[_territory][.codeset][@modifier]
    const std::string text(locale);
    // "da_DK.UTF-8" is cut to "da_DK", then split into "da" and "DK". Without a mark, npos makes
    // substr take the whole text.
    const size_t end = text.find_first_of(".@");
    const std::string name = text.substr(0, end);
    const size_t bar = name.find('_');
    const std::string lang = name.substr(0, bar);
    if (lang == "C" || lang == "POSIX") return;
    *language = lang;
    if (bar != std::string::npos) *territory = name.substr(bar + 1);
}

bool SystemInfo_NetworkConnected() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (const ifaddrs* entry = list; entry && !connected; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        connected = entry->ifa_addr && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return connected;
}

bool SystemInfo_OpenUrl(const char* url) {
    int64_t process = 0;
    if (!SystemProcess_Start({"xdg-open", url ? url : ""}, std::string(), &process)) return false;
    // Hands the id over for later collection; true means only that the opener started.
    SystemProcess_Release(process);
    return true;
}

int64_t SystemInfo_PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 for an unknown value, hence the sign checks.
    return pages > 0 && pageSize > 0 ? int64_t(pages) * int64_t(pageSize) : 0;
}
