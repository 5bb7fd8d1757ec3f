// tools/packer/packgame_main.cpp: packgame MANIFEST OUT [--embed SOURCE] [--audio DIR]: a game's manifest into its
// container; DIR (by default OUT's folder) receives the audio group files and the streamed sounds.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/packer/embed_source.h"
#include "tools/packer/game_manifest.h"

namespace {

// Turns a manifest into a container file, optionally a source file made from the same bytes, and
// the audio files that go beside it. main has the manifest read into a FormWriter and a
// GameManifestAudio and builds the container in memory; its own writing starts only once both have
// succeeded. The helpers report their own failures on stderr and return false, which main turns
// into exit code 1. Files written before such a failure stay on disk.
bool WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    out.close();
    // Tested after the close, so an error while flushing buffered bytes counts as a failed write
    // too.
    if (out) return true;
    std::fprintf(stderr, "packgame: cannot write %s\n", path.c_str());
    return false;
}

bool CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "packgame: cannot read %s\n", from.c_str());
        return false;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return WriteFile(to, bytes.data(), bytes.size());
}

bool WriteAudio(const GameManifestAudio& audio, const std::string& dir) {
    for (size_t g = 1; g < audio.groupData.size(); ++g) {
        // An empty group gets no file, and the later ones keep their numbers: with only group 2
        // filled, just audiogroup2.dat is written.
        if (audio.groupData[g].empty()) continue;
        const std::vector<uint8_t> file = FormAudioGroup_Build(audio.groupData[g]);
        if (!WriteFile(dir + "/audiogroup" + std::to_string(g) + ".dat", file.data(), file.size())) return false;
    }
    for (const GameManifestAudio::Streamed& s : audio.streamed) {
        if (!CopyFile(s.path, dir + "/" + s.name)) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string manifest, out, embed, audioDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--embed" && i + 1 < argc) {
            embed = argv[++i];
        } else if (arg == "--audio" && i + 1 < argc) {
            audioDir = argv[++i];
        } else if (manifest.empty() && arg.rfind("--", 0) != 0) {
            manifest = arg;
        } else if (out.empty() && arg.rfind("--", 0) != 0) {
            out = arg;
        } else {
            // A third plain argument, an unknown option or an option without its value ends here;
            // the emptied manifest leads to the usage text and exit code 2.
            manifest.clear();
            break;
        }
    }
    if (manifest.empty() || out.empty()) {
        std::fprintf(stderr, "usage: packgame MANIFEST OUT [--embed SOURCE] [--audio DIR]\n");
        return 2;
    }
    FormWriter game;
    GameManifestAudio audio;
    std::string why;
    if (!GameManifest_Load(manifest, &game, &why, &audio)) {
        std::fprintf(stderr, "packgame: %s\n", why.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = game.Build();
    if (bytes.empty()) {
        std::fprintf(stderr, "packgame: the container would pass 4 GiB\n");
        return 1;
    }
    if (!WriteFile(out, bytes.data(), bytes.size())) return 1;
    if (!embed.empty()) {
        const std::string source = EmbedSource_Write(bytes, "MinceryGameData", "MinceryGameDataSize");
        if (!WriteFile(embed, source.data(), source.size())) return 1;
    }
    // "build/game.bin" gives "build" and a bare "game.bin" gives ".".
    if (audioDir.empty()) audioDir = out.find('/') == std::string::npos ? "." : out.substr(0, out.find_last_of('/'));
    if (!WriteAudio(audio, audioDir)) return 1;
    return 0;
}
