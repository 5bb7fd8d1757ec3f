// runner/command_line.cpp: splits the command line into arguments and acts on the switches.
#include "runner/command_line.h"

#include <cstdlib>
#include <cstring>

#include "core/code.h"
#include "core/console.h"
#include "core/game_options.h"
#include "core/runner_settings.h"
#include "core/vm_switches.h"
#include "graphics/gr_d3d.h"
#include "graphics/texture_page.h"
#include "graphics/vertex_batch.h"
#include "library/dll_functions.h"
#include "physics/physics_world.h"
#include "sound/audio_flags.h"

// Turns the command line into settings that other modules read. Text is first cut into arguments,
// then Runner_ParseArguments resets part of the options and goes through the arguments from left
// to right, looking each one up in a table of switches whose actions write to global state. Since
// the actions run in that order, a later switch can replace what an earlier one set. An argument
// that matches nothing is just kept in the list Runner_Arguments returns.
RunOptionsData RunOptions;
std::string GameFilePath;

namespace {

// Runner_Arguments returns a reference to this list, so a caller holding it sees the list emptied
// and refilled by the next parse.
std::vector<std::string> Arguments;

// The long prefix starts with the short one, so a test for the short one finds both forms.
constexpr const char* kLaunchPrefix = "lrplayer:";
constexpr const char* kLaunchPrefixLong = "lrplayer://";

// A switch's action gets its values (none, one or two, as the row says).
struct SwitchRow {
    const char* name;
    // At most 2, the size of the array the parser fills, and no fewer than the action reads.
    int values;
    void (*act)(const std::string* values);
};

// The place on the line matters: "-debug -game x" sets the overlay flags and the assert hook,
// while "-game x -debug" stops after the debugger link.
void Debug(const std::string*) {
    RunOptions.debuggerLink = true;
    // Only when no game is known yet: a game beside the program or named earlier keeps both off.
    if (!GameFilePath.empty()) return;
    RunOptions.overlayDebugFlags = 2;
    Physics_InstallAssertHook();
}
void Trace(const std::string*) { VM_Switches.trace = true; }
void VmTrace(const std::string*) { VM_Switches.vmTrace = true; }
void Ext(const std::string*) { Extension_CallsDisabled = true; }
void NoErrors(const std::string*) { RunnerShowErrors = false; }
void OldExec(const std::string*) { CodeExecutionOn = false; }
void NoAudio(const std::string*) {
    RunOptions.audioOff = true;
    AudioDisabled = true;
}
void InAWindow(const std::string*) { RunnerSettings.inAWindow = true; }
void Game(const std::string* v) { GameFilePath = v[0]; }
void Exit(const std::string* v) { RunOptions.exitGame = v[0]; }
void Dir(const std::string* v) { RunOptions.directory = v[0]; }
// Shares its mode and file with -playback, so the last of the two on the line decides both.
void Record(const std::string* v) {
    RunOptions.inputRecord = InputRecordMode::Record;
    RunOptions.inputRecordFile = v[0];
}
void Playback(const std::string* v) {
    RunOptions.inputRecord = InputRecordMode::Playback;
    RunOptions.inputRecordFile = v[0];
}
// A different flag from the one -ext sets, and one that ResetParseOptions leaves alone.
void Steam(const std::string*) { ExternalCallsOff = true; }
void Software(const std::string*) { GraphicsDevice.softwareSwitch = true; }
void Intel(const std::string*) {
    GraphicsDevice.manualClears = true;
    VertexBatch.intelWorkaround = true;
}
// Adds its bit to those already set: after -debug's 2 the flags are 0x12.
void AudioDebug(const std::string*) { RunOptions.overlayDebugFlags |= 0x10; }
void NetworkDebug(const std::string*) { RunOptions.networkDebug = true; }
void DebugAddress(const std::string* v) { RunOptions.debuggerAddress = v[0]; }
// atoi reads leading digits and gives 0 for text without any, which includes a missing value.
void DebugPort(const std::string* v) { RunOptions.debuggerPort = std::atoi(v[0].c_str()); }
void VanillaGfx(const std::string*) { RunOptions.vanillaGraphics = true; }
void Output(const std::string* v) { Console_SetLogFile(TConsole::kOutputLog, v[0].c_str()); }
// Unlike -output, this also turns the startup output on.
void DebugOutput(const std::string* v) {
    Console_EnableStartupOutput(true);
    Console_SetLogFile(TConsole::kDebugLog, v[0].c_str());
}
void Headless(const std::string*) { RunnerHeadless = true; }
void ProfileDump(const std::string* v) {
    RunOptions.profileDumpFile = v[0];
    RunOptions.profileDumpSeconds = std::atoi(v[1].c_str());
}
void SleepMargin(const std::string* v) {
    RunnerSettings.sleepMargin = std::atoi(v[0].c_str());
    // Tells a margin given as 0 from one that was not given.
    RunOptions.sleepMarginSet = true;
}
// Writes the same mode as -novb, so the later of the two holds.
void MultiVb(const std::string*) {
    VertexBatch.mode = kBatchModePool;
    RunOptions.vertexBufferMethodSet = true;
}
void NoVb(const std::string*) {
    VertexBatch.mode = kBatchModeMemory;
    RunOptions.vertexBufferMethodSet = true;
}
void CompressTextures(const std::string*) { TexturePages.compress = true; }
void ManualVsync(const std::string*) { GraphicsDevice.alternateSync = true; }
void NoDirectInput(const std::string*) { RunOptions.noDirectInput = true; }

// Names are compared whole and with case, so "-vanillagfx" matches no row.
constexpr SwitchRow kSwitches[] = {
    {"-debug", 0, Debug},
    {"-trace", 0, Trace},
    {"-vmtrace", 0, VmTrace},
    {"-ext", 0, Ext},
    {"-noerrors", 0, NoErrors},
    {"-oldexec", 0, OldExec},
    {"-noaudio", 0, NoAudio},
    {"-inawindow", 0, InAWindow},
    {"-game", 1, Game},
    {"-exit", 1, Exit},
    {"-dir", 1, Dir},
    {"-record", 1, Record},
    {"-playback", 1, Playback},
    {"-steam", 0, Steam},
    {"-software", 0, Software},
    {"-intel", 0, Intel},
    {"-audiodebug", 0, AudioDebug},
    {"-networkdebug", 0, NetworkDebug},
    {"-debugaddress", 1, DebugAddress},
    {"-debugport", 1, DebugPort},
    {"-vanillaGFX", 0, VanillaGfx},
    {"-output", 1, Output},
    {"-debugoutput", 1, DebugOutput},
    {"-headless", 0, Headless},
    {"-profiledump", 2, ProfileDump},
    {"-sleepmargin", 1, SleepMargin},
    {"-multivb", 0, MultiVb},
    {"-novb", 0, NoVb},
    {"-compresstextures", 0, CompressTextures},
    {"-manualvsync", 0, ManualVsync},
    {"-nodirectinput", 0, NoDirectInput},
};

// Past the cap an argument is not recorded, but the parser still acts on it, since it walks the
// caller's list.
void KeepArgument(const std::string& argument) {
    if (int(Arguments.size()) < kMaxArguments) Arguments.push_back(argument);
}

// "lrplayer://abc/" and "lrplayer:abc" both give abc.
void ReadLaunchArguments(std::string argument) {
    if (!argument.empty() && argument.back() == '/') argument.pop_back();
    const size_t skip = argument.rfind(kLaunchPrefixLong, 0) == 0 ? std::strlen(kLaunchPrefixLong)
                                                                  : std::strlen(kLaunchPrefix);
    // A bare "lrplayer:" is 9 long and gives an empty text, yet hasLaunchArguments is still set.
    RunOptions.launchArguments = argument.size() > skip ? argument.substr(skip) : std::string();
    RunOptions.hasLaunchArguments = true;
}

// Resets only what is listed. GameFilePath, the trace switches and the launch arguments, among
// others, keep their values from before, and -debug relies on that to see a game named earlier.
void ResetParseOptions() {
    RunOptions.overlayDebugFlags = 0;
    Extension_CallsDisabled = false;
    RunOptions.inputRecord = InputRecordMode::Off;
    CodeExecutionOn = true;
    RunOptions.audioOff = false;
    RunOptions.debuggerLink = false;
    AudioDisabled = false;
    RunnerSettings.inAWindow = false;
    Arguments.clear();
}

}  // namespace

