// room/room_commands.cpp: room change requests (go to, previous, next, restart) and the screen save.
#include "room/room_commands.h"

#include <filesystem>
#include <string>

#include "core/console.h"
#include "core/error_report.h"
#include "core/pending_room.h"
#include "core/platform_paths.h"
#include "room/room_switch.h"
#include "room/room_table.h"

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
    PendingRoom = index;
    if (Room_Exists(index)) return;
    const std::string message = kUnexistingRoom + std::to_string(index);
    RefuseRoomChange(message.c_str());
}

// The full path of a name written into the save area; "" when the name (either separator) leads
// out of it, which is said on the console.
std::string SaveAreaFile(const char* name) {
    std::string text = name;
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    const std::filesystem::path area = std::filesystem::path(Platform_GetSaveDirectory()).lexically_normal();
    const std::filesystem::path full = std::filesystem::path(PlatformPaths_InSaveArea(text)).lexically_normal();
    const std::filesystem::path inside = full.lexically_relative(area);
    if (inside.empty() || *inside.begin() == ".." || *inside.begin() == ".") {
        OutputConsole->Output("Error! not allowing save with filename '%s'.", full.c_str());
        return "";
    }
    return full.string();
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
    const std::string path = SaveAreaFile(fileName);
    if (path.empty()) return false;
    // TODO: the pixels come from the graphics layer's read-back of the current target at the
    // window's drawing size, red and blue exchanged, written as PNG; until that read-back exists
    // there is nothing to write, and the save reports failure.
    return false;
}
