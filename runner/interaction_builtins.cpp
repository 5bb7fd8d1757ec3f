// runner/interaction_builtins.cpp: the interaction family's table in its binding order, and its
// legacy rows that only print a line.
#include "runner/interaction_builtins.h"

#include <iterator>

#include "core/builtin_registry.h"
#include "core/console.h"
#include "core/rvalue.h"
#include "graphics/projection.h"
#include "runner/dialog_builtins.h"
#include "runner/input/gesture.h"
#include "runner/highscore_builtins.h"
#include "runner/input/input_builtins.h"
#include "runner/input/io_state.h"
#include "runner/window_ops.h"

namespace {

// Given to the window once, by RegisterInteractionFunctions, before the first row is registered.
constexpr const char* kDefaultCaption = "Made with Lumora: Atelox";

// ---- Legacy names: nothing is shown here --------------------------------------------------------

// The splash settings are accepted and forgotten.
void F_SplashSetting(RValue*, CInstance*, CInstance*, int, RValue*) {}

// Serves both splash_show_video and show_video, which differ in their argument counts. That works
// because the arguments are never looked at. The result is not written either: the true from
// Splash_ShowVideo is dropped.
void F_SplashShowVideo(RValue*, CInstance*, CInstance*, int, RValue*) {
    Splash_ShowVideo();
    // Runs on every call, whatever Splash_ShowVideo answers, so a script that calls this name
    // loses its pending input state even though nothing appeared.
    IO_Clear();
}
// Shared by splash_show_image and show_image, on the same pattern as the video routine: arguments
// ignored, result untouched, input cleared.
void F_SplashShowImage(RValue*, CInstance*, CInstance*, int, RValue*) {
    Splash_ShowImage();
    IO_Clear();
}
// Shared by splash_show_text with 2 arguments and show_text with 4; neither the arguments nor the
// result is touched.
void F_SplashShowText(RValue*, CInstance*, CInstance*, int, RValue*) {
    Splash_ShowText();
    IO_Clear();
}

// Clears the input but writes no result, the reverse of F_LoadInfo below. The two are written out
// by hand because their lines say "not supported" and do not go through NotImplemented.
void F_ShowInfo(RValue*, CInstance*, CInstance*, int, RValue*) {
    DebugConsole->Output("show_info(str) not supported\n");
    IO_Clear();
}

// Answers 0 and leaves the input state alone, so keys held or pressed around the call stay visible
// to the script.
void F_LoadInfo(RValue* result, CInstance*, CInstance*, int, RValue*) {
    DebugConsole->Output("load_info(str) not supported\n");
    RValue_SetReal(result, 0);
}

// What a name that is not implemented answers after printing its line.
enum class Answer { Unset, One, Zero, EmptyText };

// Common body of the routines stamped out by the macro below. It prints the line, then writes the
// answer, then clears the input if asked. The answer and the clearing are independent choices, so
// a new name has to state both.
void NotImplemented(RValue* result, const char* text, Answer answer, bool clearInput) {
    // The text goes in as an argument to "%s" and not as the format itself, so a percent sign in a
    // name's line would be printed as it stands.
    DebugConsole->Output("%s", text);
    switch (answer) {
        // The result keeps whatever the caller put there. The message_ styling names use this, as
        // they are called for their effect and have no value to give.
        case Answer::Unset: break;
        case Answer::One: RValue_SetReal(result, 1); break;
        case Answer::Zero: RValue_SetReal(result, 0); break;
        // For names whose caller expects text, such as get_directory: the script receives a
        // string, not a number, and can go on treating it as one.
        case Answer::EmptyText: RValue_SetString(result, ""); break;
    }
    if (clearInput) IO_Clear();
}

// Each use expands to a complete function with the signature the table rows need, which is why the
// uses carry no semicolon. The third argument is pasted behind Answer::, so it must be a bare
// enumerator such as Zero. The fourth becomes clearInput. The macro is undefined again after the
// last use.
#define NOT_IMPLEMENTED(routine, text, answer, clear)                     \
    void routine(RValue* result, CInstance*, CInstance*, int, RValue*) { \
        NotImplemented(result, text, Answer::answer, clear);             \
    }
// Prints its line, answers 1 and clears the input. It is the only use that answers One; the menu
// and colour requests answer Zero, and the directory requests answer EmptyText.
NOT_IMPLEMENTED(F_ShowMessageExt, "show_message_ext(str,but1,but2,but3) not impleneted\n", One, true)
NOT_IMPLEMENTED(F_MessageBackground, "message_background(back) not impleneted\n", Unset, false)
NOT_IMPLEMENTED(F_MessageButton, "message_button(spr) not impleneted\n", Unset, false)
NOT_IMPLEMENTED(F_MessageAlpha, "message_alpha(alpha) not impleneted\n", Unset, false)
NOT_IMPLEMENTED(F_MessageTextFont, "message_text_font(name,size,color,style) not impleneted\n", Unset, false)
NOT_IMPLEMENTED(F_MessageButtonFont, "message_button_font(name,size,color,style) not impleneted\n", Unset, false)
NOT_IMPLEMENTED(F_MessageInputFont, "message_input_font(name,size,color,style) not impleneted\n", Unset, false)
NOT_IMPLEMENTED(F_MessageMouseColor, "message_mouse_color(col) not impleneted\n", Unset, false)
NOT_IMPLEMENTED(F_MessageInputColor, "message_input_color(col) not impleneted\n", Unset, false)
NOT_IMPLEMENTED(F_MessagePosition, "message_position(x,y) not impleneted\n", Unset, false)
NOT_IMPLEMENTED(F_MessageSize, "message_size(w,h)not impleneted\n", Unset, false)
NOT_IMPLEMENTED(F_MessageCaption, "message_caption(show,str) not impleneted\n", Unset, false)
NOT_IMPLEMENTED(F_ShowMenu, "show_menu(str,default) not implemented.\n", Zero, true)
NOT_IMPLEMENTED(F_ShowMenuPos, "show_menu_pos(X,Y,str,default) not implemented.\n", Zero, true)
NOT_IMPLEMENTED(F_GetColor, "get_color(def) is not implemented\n", Zero, true)
NOT_IMPLEMENTED(F_GetDirectory, "get_directory(dname) not implemented.\n", EmptyText, true)
NOT_IMPLEMENTED(F_GetDirectoryAlt, "get_directory_alt(capt,root) not implemented.\n", EmptyText, true)
#undef NOT_IMPLEMENTED

void F_Nothing(RValue*, CInstance*, CInstance*, int, RValue*) {}

// Rows that apply only with rooms of layers, or only without them.
enum class Mode : uint8_t { Any, LayerMode, NotLayerMode };
// Pairs a registry row with the condition for registering it. Only `row` is handed to the
// registry; `mode` is read by the loop in RegisterInteractionFunctions and goes no further.
struct InteractionRow {
    BuiltinRow row;
    Mode mode;
};

// Row order decides registration order, so a row inserted or moved shifts the ones behind it. Rows
// skipped for their mode shift them too: keyboard_clear is row 100 here, but it is the 86th
// registered in layer mode (the 14 joystick rows are left out) and the 96th otherwise (the 4
// keyboard_virtual rows are left out). Several names may share a routine: 13 use F_SplashSetting
// and 7 use F_Nothing, which keeps them callable and leaves their result unwritten.
constexpr InteractionRow kInteractionFunctions[] = {
    {{"splash_set_caption", F_SplashSetting, 1, 1, When::Always}, Mode::Any},
    {{"splash_set_fullscreen", F_SplashSetting, 1, 1, When::Always}, Mode::Any},
    {{"splash_set_border", F_SplashSetting, 1, 1, When::Always}, Mode::Any},
    {{"splash_set_size", F_SplashSetting, 2, 1, When::Always}, Mode::Any},
    {{"splash_set_adapt", F_SplashSetting, 1, 1, When::Always}, Mode::Any},
    {{"splash_set_top", F_SplashSetting, 1, 1, When::Always}, Mode::Any},
    {{"splash_set_color", F_SplashSetting, 1, 1, When::Always}, Mode::Any},
    {{"splash_set_main", F_SplashSetting, 1, 1, When::Always}, Mode::Any},
    {{"splash_set_scale", F_SplashSetting, 1, 1, When::Always}, Mode::Any},
    {{"splash_set_cursor", F_SplashSetting, 1, 1, When::Always}, Mode::Any},
    {{"splash_set_interrupt", F_SplashSetting, 1, 1, When::Always}, Mode::Any},
    {{"splash_set_stop_key", F_SplashSetting, 1, 1, When::Always}, Mode::Any},
    {{"splash_set_stop_mouse", F_SplashSetting, 1, 1, When::Always}, Mode::Any},
    {{"splash_show_video", F_SplashShowVideo, 2, 1, When::Always}, Mode::Any},
    {{"splash_show_image", F_SplashShowImage, 2, 1, When::Always}, Mode::Any},
    {{"splash_show_text", F_SplashShowText, 2, 1, When::Always}, Mode::Any},
    {{"show_image", F_SplashShowImage, 3, 1, When::Always}, Mode::Any},
    {{"show_video", F_SplashShowVideo, 3, 1, When::Always}, Mode::Any},
    {{"show_text", F_SplashShowText, 4, 1, When::Always}, Mode::Any},
    {{"show_message", F_ShowMessage, 1, 0, When::Always}, Mode::Any},
    {{"show_question", F_ShowQuestion, 1, 0, When::Always}, Mode::Any},
    {{"show_message_async", F_ShowMessageAsync, 1, 0, When::Always}, Mode::Any},
    {{"show_question_async", F_ShowQuestionAsync, 1, 0, When::Always}, Mode::Any},
    {{"show_error", F_ShowError, 2, 0, When::Always}, Mode::Any},
    {{"show_info", F_ShowInfo, 0, 0, When::Always}, Mode::Any},
    {{"load_info", F_LoadInfo, 1, 0, When::Always}, Mode::Any},
    {{"highscore_show", F_HighscoreShow, 1, 0, When::Always}, Mode::Any},
    {{"highscore_set_background", F_HighscoreSetBackground, 1, 0, When::Always}, Mode::Any},
    {{"highscore_set_border", F_HighscoreSetBorder, 1, 0, When::Always}, Mode::Any},
    {{"highscore_set_font", F_HighscoreSetFont, 3, 0, When::Always}, Mode::Any},
    {{"highscore_set_strings", F_HighscoreSetStrings, 3, 0, When::Always}, Mode::Any},
    {{"highscore_set_colors", F_HighscoreSetColors, 3, 0, When::Always}, Mode::Any},
    {{"highscore_show_ext", F_HighscoreShowExt, 7, 0, When::Always}, Mode::Any},
    {{"highscore_clear", F_HighscoreClear, 0, 0, When::Always}, Mode::Any},
    {{"highscore_add", F_HighscoreAdd, 2, 0, When::Always}, Mode::Any},
    {{"highscore_add_current", F_HighscoreAddCurrent, 0, 0, When::Always}, Mode::Any},
    {{"highscore_value", F_HighscoreValue, 1, 0, When::Always}, Mode::Any},
    {{"highscore_name", F_HighscoreName, 1, 0, When::Always}, Mode::Any},
    {{"draw_highscore", F_DrawHighscore, 4, 0, When::Always}, Mode::Any},
    {{"show_message_ext", F_ShowMessageExt, 4, 0, When::Always}, Mode::Any},
    {{"message_background", F_MessageBackground, 1, 0, When::Always}, Mode::Any},
    {{"message_button", F_MessageButton, 1, 0, When::Always}, Mode::Any},
    {{"message_alpha", F_MessageAlpha, 1, 0, When::Always}, Mode::Any},
    {{"message_text_font", F_MessageTextFont, 4, 0, When::Always}, Mode::Any},
    {{"message_button_font", F_MessageButtonFont, 4, 0, When::Always}, Mode::Any},
    {{"message_input_font", F_MessageInputFont, 4, 0, When::Always}, Mode::Any},
    {{"message_mouse_color", F_MessageMouseColor, 1, 0, When::Always}, Mode::Any},
    {{"message_input_color", F_MessageInputColor, 1, 0, When::Always}, Mode::Any},
    {{"message_position", F_MessagePosition, 2, 0, When::Always}, Mode::Any},
    {{"message_size", F_MessageSize, 2, 0, When::Always}, Mode::Any},
    {{"message_caption", F_MessageCaption, 2, 0, When::Always}, Mode::Any},
    {{"show_menu", F_ShowMenu, 2, 0, When::Always}, Mode::Any},
    {{"show_menu_pos", F_ShowMenuPos, 4, 0, When::Always}, Mode::Any},
    {{"get_integer", F_GetInteger, 2, 0, When::Always}, Mode::Any},
    {{"get_integer_async", F_GetIntegerAsync, 2, 0, When::Always}, Mode::Any},
    {{"get_string", F_GetString, 2, 0, When::Always}, Mode::Any},
    {{"get_string_async", F_GetStringAsync, 2, 0, When::Always}, Mode::Any},
    {{"get_login_async", F_GetLoginAsync, 2, 0, When::Always}, Mode::Any},
    {{"get_color", F_GetColor, 1, 0, When::Always}, Mode::Any},
    {{"get_open_filename", F_GetOpenFilename, 2, 0, When::Always}, Mode::Any},
    {{"get_save_filename", F_GetSaveFilename, 2, 0, When::Always}, Mode::Any},
    {{"get_open_filename_ext", F_GetOpenFilenameExt, 4, 0, When::Always}, Mode::Any},
    {{"get_save_filename_ext", F_GetSaveFilenameExt, 4, 0, When::Always}, Mode::Any},
    {{"get_directory", F_GetDirectory, 1, 0, When::Always}, Mode::Any},
    {{"get_directory_alt", F_GetDirectoryAlt, 2, 0, When::Always}, Mode::Any},
    {{"keyboard_get_numlock", F_KeyboardGetNumlock, 0, 0, When::Always}, Mode::Any},
    {{"keyboard_set_numlock", F_KeyboardSetNumlock, 1, 0, When::Always}, Mode::Any},
    {{"keyboard_key_press", F_KeyboardKeyPress, 1, 0, When::Always}, Mode::Any},
    {{"keyboard_key_release", F_KeyboardKeyRelease, 1, 0, When::Always}, Mode::Any},
    {{"keyboard_set_map", F_KeyboardSetMap, 2, 0, When::Always}, Mode::Any},
    {{"keyboard_get_map", F_KeyboardGetMap, 1, 0, When::Always}, Mode::Any},
    {{"keyboard_unset_map", F_KeyboardUnsetMap, 0, 0, When::Always}, Mode::Any},
    {{"keyboard_check", F_KeyboardCheck, 1, 0, When::Always}, Mode::Any},
    {{"keyboard_check_pressed", F_KeyboardCheckPressed, 1, 0, When::Always}, Mode::Any},
    {{"keyboard_check_released", F_KeyboardCheckReleased, 1, 0, When::Always}, Mode::Any},
    {{"keyboard_check_direct", F_KeyboardCheckDirect, 1, 0, When::Always}, Mode::Any},
    {{"mouse_check_button", F_MouseCheckButton, 1, 0, When::Always}, Mode::Any},
    {{"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1, 0, When::Always}, Mode::Any},
    {{"mouse_check_button_released", F_MouseCheckButtonReleased, 1, 0, When::Always}, Mode::Any},
    {{"mouse_wheel_up", F_MouseWheelUp, 0, 0, When::Always}, Mode::Any},
    {{"mouse_wheel_down", F_MouseWheelDown, 0, 0, When::Always}, Mode::Any},
    {{"keyboard_virtual_show", F_KeyboardVirtualShow, 4, 0, When::Always}, Mode::LayerMode},
    {{"keyboard_virtual_hide", F_KeyboardVirtualHide, 0, 0, When::Always}, Mode::LayerMode},
    {{"keyboard_virtual_status", F_KeyboardVirtualStatus, 0, 0, When::Always}, Mode::LayerMode},
    {{"keyboard_virtual_height", F_KeyboardVirtualHeight, 0, 0, When::Always}, Mode::LayerMode},
    {{"joystick_exists", F_JoystickExists, 1, 0, When::Always}, Mode::NotLayerMode},
    {{"joystick_direction", F_JoystickDirection, 1, 0, When::Always}, Mode::NotLayerMode},
    {{"joystick_name", F_JoystickName, 1, 0, When::Always}, Mode::NotLayerMode},
    {{"joystick_axes", F_JoystickAxes, 1, 0, When::Always}, Mode::NotLayerMode},
    {{"joystick_buttons", F_JoystickButtons, 1, 0, When::Always}, Mode::NotLayerMode},
    {{"joystick_has_pov", F_JoystickHasPov, 1, 0, When::Always}, Mode::NotLayerMode},
    {{"joystick_check_button", F_JoystickCheckButton, 2, 0, When::Always}, Mode::NotLayerMode},
    {{"joystick_xpos", F_JoystickXpos, 1, 0, When::Always}, Mode::NotLayerMode},
    {{"joystick_ypos", F_JoystickYpos, 1, 0, When::Always}, Mode::NotLayerMode},
    {{"joystick_zpos", F_JoystickZpos, 1, 0, When::Always}, Mode::NotLayerMode},
    {{"joystick_rpos", F_JoystickRpos, 1, 0, When::Always}, Mode::NotLayerMode},
    {{"joystick_upos", F_JoystickUpos, 1, 0, When::Always}, Mode::NotLayerMode},
    {{"joystick_vpos", F_JoystickVpos, 1, 0, When::Always}, Mode::NotLayerMode},
    {{"joystick_pov", F_JoystickPov, 1, 0, When::Always}, Mode::NotLayerMode},
    {{"keyboard_clear", F_KeyboardClear, 1, 0, When::Always}, Mode::Any},
    {{"mouse_clear", F_MouseClear, 1, 0, When::Always}, Mode::Any},
    {{"io_clear", F_IoClear, 0, 0, When::Always}, Mode::Any},
    {{"io_handle", F_IoHandle, 0, 0, When::Always}, Mode::Any},
    {{"device_mouse_dbclick_enable", F_Nothing, 0, 0, When::Always}, Mode::Any},
    {{"keyboard_wait", F_KeyboardWait, 0, 0, When::Always}, Mode::Any},
    {{"mouse_wait", F_MouseWait, 0, 0, When::Always}, Mode::Any},
    {{"browser_input_capture", F_Nothing, 1, 0, When::Always}, Mode::Any},
    {{"gpio_set", F_Nothing, 2, 0, When::Always}, Mode::Any},
    {{"gpio_clear", F_Nothing, 1, 0, When::Always}, Mode::Any},
    {{"gpio_get", F_Nothing, 1, 0, When::Always}, Mode::Any},
    {{"gpio_set_mode", F_Nothing, 2, 0, When::Always}, Mode::Any},
    {{"F_GPIO_Set_Function", F_Nothing, 2, 0, When::Always}, Mode::Any},
};
// Stops the build when a row is added or lost without the number being changed on purpose. It
// counts the rows of both modes together, so fewer than 112 are registered in a run: 98 in layer
// mode, 108 without. Two rows that swap places are not noticed.
static_assert(std::size(kInteractionFunctions) == 112, "the interaction family lists 112 names");

}  // namespace

// These three stand outside the unnamed namespace because the header offers them to other code.
// The built-ins above call them through that declaration and discard the answer.
bool Splash_ShowVideo() { return true; }
bool Splash_ShowImage() { return true; }
bool Splash_ShowText() { return true; }

// LayerMode is read here, once per row, so it has to be settled before this call; changing it
// afterwards neither adds nor removes names. The caption is set first, then the rows go in table
// order, and in layer mode the gesture names come last, behind the 98 rows from here.
void RegisterInteractionFunctions() {
    Window_SetCaption(kDefaultCaption, false);
    for (const InteractionRow& r : kInteractionFunctions) {
        // Without layer mode this drops the four keyboard_virtual rows.
        if (r.mode == Mode::LayerMode && !LayerMode) continue;
        // In layer mode this drops the fourteen joystick rows, so those names are not registered
        // from here at all.
        if (r.mode == Mode::NotLayerMode && LayerMode) continue;
        // Rows go in one at a time because each BuiltinRow sits inside an InteractionRow next to
        // its mode, so the table is not a plain array of BuiltinRow that could be passed whole.
        // The loop variable is a reference, so the address points into the static table and stays
        // valid after the loop; a copy would be gone at the end of each turn.
        Builtin_RegisterTable(&r.row, 1);
    }
    // With rooms of layers the gesture family follows right after.
    if (LayerMode) RegisterGestureFunctions();
}
