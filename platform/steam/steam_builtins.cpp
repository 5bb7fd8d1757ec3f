// platform/steam/steam_builtins.cpp: the Steam family of built-ins, registered from one table after the layer starts.
#include "platform/steam/steam_builtins.h"

#include <string>
#include <vector>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "platform/steam/steam.h"
#include "platform/steam/steam_friends.h"
#include "platform/steam/steam_remotestorage.h"
#include "platform/steam/steam_ugc.h"
#include "platform/steam/steam_userstats.h"

namespace {

using Args = RValue*;

// Writes the fields by hand instead of going through a real, because a double holds whole numbers
// exactly only up to 2^53: 9007199254740993 would come back as 9007199254740992. Steam ids and
// Workshop handles use all 64 bits, so they must leave by this path. The old value is released
// first, as overwriting the fields would lose whatever it held.
void SetInt64(RValue* result, int64_t value) {
    RValue_FreeIfNeeded(result);
    result->v64 = value;
    result->flags = 0;
    result->kind = kKindInt64;
}

// Frees the old value before a new string is built in the same slot. Only the character pointer is
// handed on, without a length, so a text with a zero byte inside ends at that byte: "ab\0cd"
// arrives as "ab".
void SetText(RValue* result, const std::string& text) {
    RValue_FreeIfNeeded(result);
    RValue_InitString(result, text.c_str());
}

// The built-in's default when the layer is off; true when it may go on.
bool Running(RValue* result, double fallback) {
    // When this returns true the result has not been touched, so the caller still has to fill it.
    // The state is asked on every call and not once at registration, because the table is
    // registered whether or not the layer started, and the layer can also be shut down later.
    if (Steam_IsInitialised()) return true;
    RValue_AssignReal(result, fallback);
    return false;
}

// The counterpart of Running for built-ins that return text: a script that joins or prints the
// result gets a string even with the layer off, never a number.
bool RunningText(RValue* result) {
    if (Steam_IsInitialised()) return true;
    SetText(result, "");
    return false;
}

// The counterpart of Running for ids and handles. The default of -1 keeps the int64 kind, so the
// script sees the same kind of value whether the layer is on or off.
bool RunningInt64(RValue* result) {
    if (Steam_IsInitialised()) return true;
    SetInt64(result, -1);
    return false;
}

// Hands on the pointer from the argument fetch without copying the characters; a callee that needs
// the text after the built-in returns has to keep its own copy.
const char* Text(Args args, int i) { return Argument_GetString(args, i); }
// Undoes what SetInt64 does on the way out. Script values are signed, so a handle with its top bit
// set reaches the script as a negative number, and the cast brings back the same 64 bits: -1
// becomes 18446744073709551615. Reading such a handle as a 32-bit or real argument would damage
// it.
uint64_t Id(Args args, int i) { return uint64_t(Argument_GetInt64(args, i)); }

// ---- Overlay, user, cloud ---------------------------------------------------------------------
void F_SteamActivateOverlay(RValue* r, CInstance*, CInstance*, int, Args a) {
    // The guard runs before any argument is fetched, so with the layer off the arguments are not
    // even read and the script just gets the default. The built-ins below keep this order.
    if (Running(r, -1)) RValue_AssignReal(r, Steam_ActivateOverlay(Argument_GetInt32(a, 0)));
}
void F_SteamIsOverlayEnabled(RValue* r, CInstance*, CInstance*, int, Args) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_IsOverlayEnabled());
}
void F_SteamIsOverlayActivated(RValue* r, CInstance*, CInstance*, int, Args) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_IsOverlayActivated());
}
// A text result needs RunningText as its guard; with Running the script would get the number -1 in
// place of a name when the layer is off.
void F_SteamGetPersonaName(RValue* r, CInstance*, CInstance*, int, Args) {
    if (RunningText(r)) SetText(r, Steam_GetPersonaName());
}
// Has no guard, since the state of the layer is itself the answer: 1 or 0, and never the -1 that
// its neighbours give when the layer is off. Scripts can call it first to decide whether the other
// defaults need handling.
void F_SteamInitialised(RValue* r, CInstance*, CInstance*, int, Args) {
    RValue_AssignReal(r, Steam_IsInitialised() ? 1.0 : 0.0);
}
void F_SteamIsCloudEnabledForApp(RValue* r, CInstance*, CInstance*, int, Args) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_IsCloudEnabledForApp());
}
void F_SteamIsCloudEnabledForAccount(RValue* r, CInstance*, CInstance*, int, Args) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_IsCloudEnabledForAccount());
}
void F_SteamFilePersisted(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_FilePersisted(Text(a, 0)));
}
void F_SteamGetQuotaTotal(RValue* r, CInstance*, CInstance*, int, Args) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_GetQuotaTotal());
}
void F_SteamGetQuotaFree(RValue* r, CInstance*, CInstance*, int, Args) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_GetQuotaFree());
}
// The third argument is passed on as given and is not compared here with the length of the text in
// the second, so any limit on it is up to Steam_FileWrite.
void F_SteamFileWrite(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_FileWrite(Text(a, 0), Text(a, 1), Argument_GetInt32(a, 2)));
}
// Both arguments are texts here, unlike steam_file_write, which takes the data itself and a count.
void F_SteamFileWriteFile(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_FileWriteFile(Text(a, 0), Text(a, 1)));
}
// A failed read, an empty file and a layer that is off all give the script an empty string. A
// script that must tell them apart has to ask steam_file_exists or steam_initialised as well.
void F_SteamFileRead(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (!RunningText(r)) return;
    std::string text;
    // The condition is fully evaluated before either branch, so the text is already filled when it
    // is copied. If the read fails, anything it may have left in the text is dropped.
    SetText(r, Steam_FileRead(Text(a, 0), &text) ? text : "");
}
void F_SteamFileDelete(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_FileDelete(Text(a, 0)));
}
void F_SteamFileExists(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_FileExists(Text(a, 0)));
}
void F_SteamFileSize(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_FileSize(Text(a, 0)));
}
void F_SteamFileShare(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_FileShare(Text(a, 0)));
}
// The four texts go on in the order the script gave them; they are all of the same type, so the
// compiler would not notice two of them being swapped.
void F_SteamPublishWorkshopFile(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_PublishWorkshopFile(Text(a, 0), Text(a, 1), Text(a, 2), Text(a, 3)));
}
void F_SteamIsScreenshotRequested(RValue* r, CInstance*, CInstance*, int, Args) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_IsScreenshotRequested());
}
void F_SteamSendScreenshot(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1))
        RValue_AssignReal(r, Steam_SendScreenshot(Text(a, 0), Argument_GetInt32(a, 1), Argument_GetInt32(a, 2)));
}
void F_SteamIsUserLoggedOn(RValue* r, CInstance*, CInstance*, int, Args) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_IsUserLoggedOn());
}
// Goes out as int64 and not as a real: Steam ids are above 2^53, and rounding would turn one
// user's id into another's.
void F_SteamGetUserSteamId(RValue* r, CInstance*, CInstance*, int, Args) {
    if (RunningInt64(r)) SetInt64(r, Steam_GetUserSteamId());
}
void F_SteamCurrentGameLanguage(RValue* r, CInstance*, CInstance*, int, Args) {
    if (RunningText(r)) SetText(r, Steam_CurrentGameLanguage());
}
void F_SteamAvailableLanguages(RValue* r, CInstance*, CInstance*, int, Args) {
    if (RunningText(r)) SetText(r, Steam_AvailableLanguages());
}
// From here to F_SteamGetUserPersonaName the default with the layer off is 0 and not -1. Scripts
// can see the difference, so the two groups should not be merged under one default.
void F_SteamActivateOverlayBrowser(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, 0)) RValue_AssignReal(r, Steam_ActivateOverlayBrowser(Text(a, 0)));
}
// The user id is fetched with Id to keep all 64 bits; the text before it is passed on unchanged.
void F_SteamActivateOverlayUser(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, 0)) RValue_AssignReal(r, Steam_ActivateOverlayUser(Text(a, 0), Id(a, 1)));
}
// App ids are unsigned 32-bit numbers in Steam, hence the unsigned fetch.
void F_SteamActivateOverlayStore(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, 0)) RValue_AssignReal(r, Steam_ActivateOverlayStore(Argument_GetUInt32(a, 0)));
}
// The script gets a number from this call, not the name, unlike F_SteamGetPersonaName, which
// returns its text directly. That is why the guard is Running with a numeric default.
void F_SteamGetUserPersonaName(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, 0)) RValue_AssignReal(r, Steam_GetUserPersonaName(Id(a, 0)));
}

