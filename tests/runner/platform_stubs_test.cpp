// tests/runner/platform_stubs_test.cpp: the other platforms' service rows: where they sit in the
// registry, the fixed answers and lines of each kind of row, the advertising slot check and the
// Windows Phone tiles' argument checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "runner/platform_builtins.h"
#include "runner/platform_stubs.h"
#include "tests/core/builtin_call.h"
#include "tests/core/fatal_capture.h"
#include "tests/runner/console_log.h"

namespace {

using builtin_test::Call;
using builtin_test::Real;
using builtin_test::Text;

// Checks service rows for other platforms: their places in the registry, and the fixed answer,
// console line or fatal error that a call to them gives. The fixture registers three groups in a
// set order, since ids follow from that order. Most of the checking is driven by one table, whose
// rows are called directly through their registry record with a result prepared beforehand, so
// that a routine which writes no result can be told from one that answers 0. Strings made for
// arguments and results are released by the test.
int IdOf(const char* name) {
    int id = -1;
    return Builtin_ResolveName(name, &id) ? id : -1;
}

class PlatformStubs : public FatalCapture {
protected:
    // The order of the three register calls decides the ids: the platform functions take 0 to 463,
    // the push functions 464 to 467 and the Windows 8 functions 468 to 500. Swapping them breaks
    // the id test.
    void SetUp() override {
        FatalCapture::SetUp();
        Builtin_FreeAll();
        RegisterPlatformFunctions();
        InitPushFunctions();
        RegisterWin8Functions();
    }
    void TearDown() override {
        Builtin_FreeAll();
        FatalCapture::TearDown();
    }
};

// What a call left in a result that started as the real 7.
struct Answer {
    // Unset means the routine never wrote its result, so the 7 is still there. For that reason no
    // row can use 7 as its expected number.
    enum Kind { Unset, Number, String } kind;
    double number = 0;
    const char* text = nullptr;  // for String; null: a string value with no text
};

// Used only for failure messages. Reals are printed with six decimals, so an untouched result
// reads "real 7.000000".
std::string Describe(const RValue& r) {
    if (r.Kind() == kKindNumber) return "real " + std::to_string(r.real);
    if (r.Kind() == kKindString) {
        const char* t = RValue_StringText(&r);
        return t ? std::string("\"") + t + "\"" : "<no text>";
    }
    return "kind " + std::to_string(r.Kind());
}

TEST_F(PlatformStubs, OtherPlatformNamesFollowThePlatformTable) {
    // The other-platform group has 276 rows, so its first is 188 and its last is 188 + 275 = 463,
    // with the push functions starting right after. The total is 464 + 4 + 33 = 501.
    EXPECT_EQ(IdOf("ps4_share_screenshot_enable"), 188);
    EXPECT_EQ(IdOf("switch_bnvib_get_sampling_rate"), 188 + 275);
    EXPECT_EQ(IdOf("push_local_notification"), 464);
    EXPECT_EQ(IdOf("win8_livetile_tile_notification"), 468);
    EXPECT_EQ(Builtin_Count(), 464 + 4 + 33);
    const char* name = nullptr;
    BuiltinRoutine routine = nullptr;
    int argc = 0, flag = 0;
    Builtin_GetInfo(IdOf("xboxone_fire_event"), &name, &routine, &argc, &flag);
    // An argc of -1 marks a row that takes a varying number of arguments; the table below calls
    // this one with six.
    EXPECT_EQ(argc, -1);
    EXPECT_EQ(flag, 1);
    Builtin_GetInfo(IdOf("xboxlive_chat_set_muted"), &name, &routine, &argc, &flag);
    EXPECT_EQ(argc, 2);
    Builtin_GetInfo(IdOf("facebook_login"), &name, &routine, &argc, &flag);
    // The flag is not the same across the registry: this row has 0 where xboxone_fire_event has 1.
    EXPECT_EQ(flag, 0);
}

TEST_F(PlatformStubs, EachRowAnswersItsFixedValueAndLine) {
    constexpr const char* kNotSupported = "Windows Phone functionality not supported on this platform\n";
    struct Case {
        const char* name;
        // Numbers are passed before texts whatever the row, so a case can't express a text
        // followed by a real.
        std::vector<double> numbers;  // arguments as reals
        std::vector<const char*> texts;  // then these texts
        Answer answer;
        const char* line;  // debug console; "" none
    };
    // Answer and line are checked separately, as they don't go together: winphone_tile_count
    // prints its line yet leaves the result unset. The tile rows appear with both good and bad
    // arguments; a real for the title, or two file names for the icon, brings the "incorrect
    // arguments" line in place of the usual one.
    const Case kCases[] = {
        {"ps4_share_video_enable", {1}, {}, {Answer::Number, -1}, ""},
        {"xboxone_fire_event", {1, 2, 3, 4, 5}, {"x"}, {Answer::Number, -1}, ""},
        {"switch_bnvib_load", {}, {"file"}, {Answer::Number, -1}, ""},
        {"push_get_first_local_notification", {0}, {}, {Answer::Number, -1}, ""},
        {"push_local_notification", {1, 2, 3, 4}, {}, {Answer::Number, 0},
         "Push notification functionality not supported on this platform\n"},
        {"win8_share_url", {1, 2, 3}, {}, {Answer::Number, 0}, "Windows8 functionality not supported\n"},
        {"Vexo_EnableAds", {1, 2, 3, 4, 5}, {}, {Answer::Unset}, ""},
        {"ads_enable", {1, 2, 3}, {}, {Answer::Unset}, ""},
        {"ads_interstitial_available", {}, {}, {Answer::Number, 0}, ""},
        {"ads_get_display_width", {4}, {}, {Answer::Number, 0}, ""},
        {"ads_engagement_launch", {1}, {}, {Answer::Unset}, ""},
        {"clickable_add", {1, 2, 3, 4, 5, 6}, {}, {Answer::Unset}, ""},
        {"shop_leave_rating", {}, {"a", "b", "c", "d"}, {Answer::Unset}, ""},
        {"Vexo_OF_AcceptChallenge", {}, {}, {Answer::String, 0, nullptr}, ""},
        {"achievement_login_status", {}, {}, {Answer::Number, 0}, ""},
        {"achievement_map_leaderboard", {}, {"a", "b"}, {Answer::Unset}, ""},
        {"facebook_status", {}, {}, {Answer::String, 0, "IDLE"}, ""},
        {"facebook_login", {1, 2}, {}, {Answer::Number, 0}, ""},
        {"facebook_accesstoken", {}, {}, {Answer::String, 0, nullptr}, ""},
        {"facebook_post_message", {1, 2, 3, 4, 5, 6, 7}, {}, {Answer::Number, 0}, ""},
        {"winphone_tile_title", {}, {"title"}, {Answer::Number, 0}, kNotSupported},
        {"winphone_tile_title", {3}, {}, {Answer::Number, 0}, "incorrect arguments to winphone_tile_title( title )\n"},
        {"winphone_tile_back_content_wide", {3}, {}, {Answer::Number, 0},
         "incorrect arguments to winphone_tile_back_content_wide( content )\n"},
        {"winphone_tile_icon_image", {}, {"a", "b"}, {Answer::Number, 0},
         "incorrect arguments to winphone_tile_icon_image( filename )\n"},
        {"winphone_tile_count", {1}, {}, {Answer::Unset}, kNotSupported},
        {"winphone_tile_wide_content", {1, 2}, {}, {Answer::Number, 0}, kNotSupported},
        {"winphone_tile_cycle_images", {}, {"a", "b", "c"}, {Answer::Number, 0}, kNotSupported},
        {"extension_stubfunc_real", {}, {}, {Answer::Number, 0}, ""},
        {"extension_stubfunc_string", {}, {}, {Answer::String, 0, nullptr}, ""},
    };
    // One log serves the whole loop. Taking its text also empties it, so each row is compared with
    // its own output only.
    DebugConsoleLog log;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<RValue> args;
        for (double n : c.numbers) args.push_back(Real(n));
        for (const char* t : c.texts) args.push_back(Text(t));
        const BuiltinFunctionRecord* record = Builtin_Record(IdOf(c.name));
        // An assertion that stops the test, because the record is dereferenced just below.
        ASSERT_NE(record, nullptr);
        // Called as the registry calls it, but into a prepared result, so that "unset" shows.
        RValue result = Real(7);
        // The direct call skips the registry's own calling code, so the current record is set by
        // hand, and cleared afterwards so that it doesn't outlive the call.
        CurrentBuiltin = record;
        record->routine(&result, nullptr, nullptr, int(args.size()), args.data());
        CurrentBuiltin = nullptr;
        switch (c.answer.kind) {
            // Kind and value are both compared, since a string or another number would equally
            // mean that the routine wrote something.
            case Answer::Unset: EXPECT_TRUE(result.Kind() == kKindNumber && result.real == 7) << Describe(result); break;
            case Answer::Number: EXPECT_TRUE(result.Kind() == kKindNumber && result.real == c.answer.number) << Describe(result); break;
            case Answer::String: {
                // This must stop the test on a mismatch, as the text below may be read only from a
                // string value.
                ASSERT_EQ(result.Kind(), kKindString);
                const char* text = RValue_StringText(&result);
                // With no expected text, a null pointer and an empty string both pass; with one,
                // the match must be exact, as for "IDLE".
                if (c.answer.text) EXPECT_STREQ(text, c.answer.text);
                else EXPECT_TRUE(!text || !*text) << text;
                break;
            }
        }
        EXPECT_EQ(log.Take(), c.line);
        // None of the table's calls may raise a fatal error, not even those with bad tile
        // arguments, which are reported on the console alone.
        EXPECT_EQ(TakeFatal(), "");
        RValue_FreeIfNeeded(&result);
        for (RValue& a : args) RValue_FreeIfNeeded(&a);
    }
}

