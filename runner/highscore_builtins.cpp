// runner/highscore_builtins.cpp: the highscore rows of the interaction family over the table in
// room/highscore. The window they once showed does not exist: its settings are only stored.
#include "runner/highscore_builtins.h"

#include <cmath>

#include "core/argument_fetch.h"
#include "core/runner_globals.h"
#include "core/rvalue.h"
#include "room/highscore.h"
#include "runner/input/io_state.h"

// Each routine fetches its script arguments by position, then either stores them in the shared
// HighscoreTable settings or passes them to the Highscore_ functions, which work on the rows. Only
// the score and name queries write a result; the others leave it as the caller set it. Three
// routines end with IO_Clear: the two that show the table and the one that adds the current score.
#define BUILTIN(name) void name(RValue* result, CInstance*, CInstance*, int argc, RValue* args)

namespace {

// A null text keeps the slot's old value; assigning a null pointer to a std::string would be
// undefined.
void StoreText(std::string* slot, const char* text) {
    if (text) *slot = text;
}

}  // namespace

BUILTIN(F_HighscoreShow) {
    (void)result, (void)argc;
    (void)Argument_GetInt32(args, 0);
    IO_Clear();
}

BUILTIN(F_HighscoreSetBackground) {
    (void)result, (void)argc;
    HighscoreTable.settings.background = Argument_GetInt32(args, 0);
}

BUILTIN(F_HighscoreSetBorder) {
    (void)result, (void)argc;
    HighscoreTable.settings.border = Argument_GetBool(args, 0);
}

BUILTIN(F_HighscoreSetFont) {
    (void)result, (void)argc;
    const char* name = Argument_GetString(args, 0);
    const int32_t size = Argument_GetInt32(args, 1);
    // A null name drops the size as well, so the two change together or not at all.
    if (!name) return;
    HighscoreTable.settings.fontName = name;
    HighscoreTable.settings.fontSize = size;
}

BUILTIN(F_HighscoreSetStrings) {
    (void)result, (void)argc;
    HighscoreSettingsData& s = HighscoreTable.settings;
    // Each string is stored on its own: a null one keeps its old text while the others still
    // change.
    StoreText(&s.caption, Argument_GetString(args, 0));
    StoreText(&s.nobody, Argument_GetString(args, 1));
    StoreText(&s.escape, Argument_GetString(args, 2));
}

BUILTIN(F_HighscoreSetColors) {
    (void)result, (void)argc;
    HighscoreSettingsData& s = HighscoreTable.settings;
    s.backgroundColour = Argument_GetInt32(args, 0);
    s.newEntryColour = Argument_GetInt32(args, 1);
    s.otherColour = Argument_GetInt32(args, 2);
}

// Unlike in F_HighscoreSetFont, a null font name here still lets the size change. The background
// colour and the three strings keep what earlier calls stored.
BUILTIN(F_HighscoreShowExt) {
    (void)result, (void)argc;
    HighscoreSettingsData& s = HighscoreTable.settings;
    (void)Argument_GetInt32(args, 0);
    s.background = Argument_GetInt32(args, 1);
    s.border = Argument_GetBool(args, 2);
    s.newEntryColour = Argument_GetInt32(args, 3);
    s.otherColour = Argument_GetInt32(args, 4);
    StoreText(&s.fontName, Argument_GetString(args, 5));
    s.fontSize = Argument_GetInt32(args, 6);
    IO_Clear();
}

BUILTIN(F_HighscoreClear) {
    (void)result, (void)argc, (void)args;
    Highscore_Reset();
}

BUILTIN(F_HighscoreAdd) {
    (void)result, (void)argc;
    const char* name = Argument_GetString(args, 0);
    Highscore_Add(name, Argument_GetInt32(args, 1));
}

// With the default rounding mode a half goes to the even neighbour: 10.5 is added as 10, 11.5 as
// 12.
BUILTIN(F_HighscoreAddCurrent) {
    (void)result, (void)argc, (void)args;
    // "score" is kept as an int32 whose setter rounds.
    Highscore_Add("DEFAULT", int32_t(std::lrint(RunnerGlobals.score)));
    IO_Clear();
}

BUILTIN(F_HighscoreValue) {
    (void)argc;
    RValue_SetReal(result, Highscore_GetScore(Argument_GetInt32(args, 0)));
}

BUILTIN(F_HighscoreName) {
    (void)argc;
    RValue_SetString(result, Highscore_GetName(Argument_GetInt32(args, 0)));
}

BUILTIN(F_DrawHighscore) {
    (void)result, (void)argc;
    Highscore_Draw(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1), Argument_GetInt32(args, 2),
                   Argument_GetInt32(args, 3));
}
