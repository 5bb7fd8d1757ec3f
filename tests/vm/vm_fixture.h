// tests/vm/vm_fixture.h: bytecode games built with the assembler and the container writer, loaded through both passes and run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/code.h"
#include "core/error_report.h"
#include "core/game_header.h"
#include "core/script.h"
#include "runner/variable_catalogue.h"
#include "tests/resources/gamedata_fixture.h"
#include "tools/packer/bytecode_assembler.h"
#include "vm/vm_interpreter.h"

namespace vm_test {

struct Code {
    std::string name;
    std::string text;
    uint16_t argumentWord = 0;
    uint16_t localCount = 0;  // slots of the code's locals; 0 keeps them in the map
};

// The fixture's game: code 0 is the program; the others are scripts (script i - 1 is code i).
class VMGame : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        VM_InstallHooks();
        CompiledCodeMode = false;
        LaunchedGameMode = true;
        Error_ResetState();
    }
    void TearDown() override {
        Script_ClearTable();
        Error_ResetState();
        GameDataTest::TearDown();
    }

    // A fresh game of one object, "thing", script objects on or off, the built-in variables registered.
    void NewGameOfOneObject(bool scriptObjects) {
        game = FormWriter();
        if (scriptObjects) game.header.infoFlags |= kHeaderFlagScriptObjects;
        FormObject thing;
        thing.name = "thing";
        game.objects = {thing};
        BuiltinVariable_RegisterAll();
    }

    // Each case through the handlers alone and through the plain loop, script objects off and on:
    // the same lines both ways, and with script objects off the case's expected ones where it has
    // them. run(case, scriptObjects, handlersOnly) gives a run's lines.
    template <class Case, class Run>
    static void ExpectLoopsAgree(const std::vector<Case>& cases, Run run) {
        for (const Case& c : cases) {
            for (bool scriptObjects : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (scriptObjects ? ", script objects on" : ", script objects off"));
                const std::vector<std::string> handlers = run(c, scriptObjects, true);
                EXPECT_EQ(run(c, scriptObjects, false), handlers);
                if (!scriptObjects && !c.expected.empty()) {
                    EXPECT_EQ(handlers, c.expected);
                }
            }
        }
    }

    // Assembles the codes into `game` (scripts named after their codes).
    void Assemble(const std::vector<Code>& codes) {
        for (size_t i = 0; i < codes.size(); ++i) {
            FormCode code;
            code.name = codes[i].name;
            code.argumentWord = codes[i].argumentWord;
            code.localCount = codes[i].localCount;
            std::string why;
            ASSERT_TRUE(Bytecode_Assemble(codes[i].text, &code, &game.stringTable, &why)) << codes[i].name << ": " << why;
            game.codes.push_back(code);
            if (i > 0) game.scripts.push_back(FormScript{codes[i].name, uint32_t(i)});
        }
        // With script objects on, every script owning its block runs once at start; the scripts
        // here are functions, so they join one block as functions compiled together do.
        if ((game.header.infoFlags & kHeaderFlagScriptObjects) && game.header.formatVersion >= 15 && codes.size() > 1) {
            FormCode owner;
            owner.name = "gml_Script_functions";
            std::string why;
            ASSERT_TRUE(Bytecode_Assemble("exit.i\n", &owner, &game.stringTable, &why)) << why;
            const uint32_t ownerIndex = uint32_t(game.codes.size());
            game.codes.push_back(owner);
            for (size_t i = 1; i < codes.size(); ++i) {
                FormCode& function = *game.codes[i];
                ASSERT_TRUE(Bytecode_Assemble(codes[i].text + "\nexit.i\n", &function, &game.stringTable, &why)) << why;
                function.joinsBlockOf = ownerIndex;
            }
        }
        // The older VARI chunk is read only from 32 bytes on: three names more make sure of it.
        if (game.header.formatVersion < 15) {
            FormCode pad;
            pad.name = "pad";
            std::string why;
            ASSERT_TRUE(Bytecode_Assemble("push.v global.pad_a\npush.v global.pad_b\npush.v global.pad_c\n", &pad,
                                          &game.stringTable, &why));
            game.codes.push_back(pad);
        }
    }

    // Loads the game and prepares its scripts; true when both passes accepted it.
    bool LoadGame() {
        bytes = game.Build();
        if (!Load(bytes)) return false;
        return Script_Prepare();
    }

    // Runs code 0 with no instance; the lines show_debug_message printed.
    std::vector<std::string> RunProgram(RValue* result = nullptr) {
        ClearLog();
        CCode program(0, 0);
        Code_Execute(nullptr, nullptr, &program, result, 0);
        std::vector<std::string> lines;
        for (const std::string& line : LogLines()) lines.push_back(line);
        return lines;
    }

    // The last error's message, without its heading; "" when none.
    static std::string LastError() {
        std::string text = ErrorState.lastError && ErrorState.lastError->text ? ErrorState.lastError->text : "";
        size_t start = text.find(":\n\n\n");
        if (start == std::string::npos) return text;
        start += 4;
        return text.substr(start, text.find("\n", start) - start);
    }

    FormWriter game;
    std::vector<uint8_t> bytes;
};

}  // namespace vm_test
