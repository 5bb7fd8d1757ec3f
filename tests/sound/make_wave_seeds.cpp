// tests/sound/make_wave_seeds.cpp: writes the seeds of fuzz_wave (run: sound_make_wave_seeds tests/sound/corpus).
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/sound/wave_bytes.h"

// Builds four small wave files in memory and writes them to the wave folder under the given corpus
// folder. They share the same sample bytes and differ in format and chunk layout, so each leads a
// reader down another path.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    using namespace wave_bytes;
    // Twelve bytes divide evenly in each format used: six frames of mono 16-bit or stereo 8-bit,
    // three of stereo 16-bit.
    const std::vector<uint8_t> frames = {0, 16, 0, 32, 0, 48, 0, 64, 128, 255, 1, 2};
    struct Seed {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The three-byte LIST body is odd, so File pads it, and two extra bytes lengthen that fmt body
    // from 16 to 18.
    const Seed seeds[] = {
        {"mono16.wav", File({{"fmt ", Format(1, 1, 22050, 16)}, {"data", frames}})},
        {"stereo8.wav", File({{"fmt ", Format(1, 2, 8000, 8)}, {"data", frames}})},
        {"fmt18_list.wav", File({{"LIST", {1, 2, 3}}, {"fmt ", Format(1, 2, 44100, 16, 2)}, {"data", frames}})},
        {"data_first.wav", File({{"data", frames}, {"fmt ", Format(1, 1, 22050, 16)}})},
    };
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "wave";
    std::filesystem::create_directories(folder);
    for (const Seed& seed : seeds) {
        std::ofstream out(folder / seed.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.bytes.data()), std::streamsize(seed.bytes.size()));
    }
    return 0;
}
