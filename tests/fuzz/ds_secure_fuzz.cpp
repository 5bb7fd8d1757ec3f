// tests/fuzz/ds_secure_fuzz.cpp: ds_map secure-save files on arbitrary bodies behind this machine's header, and on arbitrary headers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/system/system_file.h"
#include "library/ds/ds_map_secure.h"
#include "library/ds/ds_tables.h"

volatile int32_t MapSink;

// The input is the base64 body of a file whose header is this machine's; the same bytes are also
// tried as a whole file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string header = DsMapSecure_MakeHeader(System_MachineId());
    std::string file = header;
    file.append(reinterpret_cast<const char*>(data), size);
    MapSink = DsMapSecure_Decode(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    MapSink = DsMapSecure_Decode(data, size);
    Ds_FreeAll();
    return 0;
}
