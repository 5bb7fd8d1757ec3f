// host/http/http_null.cpp: the null HTTP back end: no network, so every transfer fails to connect.
#include "host/http/http_backend.h"

namespace {

bool Open(std::string*) { return true; }
void Close() {}

HostHttpResult Perform(const HostHttpRequest&, HostHttpReceiver*) {
    return {HostHttpStage::Connect, "no network on the null HTTP back end"};
}

}  // namespace

const HostHttpOps HostHttpNullOps = {"null", Open, Close, Perform};
