// tests/library/buffers/buffer_builtins_test.cpp: the buffer built-ins: files, base64, compression and asynchronous save and load groups.
#include "library/buffers/buffer_builtins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/async_requests.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_table.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_tables.h"
#include "tests/core/builtin_call.h"
#include "tests/library/temp_root.h"

namespace {

namespace fs = std::filesystem;
using builtin_test::Real;
using builtin_test::Text;

// These tests call the buffer built-ins by name, as a script would, with Num and Str turning the
// results into plain C++ values. Asynchronous saves and loads only queue work:
// AsyncRequests_Perform(Record) carries it out and logs each event's number, id and status in
// Events. Files land in the temporary save area that TempRoot provides. Buffers that pass through
// Made are deleted in TearDown, so a test that deletes a buffer itself keeps its id out of that
// list.
struct Event {
    int32_t number;
    double id, status;
};
std::vector<Event> Events;

// Gives -99 when the map or the key is missing, which cannot be mistaken for the statuses 0 and 1
// or for the failure id -1.
double Key(int32_t map, const char* key) {
    CDS_Map* m = DsMap_Get(map);
    if (!m) return -99;
    RValue k;
    RValue_InitString(&k, key);
    DsMapEntry* e = m->Find(&k);
    RValue_FreeIfNeeded(&k);
    return e ? e->value.real : -99;
}

void Record(int32_t number, int32_t map) { Events.push_back({number, Key(map, "id"), Key(map, "status")}); }

class BufferBuiltins : public TempRoot {
protected:
    void SetUp() override {
        TempRoot::SetUp();
        Builtin_FreeAll();
        // Registration has to follow Builtin_FreeAll, or the functions the tests look up by name
        // would be dropped again.
        Buffer_RegisterBuiltins();
        Events.clear();
    }
    void TearDown() override {
        // Pending requests are cleared before the buffers they name are deleted, and the temporary
        // root goes last.
        AsyncRequests_Clear();
        for (int32_t id : made) Buffer_Delete(id);
        Builtin_FreeAll();
        TempRoot::TearDown();
    }
    // Releases the arguments and the result itself, so callers can pass fresh temporaries. A
    // result of another kind gives -999, which stays apart from the codes -1, -2 and -4 that the
    // tests expect.
    static double Num(const char* name, std::vector<RValue> args = {}) {
        RValue r = builtin_test::Call(name, args);
        for (RValue& a : args) RValue_FreeIfNeeded(&a);
        const double d = r.Kind() == kKindNumber ? r.real : -999;
        RValue_FreeIfNeeded(&r);
        return d;
    }
    static std::string Str(const char* name, std::vector<RValue> args) {
        RValue r = builtin_test::Call(name, args);
        for (RValue& a : args) RValue_FreeIfNeeded(&a);
        // The text is copied into a std::string before the result that holds it is released.
        std::string text = r.Kind() == kKindString && RValue_StringText(&r) ? RValue_StringText(&r) : "<none>";
        RValue_FreeIfNeeded(&r);
        return text;
    }
    // Failed creations return a negative id and are not recorded, so TearDown deletes only ids
    // that were handed out.
    double Made(double id) {
        if (id >= 0) made.push_back(int32_t(id));
        return id;
    }
    // A grow buffer holding the text's bytes.
    double BufferOf(const std::string& text) {
        // Starts at one byte and relies on WriteBytes growing a grow buffer to exactly what it
        // needs: "hello" gives size 5, which the size and digest checks depend on.
        const double id = Made(Num("buffer_create", {Real(1), Real(buffer_grow), Real(1)}));
        Buffer_Get(int32_t(id))->WriteBytes(text.data(), 1, int32_t(text.size()));
        return id;
    }
    std::vector<int32_t> made;
};

TEST_F(BufferBuiltins, SaveAndLoadRoundTripThroughTheSaveArea) {
    const double b = BufferOf("hello");
    Num("buffer_save", {Real(b), Text("dir/h.bin")});
    ASSERT_TRUE(fs::exists(Save() + "dir/h.bin"));
    const double loaded = Made(Num("buffer_load", {Text("dir/h.bin")}));
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(Num("buffer_get_size", {Real(loaded)}), 5);
    // A count of -1 means up to the end, so it must give the same digest as the explicit 5 bytes
    // of the source buffer.
    EXPECT_EQ(Str("buffer_md5", {Real(loaded), Real(0), Real(-1)}), Str("buffer_md5", {Real(b), Real(0), Real(5)}));
    EXPECT_EQ(Num("buffer_load", {Text("absent.bin")}), -1);
    // The failed load returns -1 and also reports a fatal message. TakeFatal collects the message,
    // so later checks start from an empty one.
    EXPECT_EQ(TakeFatal(), "Cannot load buffer file absent.bin");
}

TEST_F(BufferBuiltins, Base64AndCompressionRoundTrip) {
    const double decoded = Made(Num("buffer_base64_decode", {Text("aGVsbG8=")}));
    // The block is larger than the text: 8 base64 characters count as 6 bytes, plus 4 more, which
    // gives 10. Only the first 5 hold "hello", so the encode below passes 5 rather than -1.
    EXPECT_EQ(Num("buffer_get_size", {Real(decoded)}), 10);
    EXPECT_EQ(Str("buffer_base64_encode", {Real(decoded), Real(0), Real(5)}), "aGVsbG8=");
    const double b = BufferOf(std::string(1000, 'x'));
    const double packed = Made(Num("buffer_compress", {Real(b), Real(0), Real(1000)}));
    ASSERT_GE(packed, 0);
    // A thousand equal bytes must shrink well below 100, so a mere copy of the input could not
    // pass.
    EXPECT_LT(Num("buffer_get_size", {Real(packed)}), 100);
    const double unpacked = Made(Num("buffer_decompress", {Real(packed)}));
    EXPECT_EQ(Num("buffer_get_size", {Real(unpacked)}), 1000);
    EXPECT_EQ(Num("buffer_get_type", {Real(unpacked)}), buffer_fixed);
    EXPECT_EQ(Num("buffer_exists", {Real(12345)}), 0);
}

TEST_F(BufferBuiltins, AsyncSaveAndLoadDeliverEventSeventyTwo) {
    const double b = BufferOf("payload");
    // "payload" is 7 bytes long, so offset 0 and size 7 save all of it.
    const double saveId = Num("buffer_save_async", {Real(b), Text("a.sav"), Real(0), Real(7)});
    ASSERT_GE(saveId, 0);
    AsyncRequests_Perform(Record);
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0].number, 72);
    EXPECT_EQ(Events[0].id, saveId);
    EXPECT_EQ(Events[0].status, 1);
    // A save made outside a group goes into the folder "default". The loads below put that folder
    // in the path themselves.
    ASSERT_TRUE(fs::exists(Save() + "default/a.sav"));

    // A fixed buffer smaller than the file grows to take it.
    const double target = Made(Num("buffer_create", {Real(2), Real(buffer_fixed), Real(1)}));
    const double loadId = Num("buffer_load_async", {Real(target), Text("default/a.sav"), Real(0), Real(-1)});
    AsyncRequests_Perform(Record);
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[1].id, loadId);
    EXPECT_EQ(Events[1].status, 1);
    // The 2-byte fixed buffer now has the file's 7 bytes, although an ordinary write would not
    // enlarge it.
    EXPECT_EQ(Num("buffer_get_size", {Real(target)}), 7);

    // A buffer deleted before the load runs is skipped, never written.
    const double gone = Num("buffer_create", {Real(2), Real(buffer_fixed), Real(1)});
    Num("buffer_load_async", {Real(gone), Text("default/a.sav"), Real(0), Real(-1)});
    Num("buffer_delete", {Real(gone)});
    AsyncRequests_Perform(Record);
    ASSERT_EQ(Events.size(), 3u);
    // The event still arrives when its buffer is gone. Only status 0 tells the receiver that
    // nothing was loaded.
    EXPECT_EQ(Events[2].status, 0);

    // Nor is a buffer made meanwhile under the deleted one's id.
    const double before = Num("buffer_create", {Real(2), Real(buffer_fixed), Real(1)});
    Num("buffer_load_async", {Real(before), Text("default/a.sav"), Real(0), Real(-1)});
    Num("buffer_delete", {Real(before)});
    const double after = Made(Num("buffer_create", {Real(2), Real(buffer_fixed), Real(1)}));
    // The new buffer must really take over the old id, or the case would not be tested.
    ASSERT_EQ(after, before);
    AsyncRequests_Perform(Record);
    ASSERT_EQ(Events.size(), 4u);
    EXPECT_EQ(Events[3].status, 0);
    // Still 2 and not 7: the request is bound to the buffer it was made for, not to whatever holds
    // the number later.
    EXPECT_EQ(Num("buffer_get_size", {Real(after)}), 2);
}

