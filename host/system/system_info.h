// host/system/system_info.h: what the system tells about itself: kernel version, machine id, the
// user's locale, whether a network is up, and opening a URL with the desktop's opener.
#pragma once

#include <cstdint>
#include <string>

// The running kernel's release as major and minor numbers; false when it cannot be read.
bool SystemInfo_KernelVersion(int* major, int* minor);
// The machine's id (/etc/machine-id, else the D-Bus copy), one line without its line end; false
// when neither can be read. The id identifies the machine: callers must not log it.
bool SystemInfo_MachineId(std::string* out);
// The user's locale from LC_ALL, LC_MESSAGES or LANG (first set wins), cut into its language
// ("da") and territory ("DK"); each empty when the locale does not name one ("C", "POSIX").
void SystemInfo_Locale(std::string* language, std::string* territory);
// Bytes of physical memory the machine has; 0 when the system does not say.
int64_t SystemInfo_PhysicalMemoryBytes();
// True when an interface other than loopback is up and running with an address.
bool SystemInfo_NetworkConnected();
// Starts the desktop's opener ("xdg-open") with the URL as its one argument, never through a shell.
// False when the opener could not be started.
bool SystemInfo_OpenUrl(const char* url);
