// sound/cd_builtins.cpp: audio CD control through media command texts. A failed command leaves its
// reply empty, so every query then reads 0 or false.
#include "sound/cd_builtins.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/argument_fetch.h"
#include "core/rvalue.h"
#include "host/audio/mci_stand_in.h"

namespace {

// Builds short media-control command texts, sends them to the host and reads the answers as text,
// a number or a yes/no. The CD functions share one reply buffer that the next command overwrites,
// so an answer must be used or copied first. Queries open the device and check for a disc; those
// that switch the time format to milliseconds put tmsf (track:minute:second:frame) back
// afterwards. The routines at the end fetch script arguments and return answers as reals.
constexpr uint32_t kReplyBytes = 20;
char Reply[kReplyBytes + 1];

// The reply text, valid until the next command.
const char* Send(const char* command) {
    Host_MciSendString(command, Reply, kReplyBytes);
    // The host is told 20 bytes and the array has 21, so this byte ends the text even if the host
    // fills the buffer.
    Reply[kReplyBytes] = '\0';
    return Reply;
}

bool ReplyIs(const char* command, const char* expected) { return std::strcmp(Send(command), expected) == 0; }

int32_t SendForInt(const char* command) { return std::atoi(Send(command)); }

}  // namespace

bool CD_Present() {
    Send("open cdaudio");
    return ReplyIs("status cdaudio media present", "true");
}

int32_t CD_TrackCount() {
    Send("open cdaudio");
    return CD_Present() ? SendForInt("status cdaudio number of tracks") : 0;
}

namespace {

// "playing", "paused", "stopped", or "" without a CD.
const char* Mode() {
    Send("open cdaudio");
    if (!CD_Present()) return "";
    return Send("status cdaudio mode");
}

}  // namespace

bool CD_Playing() { return std::strcmp(Mode(), "playing") == 0; }

bool CD_Paused() {
    // A stopped disc counts as paused too; without a disc the mode is "", which matches neither
    // word.
    const char* mode = Mode();
    return std::strcmp(mode, "paused") == 0 || std::strcmp(mode, "stopped") == 0;
}

int32_t CD_Track() {
    Send("open cdaudio");
    Send("set cdaudio time format tmsf wait");
    if (!CD_Present()) return 0;
    // In tmsf the first two characters are the track: "07:01:30:12" gives 7. The zeroed third byte
    // ends the text, and strnlen keeps the copy inside a shorter or empty reply.
    char track[3] = {};
    const char* position = Send("status cdaudio position");
    std::memcpy(track, position, strnlen(position, 2));
    return std::atoi(track);
}

int32_t CD_Length() {
    Send("open cdaudio");
    Send("set cdaudio time format ms wait");
    const int32_t length = CD_Present() ? SendForInt("status cdaudio length wait") : 0;
    // Restored even without a disc, because the format was changed before the check.
    Send("set cdaudio time format tmsf wait");
    return length;
}

int32_t CD_TrackLength(int32_t track) {
    Send("open cdaudio");
    // Without a disc the count is 0, so every track number is refused here, before the time format
    // changes.
    if (track < 1 || track > CD_TrackCount()) return 0;
    Send("set cdaudio time format milliseconds wait");
    int32_t length = 0;
    if (CD_Present()) {
        char command[64];
        std::snprintf(command, sizeof command, "status cdaudio length track %d", track);
        length = SendForInt(command);
    }
    Send("set cdaudio time format tmsf wait");
    return length;
}

int32_t CD_Position() {
    Send("open cdaudio");
    Send("set cdaudio time format milliseconds wait");
    const int32_t position = CD_Present() ? SendForInt("status cdaudio position") : 0;
    Send("set cdaudio time format tmsf wait");
    return position;
}

int32_t CD_TrackPosition() {
    Send("open cdaudio");
    Send("set cdaudio time format tmsf wait");
    if (!CD_Present()) return 0;
    // "tt:mm:ss:ff"
    int track = 0, minutes = 0, seconds = 0;
    // Frames are dropped: "03:01:30:12" gives (60 + 30) * 1000 = 90000 ms. Fewer than three
    // numbers give 0.
    if (std::sscanf(Send("status cdaudio position"), "%d:%d:%d", &track, &minutes, &seconds) < 3) return 0;
    return (minutes * 60 + seconds) * 1000;
}

