// net/network_address.cpp: name resolution for the socket layer, IPv4 only as the peers' texts are.
#include "net/network_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>

#include "net/network_state.h"

// Turns a host name into an IPv4 socket address, and an address back into dotted text.
// Network_ResolveText chains the two: it resolves into a local sockaddr_in and formats that only
// on success, so a failed look-up leaves the caller's text buffer untouched.
bool Network_ResolveAddress(const char* name, sockaddr_in* out) {
    std::memset(out, 0, sizeof(*out));
    out->sin_family = AF_INET;
    if (!name) name = "";
    if (std::strcmp(name, "localhost") == 0) name = "127.0.0.1";
    if (inet_pton(AF_INET, name, &out->sin_addr) == 1) return true;
    addrinfo hints{};
    // Asking for AF_INET results is what makes the sockaddr_in cast below valid.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    const int code = getaddrinfo(name, nullptr, &hints, &found);
    if (code != 0 || !found) {
        NetworkLastError = code != 0 ? code : EAI_NONAME;
        return false;
    }
    out->sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

void Network_AddressText(const sockaddr_in& address, char* out, int32_t outSize) {
    const auto* b = reinterpret_cast<const uint8_t*>(&address.sin_addr.s_addr);
    std::snprintf(out, size_t(outSize), "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

bool Network_ResolveText(const char* name, char* out, int32_t outSize) {
    sockaddr_in address;
    if (!Network_ResolveAddress(name, &address)) return false;
    Network_AddressText(address, out, outSize);
    return true;
}
