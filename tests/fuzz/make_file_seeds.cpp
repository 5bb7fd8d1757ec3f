// tests/fuzz/make_file_seeds.cpp: writes the seeds of the debug-info, font, unzip and "a@b" renaming fuzz
// targets (run: fuzz_make_file_seeds tests/fuzz/corpus).
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/packer/formwriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the characters without a terminating zero, so the seed holds exactly the bytes of the
// text.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A BDF font of the given glyphs, 8 pixels high; each glyph is {code, bitmap rows as hex}.
Bytes BdfFont(const std::vector<std::pair<int, std::vector<std::string>>>& glyphs) {
    // The header is the same for every font: ascent 8 and descent 0 match the 8 by 8 bounding box,
    // so a glyph should have at most 8 rows to stay inside it.
    std::string text =
        "STARTFONT 2.1\nFONT -seed-medium-r-normal--8-60-96-96-c-80-iso10646-1\nSIZE 6 96 96\n"
        "FONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 5\nFONT_ASCENT 8\nFONT_DESCENT 0\nPIXEL_SIZE 8\n"
        "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\n";
    text += "CHARS " + std::to_string(glyphs.size()) + "\n";
    for (const auto& [code, rows] : glyphs) {
        // The BBX height is the number of rows given, and each row is one byte in hex, hence the
        // fixed width of 8. A glyph of six rows gets "BBX 8 6 0 0"; one without rows gets height 0
        // and nothing between BITMAP and ENDCHAR.
        text += "STARTCHAR c" + std::to_string(code) + "\nENCODING " + std::to_string(code) +
                "\nSWIDTH 1000 0\nDWIDTH 8 0\nBBX 8 " + std::to_string(rows.size()) + " 0 0\nBITMAP\n";
        for (const std::string& row : rows) text += row + "\n";
        text += "ENDCHAR\n";
    }
    return Text(text + "ENDFONT\n");
}

// A zip archive of the entries {name, content} written by libzip; empty on failure.
Bytes ZipArchive(const std::filesystem::path& scratch, const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string path = (scratch / "seed.zip").string();
    // Every call uses the same path, and ZIP_EXCL makes zip_open fail on an existing file, so the
    // archive of the previous call or run has to go first.
    std::filesystem::remove(path);
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!archive) return {};
    for (const auto& [name, content] : entries) {
        // The 0 leaves the buffer with the caller: libzip keeps only the pointer and reads the
        // content in zip_close, so entries must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        // A name ending in a slash becomes a folder entry, which takes no content, so its source
        // is freed here. The name must not be empty, since back() needs a last character.
        if (name.back() == '/') {
            zip_source_free(source);
            zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
        } else if (zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // A successful zip_file_add takes over the source; only after a failure does it still
            // belong to this function.
            zip_source_free(source);
        }
    }
    // libzip writes the archive on closing, so the file can be read back only after this succeeds.
    if (zip_close(archive) != 0) return {};
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path corpus = argv[1];
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "fuzz_file_seeds";
    std::filesystem::create_directories(scratch);

    FormDebugInfo lines;
    // One filled table, one absent and one present but empty, so both ways of having no lines
    // occur in the seed.
    lines.lineTables = {std::vector<uint32_t>{0, 1, 8, 2}, std::nullopt, std::vector<uint32_t>{}};
    lines.sources = {std::string("x = 1;\ny = 2;"), std::nullopt};
    lines.instanceTexts = {"obj_a", "obj_b"};
    FormDebugInfo texts;
    texts.instanceTexts = {"obj_only"};

    const std::vector<std::string> rowsA = {"18", "24", "42", "42", "7E", "42", "42", "00"};
    // Six rows against the eight of rowsA, so the two-glyph font mixes glyph heights.
    const std::vector<std::string> rowsG = {"00", "3C", "40", "4E", "42", "3C"};
    struct Seed {
        const char* folder;
        const char* name;
        Bytes bytes;
    };
    // The initialisers run in order, so the two archives can share one scratch file, each being
    // read into memory before the next is made.
    const Seed seeds[] = {
        {"debuginfo", "lines.vxdebug", lines.Build()},
        {"debuginfo", "texts.vxdebug", texts.Build()},
        {"font", "two_glyphs.bdf", BdfFont({{65, rowsA}, {103, rowsG}})},
        {"font", "replacement.bdf", BdfFont({{32, {}}, {0x25AF, {"FF", "81", "81", "81", "81", "FF"}}})},
        {"unzip", "files.zip", ZipArchive(scratch, {{"a.txt", "alpha"}, {"sub/", ""}, {"sub/b.txt", "beta beta beta"}})},
        {"unzip", "empty_entry.zip", ZipArchive(scratch, {{"empty.txt", ""}, {"c\\d.txt", "backslash"}})},
        {"unflatten", "names.txt", Text("a@b.txt\nx@y@z.ini\nplain.txt\n")},
        {"unflatten", "unsafe.txt", Text("..@escape.txt\n@lead.txt\ntrail@\na@@b\n.hidden@x\n")},
    };
    for (const Seed& s : seeds) {
        const std::filesystem::path folder = corpus / s.folder;
        std::filesystem::create_directories(folder);
        std::ofstream out(folder / s.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(s.bytes.data()), std::streamsize(s.bytes.size()));
        // Empty bytes are how ZipArchive reports a failure, so they stop the run just as a failed
        // write does.
        if (!out || s.bytes.empty()) {
            std::fprintf(stderr, "cannot write %s/%s\n", s.folder, s.name);
            return 1;
        }
    }
    std::filesystem::remove_all(scratch);
    return 0;
}
