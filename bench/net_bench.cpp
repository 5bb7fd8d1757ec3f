// bench/net_bench.cpp: framed 1 KB TCP packets between a server and a client on loopback, and reliable datagrams through a relay that drops 10 %: packets per second and latency percentiles.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/bench_objects.h"
#include "bench/builtin_caller.h"
#include "core/builtin_registry.h"
#include "core/clock.h"
#include "core/runner_globals.h"
#include "core/rvalue.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_table.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_tables.h"
#include "net/network_builtins.h"
#include "net/network_events.h"
#include "net/network_state.h"
#include "net/reliable_udp.h"
#include "net/socket_table.h"
#include "room/room.h"
#include "room/room_table.h"
#include "tests/net/loopback.h"
#include "world/event.h"
#include "world/object_table.h"

namespace {

// Measures packets sent over loopback through the script-level network built-ins, once as framed
// TCP and once as datagrams through a lossy relay. Stamp writes a time and a serial into each
// payload, Network_Tick drives the receiving side, and OnNetworkEvent turns each arrival into a
// latency and a seen serial. The benchmark loops wait on those file-level records, so a Scene has
// to clear them before each run, and ReportLatencies reads them at the end.
constexpr int32_t kPacketBytes = 1024;

// What the networking event handler saw: data deliveries, their latencies and first words.
std::vector<int64_t> Latencies;
// Holds each serial once, so its size counts distinct deliveries however often a datagram arrives.
std::set<uint64_t> Delivered;
int64_t Duplicates = 0;

// Returns -1 when the map or the key is missing. The value is read as a real without checking its
// type, so ask only for numeric entries.
double MapNumber(int32_t map, const char* key) {
    RValue k;
    RValue_InitString(&k, key);
    const DsMapEntry* e = DsMaps.Get(map) ? DsMaps.Get(map)->Find(&k) : nullptr;
    RValue_FreeIfNeeded(&k);
    return e ? e->value.real : -1;
}

// Each payload starts with its send time (microseconds) and a serial number.
void OnNetworkEvent(CInstance*, CInstance*) {
    const int32_t map = RunnerGlobals.asyncLoadMap;
    if (MapNumber(map, "type") != kNetworkData) return;
    IBuffer* b = Buffer_Get(int32_t(MapNumber(map, "buffer")));
    // The two 8-byte fields read below need 16 bytes; a shorter payload is ignored.
    if (!b || b->size < 16) return;
    int64_t stamp;
    uint64_t serial;
    std::memcpy(&stamp, b->data, 8);
    std::memcpy(&serial, b->data + 8, 8);
    // Sender and receiver share this process and its clock, so the difference is a true one-way
    // time. A duplicate adds a sample too, since the serial is checked only afterwards.
    Latencies.push_back(MicrosecondClock() - stamp);
    if (!Delivered.insert(serial).second) ++Duplicates;
}
const CompiledEntry kEntries[] = {{"quill_Object_bench", OnNetworkEvent, nullptr}};

double Call(const char* name, std::vector<RValue> args) { return BuiltinCaller(name).Num(std::move(args)); }

double CallWithAddress(const char* name, int32_t socket, int32_t port, int32_t buffer, int32_t size) {
    RValue address;
    RValue_InitString(&address, "127.0.0.1");
    return Call(name, {Real(socket), address, Real(port), Real(buffer), Real(size)});
}

// One object with Other 68 and one instance of it in a room.
struct Scene {
    CRoom room;
    Scene() {
        FormObject listener;
        listener.name = "listener";
        listener.events = {{kEventOther, kNetworkEvent, 0}};
        BenchObjects_Load({listener}, kEntries, 1);
        Runner_SetCurrentRoom(&room);
        room.CreateInstanceAtDepth(0, 0, 0, 0);
        // Empties the built-in table first, so only the network functions are registered for the
        // run.
        Builtin_FreeAll();
        Network_RegisterBuiltins();
        // The library may call a benchmark function several times while it settles the iteration
        // count, so results of an earlier call must not remain.
        Latencies.clear();
        Delivered.clear();
        Duplicates = 0;
    }
    // Sockets close before the instance that listens to them goes. The room member outlives this
    // body, so it is still valid while its instances are deleted and the global pointer is
    // cleared.
    ~Scene() {
        Network_CloseAll();
        Rely_Reset();
        room.DeleteActiveInstances();
        Runner_SetCurrentRoom(nullptr);
        Object_Free();
        Builtin_FreeAll();
    }
};

// Overwrites the first 16 bytes, so the buffer must exist and be at least that long.
void Stamp(int32_t buffer, uint64_t serial) {
    IBuffer* b = Buffer_Get(buffer);
    const int64_t now = MicrosecondClock();
    std::memcpy(b->data, &now, 8);
    std::memcpy(b->data + 8, &serial, 8);
}

// Sorts the samples in place, losing their arrival order, so call it after the timed loop. With no
// samples it adds no counters.
void ReportLatencies(benchmark::State& state) {
    if (Latencies.empty()) return;
    std::sort(Latencies.begin(), Latencies.end());
    // The index is rounded down: with 1000 samples, 0.99 x 999 = 989.01 picks element 989.
    auto at = [](double q) { return double(Latencies[size_t(q * double(Latencies.size() - 1))]); };
    state.counters["p50_us"] = at(0.50);
    state.counters["p90_us"] = at(0.90);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = double(Latencies.back());
    state.counters["duplicates"] = double(Duplicates);
}

// Client to server, 64 packets a frame; the frame's network pass receives them.
void BM_FramedTcpPackets(benchmark::State& state) {
    Scene scene;
    const int32_t port = net_test::FreePort(SOCK_STREAM);
    Call("network_create_server", {Real(0), Real(port), Real(4)});
    const int32_t client = int32_t(Call("network_create_socket", {Real(0)}));
    RValue address;
    RValue_InitString(&address, "127.0.0.1");
    if (Call("network_connect", {Real(client), address, Real(port)}) != 0) {
        state.SkipWithError("connect failed");
        return;
    }
    const int32_t buffer = Buffer_Create(kPacketBytes, buffer_fixed, 1);
    constexpr int kPerFrame = 64;
    uint64_t serial = 0;
    for (auto _ : state) {
        // Counted from what has arrived, not from what was sent, so each iteration waits for 64
        // further deliveries.
        const size_t target = Latencies.size() + kPerFrame;
        for (int i = 0; i < kPerFrame; ++i) {
            Stamp(buffer, serial++);
            Call("network_send_packet", {Real(client), Real(buffer), Real(kPacketBytes)});
        }
        // Both ends live on this thread, so the passes have to be driven here. The cap ends the
        // wait if a packet never arrives.
        for (int spins = 0; Latencies.size() < target && spins < 100000; ++spins) Network_Tick();
    }
    state.SetItemsProcessed(int64_t(Latencies.size()));
    ReportLatencies(state);
    Buffer_Delete(buffer);
}
BENCHMARK(BM_FramedTcpPackets)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Reliable datagrams from one socket to another through a relay that drops every tenth datagram
// (data and acknowledgements alike), with a network pass every millisecond; each run sends one batch
// and ends when every datagram has been delivered.
void BM_ReliableDatagramsTenPercentDrop(benchmark::State& state) {
    Scene scene;
    const int32_t portA = net_test::FreePort(SOCK_DGRAM), portB = net_test::FreePort(SOCK_DGRAM);
    const int32_t a = int32_t(Call("network_create_socket_ext", {Real(1), Real(portA)}));
    const int32_t b = int32_t(Call("network_create_socket_ext", {Real(1), Real(portB)}));
    Call("network_set_config", {Real(2), Real(a)});
    Call("network_set_config", {Real(2), Real(b)});
    const int relay = socket(AF_INET, SOCK_DGRAM, 0);
    const int32_t relayPort = net_test::BindLoopback(relay);
    int64_t forwarded = 0, dropped = 0;
    // Empties the relay's socket without blocking and returns when nothing is left to read; the
    // 4096 limit bounds one call.
    auto pump = [&] {
        for (int i = 0; i < 4096; ++i) {
            char bytes[2048];
            sockaddr_in from{};
            socklen_t fromLength = sizeof(from);
            const ssize_t n = recvfrom(relay, bytes, sizeof(bytes), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 0) return;
            // The count includes dropped datagrams, so the 10th, 20th, 30th and so on are lost,
            // whichever way they were going.
            if (++forwarded % 10 == 0) {
                ++dropped;
                continue;
            }
            // The source port decides the direction: from A goes to B, anything else to A. The
            // receiver sees the relay as sender, so its replies come back through here too.
            const sockaddr_in to = net_test::Loopback(ntohs(from.sin_port) == portA ? portB : portA);
            sendto(relay, bytes, size_t(n), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        }
    };
    const int32_t batch = int32_t(state.range(0));
    const int32_t buffer = Buffer_Create(64, buffer_fixed, 1);
    uint64_t serial = 0;
    for (auto _ : state) {
        // Based on distinct serials, so a duplicate cannot stand in for a missing datagram.
        const size_t target = Delivered.size() + size_t(batch);
        for (int32_t i = 0; i < batch; ++i) {
            Stamp(buffer, serial++);
            CallWithAddress("network_send_udp", a, relayPort, buffer, 64);
            // Moves traffic on during the burst instead of letting it all queue. In a batch of 500
            // this happens 31 times, and the last four sends are left to the loop below.
            if (i % 16 == 15) {
                pump();
                Network_Tick();
            }
        }
        // Bounded: 20 seconds of passes at most.
        for (int frame = 0; Delivered.size() < target && frame < 20000; ++frame) {
            // Relaying comes first, so that the pass after it can already receive what was
            // forwarded.
            pump();
            Network_Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    state.SetItemsProcessed(int64_t(Delivered.size()));
    state.counters["dropped"] = double(dropped);
    // With 1000 serials sent and 998 distinct ones seen, this reports 2.
    state.counters["undelivered"] = double(int64_t(serial) - int64_t(Delivered.size()));
    ReportLatencies(state);
    Buffer_Delete(buffer);
    close(relay);
}
// Two iterations of 500 make 1000 datagrams. Real time is used because the loop sleeps between
// passes, which CPU time would leave out.
BENCHMARK(BM_ReliableDatagramsTenPercentDrop)->Arg(500)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
