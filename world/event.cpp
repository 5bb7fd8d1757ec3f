// world/event.cpp: loading an event handler's code from its event entry and running it.
#include "world/event.h"

#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/rvalue.h"
#include "resources/chunk_view.h"

uint8_t ActionRelativeFlag = 0;

namespace {

constexpr uint32_t kEntryActionCount = 4;
constexpr uint32_t kEntryFirstAction = 8;
constexpr uint32_t kActionCodeIndex = 32;  // the only word of an action record that is read
constexpr int kEventCodeFlag = 0;

}  // namespace

CEvent::~CEvent() { delete code; }

bool CEvent::LoadFromChunk(const ChunkView& view, uint32_t eventEntry) {
    uint32_t actionCount = 0, action = 0, codeIndex = 0;
    if (!view.ReadU32(uint64_t(eventEntry) + kEntryActionCount, &actionCount)) return false;
    if (actionCount > 0 && (!view.ReadU32(uint64_t(eventEntry) + kEntryFirstAction, &action) ||
                            !view.ReadU32(uint64_t(action) + kActionCodeIndex, &codeIndex))) {
        return false;
    }
    delete code;
    code = nullptr;
    if (actionCount > 0 && (CodeChunk.seen || CompiledCodeMode)) code = new CCode(int32_t(codeIndex), kEventCodeFlag);
    return true;
}

