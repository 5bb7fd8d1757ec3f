// library/path_list.h: the picked-file list and the prefix whitelist that widen what the file resolvers accept.
#pragma once

#include <forward_list>
#include <string>

struct PathListEntry {
    std::string text;  // a full path
    bool prefix;       // covers every path that begins with it; otherwise names one file
};

// Entries are added at the front and never removed. Main thread only.
using PathList = std::forward_list<PathListEntry>;

// Files the user picked in an open-file dialog (exact entries); read by BundlePath.
extern PathList PickedFileList;
// Locations the game may use outside the save area (prefix entries) and files the user chose in a
// save-file dialog (exact entries); read by SaveAreaPath.
extern PathList PrefixWhitelist;

void PathList_Add(PathList* list, const char* text, bool prefix);
// A prefix entry matches the path it names and every path below it, compared by whole components;
// an exact entry matches the whole path with A .. Z folded to lower case.
bool PathList_Matches(const PathList& list, const char* path);
bool PathList_MatchesPrefix(const PathList& list, const char* path);
