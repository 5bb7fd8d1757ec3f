// resources/game_header.cpp: reads the header chunk (GEN8, GEN7, GENL) in both passes and keeps what it says.
#include "resources/game_header.h"

#include <cstring>
#include <iterator>
#include <string>

#include "core/frame_timer.h"
#include "core/game_options.h"
#include "core/platform_paths.h"
#include "core/runner_settings.h"
#include "resources/chunk_readers.h"
#include "resources/game_data.h"

namespace {

// Where the room order list starts: everything stored at fixed offsets lies before it.
struct RoomOrderRow {
    uint8_t fromVersion;
    uint32_t offset;
};
constexpr RoomOrderRow kRoomOrderOffsets[] = {
    {14, 128}, {13, 124}, {12, 120}, {11, 112}, {10, 104}, {8, 100}, {0, 36},
};
// Words between the room order list and the game speed, which the runtime does not interpret.
constexpr uint32_t kWordsBeforeGameSpeed = 10;

uint32_t RoomOrderOffset(uint8_t formatVersion) {
    for (const RoomOrderRow& row : kRoomOrderOffsets) {
        if (formatVersion >= row.fromVersion) return row.offset;
    }
    return kRoomOrderOffsets[std::size(kRoomOrderOffsets) - 1].offset;
}

// The header as stored; texts point into the game data (null: none).
struct HeaderFields {
    GameHeaderData data;
    const char* configName = nullptr;
    const char* projectName = nullptr;
};

uint32_t U32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A text field: 0 is none; anything else must be a text inside the container.
bool ReadText(const ChunkView& view, const uint8_t* field, const char** out) {
    const uint32_t offset = U32(field);
    *out = offset ? view.TextAt(offset) : nullptr;
    return offset == 0 || *out != nullptr;
}

// Every field the chunk's format version stores; the reason when the chunk cannot hold them.
const char* ParseHeader(const uint8_t* data, uint32_t size, HeaderFields* out) {
    const ChunkView view = GameData_ChunkView(data, size);
    if (!view.data) return "header chunk outside the game data";
    if (size < 2) return "header chunk too short";
    GameHeaderData& h = out->data;
    h.debugOff = data[0];
    h.formatVersion = data[1];
    const uint32_t roomOrderAt = RoomOrderOffset(h.formatVersion);
    if (size < roomOrderAt + 4) return "header chunk shorter than its format version says";
    if (!ReadText(view, data + 8, &out->configName)) return "configuration name outside the game data";
    h.lastInstanceId = int32_t(U32(data + 12));
    h.lastTileId = int32_t(U32(data + 16));
    h.gameId = int32_t(U32(data + 20));
    // Below version 8 the room order list starts at 36 and covers the offsets of these fields.
    if (h.formatVersion >= 8) {
        if (!ReadText(view, data + 40, &out->projectName)) return "project name outside the game data";
        h.majorVersion = int32_t(U32(data + 44));
        h.windowWidth = int32_t(U32(data + 60));
        h.windowHeight = int32_t(U32(data + 64));
        h.infoFlags = U32(data + 68);
    }
    if (h.formatVersion >= 12) std::memcpy(&h.featureBits, data + 112, 8);
    if (h.formatVersion >= 13) h.steamAppId = int32_t(U32(data + 120));

    h.roomOrderCount = U32(data + roomOrderAt);
    const uint64_t listEnd = uint64_t(roomOrderAt) + 4 + 4 * uint64_t(h.roomOrderCount);
    if (listEnd > size) return "room order list past the header chunk";
    h.roomOrder = data + roomOrderAt + 4;
    if (h.formatVersion >= 14 && h.majorVersion >= 2) {
        const uint64_t speedAt = listEnd + 4 * kWordsBeforeGameSpeed;
        if (speedAt + 4 > size) return "game speed past the header chunk";
        std::memcpy(&h.gameSpeed, data + speedAt, 4);
    }
    return nullptr;
}

uint32_t WindowFlags(uint32_t stored) { return RunnerSettings.inAWindow ? stored & ~kHeaderFlagFullScreen : stored; }

bool Parse(const uint8_t* data, uint32_t size, HeaderFields* out) {
    if (const char* why = ParseHeader(data, size, out)) {
        GameData_Refuse("%s", why);
        return false;
    }
    return true;
}

}  // namespace

bool GameHeader_ReadForHeaderPass(const uint8_t* data, uint32_t size, bool olderTag) {
    HeaderFields fields;
    if (!Parse(data, size, &fields)) return false;
    GameHeader = fields.data;
    GameHeader.infoFlags = WindowFlags(fields.data.infoFlags);
    GameHeader_SetNames(fields.configName, fields.projectName);
    // The save area is named after the project; a name that would lead out of it is not taken.
    if (*GameHeader_ProjectName()) PlatformPaths_SetGameName(GameHeader_ProjectName());
    // Never cleared during the process: "-steam" and launched games set it as well.
    if (GameHeader.infoFlags & kHeaderFlagExternalCallsOff) ExternalCallsOff = true;
    ScriptObjectsEnabled = (GameHeader.infoFlags & kHeaderFlagScriptObjects) != 0;
    SteamAppId = GameHeader.steamAppId;
    LayerMode = GameHeader.majorVersion >= 2;
    NewerBytecodeFormat = GameHeader.formatVersion >= 15;
    // The built-ins registered right after this choose their argument counts by it.
    GameFormatNumber = olderTag ? kGameFormatNumberOlder : kGameFormatNumber;
    return true;
}

bool GEN8_Load(const uint8_t* data, uint32_t size, const uint8_t* /*base*/) {
    HeaderFields fields;
    if (!Parse(data, size, &fields)) return false;
    const GameHeaderData& h = fields.data;
    GameHeader.chunk = data;
    GameHeader.formatVersion = h.formatVersion;
    GameHeader.gameId = h.gameId;
    GameHeader.lastInstanceId = h.lastInstanceId;
    GameHeader.lastTileId = h.lastTileId;
    GameHeader.majorVersion = h.majorVersion;
    LayerMode = h.majorVersion >= 2;
    if (h.formatVersion >= 8) {
        GameHeader.windowWidth = h.windowWidth;
        GameHeader.windowHeight = h.windowHeight;
        GameHeader.infoFlags = WindowFlags(h.infoFlags);
    }
    GameHeader.roomOrder = h.roomOrder;
    GameHeader.roomOrderCount = h.roomOrderCount;
    GameHeader.gameSpeed = h.gameSpeed;
    // Version-2 data paces its frames by the clock's fixed rate; older data by the room speed, with
    // the clock following real time as in a fresh process (a game run after another starts clean).
    GameClock.SetRate(LayerMode ? double(h.gameSpeed) : 0.0);
    return true;
}
