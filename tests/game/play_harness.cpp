// tests/game/play_harness.cpp: the start, frames, mouse and read-back of the in-process mincery run.
#include "tests/game/play_harness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <SDL.h>

#include "core/compiled_code.h"
#include "core/pending_room.h"
#include "graphics/images/bitmap.h"
#include "graphics/gr_d3d.h"
#include "graphics/images/png_writer.h"
#include "graphics/surface.h"
#include "host/gpu/gpu_device.h"
#include "host/window/window.h"
#include "host/window/window_messages.h"
#include "library/save_area.h"
#include "room/room.h"
#include "room/room_switch.h"
#include "runner/command_line.h"
#include "runner/game_loader.h"
#include "runner/input/io_state.h"
#include "runner/main_loop.h"
#include "runner/main_window.h"
#include "runner/runner_hooks.h"
#include "runner/startup.h"
#include "runner/window_mapping.h"
#include "world/instance.h"
#include "world/room_instances.h"
#include "game/unit_support.h"

namespace play_test {

using namespace mincery;

bool PlayHarness::Start(bool pixels, const std::vector<std::string>& arguments) {
    // The video driver is always replaced, but the 0 on the next line leaves an audio driver that
    // is already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Video and the OpenGL library are held for the rest of the process: Mesa stays mapped, so what
    // it keeps is not reported as lost from an unloaded module.
    static const bool held = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    (void)held;
    if (pixels) {
        GR_D3D_DeviceFactory = [](const GpuDeviceParams& params) {
            std::string whyNot;
            return GpuDevice_CreateOpenGL(params, &whyNot);
        };
    } else {
        GR_D3D_DeviceFactory = [](const GpuDeviceParams& params) { return GpuDevice_CreateNull(params, nullptr); };
    }
    Runner_InstallHooks();
    Window_RecordMainThread();
    CompiledCodeInitRoutine = CompiledCode_InitDescriptor;
    // These are globals of the process, so what an earlier run left in them is cleared before the
    // new command line is read.
    ProcessState.relaunch = false;
    GameFilePath.clear();
    // The first element takes the place of the program's name, and the caller's arguments follow
    // it.
    std::vector<std::string> commandLine{"mincery"};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    Runner_ParseArguments(commandLine);
    GameData_SetFileName("");
    Runner_Init();
    // Stop cleans up after a failed start too, as the program does.
    started_ = true;
    if (!Runner_StartUp()) return false;
    // Frames follow one another at once: the loop never waits for the room speed.
    MainLoop.frameWaitOn = false;
    return true;
}

// Does nothing without a Start before it or when called a second time, so a test may call it by
// hand and again in its teardown.
void PlayHarness::Stop() {
    if (!started_) return;
    Game_End();
    Runner_StopAfterLoop();
    Platform_PostQuit();
    Runner_Shutdown();
    Runner_FreeGlobals();
    // Puts back what a run may have changed, so that the next Start in this process does not
    // inherit a restart or an input recording. The device factory goes last, after the shutdown.
    ProcessState.restarted = false;
    RunOptions.inputRecord = InputRecordMode::Off;
    RunOptions.inputRecordFile.clear();
    CompiledCodeInitRoutine = nullptr;
    GR_D3D_DeviceFactory = nullptr;
    started_ = false;
}

// Runs up to the given number of frames and returns whether the loop still runs. Messages are
// handled before the pointer state is copied and the frame is run, so input posted beforehand
// counts in that same frame.
bool PlayHarness::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        if (!MainLoop.running) return false;
        Platform_ProcessMessages();
        // Handling the messages can end the loop, and then no further frame may run.
        if (!MainLoop.running) return false;
        IO_CopyPointers();
        Runner_DoFrame();
    }
    return MainLoop.running;
}

void PlayHarness::RoomToWindow(int roomX, int roomY, int* windowX, int* windowY) const {
    // A first guess through view 0 (or the window scaled onto the room), then the neighbour that the
    // runner's own mapping takes back closest to the room point.
    int gx = 0, gy = 0;
    Window_RoomToWindow(0, float(roomX), float(roomY), &gx, &gy);
    int rx = 0, ry = 0;
    Window_PointToRoom(gx, gy, &rx, &ry);
    if (rx != roomX || ry != roomY) {
        // The guess did not lead back to the room point, so the window is taken as the whole room
        // scaled: in a room 640 wide shown 1280 wide, x 100 becomes 200.
        const double w = Window_GetClientWidth(), h = Window_GetClientHeight();
        if (CurrentRoom && w > 0 && h > 0) {
            gx = int(std::lround(roomX * w / CurrentRoom->width));
            gy = int(std::lround(roomY * h / CurrentRoom->height));
        }
    }
    int best = -1;
    // Tries the 49 window points within 3 pixels of the guess, which makes up for rounding in the
    // mapping. On a tie the first one found stays.
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            Window_PointToRoom(gx + dx, gy + dy, &rx, &ry);
            const int distance = std::abs(rx - roomX) + std::abs(ry - roomY);
            // The first candidate is accepted whatever its distance, so the two results are always
            // set.
            if (best < 0 || distance < best) {
                best = distance;
                *windowX = gx + dx;
                *windowY = gy + dy;
            }
        }
    }
}

// Sends a mouse message at the last position from MoveTo and runs one frame. The position travels
// in one number, x in the low 16 bits and y above them: (10, 5) becomes 5 * 65536 + 10 = 327690.
void PlayHarness::Post(uint32_t message, uintptr_t wParam) {
    HostWindow_PostMessage(Window_State.window, message, wParam,
                           intptr_t(uint16_t(mouseX_)) | intptr_t(uint16_t(mouseY_)) << 16);
    Step();
}

