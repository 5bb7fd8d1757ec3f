// tests/world/instance_id_map_test.cpp: the id map's memo of found instances answers as the map's own walk.
#include "world/instance_id_map.h"

#include <gtest/gtest.h>

#include <memory>

#include "world/instance.h"

namespace {

// A found instance is found again only while its node is the id's first: removal, a direct clear and
// a second node under the same id are seen as the map's own walk sees them.
TEST(InstanceIdMemo, FindsWhatTheMapHolds) {
    auto a = std::make_unique<CInstance>(0.0f, 0.0f, 100001, 0, false);
    auto b = std::make_unique<CInstance>(0.0f, 0.0f, 100001, 0, false);
    auto c = std::make_unique<CInstance>(0.0f, 0.0f, 100001 + kInstanceIdMemoCount, 0, false);
    auto zero = std::make_unique<CInstance>(0.0f, 0.0f, 0, 0, false);
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int32_t id : {100001, 100001 + kInstanceIdMemoCount, 0, -1, -5}) {
            CInstance* walked = id < 0 ? nullptr : InstanceIdHash.Find(id);
            EXPECT_EQ(Instance_FindById(id), walked) << id;
            EXPECT_EQ(Instance_FindById(id), walked) << id << " again";
        }
    };
    check("empty");
    InstanceIdMap_Insert(a.get());
    InstanceIdMap_Insert(zero.get());
    check("a and id 0");
    InstanceIdMap_Insert(c.get());
    check("c shares a's memo entry");
    InstanceIdMap_Insert(b.get());
    check("b behind a under the same id");
    InstanceIdMap_Delete(100001);
    check("a removed: b is the id's");
    InstanceIdHash.Clear(kHashKeepValues);
    check("cleared directly");
    InstanceIdMap_Insert(a.get());
    check("a again");
    InstanceIdMap_Delete(100001);
    check("gone");
}

// The shutdown deletes every instance the map holds, those behind an id's first node among them
// (the leak check sees one it missed), and leaves the map empty.
TEST(InstanceIdMap, FreeAllDeletesEveryInstanceUnderEveryId) {
    for (int32_t id : {100001, 100001, 100002, 100001}) InstanceIdMap_Insert(new CInstance(0.0f, 0.0f, id, 0, false));
    EXPECT_EQ(InstanceIdHash.count, 4);
    Instance_FreeAll();
    EXPECT_EQ(InstanceIdHash.count, 0);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    EXPECT_FALSE(InstanceIdMap_Delete(100001));
}

}  // namespace
