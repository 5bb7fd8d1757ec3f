// library/ds/ds_map_builtins.cpp: the ds_map built-ins, each run whole under "DsMutex".
#include <iterator>
#include <string>

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "core/mutex.h"
#include "library/ds/ds_builtins.h"
#include "library/ds/ds_list.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_map_secure.h"
#include "library/ds/ds_tables.h"

namespace {

using Args = RValue*;

constexpr const char* kInvalidList = "Invalid list index for value";
constexpr const char* kInvalidMap = "Invalid map index for value";
constexpr const char* kSameMap = "Unable to use same map for replace";

// Takes the lock for the built-in's whole run (made before any built-in is registered). The
// look-up built-ins are noexcept (nothing they call throws), so the guard needs no unwinding copy
// in memory.
struct Locked {
    MutexGuard guard{DsMutex_Made()};
};

// The look-up built-ins a script calls in its loops run in two forms under the lock: a quick one
// that makes no call in the usual case (a live map, a text key read back from a variable, plain
// values), and the general one for everything else. The quick form finds the entry and acts on
// it; it turns a call away before it changes anything but the map's recent entry, which the
// general form's look-up keeps alike. Entered as the favoured thread's first entry, the lock is
// static and the quick path keeps nothing across a call, so it saves no registers; every other way
// goes to a routine of its own.
using Body = void (*)(RValue* result, Args args);
// Acts on the key's entry (null: absent) into a result that holds nothing to release; false, with
// nothing changed, to leave the call to the general form. Each is inline in the quick form, which
// then calls nothing on its usual path.
using Act = bool (*)(RValue* result, Args args, DsMapEntry* e);

template <Body body>
[[gnu::noinline]] void RunNested(RValue* result, Args args) noexcept {
    MutexGuard guard(DsMutex_Made());
    body(result, args);
}
template <Body body>
[[gnu::noinline]] void RunContended(RValue* result, Args args) noexcept {
    Mutex& lock = DsMutex_Made();
    lock.BackOffFavouredFirst();
    body(result, args);
    lock.UnlockFavouredFirst(Mutex::FavouredFirst::Contended);
}
template <Body body>
[[gnu::noinline]] void RunHeld(RValue* result, Args args) noexcept {
    body(result, args);
    DsMutex_Made().UnlockFavouredFirst(Mutex::FavouredFirst::In);
}
// The key's hash holds another record first: the look-up's walk goes on from it.
template <Act act, Body body>
[[gnu::noinline]] void RunWalked(RValue* result, Args args, const CDS_Map* m, DsMapEntry* e) noexcept {
    if (!act(result, args, m->FindFrom(&args[1], e))) body(result, args);
    DsMutex_Made().UnlockFavouredFirst(Mutex::FavouredFirst::In);
}
template <Act act, Body body>
void RunLocked(RValue* result, CInstance*, CInstance*, int, Args args) noexcept {
    Mutex& lock = DsMutex_Made();
    switch (lock.LockFavouredFirst()) {
        case Mutex::FavouredFirst::Declined: return RunNested<body>(result, args);
        case Mutex::FavouredFirst::Contended: return RunContended<body>(result, args);
        case Mutex::FavouredFirst::In: break;
    }
    // A kept hash, then a real id naming a live map (the general form reports a bad one).
    const uint32_t hash = CDS_Map::QuickHash(&args[1]);
    if (hash == 0) return RunHeld<body>(result, args);
    CDS_Map* m = args[0].kind == kKindNumber ? DsMaps.GetNamed(&args[0]) : nullptr;
    if (!m || RValue_NeedsFree(result->kind)) return RunHeld<body>(result, args);
    DsMapEntry* e;
    if (!m->FindQuick(&args[1], hash, &e)) return RunWalked<act, body>(result, args, m, e);
    if (!act(result, args, e)) return RunHeld<body>(result, args);
    lock.UnlockFavouredFirst(Mutex::FavouredFirst::In);
}

// The quick form of RunLocked (see BuiltinQuickRoutine): its look-up and act as the favoured
// thread's first entry, and false wherever RunLocked would go another way. Its usual path (the key's
// own record found, no other thread waiting) calls nothing, so it keeps no frame; every other way
// ends in a call of its own.
[[gnu::noinline, gnu::cold]] bool QuickBackOff() noexcept {
    Mutex& lock = DsMutex_Made();
    lock.BackOffFavouredFirst();
    lock.UnlockFavouredFirst(Mutex::FavouredFirst::Contended);
    return false;
}
[[gnu::noinline, gnu::cold]] bool QuickWake(bool answered) noexcept {
    DsMutex_Made().WakeWaiting();
    return answered;
}
[[gnu::always_inline]] inline bool QuickLeave(bool answered) {
    return DsMutex_Made().UnlockFavouredFirstIn() ? QuickWake(answered) : answered;
}
// The key's record is not the one the look-up found first: its text is compared.
template <Act act>
[[gnu::noinline]] bool QuickByText(RValue* result, Args args, const CDS_Map* m, uint32_t hash) noexcept {
    DsMapEntry* e;
    return QuickLeave(m->FindQuick(&args[1], hash, &e) && act(result, args, e));
}
template <Act act>
bool RunQuick(RValue* result, Args args) noexcept {
    const Mutex::FavouredFirst entry = DsMutex_Made().LockFavouredFirst();
    if (entry != Mutex::FavouredFirst::In) return entry == Mutex::FavouredFirst::Contended && QuickBackOff();
    const uint32_t hash = CDS_Map::QuickHash(&args[1]);
    CDS_Map* m = hash && args[0].kind == kKindNumber ? DsMaps.GetNamed(&args[0]) : nullptr;
    if (!m) return QuickLeave(false);
    DsMapEntry* e;
    if (!m->FindByRecord(args[1].str, hash, &e)) return QuickByText<act>(result, args, m, hash);
    return QuickLeave(act(result, args, e));
}

CDS_Map* Map(Args args) { return DsMap_Checked(Argument_GetInt32(args, 0)); }

void KeyOut(RValue* result, const DsMapEntry* e) { Ds_CopyOutOrUndefined(result, e ? &e->key : nullptr); }

void F_DsMapCreate(RValue* result, CInstance*, CInstance*, int argc, Args args) {
    Locked lock;
    const int32_t id = DsMap_AllocSlot();
    // A bucket count below 1 gives the single bucket the table needs at least.
    DsMaps.slots[size_t(id)] = argc == 1 ? new CDS_Map(Argument_GetInt32(args, 0)) : new CDS_Map();
    RValue_AssignReal(result, id);
}

void F_DsMapDestroy(RValue*, CInstance*, CInstance*, int, Args args) {
    // Also reached through DsMap_DestroyByIndex, which may run before the built-ins are registered.
    MutexGuard lock(DsMutex());
    const int32_t id = Argument_GetInt32(args, 0);
    if (DsMaps.InTable(id) && !DsMaps.slots[size_t(id)]) return;
    if (CDS_Map* m = DsMap_Checked(id)) {
        DsMaps.Release(id);
        delete m;
    }
}

void F_DsMapClear(RValue*, CInstance*, CInstance*, int, Args args) {
    Locked lock;
    if (CDS_Map* m = Map(args)) m->Clear();
}

void F_DsMapCopy(RValue*, CInstance*, CInstance*, int, Args args) {
    Locked lock;
    CDS_Map* m = Map(args);
    if (!m) return;
    if (CDS_Map* source = DsMap_Checked(Argument_GetInt32(args, 1))) m->Copy(source);
}

void F_DsMapSize(RValue* result, CInstance*, CInstance*, int, Args args) {
    Locked lock;
    if (CDS_Map* m = Map(args)) RValue_AssignReal(result, m->Size());
}

void F_DsMapEmpty(RValue* result, CInstance*, CInstance*, int, Args args) {
    Locked lock;
    if (CDS_Map* m = Map(args)) RValue_AssignReal(result, m->Empty());
}

void F_DsMapAdd(RValue* result, CInstance*, CInstance*, int, Args args) noexcept {
    Locked lock;
    RValue_AssignReal(result, 0.0);
    if (CDS_Map* m = Map(args)) RValue_AssignReal(result, m->Add(&args[1], &args[2]));
}

void F_DsMapSet(RValue*, CInstance*, CInstance*, int, Args args) {
    Locked lock;
    if (CDS_Map* m = Map(args)) m->Set(&args[1], &args[2], nullptr);
}

void F_DsMapSetPre(RValue* result, CInstance*, CInstance*, int, Args args) {
    Locked lock;
    Ds_CopyOut(result, &args[2]);
    if (CDS_Map* m = Map(args)) m->Set(&args[1], &args[2], nullptr);
}

void F_DsMapSetPost(RValue* result, CInstance*, CInstance*, int, Args args) {
    Locked lock;
    CDS_Map* m = Map(args);
    if (!m) return;
    m->Set(&args[1], &args[2], result);
    if (result->kind & 0xFF000000u) {
        result->kind &= kKindMask;
        result->flags = 0;
    }
}

// The nested id a value names when it is a plain real naming a live structure of the table, else -1.
template <typename Table>
int32_t PlainNestedId(const RValue* value, const Table& table) {
    if (value->kind != kKindNumber) return -1;
    const int32_t id = Real_TruncToInt32(value->real);
    return table.Get(id) ? id : -1;
}

// ds_map_add_list and ds_map_add_map: a nested structure that is, or holds, this map is refused.
void AddNested(RValue* result, Args args, uint32_t mark) {
    Locked lock;
    RValue_AssignReal(result, 0.0);
    const int32_t mapId = Argument_GetInt32(args, 0);
    CDS_Map* m = DsMap_Checked(mapId);
    if (!m) return;
    const int32_t nested = mark == NestedListMark ? PlainNestedId(&args[2], DsLists) : PlainNestedId(&args[2], DsMaps);
    if (nested < 0 || Ds_WouldCycle(NestedMapMark, mapId, mark, nested)) {
        Error_BuildReport(mark == NestedListMark ? kInvalidList : kInvalidMap, 0);
        return;
    }
    RValue value;
    RValue_SetReal(&value, nested);
    Ds_SetMark(&value, mark, NestedMapMark, mapId);
    RValue_AssignReal(result, m->Add(&args[1], &value));
}

void F_DsMapAddList(RValue* result, CInstance*, CInstance*, int, Args args) { AddNested(result, args, NestedListMark); }
void F_DsMapAddMap(RValue* result, CInstance*, CInstance*, int, Args args) { AddNested(result, args, NestedMapMark); }

void Replace(RValue* result, Args args) noexcept {
    if (CDS_Map* m = Map(args)) RValue_AssignReal(result, m->Replace(&args[1], &args[2]));
}
// A present key's plain real over a value that holds nothing to release.
[[gnu::always_inline]] inline bool ReplaceAct(RValue* result, Args args, DsMapEntry* e) {
    if (!CDS_Map::ReplaceInPlace(e, &args[2])) return false;
    RValue_SetReal(result, 1.0);
    return true;
}
constexpr auto F_DsMapReplace = RunLocked<ReplaceAct, Replace>;

void ReplaceNested(RValue* result, Args args, uint32_t mark) {
    Locked lock;
    const int32_t mapId = Argument_GetInt32(args, 0);
    CDS_Map* m = DsMap_Checked(mapId);
    if (!m) return;
    const int32_t nested = Argument_GetInt32(args, 2);
    if (mark == NestedMapMark && nested == mapId) {
        Error_BuildReport(kSameMap, 0);
        return;
    }
    const bool exists = mark == NestedListMark ? DsLists.Get(nested) != nullptr : DsMaps.Get(nested) != nullptr;
    if (!exists || Ds_WouldCycle(NestedMapMark, mapId, mark, nested)) {
        Error_BuildReport(mark == NestedListMark ? kInvalidList : kInvalidMap, 0);
        return;
    }
    RValue value = args[2];
    value.kind &= 0x0FFFFFFFu;
    // Only a real can carry a mark: another kind is stored as the real of its id.
    if (value.Kind() != kKindNumber) RValue_SetReal(&value, nested);
    Ds_SetMark(&value, mark, NestedMapMark, mapId);
    RValue_AssignReal(result, m->Replace(&args[1], &value));
}

void F_DsMapReplaceList(RValue* result, CInstance*, CInstance*, int, Args args) { ReplaceNested(result, args, NestedListMark); }
void F_DsMapReplaceMap(RValue* result, CInstance*, CInstance*, int, Args args) { ReplaceNested(result, args, NestedMapMark); }

void F_DsMapDelete(RValue*, CInstance*, CInstance*, int, Args args) {
    Locked lock;
    if (CDS_Map* m = Map(args)) m->Delete(&args[1]);
}

void Exists(RValue* result, Args args) noexcept {
    if (CDS_Map* m = Map(args)) RValue_AssignReal(result, m->Exists(&args[1]));
}
[[gnu::always_inline]] inline bool ExistsAct(RValue* result, Args, DsMapEntry* e) {
    RValue_SetReal(result, e != nullptr);
    return true;
}
constexpr auto F_DsMapExists = RunLocked<ExistsAct, Exists>;

void FindValue(RValue* result, Args args) noexcept {
    CDS_Map* m = Map(args);
    if (!m) return;
    const DsMapEntry* e = m->Find(&args[1]);
    Ds_CopyOutOrUndefined(result, e ? &e->value : nullptr);
}
// Ds_CopyOutOrUndefined for an absent key, a plain real or an unmarked text.
[[gnu::always_inline]] inline bool FindValueAct(RValue* result, Args, DsMapEntry* e) {
    if (!e) {
        RValue_SetUndefined(result);
    } else if (e->value.kind == kKindNumber) {
        RValue_CopyHalves(result, &e->value);
    } else if (e->value.kind == kKindString) {
        result->CopyFrom(e->value);
    } else {
        return false;
    }
    return true;
}
constexpr auto F_DsMapFindValue = RunLocked<FindValueAct, FindValue>;

void F_DsMapFindPrevious(RValue* result, CInstance*, CInstance*, int, Args args) {
    Locked lock;
    if (CDS_Map* m = Map(args)) KeyOut(result, m->FindPrevious(&args[1]));
}

void F_DsMapFindNext(RValue* result, CInstance*, CInstance*, int, Args args) {
    Locked lock;
    if (CDS_Map* m = Map(args)) KeyOut(result, m->FindNext(&args[1]));
}

void F_DsMapFindFirst(RValue* result, CInstance*, CInstance*, int, Args args) {
    Locked lock;
    if (CDS_Map* m = Map(args)) KeyOut(result, m->FindFirst());
}

void F_DsMapFindLast(RValue* result, CInstance*, CInstance*, int, Args args) {
    Locked lock;
    if (CDS_Map* m = Map(args)) KeyOut(result, m->FindLast());
}

void F_DsMapWrite(RValue* result, CInstance*, CInstance*, int, Args args) {
    Locked lock;
    if (CDS_Map* m = Map(args)) RValue_SetString(result, m->WriteToString().c_str());
}

void F_DsMapRead(RValue*, CInstance*, CInstance*, int argc, Args args) {
    Locked lock;
    const int32_t id = Argument_GetInt32(args, 0);
    const char* text = Argument_GetString(args, 1);
    const bool legacy = argc == 3 && Argument_GetInt32(args, 2) > 0;
    CDS_Map* m = DsMap_Checked(id);
    if (m && args[1].Kind() == kKindString) m->ReadFromString(text, legacy);
}

constexpr BuiltinRow kMapRows[] = {
    {"ds_map_create", F_DsMapCreate, 0, 1, When::Always},
    {"ds_map_destroy", F_DsMapDestroy, 1, 1, When::Always},
    {"ds_map_clear", F_DsMapClear, 1, 1, When::Always},
    {"ds_map_copy", F_DsMapCopy, 2, 1, When::Always},
    {"ds_map_size", F_DsMapSize, 1, 1, When::Always},
    {"ds_map_empty", F_DsMapEmpty, 1, 1, When::Always},
    {"ds_map_add", F_DsMapAdd, 3, 1, When::Always},
    {"ds_map_set", F_DsMapSet, 3, 1, When::Always},
    {"ds_map_set_pre", F_DsMapSetPre, 3, 1, When::Always},
    {"ds_map_set_post", F_DsMapSetPost, 3, 1, When::Always},
    {"ds_map_add_list", F_DsMapAddList, 3, 1, When::Always},
    {"ds_map_add_map", F_DsMapAddMap, 3, 1, When::Always},
    {"ds_map_replace", F_DsMapReplace, 3, 1, When::Always, RunQuick<ReplaceAct>},
    {"ds_map_replace_list", F_DsMapReplaceList, 3, 1, When::Always},
    {"ds_map_replace_map", F_DsMapReplaceMap, 3, 1, When::Always},
    {"ds_map_delete", F_DsMapDelete, 2, 1, When::Always},
    {"ds_map_exists", F_DsMapExists, 2, 1, When::Always, RunQuick<ExistsAct>},
    {"ds_map_find_value", F_DsMapFindValue, 2, 1, When::Always, RunQuick<FindValueAct>},
    {"ds_map_find_previous", F_DsMapFindPrevious, 2, 1, When::Always},
    {"ds_map_find_next", F_DsMapFindNext, 2, 1, When::Always},
    {"ds_map_find_first", F_DsMapFindFirst, 1, 1, When::Always},
    {"ds_map_find_last", F_DsMapFindLast, 1, 1, When::Always},
    {"ds_map_write", F_DsMapWrite, 1, 1, When::Always},
    {"ds_map_read", F_DsMapRead, 2, 1, When::Always},
    {"ds_map_secure_save", F_DsMapSecureSave, 2, 1, When::Always},
    {"ds_map_secure_load", F_DsMapSecureLoad, 1, 1, When::Always},
    {"ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1, 1, When::Always},
    {"ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2, 1, When::Always},
};

}  // namespace

DsFamilyRows DsMap_Rows() { return {kMapRows, std::size(kMapRows)}; }

void DsMap_DestroyByIndex(int32_t id) {
    RValue arg, result;
    RValue_SetReal(&arg, id);
    RValue_SetUndefined(&result);
    F_DsMapDestroy(&result, nullptr, nullptr, 1, &arg);
}
