// tests/fuzz/make_saved_game_seeds.cpp: seeds of the saved-game fuzz target, the scene's state as saved (fuzz_make_saved_game_seeds tests/fuzz/corpus).
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/fixtures/saved_game_scene.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path folder = fs::path(argv[1]) / "saved_game";
    fs::create_directories(folder);
    // The snapshot is taken from the started scene, so a refused start has to end the run here,
    // before scene.bin is opened; a seed from an earlier run then keeps its content.
    if (!saved_game_scene::Start(2)) {
        std::fprintf(stderr, "the scene's game data was refused\n");
        return 1;
    }
    const std::vector<uint8_t> state = saved_game_scene::Snapshot();
    std::ofstream out(folder / "scene.bin", std::ios::binary);
    // The snapshot is written as it is, with no header or length added, so the seed's size is the
    // state's size.
    out.write(reinterpret_cast<const char*>(state.data()), std::streamsize(state.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write the seeds\n");
        return 1;
    }
    return 0;
}
