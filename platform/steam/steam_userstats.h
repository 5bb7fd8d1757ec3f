// platform/steam/steam_userstats.h: the user's statistics and achievements and the game's leaderboards.
#pragma once

#include <cstdint>

void Steam_UserStats_Init();
void Steam_UserStats_Shutdown();
// The frame's store step: stores the statistics when they were received and something changed.
void Steam_UserStats_StoreStep();

// Each returns 0 while the statistics have not been received.
double Steam_SetAchievement(const char* name);
double Steam_GetAchievement(const char* name);
double Steam_ClearAchievement(const char* name);
double Steam_SetStatInt(const char* name, int32_t value);
double Steam_SetStatFloat(const char* name, double value);
double Steam_SetStatAvgRate(const char* name, double countThisSession, double sessionLength);
double Steam_GetStatInt(const char* name);
double Steam_GetStatFloat(const char* name);
double Steam_GetStatAvgRate(const char* name);
double Steam_ResetAllStats(bool withAchievements);
double Steam_StatsReady();

// 1, or 0 when the user is not logged on.
double Steam_CreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType);
// The post id, -1 when the user is not logged on. buffer: a buffer index whose bytes up to its
// position travel as the score's details, or -1.
int32_t Steam_UploadScore(const char* name, int32_t score, int32_t buffer, bool force);
// The request id of the "leaderboard_download" event, -1 when the user is not logged on. type 0
// global, 1 around the user, 2 friends.
int32_t Steam_DownloadScores(const char* name, int32_t type, int32_t start, int32_t end);
