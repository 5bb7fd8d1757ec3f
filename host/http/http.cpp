// host/http/http.cpp: the HTTP back-end table and the back end in use.
#include <atomic>
#include <cstring>

#include "host/http/http_backend.h"

namespace {

// In the order an unnamed driver tries them; null is last and cannot fail.
const HostHttpOps* const kBackEnds[] = {&HostHttpCurlOps, &HostHttpNullOps};

// Read by transfer threads; changed only while none runs.
std::atomic<const HostHttpOps*> Current{nullptr};

}  // namespace

bool HostHttp_Open(const char* driver, std::string* whyNot) {
    HostHttp_Close();
    std::string reason;
    for (const HostHttpOps* ops : kBackEnds) {
        if (driver && std::strcmp(ops->name, driver) != 0) continue;
        if (ops->open(&reason)) {
            Current = ops;
            return true;
        }
        if (driver) break;
    }
    if (whyNot) *whyNot = driver && reason.empty() ? std::string("no HTTP driver \"") + driver + "\"" : reason;
    return false;
}

void HostHttp_Close() {
    if (const HostHttpOps* ops = Current.exchange(nullptr)) ops->close();
}

const char* HostHttp_Driver() {
    const HostHttpOps* ops = Current;
    return ops ? ops->name : "";
}

HostHttpResult HostHttp_Perform(const HostHttpRequest& request, HostHttpReceiver* receiver) {
    if (!Current) HostHttp_Open(nullptr, nullptr);
    return Current.load()->perform(request, receiver);
}