// ---- Statistics, achievements, leaderboards ---------------------------------------------------
void F_SteamSetAchievement(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_SetAchievement(Text(a, 0)));
}
void F_SteamGetAchievement(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_GetAchievement(Text(a, 0)));
}
void F_SteamClearAchievement(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_ClearAchievement(Text(a, 0)));
}
// The value is fetched as a 32-bit integer, while the float and average-rate forms below fetch
// reals. Steam keeps integer and float statistics as separate types, so the form has to match how
// the statistic was set up.
void F_SteamSetStatInt(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_SetStatInt(Text(a, 0), Argument_GetInt32(a, 1)));
}
void F_SteamSetStatFloat(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_SetStatFloat(Text(a, 0), Argument_GetReal(a, 1)));
}
// Takes two reals after the name and keeps their order; swapping them would still compile but
// would give a different rate.
void F_SteamSetStatAvgRate(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1))
        RValue_AssignReal(r, Steam_SetStatAvgRate(Text(a, 0), Argument_GetReal(a, 1), Argument_GetReal(a, 2)));
}
void F_SteamGetStatInt(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_GetStatInt(Text(a, 0)));
}
void F_SteamGetStatFloat(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_GetStatFloat(Text(a, 0)));
}
void F_SteamGetStatAvgRate(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_GetStatAvgRate(Text(a, 0)));
}
// Returns nothing: the result parameter has no name and is never written, so a plain check stands
// in for Running, which would store a default. The false passed on leaves achievements alone; the
// next built-in differs only in passing true.
void F_SteamResetAllStats(RValue*, CInstance*, CInstance*, int, Args) {
    if (Steam_IsInitialised()) Steam_ResetAllStats(false);
}
void F_SteamResetAllStatsAchievements(RValue*, CInstance*, CInstance*, int, Args) {
    if (Steam_IsInitialised()) Steam_ResetAllStats(true);
}
void F_SteamStatsReady(RValue* r, CInstance*, CInstance*, int, Args) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_StatsReady());
}
// The two numbers after the name select the sort order and the display type, and are passed on
// without a range check here.
void F_SteamCreateLeaderboard(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1))
        RValue_AssignReal(r, Steam_CreateLeaderboard(Text(a, 0), Argument_GetInt32(a, 1), Argument_GetInt32(a, 2)));
}
// Shared by the four upload built-ins, which differ only in where the buffer and the force flag
// come from. Name and score are always arguments 0 and 1. The caller must have passed the Running
// check already, as there is none here.
void Upload(RValue* r, Args a, int32_t buffer, bool force) {
    RValue_AssignReal(r, Steam_UploadScore(Text(a, 0), Argument_GetInt32(a, 1), buffer, force));
}
// The shortest form has neither extra argument, so it passes -1 in the buffer's place and does not
// force the score.
void F_SteamUploadScore(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) Upload(r, a, -1, false);
}
void F_SteamUploadScoreBuffer(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) Upload(r, a, Argument_GetInt32(a, 2), false);
}
// Argument 2 is the force flag here, whereas in the buffer forms argument 2 is the buffer and the
// flag moves to argument 3. For example, a name, 500 and true become a score of 500, buffer -1 and
// force true.
void F_SteamUploadScoreExt(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) Upload(r, a, -1, Argument_GetBool(a, 2));
}
void F_SteamUploadScoreBufferExt(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) Upload(r, a, Argument_GetInt32(a, 2), Argument_GetBool(a, 3));
}
// Shared by the two downloads that take a range from the script; like Upload it relies on its
// callers for the Running check. The type follows Steam's own request numbering: 0 for the global
// table, 1 for entries around the user, 2 for friends.
void Download(RValue* r, Args a, int32_t type) {
    RValue_AssignReal(r, Steam_DownloadScores(Text(a, 0), type, Argument_GetInt32(a, 1), Argument_GetInt32(a, 2)));
}
// The range is fetched signed, so numbers below zero survive: a board with -4 and 5 goes on as
// type 1 with -4 and 5.
void F_SteamDownloadScoresAroundUser(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) Download(r, a, 1);
}
void F_SteamDownloadScores(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) Download(r, a, 0);
}
// Bypasses Download because this built-in has one argument only; reading arguments 1 and 2 would
// go past what the script passed. Type 2 is sent with 0 and 0 as its range.
void F_SteamDownloadFriendsScores(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_DownloadScores(Text(a, 0), 2, 0, 0));
}
// A real is enough here, since a 32-bit app id fits exactly in a double; only the 64-bit ids need
// SetInt64.
void F_SteamGetAppId(RValue* r, CInstance*, CInstance*, int, Args) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_GetAppIdValue());
}
void F_SteamGetUserAccountId(RValue* r, CInstance*, CInstance*, int, Args) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_GetUserAccountId());
}

