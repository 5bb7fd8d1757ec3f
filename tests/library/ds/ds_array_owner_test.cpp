// tests/library/ds/ds_array_owner_test.cpp: an array a structure's item owns stays owned by that item wherever the structure moves it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/shared_array.h"
#include "tests/library/ds/ds_fixture.h"

namespace {

using ArrayOwners = DsFamily;

// The structures one case works on, fresh for each.
struct Held {
    CDS_List list;
    CDS_Queue queue;
    CDS_Stack stack;
    CDS_Priority priority;
    // Two columns by three rows, so six cells; the shuffle case scans exactly that many.
    CDS_Grid grid{2, 3};
    CDS_Map map;
};

// Finds the first slot of a block whose value refers to this very array record, comparing pointers
// and not contents. It ignores ownership, so with two copies in the block it may return the one
// that is not the owner. Null when no slot matches, which the caller's assertion turns into a
// failure.
RValue* Holding(RValue* block, int64_t count, const SharedArray* array) {
    for (int64_t i = 0; i < count; ++i)
        if (block[i].Kind() == kKindArray && block[i].arr == array) return &block[i];
    return nullptr;
}

// Appends 0 to n - 1 in order, as plain numbers around the array under test.
void AddReals(CDS_List& l, int n) {
    for (int i = 0; i < n; ++i) {
        RValue v = builtin_test::Real(i);
        l.Add(&v);
    }
}

// `shared` holds an array that names no owner, so the first copy a structure stores becomes its
// owner. Each case stores it, moves the items about, and returns the item that holds it.
TEST_F(ArrayOwners, AnItemKeepsItsArrayThroughEveryMove) {
    // `run` returns a pointer into the structure's own storage, so it must be taken after the last
    // move and used only while the Held lives.
    struct Case {
        const char* what;
        std::function<RValue*(Held&, RValue* shared)> run;
    };
    const Case cases[] = {
        {"list add, then growth", [](Held& h, RValue* a) {
             h.list.Add(a);
             AddReals(h.list, 200);
             return Holding(h.list.items, h.list.count, a->arr);
         }},
        {"list insert before it", [](Held& h, RValue* a) {
             AddReals(h.list, 3);
             // The list goes from 0,1,2 to 0,a,1,2; the two inserts below make it 7,7,0,a,1,2, so
             // the array shifts from index 1 to 3.
             h.list.Insert(1, a);
             RValue x = N(7);
             h.list.Insert(0, &x);
             h.list.Insert(1, &x);
             return Holding(h.list.items, h.list.count, a->arr);
         }},
        {"list delete before it", [](Held& h, RValue* a) {
             AddReals(h.list, 3);
             h.list.Add(a);
             // From 0,1,2,a this leaves 1,2,a, and the next delete leaves 1,a: the array shifts
             // down twice, to index 1.
             h.list.Delete(0);
             h.list.Delete(1);
             return Holding(h.list.items, h.list.count, a->arr);
         }},
        // Two neighbours share the record: each shift must leave it owned by the one that owned it.
        {"list insert before two copies", [](Held& h, RValue* a) {
             h.list.Add(a);
             h.list.Add(a);
             RValue x = N(7);
             // The first copy, stored at index 0, is the owner; this insert pushes it to index 1
             // and its neighbour to 2.
             h.list.Insert(0, &x);
             return h.list.GetItem(1);
         }},
        {"list delete before two copies", [](Held& h, RValue* a) {
             RValue x = N(7);
             h.list.Add(&x);
             h.list.Add(&x);
             h.list.Add(a);
             // The copy added last owns the array at index 2. Inserting another copy there pushes
             // the owner to 3, and the two deletes at the front bring it down to 1, with the newer
             // copy at 0.
             h.list.Insert(2, a);
             h.list.Delete(0);
             h.list.Delete(0);
             return h.list.GetItem(1);
         }},
        {"list set", [](Held& h, RValue* a) { return h.list.Set(3, a, nullptr), h.list.GetItem(3); }},
        {"list replace", [](Held& h, RValue* a) {
             AddReals(h.list, 2);
             h.list.Replace(1, a);
             return h.list.GetItem(1);
         }},
        {"list sort", [](Held& h, RValue* a) {
             AddReals(h.list, 5);
             h.list.Insert(0, a);
             h.list.Sort(true);  // a number orders before an array: it goes to the end
             return Holding(h.list.items, h.list.count, a->arr);
         }},
        {"list shuffle", [](Held& h, RValue* a) {
             AddReals(h.list, 6);
             h.list.Add(a);
             h.list.Add(a);
             h.list.Shuffle();
             RValue* first = Holding(h.list.items, h.list.count, a->arr);
             // Either copy may come first after the shuffle, so if the first is not the owner the
             // search goes on behind it. With eight items and the first copy at index 2, that
             // leaves 8 - 2 - 1 = 5 slots.
             return a->arr->owner == first ? first : Holding(first + 1, h.list.items + h.list.count - first - 1, a->arr);
         }},
        {"queue enqueue and growth", [](Held& h, RValue* a) {
             h.queue.Enqueue(a);
             for (int i = 0; i < 100; ++i) {
                 RValue v = N(i);
                 h.queue.Enqueue(&v);
             }
             // Nothing was dequeued, so the slots from the start up to the tail cover the whole
             // queue.
             return Holding(h.queue.items, h.queue.tail, a->arr);
         }},
        {"stack push and growth", [](Held& h, RValue* a) {
             h.stack.Push(a);
             for (int i = 0; i < 100; ++i) {
                 RValue v = N(i);
                 h.stack.Push(&v);
             }
             return Holding(h.stack.items, h.stack.count, a->arr);
         }},
        {"priority add and growth", [](Held& h, RValue* a) {
             RValue zero = N(0);
             h.priority.Add(a, &zero);
             for (int i = 0; i < 40; ++i) {
                 RValue v = N(i), p = N(i + 1);
                 h.priority.Add(&v, &p);
             }
             return Holding(h.priority.values, h.priority.count, a->arr);
         }},
        {"priority removal that moves the last", [](Held& h, RValue* a) {
             for (int i = 0; i < 40; ++i) {
                 RValue v = N(i), p = N(i + 1);
                 h.priority.Add(&v, &p);
             }
             RValue zero = N(0);
             h.priority.Add(a, &zero);
             RValue first = N(0);
             h.priority.DeleteValue(&first);  // the array, the last item, moves into slot 0
             return Holding(h.priority.values, h.priority.count, a->arr);
         }},
        {"priority held as a priority", [](Held& h, RValue* a) {
             RValue v = N(1), w = N(2), p = N(5);
             h.priority.Add(&v, &p);
             // Here the array is the priority of the second entry, so the search below goes
             // through the priorities block, not the values.
             h.priority.Add(&w, a);
             h.priority.DeleteValue(&v);
             return Holding(h.priority.priorities, h.priority.count, a->arr);
         }},
        {"grid set and sort", [](Held& h, RValue* a) {
             for (int y = 0; y < 3; ++y) {
                 // Column 0 gets the keys 3, 2, 1 from top to bottom, so an ascending sort
                 // reverses the rows.
                 RValue key = N(3 - y);
                 h.grid.SetCell(0, y, &key);
             }
             // This cell is stored first and becomes the owner; the sort carries row 0 to row 2,
             // so the owner is expected at (1, 2), where the other copy started.
             h.grid.SetCell(1, 0, a);
             h.grid.SetCell(1, 2, a);
             h.grid.Sort(0, 1);
             return h.grid.Cell(1, 2);
         }},
        {"grid shuffle", [](Held& h, RValue* a) {
             h.grid.SetCell(1, 1, a);
             h.grid.Shuffle();
             return Holding(h.grid.cells, 6, a->arr);
         }},
        {"map replace", [](Held& h, RValue* a) {
             RValue key = N(4), old = N(1);
             // The key must already hold a value, so that the replace overwrites an existing
             // entry.
             h.map.Add(&key, &old);
             h.map.Replace(&key, a);
             return &h.map.Find(&key)->value;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An array whose one other holder let it go: it names no owner.
        RValue maker, shared, one = N(1), seven = N(7);
        RValue_SetUndefined(&maker);
        RValue_SetIndexed(&maker, &one, 0);
        shared.CopyFrom(maker);
        RValue_FreeIfNeeded(&maker);
        // Every case depends on this: were an owner still named, the first stored copy would not
        // take ownership.
        ASSERT_EQ(shared.arr->owner, nullptr);
        {
            // The inner scope destroys the structures, and with them the slot `item` points to,
            // before `shared` is released.
            auto held = std::make_unique<Held>();
            RValue* item = c.run(*held, &shared);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(shared.arr->owner, item);
            // The owner writes in place, so the value sharing the array sees the write.
            RValue_SetIndexed(item, &seven, 0);
            // A write that copied the array first would leave the item pointing at a different
            // record.
            EXPECT_EQ(item->arr, shared.arr);
            RValue read;
            RValue_SetUndefined(&read);
            ASSERT_TRUE(RValue_ArrayGet(&read, &shared, 0));
            EXPECT_EQ(read.real, 7.0);
        }
        RValue_FreeIfNeeded(&shared);
    }
}

}  // namespace
