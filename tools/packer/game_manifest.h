// tools/packer/game_manifest.h: a game's JSON manifest (resources, objects, rooms) read into a container writer.
#pragma once

#include <string>

#include "tools/packer/formwriter.h"

// Reads the manifest text into `game`; image and font paths are taken relative to `baseDir`. False,
// with `why` naming the file, the line and the resource, when the manifest is malformed or a file
// it names cannot be used.
bool GameManifest_Parse(const std::string& text, const std::string& fileName, const std::string& baseDir,
                        FormWriter* game, std::string* why);

// The same for a manifest file; paths are relative to the file's folder.
bool GameManifest_Load(const std::string& path, FormWriter* game, std::string* why);
