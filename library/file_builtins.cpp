// library/file_builtins.cpp: the binary, text and older single-file built-ins on numbered slots, and the file module's table.
#include "library/file_builtins.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "core/argument_fetch.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "library/async_requests.h"
#include "library/file_stream.h"
#include "library/file_system.h"
#include "library/http_builtins.h"
#include "library/http_client.h"
#include "library/ini_builtins.h"
#include "library/json_builtins.h"
#include "library/save_area.h"

// Gives game code access to files through handles, and fills the tables by which these and related
// built-ins are registered. Binary and text files live in two fixed arrays of slots: an opener
// finds a free slot, works out where the name lies, stores the stream and returns the slot number,
// or -1 on failure. Later calls pass that number back, and a lookup checks it before the stream is
// touched. The older built-ins share one plain C file instead, so opening another closes the one
// before. Registration must run before files are opened, and shutdown closes what is still open.
std::vector<std::string> FileParameters;

namespace {

// Slot 0 is not handed out, so there are 31 usable slots in each array, numbered 1 to 31.
constexpr int32_t kSlots = 32;

// A slot counts as taken exactly while its stream is set. The path is the resolved one and is kept
// so that a rewrite can open the file again.
struct BinarySlot {
    std::string path;
    int32_t mode = 0;  // 0 read, 1 write, 2 read-write
    FileStream* stream = nullptr;
};
BinarySlot BinaryFiles[kSlots];

// Shared by the text slots and the older single file. Free is 0, the default, so a freshly reset
// slot is free.
enum TextState : int32_t { kFree = 0, kReading = 1, kWriting = 2 };
// Here the state, not the stream, tells whether the slot is taken, and it also decides which of
// the read or write calls may use it.
struct TextSlot {
    std::string path;
    FileStream* stream = nullptr;
    int32_t state = kFree;
};
TextSlot TextFiles[kSlots];

// The older single-file built-ins' stream.
std::FILE* OldFile = nullptr;
// Moves together with OldFile: it is set only after an open has succeeded and returns to free in
// CloseOldFile.
int32_t OldState = kFree;

// Returns nothing, which lets a built-in report and leave in one statement.
void Report(const char* message) { Error_BuildReport(message, 0); }

// A write-back that did not reach the disk is reported: the data would otherwise be lost unseen.
void CloseStream(FileStream*& stream) {
    // The name is copied before the close because the message needs it afterwards, when the stream
    // must no longer be touched. The pointer is taken by reference and set to null at the end, so
    // the owner cannot use it again. It must not be null on entry.
    const std::string name = stream->write ? stream->writeBackName : std::string();
    if (!FileStream_Close(stream)) OutputConsole->Output("Error writing file %s\n", name.c_str());
    stream = nullptr;
}

// Gives the lowest free slot. Each array brings its own test for being in use, since binary slots
// go by the stream and text slots by the state. Nothing is reserved: the slot stays free until the
// caller fills it, so a failed open needs no undoing.
template <typename Slot>
int32_t FreeSlot(Slot (&slots)[kSlots], bool (*inUse)(const Slot&)) {
    for (int32_t i = 1; i < kSlots; ++i)
        if (!inUse(slots[i])) return i;
    // Reached when slots 1 to 31 are all taken. Callers test for the negative number and leave
    // their result at -1.
    Report("Cannot open another file (maximum exceeded).");
    return -1;
}
bool BinaryInUse(const BinarySlot& s) { return s.stream != nullptr; }
bool TextInUse(const TextSlot& s) { return s.state != kFree; }

// Reads from the save area when the name is there, else the bundle, else where a write would go.
std::string ResolveForReading(const char* name) {
    if (LoadSave_SaveFileExists(name)) return SaveAreaPath(name);
    if (LoadSave_BundleFileExists(name)) return BundlePath(name);
    return SaveAreaPath(name);
}

// Turns the handle in argument 0 into its slot, or null when it is out of range or not open. The
// range is tested before the array is indexed, so any number may be passed. Reporting is left to
// the callers, as their messages differ.
BinarySlot* OpenBinary(const RValue* args) {
    const int32_t slot = Argument_GetInt32(args, 0);
    if (slot < 1 || slot >= kSlots || !BinaryFiles[slot].stream) return nullptr;
    return &BinaryFiles[slot];
}

void F_FileBinOpen(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Set first, so that each early return below hands back -1.
    RValue_SetReal(result, -1);
    const char* name = Argument_GetString(args, 0);
    const int32_t mode = Argument_GetInt32(args, 1);
    const int32_t slot = FreeSlot(BinaryFiles, BinaryInUse);
    if (slot < 0 || !name) return;
    const std::string path = ResolveForReading(name);
    // Any mode other than 0 and 1 means read and write.
    const char* letters = mode == 0 ? "rb" : mode == 1 ? "wb" : "rw";
    // Folders are made only when the file may be written; a plain read leaves the disk as it is.
    if (mode != 0 && !path.empty()) File_CreateDirectoryForFile(path.c_str());
    FileStream* stream = path.empty() ? nullptr : FileStream_Open(name, letters);
    if (!stream) {
        OutputConsole->Output("Error opening binary file %s\n", name);
        return;
    }
    // The slot is filled only once the stream exists. The mode is brought down to the three known
    // values, so a mode of 7 is stored as 2.
    BinaryFiles[slot] = {path, mode == 0 || mode == 1 ? mode : 2, stream};
    RValue_SetReal(result, slot);
}

void F_FileBinRewrite(RValue*, CInstance*, CInstance*, int, RValue* args) {
    BinarySlot* f = OpenBinary(args);
    if (!f) return Report("Trying to rewrite unopened file.");
    // The old stream is closed first, so its write-back is finished before the same path is opened
    // again.
    CloseStream(f->stream);
    f->stream = FileStream_Open(f->path.c_str(), "wb+");
    // From here on the slot is write-only: F_FileBinReadByte refuses mode 1. If the reopening gave
    // null, the slot simply counts as free.
    f->mode = 1;
}

void F_FileBinClose(RValue*, CInstance*, CInstance*, int, RValue* args) {
    BinarySlot* f = OpenBinary(args);
    if (!f) return Report("Trying to close unopened file.");
    // The stream must be closed before the slot is reset, because the slot holds the pointer to
    // it.
    CloseStream(f->stream);
    *f = BinarySlot{};
}

void F_FileBinPosition(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    BinarySlot* f = OpenBinary(args);
    if (!f) return Report("File is not opened.");
    RValue_SetReal(result, FileStream_Tell(f->stream));
}

void F_FileBinSize(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    BinarySlot* f = OpenBinary(args);
    if (!f) return Report("File is not opened.");
    RValue_SetReal(result, FileStream_Size(f->stream));
}

void F_FileBinSeek(RValue*, CInstance*, CInstance*, int, RValue* args) {
    BinarySlot* f = OpenBinary(args);
    if (!f) return Report("File is not opened.");
    // The last argument 0 counts from the start of the file. A negative position is raised to 0;
    // there is no upper limit here.
    FileStream_Seek(f->stream, std::max(Argument_GetInt32(args, 1), 0), 0);
}

void F_FileBinReadByte(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // The result is 0 unless a byte is really read, so a caller cannot tell a failed read from a
    // zero byte by the result alone.
    RValue_SetReal(result, 0);
    BinarySlot* f = OpenBinary(args);
    if (!f) return Report("File is not opened.");
    // Both a write-only slot and the end of the file are reported, before any character is taken.
    if (f->mode == 1 || FileStream_AtEnd(f->stream)) return Report("Error reading byte.");
    RValue_SetReal(result, FileStream_GetChar(f->stream));
}

void F_FileBinWriteByte(RValue*, CInstance*, CInstance*, int, RValue* args) {
    BinarySlot* f = OpenBinary(args);
    if (!f) return Report("File is not opened.");
    // Writing to a file opened for reading is ignored without a report, unlike writing to a slot
    // that is not open.
    if (f->mode == 0) return;
    // Only the low eight bits are kept: 300 is written as 44 and -1 as 255.
    const uint8_t byte = uint8_t(Argument_GetInt32(args, 1) & 0xFF);
    FileStream_Write(&byte, 1, 1, f->stream);
}

// The slot takes over the stream, which CloseStream later closes. Returning the slot number lets
// the openers use the call directly as their result.
int32_t OpenTextSlot(const std::string& path, FileStream* stream, int32_t state, int32_t slot) {
    TextFiles[slot] = {path, stream, state};
    return slot;
}

// Makes a text already in memory readable through the same calls as a file. The stream is built by
// hand, and the stored path is just a label, not a place on disk.
void F_FileTextOpenFromString(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, -1);
    // The kind is checked before a slot is looked for, so a wrong argument costs nothing and
    // leaves the result at -1.
    if (args[0].Kind() != kKindString) {
        OutputConsole->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const int32_t slot = FreeSlot(TextFiles, TextInUse);
    if (slot < 0) return;
    const char* text = Argument_GetString(args, 0);
    auto* stream = new FileStream();
    // The terminating zero is not part of the contents. An empty text still opens; it just has
    // nothing to read.
    const int32_t length = text ? int32_t(std::strlen(text)) : 0;
    if (length > 0) stream->contents.CopyIn(text, length, 0, length, 0);
    // Reading must begin at the first character, wherever filling the buffer left the position.
    stream->contents.position = 0;
    RValue_SetReal(result, OpenTextSlot("FileFromString", stream, kReading, slot));
}

void F_FileTextOpenRead(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, -1);
    const char* name = Argument_GetString(args, 0);
    const int32_t slot = FreeSlot(TextFiles, TextInUse);
    if (slot < 0 || !name) return;
    // The save area wins over the bundle. If the name is in neither, the path stays empty and no
    // open is tried; there is no fallback to a place for writing, unlike in ResolveForReading.
    std::string path;
    if (LoadSave_SaveFileExists(name)) path = SaveAreaPath(name);
    else if (LoadSave_BundleFileExists(name)) path = BundlePath(name);
    FileStream* stream = path.empty() ? nullptr : FileStream_Open(name, "rt");
    if (!stream) {
        OutputConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    RValue_SetReal(result, OpenTextSlot(path, stream, kReading, slot));
}

// Common body of opening for writing and for appending. The target is always the save area, and
// any failure leaves the result at -1.
void OpenTextForWriting(RValue* result, const RValue* args, bool append) {
    RValue_SetReal(result, -1);
    const char* name = Argument_GetString(args, 0);
    const int32_t slot = FreeSlot(TextFiles, TextInUse);
    if (slot < 0 || !name) return;
    const std::string path = SaveAreaPath(name);
    FileStream* stream = nullptr;
    if (!path.empty()) {
        // Appending to a file that exists only in the bundle first copies it to the save area, so
        // the new text follows the old. If the bundle holds "ab" and "c" is appended, the saved
        // file reads "abc". The copy must come before the open, and it is skipped once a saved
        // file exists, which would otherwise be overwritten.
        if (append && !LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
            size_t size = 0;
            // The buffer belongs to this block once it is returned, so it is released after the
            // copy. If reading gives null, the append goes on without the bundled text.
            if (uint8_t* bytes = LoadSave_ReadBundleFile(name, &size)) {
                LoadSave_WriteFile(path.c_str(), bytes, size);
                MemoryManager_Free(bytes);
            }
        }
        File_CreateDirectoryForFile(path.c_str());
        stream = FileStream_Open(name, append ? "a+" : "w");
    }
    // Also reached when the name has no path in the save area, because the stream was then left
    // null.
    if (!stream) {
        OutputConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return;
    }
    RValue_SetReal(result, OpenTextSlot(path, stream, kWriting, slot));
}

void F_FileTextOpenWrite(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    OpenTextForWriting(result, args, false);
}
void F_FileTextOpenAppend(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    OpenTextForWriting(result, args, true);
}

// Only a number outside 1 to 31 is reported. Closing a slot that is already free does nothing, so
// a second close is harmless.
void F_FileTextClose(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const int32_t slot = Argument_GetInt32(args, 0);
    if (slot < 1 || slot >= kSlots) return Report("Trying to close text file that has not been opened.");
    TextSlot& f = TextFiles[slot];
    if (f.stream) CloseStream(f.stream);
    f = TextSlot{};
}

// The slot's stream in the state asked for, else null after the report.
FileStream* TextIn(const RValue* args, int32_t state) {
    // The range check stands before the indexing in the same condition. A slot opened for writing
    // fails a request for reading and the other way round, so each text call needs just this one
    // test.
    const int32_t slot = Argument_GetInt32(args, 0);
    if (slot >= 1 && slot < kSlots && TextFiles[slot].state == state) return TextFiles[slot].stream;
    Report(state == kReading ? "File is not opened for reading." : "File not opened for writing.");
    return nullptr;
}

// Reads up to the line end but leaves the line end in place. From "ab\ncd" it gives "ab", and a
// second call gives an empty string until F_FileTextReadln has moved past the break.
void F_FileTextReadString(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    FileStream* s = TextIn(args, kReading);
    if (!s) return;
    std::string line;
    while (!FileStream_AtEnd(s)) {
        const uint8_t c = FileStream_GetChar(s);
        if (c == '\r' || c == '\n') {
            // Steps back one character from the current position, so the line end just read is
            // still there for the next call.
            FileStream_Seek(s, -1, 1);
            break;
        }
        line += char(c);
    }
    RValue_SetString(result, line.c_str());
}

void F_FileTextReadReal(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    FileStream* s = TextIn(args, kReading);
    if (!s) return;
    // Starts at 0, so that is the result if the stream yields no number.
    double value = 0;
    FileStream_ReadReal(s, &value);
    RValue_SetReal(result, value);
}

// Reads through the newline and returns it as part of the string. After F_FileTextReadString has
// taken "ab" from "ab\ncd", this gives "\n" and the next read starts at "cd". At the end of the
// file the string is empty.
void F_FileTextReadln(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    FileStream* s = TextIn(args, kReading);
    if (!s) return;
    std::string line;
    while (!FileStream_AtEnd(s)) {
        const uint8_t c = FileStream_GetChar(s);
        line += char(c);
        if (c == '\n') break;
    }
    RValue_SetString(result, line.c_str());
}

// When the slot is not open for reading, the lookup has already reported it and the result is left
// as it came in.
void F_FileTextEof(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    if (FileStream* s = TextIn(args, kReading)) RValue_SetReal(result, FileStream_AtEnd(s) ? 1 : 0);
}
void F_FileTextEoln(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    if (FileStream* s = TextIn(args, kReading)) RValue_SetReal(result, FileStream_AtLineEnd(s) ? 1 : 0);
}

void F_FileTextWriteString(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (FileStream* s = TextIn(args, kWriting)) FileStream_WriteText(s, Argument_GetString(args, 1));
}
void F_FileTextWriteReal(RValue*, CInstance*, CInstance*, int, RValue* args) {
    FileStream* s = TextIn(args, kWriting);
    if (!s) return;
    char text[64];
    // Six significant digits and a space, which keeps numbers written one after another apart:
    // 3.14159265 becomes "3.14159 " and 1234567 becomes "1.23457e+06 ".
    std::snprintf(text, sizeof text, "%g ", Argument_GetReal(args, 1));
    FileStream_WriteText(s, text);
}
void F_FileTextWriteln(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (FileStream* s = TextIn(args, kWriting)) FileStream_WriteText(s, "\n");
}

// Works with no file open too: the null test comes before fclose. The result of fclose is checked
// because buffered data may be written only then, so a full disk can show up this late.
void CloseOldFile() {
    if (OldFile && std::fclose(OldFile) != 0) OutputConsole->Output("Error writing file\n");
    OldFile = nullptr;
    OldState = kFree;
}

// The older built-ins resolve names like the slot built-ins: they never reach outside the save area
// and the bundle.
void F_FileOpenRead(RValue*, CInstance*, CInstance*, int, RValue* args) {
    // The earlier file is closed before the name is examined, so a failed open leaves no file open
    // at all. Nothing is reported here; the next read call does that.
    CloseOldFile();
    const char* name = Argument_GetString(args, 0);
    if (!name) return;
    std::string path;
    if (LoadSave_SaveFileExists(name)) path = SaveAreaPath(name);
    else if (LoadSave_BundleFileExists(name)) path = BundlePath(name);
    if (path.empty() || !File_Exists(path.c_str())) return;
    OldFile = LoadSave_OpenFile(path.c_str(), "rb");
    if (OldFile) OldState = kReading;
}

// A null name is reported before the earlier file is closed, so that file stays open, whereas
// F_FileOpenRead closes it first. With a usable name the old file is closed, and any later failure
// is silent until a write finds no file.
void OpenOldForWriting(const RValue* args, const char* mode, const char* failure) {
    const char* name = Argument_GetString(args, 0);
    if (!name) return Report(failure);
    CloseOldFile();
    const std::string path = SaveAreaPath(name);
    if (path.empty()) return;
    File_CreateDirectoryForFile(path.c_str());
    OldFile = LoadSave_OpenFile(path.c_str(), mode);
    if (OldFile) OldState = kWriting;
}
// The mode "w+" empties an existing file, while the "a+" used for appending keeps its contents and
// adds at the end.
void F_FileOpenWrite(RValue*, CInstance*, CInstance*, int, RValue* args) {
    OpenOldForWriting(args, "w+", "Error opening file for writing.");
}
void F_FileOpenAppend(RValue*, CInstance*, CInstance*, int, RValue* args) {
    OpenOldForWriting(args, "a+", "Error opening file for appending.");
}
void F_FileClose(RValue*, CInstance*, CInstance*, int, RValue*) { CloseOldFile(); }

// Gives the file only if it was opened in the direction asked for. It does not report, unlike
// TextIn, because the callers use different messages.
std::FILE* OldIn(int32_t state) {
    if (OldFile && OldState == state) return OldFile;
    return nullptr;
}

// Returns at most 1023 characters; the rest of a longer line stays for the next call, so a line of
// 2000 comes as 1023 and then 977. Without keepLineEnd the ending character is consumed and
// dropped, where F_FileTextReadString would put it back.
void ReadOldLine(RValue* result, bool keepLineEnd) {
    std::FILE* f = OldIn(kReading);
    if (!f) return Report("File not opened for reading.");
    std::string line;
    // The length is tested before fgetc, so no character is taken and then lost at the limit. The
    // character is held as an int to keep EOF apart from the byte 0xFF.
    for (int c; line.size() < 1023 && (c = std::fgetc(f)) != EOF;) {
        if (!keepLineEnd && (c == '\n' || c == '\r')) break;
        line += char(c);
        if (c == '\n') break;
    }
    RValue_SetString(result, line.c_str());
}
void F_FileReadString(RValue* result, CInstance*, CInstance*, int, RValue*) { ReadOldLine(result, false); }
void F_FileReadln(RValue* result, CInstance*, CInstance*, int, RValue*) { ReadOldLine(result, true); }

void F_FileReadReal(RValue* result, CInstance*, CInstance*, int, RValue*) {
    std::FILE* f = OldIn(kReading);
    if (!f) return Report("File not opened for reading.");
    double value = 0;
    // The scan skips leading white space, line ends included. Text that is no number, or the end
    // of the file, gives 0.
    if (std::fscanf(f, "%lf", &value) != 1) value = 0;
    RValue_SetReal(result, value);
}

void F_FileEof(RValue* result, CInstance*, CInstance*, int, RValue*) {
    std::FILE* f = OldIn(kReading);
    if (!f) return Report("File is not opened for reading.");
    // The flag is raised by a read that ran into the end, not by the position: right after the
    // last newline has been read this still gives 0.
    RValue_SetReal(result, std::feof(f) ? 1 : 0);
}

void F_FileWriteString(RValue*, CInstance*, CInstance*, int, RValue* args) {
    std::FILE* f = OldIn(kWriting);
    if (!f) return Report("File not opened for writing.");
    const char* text = Argument_GetString(args, 0);
    // The text is passed as an argument, not as the format, so percent signs in it are written
    // unchanged. A null text writes nothing.
    std::fprintf(f, "%s", text ? text : "");
}
void F_FileWriteReal(RValue*, CInstance*, CInstance*, int, RValue* args) {
    std::FILE* f = OldIn(kWriting);
    if (!f) return Report("File not opened for writing.");
    // Four decimals, padded on the left to at least ten characters: 3.14159 becomes four spaces
    // and "3.1416". Unlike F_FileTextWriteReal it adds no space after the number, so wide numbers
    // written in a row can touch.
    std::fprintf(f, "%10.4f", Argument_GetReal(args, 0));
}
void F_FileWriteln(RValue*, CInstance*, CInstance*, int, RValue*) {
    std::FILE* f = OldIn(kWriting);
    if (!f) return Report("File not opened for writing.");
    std::fputs("\n", f);
}

// Ties each script name to its handler. For the handlers defined above, the third entry covers the
// arguments they index: file_bin_seek has 2 and reads arguments 0 and 1. A handler that starts to
// read another argument needs its row changed too.
constexpr BuiltinRow kFileBuiltins[] = {
    {"file_bin_open", F_FileBinOpen, 2, 0, When::Always},
    {"file_bin_rewrite", F_FileBinRewrite, 1, 0, When::Always},
    {"file_bin_close", F_FileBinClose, 1, 0, When::Always},
    {"file_bin_position", F_FileBinPosition, 1, 0, When::Always},
    {"file_bin_size", F_FileBinSize, 1, 0, When::Always},
    {"file_bin_seek", F_FileBinSeek, 2, 0, When::Always},
    {"file_bin_read_byte", F_FileBinReadByte, 1, 0, When::Always},
    {"file_bin_write_byte", F_FileBinWriteByte, 2, 0, When::Always},
    {"file_text_open_from_string", F_FileTextOpenFromString, 1, 0, When::Always},
    {"file_text_open_read", F_FileTextOpenRead, 1, 0, When::Always},
    {"file_text_open_write", F_FileTextOpenWrite, 1, 0, When::Always},
    {"file_text_open_append", F_FileTextOpenAppend, 1, 0, When::Always},
    {"file_text_close", F_FileTextClose, 1, 0, When::Always},
    {"file_text_read_string", F_FileTextReadString, 1, 0, When::Always},
    {"file_text_read_real", F_FileTextReadReal, 1, 0, When::Always},
    {"file_text_readln", F_FileTextReadln, 1, 0, When::Always},
    {"file_text_eof", F_FileTextEof, 1, 0, When::Always},
    {"file_text_eoln", F_FileTextEoln, 1, 0, When::Always},
    {"file_text_write_string", F_FileTextWriteString, 2, 0, When::Always},
    {"file_text_write_real", F_FileTextWriteReal, 2, 0, When::Always},
    {"file_text_writeln", F_FileTextWriteln, 1, 0, When::Always},
    {"file_open_read", F_FileOpenRead, 1, 0, When::Always},
    {"file_open_write", F_FileOpenWrite, 1, 0, When::Always},
    {"file_open_append", F_FileOpenAppend, 1, 0, When::Always},
    {"file_close", F_FileClose, 0, 0, When::Always},
    {"file_read_string", F_FileReadString, 0, 0, When::Always},
    {"file_read_real", F_FileReadReal, 0, 0, When::Always},
    {"file_readln", F_FileReadln, 0, 0, When::Always},
    {"file_eof", F_FileEof, 0, 0, When::Always},
    {"file_write_string", F_FileWriteString, 1, 0, When::Always},
    {"file_write_real", F_FileWriteReal, 1, 0, When::Always},
    {"file_writeln", F_FileWriteln, 0, 0, When::Always},
    {"file_exists", F_FileExists, 1, 0, When::Always},
    {"file_delete", F_FileDelete, 1, 0, When::Always},
    {"file_rename", F_FileRename, 2, 0, When::Always},
    {"file_copy", F_FileCopy, 2, 0, When::Always},
    {"directory_exists", F_DirectoryExists, 1, 0, When::Always},
    {"directory_create", F_DirectoryCreate, 1, 0, When::Always},
    {"directory_destroy", F_DirectoryDestroy, 1, 0, When::Always},
    {"file_find_first", F_FileFindFirst, 2, 0, When::Always},
    {"file_find_next", F_FileFindNext, 0, 0, When::Always},
    {"file_find_close", F_FileFindClose, 0, 0, When::Always},
    {"file_attributes", F_FileAttributes, 2, 0, When::Always},
    {"filename_name", F_FilenameName, 1, 0, When::Always},
    {"filename_path", F_FilenamePath, 1, 0, When::Always},
    {"filename_dir", F_FilenameDir, 1, 0, When::Always},
    {"filename_drive", F_FilenameDrive, 1, 0, When::Always},
    {"filename_ext", F_FilenameExt, 1, 0, When::Always},
    {"filename_change_ext", F_FilenameChangeExt, 2, 0, When::Always},
    {"execute_program", F_ExecuteProgram, 3, 0, When::Always},
    {"execute_shell", F_ExecuteShell, 2, 0, When::Always},
    {"parameter_count", F_ParameterCount, 0, 0, When::Always},
    {"parameter_string", F_ParameterString, 1, 0, When::Always},
    {"environment_get_variable", F_EnvironmentGetVariable, 1, 0, When::Always},
};

// Kept apart from the first table so that the ini built-ins can be registered between the two.
constexpr BuiltinRow kFileBuiltinsAfterIni[] = {
    {"http_post_string", F_HttpPostString, 2, 0, When::Always},
    {"http_get", F_HttpGet, 1, 0, When::Always},
    {"http_get_file", F_HttpGetFile, 2, 0, When::Always},
    {"http_request", F_HttpRequest, 4, 0, When::Always},
    {"json_encode", F_JsonEncode, 1, 0, When::Always},
    {"json_decode", F_JsonDecode, 1, 0, When::Always},
    {"zip_unzip", F_ZipUnzip, 2, 0, When::Always},
    {"load_csv", F_LoadCsv, 1, 0, When::Always},
};

}  // namespace

void FileModule_Register() {
    // The slots are reset without closing their streams, so this must not run while files are
    // open; call FileModule_Shutdown first when registering again.
    for (BinarySlot& slot : BinaryFiles) slot = BinarySlot{};
    for (TextSlot& slot : TextFiles) slot = TextSlot{};
    Builtin_RegisterTable(kFileBuiltins);
    Ini_RegisterBuiltins();
    Builtin_RegisterTable(kFileBuiltinsAfterIni);
}

// Closes each stream still open, so that data waiting for write-back gets its chance to reach the
// disk, and leaves all slots free.
void FileModule_Shutdown() {
    for (BinarySlot& slot : BinaryFiles) {
        // CloseStream reads from the stream straight away, so an empty slot must be passed over.
        if (slot.stream) CloseStream(slot.stream);
        slot = BinarySlot{};
    }
    for (TextSlot& slot : TextFiles) {
        if (slot.stream) CloseStream(slot.stream);
        slot = TextSlot{};
    }
    // The older file lives outside both arrays and needs its own close.
    CloseOldFile();
    Http_StopAll();
    AsyncRequests_Clear();
}
