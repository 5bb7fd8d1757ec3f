// tests/library/http_builtins_test.cpp: the HTTP built-ins against a server on the loopback address:
// each case checks the map of the asynchronous HTTP event.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/builtin_registry.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_table.h"
#include "library/ds/ds_builtins.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_tables.h"
#include "library/file_builtins.h"
#include "library/http_client.h"
#include "tests/core/builtin_call.h"
#include "tests/fixtures/loopback_http.h"
#include "tests/library/temp_root.h"

namespace {

using builtin_test::Real;
using Keys = std::map<std::string, std::string>;

// Starts requests through the HTTP built-ins against a server in the same process and compares
// what the asynchronous event reports. Serve picks a canned answer by path, and a built-in called
// by name returns a request id. Await then polls until Record, the event callback, has copied that
// request's map into the shared Events vector. Copying matters because the maps are destroyed with
// the request, so the checks work on plain text kept in Event. SetUp empties Events, or a leftover
// entry with a matching id could end an Await early.
struct Event {
    int32_t number;
    Keys keys;
    Keys headers;  // the "response_headers" map, read during the event
};
std::vector<Event> Events;

// Numbers are printed with 17 significant digits, so a double survives unchanged and a whole one
// has no decimals: 8 becomes "8". A string without text counts as "".
std::string ValueText(const RValue& v) {
    if (v.Kind() == kKindString) return RValue_StringText(&v) ? RValue_StringText(&v) : "";
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v.real);
    return text;
}

// An id without a live map gives an empty result, so a later keys.at() throws instead of reading
// freed data.
Keys Read(int32_t id) {
    Keys out;
    const CDS_Map* map = DsMap_Get(id);
    if (!map) return out;
    for (const DsMapEntry* e = map->FindFirst(); e; e = e->next) out[ValueText(e->key)] = ValueText(e->value);
    return out;
}

void Record(int32_t number, int32_t map) {
    Event e{number, Read(map), {}};
    // The value is the id of a second map, held as text, hence the stoi. The count comes first
    // because operator[] would insert an empty entry, and stoi("") throws.
    if (e.keys.count("response_headers")) e.headers = Read(std::stoi(e.keys["response_headers"]));
    Events.push_back(e);
}