// ---- Workshop -----------------------------------------------------------------------------------
void F_SteamUgcDownload(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_UGC_Download(Id(a, 0), Text(a, 1)));
}
void F_SteamUgcCreateItem(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_UGC_CreateItem(Argument_GetUInt32(a, 0), Argument_GetInt32(a, 1)));
}
// The 64-bit update handle returned here is what the script passes as the first argument to the
// steam_ugc_set_item built-ins and at last to steam_ugc_submit_item_update. It has to travel as
// int64, because a rounded handle would no longer name the same update.
void F_SteamUgcStartItemUpdate(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Steam_IsInitialised()) SetInt64(r, Steam_UGC_StartItemUpdate(Argument_GetUInt32(a, 0), Id(a, 1)));
}
void F_SteamUgcSetItemTitle(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_UGC_SetItemTitle(Id(a, 0), Text(a, 1)));
}
void F_SteamUgcSetItemDescription(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_UGC_SetItemDescription(Id(a, 0), Text(a, 1)));
}
void F_SteamUgcSetItemVisibility(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_UGC_SetItemVisibility(Id(a, 0), Argument_GetInt32(a, 1)));
}
// The string elements of the array's first row, in order.
void F_SteamUgcSetItemTags(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (!Running(r, -1)) return;
    // Set to zero before the call so that the loop has a defined bound whatever the call does with
    // it.
    int count = 0;
    // The argument is handed over as a raw value, since it is an array and none of the text or
    // number fetches apply. Only the first row is used; further rows of a two-dimensional array
    // are ignored.
    const RValue* row = RValue_ArrayFirstRow(a[1], &count);
    // Holds copies of the strings, so the list does not depend on the script's array staying
    // unchanged.
    std::vector<std::string> tags;
    // A null row ends the loop before it starts, and the call below then goes on with an empty
    // list instead of being skipped.
    for (int i = 0; row && i < count; ++i) {
        // Elements that are not strings are passed over without an error: "Map", 5, "Coop" gives
        // the two tags "Map" and "Coop". The text is also tested for null, because building a
        // std::string from a null pointer is undefined.
        if (row[i].Kind() == kKindString && RValue_StringText(&row[i])) tags.emplace_back(RValue_StringText(&row[i]));
    }
    RValue_AssignReal(r, Steam_UGC_SetItemTags(Id(a, 0), tags));
}
void F_SteamUgcSetItemContent(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_UGC_SetItemContent(Id(a, 0), Text(a, 1)));
}
void F_SteamUgcSetItemPreview(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_UGC_SetItemPreview(Id(a, 0), Text(a, 1)));
}
// The last step of an item update: the fields set on the handle take effect through this call,
// with the text as the change note. Setters called after it come too late for this submission.
void F_SteamUgcSubmitItemUpdate(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_UGC_SubmitItemUpdate(Id(a, 0), Text(a, 1)));
}
void F_SteamUgcGetItemUpdateProgress(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_UGC_GetItemUpdateProgress(Id(a, 0), Argument_GetInt32(a, 1)));
}
void F_SteamUgcSubscribeItem(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_UGC_SubscribeItem(Id(a, 0)));
}
void F_SteamUgcUnsubscribeItem(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_UGC_UnsubscribeItem(Id(a, 0)));
}
// Gives the count alone; the ids themselves are asked for through steam_ugc_get_subscribed_items.
void F_SteamUgcNumSubscribedItems(RValue* r, CInstance*, CInstance*, int, Args) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_UGC_NumSubscribedItems());
}
void F_SteamUgcGetSubscribedItems(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_UGC_GetSubscribedItems(Argument_GetInt32(a, 0)));
}
void F_SteamUgcGetItemInstallInfo(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_UGC_GetItemInstallInfo(Id(a, 0), Argument_GetInt32(a, 1)));
}
void F_SteamUgcGetItemUpdateInfo(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_UGC_GetItemUpdateInfo(Id(a, 0), Argument_GetInt32(a, 1)));
}
void F_SteamUgcRequestItemDetails(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_UGC_RequestItemDetails(Id(a, 0), Argument_GetUInt32(a, 1)));
}
// The short form of the user query: the script gives the first four values, and the account, the 0
// and the running game's own app id are filled in here. It equals the Ex form called with those
// three as arguments 4 to 6. The returned handle goes to the query setters and then to
// steam_ugc_send_query.
void F_SteamUgcCreateQueryUser(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (!RunningInt64(r)) return;
    SetInt64(r, Steam_UGC_CreateQueryUser(Argument_GetInt32(a, 0), Argument_GetInt32(a, 1), Argument_GetInt32(a, 2),
                                          Argument_GetUInt32(a, 3), Steam_UGC_DefaultAccount(), 0, Steam_AppId()));
}
// All seven values come from the script, in the same order in which the short form passes them.
// Both forms must therefore change together if Steam_UGC_CreateQueryUser changes its parameters.
void F_SteamUgcCreateQueryUserEx(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (!RunningInt64(r)) return;
    SetInt64(r, Steam_UGC_CreateQueryUser(Argument_GetInt32(a, 0), Argument_GetInt32(a, 1), Argument_GetInt32(a, 2),
                                          Argument_GetUInt32(a, 3), Argument_GetUInt32(a, 4), Argument_GetUInt32(a, 5),
                                          Argument_GetUInt32(a, 6)));
}
// A query over all users has no account or list sort, so it needs three values from the script;
// the last two are filled in as in the short user query, with 0 and this game's app id.
void F_SteamUgcCreateQueryAll(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (!RunningInt64(r)) return;
    SetInt64(r, Steam_UGC_CreateQueryAll(Argument_GetInt32(a, 0), Argument_GetInt32(a, 1), Argument_GetUInt32(a, 2), 0,
                                         Steam_AppId()));
}
// Arguments 3 and 4 replace the 0 and the app id that the short form fills in, which lets a script
// name other apps.
void F_SteamUgcCreateQueryAllEx(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (!RunningInt64(r)) return;
    SetInt64(r, Steam_UGC_CreateQueryAll(Argument_GetInt32(a, 0), Argument_GetInt32(a, 1), Argument_GetUInt32(a, 2),
                                         Argument_GetUInt32(a, 3), Argument_GetUInt32(a, 4)));
}
// The setting is a template parameter and not an argument, so each table row gets its own function
// with the plain built-in signature and the script never passes a setting number. Text settings
// leave the number slot at 0. A new text setting needs only a table row and an enumerator that
// Steam_UGC_SetQuery handles.
template <UgcQuerySetting setting>
void F_SteamUgcQueryText(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_UGC_SetQuery(Id(a, 0), setting, Text(a, 1), 0));
}
// For on/off settings: the text slot is null and the truth value goes into the number slot as 0 or
// 1, so Steam_UGC_SetQuery must not read the text for these settings.
template <UgcQuerySetting setting>
void F_SteamUgcQueryFlag(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_UGC_SetQuery(Id(a, 0), setting, nullptr, Argument_GetBool(a, 1)));
}
// For settings where the amount matters, so 7 stays 7 where the flag form would reduce it to 1.
// The cached-response row uses this form because Steam takes a maximum age there and not a switch.
template <UgcQuerySetting setting>
void F_SteamUgcQueryNumber(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_UGC_SetQuery(Id(a, 0), setting, nullptr, Argument_GetInt32(a, 1)));
}
// Ends the sequence of creating a query, applying its settings and sending it; settings have to be
// applied before this call to affect the request.
void F_SteamUgcSendQuery(RValue* r, CInstance*, CInstance*, int, Args a) {
    if (Running(r, -1)) RValue_AssignReal(r, Steam_UGC_SendQuery(Id(a, 0)));
}

