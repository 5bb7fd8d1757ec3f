// runner/command_line.h: the process command line: its arguments, the switches and the options they set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Input recording and playback share one file name: the later switch wins.
enum class InputRecordMode : uint8_t { Off, Record, Playback };

// Options the switches set that have no home module yet, or that several modules read.
struct RunOptionsData {
    int32_t overlayDebugFlags = 0;  // "-debug" 2 (timing bars), "-audiodebug" 0x10
    InputRecordMode inputRecord = InputRecordMode::Off;
    std::string inputRecordFile;
    bool audioOff = false;          // "-noaudio"
    bool networkDebug = false;      // "-networkdebug"
    bool debuggerLink = false;      // "-debug": open the remote debugger link
    std::string debuggerAddress = "127.0.0.1";  // "-debugaddress": where the link listens
    int32_t debuggerPort = 6502;    // "-debugport"
    bool vanillaGraphics = false;   // "-vanillaGFX": the adapter description is not searched
    bool noDirectInput = false;     // "-nodirectinput"
    bool sleepMarginSet = false;    // "-sleepmargin": the options file's "SleepMargin" is not read
    bool vertexBufferMethodSet = false;  // "-multivb", "-novb": "VertexBufferMethod" is not read
    std::string exitGame;           // "-exit": the game to start when this one ends
    std::string directory;          // "-dir": kept, nothing reads it
    std::string profileDumpFile;    // "-profiledump"
    int32_t profileDumpSeconds = 0;
    std::string launchArguments;    // from a "lrplayer:" argument
    bool hasLaunchArguments = false;
};
extern RunOptionsData RunOptions;

// The game data file: "data.win" beside the program, else "-game"; empty while unknown.
extern std::string GameFilePath;

// Every argument read, switches and values alike, in order; emptied at the start of each parse.
// At most kMaxArguments entries are kept; later ones are still acted on.
constexpr int kMaxArguments = 100;
constexpr int kMaxArgumentBytes = 4095;
const std::vector<std::string>& Runner_Arguments();

// Reads the argument that starts at or after `position` into `out` (blanks and control characters
// separate arguments; double quotes group and are dropped) and returns the position after it.
// `out` is empty when only separators were left.
size_t Runner_NextArgument(size_t position, const std::string& text, std::string* out);
// Splits the text into arguments and acts on them as Runner_ParseArguments does.
void Runner_ParseCommandLine(const std::string& text);
// Resets the options a parse starts from, then reads the arguments (the program path may be the
// first); switches match exactly, a switch with a value takes the next argument, anything else is
// ignored but kept in the argument list.
void Runner_ParseArguments(const std::vector<std::string>& arguments);