const std::vector<std::string>& Runner_Arguments() { return Arguments; }

// Returns the position just after the argument, where the next call continues. Quotes are removed
// and only switch blanks between separator and text, so `"b c"d e` read from 0 gives `b cd` and
// returns 6. An unclosed quote runs to the end of the text.
size_t Runner_NextArgument(size_t position, const std::string& text, std::string* out) {
    out->clear();
    while (position < text.size() && uint8_t(text[position]) <= ' ') ++position;
    bool quoted = false;
    for (; position < text.size(); ++position) {
        const char c = text[position];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // split UTF-8 text.
        if (!quoted && uint8_t(c) <= ' ') break;
        // Characters over the limit are dropped but still passed, so the rest of a long argument
        // does not turn into another one.
        if (int(out->size()) < kMaxArgumentBytes) out->push_back(c);
    }
    return position;
}

void Runner_ParseCommandLine(const std::string& text) {
    std::vector<std::string> arguments;
    std::string argument;
    for (size_t position = 0;;) {
        position = Runner_NextArgument(position, text, &argument);
        // An empty argument alone is no sign of the end: `""` in the middle of the line is kept as
        // an empty value. Trailing blanks give an empty argument at the end of the text, and that
        // stops the loop.
        if (argument.empty() && position >= text.size()) break;
        arguments.push_back(argument);
    }
    Runner_ParseArguments(arguments);
}

void Runner_ParseArguments(const std::vector<std::string>& arguments) {
    ResetParseOptions();
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        KeepArgument(argument);
        if (argument.rfind(kLaunchPrefix, 0) == 0) {
            ReadLaunchArguments(argument);
            continue;
        }
        for (const SwitchRow& row : kSwitches) {
            if (argument != row.name) continue;
            std::string values[2];
            for (int v = 0; v < row.values; ++v) {
                // A value missing at the end of the line reads as empty, as an empty buffer would.
                if (i + 1 < arguments.size()) {
                    // Moving `i` on uses the value up, so it is not looked up as a switch: "-game
                    // -debug" names a game "-debug".
                    values[v] = arguments[++i];
                    KeepArgument(values[v]);
                }
            }
            row.act(values);
            break;
        }
    }
}
