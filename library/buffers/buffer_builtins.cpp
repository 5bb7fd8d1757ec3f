// library/buffers/buffer_builtins.cpp: the buffer_* built-ins over the buffer table, and asynchronous save and load groups.
#include "library/buffers/buffer_builtins.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "library/async_requests.h"
#include "library/buffers/buffer_standard.h"
#include "library/buffers/buffer_table.h"
#include "library/ds/ds_map.h"
#include "library/path_list.h"
#include "library/save_area.h"

namespace {

// Exposes buffer operations as named built-ins: a handler reads its arguments, finds the buffer by
// index in the buffer table and passes the work to the buffer's own methods. Lookups go through
// Checked, which raises an error for an unknown index, through Quiet, which just yields null, or
// straight to Buffer_Get. Asynchronous saves and loads collect file entries in the shared Group;
// outside an open group a call submits its entry at once, inside one the group's end submits them
// together. Submit moves the entries into a request object, whose Process does the file work later
// and whose Complete builds the result map.
int32_t I(const RValue* args, int index) { return Argument_GetInt32(args, index); }

// The buffer, or null after "Illegal Buffer Index %d".
IBuffer* Checked(const RValue* args, int index = 0) {
    // Callers must still test for null: the error is raised here, but control comes back to them.
    IBuffer* buffer = Buffer_Get(I(args, index));
    if (!buffer) Error_Fatal("Illegal Buffer Index %d", I(args, index));
    return buffer;
}

// An id argument of a kind that can name a buffer.
IBuffer* Quiet(const RValue* args) {
    // The kind is tested before the conversion, so an undefined value or an array yields null
    // without reaching I.
    const uint32_t kind = args[0].Kind();
    if (kind != kKindNumber && kind != kKindString && kind != kKindInt32 && kind != kKindInt64 && kind != kKindBool)
        return nullptr;
    return Buffer_Get(I(args, 0));
}

// The result is set to -1 first, so both error returns leave a value that is no buffer index. Size
// must be at least 1 and alignment must lie between 1 and kBufferMaxAlignment; the type goes to
// Buffer_Create unchecked.
void F_BufferCreate(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, -1);
    const int32_t size = I(args, 0), type = I(args, 1), alignment = I(args, 2);
    if (size <= 0) return Error_Fatal("buffer_create: Illegal size %d", size);
    if (alignment < 1 || alignment > kBufferMaxAlignment)
        return Error_Fatal("buffer_create: Illegal alignment size %d", alignment);
    RValue_SetReal(result, Buffer_Create(size, type, alignment));
}

void F_BufferDelete(RValue*, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = Buffer_Get(I(args, 0));
    // A positive refCount means something else still relies on the buffer, so it stays in the
    // table. An index with no buffer skips this test and goes on to Buffer_Delete.
    if (b && b->refCount > 0) return Error_Fatal("Cannot delete buffer, it's in use by %d others", b->refCount);
    Buffer_Delete(I(args, 0));
}

// The value is passed as a pointer to its argument, so Write sees its original kind and converts
// according to the requested type. The result is what Write returns, or -1 when there is no such
// buffer.
void F_BufferWrite(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, -1);
    if (IBuffer* b = Checked(args)) RValue_SetReal(result, b->Write(I(args, 1), &args[2]));
}

void F_BufferRead(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, 0);
    IBuffer* b = Checked(args);
    if (!b) return;
    // The value is read into a local, so the 0 already in the result survives a read past the end.
    RValue value;
    RValue_SetUndefined(&value);
    // Three things must hold together: Read returned non-zero, the value is a number and it equals
    // the past-end marker. The return code is needed because a buffer may really contain that
    // number; a non-zero return without the marker still passes the value on.
    if (b->Read(I(args, 1), &value) != 0 && value.Kind() == kKindNumber && value.real == kBufferReadPastEnd) {
        Error_Fatal("Attempting to read from outside the buffer, returning 0");
        return;
    }
    RValue_FreeIfNeeded(result);
    *result = value;
}

void F_BufferPoke(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* b = Checked(args)) b->Poke(I(args, 1), I(args, 2), &args[3]);
}

void F_BufferPeek(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Undefined is what the caller sees if the index is bad. Otherwise Peek fills the result
    // directly, without the past-end test that F_BufferRead makes.
    RValue_SetUndefined(result);
    if (IBuffer* b = Checked(args)) b->Peek(I(args, 1), I(args, 2), result);
}

