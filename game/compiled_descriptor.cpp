// game/compiled_descriptor.cpp: the descriptor through which the runner finds the game data, the link lists and the units.
#include "core/compiled_code.h"
#include "core/stack_trace.h"
#include "game/game_data_embedded.h"
#include "game/link_records.h"
#include "game/units.h"

CompiledCodeDescriptor* CompiledCode_InitDescriptor(CompiledCodeDescriptor* descriptor) {
    mincery::LinkRecords_FillLists();
    descriptor->gameData = MinceryGameData;
    descriptor->gameDataSize = int32_t(MinceryGameDataSize);
    // The user variables count once as globals and once as instance variables: both tables take
    // every name, so a slot number means the same variable in either.
    descriptor->globalVariableCount = mincery::kUserVariableCount;
    descriptor->instanceVariableCount = mincery::kUserVariableCount;
    descriptor->entryCount = mincery::kUnitCount;
    descriptor->variableLinks = mincery::VariableLinkList;
    descriptor->functionLinks = mincery::FunctionLinkList;
    descriptor->entryTable = mincery::CompiledEntryTable;
    descriptor->stackTraceHead = &StackTraceHead;
    return descriptor;
}
