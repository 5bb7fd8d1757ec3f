// runner/game_data_prepare.cpp: the display set-up after the header pass, and the Prepare steps after the full pass.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>

#include "core/console.h"
#include "core/constant.h"
#include "core/game_header.h"
#include "core/game_options.h"
#include "core/script.h"
#include "core/variable_names.h"
#include "graphics/screen_info.h"
#include "platform/extension.h"
#include "resources/chunk_readers.h"
#include "resources/game_options.h"
#include "runner/game_loader.h"
#include "runner/main_window.h"
#include "runner/window_ops.h"
#include "runner/shell_services.h"
#include "sound/audio_sound.h"
#include "sound/sound_hardware.h"

namespace {

// PrepareStep::run takes no arguments, so this wrapper hands over the constant table and its count
// from GameOptions. LoadGameData has to succeed first, since the steps run on what it read.
bool DefineGameConstants() { return Code_Constant_Prepare(GameOptions.constantNames, GameOptions.constantCount); }

bool PrepareSounds() {
    // The hardware comes up before the sounds are prepared. Only the result of Sound_Prepare
    // decides whether the step passes.
    Sound_InitHardware();
    return Sound_Prepare();
}

// The room step's message names the objects: the start-up has always said so.
constexpr PrepareStep kPrepareSteps[] = {
    {"Extension_Prepare() \n", Extension_Prepare, "Failed to prepare extension packages."},
    {"Code_Constant_Prepare() \n", DefineGameConstants, "Failed to define the constants."},
    {"Script_Prepare() \n", Script_Prepare, "Failed to compile the scripts."},
    {"TimeLine_Prepare() \n", TimeLine_Prepare, "Failed to compile the actions in the time lines."},
    {"Object_Prepare() \n", Object_Prepare, "Failed to compile the actions in the objects."},
    {"Room_Prepare() \n", Room_Prepare, "Failed to compile the actions in the objects."},
    {"Sound_Prepare() \n", PrepareSounds, "Failed to prepare the sounds."},
};

}  // namespace

// Runs after the header pass, because the window size and flags come from GameHeader. The order is
// display mode, graphics device, then textures.
bool SetupDisplayAndTextures() {
    // Without this option bit the display keeps its current mode and the option's mode is never
    // asked for.
    if (GameOptions.bits & kOptionChangeDisplay) {
        const OptionDisplayMode mode = Option_GetDisplayMode();
        Display_SetAll(mode.width, mode.height, mode.frequency, mode.bitsPerPixel);
    }
    StartupConsole->Output("GR_D3D_Init()\n");
    // A failed start returns here, before any of the three texture calls runs without a device.
    if (!GR_D3D_Init(Window_State.window, GameHeader.windowWidth, GameHeader.windowHeight, GameHeader.infoFlags)) {
        return false;
    }
    StartupConsole->Output("Background_InitTextures()\n");
    Background_InitTextures();
    StartupConsole->Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    StartupConsole->Output("Font_InitTextures()\n");
    Font_InitTextures();
    return true;
}

// Table order is run order. A failure stops the loop at once: later steps are neither announced
// nor run, and earlier ones are not undone here. A count of 0 succeeds.
bool GameData_RunSteps(const PrepareStep* steps, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Passing the text through "%s" keeps a percent sign in an announcement from being read as
        // a format.
        StartupConsole->Output("%s", steps[i].announcement);
        if (!steps[i].run()) {
            Platform_ShowMessageBox(steps[i].failureMessage);
            return false;
        }
    }
    return true;
}

// Audio_Prepare stays outside the table because its outcome is not checked; it is reached only
// when every step has passed.
bool RunPrepareSteps() {
    if (!GameData_RunSteps(kPrepareSteps, std::size(kPrepareSteps))) return false;
    Audio_Prepare();
    StartupConsole->Output("InitGraphics() \n");
    StartupConsole->Output("Finished PrepareGame() \n");
    return true;
}

// The load must come first: the window colour and the constants step both read GameOptions. A
// failed load returns before either.
bool PrepareGame() {
    // The seed is in whole seconds, so two starts within the same second get the same std::rand
    // sequence.
    std::srand(unsigned(std::time(nullptr)));
    if (!LoadGameData()) {
        DebugConsole->Output("Failed to load the game\n");
        // The consoles are silent in headless runs: the reason also goes to standard error, in every mode.
        if (const char* why = GameData_RefusalReason()) std::fprintf(stderr, "Failed to load the game: %s\n", why);
        else std::fprintf(stderr, "Failed to load the game\n");
        return false;
    }
    // The options' window colour is the window's until a script changes it.
    Window_SetColour(GameOptions.windowColour);
    Variable_InitSlotKinds();
    StartupConsole->Output("PrepareGame()\n");
    return RunPrepareSteps();
}