void CD_Play(int32_t first, int32_t last) {
    if (!CD_Present()) return;
    Send("set cdaudio time format tmsf wait");
    if (last < first) return;
    if (first < 1) first = 1;
    char command[64];
    // A bare number in tmsf means the start of that track, so tracks 2 to 4 of ten are sent as
    // "from 2 to 5". From the final track on there is no later start to name, and the disc plays
    // to its end.
    if (last < CD_TrackCount())
        std::snprintf(command, sizeof command, "play cdaudio from %d to %d", first, last + 1);
    else
        std::snprintf(command, sizeof command, "play cdaudio from %d", first);
    Send(command);
}

void CD_Stop() {
    if (CD_Present()) Send("stop cdaudio");
}

void CD_Pause() {
    if (CD_Present()) Send("pause cdaudio");
}

void CD_Resume() {
    if (CD_Present()) Send("play cdaudio");
}

void CD_SetPosition(int32_t milliseconds) {
    if (!CD_Present()) return;
    Send("set cdaudio time format milliseconds wait");
    char command[64];
    // A playing disc carries on from the new place; otherwise seek moves there without starting
    // it. CD_Playing overwrites Reply here, but not this local buffer.
    std::snprintf(command, sizeof command, CD_Playing() ? "play cdaudio from %d" : "seek cdaudio to %d", milliseconds);
    Send(command);
    Send("set cdaudio time format tmsf");
}

void CD_SetTrackPosition(int32_t milliseconds) {
    if (!CD_Present()) return;
    const int32_t track = CD_Track();
    if (track <= 0) return;
    char position[48];
    // Parts of a second are dropped: 95500 ms on track 3 gives "3:1:35".
    std::snprintf(position, sizeof position, "%d:%d:%d", track, milliseconds / 60000, milliseconds % 60000 / 1000);
    Send("set cdaudio time format tmsf wait");
    char command[80];
    std::snprintf(command, sizeof command, "%s%s", CD_Playing() ? "play cdaudio from " : "seek cdaudio to ", position);
    Send(command);
    Send("set cdaudio time format tmsf");
}

#define CD_QUERY(routine, expression) \
    void routine(RValue* result, CInstance*, CInstance*, int, RValue* args) { \
        (void)args;                                                            \
        RValue_AssignReal(result, double(expression));                         \
    }
#define CD_COMMAND(routine, statement) \
    void routine(RValue*, CInstance*, CInstance*, int, RValue* args) { \
        (void)args;                                                   \
        statement;                                                    \
    }

// The extra parentheses make the two sends one macro argument, run in order: close, then open.
CD_COMMAND(F_CdInit, (Send("close cdaudio"), Send("open cdaudio")))
CD_QUERY(F_CdPresent, CD_Present() ? 1 : 0)
CD_QUERY(F_CdNumber, CD_TrackCount())
CD_QUERY(F_CdPlaying, CD_Playing() ? 1 : 0)
CD_QUERY(F_CdPaused, CD_Paused() ? 1 : 0)
CD_QUERY(F_CdTrack, CD_Track())
CD_QUERY(F_CdLength, CD_Length())
CD_QUERY(F_CdTrackLength, CD_TrackLength(Argument_GetInt32(args, 0)))
CD_QUERY(F_CdPosition, CD_Position())
CD_QUERY(F_CdTrackPosition, CD_TrackPosition())
CD_COMMAND(F_CdPlay, CD_Play(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1)))
CD_COMMAND(F_CdStop, CD_Stop())
CD_COMMAND(F_CdPause, CD_Pause())
CD_COMMAND(F_CdResume, CD_Resume())
CD_COMMAND(F_CdSetPosition, CD_SetPosition(Argument_GetInt32(args, 0)))
CD_COMMAND(F_CdSetTrackPosition, CD_SetTrackPosition(Argument_GetInt32(args, 0)))
CD_COMMAND(F_CdOpenDoor, (Send("open cdaudio"), Send("set cdaudio door open")))
CD_COMMAND(F_CdCloseDoor, (Send("open cdaudio"), Send("set cdaudio door closed")))

void F_MciCommand(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Zeroed and one byte longer than the host is told, so the text stays terminated.
    char reply[256] = {};
    Host_MciSendString(Argument_GetString(args, 0), reply, 255);
    RValue_SetString(result, reply);
}
