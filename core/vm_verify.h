// core/vm_verify.h: the load-time check of a code block's stack types, so the handlers may trust their type suffixes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Follows every path from the entry offsets (each entered with an empty frame) and checks that each
// instruction finds on the stack the items its types name, that the stack never pops past its
// frame, and that paths meeting at an instruction or at the block's end bring the same items. An
// operator whose typed pair no handler takes is left to report itself when it runs, which ends the
// run, so its path stops there. A call of the try hook (`tryHookId`, -1 when none) with two or more
// arguments must pass its handler offsets as constants; the handlers are then checked as entered
// with the exception value on top, and until the unhook (`tryUnhookId`) nothing below the hook's
// level is popped, since a handler resumes at that level. The work is bounded by the block's length.
// False with the reason when the block fails.
bool VM_VerifyBlock(const uint8_t* code, int32_t size, const int32_t* entries, int entryCount, int32_t tryHookId,
                    int32_t tryUnhookId, std::string* why);

// A with-block's record in a layout below.
constexpr uint8_t kVMLayoutWith = 16;
// The stack layouts (bottom item first: type codes 0..6, or kVMLayoutWith) a block entered at
// `entry` may hold where a run stopped at offset `at`: what the instruction there found, what it
// passes on, and what its pops left untouched, in that order. With `at` < 0, the one layout every
// path brings to the block's end. Empty when the block does not check.
std::vector<std::vector<uint8_t>> VM_StackLayoutsAt(const uint8_t* code, int32_t size, int32_t entry, int32_t tryHookId,
                                                    int32_t tryUnhookId, int32_t at);

// The layouts a block's runs stopped at, by offset, kept with the block once asked for.
struct VMStopLayouts {
    std::unordered_map<int32_t, std::vector<std::vector<uint8_t>>> byOffset;
};