void F_BufferSeek(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, -1);
    if (IBuffer* b = Checked(args)) RValue_SetReal(result, b->Seek(I(args, 1), I(args, 2)));
}

void F_BufferSave(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = Checked(args);
    if (!b) return;
    const char* name = Argument_GetString(args, 1);
    // The result below is 0 with or without a name; only an illegal index leaves it unset.
    if (name) b->Save(name, 0, -1);
    RValue_SetReal(result, 0);
}

void F_BufferSaveExt(RValue*, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = Checked(args);
    const char* name = Argument_GetString(args, 1);
    // Both pointers are tested together, after Checked has already reported a bad index, so a
    // missing name simply saves nothing.
    if (b && name) b->Save(name, I(args, 2), I(args, 3));
}

// Tries two routes: read the whole file and hand its block to a new buffer, or fall back to the
// buffer's own Load. The buffer enters the table only after one of them has succeeded, so a failed
// load never uses up an index.
void F_BufferLoad(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, -1);
    const char* name = Argument_GetString(args, 0);
    auto* buffer = new Buffer_Standard();
    // The file's block becomes the buffer's: a large file is read once and not copied.
    size_t length = 0;
    // Names starting with "http" skip the whole-file read and go straight to Load.
    uint8_t* whole = name && std::strncmp(name, "http", 4) != 0 ? LoadSave_ReadSaveOrBundleFile(name, &length) : nullptr;
    // The size limit is tested before the cast to int32_t, which could not hold a larger length.
    // Once TakeBlock succeeds the block belongs to the buffer; in the other cases it is still ours
    // and is freed here, and the null pointer then selects the Load route.
    if (whole && (length == 0 || length > size_t(kBufferMaxSize) || !buffer->TakeBlock(whole, int32_t(length)))) {
        MemoryManager_Free(whole);
        whole = nullptr;
    }
    if (!name || (!whole && !buffer->Load(name, 0, -1, 0))) {
        // The buffer is not in the table yet, so it is deleted directly and not through
        // Buffer_Delete.
        delete buffer;
        return Error_Fatal("Cannot load buffer file %s", name ? name : "");
    }
    RValue_SetReal(result, Buffer_Add(buffer));
}

void F_BufferLoadExt(RValue*, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = Checked(args);
    const char* name = Argument_GetString(args, 1);
    // The same call as in F_BufferLoadPartial, with the middle two values fixed at 0 and -1 and
    // only the last one chosen by the caller.
    if (b && name) b->Load(name, 0, -1, I(args, 2));
}

void F_BufferLoadPartial(RValue*, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = Checked(args);
    const char* name = Argument_GetString(args, 1);
    if (b && name) b->Load(name, I(args, 2), I(args, 3), I(args, 4));
}

// ---- Asynchronous save and load -----------------------------------------------------------------

struct AsyncFileEntry {
    // A path relative to the group's folder. Loads also try it without the group.
    std::string name;
    int32_t buffer = -1;         // loads: looked up when the request runs
    uint32_t bufferSerial = 0;   // the buffer asked for, not a later one under its index
    std::vector<uint8_t> bytes;  // saves: copied when the save was asked
    // For loads, the number of bytes to copy, where a negative value takes the whole file. For
    // saves it records the clamped length, while the amount written comes from bytes.
    int32_t size = -1;
    // For loads, where in the buffer the file's bytes go; for saves, where in the buffer they were
    // taken from.
    int32_t offset = 0;
};

// There is a single instance, so one group at most can be collecting at a time. Requests already
// submitted own their entries and no longer depend on it.
struct AsyncGroupState {
    bool open = false;
    std::string name;
    // At most one of these lists holds entries: each async call refuses to add while the other
    // list is in use, and Submit empties both.
    std::vector<AsyncFileEntry> saves, loads;
    std::string subtitle, slotTitle;
    bool showDialog = false;
    int32_t savePadIndex = 0, saveSlotSize = 0, outOfSpaceMessage = 0, accountIndex = -1;
} Group;

// Carries one submitted group, whether it holds one file or many. It owns the entries and the
// group name, because Group is reused for the next group before the files are handled.
struct ASYNC_SAVE_LOAD_REQ_CONTEXT final : HTTP_REQ_CONTEXT {
    ASYNC_SAVE_LOAD_REQ_CONTEXT(std::vector<AsyncFileEntry> list, std::string group, bool save)
        : HTTP_REQ_CONTEXT(nullptr, 0, Complete, nullptr, nullptr, false),
          entries(std::move(list)),
          groupName(std::move(group)),
          isSave(save) {
        on_frame = Process;
    }
    std::vector<AsyncFileEntry> entries;
    std::string groupName;
    bool isSave;
    // Starts as success; one failing entry sets it to 0 and nothing sets it back, so it speaks for
    // the whole group.
    int32_t status = 1;

