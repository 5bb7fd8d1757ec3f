// net/network_address.h: names and dotted texts to IPv4 socket addresses.
#pragma once

#include <cstdint>

struct sockaddr_in;

// "localhost" is 127.0.0.1 without a look-up, a dotted address is taken as it is, any other name
// goes through the resolver (its first IPv4 result). False, with the resolver's code in
// NetworkLastError, when the name does not resolve. The port is left 0.
bool Network_ResolveAddress(const char* name, sockaddr_in* out);
// The resolved address as dotted text into `out` (at least 16 bytes); false when it does not resolve.
bool Network_ResolveText(const char* name, char* out, int32_t outSize);
// "%d.%d.%d.%d" of the address.
void Network_AddressText(const sockaddr_in& address, char* out, int32_t outSize);
