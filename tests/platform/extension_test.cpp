// tests/platform/extension_test.cpp: extension packages read from a container, bound to the sample library, called by name and by bytecode, and their init and final passes.
#include "platform/extension.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "core/script.h"
#include "library/dll_functions.h"
#include "library/save_area.h"
#include "platform/extension_class.h"
#include "tests/vm/vm_fixture.h"

namespace {

constexpr uint32_t kText = 1, kReal = 2;

FormExtensionFunction Function(const char* name, uint32_t id, uint32_t returnType, std::vector<uint32_t> types,
                               const char* external = nullptr) {
    FormExtensionFunction f;
    f.name = name;
    f.id = id;
    f.returnType = returnType;
    f.externalName = external ? external : name;
    f.argumentTypes = std::move(types);
    return f;
}

FormExtensionFile SampleFile(std::vector<FormExtensionFunction> functions, const char* init = "sample_init",
                             const char* final = "sample_final") {
    FormExtensionFile file;
    file.fileName = "sample.so";
    if (init) file.initName = init;
    if (final) file.finalName = final;
    file.functions = std::move(functions);
    return file;
}

FormExtension Package(const char* name, std::vector<std::optional<FormExtensionFile>> files) {
    FormExtension package;
    package.name = name;
    package.files = std::move(files);
    return package;
}

std::vector<FormExtensionFunction> SampleFunctions(uint32_t firstId) {
    return {Function("sample_add", firstId, kReal, {kReal, kReal}), Function("sample_greet", firstId + 1, kText, {kText}),
            Function("sample_init", firstId + 2, kReal, {}), Function("sample_final", firstId + 3, kReal, {}),
            Function("init_count", firstId + 4, kReal, {}, "sample_init_count"),
            Function("final_count", firstId + 5, kReal, {}, "sample_final_count")};
}

class Extensions : public vm_test::VMGame {
protected:
    void SetUp() override {
        VMGame::SetUp();
        char pattern[] = "/tmp/extbundleXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Bundle = std::string(pattern) + "/";
        std::filesystem::copy_file(NATIVE_SAMPLE_PATH, Bundle + "sample.so");
        SaveArea_Hooks.bundleFolder = [] { return Bundle; };
        Builtin_Hooks.findExtensionFunction = Extension_FindFunction;
        Builtin_Hooks.callExtensionFunction = Extension_CallFunction;
        DLL_FreeTable();
    }
    void TearDown() override {
        DLL_Free("sample.so");
        DLL_FreeTable();
        Extension_FreeAll();
        Builtin_Hooks = BuiltinRegistryHooks{};
        SaveArea_Hooks = SaveAreaHooks{};
        std::filesystem::remove_all(Bundle);
        VMGame::TearDown();
    }

    // Loads the game with a do-nothing program, then binds the packages.
    void LoadAndPrepare() {
        if (game.codes.empty()) Assemble({{"main", "exit.i\n"}});
        ASSERT_TRUE(LoadGame());
        ASSERT_TRUE(Extension_Prepare());
    }

    double CallReal(const char* name) {
        RValue result;
        RValue_SetReal(&result, -99);
        EXPECT_TRUE(Extension_CallFunction(Extension_FindFunction(name), 0, nullptr, &result));
        return result.real;
    }

    static std::string LastErrorText() {
        return ErrorState.lastError && ErrorState.lastError->text ? ErrorState.lastError->text : "";
    }