    static int32_t Complete(HTTP_REQ_CONTEXT* record, void*, int32_t* map) {
        auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(record);
        // The error field is a constant 0, so the outcome has to be read from status. The id
        // matches the one returned to the caller on submission.
        const DsMapPair pairs[] = {{"id", double(r->id), nullptr}, {"status", double(r->status), nullptr},
                                   {"error", 0.0, nullptr}};
        *map = DsMap_CreateFromPairs(pairs, 3);
        return 72;
    }
    // Handles the whole list in one call, then marks the request finished. The state test at the
    // top keeps a further call from writing or loading the files again.
    static void Process(HTTP_REQ_CONTEXT* record) {
        auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(record);
        if (r->state == kRequestFinished) return;
        if (r->isSave) r->Save();
        else r->Load();
        r->state = kRequestFinished;
    }
    void Save() {
        const std::string folder = SaveAreaPath(groupName.c_str());
        for (const AsyncFileEntry& e : entries) {
            const std::string path = folder + "/" + e.name;
            // An empty folder means no usable save path, and testing it first prevents a write to
            // "/name". A failure does not stop the loop, so the remaining files are still
            // attempted.
            if (folder.empty() || !LoadSave_WriteFile(path.c_str(), e.bytes.data(), e.bytes.size())) status = 0;
        }
    }
    void Load() {
        for (const AsyncFileEntry& e : entries) {
            const std::string grouped = groupName + "/" + e.name;
            size_t length = 0;
            uint8_t* bytes = nullptr;
            // The first hit wins. For group "default" and file "a.bin" the order is
            // "default/a.bin" in the save area, then in the bundle, then "a.bin" in the save area,
            // then in the bundle. Saved data therefore takes precedence over a bundled file of the
            // same name.
            for (const std::string& name : {grouped, e.name}) {
                if (bytes) break;
                if (LoadSave_SaveFileExists(name.c_str())) bytes = LoadSave_ReadSaveFile(name.c_str(), &length);
                if (!bytes) bytes = LoadSave_ReadBundleFile(name.c_str(), &length);
            }
            // A buffer deleted since the request was made is skipped, never written.
            IBuffer* target = Buffer_Get(e.buffer);
            if (target && target->serial != e.bufferSerial) target = nullptr;
            // The length test also protects the cast to int32_t in the copy below.
            if (!bytes || !target || length > size_t(kBufferMaxSize)) {
                status = 0;
            } else {
                // The buffer may grow and neither side wraps. With size -1, offset 20 and a
                // 100-byte file, the copy ends at 120, so a 64-byte buffer is first resized to
                // 120. A size of 500 for the same file is cut to 100.
                Buffer_CopyFromMemory(target, bytes, int32_t(length), 0, e.size, e.offset, true, false, false);
            }
            // The copy leaves the file's block with us, so it is released on both branches.
            MemoryManager_Free(bytes);
        }
    }
};

// Returns the new request's id, or -1 when a load group is refused. Both lists are emptied before
// the check, so a refused group leaves nothing behind for the next one.
int32_t Submit(bool save, const std::string& groupName) {
    std::vector<AsyncFileEntry> entries = std::move(save ? Group.saves : Group.loads);
    Group.saves.clear();
    Group.loads.clear();
    if (!save) {
        int32_t inBundle = 0;
        for (const AsyncFileEntry& e : entries) {
            OutputConsole->Output("LOAD: checking file %s\n", e.name.c_str());
            if (LoadSave_BundleFileExists(e.name.c_str())) ++inBundle;
        }
        OutputConsole->Output("LOAD: numFiles %d, numBundleFiles %d\n", int(entries.size()), inBundle);
        // Passes when none or all of the names are in the bundle. With three files, one bundled is
        // refused, while zero or three go ahead. The names are checked without the group prefix.
        if (inBundle > 0 && size_t(inBundle) < entries.size()) {
            Error_Fatal("Do not mix buffer loads from bundle and savedata in one group.");
            return -1;
        }
    }
    return (new ASYNC_SAVE_LOAD_REQ_CONTEXT(std::move(entries), groupName, save))->id;
}

