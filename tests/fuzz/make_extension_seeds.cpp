// tests/fuzz/make_extension_seeds.cpp: seed containers of the EXTN fuzz target (fuzz_make_extension_seeds tests/fuzz/corpus).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/packer/formwriter.h"

namespace {

// The same text serves as name and externalName, so these seeds never hold a function whose two
// names differ.
FormExtensionFunction Function(const char* name, uint32_t id, uint32_t returnType, std::vector<uint32_t> types) {
    FormExtensionFunction f;
    f.name = name;
    f.id = id;
    f.returnType = returnType;
    f.externalName = name;
    f.argumentTypes = std::move(types);
    return f;
}

// Two packages (one empty slot between), files with and without init and final names, every
// argument shape, and the reserved name.
FormWriter PackagesGame() {
    FormExtensionFile file;
    file.fileName = "sample.so";
    file.initName = "ext_init";
    file.finalName = "ext_final";
    // The parentheses around 18 and 2 matter: they make eighteen arguments of type 2, where braces
    // would make two arguments, 18 and 2. The init name is also listed as an ordinary function.
    file.functions = {Function("ext_add", 1, 2, {2, 2}), Function("ext_text", 2, 1, {1, 2, 1, 2}),
                      Function("ext_wide", 3, 2, std::vector<uint32_t>(18, 2)), Function("ext_init", 4, 2, {})};
    FormExtensionFile bare;
    bare.fileName = "other.so";
    // Repeats the name ext_add under another id, so a look-up by name meets duplicates.
    bare.functions = {Function("ext_add", 9, 2, {2, 2})};
    FormExtension first;
    first.name = "first";
    first.second = "kept";
    // The empty optional leaves a gap between the two files, as the one in game.extensions does
    // between packages.
    first.files = {file, std::nullopt, bare};
    FormExtension reserved;
    reserved.name = "VexoGames";
    reserved.files = {bare};
    FormWriter game;
    game.extensions = {first, std::nullopt, reserved};
    return game;
}

// The stream is a temporary, closed when the statement ends. It creates no folders, so main makes
// the folder first.
void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_ROOT\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "extension";
    std::filesystem::create_directories(folder);
    Write(folder / "packages.win", PackagesGame().Build());
    // A writer left at its defaults gives a container to which no extension was added.
    Write(folder / "empty.win", FormWriter{}.Build());
    return 0;
}
