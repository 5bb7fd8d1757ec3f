// host/http/http_curl.cpp: the libcurl HTTP back end.
#include <curl/curl.h>

#include <cctype>
#include <cstring>
#include <string>

#include "host/http/http_backend.h"

namespace {

struct Transfer {
    CURL* curl;
    HostHttpReceiver* receiver;
    std::string headers;  // the current response's header lines
    bool answered = false;  // Response was called
    bool received = false;  // any response arrived, so later failures are read failures

    void Answer() {
        if (answered) return;
        answered = true;
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t length = -1;
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
        receiver->Response(int32_t(status), headers, int64_t(length));
    }
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->received = true;
    // A redirect or an interim answer is followed by the next response's status line.
    if (n >= 5 && std::strncmp(data, "HTTP/", 5) == 0) t->headers.clear();
    t->headers.append(data, n);
    return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->Answer();
    return t->receiver->Body(reinterpret_cast<const uint8_t*>(data), n) ? n : 0;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->receiver->Cancelled() ? 1 : 0;
}

bool StartsWithIgnoringCase(const std::string& line, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (line.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

curl_slist* HeaderList(const char* text) {
    curl_slist* list = nullptr;
    if (!text) return list;
    for (const char* p = text; *p;) {
        const char* end = p + std::strcspn(p, "\r\n");
        const std::string line(p, end);
        if (!line.empty() && !StartsWithIgnoringCase(line, "content-length:")) list = curl_slist_append(list, line.c_str());
        p = end + std::strspn(end, "\r\n");
    }
    return list;
}

HostHttpStage StageOf(CURLcode code, bool received) {
    switch (code) {
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL: return HostHttpStage::Url;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
            return HostHttpStage::Connect;
        default: return received ? HostHttpStage::Read : HostHttpStage::Send;
    }
}

bool Open(std::string* whyNot) {
    static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK) {
        if (whyNot) *whyNot = curl_easy_strerror(init);
        return false;
    }
    return true;
}

void Close() {}  // libcurl's global state stays for the process

HostHttpResult Perform(const HostHttpRequest& request, HostHttpReceiver* receiver) {
    CURL* curl = curl_easy_init();
    if (!curl) return {HostHttpStage::Connect, "out of memory"};
    Transfer t{curl, receiver, {}};
    char message[CURL_ERROR_SIZE] = {};
    const std::string method = request.method ? request.method : "GET";
    curl_slist* headers = HeaderList(request.headers);

    curl_easy_setopt(curl, CURLOPT_URL, request.url ? request.url : "");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    if (request.userAgent) curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (request.body) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.bodyLength));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body);
        if (method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    const CURLcode code = curl_easy_perform(curl);
    HostHttpResult result;
    if (code == CURLE_OK) {
        t.Answer();
    } else {
        if (t.received && code != CURLE_WRITE_ERROR) t.Answer();
        result.failedAt = StageOf(code, t.received);
        result.error = message[0] ? message : curl_easy_strerror(code);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

}  // namespace

const HostHttpOps HostHttpCurlOps = {"curl", Open, Close, Perform};
