// room/room_commands.cpp: room change requests (go to, previous, next, restart) and the screen save.
#include "room/room_commands.h"

#include <string>

#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/pending_room.h"
#include "graphics/colour.h"
#include "graphics/pixel_readback.h"
#include "graphics/images/png_writer.h"
#include "graphics/screen_hooks.h"
#include "library/save_area.h"
#include "room/room_switch.h"
#include "room/room_table.h"

// Room changes are only recorded here: each request ends in PendingRoom, which then holds either
// an index Room_Exists accepts or kPendingQuitAfterError. Previous and next first test for the end
// of the room order, then go through Room_Goto, so the neighbour they find is checked again.
// Restart puts the current index through the same check. Screen_Save stands apart: it reads the
// pixels during the call and leaves PendingRoom alone.
int32_t TransitionKind = 0;

namespace {

constexpr const char* kUnexistingRoom = "Unexisting room number: ";
constexpr const char* kBeforeFirstRoom = "Moving to previous room before the first room.";
constexpr const char* kAfterLastRoom = "Moving to next room after the last room.";
constexpr const char* kEmptyScreenFile = "Trying to save screen to empty image file name.";

void RefuseRoomChange(const char* message) {
    Error_BuildReport(message, 1);
    PendingRoom = kPendingQuitAfterError;
}

// The requested index stands only when the room exists.
void RequestRoom(int32_t index) {
    // Stored before the check because RefuseRoomChange overwrites it: for a missing room 57 the
    // report ends in 57 and PendingRoom ends as kPendingQuitAfterError.
    PendingRoom = index;
    if (Room_Exists(index)) return;
    const std::string message = kUnexistingRoom + std::to_string(index);
    RefuseRoomChange(message.c_str());
}

}  // namespace

void Room_Goto(int32_t index) {
    TransitionKind = 0;
    RequestRoom(index);
}

void Room_GotoPrevious() {
    if (CurrentRoomIndex == Room_First()) {
        RefuseRoomChange(kBeforeFirstRoom);
        return;
    }
    Room_Goto(Room_Previous(CurrentRoomIndex));
}

void Room_GotoNext() {
    if (CurrentRoomIndex == Room_Last()) {
        RefuseRoomChange(kAfterLastRoom);
        return;
    }
    Room_Goto(Room_Next(CurrentRoomIndex));
}

void Room_Restart() {
    TransitionKind = 0;
    RequestRoom(CurrentRoomIndex);
}

bool Screen_Save(const char* fileName) {
    if (!fileName || !*fileName) {
        Error_BuildReport(kEmptyScreenFile, 0);
        return false;
    }
    // A refused name costs no read-back.
    const std::string path = SaveAreaPath(fileName);
    if (path.empty()) return false;
    int32_t width = Screen_Hooks.clientWidth(), height = Screen_Hooks.clientHeight();
    // The size variables are also passed by address, so the swap and the PNG writer must use them
    // as they stand after this call.
    uint8_t* block = GR_ReadBackBuffer(width, height, 0, 0, &width, &height);
    if (!block) return false;
    Image_SwapRB(block, width, height);
    const bool written = write_png_file(path.c_str(), block, width, height);
    // The block is released here whether or not the file was written.
    MemoryManager_Free(block);
    return written;
}
