// tests/game/scalecanvas_test.cpp: the window scaling arithmetic against a recording window and display.
#include "tests/game/game_fixture.h"

#include "game/unit_support.h"
#include "world/variable_access.h"

namespace game_test {
namespace {

// Shared between the fake built-ins and the test: the display size is an input, and the rest
// records what the script did. The window starts at 0 x 0.
struct Host {
    double displayW = 1920, displayH = 1080;
    double windowW = 0, windowH = 0;
    int centred = 0;
    std::vector<std::pair<double, double>> surfaceSizes;
} Recorded;

void FakeDisplayW(RValue* r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(r, Recorded.displayW); }
void FakeDisplayH(RValue* r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(r, Recorded.displayH); }
void FakeWindowW(RValue* r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(r, Recorded.windowW); }
void FakeWindowH(RValue* r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(r, Recorded.windowH); }
// Storing the size in the same fields the window getters read makes a later query return the size
// just set, as a real window would.
void FakeSetSize(RValue*, CInstance*, CInstance*, int, RValue* args) {
    Recorded.windowW = args[0].real;
    Recorded.windowH = args[1].real;
}
void FakeCentre(RValue*, CInstance*, CInstance*, int, RValue*) { ++Recorded.centred; }
// The first argument is left out of the record; the sizes are kept in call order, which the test
// compares.
void FakeSurfaceResize(RValue*, CInstance*, CInstance*, int, RValue* args) {
    Recorded.surfaceSizes.emplace_back(args[1].real, args[2].real);
}

class ScaleCanvas : public GameFixture {
protected:
    // The record is a global, so it is cleared here to keep one test's calls out of the next.
    void BeforeLink() override {
        Recorded = Host{};
        Builtin_ReplaceRoutine("display_get_width", FakeDisplayW);
        Builtin_ReplaceRoutine("display_get_height", FakeDisplayH);
        Builtin_ReplaceRoutine("window_get_width", FakeWindowW);
        Builtin_ReplaceRoutine("window_get_height", FakeWindowH);
        Builtin_ReplaceRoutine("window_set_size", FakeSetSize);
        Builtin_ReplaceRoutine("window_center", FakeCentre);
        Builtin_ReplaceRoutine("surface_resize", FakeSurfaceResize);
    }

    // Reads element 0 of a built-in view variable through its linked id. The output starts as
    // undefined so that the getter is handed a valid value to overwrite.
    static double View(CInstance* self, VarLink variable) {
        RValue out;
        RValue_SetUndefined(&out);
        Variable_GetInstanceVar(self, VariableLinks[variable].id, 0, &out);
        return ToNumber(&out);
    }
};

TEST_F(ScaleCanvas, FitsTheWindowToTheRoomsAspectAndTheViewToTheDisplay) {
    struct Case {
        const char* what;
        double w, h, displayW, displayH;
        // The window keeps the 1920 x 1080 shape: a height of 900 allows 900 * 1920 / 1080 = 1600
        // of width, so 1920 is cut to 1600.
        double windowW, windowH;
        // The view follows the display's shape in whole pixels: 768 * 1920 / 1080 = 1365.33 gives
        // 1365, and on the portrait display 1024 * 1920 / 1080 = 1820.4 gives 1820.
        double viewW, viewH;
    };
    const Case cases[] = {
        {"1280 x 720", 1280, 720, 1920, 1080, 1280, 720, 1365, 768},
        {"1920 x 900: limited by the height", 1920, 900, 1920, 1080, 1600, 900, 1365, 768},
        {"portrait display: limited by the width", 1280, 720, 1080, 1920, 1280, 720, 1024, 1820},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartRoom(rm_lev1);
        CInstance* self = Create(obj_aspect);
        // Cleared after the room start and the creation, so that only the direct call below is
        // counted. This also puts the default display back, so the case's display size has to be
        // set afterwards.
        Recorded = Host{};
        Recorded.displayW = c.displayW;
        Recorded.displayH = c.displayH;
        Real baseW(1920), baseH(1080), w(c.w), h(c.h), centre(1);
        RValue* args[] = {baseW, baseH, w, h, centre};
        RValue result;
        RValue_SetUndefined(&result);
        quill_Script_scr_scalecanvas(self, self, &result, 5, args);

        EXPECT_DOUBLE_EQ(Recorded.windowW, c.windowW);
        EXPECT_DOUBLE_EQ(Recorded.windowH, c.windowH);
        EXPECT_EQ(Recorded.centred, 1);
        EXPECT_EQ(View(self, b_view_wview), c.viewW);
        EXPECT_EQ(View(self, b_view_hview), c.viewH);
        EXPECT_EQ(View(self, b_view_wport), c.displayW);
        EXPECT_EQ(View(self, b_view_hport), c.displayH);
        // First to the window (at most the room), then to the view.
        const std::vector<std::pair<double, double>> sizes = {{c.windowW, c.windowH}, {c.viewW, c.viewH}};
        // Comparing the whole list checks the number and order of the resizes as well as their
        // sizes.
        EXPECT_EQ(Recorded.surfaceSizes, sizes);
    }
}

}  // namespace
}  // namespace game_test
