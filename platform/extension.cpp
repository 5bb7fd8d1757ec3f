// platform/extension.cpp: extension packages: reading the EXTN chunk, binding, look-up, calls, init and final passes.
#include "platform/extension.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/code.h"
#include "core/constant.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/script.h"
#include "library/dll_functions.h"
#include "platform/extension_class.h"
#include "resources/game_data.h"
#include "world/instance.h"

// Turns the EXTN chunk into a table of packages and makes the functions they declare callable by
// id. Extension_Load parses the chunk through nested readers, which return null or the reason for
// a refusal, and hands the packages to the global ExtensionTable. Extension_Prepare must run next:
// it sizes the two id tables and fills them through DLL_Define. After that Extension_FindFunction
// turns a name into an id, and Extension_CallFunction takes the id to DLL_Call. The init and final
// passes share RunPass, which looks for a script before it looks in the package.
ExtensionTableData ExtensionTable = {nullptr, 0, 0, nullptr, nullptr};

namespace {

constexpr const char* kModule = "Extension";
// Ids index two tables; a game declares a few hundred functions at most, and a larger id from a
// broken container must not make a table of gigabytes.
constexpr uint32_t kMaxFunctionId = 1u << 20;

// A text field: 0 is none; any other offset must hold a whole text inside the container.
bool ReadText(const ChunkView& view, uint32_t offset, const char** text) {
    *text = view.TextAt(offset);
    // A null text fails only for a non-zero offset, so after true the caller may still hold null,
    // meaning the field is absent.
    return offset == 0 || *text;
}

// A list of `count` entry offsets at `at`, each checked to lie inside the container.
bool ListFits(const ChunkView& view, uint64_t at, uint32_t count) { return view.Contains(at, uint64_t(count) * 4); }

// Reads six words, then the argument types that directly follow them. The checks come before the
// first setter, so a refused entry leaves the function at its defaults.
const char* ReadFunction(const ChunkView& view, uint32_t offset, CExtensionFunction* function) {
    ChunkCursor cursor(view, offset);
    uint32_t nameAt, id, kind, returnType, externalAt, count;
    if (!cursor.U32(&nameAt) || !cursor.U32(&id) || !cursor.U32(&kind) || !cursor.U32(&returnType) ||
        !cursor.U32(&externalAt) || !cursor.U32(&count)) {
        return "a function entry runs past the container";
    }
    const char* name;
    const char* external;
    if (!ReadText(view, nameAt, &name) || !ReadText(view, externalAt, &external)) return "a function name is outside the container";
    // The id is still unsigned here, so a stored -1 arrives as 4294967295 and is refused too;
    // 1048576 itself passes.
    if (id > kMaxFunctionId) return "a function id is out of range";
    if (!ListFits(view, cursor.Here(), count)) return "a function's argument list runs past the container";
    function->SetName(name);
    function->id = int32_t(id);
    function->kind = int32_t(kind);
    function->returnType = int32_t(returnType);
    function->SetExternalName(external);
    function->argumentCount = int32_t(count);
    // ListFits has covered the whole list, so these reads need no check. With a count of 20, all
    // 80 bytes must lie in the container but only the first 16 types are stored; GetArgumentType
    // answers 2 for the rest.
    for (uint32_t l = 0; l < count && l < uint32_t(CExtensionFunction::kArgumentTypes); ++l) {
        uint32_t type = 0;
        cursor.U32(&type);
        function->SetArgumentType(int(l), int32_t(type));
    }
    return nullptr;
}

const char* ReadFile(const ChunkView& view, uint32_t offset, CExtensionFile* file) {
    ChunkCursor cursor(view, offset);
    // The container holds the final name before the init name; the cursor only moves forward, so
    // these reads must keep that order.
    uint32_t fileAt, finalAt, initAt, kind, count;
    if (!cursor.U32(&fileAt) || !cursor.U32(&finalAt) || !cursor.U32(&initAt) || !cursor.U32(&kind) || !cursor.U32(&count)) {
        return "a file entry runs past the container";
    }
    const char *fileName, *finalName, *initName;
    if (!ReadText(view, fileAt, &fileName) || !ReadText(view, finalAt, &finalName) || !ReadText(view, initAt, &initName)) {
        return "a file's name is outside the container";
    }
    if (!ListFits(view, cursor.Here(), count)) return "a file's function list runs past the container";
    file->SetFileName(fileName);
    file->SetFinalName(finalName);
    file->SetInitName(initName);
    file->kind = int32_t(kind);
    // ListFits comes first, so a broken count cannot create more functions than the container has
    // room to list.
    file->ResizeFunctions(count);
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t at = 0;
        cursor.U32(&at);
        // A zero offset is no valid entry; the function keeps its defaults and binds nothing.
        if (at == 0) continue;
        if (const char* why = ReadFunction(view, at, file->functions[k].get())) return why;
    }
    return nullptr;
}