// Plain builds a complete answer, while the braced forms spell out the raw bytes piece by piece,
// for bodies whose framing is unusual. An unknown path answers 500, so a mistyped path shows up in
// http_status.
LoopbackAnswer Serve(const LoopbackRequest& q) {
    if (q.path == "/hello") return LoopbackAnswer::Plain(200, "hi there", "X-Dup: first\r\nX-Dup: second\r\n");
    if (q.path == "/missing") return LoopbackAnswer::Plain(404, "nope");
    if (q.path == "/empty") return LoopbackAnswer::Plain(200, "");
    if (q.path == "/echo") return LoopbackAnswer::Plain(200, q.method + " " + q.body);
    if (q.path == "/large") return LoopbackAnswer::Plain(200, std::string(300000, 'L'));
    // Without a Content-Length the end of the body is marked by the closing connection alone.
    if (q.path == "/unsized")
        return {{{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(400000, 'U'), 0}}};
    // Three pieces of two bytes make up the declared 6, so a client can see the body half done and
    // report progress.
    if (q.path == "/slow")
        return {{{"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nab", 0}, {"cd", 150}, {"ef", 150}}};
    // Promises 1000 bytes, sends 10 and ends.
    if (q.path == "/drop") return {{{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789", 0}}};
    if (q.path == "/redirect") return LoopbackAnswer::Plain(302, "", "Location: /hello\r\n");
    if (q.path == "/redirect-ftp") return LoopbackAnswer::Plain(302, "", "Location: ftp://127.0.0.1/x\r\n");
    return LoopbackAnswer::Plain(500, "?");
}

class HttpBuiltins : public TempRoot {
protected:
    // A member, so it outlives TearDown: the file module is shut down while the server still
    // exists.
    LoopbackHttp server{Serve};

    void SetUp() override {
        TempRoot::SetUp();
        Events.clear();
        // Starts from an empty registry; the two registrations below supply the built-ins that the
        // cases call by name.
        Builtin_FreeAll();
        RegisterDataStructureFunctions();
        FileModule_Register();
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the file module goes before the data structure tables, and the
        // base fixture goes last.
        FileModule_Shutdown();
        Ds_FreeAll();
        Builtin_FreeAll();
        TempRoot::TearDown();
    }

    // The fixture keeps the string and its destructor releases it, so callers must not free the
    // returned value.
    RValue S(const std::string& text) {
        texts.push_back(builtin_test::Text(text.c_str()));
        return texts.back();
    }
    double Call(const char* name, std::vector<RValue> args) { return builtin_test::CallReal(name, std::move(args)); }
    // Gives the request id to pass to Await, or -1 when nothing was started.
    double Get(const std::string& path) { return Call("http_get", {S(server.Url(path))}); }

    // Frames until the request's final event (not a progress event) arrives; that event.
    Event Await(double id) {
        // A steady clock keeps the 20 second limit independent of changes to the system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            HttpPollThreads();
            AsyncRequests_Perform(Record);
            // Searches from the first recorded event on every turn, so a request that finished
            // during an earlier Await is still found. The event is returned by value because
            // Events may grow later.
            for (const Event& e : Events)
                if (e.keys.count("id") && std::stod(e.keys.at("id")) == id && e.keys.at("status") != "1") return e;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // This failure does not stop the test; the empty event returned next makes the caller's
        // keys.at() throw.
        ADD_FAILURE() << "no event for request " << id;
        return {};
    }

    std::vector<RValue> texts;

public:
    ~HttpBuiltins() override {
        for (RValue& t : texts) RValue_FreeIfNeeded(&t);
    }
};

TEST_F(HttpBuiltins, GetResultsAsTheEventMap) {
    // The status key does not follow the HTTP status: a 404 with a body gives "0", while a 200
    // with an empty body gives "-1".
    const struct {
        const char* path;
        const char* httpStatus;
        const char* result;
        const char* status;
    } cases[] = {
        {"/hello", "200", "hi there", "0"},
        {"/missing", "404", "nope", "0"},
        {"/empty", "200", "", "-1"},
        {"/redirect", "200", "hi there", "0"},
        {"/drop", "200", "0123456789", "0"},  // cut off: the bytes that came
    };
    for (const auto& c : cases) {
        const double id = Get(c.path);
        const Event e = Await(id);
        EXPECT_EQ(e.number, 62) << c.path;
        // For /redirect this is still the address that was asked for, not the one that finally
        // answered.
        EXPECT_EQ(e.keys.at("url"), server.Url(c.path));
        EXPECT_EQ(e.keys.at("http_status"), c.httpStatus) << c.path;
        EXPECT_EQ(e.keys.at("result"), c.result) << c.path;
        EXPECT_EQ(e.keys.at("status"), c.status) << c.path;
    }
    const Event hello = Await(Get("/hello"));
    // Serve sends X-Dup twice; the map holds the first value.
    EXPECT_EQ(hello.headers.at("X-Dup"), "first");
    EXPECT_EQ(hello.headers.at("Content-Length"), "8");
    EXPECT_EQ(server.Seen().back().headers.at("User-Agent"), "Lumora HTTP");
    // The header map went with the request.
    EXPECT_EQ(DsMap_Get(std::stoi(hello.keys.at("response_headers"))), nullptr);
}

TEST_F(HttpBuiltins, FailuresGiveStatusMinusOne) {
    const std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackHttp::RefusedPort()) + "/";
    // Both requests do start and get an id; their failure arrives through the event, unlike the
    // rejected addresses further down, which return -1 at once.
    for (const std::string& url : {refused, server.Url("/redirect-ftp")}) {
        const Event e = Await(Call("http_get", {S(url)}));
        EXPECT_EQ(e.keys.at("status"), "-1") << url;
        EXPECT_EQ(e.keys.at("result"), "") << url;
    }
    // Other schemes, and the scheme in capitals, start nothing.
    for (const char* url : {"ftp://127.0.0.1/", "HTTP://127.0.0.1/", "file:///etc/hostname"})
        EXPECT_EQ(Call("http_get", {S(url)}), -1) << url;
    // Ids go up by one per started request. The second alone is awaited, so the first may still be
    // unfinished when the case ends.
    const double first = Get("/hello"), second = Get("/hello");
    EXPECT_EQ(second, first + 1);
    Await(second);
}

TEST_F(HttpBuiltins, LargeSlowAndUnsizedBodiesWithProgress) {
    const Event large = Await(Get("/large"));
    EXPECT_EQ(large.keys.at("result"), std::string(300000, 'L'));
    const Event unsized = Await(Get("/unsized"));
    EXPECT_EQ(unsized.keys.at("result").size(), 400000u);

    // Leaves just the events of the slow request for the progress check below.
    Events.clear();
    const double slow = Get("/slow");
    const Event done = Await(slow);
    EXPECT_EQ(done.keys.at("result"), "abcdef");
    std::vector<Event> progress;
    for (const Event& e : Events)
        if (e.keys.at("status") == "1") progress.push_back(e);
    // Stops here when there is none, since progress[0] would then be out of range. How many arrive
    // depends on timing, so the number is not checked.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress[0].keys.at("contentLength"), "6");
    EXPECT_EQ(progress[0].keys.at("url"), server.Url("/slow"));
}

TEST_F(HttpBuiltins, PostAndGeneralRequestsSendTheirBodiesAndHeaders) {
    // /echo answers with the method, a space and the body, so the result shows what was really
    // sent.
    Event e = Await(Call("http_post_string", {S(server.Url("/echo")), S("a=1&b=2")}));
    EXPECT_EQ(e.keys.at("result"), "POST a=1&b=2");
    EXPECT_EQ(server.Seen().back().headers.at("Content-Type"), "application/x-www-form-urlencoded");

    const double headers = builtin_test::CallReal("ds_map_create");
    builtin_test::CallReal("ds_map_add", {Real(headers), S("X-Test"), S("yes")});
    // The line break in the value would start a second header line; the checks expect the whole
    // entry to be left out, with neither name arriving.
    builtin_test::CallReal("ds_map_add", {Real(headers), S("X-Bad"), S("a\r\nX-Injected: 1")});
    e = Await(Call("http_request", {S(server.Url("/echo")), S("PUT"), Real(headers), S("text body")}));
    EXPECT_EQ(e.keys.at("result"), "PUT text body");
    const LoopbackRequest put = server.Seen().back();
    EXPECT_EQ(put.headers.at("X-Test"), "yes");
    EXPECT_EQ(put.headers.count("X-Bad"), 0u);
    EXPECT_EQ(put.headers.count("X-Injected"), 0u);

    // A buffer body: the first Content-Length bytes, never past the buffer's end.
    const int32_t buffer = Buffer_Create(8, 1, 1);
    IBuffer* b = Buffer_Get(buffer);
    std::memcpy(b->data, "ABCDEFGH", 8);
    // Away from 0 the buffer serves as the body. The expected "ABCDE" shows that sending starts at
    // the buffer's first byte and not at position 5.
    b->position = 5;
    // The length is taken from the Content-Length entry of the header map: 5 sends five bytes, and
    // 100 is cut to the 8 that exist.
    for (const auto& [length, sent] : {std::pair{"5", "ABCDE"}, std::pair{"100", "ABCDEFGH"}}) {
        builtin_test::CallReal("ds_map_replace", {Real(headers), S("Content-Length"), S(length)});
        e = Await(Call("http_request", {S(server.Url("/echo")), S("POST"), Real(headers), Real(buffer)}));
        EXPECT_EQ(e.keys.at("result"), std::string("POST ") + sent) << length;
    }

    // A buffer at position 0 receives the answer at its position.
    b->position = 0;
    // With -1 there is no header map. The answer's bytes go into the buffer, so result carries
    // their count, "8", instead of the body.
    e = Await(Call("http_request", {S(server.Url("/hello")), S("GET"), Real(-1), Real(buffer)}));
    EXPECT_EQ(e.keys.at("result"), "8");
    EXPECT_EQ(e.keys.at("sizeDownloaded"), "8");
    EXPECT_EQ(e.keys.at("contentLength"), "8");
    EXPECT_EQ(e.keys.at("status"), "0");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer_Get(buffer)->data), 8), "hi there");
    Buffer_FreeSlot(buffer);
}