// Copies the bytes right away, so later changes to the buffer, or its deletion, do not affect what
// is written. Inside an open group the result stays -1, and the id comes from
// F_BufferAsyncGroupEnd.
void F_BufferSaveAsync(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, -1);
    IBuffer* b = Checked(args);
    const char* name = Argument_GetString(args, 1);
    if (!b || !name) return;
    if (!Group.loads.empty()) return Error_Fatal("mixing async save and loads in the same group");
    AsyncFileEntry entry;
    entry.name = name;
    // The range is kept inside the buffer.
    const int64_t offset = std::clamp<int64_t>(I(args, 2), 0, b->size);
    int64_t size = I(args, 3);
    // A negative or too long size means up to the end. In a 100-byte buffer, offset 90 with size
    // 50 gives 10 bytes, and offset 200 is clamped to 100, which leaves none. The 64-bit types
    // keep the sum from overflowing.
    if (size < 0 || offset + size > b->size) size = b->size - offset;
    entry.bytes.assign(b->data + offset, b->data + offset + size);
    entry.size = int32_t(size);
    entry.offset = int32_t(offset);
    Group.saves.push_back(std::move(entry));
    // Outside a group the single entry is submitted at once, under the group name "default".
    if (!Group.open) RValue_SetReal(result, Submit(true, "default"));
}

// Only records the request: the file is read and the buffer written when Process runs. Until then
// the buffer keeps its old contents, and it is found again by index and serial.
void F_BufferLoadAsync(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, -1);
    IBuffer* b = Checked(args);
    const char* name = Argument_GetString(args, 1);
    if (!b || !name) return;
    if (!Group.saves.empty()) return Error_Fatal("mixing async save and loads in the same group");
    AsyncFileEntry entry;
    entry.name = name;
    entry.buffer = I(args, 0);
    entry.bufferSerial = b->serial;
    entry.offset = std::max(I(args, 2), 0);
    // Kept as given, since a negative size has a meaning in the copy and one beyond the file's end
    // is cut there.
    entry.size = I(args, 3);
    Group.loads.push_back(std::move(entry));
    if (!Group.open) RValue_SetReal(result, Submit(false, "default"));
}

void F_BufferAsyncGroupBegin(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (Group.open) return Error_Fatal("only one buffer group at a time");
    const char* name = Argument_GetString(args, 0);
    // The name becomes a folder in the save path, so separators would change where files land. The
    // tests come before any change to Group, so a refused name leaves no group open.
    if (!name || std::strpbrk(name, " \t\r\n\\/"))
        return Error_Fatal("Group name should not contain whitespace or slash characters.");
    Group.open = true;
    Group.name = name;
}

void F_BufferAsyncGroupEnd(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, -1);
    if (!Group.open) return Error_Fatal("no matching buffer_group_begin");
    // Only one of the lists can hold entries, so the order of these tests does not decide between
    // them.
    if (!Group.loads.empty()) RValue_SetReal(result, Submit(false, Group.name));
    else if (!Group.saves.empty()) RValue_SetReal(result, Submit(true, Group.name));
    else Error_Fatal("no content in group to save");
    // Reached after a refused or empty group too, so the group is closed in each case and a new
    // one can begin. The other option values carry over to later groups.
    Group.accountIndex = -1;
    Group.open = false;
    Group.name.clear();
}

// Stores a setting in Group and does not require a group to be open. The result is 1 for the two
// titles and showdialog; the other names, known or not, leave it at 0.
void F_BufferAsyncGroupOption(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, 0);
    const char* option = Argument_GetString(args, 0);
    const std::string name = option ? option : "";
    // Null for a value that is not a string; the titles then become empty and temprloc adds
    // nothing.
    const char* text = args[1].Kind() == kKindString ? Argument_GetString(args, 1) : nullptr;
    if (name == "subtitle" || name == "slottitle") {
        (name == "subtitle" ? Group.subtitle : Group.slotTitle) = text ? text : "";
        RValue_SetReal(result, 1);
    } else if (name == "showdialog") {
        // Numbers above 0.5 count as true: 1 shows the dialog, 0.5 and 0 do not.
        Group.showDialog = Argument_GetReal(args, 1) > 0.5;
        RValue_SetReal(result, 1);
    } else if (name == "temprloc") {
        // Only places inside the temporary or save folders may be added.
        const std::string path = text ? SaveAreaPath(text) : std::string();
        if (!path.empty()) PathList_Add(&PrefixWhitelist, path.c_str(), true);
    } else if (name == "savepadindex") {
        Group.savePadIndex = I(args, 1);
    } else if (name == "saveslotsize") {
        Group.saveSlotSize = I(args, 1);
    } else if (name == "vita_outofspace_msg") {
        Group.outOfSpaceMessage = I(args, 1);
    } else if (name == "accountindex") {
        Group.accountIndex = I(args, 1);
    } else {
        OutputConsole->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", name.c_str());
    }
}

