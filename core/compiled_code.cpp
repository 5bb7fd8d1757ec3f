// core/compiled_code.cpp: the active compiled-code descriptor and the bounded look-up of its entries.
#include "core/compiled_code.h"

const CompiledCodeDescriptor* ActiveCompiledCode = nullptr;

int32_t CompiledCode_EntryCount() {
    return ActiveCompiledCode && ActiveCompiledCode->entryTable ? ActiveCompiledCode->entryCount : 0;
}

const CompiledEntry* CompiledCode_FindEntry(int32_t codeIndex) {
    if (codeIndex < 0 || codeIndex >= CompiledCode_EntryCount()) return nullptr;
    return &ActiveCompiledCode->entryTable[codeIndex];
}
