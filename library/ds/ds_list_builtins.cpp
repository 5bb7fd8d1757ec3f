// library/ds/ds_list_builtins.cpp: the ds_stack, ds_queue and ds_list built-ins.
#include <iterator>
#include <string>

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "library/ds/ds_builtins.h"
#include "library/ds/ds_list.h"
#include "library/ds/ds_queue.h"
#include "library/ds/ds_stack.h"
#include "library/ds/ds_tables.h"

namespace {

using Args = RValue*;

void SetText(RValue* result, const std::string& text) { RValue_SetString(result, text.c_str()); }

// The read rule: a third argument above 0 asks for the legacy value layout.
bool LegacyFlag(int argc, RValue* args) { return argc == 3 && Argument_GetInt32(args, 2) > 0; }

// ---- quick forms --------------------------------------------------------------------------------

// A structure's routine itself, as its quick form, for numbers only (a number naming a live one of
// the table first), which it answers without a report.
template <auto& kTable, BuiltinRoutine routine, int kArgc>
bool QuickOnLive(RValue* result, Args args) {
    // Any argument that is not a plain number sends the call to the full routine, which does the
    // conversions and reports.
    for (int i = 0; i < kArgc; ++i)
        if (args[i].Kind() != kKindNumber) return false;
    // The structure is looked up here only to prove it is live; the routine looks it up again by
    // its id.
    if (!kTable.GetNamed(&args[0])) return false;
    // The two instance arguments can be null because the routines used with this template do not
    // name or read them.
    routine(result, nullptr, nullptr, kArgc, args);
    return true;
}

// The structure a one-value add names (a number id of a live one), for a number or text value;
// null where the routine must run.
template <auto& kTable>
auto* OneValueTarget(Args args) {
    // Arrays and other kinds are left to the routine; numbers and text are the kinds taken here.
    const uint32_t kind = args[1].Kind();
    const bool plain = args[0].Kind() == kKindNumber && (kind == kKindNumber || kind == kKindString);
    return plain ? kTable.GetNamed(&args[0]) : nullptr;
}

// One value added to a structure that has room for it: the routine's own add, which copies it. A
// structure that must grow first is the routine's, whose growth may be refused.
bool QuickPushOne(RValue*, Args args) {
    CDS_Stack* s = OneValueTarget<DsStacks>(args);
    // With capacity 16 and 16 items this answers false and leaves the stack untouched, so the
    // routine can push the value without adding it twice.
    if (!s || s->count >= s->capacity) return false;
    s->Push(&args[1]);
    return true;
}

bool QuickEnqueueOne(RValue*, Args args) {
    CDS_Queue* q = OneValueTarget<DsQueues>(args);
    // Room is judged by tail, the position for the next item, and not by the number of items
    // waiting.
    if (!q || q->tail >= q->capacity) return false;
    q->Enqueue(&args[1]);
    return true;
}

bool QuickAddOne(RValue*, Args args) {
    CDS_List* l = OneValueTarget<DsLists>(args);
    // The same test that Add makes before growing, so the Add below cannot reach GrowForAdd and
    // cannot drop the value.
    if (!l || l->count >= l->capacity) return false;
    l->Add(&args[1]);
    return true;
}

// ---- stacks ---------------------------------------------------------------------------------------

void F_DsStackCreate(RValue* result, CInstance*, CInstance*, int, Args) { RValue_AssignReal(result, DsStack_Create()); }

// The id is released before the object is deleted, so the table gives up the slot while the stack
// still exists. A bad id changes nothing.
void F_DsStackDestroy(RValue*, CInstance*, CInstance*, int, Args args) {
    const int32_t id = Argument_GetInt32(args, 0);
    if (CDS_Stack* s = DsStack_Checked(id)) {
        DsStacks.Release(id);
        delete s;
    }
}

void F_DsStackClear(RValue*, CInstance*, CInstance*, int, Args args) {
    if (CDS_Stack* s = DsStack_Checked(Argument_GetInt32(args, 0))) s->Clear();
}

void F_DsStackCopy(RValue*, CInstance*, CInstance*, int, Args args) {
    // The target is checked first; when it is bad the source id is not looked up at all.
    CDS_Stack* s = DsStack_Checked(Argument_GetInt32(args, 0));
    if (!s) return;
    if (CDS_Stack* source = DsStack_Checked(Argument_GetInt32(args, 1))) s->Copy(source);
}

void F_DsStackSize(RValue* result, CInstance*, CInstance*, int, Args args) {
    // With a bad id the result is left as the caller set it. DsQueue_Size relies on the same
    // behaviour in the queue's size routine.
    if (CDS_Stack* s = DsStack_Checked(Argument_GetInt32(args, 0))) RValue_AssignReal(result, s->Size());
}

void F_DsStackEmpty(RValue* result, CInstance*, CInstance*, int, Args args) {
    if (CDS_Stack* s = DsStack_Checked(Argument_GetInt32(args, 0))) RValue_AssignReal(result, s->Empty());
}

void F_DsStackPush(RValue*, CInstance*, CInstance*, int argc, Args args) {
    // The row accepts a variable number of arguments, so the minimum of an id and one value is
    // enforced here.
    if (argc < 2) {
        Error_BuildReport(kDsBadIndex, 0);
        return;
    }
    // The values go on in argument order: pushing 1, 2, 3 in one call leaves 3 pushed last, as
    // three separate calls would.
    if (CDS_Stack* s = DsStack_Checked(Argument_GetInt32(args, 0)))
        for (int i = 1; i < argc; ++i) s->Push(&args[i]);
}

void F_DsStackPop(RValue* result, CInstance*, CInstance*, int, Args args) {
    CDS_Stack* s = DsStack_Checked(Argument_GetInt32(args, 0));
    if (!s) return;
    // The result is written from what Pop hands back, through the form that also covers having no
    // item.
    Ds_CopyOutOrUndefined(result, s->Pop());
}

void F_DsStackTop(RValue* result, CInstance*, CInstance*, int, Args args) {
    CDS_Stack* s = DsStack_Checked(Argument_GetInt32(args, 0));
    if (!s) return;
    // Same path as the pop, but through Top, so the stack keeps its item.
    Ds_CopyOutOrUndefined(result, s->Top());
}

void F_DsStackWrite(RValue* result, CInstance*, CInstance*, int, Args args) {
    if (CDS_Stack* s = DsStack_Checked(Argument_GetInt32(args, 0))) SetText(result, s->WriteToString());
}

// The arguments are fetched before the stack is checked, so problems with them surface even when
// the id is bad.
void F_DsStackRead(RValue*, CInstance*, CInstance*, int argc, Args args) {
    const int32_t id = Argument_GetInt32(args, 0);
    const char* text = Argument_GetString(args, 1);
    const bool legacy = LegacyFlag(argc, args);
    CDS_Stack* s = DsStack_Checked(id);
    // The text's kind is tested on the argument itself: a value that is not a string leaves the
    // stack as it was, whatever Argument_GetString made of it.
    if (s && args[1].Kind() == kKindString) s->ReadFromString(text, legacy);
}

// An argument count of -1 means a variable number. The push row's quick form handles one value
// only, hence its own count of 2: the id and that value. Rows without a quick form run their
// routine each time. The template argument of QuickOnLive must match the row's count, since it
// says how many arguments are checked.
constexpr BuiltinRow kStackRows[] = {
    {"ds_stack_create", F_DsStackCreate, 0, 1, When::Always},
    {"ds_stack_destroy", F_DsStackDestroy, 1, 1, When::Always},
    {"ds_stack_clear", F_DsStackClear, 1, 1, When::Always},
    {"ds_stack_copy", F_DsStackCopy, 2, 1, When::Always},
    {"ds_stack_size", F_DsStackSize, 1, 1, When::Always, QuickOnLive<DsStacks, F_DsStackSize, 1>},
    {"ds_stack_empty", F_DsStackEmpty, 1, 1, When::Always, QuickOnLive<DsStacks, F_DsStackEmpty, 1>},
    {"ds_stack_push", F_DsStackPush, -1, 1, When::Always, QuickPushOne, 2},
    {"ds_stack_pop", F_DsStackPop, 1, 1, When::Always, QuickOnLive<DsStacks, F_DsStackPop, 1>},
    {"ds_stack_top", F_DsStackTop, 1, 1, When::Always, QuickOnLive<DsStacks, F_DsStackTop, 1>},
    {"ds_stack_write", F_DsStackWrite, 1, 1, When::Always},
    {"ds_stack_read", F_DsStackRead, 2, 1, When::Always},
};

// ---- queues ---------------------------------------------------------------------------------------

void F_DsQueueCreate(RValue* result, CInstance*, CInstance*, int, Args) {
    // The id is taken first and the new queue is then stored in its slot; the script receives the
    // id as a real.
    const int32_t id = DsQueues.Alloc();
    DsQueues.slots[size_t(id)] = new CDS_Queue();
    RValue_AssignReal(result, id);
}

// As with stacks, the id is released first and the object deleted after.
void F_DsQueueDestroy(RValue*, CInstance*, CInstance*, int, Args args) {
    const int32_t id = Argument_GetInt32(args, 0);
    if (CDS_Queue* q = DsQueue_Checked(id)) {
        DsQueues.Release(id);
        delete q;
    }
}

void F_DsQueueClear(RValue*, CInstance*, CInstance*, int, Args args) {
    if (CDS_Queue* q = DsQueue_Checked(Argument_GetInt32(args, 0))) q->Clear();
}

void F_DsQueueCopy(RValue*, CInstance*, CInstance*, int, Args args) {
    // Target before source, as for stacks; a bad id on either side leaves the target unchanged.
    CDS_Queue* q = DsQueue_Checked(Argument_GetInt32(args, 0));
    if (!q) return;
    if (CDS_Queue* source = DsQueue_Checked(Argument_GetInt32(args, 1))) q->Copy(source);
}

void F_DsQueueSize(RValue* result, CInstance*, CInstance*, int, Args args) {
    if (CDS_Queue* q = DsQueue_Checked(Argument_GetInt32(args, 0))) RValue_AssignReal(result, q->Size());
}

void F_DsQueueEmpty(RValue* result, CInstance*, CInstance*, int, Args args) {
    if (CDS_Queue* q = DsQueue_Checked(Argument_GetInt32(args, 0))) RValue_AssignReal(result, q->Empty());
}

void F_DsQueueEnqueue(RValue*, CInstance*, CInstance*, int argc, Args args) {
    // Too few arguments return without a report, unlike the stack push and the list add.
    if (argc < 2) return;
    // One look-up serves all the values, which enter in argument order, so the first value given
    // is queued ahead of the others.
    if (CDS_Queue* q = DsQueue_Checked(Argument_GetInt32(args, 0)))
        for (int i = 1; i < argc; ++i) q->Enqueue(&args[i]);
}

void F_DsQueueDequeue(RValue* result, CInstance*, CInstance*, int, Args args) {
    CDS_Queue* q = DsQueue_Checked(Argument_GetInt32(args, 0));
    if (!q) return;
    // The item that Dequeue hands back is copied to the result; with a bad id the result stays
    // untouched.
    Ds_CopyOutOrUndefined(result, q->Dequeue());
}

void F_DsQueueHead(RValue* result, CInstance*, CInstance*, int, Args args) {
    CDS_Queue* q = DsQueue_Checked(Argument_GetInt32(args, 0));
    if (!q) return;
    // Reads through Head without taking the item out, in contrast to the dequeue.
    Ds_CopyOutOrUndefined(result, q->Head());
}

void F_DsQueueTail(RValue* result, CInstance*, CInstance*, int, Args args) {
    CDS_Queue* q = DsQueue_Checked(Argument_GetInt32(args, 0));
    if (!q) return;
    Ds_CopyOutOrUndefined(result, q->Tail());
}

void F_DsQueueWrite(RValue* result, CInstance*, CInstance*, int, Args args) {
    if (CDS_Queue* q = DsQueue_Checked(Argument_GetInt32(args, 0))) SetText(result, q->WriteToString());
}

void F_DsQueueRead(RValue*, CInstance*, CInstance*, int argc, Args args) {
    const int32_t id = Argument_GetInt32(args, 0);
    const char* text = Argument_GetString(args, 1);
    const bool legacy = LegacyFlag(argc, args);
    CDS_Queue* q = DsQueue_Checked(id);
    // A queue is read only from a real string argument; for any other kind its contents stay as
    // they are.
    if (q && args[1].Kind() == kKindString) q->ReadFromString(text, legacy);
}

// The enqueue row takes a variable number of arguments, and its quick form applies to the
// two-argument call. The other quick forms run the ordinary routine once the id is known to be
// live.
constexpr BuiltinRow kQueueRows[] = {
    {"ds_queue_create", F_DsQueueCreate, 0, 1, When::Always},
    {"ds_queue_destroy", F_DsQueueDestroy, 1, 1, When::Always},
    {"ds_queue_clear", F_DsQueueClear, 1, 1, When::Always},
    {"ds_queue_copy", F_DsQueueCopy, 2, 1, When::Always},
    {"ds_queue_size", F_DsQueueSize, 1, 1, When::Always, QuickOnLive<DsQueues, F_DsQueueSize, 1>},
    {"ds_queue_empty", F_DsQueueEmpty, 1, 1, When::Always, QuickOnLive<DsQueues, F_DsQueueEmpty, 1>},
    {"ds_queue_enqueue", F_DsQueueEnqueue, -1, 1, When::Always, QuickEnqueueOne, 2},
    {"ds_queue_dequeue", F_DsQueueDequeue, 1, 1, When::Always, QuickOnLive<DsQueues, F_DsQueueDequeue, 1>},
    {"ds_queue_head", F_DsQueueHead, 1, 1, When::Always, QuickOnLive<DsQueues, F_DsQueueHead, 1>},
    {"ds_queue_tail", F_DsQueueTail, 1, 1, When::Always, QuickOnLive<DsQueues, F_DsQueueTail, 1>},
    {"ds_queue_write", F_DsQueueWrite, 1, 1, When::Always},
    {"ds_queue_read", F_DsQueueRead, 2, 1, When::Always},
};

// ---- lists ----------------------------------------------------------------------------------------

// The list of an id with the table's look-up inline; a bad id goes the reporting way.
inline CDS_List* ListAt(int32_t id) {
    // The common case ends at this inline look-up; only a failed one pays for the second call,
    // which does the reporting.
    if (CDS_List* l = DsLists.Get(id)) return l;
    return DsList_Get(id);
}

void F_DsListCreate(RValue* result, CInstance*, CInstance*, int, Args) {
    // The slot is reserved first, then filled with the new list, and its index becomes the
    // script's id.
    const int32_t id = DsList_AllocSlot();
    DsLists.slots[size_t(id)] = new CDS_List();
    RValue_AssignReal(result, id);
}

void F_DsListDestroy(RValue*, CInstance*, CInstance*, int, Args args) {
    const int32_t id = Argument_GetInt32(args, 0);
    // An id inside the table whose slot is already empty returns quietly, so destroying a list
    // twice reports nothing. An id outside the table goes on to DsList_Get.
    if (DsLists.InTable(id) && !DsLists.slots[size_t(id)]) return;
    if (CDS_List* l = DsList_Get(id)) {
        // The id is released before the delete, whose destructor clears the list and destroys the
        // structures its marked items name.
        DsLists.Release(id);
        delete l;
    }
}

void F_DsListClear(RValue*, CInstance*, CInstance*, int, Args args) {
    // The list itself stays alive under the same id; only its items and their nested structures
    // go.
    if (CDS_List* l = DsList_Get(Argument_GetInt32(args, 0))) l->ClearWithNested();
}

void F_DsListCopy(RValue*, CInstance*, CInstance*, int, Args args) {
    CDS_List* l = DsList_Get(Argument_GetInt32(args, 0));
    if (!l) return;
    // The same id on both sides is allowed: Copy returns at once when the source is the list
    // itself.
    if (CDS_List* source = DsList_Get(Argument_GetInt32(args, 1))) l->Copy(source);
}

void F_DsListSize(RValue* result, CInstance*, CInstance*, int, Args args) {
    // A bad id leaves the result as the caller set it, rather than writing 0.
    if (CDS_List* l = ListAt(Argument_GetInt32(args, 0))) RValue_AssignReal(result, l->Size());
}

void F_DsListEmpty(RValue* result, CInstance*, CInstance*, int, Args args) {
    if (CDS_List* l = DsList_Get(Argument_GetInt32(args, 0))) RValue_AssignReal(result, l->Empty());
}

void F_DsListAdd(RValue*, CInstance*, CInstance*, int argc, Args args) {
    // Unlike the enqueue, an add without a value is reported.
    if (argc < 2) {
        Error_BuildReport(kDsBadIndex, 0);
        return;
    }
    if (CDS_List* l = ListAt(Argument_GetInt32(args, 0)))
        for (int i = 1; i < argc; ++i) l->Add(&args[i]);
}

void F_DsListInsert(RValue*, CInstance*, CInstance*, int, Args args) {
    // The position may equal the size, which appends; a negative one or one past that is ignored
    // by Insert.
    if (CDS_List* l = DsList_Get(Argument_GetInt32(args, 0))) l->Insert(Argument_GetInt32(args, 1), &args[2]);
}

void F_DsListReplace(RValue*, CInstance*, CInstance*, int, Args args) {
    // Replace does not extend the list, so a position at or past the end does nothing, unlike
    // ds_list_set.
    if (CDS_List* l = DsList_Get(Argument_GetInt32(args, 0))) l->Replace(Argument_GetInt32(args, 1), &args[2]);
}

void F_DsListDelete(RValue*, CInstance*, CInstance*, int, Args args) {
    if (CDS_List* l = DsList_Get(Argument_GetInt32(args, 0))) l->Delete(Argument_GetInt32(args, 1));
}

void F_DsListFindIndex(RValue* result, CInstance*, CInstance*, int, Args args) {
    // The result is the first matching position, or -1 when no item compares equal within
    // DsPrecision.
    if (CDS_List* l = DsList_Get(Argument_GetInt32(args, 0))) RValue_AssignReal(result, l->FindIndex(&args[1]));
}

// The item at args[1] of the list. GetItem's test in place, so that a valid position needs no null
// check of the item after it.
inline void ReadItem(RValue* result, const CDS_List* l, Args args) {
    const int32_t index = Argument_GetInt32(args, 1);
    // One unsigned comparison covers both ends: -1 becomes 4294967295 and fails just as a position
    // equal to the count does.
    if (uint32_t(index) < uint32_t(l->count)) {
        Ds_CopyOut(result, &l->items[index]);
    } else {
        // A bad position gives undefined, while a bad list id, handled by the callers, leaves the
        // result alone.
        RValue_AssignUndefined(result);
    }
}

void F_DsListFindValue(RValue* result, CInstance*, CInstance*, int, Args args) {
    if (const CDS_List* l = ListAt(Argument_GetInt32(args, 0))) ReadItem(result, l, args);
}

// QuickOnLive's form that looks the list up once: a number id of a live list and a number position.
bool QuickFindValue(RValue* result, Args args) {
    // Both the id and the position must be numbers, so no conversion can fail after this point.
    if (args[0].Kind() != kKindNumber || args[1].Kind() != kKindNumber) return false;
    const CDS_List* l = DsLists.GetNamed(&args[0]);
    if (!l) return false;
    // Shared with the full routine, so both ways give the same answer for the same position,
    // undefined included.
    ReadItem(result, l, args);
    return true;
}


// Marks the item at pos; a mark that would put the list inside itself is refused.
void MarkItem(RValue* result, int32_t listId, int32_t pos, uint32_t mark) {
    CDS_List* l = DsList_Get(listId);
    if (!l) return;
    // The pointer leads into the list's own block, so the mark set below changes the stored item
    // and not a copy.
    RValue* v = l->GetItem(pos);
    if (!v) {
        RValue_AssignUndefined(result);
        return;
    }
    // A bitwise copy used just for reading the number: the marks are stripped from it so the
    // conversion sees a bare kind, while the stored item keeps its own.
    RValue plain = *v;
    plain.kind &= kKindMask;
    const int32_t nestedId = RValue_ToInt32(&plain);
    // The check comes before the mark because clearing follows marks. If list 7 already holds list
    // 5 as a marked item, marking 7 inside list 5 would close a loop.
    if (Ds_WouldCycle(NestedListMark, listId, mark, nestedId)) {
        // On refusal the item remains in the list as it was, and the result is not written.
        Error_BuildReport(mark == NestedMapMark ? "Invalid map index for value" : "Invalid list index for value", 0);
        return;
    }
    // The other mark bit stays; the serial becomes that of the structure now named.
    Ds_SetMark(v, mark, NestedListMark, listId);
    // The result is copied from the item after it has been marked.
    Ds_CopyOut(result, v);
}

void F_DsListMarkAsList(RValue* result, CInstance*, CInstance*, int, Args args) {
    // Both mark routines share MarkItem and differ only in the mark they pass, which also selects
    // the error text.
    MarkItem(result, Argument_GetInt32(args, 0), Argument_GetInt32(args, 1), NestedListMark);
}

void F_DsListMarkAsMap(RValue* result, CInstance*, CInstance*, int, Args args) {
    MarkItem(result, Argument_GetInt32(args, 0), Argument_GetInt32(args, 1), NestedMapMark);
}

void F_DsListSort(RValue*, CInstance*, CInstance*, int, Args args) {
    // The second argument is true for ascending order.
    if (CDS_List* l = DsList_Get(Argument_GetInt32(args, 0))) l->Sort(Argument_GetBool(args, 1));
}

void F_DsListShuffle(RValue*, CInstance*, CInstance*, int, Args args) {
    if (CDS_List* l = DsList_Get(Argument_GetInt32(args, 0))) l->Shuffle();
}

void F_DsListWrite(RValue* result, CInstance*, CInstance*, int, Args args) {
    if (CDS_List* l = DsList_Get(Argument_GetInt32(args, 0))) SetText(result, l->WriteToString());
}

void F_DsListRead(RValue*, CInstance*, CInstance*, int argc, Args args) {
    const int32_t id = Argument_GetInt32(args, 0);
    const char* text = Argument_GetString(args, 1);
    const bool legacy = LegacyFlag(argc, args);
    CDS_List* l = DsList_Get(id);
    // A list is read only when the second argument is a string; otherwise it keeps its items.
    if (l && args[1].Kind() == kKindString) l->ReadFromString(text, legacy);
}

void F_DsListSet(RValue*, CInstance*, CInstance*, int, Args args) {
    // A position past the end grows the list: with 2 items, position 4 makes the size 5. The null
    // says the old item is not wanted.
    if (CDS_List* l = ListAt(Argument_GetInt32(args, 0))) l->Set(Argument_GetInt32(args, 1), &args[2], nullptr);
}

void F_DsListSetPost(RValue* result, CInstance*, CInstance*, int, Args args) {
    CDS_List* l = DsList_Get(Argument_GetInt32(args, 0));
    if (!l) return;
    const int32_t pos = Argument_GetInt32(args, 1);
    // Set puts the old item into result and returns it, or returns null with result untouched for
    // a refused position. An old item with bits in the top byte of its kind is reduced to the bare
    // kind, with flags zeroed, so the script receives a plain value.
    if (l->Set(pos, &args[2], result) && (result->kind & 0xFF000000u)) {
        result->kind &= kKindMask;
        result->flags = 0;
    }
}

// Gives back the new value where the post form gives the old one: setting an item of 10 to 11
// yields 11 here and 10 there.
void F_DsListSetPre(RValue* result, CInstance*, CInstance*, int, Args args) {
    CDS_List* l = DsList_Get(Argument_GetInt32(args, 0));
    if (!l) return;
    l->Set(Argument_GetInt32(args, 1), &args[2], nullptr);
    Ds_CopyOut(result, &args[2]);
}

// Adding has a quick form for one value, hence the count of 2. Find-value has its own quick form,
// which avoids the second look-up that QuickOnLive would make. A new quick form must either answer
// completely or return false before changing anything, since the routine then runs.
constexpr BuiltinRow kListRows[] = {
    {"ds_list_create", F_DsListCreate, 0, 1, When::Always},
    {"ds_list_destroy", F_DsListDestroy, 1, 1, When::Always},
    {"ds_list_clear", F_DsListClear, 1, 1, When::Always},
    {"ds_list_copy", F_DsListCopy, 2, 1, When::Always},
    {"ds_list_size", F_DsListSize, 1, 1, When::Always, QuickOnLive<DsLists, F_DsListSize, 1>},
    {"ds_list_empty", F_DsListEmpty, 1, 1, When::Always},
    {"ds_list_add", F_DsListAdd, -1, 1, When::Always, QuickAddOne, 2},
    {"ds_list_insert", F_DsListInsert, 3, 1, When::Always},
    {"ds_list_replace", F_DsListReplace, 3, 1, When::Always},
    {"ds_list_delete", F_DsListDelete, 2, 1, When::Always},
    {"ds_list_find_index", F_DsListFindIndex, 2, 1, When::Always},
    {"ds_list_find_value", F_DsListFindValue, 2, 1, When::Always, QuickFindValue},
    {"ds_list_mark_as_list", F_DsListMarkAsList, 2, 1, When::Always},
    {"ds_list_mark_as_map", F_DsListMarkAsMap, 2, 1, When::Always},
    {"ds_list_sort", F_DsListSort, 2, 1, When::Always},
    {"ds_list_shuffle", F_DsListShuffle, 1, 1, When::Always},
    {"ds_list_write", F_DsListWrite, 1, 1, When::Always},
    {"ds_list_read", F_DsListRead, 2, 1, When::Always},
    {"ds_list_set", F_DsListSet, 3, 1, When::Always},
    {"ds_list_set_post", F_DsListSetPost, 3, 1, When::Always},
    {"ds_list_set_pre", F_DsListSetPre, 3, 1, When::Always},
};

}  // namespace