// ---- Copies, queries, digests, compression ------------------------------------------------------

void F_BufferCopy(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Both buffers are looked up before either is tested, and a bad source is reported first. The
    // result is set only once the copy has been made.
    IBuffer* source = Buffer_Get(I(args, 0));
    IBuffer* destination = Buffer_Get(I(args, 3));
    if (!source) return Error_Fatal("Illegal Source Buffer Index %d", I(args, 0));
    if (!destination) return Error_Fatal("Illegal Destination Buffer Index %d", I(args, 3));
    // Two different arguments can convert to the same index, so the buffers themselves are
    // compared.
    if (source == destination) return Error_Fatal("Source and Destination buffers can't be the same");
    source->Copy(I(args, 1), I(args, 2), destination, I(args, 4));
    RValue_SetReal(result, 0);
}

void F_BufferExists(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Quiet makes this usable on any value: undefined or an unknown index gives 0 and raises no
    // error.
    RValue_SetReal(result, Quiet(args) ? 1 : 0);
}
void F_BufferGetType(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = Quiet(args);
    RValue_SetReal(result, b ? b->type : -1);
}
void F_BufferGetAlignment(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = Quiet(args);
    RValue_SetReal(result, b ? b->alignment : -1);
}

void F_BufferFill(RValue*, CInstance*, CInstance*, int, RValue* args) {
    // The arguments do not reach Fill in the caller's order: 1, 4 and 2 go first, then a pointer
    // to 3 so that the value keeps its kind.
    if (IBuffer* b = Checked(args)) b->Fill(I(args, 1), I(args, 4), I(args, 2), &args[3], -1, true);
}

void F_BufferGetSize(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, -1);
    if (IBuffer* b = Checked(args)) RValue_SetReal(result, b->size);
}
void F_BufferTell(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, -1);
    if (IBuffer* b = Checked(args)) RValue_SetReal(result, b->position);
}
void F_BufferResize(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* b = Checked(args)) b->Resize(I(args, 1));
}
void F_BufferMd5(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // The digest method writes the result itself, so after an illegal index the result is not
    // touched here. SHA1 and Base64Encode below work the same way.
    if (IBuffer* b = Checked(args)) b->MD5(result, I(args, 1), I(args, 2));
}
void F_BufferSha1(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* b = Checked(args)) b->SHA1(result, I(args, 1), I(args, 2));
}
void F_BufferBase64Encode(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* b = Checked(args)) b->Base64Encode(result, I(args, 1), I(args, 2));
}

// Decodes into a new buffer and adds it to the table only on success. A failed decode deletes the
// buffer and returns -1 without raising an error, unlike F_BufferLoad.
void F_BufferBase64Decode(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, -1);
    const char* text = Argument_GetString(args, 0);
    auto* buffer = new Buffer_Standard();
    if (!buffer->Base64Decode(text, 0, -1)) {
        delete buffer;
        return;
    }
    RValue_SetReal(result, Buffer_Add(buffer));
}

void F_BufferBase64DecodeExt(RValue*, CInstance*, CInstance*, int, RValue* args) {
    // Decodes into an existing buffer at the given offset and sets no result.
    if (IBuffer* b = Checked(args)) b->Base64Decode(Argument_GetString(args, 1), I(args, 2), -1);
}

void F_BufferSizeof(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // The argument is a data type, not a buffer index, so no lookup takes place.
    RValue_SetReal(result, Buffer_SizeOfType(I(args, 0)));
}

void F_BufferGetAddress(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = Checked(args);
    if (!b) return;
    // The fields are set by hand below, so the old contents must be released first.
    RValue_FreeIfNeeded(result);
    // This points at the buffer's live bytes, not at a copy. It stops being valid once a resize
    // moves the block or the buffer is deleted.
    result->ptr = b->data;
    result->flags = 0;
    result->kind = kKindPtr;
}


