// tests/library/ds/ds_text_test.cpp: the data-structure text format against hand-computed texts, older forms and damaged input.
#include <string>

#include "library/ds/ds_text.h"
#include "tests/library/ds/ds_fixture.h"

namespace {

using DsText = DsFamily;

// Copies the text out before releasing the value, so a Call result can be passed straight in and
// the returned string outlives it. A null text becomes an empty string.
std::string Text(RValue r) {
    std::string out = RValue_StringText(&r) ? RValue_StringText(&r) : "";
    RValue_FreeIfNeeded(&r);
    return out;
}

TEST_F(DsText, HandComputedTexts) {
    const double list = Real("ds_list_create");
    Do("ds_list_add", {N(list), N(1)});
    // Words are little-endian hex: 2E010000 is 0x12E, or 302, the list's kind word. Then come the
    // count 1, the value kind 0 for a real, and the eight bytes of 1.0 (3FF0000000000000) in
    // reverse order.
    EXPECT_EQ(Text(Call("ds_list_write", {N(list)})), "2E010000" "01000000" "00000000" "000000000000F03F");

    const double map = Real("ds_map_create");
    Do("ds_map_add", {N(map), S("abc"), N(2)});
    // The kind word is 0x192, or 402, followed by one entry. The key is a string: kind 1, length
    // 3, then the raw bytes 61 62 63 with no padding or terminator. The value 2.0 follows as a
    // real.
    EXPECT_EQ(Text(Call("ds_map_write", {N(map)})),
              "92010000" "01000000" "01000000" "03000000" "616263" "00000000" "0000000000000040");

    // An empty structure still writes its full header: kind word and zero count here, kind word
    // and two zero sizes for the grid below.
    EXPECT_EQ(Text(Call("ds_list_write", {N(Real("ds_list_create"))})), "2E01000000000000");
    EXPECT_EQ(Text(Call("ds_grid_write", {N(Real("ds_grid_create", {N(0), N(0)}))})), "5A0200000000000000000000");
}

TEST_F(DsText, EveryKindRoundTrips) {
    // Values of several kinds through each structure and back.
    RValue boolean = N(1), i64 = N(0);
    // Only the kind is overwritten, so the boolean keeps the payload 1 that N stored. The integer
    // gets 2^40, which does not fit in 32 bits, so a narrowed read or write would show up.
    boolean.kind = kKindBool;
    i64.kind = kKindInt64;
    i64.v64 = int64_t(1) << 40;
    const V values = {N(2.5), S("hi"), boolean, i64};

    struct Kind {
        const char *create, *add, *write, *read;
    };
    for (const Kind& k : {Kind{"ds_list_create", "ds_list_add", "ds_list_write", "ds_list_read"},
                          Kind{"ds_stack_create", "ds_stack_push", "ds_stack_write", "ds_stack_read"},
                          Kind{"ds_queue_create", "ds_queue_enqueue", "ds_queue_write", "ds_queue_read"}}) {
        SCOPED_TRACE(k.create);
        const double a = Real(k.create), b = Real(k.create);
        V args = {N(a)};
        // The id goes first and all four values follow, so a single add call fills the structure
        // in order.
        args.insert(args.end(), values.begin(), values.end());
        Do(k.add, args);
        const std::string text = Text(Call(k.write, {N(a)}));
        RValue t = S(text.c_str());
        Do(k.read, {N(b), t});
        // Comparing the rewritten text checks values, kinds and order at once without needing a
        // different accessor for each structure.
        EXPECT_EQ(Text(Call(k.write, {N(b)})), text);
    }
    const double l = Real("ds_list_create");
    // Equal texts alone would also come from a writer that turned every value into a real, so the
    // kinds are checked on the values read back.
    Do("ds_list_add", {N(l), boolean, i64});
    RValue t = S(Text(Call("ds_list_write", {N(l)})).c_str());
    const double back = Real("ds_list_create");
    Do("ds_list_read", {N(back), t});
    RValue b0 = Call("ds_list_find_value", {N(back), N(0)}), b1 = Call("ds_list_find_value", {N(back), N(1)});
    EXPECT_EQ(b0.Kind(), kKindBool);
    EXPECT_EQ(b1.Kind(), kKindInt64);
    EXPECT_EQ(b1.v64, int64_t(1) << 40);

    // Map, priority and grid.
    const double m = Real("ds_map_create"), m2 = Real("ds_map_create");
    Do("ds_map_add", {N(m), S("k"), S("v")});
    Do("ds_map_add", {N(m), N(3), N(4)});
    RValue mt = S(Text(Call("ds_map_write", {N(m)})).c_str());
    Do("ds_map_read", {N(m2), mt});
    // CallShow puts strings in quotes and leaves numbers bare, so these two results check the
    // value's kind as well as its content.
    EXPECT_EQ(CallShow("ds_map_find_value", {N(m2), S("k")}), "'v'");
    EXPECT_EQ(CallShow("ds_map_find_value", {N(m2), N(3)}), "4");

    const double p = Real("ds_priority_create"), p2 = Real("ds_priority_create");
    // "y" is added second but has the lower priority. Finding it as the minimum shows that
    // priorities were restored, not just insertion order.
    Do("ds_priority_add", {N(p), S("x"), N(2)});
    Do("ds_priority_add", {N(p), S("y"), N(1)});
    RValue pt = S(Text(Call("ds_priority_write", {N(p)})).c_str());
    Do("ds_priority_read", {N(p2), pt});
    EXPECT_EQ(CallShow("ds_priority_find_min", {N(p2)}), "'y'");

    // The target starts as 1 x 1, so the read has to resize it. Cell (1, 2) is the last one of a 2
    // x 3 grid and would be out of range if width and height were swapped.
    const double g = Real("ds_grid_create", {N(2), N(3)}), g2 = Real("ds_grid_create", {N(1), N(1)});
    Do("ds_grid_set", {N(g), N(1), N(2), S("corner")});
    RValue gt = S(Text(Call("ds_grid_write", {N(g)})).c_str());
    Do("ds_grid_read", {N(g2), gt});
    EXPECT_EQ(Real("ds_grid_width", {N(g2)}), 2.0);
    EXPECT_EQ(CallShow("ds_grid_get", {N(g2), N(1), N(2)}), "'corner'");
}

TEST_F(DsText, QueueTextKeepsDequeuedSlots) {
    const double q = Real("ds_queue_create");
    Do("ds_queue_enqueue", {N(q), N(1), N(2), N(3)});
    Do("ds_queue_dequeue", {N(q)});
    const std::string text = Text(Call("ds_queue_write", {N(q)}));
    // 202, tail 3, head 1, capacity 16, then the first slot still holds 1.
    EXPECT_EQ(text.substr(0, 32), "CA000000" "03000000" "01000000" "10000000");
    // Each word takes eight hex digits, so the four header words fill characters 0 to 31. The
    // first record follows: eight digits of kind, then sixteen for the real 1.0.
    EXPECT_EQ(text.substr(32, 24), "00000000" "000000000000F03F");
    const double back = Real("ds_queue_create");
    RValue t = S(text.c_str());
    Do("ds_queue_read", {N(back), t});
    // The restored head index 1 skips the stale slot, so the front is 2 and the size is tail minus
    // head: 3 - 1 = 2.
    EXPECT_EQ(CallShow("ds_queue_head", {N(back)}), "2");
    EXPECT_EQ(Real("ds_queue_size", {N(back)}), 2.0);
}

TEST_F(DsText, OlderFormsAndWrongKinds) {
    // A 101 stack: generation-2 records, a string then a real.
    const double s = Real("ds_stack_create");
    // 0x65 is 101, with two records: "hi" as kind 1, length 2 and bytes 68 69, then 3.0 as a real.
    // Records run from bottom to top, so the real is popped first.
    RValue older = S("65000000" "02000000" "01000000" "02000000" "6869" "00000000" "0000000000000840");
    Do("ds_stack_read", {N(s), older});
    EXPECT_EQ(CallShow("ds_stack_pop", {N(s)}), "3");
    EXPECT_EQ(CallShow("ds_stack_pop", {N(s)}), "'hi'");

    // The legacy map text.
    const double m = Real("ds_map_create");
    // The key 6162 is "ab" in hex. Unlike in the binary-style texts, the real is written with its
    // most significant byte first: 3FF0000000000000 is 1.0.
    RValue legacy = S("1:6162:3FF0000000000000");
    Do("ds_map_read", {N(m), legacy});
    EXPECT_EQ(CallShow("ds_map_find_value", {N(m), S("ab")}), "1");

    // A list text read as a stack is refused and leaves the stack alone; a map is emptied first.
    Do("ds_stack_push", {N(s), N(9)});
    RValue listText = S("2E01000000000000");
    Do("ds_stack_read", {N(s), listText});
    EXPECT_EQ(Real("ds_stack_size", {N(s)}), 1.0);
    // The map still holds "ab" when the empty text is read, so that pass shows the clearing. "A"
    // is half a byte and must add nothing.
    for (const char* bad : {"", "A"}) {
        RValue t = S(bad);
        Do("ds_map_read", {N(m), t});
        EXPECT_EQ(Real("ds_map_size", {N(m)}), 0.0);
    }
}

TEST_F(DsText, NestedMarksWriteTheirKindWordAlone) {
    const double outer = Real("ds_map_create"), inner = Real("ds_map_create");
    Do("ds_map_add_map", {N(outer), S("in"), N(inner)});
    Do("ds_map_add", {N(outer), S("n"), N(5)});
    const std::string text = Text(Call("ds_map_write", {N(outer)}));
    // 00000080 is the little-endian word 0x80000000, the mark for a nested structure. The inner
    // map's id is not written, so the entry comes back as undefined while its neighbour keeps its
    // value.
    EXPECT_NE(text.find("00000080"), std::string::npos);
    const double back = Real("ds_map_create");
    RValue t = S(text.c_str());
    Do("ds_map_read", {N(back), t});
    EXPECT_EQ(CallShow("ds_map_find_value", {N(back), S("in")}), "undefined");
    EXPECT_EQ(CallShow("ds_map_find_value", {N(back), S("n")}), "5");
}

TEST_F(DsText, CountsBeyondTheTextAreCut) {
    // Counts and sizes that the bytes present cannot hold: nothing huge is made.
    const char* kDamaged[] = {
        "2E010000FFFFFF7F",                  // list of 2^31 - 1 items, none present
        "CA000000FFFFFF7F00000000FFFFFF7F",  // queue with a huge tail and capacity
        "F6010000FFFFFF7F",                  // priority queue
        "5A020000FFFF0000FFFF0000",          // grid of 65535 x 65535
        "2E0100000100000002000000FFFFFF7F",  // one array of 2^31 - 1 rows
        "2E010000010000000100000000000080",  // a string of -2^31 bytes
    };
    const double l = Real("ds_list_create"), q = Real("ds_queue_create"), p = Real("ds_priority_create");
    const double g = Real("ds_grid_create", {N(2), N(2)});
    // Every reader gets every text: the one whose kind word matches has to cope with the damage,
    // and the others meet a foreign kind. The structures are reused, so contents can carry over
    // from one pass to the next.
    for (const char* text : kDamaged) {
        SCOPED_TRACE(text);
        RValue t = S(text);
        Do("ds_list_read", {N(l), t});
        Do("ds_queue_read", {N(q), t});
        Do("ds_priority_read", {N(p), t});
        Do("ds_grid_read", {N(g), t});
        // One item is allowed because the last two list texts do begin a single record before
        // their data runs out.
        EXPECT_LE(Real("ds_list_size", {N(l)}), 1.0);
        EXPECT_LE(Real("ds_queue_size", {N(q)}), 4.0);
    }
    EXPECT_EQ(Real("ds_grid_width", {N(g)}), 2.0);  // the oversized grid was refused
}

}  // namespace
