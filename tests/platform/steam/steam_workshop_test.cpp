// tests/platform/steam/steam_workshop_test.cpp: workshop items made, updated, subscribed, queried and published from the cloud, with their events and maps.
#include <filesystem>
#include <fstream>

#include "core/shared_array.h"
#include "host/steam/steam_local.h"
#include "library/ds/ds_id_access.h"
#include "library/path_list.h"
#include "tests/platform/steam/steam_fixture.h"

namespace {

class SteamWorkshop : public SteamGame {
protected:
    // A new item with a title, tags and the save area's "mod/" folder as its content; its id.
    int64_t MakeItem(const char* title) {
        // The new id is known from the event alone, so the frame has to run before an update can
        // be started.
        R("steam_ugc_create_item", {N(480), N(0)});
        const auto created = FramesFor("ugc_create_item", 1);
        EXPECT_EQ(created.size(), 1u);
        // EXPECT_EQ does not stop the function, so an empty result must leave here before
        // created[0] is read. The caller then gets id 0.
        if (created.empty()) return 0;
        EXPECT_EQ(created[0]["result"], "1");
        EXPECT_EQ(created[0]["legal_agreement_required"], "0");
        const int64_t item = std::stoll(created[0]["published_file_id"]);
        const int64_t update = I64("steam_ugc_start_item_update", {N(480), I(item)});
        EXPECT_EQ(R("steam_ugc_set_item_title", {I(update), T(title)}), 1);
        EXPECT_EQ(R("steam_ugc_set_item_visibility", {I(update), N(0)}), 1);
        // The middle element is the number 3 and has no text. The query test reads the tags back
        // as "maps,hard", so such an element is passed over and does not make the call fail.
        RValue tags;
        RValue_SetUndefined(&tags);
        const RealOrText words[] = {{0, "maps"}, {3, nullptr}, {0, "hard"}};
        RValue_SetValueArray(&tags, 3, words);
        EXPECT_EQ(R("steam_ugc_set_item_tags", {I(update), tags}), 1);
        // "level data" is 10 bytes long, which is the size the tests expect later in size_on_disk,
        // bytes_total and file_size.
        WriteText(Save() + "mod/level.txt", "level data");
        EXPECT_EQ(R("steam_ugc_set_item_content", {I(update), T("mod")}), 1);
        // No "nomod" folder was written, so the call answers 0. The content set just before has to
        // survive it, because the installed item is expected to hold level.txt.
        EXPECT_EQ(R("steam_ugc_set_item_content", {I(update), T("nomod")}), 0);
        const double submit = R("steam_ugc_submit_item_update", {I(update), T("first")});
        const auto updated = FramesFor("ugc_update_item", 1);
        EXPECT_EQ(updated.size(), 1u);
        if (!updated.empty()) {
            EXPECT_EQ(updated[0]["id"], std::to_string(int(submit)));
            EXPECT_EQ(updated[0]["result"], "1");
        }
        return item;
    }
};

TEST_F(SteamWorkshop, ItemsAreMadeSubscribedInstalledAndListed) {
    const int64_t item = MakeItem("Castle");
    const double request = R("steam_ugc_subscribe_item", {I(item)});
    // One frame has to deliver the subscribe result and both item events. They are sorted by type
    // because their order among themselves is not part of the check.
    const auto events = Frame();
    std::map<std::string, SteamTestEvent> byType;
    for (const SteamTestEvent& e : events) byType[e["event_type"]] = e;
    ASSERT_EQ(byType.count("ugc_subscribe_item"), 1u);
    EXPECT_EQ(byType["ugc_subscribe_item"]["id"], std::to_string(int(request)));
    EXPECT_EQ(byType["ugc_subscribe_item"]["published_file_id"], std::to_string(item));
    EXPECT_EQ(byType["ugc_item_subscribed"]["published_file_id"], std::to_string(item));
    EXPECT_EQ(byType["ugc_item_installed"]["published_file_id"], std::to_string(item));

    EXPECT_EQ(R("steam_ugc_num_subscribed_items"), 1);
    const int32_t list = DsList_CreateEmpty();
    // The stale 99 shows that the call empties the list before filling it: afterwards the item is
    // at index 0 and the size is 1, not 2.
    DsList_AddReal(list, 99);
    EXPECT_EQ(R("steam_ugc_get_subscribed_items", {N(list)}), 1);
    EXPECT_EQ(ValueText(*DsLists.Get(list)->GetItem(0)), std::to_string(item));
    EXPECT_EQ(DsLists.Get(list)->Size(), 1);
    // A list id of -1 names no list, so the call answers 0 although there is one subscription to
    // report.
    EXPECT_EQ(R("steam_ugc_get_subscribed_items", {N(-1)}), 0);

    const int32_t map = DsMap_CreateEmpty();
    EXPECT_EQ(R("steam_ugc_get_item_install_info", {I(item), N(map)}), 1);
    auto info = MapValues(map);
    EXPECT_EQ(info["legacy_item"], "0");
    EXPECT_EQ(info["size_on_disk"], "10");
    EXPECT_TRUE(std::filesystem::exists(info["folder"] + "/level.txt"));
    // The install folder has to match the prefix whitelist as soon as the install info can be
    // read.
    EXPECT_TRUE(PathList_MatchesPrefix(PrefixWhitelist, (info["folder"] + "/level.txt").c_str()));
    // The same map is filled again, and MapValues has to be called again too, since info is a
    // snapshot of the earlier contents.
    EXPECT_EQ(R("steam_ugc_get_item_update_info", {I(item), N(map)}), 1);
    info = MapValues(map);
    EXPECT_EQ(info["is_installed"], "1");
    EXPECT_EQ(info["is_downloading"], "0");
    EXPECT_EQ(info["bytes_total"], "10");
    // The return value 1 says that the map was written, not that an update is running; the state
    // itself is in status_string.
    EXPECT_EQ(R("steam_ugc_get_item_update_progress", {N(1), N(map)}), 1);
    EXPECT_EQ(MapValues(map)["status_string"], "Invalid");

    // Another run: the subscription and the item are still there.
    Restart();
    EXPECT_EQ(R("steam_ugc_num_subscribed_items"), 1);
    const int64_t query = I64("steam_ugc_create_query_user", {N(0), N(0), N(0), N(1)});
    // Filters have to be set before the query is sent. The item carries both "maps" and "hard", so
    // requiring one of them keeps it in the result.
    EXPECT_EQ(R("steam_ugc_query_add_required_tag", {I(query), T("hard")}), 1);
    const double sent = R("steam_ugc_send_query", {I(query)});
    const auto results = FramesFor("ugc_query", 1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["id"], std::to_string(int(sent)));
    EXPECT_EQ(results[0]["result"], "1");
    EXPECT_EQ(results[0]["num_results"], "1");
    EXPECT_EQ(results[0]["ugc_query_handle"], std::to_string(query));
    // rfind with position 0 is a starts-with test. The digits after "list:" are the id of a list
    // and may differ from run to run.
    EXPECT_EQ(results[0]["results_list"].rfind("list:", 0), 0u);
    // The handle was released with the event.
    EXPECT_EQ(R("steam_ugc_query_set_search_text", {I(query), T("x")}), 0);

    R("steam_ugc_unsubscribe_item", {I(item)});
    // The count is read after the event has come, when the removal has taken effect.
    const auto gone = FramesFor("ugc_item_unsubscribed", 1);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(R("steam_ugc_num_subscribed_items"), 0);
}

TEST_F(SteamWorkshop, QueryResultsListTheItemFields) {
    MakeItem("Tower");
    const int64_t query = I64("steam_ugc_create_query_all", {N(0), N(0), N(1)});
    R("steam_ugc_send_query", {I(query)});
    // Drops the events MakeItem left behind, so that the count below covers the result maps alone.
    Delivered.clear();
    // The update and the request loop are run by hand because FramesFor would keep only the text
    // "list:N", by which time the list itself is gone.
    Steam_Update();
    // The result list's maps, read before the request list destroys them with the event's map.
    AsyncRequests_Perform([](int32_t, int32_t map) {
        // The lambda captures nothing, so it hands its findings over through Delivered, which
        // outlives the call.
        const auto values = MapValues(map);
        auto found = values.find("results_list");
        if (found == values.end()) return;
        // substr(5) cuts off "list:", so "list:12" gives list 12. Each element of that list is the
        // id of a map with one item's fields.
        const CDS_List* l = DsLists.Get(std::stoi(found->second.substr(5)));
        for (int32_t k = 0; l && k < l->Size(); ++k) Delivered.push_back({0, MapValues(int32_t(l->GetItem(k)->real))});
    });
    ASSERT_EQ(Delivered.size(), 1u);
    const SteamTestEvent& fields = Delivered[0];
    EXPECT_EQ(fields["title"], "Tower");
    EXPECT_EQ(fields["tags"], "maps,hard");
    EXPECT_EQ(fields["visibility"], "0");
    EXPECT_EQ(fields["steam_id_owner"], std::to_string(I64("steam_get_user_steam_id")));
    EXPECT_EQ(fields["account_id_owner"], std::to_string(int64_t(R("steam_get_user_account_id"))));
    EXPECT_EQ(fields["file_size"], "10");
    // The exact count makes the test fail when a field is added or dropped, even one that is not
    // compared above.
    EXPECT_EQ(fields.values.size(), 27u);
}

TEST_F(SteamWorkshop, AQueryThatFailsOnTheWayStillReleasesItsHandle) {
    const int64_t query = I64("steam_ugc_create_query_all", {N(0), N(0), N(1)});
    // Set before sending, so that the one failure falls on the query's own call result.
    SteamLocal_FailNextCallResults(1);
    R("steam_ugc_send_query", {I(query)});
    const auto results = FramesFor("ugc_query", 1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["result"], "0");
    EXPECT_EQ(results[0]["results_list"], "<none>");
    // With no result list to look at, a setter that answers 0 is the sign that the handle is gone.
    EXPECT_EQ(R("steam_ugc_query_set_return_total_only", {I(query), N(1)}), 0);
}

TEST_F(SteamWorkshop, DetailsOfAMissingItemCarryOnlyTheResult) {
    const int64_t item = MakeItem("Bridge");
    R("steam_ugc_request_item_details", {I(item), N(60)});
    // An id 1000 past the new item belongs to nothing. Both requests finish in the same frame, and
    // their events are expected in the order of the calls.
    R("steam_ugc_request_item_details", {I(item + 1000), N(60)});
    const auto details = FramesFor("ugc_item_details", 1);
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[0]["title"], "Bridge");
    EXPECT_EQ(details[0]["cached_data"], "0");
    EXPECT_EQ(details[1]["result"], "9");
    EXPECT_EQ(details[1]["title"], "<none>");
}

