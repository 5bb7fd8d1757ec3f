// host/http/http_curl.cpp: the libcurl HTTP back end. The library, and the thirty-odd it brings
// with it, is loaded by the first transfer rather than by every start of the runner.
#include <curl/curl.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <string>

#include "host/http/http_backend.h"
#include "host/system/system_library.h"

namespace {

// The calls this back end makes, found in the library when it is loaded.
struct CurlCalls {
    CURLcode (*globalInit)(long flags);
    CURL* (*easyInit)();
    // Both option calls stay declared variadic, as in libcurl, so arguments get no conversion: a
    // long option needs 1L rather than 1, and a _LARGE option needs a curl_off_t.
    CURLcode (*easySetopt)(CURL* curl, CURLoption option, ...);
    CURLcode (*easyPerform)(CURL* curl);
    CURLcode (*easyGetinfo)(CURL* curl, CURLINFO info, ...);
    void (*easyCleanup)(CURL* curl);
    const char* (*easyStrerror)(CURLcode code);
    curl_slist* (*slistAppend)(curl_slist* list, const char* text);
    void (*slistFreeAll)(curl_slist* list);
};
// The pointers are null until Open has loaded the library, so Open must succeed before Perform
// runs. Transfers on several threads share this table and just read it.
CurlCalls Curl;

// Pairs an exported name with the pointer it fills. A call added to CurlCalls needs a row here
// too, or its pointer stays null.
const SystemLibrarySymbol kCurlSymbols[] = {
    {"curl_global_init", reinterpret_cast<void**>(&Curl.globalInit)},
    {"curl_easy_init", reinterpret_cast<void**>(&Curl.easyInit)},
    {"curl_easy_setopt", reinterpret_cast<void**>(&Curl.easySetopt)},
    {"curl_easy_perform", reinterpret_cast<void**>(&Curl.easyPerform)},
    {"curl_easy_getinfo", reinterpret_cast<void**>(&Curl.easyGetinfo)},
    {"curl_easy_cleanup", reinterpret_cast<void**>(&Curl.easyCleanup)},
    {"curl_easy_strerror", reinterpret_cast<void**>(&Curl.easyStrerror)},
    {"curl_slist_append", reinterpret_cast<void**>(&Curl.slistAppend)},
    {"curl_slist_free_all", reinterpret_cast<void**>(&Curl.slistFreeAll)},
};

// One transfer's state, kept on Perform's stack and handed to the libcurl callbacks as their user
// pointer.
struct Transfer {
    CURL* curl;
    HostHttpReceiver* receiver;
    std::string headers;  // the current response's header lines
    bool answered = false;  // Response was called
    bool received = false;  // any response arrived, so later failures are read failures

    // Reports the response at most once: from OnBody before the first bytes, or from Perform at
    // the end when no body came.
    void Answer() {
        if (answered) return;
        answered = true;
        long status = 0;
        Curl.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t length = -1;
        // libcurl itself gives -1 when no length was announced; the reset covers a query that
        // fails.
        if (Curl.easyGetinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
        receiver->Response(int32_t(status), headers, int64_t(length));
    }
};

// libcurl passes one header line per call, without a terminating zero, hence the length check
// before the comparison. After a 302 followed by a 200, the second status line empties the text,
// so Response sees the headers of the 200 alone.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->received = true;
    // A redirect or an interim answer is followed by the next response's status line.
    if (n >= 5 && std::strncmp(data, "HTTP/", 5) == 0) t->headers.clear();
    t->headers.append(data, n);
    return n;
}

// Returning a count other than n makes libcurl stop with CURLE_WRITE_ERROR, which is how a false
// from Body ends the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->Answer();
    return t->receiver->Body(reinterpret_cast<const uint8_t*>(data), n) ? n : 0;
}

// A non-zero return makes libcurl abort the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->receiver->Cancelled() ? 1 : 0;
}