TEST_F(HttpBuiltins, GetFileWritesIntoTheSaveAreaOnly) {
    const Event e = Await(Call("http_get_file", {S(server.Url("/hello")), S("downloads/hello.txt")}));
    EXPECT_EQ(e.keys.at("status"), "0");
    EXPECT_EQ(e.keys.at("result"), Save() + "downloads/hello.txt");
    std::ifstream in(Save() + "downloads/hello.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "hi there");

    const std::string outside = root + "/outside.txt";
    // An absolute path outside the save area is turned down before a request starts, so there is
    // no event to wait for.
    EXPECT_EQ(Call("http_get_file", {S(server.Url("/hello")), S(outside)}), -1);
    EXPECT_FALSE(std::filesystem::exists(outside));

    // A failed transfer leaves an existing file alone.
    const std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackHttp::RefusedPort()) + "/";
    const Event failed = Await(Call("http_get_file", {S(refused), S("downloads/hello.txt")}));
    EXPECT_EQ(failed.keys.at("status"), "-1");
    std::ifstream again(Save() + "downloads/hello.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "hi there");
}

TEST_F(HttpBuiltins, TheNinthRequestWaitsForAThread) {
    std::vector<double> ids;
    // The answers of /slow are delayed, which keeps the first eight threads busy while they are
    // counted; the ninth request has its id but no thread yet.
    for (int i = 0; i < 9; ++i) ids.push_back(Get("/slow"));
    EXPECT_EQ(Http_RunningThreads(), 8);
    // Requests may finish in another order than they were started, which Await allows for.
    for (double id : ids) EXPECT_EQ(Await(id).keys.at("result"), "abcdef");
    EXPECT_EQ(Http_RunningThreads(), 0);
}

}  // namespace
