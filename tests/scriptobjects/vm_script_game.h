// tests/scriptobjects/vm_script_game.h: bytecode games with script objects switched on, loaded and run through the interpreter.
#pragma once

#include "core/game_header.h"
#include "core/script_object_services.h"
#include "scriptobjects/collector.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/global_object.h"
#include "tests/vm/vm_fixture.h"

class VMScriptGame : public vm_test::VMGame {
protected:
    void SetUp() override {
        VMGame::SetUp();
        // Taken before the install call replaces the global hooks, so that TearDown can put back
        // what was there.
        savedHooks = ScriptObject_Hooks;
        ScriptObjects_InstallHooks();
        game.header.infoFlags |= kHeaderFlagScriptObjects;
    }
    void TearDown() override {
        JS_ClearException();
        // Objects go before the prototypes, and both before the base class takes the VM down.
        GC_DestroyAllObjects();
        JS_FreePrototypes();
        VMGame::TearDown();
        // A global switch, turned off so that later tests do not inherit it.
        ScriptObjectsEnabled = false;
        ScriptObject_Hooks = savedHooks;
    }
    ScriptObjectHooks savedHooks{};
};
