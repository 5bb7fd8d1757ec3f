// tests/library/ds/ds_map_secure_test.cpp: ds_map secure save and load through files and buffers, bound to the machine.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/system/system_file.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_table.h"
#include "library/ds/ds_map_secure.h"
#include "tests/library/ds/ds_fixture.h"
#include "tests/library/temp_root.h"

namespace {

// Saves maps as text to a file or a buffer, loads them back as maps and compares the contents. The
// text starts with an 80-character header derived from the machine id, and a load whose header
// differs returns -1. The fixture works under a temporary root and registers the built-ins for
// each test; ReadSaved and WriteText let a test inspect or alter a file between save and load.
class SecureSave : public TempRoot {
protected:
    void SetUp() override {
        TempRoot::SetUp();
        Builtin_FreeAll();
        RegisterDataStructureFunctions();
    }
    void TearDown() override {
        Ds_FreeAll();
        Builtin_FreeAll();
        TempRoot::TearDown();
    }
    std::string ReadSaved(const char* name) {
        // Binary mode keeps the bytes as written. A file that can't be opened gives an empty
        // string, which the size checks then catch.
        std::ifstream in(Save() + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

using builtin_test::Call;
using builtin_test::CallReal;
using builtin_test::Real;

TEST_F(SecureSave, RoundTripOnThisMachineOnly) {
    const double m = CallReal("ds_map_create");
    const double l = CallReal("ds_list_create");
    const double inner = CallReal("ds_map_create");
    RValue k1 = builtin_test::Text("score"), k2 = builtin_test::Text("name"), v2 = builtin_test::Text("Ada"),
           k3 = builtin_test::Text("items"), k4 = builtin_test::Text("inner"), file = builtin_test::Text("slot.sav");
    CallReal("ds_map_add", {Real(m), k1, Real(12.5)});
    CallReal("ds_map_add", {Real(m), k2, v2});
    RValue added = Call("ds_list_add", {Real(l), Real(1)});
    RValue_FreeIfNeeded(&added);
    // Adding through ds_map_add_list marks the value as a nested list, so the save writes its
    // items; a plain ds_map_add would store just the number l.
    CallReal("ds_map_add_list", {Real(m), k3, Real(l)});
    CallReal("ds_map_add", {Real(inner), k1, Real(3)});
    CallReal("ds_map_add_map", {Real(m), k4, Real(inner)});
    EXPECT_EQ(CallReal("ds_map_secure_save", {Real(m), file}), 0.0);

    const std::string saved = ReadSaved("slot.sav");
    ASSERT_GT(saved.size(), 80u);
    // The header is all lowercase hex digits, so the search for any other character finds none.
    EXPECT_EQ(saved.substr(0, 80).find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(saved.substr(0, 80), DsMapSecure_MakeHeader(System_MachineId()));

    const double back = CallReal("ds_map_secure_load", {file});
    ASSERT_GE(back, 0.0);
    // This result is a text, so it is taken with Call and freed here once compared.
    RValue v = Call("ds_map_find_value", {Real(back), k2});
    EXPECT_STREQ(RValue_StringText(&v), "Ada");
    RValue_Free(&v);
    EXPECT_EQ(CallReal("ds_map_find_value", {Real(back), k1}), 12.5);
    // A nested value reads back as the plain id of its list, which goes straight to
    // ds_list_find_value.
    const double nestedList = CallReal("ds_map_find_value", {Real(back), k3});
    EXPECT_EQ(CallReal("ds_list_find_value", {Real(nestedList), Real(0)}), 1.0);
    const double nestedMap = CallReal("ds_map_find_value", {Real(back), k4});
    EXPECT_EQ(CallReal("ds_map_find_value", {Real(nestedMap), k1}), 3.0);

    // Saved twice: the same text. Another machine's header: refused.
    CallReal("ds_map_secure_save", {Real(m), file});
    EXPECT_EQ(ReadSaved("slot.sav"), saved);
    // The body after character 80 is the valid one, so only the header can cause the refusal.
    WriteText(Save() + "other.sav", DsMapSecure_MakeHeader("another-machine") + saved.substr(80));
    RValue other = builtin_test::Text("other.sav"), missing = builtin_test::Text("missing.sav");
    EXPECT_EQ(CallReal("ds_map_secure_load", {other}), -1.0);
    EXPECT_EQ(CallReal("ds_map_secure_load", {missing}), -1.0);
    std::string damaged = saved;
    // Swaps one header digit for a different one whatever it was: a becomes b, anything else
    // becomes a.
    damaged[3] = damaged[3] == 'a' ? 'b' : 'a';
    WriteText(Save() + "damaged.sav", damaged);
    RValue damagedName = builtin_test::Text("damaged.sav");
    EXPECT_EQ(CallReal("ds_map_secure_load", {damagedName}), -1.0);
    for (RValue* t : {&k1, &k2, &v2, &k3, &k4, &file, &other, &missing, &damagedName}) RValue_Free(t);
}

TEST_F(SecureSave, MissingMapAndBuffers) {
    RValue file = builtin_test::Text("none.sav");
    // No map has id 999, yet the save still writes a file, which loads as an empty map.
    CallReal("ds_map_secure_save", {Real(999), file});
    // The size works out as (3 + 1 + 2) / 3 = 2 quads, or 8 characters, so 88 with the header.
    const std::string saved = ReadSaved("none.sav");
    // "{ }" and its zero byte: 4 bytes, one base64 quad... two quads.
    EXPECT_EQ(saved.size(), 80u + 4 * ((3 + 1 + 2) / 3));
    const double empty = CallReal("ds_map_secure_load", {file});
    EXPECT_EQ(CallReal("ds_map_size", {Real(empty)}), 0.0);

    const int32_t buffer = Buffer_Create(1024, buffer_grow, 1);
    const double m = CallReal("ds_map_create");
    RValue key = builtin_test::Text("k");
    CallReal("ds_map_add", {Real(m), key, Real(4)});
    EXPECT_EQ(CallReal("ds_map_secure_save_buffer", {Real(m), Real(buffer)}), 0.0);
    EXPECT_EQ(CallReal("ds_map_secure_load_buffer", {Real(buffer)}), -1.0);  // position past the text
    // Saving leaves the position after the text, so it is rewound before loading from the same
    // buffer.
    Buffer_Get(buffer)->Seek(buffer_seek_start, 0);
    const double back = CallReal("ds_map_secure_load_buffer", {Real(buffer)});
    EXPECT_EQ(CallReal("ds_map_find_value", {Real(back), key}), 4.0);
    EXPECT_EQ(CallReal("ds_map_secure_load_buffer", {Real(77)}), -1.0);
    // TearDown frees the structures and the built-ins but makes no buffer call, so the test
    // deletes its own.
    Buffer_Delete(buffer);
    RValue_Free(&key);
    RValue_Free(&file);
}

}  // namespace
