// runner/unflatten_files.h: moves files whose names carry "@" as folder separators into those folders.
#pragma once

#include <string>

// For every plain, writable, not hidden file of the folder whose name holds "@": each "@" becomes a
// folder separator, the folders are made, and the file moves there. A name whose parts would be
// empty, "." or ".." is left where it is, so nothing leaves the folder. folder "" is the working
// directory.
void Platform_UnflattenFiles(const std::string& folder = "");
