// sound/mp3_player.cpp: the legacy music player over media command texts.
#include "sound/mp3_player.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/console.h"
#include "core/platform_paths.h"
#include "host/audio/mci_stand_in.h"

namespace {

// Turns music requests into text commands for the media interface and sends them in turn.
// Mp3Player_Play takes a new alias number, then opens, sets up and starts the file under it; the
// volume, status and stop calls reach the file through that same number. Alias and Status are
// shared by the whole player, so a new play moves later commands to the new file. A failed command
// is logged to the console and the sequence carries on.
int32_t Alias = 0;
// Mode hands out a pointer into this buffer, so its text holds only until the next Mode call.
char Status[256];

// The error code; on failure the message gets the system's error text as its last argument.
int32_t Send(const std::string& command, char* reply = nullptr, uint32_t replySize = 0) {
    return Host_MciSendString(command.c_str(), reply, replySize);
}

// The longest format used here, the time format command, has 38 fixed characters; with at most 11
// for the number it stays within the 64 bytes.
std::string Format(const char* format, int32_t alias) {
    char text[64];
    std::snprintf(text, sizeof text, format, alias);
    return text;
}

// The mode word, or "" when the status query failed.
const char* Mode() {
    Status[0] = '\0';
    // The size passed is one less than the buffer, which keeps the last byte free for the
    // terminator written below.
    if (const int32_t error = Send(Format("status MediaFile%d mode", Alias), Status, sizeof Status - 1)) {
        DebugConsole->Output("error getting mp3 status - %s\n", Host_MciErrorText(error));
        Status[0] = '\0';
    }
    Status[sizeof Status - 1] = '\0';
    return Status;
}

}  // namespace

bool Mp3Player_Play(const char* name, bool loop, float volume) {
    if (std::strchr(name, '"')) {
        DebugConsole->Output("error opening mp3 file %s - %s\n", name, "the name holds a double quote");
        return false;
    }
    // A name with a leading slash or backslash is used as it stands; "music.mp3" is looked up in
    // the program folder.
    const std::string path =
        (name[0] == '\\' || name[0] == '/') ? std::string(name) : PlatformPaths_ProgramFolder() + name;
    ++Alias;
    // The quotes keep a path with spaces together as one word of the command.
    int32_t error = Send("open \"" + path + "\" type mpegvideo alias " + Format("MediaFile%d", Alias));
    if (error) DebugConsole->Output("error opening mp3 file %s - %s\n", path.c_str(), Host_MciErrorText(error));
    error = Send(Format("set MediaFile%d time format milliseconds", Alias));
    if (error)
        DebugConsole->Output("error opening set file time format for %s - %s\n", path.c_str(), Host_MciErrorText(error));
    error = Send(Format("set MediaFile%d seek exactly on", Alias));
    if (error)
        DebugConsole->Output("error opening set file seek exactly for %s - %s\n", path.c_str(), Host_MciErrorText(error));
    error = Send(Format(loop ? "play MediaFile%d repeat" : "play MediaFile%d", Alias));
    if (error) DebugConsole->Output("error playing file for %s - %s\n", path.c_str(), Host_MciErrorText(error));
    Mp3Player_SetVolume(volume);
    return true;
}

void Mp3Player_SetVolume(float volume) {
    if (Alias == 0) return;
    // A volume of 0.5 becomes level 500.
    const int32_t level = int32_t(volume * 1000.0f);
    char command[96];
    std::snprintf(command, sizeof command, "setaudio MediaFile%d volume to %d", Alias, level);
    if (const int32_t error = Send(command))
        DebugConsole->Output("error setting mp3 volume to %g(%d) - %s\n", double(volume), level, Host_MciErrorText(error));
}

// A failed status query yields an empty mode, which matches nothing, so it counts as not playing.
bool Mp3Player_IsPlaying() { return strcasecmp(Mode(), "playing") == 0; }

void Mp3Player_Stop() {
    if (Alias == 0) return;
    const char* mode = Mode();
    if (strcasecmp(mode, "playing") != 0 && strcasecmp(mode, "paused") != 0) return;
    if (const int32_t error = Send(Format("seek MediaFile%d to start", Alias)))
        DebugConsole->Output("error stopping mp3 file seeking - %s\n", Host_MciErrorText(error));
    if (const int32_t error = Send(Format("stop MediaFile%d", Alias)))
        DebugConsole->Output("error stopping mp3 - %s\n", Host_MciErrorText(error));
    if (const int32_t error = Send(Format("close MediaFile%d", Alias)))
        DebugConsole->Output("error closing mp3 - %s\n", Host_MciErrorText(error));
    // The next play counts up from 0 again and reuses the name MediaFile1, so the close has to
    // come before this reset.
    Alias = 0;
}

int32_t Mp3Player_Alias() { return Alias; }
