// tests/runner/platform_builtins_test.cpp: the platform family: its ids and flags, digests and base64
// against known values, files in the save area, URLs through a stand-in opener, virtual keys, GUI
// size, the pause event, the locale and the info map.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/builtin_registry.h"
#include "library/ds/ds_map.h"
#include "room/views.h"
#include "runner/input/io_state.h"
#include "runner/input/io_virtual_buttons.h"
#include "runner/platform_builtins.h"
#include "runner/platform_services.h"
#include "tests/core/builtin_call.h"
#include "tests/library/temp_root.h"
#include "tests/runner/input/input_reset.h"
#include "tests/runner/map_entry.h"

namespace {

using builtin_test::Call;
using builtin_test::CallPrepared;
using builtin_test::CallReal;
using builtin_test::Real;
using builtin_test::Text;

// Calls the registered platform builtins by name through the test call helpers, then checks the
// value they give back, the fatal text they raise and the globals they change. Each fixture test
// starts with an emptied registry holding the platform functions, reset input and a temporary
// root, because the GUI settings, virtual key slots and pause state are shared by the whole
// process. Arguments stay owned by the test, which releases its strings after the call. The URL
// tests go one step further and read back what a separate opener process was given.
int IdOf(const char* name) {
    int id = -1;
    return Builtin_ResolveName(name, &id) ? id : -1;
}

// The result's text; "<none>" for a string value with no text.
std::string Str(const char* name, std::vector<RValue> args) {
    // args is taken by value, so the strings released here are the ones the caller built in the
    // argument list; a caller must not free them again.
    RValue r = Call(name, args);
    for (RValue& a : args) RValue_FreeIfNeeded(&a);
    EXPECT_EQ(r.Kind(), kKindString) << name;
    const char* text = RValue_StringText(&r);
    std::string out = text ? text : "<none>";
    RValue_FreeIfNeeded(&r);
    return out;
}

class PlatformBuiltins : public TempRoot {
protected:
    // The registry is emptied before registering, so that ids start at 0 again whatever an earlier
    // test left in it; the id checks depend on that.
    void SetUp() override {
        TempRoot::SetUp();
        Builtin_FreeAll();
        RegisterPlatformFunctions();
        InputTest_Reset();
        IO_Init();
    }
    // GuiSettings goes back to its defaults because the GUI test changes its size, scales and
    // inverse matrix, which would otherwise leak into later tests. The base fixture goes last, the
    // reverse of SetUp.
    void TearDown() override {
        InputTest_Reset();
        Builtin_FreeAll();
        GuiSettings = GuiSettingsData{};
        Platform_ResetServices();
        TempRoot::TearDown();
    }
};

TEST_F(PlatformBuiltins, RowsKeepTheirIdsAndFlags) {
    // An id is a row's place in the order of registration, so a row added or dropped shifts those
    // after it; samples spread over the table show where. Ids 0 to 187 are the table's own, which
    // makes the last sample its final row.
    const std::pair<const char*, int> kIds[] = {
        {"Vexo_AddVirtualKey", 0}, {"virtual_key_add", 4},   {"cloud_synchronise", 34},
        {"url_open", 38},          {"os_get_info", 74},      {"display_set_gui_maximize", 86},
        {"device_mouse_x_to_gui", 125}, {"os_is_paused", 146}, {"md5_file", 152},
        {"quill_release_mode", 178},    {"extension_stubfunc_string", 187},
    };
    for (const auto& [name, id] : kIds) EXPECT_EQ(IdOf(name), id) << name;
    EXPECT_EQ(Builtin_Count(), 188 + 276);  // the other-platform names follow the table
    for (const char* name : {"quill_release_mode", "application_surface_enable", "cloud_file_save"}) {
        const char* registered = nullptr;
        BuiltinRoutine routine = nullptr;
        // flag starts at 0, so a lookup that fills in nothing fails the check below.
        int argc = 0, flag = 0;
        Builtin_GetInfo(IdOf(name), &registered, &routine, &argc, &flag);
        EXPECT_EQ(flag, 1) << name;
    }
}

TEST_F(PlatformBuiltins, DigestsAndBase64OfTexts) {
    struct Case {
        const char* builtin;
        const char* in;
        const char* out;
    };
    // The last two bytes-as-escapes texts are the same five UTF-8 bytes, two characters, so their
    // differing digests show that the two md5 builtins hash different encodings.
    const Case kCases[] = {
        {"md5_string_utf8", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"md5_string_unicode", "abc", "ce1473cf80c6b3fda8e3dfc006adc315"},  // 61 00 62 00 63 00
        {"md5_string_unicode", "\xC3\xA9\xE2\x82\xAC", "f5f1ec1f282573bf79778b3f0eca7402"},
        {"md5_string_utf8", "\xC3\xA9\xE2\x82\xAC", "d75285edbed0b771f00bbaefc623c709"},
        {"sha1_string_utf8", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha1_string_unicode", "abc", "9f04f41a848514162050e3d68c1a7abb441dc2b5"},
        {"base64_encode", "hello", "aGVsbG8="},
        {"base64_encode", "", ""},
        {"base64_decode", "aGVsbG8=", "hello"},
        {"base64_decode", "YQBi", "a"},  // "a", a zero byte, "b": the text ends at the zero
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.builtin) + " " + c.in);
        EXPECT_EQ(Str(c.builtin, {Text(c.in)}), c.out);
    }
}

