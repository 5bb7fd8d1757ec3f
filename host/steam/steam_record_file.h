// host/steam/steam_record_file.h: the local service's files: lines of tab-separated, escaped fields.
#pragma once

#include <string>
#include <vector>

using SteamRecord = std::vector<std::string>;

// Every line of the file as its fields; none when the file is missing. "\\", "\t" and "\n" stand for
// a backslash, a tab and a line end inside a field.
std::vector<SteamRecord> SteamRecordFile_Read(const std::string& path);
// Replaces the file whole (a new file renamed over the old one, so a crash leaves one or the other);
// false when it could not be written.
bool SteamRecordFile_Write(const std::string& path, const std::vector<SteamRecord>& records);
