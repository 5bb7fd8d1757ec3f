// library/path_list.cpp: adding to and matching against the path lists.
#include "library/path_list.h"

#include <cstring>

#include "library/path_form.h"

PathList PickedFileList;
PathList PrefixWhitelist;

namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool EqualsFolded(const std::string& entry, const char* path) {
    const size_t n = std::strlen(path);
    if (n != entry.size()) return false;
    for (size_t i = 0; i < n; ++i) {
        if (FoldAscii(entry[i]) != FoldAscii(path[i])) return false;
    }
    return true;
}

// Whole components: a folder entry does not cover a sibling whose name it begins ("/items/12" and
// "/items/123"). Callers pass normalised full paths, so ".." cannot lead back out either.
bool BeginsWith(const char* path, const std::string& entry) { return Path_IsWithin(path, entry, nullptr); }

}  // namespace

void PathList_Add(PathList* list, const char* text, bool prefix) {
    list->push_front({text ? text : "", prefix});
}

bool PathList_Matches(const PathList& list, const char* path) {
    if (!path) return false;
    for (const PathListEntry& e : list) {
        if (e.prefix ? BeginsWith(path, e.text) : EqualsFolded(e.text, path)) return true;
    }
    return false;
}

bool PathList_MatchesPrefix(const PathList& list, const char* path) {
    if (!path) return false;
    for (const PathListEntry& e : list) {
        if (e.prefix && BeginsWith(path, e.text)) return true;
    }
    return false;
}