    static inline std::string Bundle;
};

TEST_F(Extensions, AContainersPackageIsReadBoundAndCalledFromBytecode) {
    FormExtension package = Package("sample_pkg", {SampleFile(SampleFunctions(3))});
    package.second = "kept";
    game.extensions = {std::nullopt, package};
    Assemble({{"main", R"(
        push.s "pan"
        conv.s.v
        call.i sample_greet 1
        call.i show_debug_message 1
        popz.v
        pushi 4
        conv.i.v
        push.d 1.5
        conv.d.v
        call.i sample_add 2
        call.i show_debug_message 1
        popz.v
    )"}});
    LoadAndPrepare();

    ASSERT_EQ(ExtensionTable.count, 2);
    EXPECT_EQ(ExtensionTable.packages[0], nullptr);
    EXPECT_STREQ(ExtensionTable.packages[1]->name, "sample_pkg");
    EXPECT_STREQ(ExtensionTable.packages[1]->keptTexts[0], "kept");
    EXPECT_EQ(ExtensionTable.maxId, 8);
    EXPECT_EQ(ExtensionTable.callKind[0], -1);  // ids without a function stay unbound
    EXPECT_GE(ExtensionTable.dllIndex[3], 0);

    int id = -1;
    ASSERT_TRUE(Builtin_ResolveName("sample_add", &id));
    EXPECT_EQ(id, kExtensionIdBase + 3);
    EXPECT_EQ(RunProgram(), (std::vector<std::string>{"hello, pan", "5.50"}));
    EXPECT_EQ(LastError(), "");
}

TEST_F(Extensions, InitAndFinalPassesRunEachFilesFunctionsInOrder) {
    game.extensions = {Package("sample_pkg", {SampleFile(SampleFunctions(1))})};
    LoadAndPrepare();
    const double inits = CallReal("init_count");
    const double finals = CallReal("final_count");
    EXPECT_TRUE(Extension_RunInitFunctions());
    EXPECT_EQ(CallReal("init_count"), inits + 1);
    EXPECT_TRUE(Extension_RunFinalFunctions());
    EXPECT_EQ(CallReal("final_count"), finals + 1);
}

TEST_F(Extensions, AScriptOfTheInitNameRunsInsteadOfTheFunction) {
    game.extensions = {Package("sample_pkg", {SampleFile(SampleFunctions(1))})};
    Assemble({{"main", "exit.i\n"}, {"sample_init", "exit.i\n"}});
    LoadAndPrepare();
    const double inits = CallReal("init_count");
    EXPECT_TRUE(Extension_RunInitFunctions());
    EXPECT_EQ(CallReal("init_count"), inits);
}

TEST_F(Extensions, AMissingInitOrFinalFunctionStopsItsPassWithItsMessage) {
    struct Case {
        const char* init;
        const char* final;
        bool (*pass)();
        const char* message;
    };
    const Case cases[] = {
        {"no_such_init", nullptr, Extension_RunInitFunctions, "Could not locate initialization function no_such_init"},
        {nullptr, "no_such_final", Extension_RunFinalFunctions, "Could not locate finalization function no_such_final"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The second file's init would count, but the pass stops at the first.
        game.extensions = {Package("sample_pkg", {SampleFile(SampleFunctions(1), c.init, c.final), SampleFile({})})};
        LoadAndPrepare();
        const double inits = CallReal("init_count");
        EXPECT_FALSE(c.pass());
        EXPECT_EQ(LastErrorText(), c.message);
        EXPECT_EQ(CallReal("init_count"), inits);
        Error_ResetState();
        Script_ClearTable();
        game = FormWriter{};
    }
}

TEST_F(Extensions, TheReservedPackageIsDroppedAndTheEarlierOfTwoNamesWins) {
    game.extensions = {Package("VexoGames", {SampleFile(SampleFunctions(1))}),
                       Package("vexogames", {SampleFile({Function("sample_add", 7, kReal, {kReal, kReal})}, nullptr, nullptr)}),
                       Package("later", {SampleFile({Function("sample_add", 9, kReal, {kReal, kReal})}, nullptr, nullptr)})};
    LoadAndPrepare();
    EXPECT_EQ(ExtensionTable.packages[0], nullptr);
    EXPECT_EQ(Extension_FindFunction("sample_add"), 7);
    EXPECT_EQ(Extension_FindFunction("sample_greet"), -1);
    EXPECT_TRUE(Extension_RunInitFunctions());  // the dropped package's init does not run
    EXPECT_EQ(ExtensionTable.callKind[1], -1);
}

TEST_F(Extensions, FunctionsThatCannotBindAreCalledAsNoOps) {
    std::vector<uint32_t> twenty(20, kReal);
    game.extensions = {Package("p", {SampleFile({Function("wide", 1, kReal, twenty, "sample_sum16"),
                                                 Function("absent", 2, kReal, {}, "sample_absent")},
                                                nullptr, nullptr)})};
    LoadAndPrepare();
    const CExtensionFunction& wide = *ExtensionTable.packages[0]->files[0]->functions[0];
    EXPECT_EQ(wide.argumentCount, 20);
    EXPECT_EQ(wide.GetArgumentType(15), int32_t(kReal));
    EXPECT_EQ(wide.GetArgumentType(16), 2);
    EXPECT_EQ(ExtensionTable.dllIndex[1], -1);  // more than 16 arguments
    EXPECT_EQ(ExtensionTable.dllIndex[2], -1);
    EXPECT_EQ(CallReal("absent"), 0.0);
    RValue result;
    EXPECT_FALSE(Extension_CallFunction(3, 0, nullptr, &result));
}

TEST_F(Extensions, AnEmptyChunkLeavesNothingToBindOrRun) {
    LoadAndPrepare();
    EXPECT_EQ(ExtensionTable.count, 0);
    EXPECT_EQ(ExtensionTable.maxId, 0);
    EXPECT_EQ(ExtensionTable.callKind[0], -1);
    EXPECT_TRUE(Extension_RunInitFunctions());
    EXPECT_TRUE(Extension_RunFinalFunctions());
}

TEST_F(Extensions, OffsetsOutsideTheContainerRefuseIt) {
    game.extensions = {Package("p", {SampleFile(SampleFunctions(1))})};
    Assemble({{"main", "exit.i\n"}});
    FormLayout layout;
    bytes = game.Build(&layout);
    const uint32_t chunk = FormLayout_Find(layout, "EXTN")->dataOffset;
    const uint32_t package = Form_Read32(bytes, chunk + 4);
    const uint32_t file = Form_Read32(bytes, package + 16);
    Form_Write32(bytes, file + 16, 0x7FFFFFF0);  // function count
    EXPECT_FALSE(Load(bytes));
    EXPECT_EQ(ExtensionTable.count, 0);
}

}  // namespace
