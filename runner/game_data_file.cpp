// runner/game_data_file.cpp: finding the game data (embedded or a file), the files beside it, and the release at shutdown.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/compiled_code.h"
#include "core/console.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/pending_room.h"
#include "core/platform_paths.h"
#include "core/runner_settings.h"
#include "core/stack_trace.h"
#include "graphics/window_state.h"
#include "host/system/system_file.h"
#include "library/ini_file.h"
#include "library/save_area.h"
#include "resources/chunk_readers.h"
#include "resources/debug_info.h"
#include "resources/game_data.h"
#include "resources/game_options.h"
#include "runner/dialogs.h"
#include "runner/game_loader.h"
#include "runner/main_window.h"
#include "runner/shell_services.h"
#include "runner/startup.h"
#include "vm/vm_exec.h"

namespace {

constexpr const char* kWadTag = "WAD file";

std::string FileName;
std::string FirstFileName;
bool FirstFileNameSet = false;
std::string WorkingDirectory;
bool WorkingDirectorySet = false;
std::string OptionsPath;
std::string DebugInfoPath;

CompiledCodeDescriptor* Descriptor = nullptr;  // memory manager; from RunnerLoadGame to FreeGameData
CIniFile* OptionsFile = nullptr;

// The block of the run. Readers rewrite words of it in place, so embedded game data is copied once
// into writable memory (and the copy serves every later run); a file is read anew for each run and
// the previous run's block freed then, when nothing of that run is left to point into it.
uint8_t* Block = nullptr;
uint32_t BlockSize = 0;
const uint8_t* CopiedFrom = nullptr;  // the embedded data Block copies, null for a file's block

void ReleaseBlock() {
    MemoryManager_Free(Block);
    Block = nullptr;
    BlockSize = 0;
    CopiedFrom = nullptr;
}

void TakeBlock(uint8_t* block, uint32_t size, const uint8_t* copiedFrom) {
    ReleaseBlock();
    Block = block;
    BlockSize = size;
    CopiedFrom = copiedFrom;
}

uint8_t* AllocBlock(size_t size) {
    MemoryManager_BeginTag(kWadTag);
    auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(size ? size : 1, kWadTag, __LINE__, false));
    MemoryManager_EndTag();
    return block;
}

// Sizes are said and kept as 32-bit signed numbers; a larger file is no game data of ours.
constexpr uint64_t kMaxGameFileBytes = kSystemFileMaxBytes;
// The chunk headers are read through a window of this size before anything else: a file that only
// starts like a container is refused at its first bad header, and its size is never allocated.
constexpr size_t kHeaderWindow = size_t(1) << 16;

uint32_t U32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24; }

// Walks the chunk headers of a file of `length` bytes whose FORM header has been checked: the reason
// when one is malformed, its chunk ends past the file or it cannot be read (*readable false).
const char* WalkChunkHeaders(int fd, uint64_t length, bool* readable) {
    std::vector<uint8_t> window(kHeaderWindow);
    uint64_t windowStart = 0, windowSize = 0;
    for (uint64_t at = 8; at < length;) {
        if (length - at < 8) return "a chunk header past the end of the file";
        if (at < windowStart || at + 8 > windowStart + windowSize) {
            windowSize = std::min<uint64_t>(kHeaderWindow, length - at);
            windowStart = at;
            if (!System_ReadAt(fd, window.data(), size_t(windowSize), at)) {
                *readable = false;
                return nullptr;
            }
        }
        const uint8_t* header = window.data() + (at - windowStart);
        if (!GameData_IsWellFormedTag(header)) return "malformed chunk tag";
        if (U32(header + 4) > length - at - 8) return "a chunk past the end of the file";
        at += 8 + uint64_t(U32(header + 4));
    }
    return nullptr;
}

// The game file in a new memory-manager block, or null with *why set when the file is there but
// refused (null why: it could not be opened or read). Only a regular file is opened, so a pipe or a
// device never blocks the start; its FORM header and chunk headers are checked before it is read.
uint8_t* ReadGameFile(const std::string& path, uint32_t* size, const char** why) {
    uint64_t length = 0;
    const int fd = System_OpenRegularFile(path.c_str(), &length, why);
    if (fd < 0) return nullptr;
    uint8_t head[8];
    bool readable = true;
    uint8_t* block = nullptr;
    if (length > kMaxGameFileBytes) {
        *why = "larger than 2 GiB";
    } else if (length < 8 || !System_ReadAt(fd, head, 8, 0) || std::memcmp(head, "FORM", 4) != 0) {
        *why = "not a FORM container";
    } else if (uint64_t(U32(head + 4)) + 8 != length) {
        *why = "its FORM size does not match the file";
    } else if (!(*why = WalkChunkHeaders(fd, length, &readable)) && readable) {
        block = AllocBlock(size_t(length));
        if (System_ReadAt(fd, block, size_t(length), 0)) {
            *size = uint32_t(length);
        } else {
            MemoryManager_Free(block);
            block = nullptr;
        }
    }
    close(fd);
    return block;
}