TEST_F(BufferBuiltins, KindsAndDeletionRules) {
    struct Case {
        int32_t kind;
        double writeResult;  // of a 4-byte write into 2 bytes
    };
    // A u32 needs 4 bytes where 2 exist. Fixed and vbuffer have no room (-2), grow enlarges
    // itself, wrap runs round its end, and fast refuses the type (-4) because it takes single
    // bytes only.
    const Case kCases[] = {{buffer_fixed, -2}, {buffer_grow, 0}, {buffer_wrap, 0}, {buffer_fast, -4}, {buffer_vbuffer, -2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kind);
        const double id = Made(Num("buffer_create", {Real(2), Real(c.kind), Real(1)}));
        EXPECT_EQ(Num("buffer_get_type", {Real(id)}), c.kind);
        EXPECT_EQ(Num("buffer_write", {Real(id), Real(buffer_u32), Real(1)}), c.writeResult);
    }
    EXPECT_EQ(Num("buffer_create", {Real(2), Real(7), Real(1)}), -1);
    EXPECT_NE(TakeFatal().find("Unknown buffer type"), std::string::npos);

    // Reading past the end: a fixed buffer reports, a fast one only gives 0.
    const double fixed = Made(Num("buffer_create", {Real(1), Real(buffer_fixed), Real(1)}));
    const double fast = Made(Num("buffer_create", {Real(1), Real(buffer_fast), Real(1)}));
    Num("buffer_seek", {Real(fixed), Real(buffer_seek_start), Real(1)});
    Num("buffer_seek", {Real(fast), Real(buffer_seek_start), Real(1)});
    // The fast buffer is read first and the captured message checked to be empty, so the message
    // that follows can only come from the fixed one.
    EXPECT_EQ(Num("buffer_read", {Real(fast), Real(buffer_u8)}), 0);
    EXPECT_EQ(TakeFatal(), "");
    EXPECT_EQ(Num("buffer_read", {Real(fixed), Real(buffer_u8)}), 0);
    EXPECT_EQ(TakeFatal(), "Attempting to read from outside the buffer, returning 0");

    Buffer_Get(int32_t(fixed))->refCount = 1;
    Num("buffer_delete", {Real(fixed)});
    EXPECT_EQ(TakeFatal(), "Cannot delete buffer, it's in use by 1 others");
    EXPECT_EQ(Num("buffer_exists", {Real(fixed)}), 1);
    // The count goes back to 0 so that TearDown can delete the buffer.
    Buffer_Get(int32_t(fixed))->refCount = 0;
}

