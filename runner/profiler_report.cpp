// runner/profiler_report.cpp: the profiler's text report ("-profiledump") and its place in the frame.
#include "runner/profiler_report.h"

#include <algorithm>
#include <cstdarg>
#include <iterator>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/console.h"
#include "core/frame_hooks.h"
#include "core/game_header.h"
#include "core/profiler.h"
#include "library/file_system.h"
#include "library/save_area.h"
#include "runner/command_line.h"
#include "runner/platform_services.h"

namespace {

// Indexed by the number Platform_GetOSType returns, so the order is the mapping: 0 gives "Win32",
// 4 gives "Android" and 18 gives "Windows UWP". A name inserted in the middle would shift the ones
// after it; new names belong at the end.
constexpr const char* kPlatformNames[] = {
    "Win32", "MacOSX", "PSP", "iOS", "Android", "Symbian", "Linux", "WindowsPhone", "Tizen", "Windows8Native",
    "WiiU", "3DS", "PSVita", "BB10", "PS4", "XboxOne", "PS3", "Xbox360", "Windows UWP",
};

const char* PlatformName() {
    const double os = Platform_GetOSType();
    // The range is tested on the double, before the cast, because converting a negative or far too
    // large double to size_t is undefined. With 19 names, 18.0 still finds one and 19.0 gives "?".
    if (os < 0 || os >= double(std::size(kPlatformNames))) return "?";
    return kPlatformNames[size_t(os)];
}

// Built at the first report: code objects whose index lies inside the code count, by index.
std::vector<const char*> CodeNames;
bool CodeNamesBuilt = false;

void BuildCodeNames() {
    int32_t count = CodeChunk.count;
    // Without a code chunk the size comes from the list itself, as the highest code index plus
    // one: indexes 0, 2 and 5 give six slots.
    if (!CodeChunk.seen) {
        for (const CCode* c = CodeObjects.head; c; c = c->next) count = std::max(count, c->codeIndex + 1);
    }
    // Slots that no code object fills stay null, which EntryName tests for. The table borrows the
    // name pointers and copies no text.
    CodeNames.assign(size_t(std::max(count, 0)), nullptr);
    for (const CCode* c = CodeObjects.head; c; c = c->next) {
        if (c->codeIndex >= 0 && c->codeIndex < count) CodeNames[size_t(c->codeIndex)] = c->name;
    }
    CodeNamesBuilt = true;
}

// The key packs the kind into the top four bits and the id into the low 28: 0x20000005 splits into
// kind 2 and id 5. The mask keeps the id from being negative, so the tests below need just an
// upper bound. A key that matches no kind, or whose id has no name, ends as "<?>".
std::string EntryName(uint32_t key) {
    const int kind = int(key >> 28);
    const int32_t id = int32_t(key & 0x0FFFFFFFu);
    if (kind == kProfileEngine && id < kProfileMarkerCount) {
        char text[256];
        std::snprintf(text, sizeof text, "[%s]", kProfileMarkerNames[id]);
        return text;
    }
    if (kind == kProfileCode && id < int32_t(CodeNames.size()) && CodeNames[size_t(id)]) return CodeNames[size_t(id)];
    if (kind == kProfileBuiltin && id < Builtin_Count()) {
        if (const BuiltinFunctionRecord* record = Builtin_Record(id)) return record->name;
    }
    return "<?>";
}

// One line, at most 1021 characters of it, then a line end.
void Line(std::FILE* file, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // The size of 1022 counts the terminating zero. The line end is written separately afterwards,
    // so even a cut line is still closed.
    std::vsnprintf(text, 1022, format, args);
    va_end(args);
    std::fputs(text, file);
    std::fputc('\n', file);
}

}  // namespace

void Profiler_WriteReport(std::FILE* file) {
    if (!CodeNamesBuilt) BuildCodeNames();
    const ProfilerData& p = Profiler;
    // No frame counted: the averages divide by one instead of by zero.
    const double frames = p.frameCount > 0 ? double(p.frameCount) : 1.0;
    // The line end in this format adds to the one Line writes, which leaves a blank line below the
    // title.
    Line(file, "%s (%s)\n", GameFilePath.c_str(), PlatformName());
    Line(file, "%-30s %d", "Frame Count:", p.frameCount);
    // Times are kept in microseconds, so dividing by 1000 gives milliseconds; this row shows whole
    // ones, the averages below two decimals.
    Line(file, "%-30s %d", "Frame total ms:", int32_t(p.totalFrameTime / 1000));
    Line(file, "%-30s %.2f", "Average frame time(ms):", double(p.totalFrameTime) / 1000.0 / frames);
    Line(file, "%-30s %.2f", "Average step time(ms):", double(p.totalStepTime) / 1000.0 / frames);
    Line(file, "");
    Line(file, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (const ProfileTotal& t : Profiler_MergedTotals()) {
        // For example 6000 microseconds in 3 calls over 2 frames print as 3.000 ms per frame,
        // 2.000 ms per call and 1.500 calls per frame. An entry without calls shows 0 instead of
        // dividing by zero.
        const double perCall = t.calls > 0 ? double(t.totalTime) / double(t.calls) * 0.001 : 0.0;
        Line(file, "%-50s %-12.3f %-12.3f %.3f", EntryName(t.key).c_str(), double(t.totalTime) / frames * 0.001, perCall,
             double(t.calls) / frames);
    }
}

void Profiler_Dump() {
    const std::string& name = Profiler.dumpFile;
    std::FILE* file = LoadSave_OpenFile(name.c_str(), "w");
    DebugConsole->Output("Dumping profile data to %s\n", name.c_str());
    if (!file) {
        DebugConsole->Output("...FAILED to open file\n");
        return;
    }
    Profiler_WriteReport(file);
    std::fclose(file);
}

void Profiler_FinalDump() {
    // An empty file name means profiling without a dump, so nothing is written at the end either.
    if (Profiler.setUp && Profiler.dumpToFile && !Profiler.dumpFile.empty()) Profiler_Dump();
}

void Profiler_EndFrame() {
    if (CProfiler::EndFrame()) Profiler_Dump();
}

void Profiler_SetupFromCommandLine() {
    const std::string& file = RunOptions.profileDumpFile;
    if (file.empty()) {
        // The profiler is set up even without a dump file, with a null path and an interval of 0.
        CProfiler::Setup(nullptr, 0, LayerMode);
        return;
    }
    // A bare name goes into the save area.
    const std::string resolved = File_GetDirectoryPart(file.c_str()).empty() ? SaveAreaPath(file.c_str()) : file;
    CProfiler::Setup(resolved.c_str(), RunOptions.profileDumpSeconds, LayerMode);
}

void Profiler_Shutdown() {
    CProfiler::Shutdown();
    CodeNames.clear();
    // Cleared together with the names, so that a later report builds the table again; left true,
    // the empty table would turn code entries into "<?>".
    CodeNamesBuilt = false;
}
