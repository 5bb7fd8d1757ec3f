// runner/game_info_variables.cpp: the accessors of the game identity, directory, frame rate, time, display and platform built-in variables.
#include "runner/game_info_variables.h"

#include <sys/utsname.h>

#include <cstdio>
#include <ctime>

#include "core/clock.h"
#include "core/game_header.h"
#include "core/platform_paths.h"
#include "core/runner_globals.h"
#include "graphics/gr_d3d.h"
#include "graphics/surface.h"
#include "library/file_system.h"
#include "runner/do_a_step.h"
#include "runner/game_loader.h"
#include "runner/main_loop.h"
#include "runner/main_window.h"
#include "world/variable_access.h"

namespace {

constexpr int32_t kOsTypeThisSystem = 0;
// Negative, so that it can't be mistaken for a device number counted from 0.
constexpr int32_t kNoDevice = -1;
constexpr int32_t kNotABrowser = -1;

// The text is a temporary that lives until the end of this statement, so its pointer is good only
// during the VarResult_Text call.
bool GetDirectory(const std::string& directory, RValue* out) {
    return VarResult_Text(out, GameInfo_DirectoryText(directory).c_str());
}

// The kernel's release as major << 16 | minor, the shape the version number takes elsewhere.
int32_t KernelVersion() {
    utsname names{};
    // Both stay 0 when uname fails or the release does not begin with a number. A release with no
    // ".minor" part sets only major.
    int major = 0, minor = 0;
    if (uname(&names) == 0) std::sscanf(names.release, "%d.%d", &major, &minor);
    // Release 5.15 gives 5 * 65536 + 15 = 327695. The mask keeps a large minor number from
    // spilling into the major half, and the shift is done unsigned.
    return int32_t((uint32_t(major) << 16) | uint32_t(minor & 0xFFFF));
}

// The field and its offset are template arguments, so one body serves all the calendar getters.
// The offset turns the std::tm count into the number scripts see.
template <int std::tm::*Field, int Offset>
bool GetCalendar(RValue* out) {
    // Each read asks for the time again, so two calendar variables read one after the other can
    // belong to different moments, for example on either side of midnight.
    const std::tm now = Date_Now();
    return VarResult_Real(out, double(now.*Field + Offset));
}

}  // namespace

std::string GameInfo_DirectoryText(const std::string& directory) {
    // The empty test comes first because back() needs at least one character. "saves" becomes
    // "saves/", "saves\" stays as it is, and an empty directory becomes "/".
    if (!directory.empty() && (directory.back() == '/' || directory.back() == '\\')) return directory;
    return directory + '/';
}

BUILTIN_VARIABLE_GETTER(GameId) { return VarResult_Real(out, double(GameHeader.gameId)); }
// Passes a null text in every case; nothing is looked up in the header.
BUILTIN_VARIABLE_GETTER(GameGuid) { return VarResult_Text(out, nullptr); }
BUILTIN_VARIABLE_GETTER(GameDisplayName) { return VarResult_Text(out, GameHeader_DisplayName()); }
BUILTIN_VARIABLE_GETTER(GameProjectName) {
    const char* name = GameHeader_ProjectName();
    // An empty project name is handed on as null, not as "". The name is dereferenced here, so
    // GameHeader_ProjectName must not return null.
    return VarResult_Text(out, *name ? name : nullptr);
}
BUILTIN_VARIABLE_GETTER(GameSaveId) { return GetDirectory(Platform_GetSaveDirectory(), out); }
// This is the folder fixed by the first RunnerLoadGame; later loads in the same process leave it
// unchanged.
BUILTIN_VARIABLE_GETTER(WorkingDirectory) { return GetDirectory(GameData_WorkingDirectory(), out); }
BUILTIN_VARIABLE_GETTER(TempDirectory) { return GetDirectory(File_GetTempDirectory(), out); }
BUILTIN_VARIABLE_GETTER(ProgramDirectory) { return GetDirectory(PlatformPaths_ProgramFolder(), out); }

