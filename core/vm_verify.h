// core/vm_verify.h: the load-time check of a code block's stack types, so the handlers may trust their type suffixes.
#pragma once

#include <cstdint>
#include <string>

// Follows every path from the entry offsets (each entered with an empty frame) and checks that each
// instruction finds on the stack the items its types name, that the stack never pops past its
// frame, and that paths meeting at an instruction bring the same items. A call of the try hook
// (`tryHookId`, -1 when none) must pass its handler offsets as constants; the handlers are then
// checked as entered with the exception value on top, and until the unhook (`tryUnhookId`) nothing
// below the hook's level is popped, since a handler resumes at that level. False with the reason
// when the block fails.
bool VM_VerifyBlock(const uint8_t* code, int32_t size, const int32_t* entries, int entryCount, int32_t tryHookId,
                    int32_t tryUnhookId, std::string* why);