const char* ReadPackage(const ChunkView& view, uint32_t offset, CExtensionPackage* package) {
    ChunkCursor cursor(view, offset);
    uint32_t nameAt, secondAt, thirdAt, count;
    if (!cursor.U32(&nameAt) || !cursor.U32(&secondAt) || !cursor.U32(&thirdAt) || !cursor.U32(&count)) {
        return "a package entry runs past the container";
    }
    const char *name, *second, *third;
    if (!ReadText(view, nameAt, &name) || !ReadText(view, secondAt, &second) || !ReadText(view, thirdAt, &third)) {
        return "a package name is outside the container";
    }
    if (!ListFits(view, cursor.Here(), count)) return "a package's file list runs past the container";
    package->SetName(name);
    package->SetKeptTexts(second, third);
    package->ResizeFiles(count);
    // ResizeFiles has already put an empty file in every slot, so a zero offset leaves a file
    // without names or functions, and the later passes find nothing to do in it.
    for (uint32_t j = 0; j < count; ++j) {
        uint32_t at = 0;
        cursor.U32(&at);
        if (at == 0) continue;
        if (const char* why = ReadFile(view, at, package->files[j].get())) return why;
    }
    return nullptr;
}

// A refusal part of the way leaves the packages read so far in the vector, whose unique_ptrs free
// them when the caller returns.
const char* ReadPackages(const ChunkView& view, std::vector<std::unique_ptr<CExtensionPackage>>* packages) {
    uint32_t count = 0;
    // A chunk too short to hold the count means no packages, not an error. The test also keeps
    // size - 4 below from wrapping round.
    if (view.size < 4) return nullptr;
    view.ReadU32(view.DataOffset(), &count);
    // The product is taken in 64 bits so a huge count cannot wrap. With a size of 12, a count of 2
    // needs 8 bytes and fits, while a count of 3 needs 12 and is refused.
    if (uint64_t(count) * 4 > view.size - 4) return "the package list runs past the chunk";
    packages->resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        view.ReadU32(uint64_t(view.DataOffset()) + 4 + 4 * uint64_t(i), &at);
        // Unlike a file or function, a package with a zero offset stays null, so code that looks
        // inside a table slot must test it first.
        if (at == 0) continue;
        (*packages)[i] = std::make_unique<CExtensionPackage>();
        if (const char* why = ReadPackage(view, at, (*packages)[i].get())) return why;
    }
    return nullptr;
}

// Visits in package, file and function order. Prepare depends on this when two functions share an
// id: the one visited later overwrites the table entries.
template <typename Visit>
void ForEachFunction(Visit visit) {
    for (int32_t i = 0; i < ExtensionTable.count; ++i) {
        CExtensionPackage* package = ExtensionTable.packages[i];
        if (!package) continue;
        for (auto& file : package->files) {
            for (auto& function : file->functions) visit(package, file.get(), function.get());
        }
    }
}

// The first match in file order wins. A function left without a name is passed over, since strcmp
// needs a text on both sides.
const CExtensionFunction* FindInPackage(const CExtensionPackage& package, const char* name) {
    for (const auto& file : package.files) {
        for (const auto& function : file->functions) {
            if (function->name && function->id >= 0 && std::strcmp(function->name, name) == 0) return function.get();
        }
    }
    return nullptr;
}

// The reset matters as much as the freeing: a null callKind makes Extension_CallFunction refuse
// calls, and the search for the largest id in Prepare has to start from 0.
void FreeIdTables() {
    MemoryManager_Free(ExtensionTable.dllIndex);
    MemoryManager_Free(ExtensionTable.callKind);
    ExtensionTable.dllIndex = nullptr;
    ExtensionTable.callKind = nullptr;
    ExtensionTable.maxId = 0;
}

// Filling with -1 marks the ids that no function claims, and Extension_CallFunction refuses any
// call kind other than 0.
int32_t* NewIdTable(int32_t entries) {
    auto* table = static_cast<int32_t*>(MemoryManager_Alloc(sizeof(int32_t) * size_t(entries), kModule, __LINE__, false));
    for (int32_t i = 0; i < entries; ++i) table[i] = -1;
    return table;
}

enum class Pass : uint8_t { Init, Final };

// Runs one function per file at most and stops at the first failure, so later files are not
// reached. Each way out frees the result value.
bool RunPass(Pass pass) {
    RValue result;
    RValue_SetReal(&result, 0.0);
    for (int32_t i = 0; i < ExtensionTable.count; ++i) {
        const CExtensionPackage* package = ExtensionTable.packages[i];
        if (!package) continue;
        for (const auto& file : package->files) {
            const char* name = pass == Pass::Init ? file->initName : file->finalName;
            if (!name || !*name) continue;
            // One result value serves all the calls, so it goes back to 0 before the next one.
            RValue_AssignReal(&result, 0.0);
            // A bare instance stands in as self and other for the call.
            CInstance self(0.0f, 0.0f, 0, 0);
            // Scripts are tried first, so a script with the same name hides the package's own
            // function.
            const int script = Script_IndexOf(name);
            if (script >= 0) {
                if (!Script_Run(script, &self, &self, 0, &result, nullptr)) {
                    Error_Display(Code_PendingErrorText(), true);
                    RValue_FreeIfNeeded(&result);
                    return false;
                }
                continue;
            }
            // Only the package that owns the file is searched; a function of that name in another
            // package does not count.
            const CExtensionFunction* function = FindInPackage(*package, name);
            if (!function) {
                char message[320];
                std::snprintf(message, sizeof message,
                              pass == Pass::Init ? "Could not locate initialization function %s"
                                                 : "Could not locate finalization function %s",
                              name);
                Error_Display(message, true);
                RValue_FreeIfNeeded(&result);
                return false;
            }
            // The return value is not looked at, so a function with nothing bound at its id does
            // not end the pass.
            Extension_CallFunction(function->id, 0, nullptr, &result);
        }
    }
    RValue_FreeIfNeeded(&result);
    return true;
}

}  // namespace

