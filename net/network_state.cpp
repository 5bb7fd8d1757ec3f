// net/network_state.cpp: the socket layer's settings, the socket error texts and the hex dump.
#include "net/network_state.h"

#include <cctype>
#include <cerrno>

#include "core/console.h"

// Holds the state the socket code shares, the settings and the last error code, and prints socket
// errors and byte dumps. Network_PrintSocketError reads NetworkLastError and not errno, so whoever
// sees a call fail has to store the code there first, as Network_ResolveAddress does.
// Network_HexDump uses none of this state and writes to the console it is given.
NetworkSettingsData NetworkSettings;
int32_t NetworkLastError = 0;

namespace {

struct SocketErrorText {
    int error;
    const char* text;
};

// The texts name the socket errors as the runner always named them, whatever the errno is called here.
constexpr SocketErrorText kSocketErrorTexts[] = {
    {EINTR, "Error (WSAEINTR): interrupted system call\n"},
    {EBADF, "Error (WSAEBADF): bad file number\n"},
    {EACCES, "Error (WSAEACCES): permission denied\n"},
    {EFAULT, "Error (WSAEFAULT): bad address\n"},
    {EINVAL, "Error (WSAEINVAL): invalid argument\n"},
    {EMFILE, "Error (WSAEMFILE): too many open files\n"},
    {EWOULDBLOCK, "Error (WSAEWOULDBLOCK): operation would block\n"},
    {EINPROGRESS, "Error (WSAEINPROGRESS): operation now in progress\n"},
    {EALREADY, "Error (WSAEALREADY): operation already in progress\n"},
    {ENOTSOCK, "Error (WSAENOTSOCK): socket operation on non-socket\n"},
    {EDESTADDRREQ, "Error (WSAEDESTADDRREQ): destination address required\n"},
    {EMSGSIZE, "Error (WSAEDESTADDRREQ): message too long\n"},
    {EPROTOTYPE, "Error (WSAEPROTOTYPE): protocol wrong type for socket\n"},
    {ENOPROTOOPT, "Error (WSAEPROTOTYPE): bad protocol option / protocol not available\n"},
    {EPROTONOSUPPORT, "Error (WSAEPROTONOSUPPORT): protocol not suppported\n"},
    {EOPNOTSUPP, "Error (WSAEOPNOTSUPP): operation not supported on socket\n"},
    {ETIMEDOUT, "Error (WSAETIMEDOUT): Connection timed out.\n"},
    {ECONNREFUSED, "Error (WSAECONNREFUSED): Connection refused.\n"},
};

}  // namespace

void Network_PrintSocketError() {
    for (const SocketErrorText& row : kSocketErrorTexts) {
        // Returning at the first match prints a single text even where a platform gives two of
        // these names the same number.
        if (row.error == NetworkLastError) {
            DebugConsole->Output("%s", row.text);
            return;
        }
    }
}

void Network_HexDump(tagIConsole* console, const uint8_t* bytes, int32_t length) {
    for (int32_t line = 0; line < length; line += 16) {
        // The last line may be short: 20 bytes give one line of 16 and one of 4, and both columns
        // stop at the same end.
        const int32_t end = line + 16 < length ? line + 16 : length;
        console->Output("%08x :: ", unsigned(line));
        for (int32_t i = line; i < end; ++i) console->Output(" %02x", bytes[i]);
        console->Output("\t");
        // isalnum needs a value that fits an unsigned char; the bytes are uint8_t, so 0x80 and
        // above are valid arguments.
        for (int32_t i = line; i < end; ++i) console->Output(" %c", std::isalnum(bytes[i]) ? char(bytes[i]) : '.');
        console->Output("\n");
    }
}