// The row counts come from the arrays themselves, so a row added to a table is handed out without
// further changes.
DsFamilyRows DsStack_Rows() { return {kStackRows, std::size(kStackRows)}; }
DsFamilyRows DsQueue_Rows() { return {kQueueRows, std::size(kQueueRows)}; }
DsFamilyRows DsList_Rows() { return {kListRows, std::size(kListRows)}; }

// Calls the built-in with a made-up argument, so module callers and scripts take the same path. A
// negative id returns quietly; any other id gets the routine's usual check.
void DsQueue_Dequeue(RValue* result, int32_t id) {
    if (id < 0) return;
    RValue arg;
    RValue_SetReal(&arg, id);
    F_DsQueueDequeue(result, nullptr, nullptr, 1, &arg);
}

int32_t DsQueue_Size(int32_t id) {
    if (id < 0) return 0;
    RValue arg, result;
    RValue_SetReal(&arg, id);
    // Preset to 0 because the routine leaves the result alone for a bad id, so such a call returns
    // 0.
    RValue_SetReal(&result, 0.0);
    F_DsQueueSize(&result, nullptr, nullptr, 1, &arg);
    // Adding a half before truncation rounds to the nearest whole number: 3.0 becomes 3.5 and then
    // 3.
    return int32_t(result.real + 0.5);
}

// The map's id is first added as a plain number and then marked in place, so the cycle check and
// the serial follow the same path as a script's mark. If the mark is refused, the id stays in the
// list as an ordinary number.
void DsList_AddMap(int32_t listId, int32_t mapId) {
    CDS_List* l = DsList_Get(listId);
    if (!l) return;
    RValue v;
    RValue_SetReal(&v, mapId);
    l->Add(&v);
    RValue ignored;
    // MarkItem writes a result this caller does not need; it starts as undefined so that there is
    // a valid value to write over, and is released afterwards.
    RValue_SetUndefined(&ignored);
    // The new item is the last one: when the add takes the list from 4 items to 5, position 4 is
    // marked.
    MarkItem(&ignored, listId, l->Size() - 1, NestedMapMark);
    RValue_FreeIfNeeded(&ignored);
}
