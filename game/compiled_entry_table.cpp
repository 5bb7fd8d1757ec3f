// game/compiled_entry_table.cpp: the 90 compiled entries, in code-index order, named as the game data knows them.
#include "game/units.h"

namespace mincery {

#define MINCERY_ENTRY_SCRIPT(name) {#name, nullptr, name},
#define MINCERY_ENTRY_EVENT(name) {#name, name, nullptr},
#define MINCERY_ENTRY(kind, name) MINCERY_ENTRY_##kind(name)
const CompiledEntry CompiledEntryTable[kUnitCount] = {MINCERY_UNITS(MINCERY_ENTRY)};
#undef MINCERY_ENTRY
#undef MINCERY_ENTRY_EVENT
#undef MINCERY_ENTRY_SCRIPT

}  // namespace mincery