// Leaves the source as it is and puts the compressed range in a new buffer, whose index is the
// result. A null block leaves the result at -1.
void F_BufferCompress(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, -1);
    IBuffer* b = Buffer_Get(I(args, 0));
    if (!b) return Error_BuildReport("Error in buffer_compress(): Illegal Buffer Index", 0);
    int32_t length = 0;
    if (uint8_t* block = b->Compress(I(args, 1), I(args, 2), &length)) RValue_SetReal(result, Buffer_CreateFromMemory(block, length, true));
}

// The counterpart of F_BufferCompress, but it takes no range. The output length is known only
// after the call, and the new buffer is created with exactly that length.
void F_BufferDecompress(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, -1);
    IBuffer* b = Buffer_Get(I(args, 0));
    if (!b) return Error_BuildReport("Error in buffer_decompress(): Illegal Buffer Index", 0);
    int32_t length = 0;
    if (uint8_t* block = b->Decompress(&length)) RValue_SetReal(result, Buffer_CreateFromMemory(block, length, true));
}

// Rows pair a name with its handler and argument count. Handlers index args without looking at the
// count they receive, so the number here must cover the highest index read: F_BufferFill reads
// args[4] and its row says 5. Keep the rows in order.
constexpr BuiltinRow kBufferBuiltins[] = {
    {"buffer_create", F_BufferCreate, 3, 0, When::Always},
    {"buffer_delete", F_BufferDelete, 1, 0, When::Always},
    {"buffer_write", F_BufferWrite, 3, 0, When::Always},
    {"buffer_read", F_BufferRead, 2, 0, When::Always},
    {"buffer_poke", F_BufferPoke, 4, 0, When::Always},
    {"buffer_peek", F_BufferPeek, 3, 0, When::Always},
    {"buffer_seek", F_BufferSeek, 3, 0, When::Always},
    {"buffer_save", F_BufferSave, 2, 0, When::Always},
    {"buffer_save_ext", F_BufferSaveExt, 4, 0, When::Always},
    {"buffer_load", F_BufferLoad, 1, 0, When::Always},
    {"buffer_load_ext", F_BufferLoadExt, 3, 0, When::Always},
    {"buffer_load_partial", F_BufferLoadPartial, 5, 0, When::Always},
    {"buffer_save_async", F_BufferSaveAsync, 4, 0, When::Always},
    {"buffer_load_async", F_BufferLoadAsync, 4, 0, When::Always},
    {"buffer_async_group_begin", F_BufferAsyncGroupBegin, 1, 0, When::Always},
    {"buffer_async_group_end", F_BufferAsyncGroupEnd, 0, 0, When::Always},
    {"buffer_async_group_option", F_BufferAsyncGroupOption, 2, 0, When::Always},
    {"buffer_copy", F_BufferCopy, 5, 0, When::Always},
    {"buffer_exists", F_BufferExists, 1, 0, When::Always},
    {"buffer_get_type", F_BufferGetType, 1, 0, When::Always},
    {"buffer_get_alignment", F_BufferGetAlignment, 1, 0, When::Always},
    {"buffer_fill", F_BufferFill, 5, 0, When::Always},
    {"buffer_get_size", F_BufferGetSize, 1, 0, When::Always},
    {"buffer_tell", F_BufferTell, 1, 0, When::Always},
    {"buffer_resize", F_BufferResize, 2, 0, When::Always},
    {"buffer_md5", F_BufferMd5, 3, 0, When::Always},
    {"buffer_sha1", F_BufferSha1, 3, 0, When::Always},
    {"buffer_base64_encode", F_BufferBase64Encode, 3, 0, When::Always},
    {"buffer_base64_decode", F_BufferBase64Decode, 1, 0, When::Always},
    {"buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3, 0, When::Always},
    {"buffer_sizeof", F_BufferSizeof, 1, 0, When::Always},
    {"buffer_get_address", F_BufferGetAddress, 1, 0, When::Always},
    {"buffer_get_surface", F_BufferGetSurface, 5, 0, When::Always},
    {"buffer_set_surface", F_BufferSetSurface, 5, 0, When::Always},
    {"buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3, 0, When::Always},
    {"buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5, 0, When::Always},
    {"buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5, 0, When::Always},
    {"buffer_compress", F_BufferCompress, 3, 0, When::Always},
    {"buffer_decompress", F_BufferDecompress, 1, 0, When::Always},
};

}  // namespace

// The only function here with a declaration outside; the handlers above have internal linkage and
// are reached through the table.
void Buffer_RegisterBuiltins() { Builtin_RegisterTable(kBufferBuiltins); }
