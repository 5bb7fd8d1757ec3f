// net/network_state.h: the socket layer's module settings, its last error, the socket error texts and the hex dump.
#pragma once

#include <cstdint>

class tagIConsole;

struct NetworkSettingsData {
    int32_t connectTimeoutMs = 50000;   // network_set_config option 0
    bool nonBlockingConnect = false;    // option 1
    bool debugDump = false;             // "-networkdebug": hex dumps of sends and deliveries
    // Largest packet a peer may announce (header included); a peer announcing more is disconnected.
    int64_t maxPacketLength = 16 * 1024 * 1024;
};
extern NetworkSettingsData NetworkSettings;

// errno of the last failing socket call or the resolver's code; 0 after a socket is made.
extern int32_t NetworkLastError;

// Prints the text of the last socket error on the debug console (errors outside its table print nothing).
void Network_PrintSocketError();
// 16 bytes per line: offset, hexadecimal bytes, then the bytes with every non-alphanumeric one as '.'.
void Network_HexDump(tagIConsole* console, const uint8_t* bytes, int32_t length);
