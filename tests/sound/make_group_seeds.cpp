// tests/sound/make_group_seeds.cpp: writes the seeds of the audio group fuzz target (run:
// sound_make_group_seeds tests/sound/corpus, after the Ogg seeds are in corpus/ogg).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/sound/wave_bytes.h"
#include "tools/packer/formwriter.h"

namespace {

// Builds two audio group files in memory and writes them to the audiogroup folder inside the
// corpus folder, which is created if need be. The wave entries are generated here, while the Ogg
// entries are one file read from disk and used twice. A missing Ogg ends the run with 1 before the
// folder is made.
std::vector<uint8_t> MonoWave(int32_t frames) {
    // A mono 16-bit frame takes two bytes, so 300 frames give a 600-byte data chunk.
    return wave_bytes::File({{"fmt ", wave_bytes::Format(1, 1, 22050, 16)}, {"data", std::vector<uint8_t>(size_t(frames) * 2, 0x11)}});
}

std::vector<uint8_t> Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path corpus = argv[1];
    const std::vector<uint8_t> ogg = Read(corpus / "ogg" / "mono.ogg");
    // A file that can't be opened reads as no bytes, so this covers both a missing and an empty
    // file.
    if (ogg.empty()) {
        std::fprintf(stderr, "no %s\n", (corpus / "ogg" / "mono.ogg").c_str());
        return 1;
    }
    const std::filesystem::path folder = corpus / "audiogroup";
    std::filesystem::create_directories(folder);
    const std::pair<const char*, std::vector<uint8_t>> seeds[] = {
        {"waves_and_ogg.dat", FormAudioGroup_Build({MonoWave(300), ogg, ogg})},
        {"waves.dat", FormAudioGroup_Build({MonoWave(10), MonoWave(1)})},
    };
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) return 1;
    }
    return 0;
}
