// library/ds/ds_map_secure.h: ds_map secure save: a map's JSON as base64 behind a header bound to this machine.
#pragma once

#include <cstdint>
#include <string>

struct RValue;
class CInstance;

// The fixed constants of the header derivation. Files only load on the machine that wrote them, and
// only with the same constants: changing them orphans every saved file.
struct DsMapSecureSettings {
    uint8_t evenPositionKey = 0x5B;  // mixed into the code when the chosen position is even
    uint8_t oddPositionKey = 0xC6;   // ... and when it is odd
};
extern DsMapSecureSettings DsMapSecure_Settings;

// The 80 lower-case hexadecimal digits for a machine identity (never logged).
std::string DsMapSecure_MakeHeader(const std::string& identity);
// True when the text's first 80 characters are this machine's header.
bool DsMapSecure_CheckHeader(const char* text, size_t length);
// Header and base64 of the map's JSON text and its zero byte ("{ }" when no such map).
std::string DsMapSecure_Encode(int32_t mapId);
// A new map from a secure text (header included), or -1.
int32_t DsMapSecure_Decode(const uint8_t* bytes, size_t length);

void F_DsMapSecureSave(RValue* result, CInstance*, CInstance*, int argc, RValue* args);
void F_DsMapSecureLoad(RValue* result, CInstance*, CInstance*, int argc, RValue* args);
void F_DsMapSecureLoadBuffer(RValue* result, CInstance*, CInstance*, int argc, RValue* args);
void F_DsMapSecureSaveBuffer(RValue* result, CInstance*, CInstance*, int argc, RValue* args);