TEST_F(BufferBuiltins, AGroupDeliversOneEventForAllItsSaves) {
    const double b = BufferOf("abc");
    Num("buffer_async_group_begin", {Text("slot1")});
    // Inside a group a save returns -1, because the id belongs to the whole group and comes from
    // buffer_async_group_end.
    EXPECT_EQ(Num("buffer_save_async", {Real(b), Text("one"), Real(0), Real(3)}), -1);
    // Offset 1 and size 2 pick "bc", hence the 2-byte file. The group name serves as the folder
    // for both files.
    EXPECT_EQ(Num("buffer_save_async", {Real(b), Text("two"), Real(1), Real(2)}), -1);
    const double id = Num("buffer_async_group_end");
    AsyncRequests_Perform(Record);
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0].id, id);
    EXPECT_EQ(fs::file_size(Save() + "slot1/one"), 3u);
    EXPECT_EQ(fs::file_size(Save() + "slot1/two"), 2u);
    Num("buffer_async_group_begin", {Text("bad/name")});
    EXPECT_EQ(TakeFatal(), "Group name should not contain whitespace or slash characters.");
    // The refused name opened no group, so ending one now reports a missing begin.
    Num("buffer_async_group_end");
    EXPECT_EQ(TakeFatal(), "no matching buffer_group_begin");
}

}  // namespace