// Why the game cannot start reaches standard error as well as the box: a player who started it from
// a terminal reads it there. In headless runs the message box shows nothing and prints the text there
// itself.
void TellPlayer(const std::string& message) {
    if (RunnerHeadless) {
        Platform_ShowMessageBox(message.c_str());
        return;
    }
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    Dialog_Message(Window_BoxCaption(), message.c_str());
}

// Without game data there is nothing to run: the process ends, or a launched game ends.
void EndForMissingGame() {
    if (LaunchedGameMode) {
        Game_RequestEnd();
        return;
    }
    std::exit(1);
}

// The folder of the game file with its final separator: the last "/", or only when there is none
// the last "\"; a separator that is the path's first character gives no folder.
std::string DirectoryOf(const std::string& path) {
    size_t separator = path.find_last_of('/');
    if (separator == std::string::npos) separator = path.find_last_of('\\');
    if (separator == std::string::npos || separator == 0) return "";
    return path.substr(0, separator + 1);
}

void SetWorkingDirectory(const std::string& path) {
    if (WorkingDirectorySet) return;
    WorkingDirectorySet = true;
    WorkingDirectory = DirectoryOf(path);
    if (WorkingDirectory.empty()) return;
    const std::string hashes(73, '#');
    DebugConsole->Output("%s\n", hashes.c_str());
    DebugConsole->Output("####!!!!$$$$$$ pwd - %s\n", WorkingDirectory.c_str());
    DebugConsole->Output("%s\n", hashes.c_str());
}

// "options.ini" beside the game file; none for a path without a separator.
std::string OptionsFileFor(const std::string& path) {
    size_t separator = path.find_last_of('/');
    if (separator == std::string::npos) separator = path.find_last_of('\\');
    if (separator == std::string::npos) return "";
    return path.substr(0, separator) + "/options.ini";
}

// The game file's name with ".vxdebug" for its extension. Only a "." of the file's own name starts
// the extension: a program file has none, and a dot in a folder name is not one.
std::string DebugInfoFileFor(const std::string& path) {
    const size_t separator = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
    return (hasExtension ? path.substr(0, dot) : path) + ".vxdebug";
}

void ApplyOptionsFile(const std::string& path) {
    OptionsPath = path;
    if (path.empty()) return;
    StartupConsole->Output("Checking if INIFile exists at %s\n", path.c_str());
    // A game launched by another keeps the launching game's options file.
    if (!(LaunchedGameMode && OptionsFile) && PlatformPaths_FileExists(path)) {
        StartupConsole->Output("INIFile %s Exists, loading....\n", path.c_str());
        delete OptionsFile;
        OptionsFile = new CIniFile(path.c_str(), true);
    }
    if (!OptionsFile) return;
    // The shell's virtual buttons are read from this file by IO_Init, which comes later and makes
    // their slots; the file and sound modules' hooks here are empty.
    Runner_ReadIniOptions(OptionsFile);
    Options_ApplyDefaultSection(OptionsFile);
}

void ReadDebugInfoFile(const std::string& path) {
    DebugInfoPath = path;
    if (!PlatformPaths_FileExists(path)) return;
    size_t size = 0;
    if (uint8_t* block = LoadSave_ReadWholeFile(path.c_str(), &size)) DebugInfo_Load(block, uint32_t(size));
}

// The path of the named game file: in the program folder when it is there, else in the save area.
std::string ResolveGameFile(const std::string& name) {
    const std::string inProgramFolder = PlatformPaths_InProgramFolder(name);
    return PlatformPaths_FileExists(inProgramFolder) ? inProgramFolder : PlatformPaths_InSaveArea(name);
}

void FreeDescriptor() {
    if (ActiveCompiledCode == Descriptor) ActiveCompiledCode = nullptr;
    StackTraceChain = &StackTraceHead;
    MemoryManager_Free(Descriptor);
    Descriptor = nullptr;
}

}  // namespace

