// runner/highscore_builtins.h: the highscore rows of the interaction family.
#pragma once

// Gives the highscore routines one shared signature through a macro that is undefined again at the
// end, so it does not leak into includers. Forward declarations are enough, because both types
// appear only as pointers.
struct RValue;
class CInstance;

#define HIGHSCORE_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
HIGHSCORE_BUILTIN(F_HighscoreShow);
HIGHSCORE_BUILTIN(F_HighscoreSetBackground);
HIGHSCORE_BUILTIN(F_HighscoreSetBorder);
HIGHSCORE_BUILTIN(F_HighscoreSetFont);
HIGHSCORE_BUILTIN(F_HighscoreSetStrings);
HIGHSCORE_BUILTIN(F_HighscoreSetColors);
HIGHSCORE_BUILTIN(F_HighscoreShowExt);
HIGHSCORE_BUILTIN(F_HighscoreClear);
HIGHSCORE_BUILTIN(F_HighscoreAdd);
HIGHSCORE_BUILTIN(F_HighscoreAddCurrent);
HIGHSCORE_BUILTIN(F_HighscoreValue);
HIGHSCORE_BUILTIN(F_HighscoreName);
HIGHSCORE_BUILTIN(F_DrawHighscore);
#undef HIGHSCORE_BUILTIN
