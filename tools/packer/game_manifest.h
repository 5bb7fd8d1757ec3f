// tools/packer/game_manifest.h: a game's JSON manifest (resources, objects, rooms, sounds) read into a container
// writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/packer/formwriter.h"

// What travels beside the container: the sample data of each audio group above 0 (its
// "audiogroup%d.dat" file; groupData[0] stays empty, group 0's data is in the container) and the files
// streamed from the program's folder, by the name their sound entry gives them.
struct GameManifestAudio {
    struct Streamed {
        std::string name;
        std::string path;  // the manifest's file, where it lies now
    };
    std::vector<std::vector<std::vector<uint8_t>>> groupData;
    std::vector<Streamed> streamed;
};

// Reads the manifest text into `game`; image and font paths are taken relative to `baseDir`. False,
// with `why` naming the file, the line and the resource, when the manifest is malformed or a file
// it names cannot be used. `audio` (may be null) receives the files that go beside the container.
bool GameManifest_Parse(const std::string& text, const std::string& fileName, const std::string& baseDir,
                        FormWriter* game, std::string* why, GameManifestAudio* audio = nullptr);

// The same for a manifest file; paths are relative to the file's folder.
bool GameManifest_Load(const std::string& path, FormWriter* game, std::string* why,
                       GameManifestAudio* audio = nullptr);
