// tests/library/ds/ds_id_access_test.cpp: maps, lists and asynchronous-event maps reached by id with plain keys and values.
#include "core/async_events.h"
#include "library/ds/ds_async_maps.h"
#include "library/ds/ds_id_access.h"
#include "tests/library/ds/ds_fixture.h"

namespace {

using IdAccess = DsFamily;

// Reaches maps and lists through plain ids and looks into the structures themselves to confirm the
// effect. Bad ids must change nothing, and the hooks for asynchronous events must produce maps in
// the same table. DsFamily empties the tables around each test, so a fixed id such as 12 is known
// to be unused.
TEST_F(IdAccess, MapValuesAreSetReplacedReadAndCleared) {
    const int32_t map = DsMap_CreateEmpty();
    ASSERT_TRUE(DsMap_IdExists(map));
    DsMap_SetReal(map, "x", 2.5);
    DsMap_SetReal(map, "x", 4.0);  // replaces, never a second entry
    DsMap_SetString(map, "name", "bone");
    EXPECT_EQ(DsMap_Get(map)->Size(), 2);
    double out = 0;
    ASSERT_TRUE(DsMap_GetReal(map, "x", &out));
    EXPECT_EQ(out, 4.0);
    EXPECT_FALSE(DsMap_GetReal(map, "missing", &out));
    DsMap_ClearById(map);
    EXPECT_EQ(DsMap_Get(map)->Size(), 0);
    DsMap_DestroyByIndex(map);
    EXPECT_FALSE(DsMap_IdExists(map));
}

TEST_F(IdAccess, BadIdsChangeNothing) {
    // Starts at 7 so that a failed read which still wrote to out would show.
    double out = 7;
    DsMap_SetReal(12, "x", 1);
    DsMap_SetString(-1, "x", "y");
    DsMap_ClearById(12);
    EXPECT_FALSE(DsMap_GetReal(12, "x", &out));
    EXPECT_EQ(out, 7);
    DsList_AddReal(3, 1);
    DsList_AddString(-2, "a");
    EXPECT_FALSE(DsList_IdExists(3));
}

TEST_F(IdAccess, ListsTakeNumbersAndTexts) {
    const int32_t list = DsList_AllocSlot();
    // The slot is filled by hand, since the DsList_Add functions need a list already at that id.
    DsLists.slots[size_t(list)] = new CDS_List();
    ASSERT_TRUE(DsList_IdExists(list));
    DsList_AddReal(list, 3);
    DsList_AddString(list, "root");
    const CDS_List* l = DsList_Get(list);
    ASSERT_EQ(l->count, 2);
    EXPECT_EQ(l->items[0].real, 3.0);
    EXPECT_STREQ(RValue_StringText(&l->items[1]), "root");
}

TEST_F(IdAccess, TheAsynchronousHooksMakeAndDestroyRealMaps) {
    DsMap_InstallAsyncHooks();
    // A null text marks a number pair, so id carries 3 and status carries done. The second id, 9,
    // must lose to the first, unlike with DsMap_SetReal, which replaces.
    const AsyncMapPair pairs[] = {{"id", nullptr, 3}, {"status", "done", 0}, {"id", nullptr, 9}};
    const int32_t map = Async_Hooks.createMap(pairs, 3);
    ASSERT_TRUE(DsMap_IdExists(map));
    double id = 0;
    ASSERT_TRUE(DsMap_GetReal(map, "id", &id));
    EXPECT_EQ(id, 3.0) << "a repeated key keeps its first value";
    Async_Hooks.destroyMap(map);
    EXPECT_FALSE(DsMap_IdExists(map));
    Async_Hooks.destroyMap(-1);
    // The hooks are global, so they are reset to keep them from staying installed for later tests.
    Async_Hooks = AsyncEventHooks{};
}

}  // namespace