void PlayHarness::MoveTo(int roomX, int roomY) {
    RoomToWindow(roomX, roomY, &mouseX_, &mouseY_);
    Post(kMsgMouseMove, 0);
}

void PlayHarness::Press() { Post(kMsgLButtonDown, kMkLButton); }
void PlayHarness::Release() { Post(kMsgLButtonUp, 0); }

// Takes three frames, so the game sees the move, the press and the release one after another and
// not all at once.
void PlayHarness::ClickAt(int roomX, int roomY) {
    MoveTo(roomX, roomY);
    Press();
    Release();
}

// Clicks the first point found that belongs to the instance. Returns false for a null instance or
// when no tried point hits it.
bool PlayHarness::Click(CInstance* instance) {
    if (!instance) return false;
    // The box is brought up to date first, as the points to try are taken from it.
    instance->Compute_BoundingBox(false);
    const int left = instance->bbox_left, right = instance->bbox_right;
    const int top = instance->bbox_top, bottom = instance->bbox_bottom;
    // From the centre outwards, so that a button is pressed where a player would press it.
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    // Half the longer side and one more, so the search reaches the edges: a box 20 wide and 10
    // high gives 11.
    const int span = std::max(right - left, bottom - top) / 2 + 1;
    for (int r = 0; r <= span; r += 2) {
        // With r 0 only the centre is tried. With a larger r the step is r itself, so r 2 tries
        // the offsets -2, 0 and 2 on both axes, nine points in all.
        for (int dy = -r; dy <= r; dy += std::max(1, r)) {
            for (int dx = -r; dx <= r; dx += std::max(1, r)) {
                const int x = cx + dx, y = cy + dy;
                if (x < left || x > right || y < top || y > bottom) continue;
                // A point within the box can still miss the instance's shape, and a click there
                // would not count as one on the button.
                if (!instance->CollisionPoint(float(x), float(y), true)) continue;
                ClickAt(x, y);
                return true;
            }
        }
    }
    return false;
}

bool PlayHarness::ClickObject(int32_t object) { return Click(First(object)); }

int32_t PlayHarness::Room() const { return CurrentRoom ? CurrentRoomIndex : -1; }

// The namespace has to be written out, because inside the class the plain name finds this method.
double PlayHarness::Global(VarLink slot) const { return ToNumber(mincery::Global(slot)); }

// Lists the object's instances, the active ones before the deactivated ones, so First prefers an
// active one. Instances marked as destroyed are still linked in the lists and are skipped.
std::vector<CInstance*> PlayHarness::Instances(int32_t object) const {
    std::vector<CInstance*> found;
    if (!CurrentRoomInstances) return found;
    for (const InstanceList* list : {&CurrentRoomInstances->active, &CurrentRoomInstances->deactivated}) {
        for (CInstance* i = list->head; i; i = i->next) {
            if (i->object_index == object && !i->markedDestroyed) found.push_back(i);
        }
    }
    return found;
}

CInstance* PlayHarness::First(int32_t object) const {
    const std::vector<CInstance*> found = Instances(object);
    return found.empty() ? nullptr : found.front();
}

RValue* PlayHarness::Local(CInstance* instance, VarLink slot) const { return mincery::Local(instance, slot); }

std::vector<std::string> PlayHarness::Texts() const {
    std::vector<std::string> texts;
    for (CInstance* box : Instances(obj_text)) texts.push_back(TextOf(mincery::Local(box, v_text)));
    return texts;
}

// The whole text must match; a part of it is not enough.
bool PlayHarness::HasText(const std::string& text) const {
    for (const std::string& t : Texts())
        if (t == text) return true;
    return false;
}

// Reads the application surface as RGBA rows from the top of the bitmap down. When there is no
// surface or it cannot be read, the result is empty and both sizes are 0.
std::vector<uint8_t> PlayHarness::Screen(int* width, int* height) const {
    const int32_t w = Surface_GetWidth(ApplicationSurface.id), h = Surface_GetHeight(ApplicationSurface.id);
    *width = *height = 0;
    std::vector<uint8_t> rgba;
    if (w <= 0 || h <= 0) return rgba;
    IBitmap* bitmap = Surface_GrabRect(ApplicationSurface.id, 0, 0, w, h);
    if (!bitmap) return rgba;
    int32_t pitch = 0;
    uint8_t* rows = bitmap->Lock(0, nullptr, &pitch);
    rgba.resize(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // Rows are pitch bytes apart, which may be more than w * 4, while the result is packed
            // without gaps.
            const uint8_t* p = rows + int64_t(y) * pitch + x * 4;
            uint8_t* q = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            // The bitmap stores blue first, so red and blue change places. Alpha is set to 255 to
            // make the picture opaque whatever the surface holds.
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            q[3] = 255;
        }
    }
    bitmap->Unlock(rows);
    // The grabbed bitmap belongs to this method and is freed once its rows are unlocked.
    delete bitmap;
    *width = w;
    *height = h;
    return rgba;
}

bool PlayHarness::SaveScreen(const std::string& path) const {
    int w = 0, h = 0;
    const std::vector<uint8_t> rgba = Screen(&w, &h);
    if (rgba.empty()) return false;
    // The writer puts files into the save area; the picture is moved from there.
    const char* name = "mincery_shot.png";
    if (!write_png_file(name, rgba.data(), w, h)) return false;
    const std::string written = SaveAreaPath(name);
    std::ifstream in(written, std::ios::binary);
    std::ofstream out(path, std::ios::binary);
    out << in.rdbuf();
    in.close();
    std::remove(written.c_str());
    // Also false when the written file could not be read, since copying no bytes at all marks the
    // output stream as failed.
    return bool(out);
}

}  // namespace play_test