TEST_F(PlatformStubs, AdvertisingSlotsOutsideZeroToFourAreReported) {
    for (const char* name : {"ads_disable", "ads_get_display_height"}) {
        // Slot 4 is the highest accepted and 5 the first refused, which pins the upper limit. Each
        // result is freed before r is used again.
        RValue in = Real(4);
        RValue r = Call(name, {in});
        RValue_FreeIfNeeded(&r);
        EXPECT_EQ(TakeFatal(), "") << name;
        RValue out = Real(5);
        r = Call(name, {out});
        RValue_FreeIfNeeded(&r);
        EXPECT_EQ(TakeFatal(), "Illegal advertising slot number") << name;
    }
    // The slot is the last argument here. 1 and 2 would pass as slots, so the error can only come
    // from -1, the first value below the range.
    RValue r = Call("ads_move", {Real(1), Real(2), Real(-1)});
    RValue_FreeIfNeeded(&r);
    EXPECT_EQ(TakeFatal(), "Illegal advertising slot number");
}

TEST_F(PlatformStubs, TenTileImagesAreTooMany) {
    DebugConsoleLog log;
    std::vector<RValue> args;
    // Ten is one more than the nine names the routine takes. Unlike a wrong argument type in the
    // table, too many images are reported twice, by a console line and by a fatal error, and the
    // answer is still 0.
    for (int i = 0; i < 10; ++i) args.push_back(Text("tile.png"));
    RValue r = Call("winphone_tile_cycle_images", args);
    EXPECT_EQ(r.real, 0);
    EXPECT_EQ(log.Take(), "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
    EXPECT_EQ(TakeFatal(), "Illegal argument count");
    RValue_FreeIfNeeded(&r);
    for (RValue& a : args) RValue_FreeIfNeeded(&a);
}

}  // namespace