TEST_F(PlatformBuiltins, FileDigestsReadTheSaveAreaThenTheBundle) {
    // Both files have the same body, so one pair of digests serves both names, and each name
    // exists in just one of the two places.
    WriteText(Save() + "save.txt", "file body\n");
    WriteText(Bundle + "shipped.txt", "file body\n");
    for (const char* name : {"save.txt", "shipped.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Str("md5_file", {Text(name)}), "d315c128674114287c5f1aeed4309e2e");
        EXPECT_EQ(Str("sha1_file", {Text(name)}), "9a9cdc1cb21afd8ae39893ee53487ceef6a7607f");
    }
    EXPECT_EQ(Str("md5_file", {Text("missing.txt")}), "<none>");
}

// A stand-in "xdg-open" first on PATH writes each argument it gets on a line of its own.
class PlatformUrls : public PlatformBuiltins {
protected:
    void SetUp() override {
        PlatformBuiltins::SetUp();
        const std::string bin = At("bin");
        std::filesystem::create_directories(bin);
        log = At("opened.txt");
        // The quoted "$@" keeps an argument with spaces whole, so the number of lines written is
        // the number of arguments received.
        WriteText(bin + "/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + log + "'\n");
        chmod((bin + "/xdg-open").c_str(), 0755);
        const char* old = std::getenv("PATH");
        // The new directory goes in front of the old PATH, as the first match wins. The scope is
        // optional so that it can start here, once the script is in place, and end in TearDown.
        path.emplace("PATH", (bin + ":" + (old ? old : "")).c_str());
    }
    void TearDown() override {
        path.reset();
        PlatformBuiltins::TearDown();
    }
    // What the opener got, once it has written it.
    std::string Opened() {
        // The opener is another process, so its file may appear after the builtin has returned.
        // The wait is at most 200 times 10 ms, about 2 seconds; after that the read gives an empty
        // text and the comparison fails instead of hanging.
        for (int i = 0; i < 200 && !std::filesystem::exists(log); ++i) usleep(10000);
        // The shell creates the file for its redirection before anything is written to it, so
        // existence alone is not enough.
        usleep(20000);
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string log;
    std::optional<EnvScope> path;
};

TEST_F(PlatformUrls, TheOpenerGetsTheUrlAsOneArgumentWithItsSlashesMended) {
    // The text has a space, a semicolon and $( ), which a shell would split or run. A single line
    // with them intact, and no file x, shows that they went out as plain characters.
    RValue url = Text("http://example.org//a\\b c;$(touch x)");
    EXPECT_EQ(CallReal("url_open", {url}), 0);
    RValue_FreeIfNeeded(&url);
    EXPECT_EQ(Opened(), "http://example.org/a/b c;$(touch x)\n");
    EXPECT_FALSE(std::filesystem::exists(At("work/x")));
}

TEST_F(PlatformUrls, LocalNamesAndFileUrls) {
    // The page must exist before the call: a name without a protocol is opened as a file when one
    // is found, and nowhere.html below gets the protocol error instead.
    WriteText(Save() + "page.html", "<p>");
    RValue local = Text("page.html");
    EXPECT_EQ(CallReal("url_open_ext", {local, Real(0)}), 0);
    RValue_FreeIfNeeded(&local);
    EXPECT_EQ(Opened(), "file:/" + Save() + "page.html\n");

    struct Case {
        const char* url;
        const char* error;
    };
    // The file protocol is recognised in capitals too, and is refused when the game writes it
    // itself, although a local name is sent out as a file URL.
    const Case kCases[] = {
        {"nowhere.html", "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved "
                         "or included file."},
        {"FILE:/etc/passwd", "file URI protocol not support."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.url);
        RValue url = Text(c.url);
        EXPECT_EQ(CallReal("url_open", {url}), 0);
        RValue_FreeIfNeeded(&url);
        EXPECT_EQ(TakeFatal(), c.error);
    }
    // A real in place of the URL is reported as a wrong type, not as a missing protocol.
    EXPECT_EQ(CallReal("url_open", {Real(3)}), 0);
    EXPECT_EQ(TakeFatal(), "Illegal argument type");
}

TEST(UrlNormalise, SlashesCollapseExceptAfterAColon) {
    const std::pair<const char*, const char*> kCases[] = {
        {"http://host//path\\to//x", "http://host/path/to/x"},
        {"//share\\\\file", "/share/file"},
        {"mailto:a@b", "mailto:a@b"},
        {"a:////b", "a://b"},
    };
    for (const auto& [in, out] : kCases) EXPECT_EQ(Url_Normalise(in), out) << in;
}

TEST_F(PlatformBuiltins, VirtualKeysTakeFreeSlotsAndCheckHandles) {
    // The arguments are left, top, width, height and key, while the slot stores edges: 10 + 30 =
    // 40 for right and 20 + 40 = 60 for bottom. The handle is the slot's index plus one, so handle
    // 1 is slot 0.
    EXPECT_EQ(CallReal("virtual_key_add", {Real(10), Real(20), Real(30), Real(40), Real(65)}), 1);
    const IO_VirtualButton& b = IO_VirtualButtons.slots[0];
    EXPECT_EQ(b.right, 40);
    EXPECT_EQ(b.bottom, 60);
    EXPECT_EQ(b.flags, kVirtualButtonInUse);
    Call("virtual_key_show", {Real(1)});
    EXPECT_EQ(b.flags, kVirtualButtonInUse | kVirtualButtonShown);
    Call("virtual_key_hide", {Real(1)});
    EXPECT_EQ(b.flags, kVirtualButtonInUse);
    // Slot 0 is already taken, so filling starts at 1; with no slot left, the next add answers -1.
    for (int i = 1; i < kIoVirtualButtonCount; ++i) Call("virtual_key_add", {Real(0), Real(0), Real(1), Real(1), Real(1)});
    EXPECT_EQ(CallReal("virtual_key_add", {Real(0), Real(0), Real(1), Real(1), Real(1)}), -1);
    Call("virtual_key_delete", {Real(129)});
    EXPECT_EQ(TakeFatal(), "Illegal virtual key handle");
    Call("virtual_key_delete", {Real(1)});
    // Deleting clears the in-use bit along with the rest.
    EXPECT_EQ(b.flags, 0);
}

TEST_F(PlatformBuiltins, GuiSizeAndDeviceQueries) {
    // A size is set first so that maximising has something to replace: width must end at -1, not
    // 320. Arguments left out fall back to a scale of 1 and an offset of 2147483648, so the call
    // with three values still has that offset for Y.
    Call("display_set_gui_size", {Real(320), Real(200)});
    Call("display_set_gui_maximise", {});
    EXPECT_TRUE(GuiSettings.maximise);
    EXPECT_EQ(GuiSettings.width, -1);
    EXPECT_EQ(GuiSettings.maximiseScaleX, 1.0f);
    EXPECT_EQ(GuiSettings.maximiseOffsetX, 2147483648.0f);
    Call("display_set_gui_maximise", {Real(2), Real(3), Real(4)});
    EXPECT_EQ(GuiSettings.maximiseScaleY, 3.0f);
    EXPECT_EQ(GuiSettings.maximiseOffsetX, 4.0f);
    EXPECT_EQ(GuiSettings.maximiseOffsetY, 2147483648.0f);

    IO_FrameState.deviceX[2] = 41;
    GuiSettings.inverse.m[0] = 0.5f;  // window pixels to GUI units at half scale
    // 41 * 0.5 is 20.5, and the builtin answers the whole number 20.
    EXPECT_EQ(CallReal("device_mouse_x_to_gui", {Real(2)}), 20);
    EXPECT_EQ(CallReal("device_mouse_raw_x", {Real(2)}), 41);
    EXPECT_EQ(CallReal("device_mouse_raw_x", {Real(10)}), 0);
    // For device 10 the raw query answers 0, but the GUI query leaves its result unwritten;
    // starting from 7 makes that visible.
    RValue unset = CallPrepared("device_mouse_x_to_gui", 7, {Real(10)});
    EXPECT_EQ(unset.real, 7);
}

TEST_F(PlatformBuiltins, PauseLastsOneFrame) {
    EXPECT_EQ(CallReal("os_is_paused"), 0);
    // Registering only notes the event. The first tick turns it into a pause that scripts can see,
    // and the second tick ends it.
    Platform_RegisterPauseEvent();
    EXPECT_EQ(CallReal("os_is_paused"), 0);  // the frame turns it over
    Vexo_ServicesTick();
    EXPECT_EQ(CallReal("os_is_paused"), 1);
    Vexo_ServicesTick();
    EXPECT_EQ(CallReal("os_is_paused"), 0);
}

TEST_F(PlatformBuiltins, LanguageAndRegionFromTheLocale) {
    const struct {
        const char* locale;
        const char* language;
        const char* region;
    } kCases[] = {
        {"da_DK.UTF-8", "da", "DK"},
        {"gsw_FR@euro", "gsw", "FR"},
        {"tlh_XX", "--", "XX"},
        {"C", "--", "--"},
    };
    // Both of these take precedence over LANG, so a value from the machine running the test would
    // hide the locale of each case.
    EnvScope noAll("LC_ALL", "");
    EnvScope noMessages("LC_MESSAGES", "");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.locale);
        EnvScope lang("LANG", c.locale);
        EXPECT_EQ(Str("os_get_language", {}), c.language);
        EXPECT_EQ(Str("os_get_region", {}), c.region);
    }
}

TEST_F(PlatformBuiltins, InfoMapCarriesTheMachineIdAndAnalyticsChecksPairs) {
    // The builtin makes a new map that the caller owns, hence the destroy below. MapEntry puts
    // quotes around strings only, so the comparison also proves the entry is not a number.
    const int32_t map = int32_t(CallReal("os_get_info"));
    EXPECT_EQ(MapEntry(map, "udid"), "'" + Platform_GetMachineGUID() + "'");
    DsMap_DestroyByIndex(map);

    // After the event name come pairs of string and number. "score" with 5 is a full pair, and the
    // lone text after it is ignored without an error; in the second call a number stands where the
    // pair's string belongs.
    RValue name = Text("level"), key = Text("score"), extra = Text("left over");
    Call("analytics_event_ext", {name, key, Real(5), extra});
    EXPECT_EQ(TakeFatal(), "");
    Call("analytics_event_ext", {name, Real(5), Real(5)});
    EXPECT_EQ(TakeFatal(), "malformed analytics parameter must be string, number pair");
    for (RValue* v : {&name, &key, &extra}) RValue_FreeIfNeeded(v);
}

}  // namespace
