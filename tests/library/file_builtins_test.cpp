// tests/library/file_builtins_test.cpp: text, binary, older and CSV files and the file-system built-ins in a temporary save area.
#include "library/file_builtins.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/archive_hooks.h"
#include "library/buffers/buffer_builtins.h"
#include "library/csv.h"
#include "library/ds/ds_grid.h"
#include "library/ds/ds_tables.h"
#include "library/file_stream.h"
#include "room/archive_unzip.h"
#include "tests/core/builtin_call.h"
#include "tests/library/temp_root.h"

namespace {

namespace fs = std::filesystem;
using builtin_test::Real;
using builtin_test::Text;

class FileBuiltins : public TempRoot {
protected:
    // The temporary folders come first, then the built-in table is emptied and filled again, so
    // each test starts from the same registrations.
    void SetUp() override {
        TempRoot::SetUp();
        Builtin_FreeAll();
        FileModule_Register();
        Buffer_RegisterBuiltins();
        // The archive hook is a global function pointer. This one forwards to the real extractor,
        // with null and zeros for its remaining arguments, and TearDown puts the default hooks
        // back.
        Archive_Hooks.unzip = [](const char* archive, const char* folder) {
            return Archive_Unzip(archive, folder, nullptr, 0, 0);
        };
    }
    void TearDown() override {
        Archive_Hooks = ArchiveHooks{};
        FileModule_Shutdown();
        // Frees the grids that load_csv made, since the tests keep only their ids and do not
        // destroy them.
        Ds_FreeAll();
        Builtin_FreeAll();
        TempRoot::TearDown();
    }
    // Texts given as arguments are freed after the call.
    static RValue CallWith(const char* name, std::vector<RValue> args) {
        RValue r = builtin_test::Call(name, args);
        // The arguments arrive by value and are released here once, so callers can build texts
        // inline. A value must not be reused after it was passed. The result belongs to the
        // caller.
        for (RValue& a : args) RValue_FreeIfNeeded(&a);
        return r;
    }
    static double Num(const char* name, std::vector<RValue> args = {}) {
        RValue r = CallWith(name, std::move(args));
        // -999 stands for a result that is not a number, which keeps undefined apart from 0 and
        // -1, both of which are real answers of these built-ins.
        const double d = r.Kind() == kKindNumber ? r.real : -999;
        RValue_FreeIfNeeded(&r);
        return d;
    }
    static std::string Str(const char* name, std::vector<RValue> args = {}) {
        RValue r = CallWith(name, std::move(args));
        // The marker keeps a result of another kind apart from an empty string, which several
        // tests expect.
        std::string text = "<not a string>";
        if (r.Kind() == kKindString) text = RValue_StringText(&r) ? RValue_StringText(&r) : "";
        RValue_FreeIfNeeded(&r);
        return text;
    }
    static std::string ReadFile(const std::string& path) {
        // Binary mode keeps CR LF pairs as they are on disk. A missing file reads as an empty
        // string, so existence needs its own check.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A zip of (name, bytes) entries at the path.
    static void MakeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
        fs::create_directories(fs::path(path).parent_path());
        int error = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        // ASSERT macros return from the enclosing function, which is why this helper is void. A
        // failure here ends the helper, not the calling test.
        ASSERT_NE(z, nullptr);
        for (const auto& [name, data] : entries) {
            // The last argument 0 tells libzip neither to free nor to own the bytes. They are read
            // when zip_close writes the archive, so the entries must stay alive until then.
            zip_source_t* source = zip_source_buffer(z, data.data(), data.size(), 0);
            zip_file_add(z, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        }
        ASSERT_EQ(zip_close(z), 0);
    }
    // Renders a grid row by row, with "|" between cells and a line feed after each row. A cell
    // that holds no string shows as "#", so an unfilled cell differs from an empty text.
    std::string GridText(int32_t id) const {
        CDS_Grid* grid = DsGrids.Get(id);
        if (!grid) return "<none>";
        std::string out;
        for (int32_t y = 0; y < grid->height; ++y) {
            for (int32_t x = 0; x < grid->width; ++x) {
                const RValue* cell = grid->Cell(x, y);
                out += x ? "|" : "";
                out += cell->Kind() == kKindString ? RValue_StringText(cell) : "#";
            }
            out += "\n";
        }
        return out;
    }
};

TEST_F(FileBuiltins, TextFilesRoundTripThroughTheSaveArea) {
    const double w = Num("file_text_open_write", {Text("notes/a.txt")});
    // Handles count from 1 and a failed open gives -1. The test stops here on failure because
    // everything after it needs the handle.
    ASSERT_GE(w, 1);
    CallWith("file_text_write_string", {Real(w), Text("a")});
    CallWith("file_text_writeln", {Real(w)});
    CallWith("file_text_write_real", {Real(w), Real(1.5)});
    CallWith("file_text_close", {Real(w)});
    // Writing a line end gives CR LF, and writing a real adds a space after the number.
    EXPECT_EQ(ReadFile(Save() + "notes/a.txt"), "a\r\n1.5 ");

    const double r = Num("file_text_open_read", {Text("notes/a.txt")});
    ASSERT_GE(r, 1);
    // Reading a string stops in front of the line end without consuming it. That is why eoln is
    // true next, and why readln then returns just the CR LF.
    EXPECT_EQ(Str("file_text_read_string", {Real(r)}), "a");
    EXPECT_EQ(Num("file_text_eoln", {Real(r)}), 1);
    EXPECT_EQ(Str("file_text_readln", {Real(r)}), "\r\n");
    EXPECT_EQ(Num("file_text_read_real", {Real(r)}), 1.5);
    // The real consumed "1.5" and left its trailing space, which readln returns as the rest of the
    // last line. After that the file is at its end and a further readln gives an empty string.
    EXPECT_EQ(Str("file_text_readln", {Real(r)}), " ");
    EXPECT_EQ(Num("file_text_eof", {Real(r)}), 1);
    EXPECT_EQ(Str("file_text_readln", {Real(r)}), "");
    CallWith("file_text_close", {Real(r)});

    const double a = Num("file_text_open_append", {Text("notes/a.txt")});
    CallWith("file_text_write_string", {Real(a), Text("x\ny")});
    CallWith("file_text_close", {Real(a)});
    // Appending continues right after the trailing space, and the bare line feed inside the string
    // becomes CR LF on disk.
    EXPECT_EQ(ReadFile(Save() + "notes/a.txt"), "a\r\n1.5 x\r\ny");
    EXPECT_EQ(TakeFatal(), "");
}

TEST_F(FileBuiltins, TextReadsSkipAByteOrderMarkAndFallBackToTheBundle) {
    // The literal is split because a, b and c are hex digits: written together, they would be
    // taken into the \xBF escape.
    WriteText(Bundle + "shipped.txt", "\xEF\xBB\xBF" "abc");
    const double r = Num("file_text_open_read", {Text("shipped.txt")});
    EXPECT_EQ(Str("file_text_read_string", {Real(r)}), "abc");
    EXPECT_EQ(Num("file_text_open_read", {Text("absent.txt")}), -1);
    const double s = Num("file_text_open_from_string", {Text("1 2")});
    EXPECT_EQ(Num("file_text_read_real", {Real(s)}), 1);
    // The second read skips the space that the first one left behind.
    EXPECT_EQ(Num("file_text_read_real", {Real(s)}), 2);
}

TEST_F(FileBuiltins, BinaryFilesRoundTripAndSlotsRunOut) {
    const double w = Num("file_bin_open", {Text("data.bin"), Real(1)});
    // Values beyond 255 keep their low byte, so offset 257 holds 257 - 256 = 1, which the read
    // below expects.
    for (int i = 0; i < 300; ++i) CallWith("file_bin_write_byte", {Real(w), Real(i)});
    EXPECT_EQ(Num("file_bin_size", {Real(w)}), 300);
    // Written bytes are held back until the file is closed. The size built-in already counts them,
    // but nothing is on disk yet.
    EXPECT_FALSE(fs::exists(Save() + "data.bin"));
    CallWith("file_bin_close", {Real(w)});
    ASSERT_EQ(fs::file_size(Save() + "data.bin"), 300u);

    const double r = Num("file_bin_open", {Text("data.bin"), Real(0)});
    CallWith("file_bin_seek", {Real(r), Real(257)});
    EXPECT_EQ(Num("file_bin_read_byte", {Real(r)}), 1);
    EXPECT_EQ(Num("file_bin_position", {Real(r)}), 258);
    CallWith("file_bin_close", {Real(r)});
    EXPECT_EQ(Num("file_bin_open", {Text("absent.bin"), Real(0)}), -1);

    std::vector<double> slots;
    // Both earlier files were closed, so numbering starts again at 1. Slots 1 to 31 can be open
    // together and the next open fails with -1 and a fatal message.
    for (int i = 0; i < 31; ++i) slots.push_back(Num("file_bin_open", {Text("data.bin"), Real(0)}));
    EXPECT_EQ(slots.front(), 1);
    EXPECT_EQ(slots.back(), 31);
    EXPECT_EQ(Num("file_bin_open", {Text("data.bin"), Real(0)}), -1);
    EXPECT_EQ(TakeFatal(), "Cannot open another file (maximum exceeded).");
    // 40 lies outside the slots handed out above, so the read reports an error instead of
    // returning a byte.
    CallWith("file_bin_read_byte", {Real(40)});
    EXPECT_EQ(TakeFatal(), "File is not opened.");
}

TEST_F(FileBuiltins, OlderFileBuiltinsStayInTheSaveArea) {
    CallWith("file_open_write", {Text("old.txt")});
    CallWith("file_write_string", {Text("hello")});
    CallWith("file_writeln", {});
    CallWith("file_write_real", {Real(2)});
    CallWith("file_close", {});
    // These built-ins write a bare line feed, not CR LF, and pad the real to ten characters with
    // four decimals: four spaces and "2.0000".
    EXPECT_EQ(ReadFile(Save() + "old.txt"), "hello\n    2.0000");
    EXPECT_FALSE(fs::exists(At("work/old.txt")));
    CallWith("file_open_read", {Text("old.txt")});
    EXPECT_EQ(Str("file_read_string", {}), "hello");
    // No line is skipped explicitly: reading the real passes over the line end and the padding by
    // itself. These calls take no handle, so they work on the one file opened last.
    EXPECT_EQ(Num("file_read_real", {}), 2);
    CallWith("file_close", {});
}

// Every family refuses the same escapes: nothing appears outside the save area.
TEST_F(FileBuiltins, EscapesAreRefusedByEveryFamily) {
    WriteText(At("outside/secret.txt"), "secret");
    // The link's own path lies inside the save area while its target does not, so comparing path
    // texts is not enough to catch it.
    fs::create_symlink(At("outside"), Save() + "link");
    MakeZip(Save() + "a.zip", {{"x.txt", "x"}});
    const double buffer = Num("buffer_create", {Real(4), Real(1), Real(1)});
    // Four ways out: an absolute path, parent steps, a link, and a sibling folder. For the last,
    // the save path loses its final slash and gains "2", so it shares the whole prefix of the save
    // folder's name without being inside it.
    const std::vector<std::string> names = {At("outside/x.txt"), "../../outside/x.txt", "link/x.txt",
                                            Save().substr(0, Save().size() - 1) + "2/x.txt"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const double t = Num("file_text_open_write", {Text(name.c_str())});
        // An open that succeeds is closed before the checks, because binary writes, for one, reach
        // the disk only at the close.
        if (t >= 1) CallWith("file_text_close", {Real(t)});
        const double b = Num("file_bin_open", {Text(name.c_str()), Real(1)});
        if (b >= 1) CallWith("file_bin_close", {Real(b)});
        CallWith("file_open_write", {Text(name.c_str())});
        CallWith("file_close", {});
        CallWith("file_copy", {Text("secret.txt"), Text(name.c_str())});
        // The added "d" gives folders a name of their own, so the checks below can tell a created
        // folder from a created file.
        CallWith("directory_create", {Text((name + "d").c_str())});
        CallWith("buffer_save", {Real(buffer), Text(name.c_str())});
        CallWith("zip_unzip", {Text("a.zip"), Text((name + "d").c_str())});
        EXPECT_FALSE(fs::exists(At("outside/x.txt")));
        EXPECT_FALSE(fs::exists(At("outside/x.txtd")));
        // The sibling folder itself must be absent, which also covers parent folders made on the
        // way to a file.
        EXPECT_FALSE(fs::exists(At("data/game2")));
    }
    EXPECT_EQ(Num("file_exists", {Text(At("outside/secret.txt").c_str())}), 0);
    CallWith("file_delete", {Text("link/secret.txt")});
    // Destroying the link must not empty the folder it points to, and the next call must not
    // remove the save area itself. The two existence checks below cover both.
    CallWith("directory_destroy", {Text("link")});
    CallWith("directory_destroy", {Text(Save().c_str())});
    EXPECT_TRUE(fs::exists(At("outside/secret.txt")));
    EXPECT_TRUE(fs::exists(Save()));
    EXPECT_EQ(Num("file_text_open_read", {Text("link/secret.txt")}), -1);
    CallWith("buffer_delete", {Real(buffer)});
    // Refused calls may leave fatal messages. They are taken here without checking their wording.
    TakeFatal();
}

TEST_F(FileBuiltins, ZipUnzipExtractsIntoTheSaveAreaAndNeverWaitsOnAPipe) {
    MakeZip(Save() + "saved.zip", {{"a.txt", "alpha"}, {"sub/b.txt", "beta"}, {"../up.txt", "x"}});
    // The count is 3, so the entry with the parent step is counted too, although it must not land
    // above the target folder.
    EXPECT_EQ(Num("zip_unzip", {Text("saved.zip"), Text("out")}), 3);
    EXPECT_EQ(ReadFile(Save() + "out/a.txt"), "alpha");
    EXPECT_EQ(ReadFile(Save() + "out/sub/b.txt"), "beta");
    EXPECT_FALSE(fs::exists(Save() + "up.txt"));
    MakeZip(Bundle + "shipped.zip", {{"c.txt", "gamma"}});
    // An archive that exists only in the bundle is found as well, while its contents still go to
    // the save area.
    EXPECT_EQ(Num("zip_unzip", {Text("shipped.zip"), Text("out")}), 1);
    EXPECT_EQ(ReadFile(Save() + "out/c.txt"), "gamma");
    EXPECT_EQ(Num("zip_unzip", {Text("missing.zip"), Text("out")}), 0);

    // A pipe opened for reading would wait for a writer that never comes.
    ASSERT_EQ(mkfifo((Save() + "pipe.zip").c_str(), 0600), 0);
    EXPECT_EQ(Num("zip_unzip", {Text("pipe.zip"), Text("out")}), 0);
    // A device that delivers bytes without end: reading it whole would never finish.
    EXPECT_EQ(Num("zip_unzip", {Text("/dev/zero"), Text("out")}), 0);
}

TEST_F(FileBuiltins, FileSystemBuiltinsWorkOnBothPlaces) {
    WriteText(Bundle + "shipped.txt", "data");
    EXPECT_EQ(Num("file_exists", {Text("shipped.txt")}), 1);
    // Deleting a bundle file gives undefined, not 0 or 1. The copy that follows still finds the
    // file, which shows that it was kept.
    EXPECT_EQ(CallWith("file_delete", {Text("shipped.txt")}).Kind(), kKindUndefined);
    // The result is 0 even though the copy is made, so success has to be checked on the file
    // itself. The missing "copy" folder is created on the way.
    EXPECT_EQ(Num("file_copy", {Text("shipped.txt"), Text("copy/c.txt")}), 0);
    EXPECT_EQ(ReadFile(Save() + "copy/c.txt"), "data");
    EXPECT_EQ(Num("file_rename", {Text("copy/c.txt"), Text("copy/d.txt")}), 1);
    EXPECT_EQ(Num("file_delete", {Text("copy/d.txt")}), 1);
    EXPECT_EQ(Num("directory_create", {Text("deep/er")}), 1);
    EXPECT_EQ(Num("directory_exists", {Text("deep/er")}), 1);
    WriteText(Save() + "deep/one.txt", "1");
    WriteText(Save() + "deep/two.txt", "2");
    std::vector<std::string> found = {Str("file_find_first", {Text("deep/*.txt"), Real(0)})};
    // An empty name ends the search. The subfolder "er" does not match the mask.
    for (std::string next; !(next = Str("file_find_next")).empty();) found.push_back(next);
    // Directory order is not fixed, so the names are sorted before they are compared.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"one.txt", "two.txt"}));
    // The folder still holds two files and a subfolder, so the removal has to be recursive.
    CallWith("directory_destroy", {Text("deep")});
    EXPECT_FALSE(fs::exists(Save() + "deep"));
    FileParameters = {"prog", "-x"};
    // The program name counts as parameter 0, so "-x" is number 1. An index out of range gives an
    // empty string.
    EXPECT_EQ(Num("parameter_count"), 2);
    EXPECT_EQ(Str("parameter_string", {Real(1)}), "-x");
    EXPECT_EQ(Str("parameter_string", {Real(-1)}), "");
    // The list is global and is emptied so that later tests do not see these values.
    FileParameters.clear();
}

TEST_F(FileBuiltins, FileNameParts) {
    struct Case {
        const char* path;
        const char* extension;
        const char* changed;
    };
    // The new extension may come with or without its dot, and exactly one dot results. An empty
    // extension on a name without one adds no stray dot.
    for (const Case& c : {Case{"a.txt", ".dat", "a.dat"}, Case{"a", "dat", "a.dat"}, Case{"a", ".dat", "a.dat"},
                          Case{"a", "", "a"}}) {
        EXPECT_EQ(Str("filename_change_ext", {Text(c.path), Text(c.extension)}), c.changed);
    }
    EXPECT_EQ(Str("filename_dir", {Text("D:\\")}), "D:");
    // The separators of the input stay as they are, but the one added at the end is a backslash.
    // The folder form above drops the final separator instead.
    EXPECT_EQ(Str("filename_path", {Text("x/y/z.png")}), "x/y\\");
    EXPECT_EQ(Str("filename_name", {Text("x/y/z.png")}), "z.png");
    EXPECT_EQ(Str("filename_ext", {Text("x/y/z.png")}), ".png");
}

TEST_F(FileBuiltins, CsvFilesLoadIntoGridsOfStrings) {
    struct Case {
        const char* text;
        const char* grid;
    };
    // The first line fixes the width: shorter rows leave cells unfilled ("#") and longer ones are
    // cut, so "b,c,d" under "a" keeps only "b". An empty line is a row with one empty text. A lone
    // CR also ends a line. A quote inside an unquoted cell is dropped, but a doubled one gives a
    // single quote.
    const Case cases[] = {
        {"a,b,c\r\n1,2\r\n", "a|b|c\n1|2|#\n"},
        {"a,b\n1,2", "a|b\n1|2\n"},  // the last line without a line end is kept
        {"\"x, y\",z\r", "x, y|z\n"},
        {"\"\"\"say hi\"\"\",2\n", "\"say hi\"|2\n"},
        {"ab\"c,d\"\"e\n", "abc|d\"e\n"},
        {"a\n\nb,c,d\n", "a\n\nb\n"},
        {"single", "single\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteText(Save() + "t.csv", c.text);
        const double id = Num("load_csv", {Text("t.csv")});
        EXPECT_EQ(GridText(int32_t(id)), c.grid);
    }
    WriteText(Save() + "empty.csv", "");
    // A file without content gives no grid at all, the same -1 as a missing file.
    EXPECT_EQ(Num("load_csv", {Text("empty.csv")}), -1);
    EXPECT_EQ(Num("load_csv", {Text("absent.csv")}), -1);
    EXPECT_EQ(Num("load_csv", {Real(3)}), -1);
    EXPECT_EQ(TakeFatal(), "load_csv - parameter should be a filename");
}

TEST_F(FileBuiltins, StreamsWriteTextWithCrLfAndStopAtTheEnd) {
    FileStream* s = FileStream_Open("s.txt", "w");
    ASSERT_NE(s, nullptr);
    // The result counts bytes written, not characters given: six go in and seven come out, because
    // the lone line feed gains a CR while the existing CR LF is left as it is.
    EXPECT_EQ(FileStream_WriteText(s, "a\nb\r\nc"), 7);
    // A stream opened for writing can also be read, so the rewind is enough to get the text back.
    FileStream_Seek(s, 0, 0);
    std::string read;
    while (!FileStream_AtEnd(s)) read += char(FileStream_GetChar(s));
    EXPECT_EQ(read, "a\r\nb\r\nc");
    // Reading at the end gives 0xFF, which could also be a data byte, so loops have to ask
    // FileStream_AtEnd instead of testing the character.
    EXPECT_EQ(FileStream_GetChar(s), 0xFF);
    EXPECT_TRUE(FileStream_AtEnd(s));
    EXPECT_TRUE(FileStream_Close(s));
    EXPECT_EQ(FileStream_Open("never.txt", "r"), nullptr);
    // Closing a stream that was never written to still creates the file.
    EXPECT_TRUE(FileStream_Close(FileStream_Open("empty.txt", "w")));
    EXPECT_TRUE(fs::exists(Save() + "empty.txt"));
}

// Block reads take the file's bytes from the position and stop at the file's end, also when writes
// have grown the stream's block beyond it.
TEST_F(FileBuiltins, StreamReadsStopAtTheFilesEnd) {
    FileStream* s = FileStream_Open("r.bin", "w");
    ASSERT_NE(s, nullptr);
    const char bytes[] = "0123456789";
    for (int i = 0; i < 10; ++i) FileStream_Write(bytes + i, 1, 1, s);  // byte by byte: the block grows ahead
    // This is the precondition of the cases below: unless the block is larger than the file, they
    // could not tell a stop at the file's end from a stop at the block's end.
    ASSERT_GT(s->contents.size, FileStream_Size(s));
    struct Case {
        int32_t from, itemSize, itemCount;
        int32_t read;
        const char* bytes;
    };
    // Results count bytes, not whole items: from 7, four items of 2 bytes ask for 8, but only 3
    // remain and 3 are returned. In the last case 0x10000 * 0x10000 is 2^32, which would wrap to 0
    // in 32 bits and read nothing instead of all 10 bytes.
    const Case cases[] = {
        {0, 4, 2, 8, "01234567"},
        {7, 2, 4, 3, "789"},   // cut at the end, whatever the item size
        {10, 1, 1, 0, ""},     // at the end
        {12, 1, 1, 0, ""},     // past it
        {0, 0, 5, 0, ""},      // no items
        {0, 1, -1, 0, ""},
        {0, 0x10000, 0x10000, 10, "0123456789"},  // a product past any buffer's size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.itemSize) + " " + std::to_string(c.itemCount));
        FileStream_Seek(s, c.from, 0);
        // Zeroed and longer than the 10 bytes of the file, so the result is always terminated and
        // stays empty when nothing is read.
        char out[16] = {};
        EXPECT_EQ(FileStream_Read(out, c.itemSize, c.itemCount, s), c.read);
        EXPECT_EQ(std::string(out), c.bytes);
        // The position moves by the bytes actually read. A seek past the end is kept, so starting
        // at 12 still reports 12.
        EXPECT_EQ(FileStream_Tell(s), c.from + c.read);
    }
    EXPECT_TRUE(FileStream_Close(s));
}

}  // namespace
