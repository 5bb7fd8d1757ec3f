// host/http/http_backend.h: what an HTTP back end provides. For host/http only.
#pragma once

#include <string>

#include "host/http/http.h"

struct HostHttpOps {
    const char* name;
    bool (*open)(std::string* whyNot);
    void (*close)();
    HostHttpResult (*perform)(const HostHttpRequest& request, HostHttpReceiver* receiver);
};

extern const HostHttpOps HostHttpCurlOps;
extern const HostHttpOps HostHttpNullOps;
