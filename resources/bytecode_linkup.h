// resources/bytecode_linkup.h: the link-up of bytecode on load (CODE, VARI, FUNC); the readers are declared with the other chunk readers.
#pragma once

#include <cstdint>

// The full pass's VARI row: the header pass read the chunk; a chunk it refused refuses the
// container here, so the load fails.
bool VARI_Confirm(const uint8_t* data, uint32_t size, const uint8_t* base);
