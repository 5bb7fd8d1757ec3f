// tests/fuzz/http_headers_fuzz.cpp: a response's raw header text split into the request's header map, on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/async_requests.h"
#include "library/http_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto* record = new HTTP_REQ_CONTEXT("http://127.0.0.1/", 0, nullptr, nullptr, nullptr, false);
    Http_ParseResponseHeaders(record, text.c_str());
    HttpRequest_Remove(record);
    return 0;
}
