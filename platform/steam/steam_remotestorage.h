// platform/steam/steam_remotestorage.h: cloud files: reading, writing, sharing, and publishing one to the workshop.
#pragma once

#include <cstdint>
#include <string>

void Steam_RemoteStorage_Init();
void Steam_RemoteStorage_Shutdown();

double Steam_IsCloudEnabledForApp();
double Steam_IsCloudEnabledForAccount();
double Steam_FilePersisted(const char* name);
double Steam_GetQuotaTotal();
double Steam_GetQuotaFree();
// The first size bytes of the text (cut to its length); 1, or 0 when the write failed.
double Steam_FileWrite(const char* name, const char* text, int32_t size);
// A local file from the save area, else the program folder, written whole under the cloud name.
double Steam_FileWriteFile(const char* cloudName, const char* localName);
// The file's bytes as text; false (and no text) when it is missing, empty or could not be read whole.
bool Steam_FileRead(const char* name, std::string* text);
double Steam_FileDelete(const char* name);
double Steam_FileExists(const char* name);
double Steam_FileSize(const char* name);
double Steam_FileShare(const char* name);
// 1 when the shares that precede the publish have started; 0 (with its log line) otherwise.
double Steam_PublishWorkshopFile(const char* file, const char* preview, const char* title, const char* description);
