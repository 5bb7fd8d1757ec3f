// tests/resources/image_download_test.cpp: sprites and backgrounds added from loopback URLs are
// downloaded, decoded and announced by the image-loaded event.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "core/console.h"
#include "graphics/texture_slots.h"
#include "library/ds/ds_map.h"
#include "library/file_builtins.h"
#include "library/http_client.h"
#include "resources/background.h"
#include "resources/background_table.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "tests/fixtures/image_fixtures.h"
#include "tests/fixtures/loopback_http.h"
#include "tests/library/temp_root.h"

namespace {

// Adds sprites and backgrounds from URLs of a loopback server and checks the events and images
// that result. The add calls return an index at once, while the answer arrives later: AwaitEvents
// polls the HTTP threads and performs the pending requests, which hand their events to Record.
// Record copies each event's map into Events as text, and the tests look there for ids and
// statuses before checking the image sizes. Events is shared by all tests here and emptied in
// SetUp.
struct Loaded {
    int32_t number;
    std::map<std::string, std::string> keys;
};
std::vector<Loaded> Events;

// Image-loaded events only: downloads also bring HTTP progress events.
void Record(int32_t number, int32_t map) {
    if (number != 60) return;
    Loaded e{number, {}};
    // Without a map the event is still stored, with no keys, so that it counts in AwaitEvents.
    if (const CDS_Map* m = DsMap_Get(map)) {
        for (const DsMapEntry* x = m->FindFirst(); x; x = x->next) {
            // Hides the parameter of the same name; the event number has already been copied into
            // e.
            char number[32];
            // %g writes whole numbers without a decimal point, so 200 becomes "200", but it keeps
            // only six significant digits.
            std::snprintf(number, sizeof number, "%g", x->value.real);
            e.keys[RValue_StringText(&x->key)] =
                x->value.Kind() == kKindString ? RValue_StringText(&x->value) : number;
        }
    }
    Events.push_back(e);
}

Bytes Png(int w, int h) {
    // Four bytes per pixel, all 0x80: the tests look at the size of the image and not at its
    // colours.
    return Fixture_Png({w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, Bytes(size_t(w * h * 4), 0x80), {}, {}});
}

LoopbackAnswer Serve(const LoopbackRequest& q) {
    const Bytes png = Png(12, 7);
    if (q.path == "/pic.png") return LoopbackAnswer::Plain(200, std::string(png.begin(), png.end()));
    // The body is a valid image on purpose, so only the 404 can keep the sprite from being filled.
    // Other paths do the reverse: status 200 with a body that is no image.
    if (q.path == "/gone.png") return LoopbackAnswer::Plain(404, std::string(png.begin(), png.end()));
    return LoopbackAnswer::Plain(200, "not an image");
}

class ImageDownload : public TempRoot {
protected:
    // A member with an initialiser, so the server is up before SetUp and still there throughout
    // TearDown.
    LoopbackHttp server{Serve};

    void SetUp() override {
        // The base class is set up first and torn down last, so its temporary root outlasts what
        // the tests put in it.
        TempRoot::SetUp();
        Events.clear();
        Sprite_ResetTable();
        Background_ResetTable();
    }
    void TearDown() override {
        FileModule_Shutdown();
        Sprite_DeleteAll();
        Background_DeleteAll();
        GR_Texture_FreeAll();
        TempRoot::TearDown();
    }
    // Frames until `count` events have come.
    void AwaitEvents(size_t count) {
        // Only a failing test waits this long; the loop ends as soon as enough events are in.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Events.size() < count && std::chrono::steady_clock::now() < deadline) {
            HttpPollThreads();
            AsyncRequests_Perform(Record);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Tests for equality, so a surplus event delivered in the last round fails as well.
        ASSERT_EQ(Events.size(), count);
    }
};

TEST_F(ImageDownload, SpritesFillTheirSlotWhenTheAnswerIsAnImage) {
    const int32_t good = Sprite_Add(server.Url("/pic.png").c_str(), 1, false, false, false, true, 0, 0);
    const int32_t missing = Sprite_Add(server.Url("/gone.png").c_str(), 1, false, false, false, true, 0, 0);
    const int32_t junk = Sprite_Add(server.Url("/junk").c_str(), 1, false, false, false, true, 0, 0);
    ASSERT_GE(good, 0);
    // Taken before the first poll: the width of a sprite still waiting for its image. The two
    // failed sprites must keep it.
    const int32_t emptyWidth = Sprite_Get(good)->width;
    AwaitEvents(3);
    std::map<int32_t, Loaded> byId;
    // Answers can come in any order, so events are matched by the id they carry and not by
    // position.
    for (const Loaded& e : Events) byId[std::stoi(e.keys.at("id"))] = e;
    EXPECT_EQ(byId[good].keys.at("filename"), server.Url("/pic.png"));
    EXPECT_EQ(byId[good].keys.at("http_status"), "200");
    EXPECT_EQ(byId[good].keys.at("status"), "0");
    EXPECT_EQ(byId[missing].keys.at("http_status"), "404");
    // Status 0 tells that the download went through, not that the data was an image; only the
    // unchanged width below shows that decoding failed.
    EXPECT_EQ(byId[junk].keys.at("status"), "0");
    EXPECT_EQ(Sprite_Get(good)->width, 12);
    EXPECT_EQ(Sprite_Get(good)->height, 7);
    EXPECT_EQ(Sprite_Get(missing)->width, emptyWidth);
    EXPECT_EQ(Sprite_Get(junk)->width, emptyWidth);
}

TEST_F(ImageDownload, BackgroundsToo) {
    const int32_t index = Background_Add(server.Url("/pic.png").c_str(), false, false, true);
    ASSERT_GE(index, 0);
    AwaitEvents(1);
    EXPECT_EQ(Events[0].keys.at("id"), std::to_string(index));
    // The 12 of the served picture shows that the image had replaced the background by the time
    // the event was delivered.
    EXPECT_EQ(Background_Get(index)->GetWidth(), 12);
}

// A download that fails says why on the debug console, although no HTTP built-in ran before it.
TEST_F(ImageDownload, AFailedDownloadPrintsItsError) {
    const std::string log = root + "/debug.log";
    Console_SetLogFile(TConsole::kDebugLog, log.c_str());
    // Set explicitly, since an earlier test in the same process may have turned it on.
    HttpErrorLogging = false;
    const std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackHttp::RefusedPort()) + "/pic.png";
    const int32_t sprite = Sprite_Add(refused.c_str(), 1, false, false, false, true, 0, 0);
    const int32_t background = Background_Add(refused.c_str(), false, false, true);
    ASSERT_GE(sprite, 0);
    ASSERT_GE(background, 0);
    AwaitEvents(2);
    Console_SetLogFile(TConsole::kDebugLog, nullptr);
    std::ifstream in(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t lines = 0;
    // Each search starts one character after the last hit, so it moves on to the next line. Two
    // failed downloads must give exactly two.
    for (size_t at = text.find("HttpError:"); at != std::string::npos; at = text.find("HttpError:", at + 1)) ++lines;
    EXPECT_EQ(lines, 2u) << text;
    // No connection at all gives -1, unlike the undecodable answer above, which gives 0.
    for (const Loaded& e : Events) EXPECT_EQ(e.keys.at("status"), "-1");
}

}  // namespace