void GameData_SetFileName(const char* name) { FileName = name ? name : ""; }
const char* GameData_FileName() { return FileName.c_str(); }
const char* GameData_FirstFileName() { return FirstFileName.c_str(); }
const char* GameData_WorkingDirectory() { return WorkingDirectory.c_str(); }
const char* GameData_OptionsFilePath() { return OptionsPath.c_str(); }
const CIniFile* GameData_OptionsFile() { return OptionsFile; }
const char* GameData_DebugInfoFilePath() { return DebugInfoPath.c_str(); }

bool RunnerLoadGame() {
    StartupConsole->Output("RunnerLoadGame: %s\n", FileName.c_str());
    GameData_SetBlock(nullptr, 0);

    FreeDescriptor();
    Descriptor = static_cast<CompiledCodeDescriptor*>(
        MemoryManager_Alloc(sizeof(CompiledCodeDescriptor), "Code_Main", __LINE__, true));
    // The code objects take the entry count from it, the reports the head its units link to.
    if (CompiledCodeInitRoutine) {
        CompiledCodeInitRoutine(Descriptor);
        ActiveCompiledCode = Descriptor;
        if (Descriptor->stackTraceHead) StackTraceChain = Descriptor->stackTraceHead;
    }
    // Without compiled code the game's code is the bytecode of its CODE chunk.
    CompiledCodeMode = CompiledCodeInitRoutine != nullptr;
    const bool embedded = Descriptor->gameData != nullptr;

    std::string path;
    if (embedded) {
        path = Platform_GetExecutablePath();
    } else if (!FileName.empty()) {
        path = ResolveGameFile(FileName);
        StartupConsole->Output("RunnerLoadGame() - %s\n", path.c_str());
    } else {
        std::string chosen;
        if (RunnerHeadless || !Runner_ChooseGameFile(&chosen)) {
            TellPlayer("Unable to find game!!: ");
            EndForMissingGame();
            return false;
        }
        path = ResolveGameFile(chosen);
    }
    FileName = path;
    SetWorkingDirectory(path);
    StartupConsole->Output("VXQ Game launching. Game file: %s\n", path.c_str());
    ApplyOptionsFile(OptionsFileFor(path));
    LoadSave_OnOptionsLoaded();
    ReadDebugInfoFile(DebugInfoFileFor(path));

    StartupConsole->Output("Reading File %s\n", path.c_str());
    if (embedded) {
        const uint32_t size = Descriptor->gameDataSize > 0 ? uint32_t(Descriptor->gameDataSize) : 0;
        if (Block == nullptr || CopiedFrom != Descriptor->gameData || BlockSize != size) {
            uint8_t* copy = AllocBlock(size);
            std::memcpy(copy, Descriptor->gameData, size);
            TakeBlock(copy, size, Descriptor->gameData);
        }
    } else {
        ReleaseBlock();
        uint32_t size = 0;
        const char* why = nullptr;
        if (uint8_t* block = ReadGameFile(path, &size, &why)) {
            TakeBlock(block, size, nullptr);
            StartupConsole->Output("Loaded File %s(%d)\n", path.c_str(), int32_t(size));
        } else {
            OutputConsole->Output("FAILED to load File %s\n", path.c_str());
        }
        if (why) {
            if (!FirstFileNameSet) {
                FirstFileNameSet = true;
                FirstFileName = FileName;
            }
            const std::string message = "Game file refused (" + std::string(why) + "): " + FileName;
            TellPlayer(message);
            EndForMissingGame();
            return false;
        }
    }

    if (!FirstFileNameSet) {
        FirstFileNameSet = true;
        FirstFileName = FileName;
    }
    if (!Block) {
        const std::string message = "Unable to find game!!: " + FileName;
        TellPlayer(message);
        EndForMissingGame();
        return false;
    }
    if (BlockSize >= 4 && (std::memcmp(Block, "FORM", 4) == 0 || std::memcmp(Block, "MROF", 4) == 0)) {
        // The shell's hook for this moment is empty on this platform.
        StartupConsole->Output("IFF wad found\n");
    }
    GameData_SetBlock(Block, BlockSize);
    return false;
}

void FreeGameData() {
    Path_ResetTable();
    TimeLine_Free();
    GameData_SetBlock(nullptr, 0);
    GameData.textureEntries = nullptr;
    GameData.stringEntries = nullptr;
    GameData.stringCount = 0;
    VM_ReleaseConstantStrings();
    GameData.codeEntries = nullptr;
    GameData.variables = nullptr;
    GameData.variablesSize = 0;
    GameHeader.chunk = nullptr;
    GameHeader.roomOrder = nullptr;
    GameHeader.roomOrderCount = 0;
    FreeDescriptor();
    DebugInfo_Free();
}
