// library/path_form.h: the full and the real form of a path, and the whole-component test of one path lying in another.
#pragma once

#include <string>

// The full form of a name: "\" reads as "/", a relative name is taken against the working folder,
// and ".", ".." and repeated separators are folded away by text alone (no link is followed). No final
// "/" except for the root itself. "" when the working folder cannot be read for a relative name.
std::string Path_Full(const char* name);

// The full path with the symbolic links of its existing part resolved; the part that does not exist
// yet is appended as it is (it holds no link). False when a link cannot be resolved (dangling, a
// loop): opening the path would land somewhere no check can see.
bool Path_Real(const std::string& fullPath, std::string* real);

// True when `path` is `root` or lies below it, compared by whole components, so "/save/game2/x" is
// not inside "/save/game". A final "/" of the root is ignored. *rest (may be null) gets the part of
// the path after the root and its separator ("" for the root itself).
bool Path_IsWithin(const std::string& path, const std::string& root, std::string* rest);

// True when the path, once its links are followed, still lies in the root's real folder.
bool Path_StaysInside(const std::string& path, const std::string& root);