// The casts matter because tolower is undefined for a negative char.
bool StartsWithIgnoringCase(const std::string& line, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (line.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Splits at any run of CR and LF, so blank lines vanish. "Accept: a", "Content-Length: 5" gives a
// list of one entry. The list stays null when nothing is left, and Perform then leaves the option
// unset. slistAppend copies the text, so the temporary line may go.
curl_slist* HeaderList(const char* text) {
    curl_slist* list = nullptr;
    if (!text) return list;
    for (const char* p = text; *p;) {
        const char* end = p + std::strcspn(p, "\r\n");
        const std::string line(p, end);
        if (!line.empty() && !StartsWithIgnoringCase(line, "content-length:")) list = Curl.slistAppend(list, line.c_str());
        p = end + std::strspn(end, "\r\n");
    }
    return list;
}

// For codes not named here, the stage depends on whether any header line came: a timeout before
// the first one is Send, after it Read. A refused connection is Connect even when it follows a
// redirect.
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

// Both statics are set once per process, so a failed load or initialisation is remembered and
// reported again by later calls, not retried. The initialisation must follow the load check, since
// globalInit is null until the library is loaded.
bool Open(std::string* whyNot) {
    static const std::string loadError =
        SystemLibrary_Load("libcurl.so.4", kCurlSymbols, std::size(kCurlSymbols));
    if (!loadError.empty()) {
        if (whyNot) *whyNot = loadError;
        return false;
    }
    static const CURLcode init = Curl.globalInit(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK) {
        if (whyNot) *whyNot = Curl.easyStrerror(init);
        return false;
    }
    return true;
}

void Close() {}  // libcurl's global state stays for the process

HostHttpResult Perform(const HostHttpRequest& request, HostHttpReceiver* receiver) {
    CURL* curl = Curl.easyInit();
    if (!curl) return {HostHttpStage::Connect, "out of memory"};
    Transfer t{curl, receiver, {}};
    // libcurl writes its error text here during the transfer, so the buffer must outlive the
    // handle's use. It starts zeroed so that an empty message can be told from a written one.
    char message[CURL_ERROR_SIZE] = {};
    const std::string method = request.method ? request.method : "GET";
    curl_slist* headers = HeaderList(request.headers);

    Curl.easySetopt(curl, CURLOPT_URL, request.url ? request.url : "");
    Curl.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Curl.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // An eleventh redirect fails the transfer, as Read, because headers have already arrived.
    Curl.easySetopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Transfers run on any thread, and libcurl's signal-based timeouts do not suit threaded
    // programs.
    Curl.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    Curl.easySetopt(curl, CURLOPT_ERRORBUFFER, message);
    if (request.userAgent) Curl.easySetopt(curl, CURLOPT_USERAGENT, request.userAgent);
    Curl.easySetopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    Curl.easySetopt(curl, CURLOPT_HEADERDATA, &t);
    Curl.easySetopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    Curl.easySetopt(curl, CURLOPT_WRITEDATA, &t);
    // Progress calls are off by default; without this OnProgress would not run and Cancelled would
    // not be asked.
    Curl.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    Curl.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    Curl.easySetopt(curl, CURLOPT_XFERINFODATA, &t);
    if (headers) Curl.easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    // Tested first, so a body given with HEAD is not sent. NOBODY also keeps libcurl from waiting
    // for a body that will not come.
    if (method == "HEAD") {
        Curl.easySetopt(curl, CURLOPT_NOBODY, 1L);
    } else if (request.body) {
        // The explicit size lets the body hold zero bytes; libcurl would otherwise measure it as a
        // string. The bytes are not copied, so the caller's buffer must last until easyPerform
        // returns.
        Curl.easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.bodyLength));
        Curl.easySetopt(curl, CURLOPT_POSTFIELDS, request.body);
        // POSTFIELDS turns the request into a POST; this replaces just the method word, so a PUT
        // goes out with the same body.
        if (method != "POST") Curl.easySetopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method != "GET") {
        Curl.easySetopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    const CURLcode code = Curl.easyPerform(curl);
    HostHttpResult result;
    if (code == CURLE_OK) {
        // A 204 or a HEAD reply brings no body bytes, so OnBody has not reported the response yet.
        t.Answer();
    } else {
        // When the connection drops after the headers, the receiver still learns the status.
        // Answer does nothing if OnBody has already called it.
        if (t.received && code != CURLE_WRITE_ERROR) t.Answer();
        result.failedAt = StageOf(code, t.received);
        result.error = message[0] ? message : Curl.easyStrerror(code);
    }
    // libcurl uses the list without copying it, so it is freed after the transfer. A null list is
    // accepted.
    Curl.slistFreeAll(headers);
    Curl.easyCleanup(curl);
    return result;
}

}  // namespace

// The declaration in http_backend.h gives this const external linkage; without it the table in
// http.cpp could not refer to it.
const HostHttpOps HostHttpCurlOps = {"curl", Open, Close, Perform};