using Q = UgcQuerySetting;

// A row's position is its id.
constexpr BuiltinRow kSteamBuiltins[] = {
    {"steam_activate_overlay", F_SteamActivateOverlay, 1, 0, When::Always},
    {"steam_is_overlay_enabled", F_SteamIsOverlayEnabled, 0, 0, When::Always},
    {"steam_is_overlay_activated", F_SteamIsOverlayActivated, 0, 0, When::Always},
    {"steam_get_persona_name", F_SteamGetPersonaName, 0, 0, When::Always},
    {"steam_initialised", F_SteamInitialised, 0, 0, When::Always},
    {"steam_is_cloud_enabled_for_app", F_SteamIsCloudEnabledForApp, 0, 0, When::Always},
    {"steam_is_cloud_enabled_for_account", F_SteamIsCloudEnabledForAccount, 0, 0, When::Always},
    {"steam_file_persisted", F_SteamFilePersisted, 1, 0, When::Always},
    {"steam_get_quota_total", F_SteamGetQuotaTotal, 0, 0, When::Always},
    {"steam_get_quota_free", F_SteamGetQuotaFree, 0, 0, When::Always},
    {"steam_file_write", F_SteamFileWrite, 3, 0, When::Always},
    {"steam_file_write_file", F_SteamFileWriteFile, 2, 0, When::Always},
    {"steam_file_read", F_SteamFileRead, 1, 0, When::Always},
    {"steam_file_delete", F_SteamFileDelete, 1, 0, When::Always},
    {"steam_file_exists", F_SteamFileExists, 1, 0, When::Always},
    {"steam_file_size", F_SteamFileSize, 1, 0, When::Always},
    {"steam_file_share", F_SteamFileShare, 1, 0, When::Always},
    {"steam_publish_workshop_file", F_SteamPublishWorkshopFile, 4, 0, When::Always},
    {"steam_is_screenshot_requested", F_SteamIsScreenshotRequested, 0, 0, When::Always},
    {"steam_send_screenshot", F_SteamSendScreenshot, 3, 0, When::Always},
    {"steam_is_user_logged_on", F_SteamIsUserLoggedOn, 0, 0, When::Always},
    {"steam_get_user_steam_id", F_SteamGetUserSteamId, 0, 0, When::Always},
    {"steam_current_game_language", F_SteamCurrentGameLanguage, 1, 0, When::Always},
    {"steam_available_languages", F_SteamAvailableLanguages, 1, 0, When::Always},
    {"steam_activate_overlay_browser", F_SteamActivateOverlayBrowser, 1, 0, When::Always},
    {"steam_activate_overlay_user", F_SteamActivateOverlayUser, 2, 0, When::Always},
    {"steam_activate_overlay_store", F_SteamActivateOverlayStore, 1, 0, When::Always},
    {"steam_get_user_persona_name", F_SteamGetUserPersonaName, 1, 0, When::Always},
    {"steam_set_achievement", F_SteamSetAchievement, 1, 0, When::Always},
    {"steam_get_achievement", F_SteamGetAchievement, 1, 0, When::Always},
    {"steam_clear_achievement", F_SteamClearAchievement, 1, 0, When::Always},
    {"steam_set_stat_int", F_SteamSetStatInt, 2, 0, When::Always},
    {"steam_set_stat_float", F_SteamSetStatFloat, 2, 0, When::Always},
    {"steam_set_stat_avg_rate", F_SteamSetStatAvgRate, 3, 0, When::Always},
    {"steam_get_stat_int", F_SteamGetStatInt, 1, 0, When::Always},
    {"steam_get_stat_float", F_SteamGetStatFloat, 1, 0, When::Always},
    {"steam_get_stat_avg_rate", F_SteamGetStatAvgRate, 1, 0, When::Always},
    {"steam_reset_all_stats", F_SteamResetAllStats, 0, 0, When::Always},
    {"steam_reset_all_stats_achievements", F_SteamResetAllStatsAchievements, 0, 0, When::Always},
    {"steam_stats_ready", F_SteamStatsReady, 0, 0, When::Always},
    {"steam_create_leaderboard", F_SteamCreateLeaderboard, 3, 0, When::Always},
    {"steam_upload_score", F_SteamUploadScore, 2, 0, When::Always},
    {"steam_download_scores_around_user", F_SteamDownloadScoresAroundUser, 3, 0, When::Always},
    {"steam_download_scores", F_SteamDownloadScores, 3, 0, When::Always},
    {"steam_download_friends_scores", F_SteamDownloadFriendsScores, 1, 0, When::Always},
    {"steam_upload_score_buffer", F_SteamUploadScoreBuffer, 3, 0, When::Always},
    {"steam_upload_score_ext", F_SteamUploadScoreExt, 3, 0, When::Always},
    {"steam_upload_score_buffer_ext", F_SteamUploadScoreBufferExt, 4, 0, When::Always},
    {"steam_get_app_id", F_SteamGetAppId, 0, 0, When::Always},
    {"steam_get_user_account_id", F_SteamGetUserAccountId, 0, 0, When::Always},
    {"steam_ugc_download", F_SteamUgcDownload, 2, 0, When::Always},
    {"steam_ugc_create_item", F_SteamUgcCreateItem, 2, 0, When::Always},
    {"steam_ugc_start_item_update", F_SteamUgcStartItemUpdate, 2, 0, When::Always},
    {"steam_ugc_set_item_title", F_SteamUgcSetItemTitle, 2, 0, When::Always},
    {"steam_ugc_set_item_description", F_SteamUgcSetItemDescription, 2, 0, When::Always},
    {"steam_ugc_set_item_visibility", F_SteamUgcSetItemVisibility, 2, 0, When::Always},
    {"steam_ugc_set_item_tags", F_SteamUgcSetItemTags, 2, 0, When::Always},
    {"steam_ugc_set_item_content", F_SteamUgcSetItemContent, 2, 0, When::Always},
    {"steam_ugc_set_item_preview", F_SteamUgcSetItemPreview, 2, 0, When::Always},
    {"steam_ugc_submit_item_update", F_SteamUgcSubmitItemUpdate, 2, 0, When::Always},
    {"steam_ugc_get_item_update_progress", F_SteamUgcGetItemUpdateProgress, 2, 0, When::Always},
    {"steam_ugc_subscribe_item", F_SteamUgcSubscribeItem, 1, 0, When::Always},
    {"steam_ugc_unsubscribe_item", F_SteamUgcUnsubscribeItem, 1, 0, When::Always},
    {"steam_ugc_num_subscribed_items", F_SteamUgcNumSubscribedItems, 0, 0, When::Always},
    {"steam_ugc_get_subscribed_items", F_SteamUgcGetSubscribedItems, 1, 0, When::Always},
    {"steam_ugc_get_item_install_info", F_SteamUgcGetItemInstallInfo, 2, 0, When::Always},
    {"steam_ugc_get_item_update_info", F_SteamUgcGetItemUpdateInfo, 2, 0, When::Always},
    {"steam_ugc_request_item_details", F_SteamUgcRequestItemDetails, 2, 0, When::Always},
    {"steam_ugc_create_query_user", F_SteamUgcCreateQueryUser, 4, 0, When::Always},
    {"steam_ugc_create_query_user_ex", F_SteamUgcCreateQueryUserEx, 7, 0, When::Always},
    {"steam_ugc_create_query_all", F_SteamUgcCreateQueryAll, 3, 0, When::Always},
    {"steam_ugc_create_query_all_ex", F_SteamUgcCreateQueryAllEx, 5, 0, When::Always},
    {"steam_ugc_query_set_cloud_filename_filter", F_SteamUgcQueryText<Q::CloudFileName>, 2, 0, When::Always},
    {"steam_ugc_query_set_match_any_tag", F_SteamUgcQueryFlag<Q::MatchAnyTag>, 2, 0, When::Always},
    {"steam_ugc_query_set_search_text", F_SteamUgcQueryText<Q::SearchText>, 2, 0, When::Always},
    {"steam_ugc_query_set_ranked_by_trend_days", F_SteamUgcQueryNumber<Q::RankedByTrendDays>, 2, 0, When::Always},
    {"steam_ugc_query_add_required_tag", F_SteamUgcQueryText<Q::RequiredTag>, 2, 0, When::Always},
    {"steam_ugc_query_add_excluded_tag", F_SteamUgcQueryText<Q::ExcludedTag>, 2, 0, When::Always},
    {"steam_ugc_query_set_return_long_description", F_SteamUgcQueryFlag<Q::LongDescription>, 2, 0, When::Always},
    {"steam_ugc_query_set_return_total_only", F_SteamUgcQueryFlag<Q::TotalOnly>, 2, 0, When::Always},
    {"steam_ugc_query_set_allow_cached_response", F_SteamUgcQueryNumber<Q::AllowCachedResponse>, 2, 0, When::Always},
    {"steam_ugc_send_query", F_SteamUgcSendQuery, 1, 0, When::Always},
};
// Stops the build when a row is added or dropped without updating the number. It checks the count
// only: since a row's position is its id, swapping two rows or inserting one in the middle while
// removing another still passes but changes ids. New rows belong at the end, with 82 raised to
// match.
static_assert(sizeof(kSteamBuiltins) / sizeof(kSteamBuiltins[0]) == 82, "the Steam family has 82 built-ins");

}  // namespace

// The layer is started before the table is handed over, so the state is settled by the time a
// script can call a built-in. The result of the start is not tested: the names are registered
// either way, so a game still finds them without Steam and gets the defaults from the guards
// above.
void RegisterSteamFunctions() {
    Steam_Init();
    Builtin_RegisterTable(kSteamBuiltins);
}