BUILTIN_VARIABLE_GETTER(Fps) { return VarResult_Real(out, double(MainLoop.fps)); }
BUILTIN_VARIABLE_GETTER(FpsReal) { return VarResult_Real(out, double(RunnerGlobals.fpsReal)); }
// Dividing by 1000 turns microseconds into milliseconds: 1500000 reads as 1500.
BUILTIN_VARIABLE_GETTER(CurrentTime) { return VarResult_Real(out, double(MicrosecondClock() / 1000)); }
// tm_year counts from 1900, so 124 + 1900 reads as 2024.
BUILTIN_VARIABLE_GETTER(CurrentYear) { return GetCalendar<&std::tm::tm_year, 1900>(out); }
// tm_mon runs from 0 to 11; adding 1 makes January 1 and December 12.
BUILTIN_VARIABLE_GETTER(CurrentMonth) { return GetCalendar<&std::tm::tm_mon, 1>(out); }
BUILTIN_VARIABLE_GETTER(CurrentDay) { return GetCalendar<&std::tm::tm_mday, 0>(out); }
// tm_wday is passed on unshifted: Sunday is 0 and Saturday is 6.
BUILTIN_VARIABLE_GETTER(CurrentWeekday) { return GetCalendar<&std::tm::tm_wday, 0>(out); }
BUILTIN_VARIABLE_GETTER(CurrentHour) { return GetCalendar<&std::tm::tm_hour, 0>(out); }
BUILTIN_VARIABLE_GETTER(CurrentMinute) { return GetCalendar<&std::tm::tm_min, 0>(out); }
BUILTIN_VARIABLE_GETTER(CurrentSecond) { return GetCalendar<&std::tm::tm_sec, 0>(out); }
BUILTIN_VARIABLE_GETTER(DeltaTime) { return VarResult_Real(out, double(StepDeltaTime)); }
BUILTIN_VARIABLE_GETTER(ApplicationSurface) {
    // The id alone reads no pixel: the built-ins that read or draw a surface decide where the room goes.
    return VarResult_Real(out, double(ApplicationSurface.id));
}

BUILTIN_VARIABLE_GETTER(FontTexturePageSize) { return VarResult_Real(out, double(RunnerGlobals.fontTexturePageSize)); }
BUILTIN_VARIABLE_SETTER(FontTexturePageSize) {
    // The converted integer is stored without a range check, and the getter returns that integer,
    // not the real the script wrote.
    RunnerGlobals.fontTexturePageSize = RValue_ToInt32(value);
    return true;
}

// Only the 2, 4 and 8 sample bits of what the device accepted count.
BUILTIN_VARIABLE_GETTER(DisplayAa) { return VarResult_Real(out, double(GraphicsDevice.antialiasLevels & (2 | 4 | 8))); }
// A fixed 1 that does not depend on the graphics device.
BUILTIN_VARIABLE_GETTER(WebglEnabled) { return VarResult_Real(out, 1.0); }

BUILTIN_VARIABLE_GETTER(OsType) { return VarResult_Real(out, double(kOsTypeThisSystem)); }
BUILTIN_VARIABLE_GETTER(OsDevice) { return VarResult_Real(out, double(kNoDevice)); }
BUILTIN_VARIABLE_GETTER(OsVersion) { return VarResult_Real(out, double(KernelVersion())); }
BUILTIN_VARIABLE_GETTER(OsBrowser) { return VarResult_Real(out, double(kNotABrowser)); }
// Despite kNotABrowser, the browser size is answered with the client area of the game's window.
BUILTIN_VARIABLE_GETTER(BrowserWidth) { return VarResult_Real(out, double(Window_GetClientWidth())); }
BUILTIN_VARIABLE_GETTER(BrowserHeight) { return VarResult_Real(out, double(Window_GetClientHeight())); }
