// library/http_builtins.h: http_get, http_post_string, http_get_file and http_request, registered by the file module's table.
#pragma once

#include <cstdint>
#include <string>

#include "core/builtin_registry.h"

void F_HttpPostString(RValue*, CInstance*, CInstance*, int, RValue*);
void F_HttpGet(RValue*, CInstance*, CInstance*, int, RValue*);
void F_HttpGetFile(RValue*, CInstance*, CInstance*, int, RValue*);
void F_HttpRequest(RValue*, CInstance*, CInstance*, int, RValue*);

// The header text of http_request: "key: value" CR LF for each entry of the map whose key and value
// are strings, in the map's order. Entries holding CR or LF are left out. *contentLength gets the
// "Content-Length" value (-1 when there is none).
std::string Http_HeaderText(int32_t mapId, int32_t* contentLength);
