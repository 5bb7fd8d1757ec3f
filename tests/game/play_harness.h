// tests/game/play_harness.h: the mincery program run in process with its embedded game: frames stepped
// without waiting, the mouse moved and clicked at room positions through the main window's messages,
// and the room, globals, instances and text boxes read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/asset_ids.h"
#include "game/link_records.h"

class CInstance;
struct RValue;

namespace play_test {

class PlayHarness {
public:
    // pixels: the OpenGL device on SDL's offscreen driver, so that frames can be read back (the start
    // fails when no context can be made); otherwise the null device, which is faster. arguments: more
    // of the program's command line, e.g. "-record" FILE. False when the start-up failed; Stop is
    // needed either way.
    bool Start(bool pixels = false, const std::vector<std::string>& arguments = {});
    void Stop();

    // One turn of the main loop: the message pump, then one frame. False once the loop has stopped.
    bool Step(int frames = 1);
    // Steps until the room's window mapping has settled after a room change or a resize.
    void Settle() { Step(12); }

    // The mouse at a room point, pressed and released there; each message is followed by a frame.
    void MoveTo(int roomX, int roomY);
    void Press();
    void Release();
    void ClickAt(int roomX, int roomY);
    // Clicks a point of the instance that its collision mask holds; false when none was found.
    bool Click(CInstance* instance);
    // Clicks the first live instance of the object; false when there is none.
    bool ClickObject(int32_t object);

    int32_t Room() const;
    double Global(mincery::VarLink slot) const;
    // Live (not destroyed) instances of exactly this object, active or not.
    std::vector<CInstance*> Instances(int32_t object) const;
    CInstance* First(int32_t object) const;
    RValue* Local(CInstance* instance, mincery::VarLink slot) const;
    // The `text` of every text box in the room.
    std::vector<std::string> Texts() const;
    bool HasText(const std::string& text) const;
    // The window point that maps to the room point.
    void RoomToWindow(int roomX, int roomY, int* windowX, int* windowY) const;

    // The application surface's pixels, bytes red, green, blue, alpha (alpha made opaque), rows top
    // first; empty without a readable surface.
    std::vector<uint8_t> Screen(int* width, int* height) const;
    // Writes them as a PNG file; false without a readable surface.
    bool SaveScreen(const std::string& path) const;

private:
    void Post(uint32_t message, uintptr_t wParam);
    int mouseX_ = 0, mouseY_ = 0;
    bool started_ = false;
};

}  // namespace play_test
