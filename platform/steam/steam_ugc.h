// platform/steam/steam_ugc.h: workshop items: creating and updating them, subscriptions, installed items, queries and downloads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

void Steam_UGC_Init();
void Steam_UGC_Shutdown();

// Every asynchronous operation returns its request id; its result comes as asynchronous event 69.
// The destination is the save area followed by the name; a name with a ".." component is refused (-1).
int32_t Steam_UGC_Download(uint64_t ugcHandle, const char* destination);
int32_t Steam_UGC_CreateItem(uint32_t consumerAppId, int32_t fileType);
int64_t Steam_UGC_StartItemUpdate(uint32_t appId, uint64_t fileId);
double Steam_UGC_SetItemTitle(uint64_t update, const char* title);
double Steam_UGC_SetItemDescription(uint64_t update, const char* description);
double Steam_UGC_SetItemVisibility(uint64_t update, int32_t visibility);
// No texts: nothing is set and the result is 0.
double Steam_UGC_SetItemTags(uint64_t update, const std::vector<std::string>& tags);
// The folder from the save area when it is a folder there, else from the program folder.
double Steam_UGC_SetItemContent(uint64_t update, const char* folder);
double Steam_UGC_SetItemPreview(uint64_t update, const char* file);
int32_t Steam_UGC_SubmitItemUpdate(uint64_t update, const char* changeNote);
// Fills the map (when its index is 0 or more); always 1.
double Steam_UGC_GetItemUpdateProgress(uint64_t update, int32_t map);
int32_t Steam_UGC_SubscribeItem(uint64_t fileId);
int32_t Steam_UGC_UnsubscribeItem(uint64_t fileId);
double Steam_UGC_NumSubscribedItems();
// 0 and nothing touched for a negative list index; else the list is refilled with the items' ids.
double Steam_UGC_GetSubscribedItems(int32_t list);
double Steam_UGC_GetItemInstallInfo(uint64_t fileId, int32_t map);
double Steam_UGC_GetItemUpdateInfo(uint64_t fileId, int32_t map);
int32_t Steam_UGC_RequestItemDetails(uint64_t fileId, uint32_t maxAgeSeconds);
int64_t Steam_UGC_CreateQueryUser(int32_t listType, int32_t matching, int32_t sortOrder, uint32_t page,
                                  uint32_t account, uint32_t creatorAppId, uint32_t consumerAppId);
int64_t Steam_UGC_CreateQueryAll(int32_t queryType, int32_t matching, uint32_t page, uint32_t creatorAppId,
                                 uint32_t consumerAppId);
// The defaults of the short forms: the current user's account and this app as the consumer.
uint32_t Steam_UGC_DefaultAccount();

// The query setters; 1 or 0.
enum class UgcQuerySetting { CloudFileName, MatchAnyTag, SearchText, RankedByTrendDays, RequiredTag, ExcludedTag,
                             LongDescription, TotalOnly, AllowCachedResponse };
double Steam_UGC_SetQuery(uint64_t query, UgcQuerySetting setting, const char* text, int32_t number);
int32_t Steam_UGC_SendQuery(uint64_t query);

// The whitelist step for an installed item: its folder (a legacy item's file's folder) becomes
// readable by the file functions unless a whitelisted folder already holds it.
void Steam_UGC_WhitelistItem(uint64_t fileId);