// The old table goes first, so a refused or empty chunk leaves no packages behind. The new ones
// are built in a local vector and reach the table only once the whole chunk has been read.
bool Extension_Load(const uint8_t* data, uint32_t size, const uint8_t* /*base*/) {
    Extension_FreeAll();
    std::vector<std::unique_ptr<CExtensionPackage>> packages;
    if (const char* why = ReadPackages(GameData_ChunkView(data, size), &packages)) {
        GameData_Refuse("EXTN: %s", why);
        return false;
    }
    if (packages.empty()) return false;
    ExtensionTable.packages = static_cast<CExtensionPackage**>(
        MemoryManager_Alloc(sizeof(CExtensionPackage*) * packages.size(), kModule, __LINE__, true));
    ExtensionTable.count = int32_t(packages.size());
    // Ownership moves to the raw table here; from now on Extension_FreeAll or the reserved-name
    // drop in Prepare deletes the package.
    for (size_t i = 0; i < packages.size(); ++i) ExtensionTable.packages[i] = packages[i].release();
    return false;
}

bool Extension_Prepare() {
    for (int32_t i = 0; i < ExtensionTable.count; ++i) {
        // A reference to the slot, so that setting it to null below clears the table entry and not
        // a local copy.
        CExtensionPackage*& package = ExtensionTable.packages[i];
        if (!package) continue;
        if (std::strcmp(package->name ? package->name : "", kReservedExtensionPackage) == 0) {
            delete package;
            package = nullptr;
            continue;
        }
        for (const auto& file : package->files) {
            for (const auto& constant : file->constants) Constant_AddFromText(constant->name, constant->value);
        }
    }

    FreeIdTables();
    // The largest id must be known before the tables are made. With ids 3 and 7, maxId becomes 7
    // and each table gets 8 entries, of which six stay at -1.
    ForEachFunction([](CExtensionPackage*, CExtensionFile*, CExtensionFunction* function) {
        if (function->id > ExtensionTable.maxId) ExtensionTable.maxId = function->id;
    });
    ExtensionTable.dllIndex = NewIdTable(ExtensionTable.maxId + 1);
    ExtensionTable.callKind = NewIdTable(ExtensionTable.maxId + 1);

    ForEachFunction([](CExtensionPackage* package, CExtensionFile* file, CExtensionFunction* function) {
        function->package = package;
        bool textFlags[CExtensionFunction::kArgumentTypes + 1] = {};
        for (int k = 0; k < CExtensionFunction::kArgumentTypes; ++k) {
            // Only type 1 counts as text, so an argument left at the default type 2 is passed as a
            // real.
            textFlags[k] = function->GetArgumentType(k) == CExtensionFunction::kTextType;
        }
        const int32_t convention = function->kind == CExtensionFunction::kCdeclKind ? 0 : 1;
        ExtensionTable.dllIndex[function->id] =
            DLL_Define(file->fileName, function->externalName, convention, function->argumentCount, textFlags,
                       function->returnType == CExtensionFunction::kTextType);
        ExtensionTable.callKind[function->id] = 0;
    });
    return true;
}

int Extension_FindFunction(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < ExtensionTable.count; ++i) {
        const CExtensionPackage* package = ExtensionTable.packages[i];
        if (!package) continue;
        if (const CExtensionFunction* function = FindInPackage(*package, name)) return function->id;
    }
    return -1;
}

// The bounds test must come before the table look-up. maxId is 0 both with no functions and with a
// single id 0, so the null test on callKind covers the time before Prepare.
bool Extension_CallFunction(int32_t id, int32_t argc, const RValue* args, RValue* result) {
    if (id < 0 || id > ExtensionTable.maxId || !ExtensionTable.callKind) return false;
    if (ExtensionTable.callKind[id] != 0) return false;
    DLL_Call(ExtensionTable.dllIndex[id], argc, args, result);
    return true;
}

bool Extension_RunInitFunctions() { return RunPass(Pass::Init); }

bool Extension_RunFinalFunctions() { return RunPass(Pass::Final); }

// Leaves the table as it was at the start, so it can be called again or followed by a new
// Extension_Load. Deleting an empty slot does nothing.
void Extension_FreeAll() {
    for (int32_t i = 0; i < ExtensionTable.count; ++i) delete ExtensionTable.packages[i];
    MemoryManager_Free(ExtensionTable.packages);
    ExtensionTable.packages = nullptr;
    ExtensionTable.count = 0;
    FreeIdTables();
}
