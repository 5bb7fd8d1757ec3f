// tools/packer/packgame_main.cpp: packgame MANIFEST OUT [--embed SOURCE]: a game's manifest into its container.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/packer/embed_source.h"
#include "tools/packer/game_manifest.h"

namespace {

bool WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    out.close();
    if (out) return true;
    std::fprintf(stderr, "packgame: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string manifest, out, embed;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--embed" && i + 1 < argc) {
            embed = argv[++i];
        } else if (manifest.empty() && arg.rfind("--", 0) != 0) {
            manifest = arg;
        } else if (out.empty() && arg.rfind("--", 0) != 0) {
            out = arg;
        } else {
            manifest.clear();
            break;
        }
    }
    if (manifest.empty() || out.empty()) {
        std::fprintf(stderr, "usage: packgame MANIFEST OUT [--embed SOURCE]\n");
        return 2;
    }
    FormWriter game;
    std::string why;
    if (!GameManifest_Load(manifest, &game, &why)) {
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
    return 0;
}