// A cloud file shared and published becomes a legacy item whose install path names the file.
TEST_F(SteamWorkshop, PublishingACloudFileSharesItThenPublishesOnce) {
    // Nothing has been written to the cloud under this name yet, so publishing is turned down at
    // once.
    EXPECT_EQ(R("steam_publish_workshop_file", {T("level.dat"), T(""), T("Level"), T("A level")}), 0);
    R("steam_file_write", {T("level.dat"), T("LEVEL"), N(5)});
    EXPECT_EQ(R("steam_publish_workshop_file", {T("level.dat"), T(""), T("Level"), T("A level")}), 1);
    // The first publish is still waiting for its events, so a second one is refused with 0 and a
    // log line.
    std::string log = Logged([&] {
        EXPECT_EQ(R("steam_publish_workshop_file", {T("level.dat"), T(""), T("Level"), T("A level")}), 0);
    });
    EXPECT_NE(log.find("Workshop publish already in progress...\n"), std::string::npos);
    // Publishing runs in two stages, the share and then the publish itself, so two frames are run
    // before the log is searched.
    log = Logged([&] { FramesFor("", 2); });
    EXPECT_NE(log.find("File share success\n"), std::string::npos);
    EXPECT_NE(log.find("workshop publish success\n"), std::string::npos);
    // With the first publish finished the same file is accepted again. It makes a second item,
    // which is why the query below finds 2.
    EXPECT_EQ(R("steam_publish_workshop_file", {T("level.dat"), T(""), T("Level 2"), T("")}), 1);
    Logged([&] { FramesFor("", 2); });

    const int64_t query = I64("steam_ugc_create_query_user", {N(0), N(0), N(1), N(1)});
    R("steam_ugc_query_set_cloud_filename_filter", {I(query), T("level.dat")});
    R("steam_ugc_send_query", {I(query)});
    const auto results = FramesFor("ugc_query", 3);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["total_matching"], "2");

    // Subscribing to the first published item installs its one file.
    const int64_t item = 1000;
    R("steam_ugc_subscribe_item", {I(item)});
    Logged([&] { FramesFor("", 1); });
    const int32_t map = DsMap_CreateEmpty();
    ASSERT_EQ(R("steam_ugc_get_item_install_info", {I(item), N(map)}), 1);
    auto info = MapValues(map);
    EXPECT_EQ(info["legacy_item"], "1");
    // For a legacy item "folder" holds the path of the file itself, so it is matched against the
    // whitelist without a file name added.
    EXPECT_EQ(std::filesystem::path(info["folder"]).filename(), "level.dat");
    EXPECT_TRUE(PathList_MatchesPrefix(PrefixWhitelist, info["folder"].c_str()));

    // Its file handle downloads the shared copy into the save area.
    R("steam_ugc_request_item_details", {I(item), N(0)});
    const auto details = FramesFor("ugc_item_details", 1);
    ASSERT_EQ(details.size(), 1u);
    // The file handle arrives as text and is parsed as a 64-bit integer, because a double cannot
    // hold every such value exactly.
    const double download = R("steam_ugc_download", {I(std::stoll(details[0]["handle_file"])), T("got/level.dat")});
    const auto got = FramesFor("ugc_download", 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["id"], std::to_string(int(download)));
    EXPECT_EQ(got[0]["result"], "1");
    EXPECT_EQ(got[0]["original_filename"], "level.dat");
    EXPECT_EQ(got[0]["dest_filename"], "got/level.dat");
    std::ifstream in(Save() + "got/level.dat");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "LEVEL");
}

}  // namespace
