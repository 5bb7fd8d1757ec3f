// tests/net/net_fixture.h: a room with one instance that records every networking event's map, loopback helpers, and a bounded frame loop.
#pragma once

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/builtin_registry.h"
#include "core/mutex.h"
#include "core/runner_globals.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_table.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_tables.h"
#include "net/network_builtins.h"
#include "net/network_events.h"
#include "net/network_state.h"
#include "net/reliable_udp.h"
#include "net/socket_table.h"
#include "net/vx_server.h"
#include "net/vx_socket.h"
#include "tests/core/builtin_call.h"
#include "tests/net/loopback.h"
#include "tests/world/world_fixture.h"
#include "world/event.h"

namespace net_test {

using builtin_test::Real;
using builtin_test::Text;

// One networking event as the scripts saw it: keys, values as text ("%g" for reals),
// and the bytes of its buffer while the event ran.
struct SeenEvent {
    // In the map's iteration order, so tests look keys up through Get or compare KeySet rather
    // than positions.
    std::vector<std::pair<std::string, std::string>> keys;
    std::string payload;
    int32_t map = -1;

    // A linear search for the first match. An absent key and a key with empty text both give "",
    // so use KeySet to tell them apart.
    std::string Get(const std::string& key) const {
        for (const auto& [k, v] : keys)
            if (k == key) return v;
        return "";
    }
    // std::stod throws std::invalid_argument on text that is not a number, which includes the ""
    // of an absent key.
    double Number(const std::string& key) const { return std::stod(Get(key)); }
    // The map's keys (its iteration order is not the order they were added in).
    std::set<std::string> KeySet() const {
        std::set<std::string> set;
        for (const auto& kv : keys) set.insert(kv.first);
        return set;
    }
};

// Strings come back as they are; everything else is read as a real. 17 significant digits let a
// double survive the round trip through text: 5 gives "5", 0.1 gives "0.10000000000000001".
inline std::string ValueText(const RValue& v) {
    if (const char* text = RValue_StringText(&v)) return text;
    char number[64];
    std::snprintf(number, sizeof(number), "%.17g", v.real);
    return number;
}

class NetFixture : public world_test::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        Builtin_FreeAll();
        Network_RegisterBuiltins();
        // The settings are global, so they are reset here and again in TearDown to keep one test's
        // changes out of the next.
        NetworkSettings = {};
        NetworkSettings.connectTimeoutMs = 1000;
        LoadObjects({world_test::Def("listener", -1, {{kEventOther, kNetworkEvent, 0}})});
        world_test::Behaviour[0] = [this](CInstance*, CInstance*) { Capture(); };
        Make(0);
    }
    void TearDown() override {
        Network_CloseAll();
        Rely_Reset();
        NetworkSettings = {};
        for (int32_t id : buffers) Buffer_Delete(id);
        Builtin_FreeAll();
        WorldFixture::TearDown();
    }

    // Runs inside the listener's event and copies the map and buffer into a SeenEvent, so tests
    // can check them after the event has ended.
    void Capture() {
        SeenEvent e;
        e.map = RunnerGlobals.asyncLoadMap;
        // Held until the method returns, so onEvent also runs under this lock.
        MutexGuard lock(DsMutex());
        const CDS_Map* map = DsMaps.Get(e.map);
        // With no map the loop is skipped and the event is still recorded, with no keys.
        for (DsMapEntry* entry = map ? map->FindFirst() : nullptr; entry; entry = map->FindNext(&entry->key))
            e.keys.emplace_back(ValueText(entry->key), ValueText(entry->value));
        // The check keeps Number from throwing on events without a buffer. The payload is the
        // buffer's whole size, whatever size the event's keys report.
        if (!e.Get("buffer").empty()) {
            if (IBuffer* b = Buffer_Get(int32_t(e.Number("buffer"))))
                e.payload.assign(reinterpret_cast<const char*>(b->data), size_t(b->size));
        }
        events.push_back(std::move(e));
        // The reference points into the vector, so it holds only until another event is recorded.
        if (onEvent) onEvent(events.back());
    }

    // A fixed buffer holding the bytes; deleted at tear-down.
    int32_t BufferOf(const std::string& bytes) {
        const int32_t id = Buffer_Create(int32_t(bytes.size()), buffer_fixed, 1);
        std::memcpy(Buffer_Get(id)->data, bytes.data(), bytes.size());
        buffers.push_back(id);
        return id;
    }

    static double Call(const char* name, std::vector<RValue> args) { return builtin_test::CallReal(name, std::move(args)); }
    // "network_destroy" sets no result.
    static void Destroy(double id) {
        RValue r = builtin_test::Call("network_destroy", {Real(id)});
        RValue_FreeIfNeeded(&r);
    }

    // Runs network passes until the predicate holds, at most `frames` of them about a millisecond apart.
    bool TickUntil(const std::function<bool()>& done, int frames = 500) {
        // Each pass ticks before it tests, so even a predicate that already holds costs one tick;
        // with 0 frames nothing runs and the result is false.
        for (int i = 0; i < frames; ++i) {
            Network_Tick();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // The count is the total since set-up, not new arrivals: with 2 events seen, pass 3 to wait
    // for one more. One tick may overshoot it, hence >=.
    bool TickUntilEvents(size_t count, int frames = 500) {
        return TickUntil([&] { return events.size() >= count; }, frames);
    }
    // The predicate never holds, so all the frames run; useful for showing that nothing more
    // arrives.
    void TickFor(int frames) {
        TickUntil([] { return false; }, frames);
    }

    std::vector<SeenEvent> events;
    std::function<void(const SeenEvent&)> onEvent;
    std::vector<int32_t> buffers;
};

// A plain loopback socket of the test's own, outside the engine.
class RawPeer {
public:
    explicit RawPeer(int type = SOCK_STREAM) : fd(socket(AF_INET, type, 0)) {}
    ~RawPeer() {
        if (fd >= 0) close(fd);
    }
    // The destructor closes fd, so a copy would close the same descriptor twice.
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;
    // On TCP the kernel completes the handshake for a listening socket, so this can succeed before
    // the engine has accepted the connection.
    bool Connect(int32_t port) {
        const sockaddr_in to = Loopback(port);
        return connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0;
    }
    int32_t Bind(int32_t port = 0) { return BindLoopback(fd, port); }
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test process. A failed ASSERT leaves only this method; the caller goes on.
    void Send(const std::string& bytes) { ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
    void SendTo(const std::string& bytes, int32_t port) {
        const sockaddr_in to = Loopback(port);
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }
    // What arrives within the time (ms), up to `most` bytes.
    std::string Receive(size_t most, int waitMs = 500) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (got.size() < most && std::chrono::steady_clock::now() < end) {
            char chunk[4096];
            // MSG_DONTWAIT keeps recv from blocking past the deadline. The length never exceeds
            // what is still wanted: for 5000 bytes, a full first chunk of 4096 leaves 904. On a
            // datagram socket, the part of a datagram beyond that length is lost.
            const ssize_t n = recv(fd, chunk, std::min(sizeof(chunk), most - got.size()), MSG_DONTWAIT);
            if (n > 0) got.append(chunk, size_t(n));
            else if (n == 0) break;
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return got;
    }
    int fd;
};

// Packs each word low byte first, whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
inline std::string Words(std::initializer_list<uint32_t> words) {
    std::string bytes;
    for (uint32_t w : words) {
        for (int i = 0; i < 4; ++i) bytes.push_back(char((w >> (8 * i)) & 0xFF));
    }
    return bytes;
}

}  // namespace net_test
