// runner/achievement_builtins.h: the achievement and cloud built-ins of the platform family. With no
// achievement service here they check their arguments and answer fixed values.
#pragma once

class CInstance;
struct RValue;

#define ACHIEVEMENT_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
ACHIEVEMENT_BUILTIN(F_AchievementNothing);  // login, logout, reset, the show and load-friends rows
ACHIEVEMENT_BUILTIN(F_AchievementPost);     // post and increment
ACHIEVEMENT_BUILTIN(F_AchievementPostScore);
ACHIEVEMENT_BUILTIN(F_AchievementAvailable);
ACHIEVEMENT_BUILTIN(F_AchievementEvent);
ACHIEVEMENT_BUILTIN(F_AchievementShow);
ACHIEVEMENT_BUILTIN(F_AchievementLoadLeaderboard);
ACHIEVEMENT_BUILTIN(F_AchievementGetPic);
ACHIEVEMENT_BUILTIN(F_AchievementGetInfo);
ACHIEVEMENT_BUILTIN(F_AchievementLoadProgress);
ACHIEVEMENT_BUILTIN(F_AchievementSendChallenge);
ACHIEVEMENT_BUILTIN(F_AchievementShowChallengeNotifications);
ACHIEVEMENT_BUILTIN(F_CloudFileSave);
ACHIEVEMENT_BUILTIN(F_CloudStringSave);
ACHIEVEMENT_BUILTIN(F_CloudSynchronise);
#undef ACHIEVEMENT_BUILTIN
