// tests/net/debugger_test.cpp: the remote debugger link end to end with a client on loopback, and its replies and refusals.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/debug_tag_hooks.h"
#include "core/game_header.h"
#include "core/profiler.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "core/vm_buffer.h"
#include "graphics/d3d_builtins.h"
#include "graphics/draw_primitives.h"
#include "graphics/render_state.h"
#include "graphics/surface.h"
#include "graphics/texture_slots.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_table.h"
#include "library/ds/ds_grid.h"
#include "library/ds/ds_id_access.h"
#include "library/ds/ds_list.h"
#include "library/ds/ds_queue.h"
#include "library/ds/ds_tables.h"
#include "net/debugger/debug_breakpoints.h"
#include "net/debugger/debug_commands.h"
#include "net/debugger/debug_handles.h"
#include "net/debugger/debug_io.h"
#include "net/debugger/debug_link.h"
#include "net/debugger/debug_values.h"
#include "net/debugger/debug_watch.h"
#include "net/vx_server.h"
#include "net/vx_socket.h"
#include "physics/physics_fixture.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "room/game_functions.h"
#include "room/game_save.h"
#include "runner/graphics_functions.h"
#include "tests/core/builtin_call.h"
#include "room/room.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/net/loopback.h"
#include "tests/vm/vm_fixture.h"
#include "world/instance.h"
#include "world/instance_id_map.h"

namespace {

using vm_test::Code;

constexpr uint32_t kMagic = 0xBE11C0DE;

void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}
void Put64(std::string& s, uint64_t v) {
    Put32(s, uint32_t(v));
    Put32(s, uint32_t(v >> 32));
}
void PutText(std::string& s, const std::string& text) {
    Put32(s, uint32_t(text.size() + 1));
    s += text;
    s.push_back('\0');
}

std::string Request(uint32_t command, const std::string& payload = "") {
    std::string s;
    Put32(s, kMagic);
    Put32(s, 44);
    Put32(s, uint32_t(16 + payload.size()));
    Put32(s, command);
    return s + payload;
}

// Reads a reply field by field; a read past the end fails the test.
struct ReplyReader {
    std::string bytes;
    size_t at = 0;

    uint16_t U16() { return uint16_t(Take(2)); }
    uint32_t U32() { return uint32_t(Take(4)); }
    int32_t S32() { return int32_t(U32()); }
    uint64_t U64() { return Take(8); }
    float F32() {
        const uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    double F64() {
        const uint64_t bits = U64();
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    std::string Str() {
        const uint32_t n = U32();
        EXPECT_LE(at + n, bytes.size());
        if (at + n > bytes.size() || n == 0) return "";
        std::string text = bytes.substr(at, n - 1);
        at += n;
        return text;
    }
    void Skip(size_t n) { at += n; }
    // A value: its kind and, for numbers and strings, what it holds.
    struct Value {
        uint32_t kind;
        double real = 0;
        std::string text;
    };
    Value Val() {
        Value v{U32(), 0.0, {}};
        switch (v.kind & 0xFFFFFF) {
            case kKindNumber:
            case kKindBool: v.real = F64(); break;
            case kKindString: v.text = Str(); break;
            case kKindArray:
            case kKindPtr:
            case kKindObject:
            case kKindInt64: U64(); break;
            case kKindInt32: v.real = S32(); break;
            default: break;
        }
        return v;
    }
    std::vector<std::pair<int32_t, Value>> Variables() {
        std::vector<std::pair<int32_t, Value>> out;
        const uint32_t n = U32();
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t id = S32();
            out.emplace_back(id, Val());
        }
        return out;
    }

private:
    uint64_t Take(size_t n) {
        EXPECT_LE(at + n, bytes.size()) << "reply too short";
        if (at + n > bytes.size()) {
            at = bytes.size();
            return 0;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) v |= uint64_t(uint8_t(bytes[at + i])) << (8 * i);
        at += n;
        return v;
    }
};

// The debugger side: a plain loopback socket of the test's own.
class Client {
public:
    Client() : fd(socket(AF_INET, SOCK_STREAM, 0)) {}
    ~Client() { Close(); }
    void Close() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    bool Connect(int32_t port) {
        const sockaddr_in to = net_test::Loopback(port);
        return connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0;
    }
    void Send(const std::string& bytes) { send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Exactly n bytes, or fewer when the time runs out.
    std::string Receive(size_t n, int waitMs = 5000) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (got.size() < n && std::chrono::steady_clock::now() < end) {
            char chunk[65536];
            const ssize_t r = recv(fd, chunk, std::min(sizeof(chunk), n - got.size()), MSG_DONTWAIT);
            if (r > 0) got.append(chunk, size_t(r));
            else if (r == 0) break;
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return got;
    }
    // One whole reply, its header included.
    ReplyReader Reply() {
        ReplyReader r{Receive(8)};
        if (r.bytes.size() < 8) return r;
        r.U32();
        const uint32_t length = r.U32();
        r.bytes += Receive(length - 8);
        r.at = 0;
        return r;
    }
    ReplyReader Ask(uint32_t command, const std::string& payload = "") {
        Send(Request(command, payload));
        return Reply();
    }
    int fd;
};

// Offsets of the instructions of assembled bytecode.
std::vector<int32_t> InstructionOffsets(const std::vector<uint8_t>& code) {
    std::vector<int32_t> offsets;
    for (size_t at = 0; at + 4 <= code.size();) {
        uint32_t word;
        std::memcpy(&word, code.data() + at, 4);
        offsets.push_back(int32_t(at));
        at += size_t(VM_InstructionLength(word));
    }
    return offsets;
}

// A watch entry (or, without the id, a condition blob) for assembled code: its variable references
// resolved by name and scope 0 (globals), an end placeholder after the code.
std::string WatchEntry(const std::string& text, std::vector<std::string>* strings, bool withId, uint32_t id = 0,
                       const std::vector<std::string>& extraStrings = {}) {
    FormCode code;
    std::string why;
    EXPECT_TRUE(Bytecode_Assemble(text, &code, strings, &why)) << why;
    std::string s;
    if (withId) Put32(s, id);
    PutText(s, text);
    Put32(s, uint32_t(code.bytecode.size() + 4));
    s.append(code.bytecode.begin(), code.bytecode.end());
    Put32(s, 0);  // the end placeholder
    Put32(s, uint32_t(code.variables.size()));
    for (const FormCodeRef& ref : code.variables) {
        PutText(s, ref.name);
        Put32(s, 1);
        Put32(s, 0);
        Put32(s, ref.offset);
    }
    Put32(s, uint32_t(code.functions.size()));
    for (const FormCodeRef& ref : code.functions) {
        PutText(s, ref.name);
        Put32(s, 1);
        Put32(s, ref.offset);
    }
    Put32(s, uint32_t(strings->size() + extraStrings.size()));
    for (const std::string& t : *strings) PutText(s, t);
    for (const std::string& t : extraStrings) PutText(s, t);
    Put32(s, 1);
    Put32(s, uint32_t(code.bytecode.size() + 4));
    return s;
}

// The link's hooks over a fixture of the game's state (bytecode, a graphics device).
template <typename Base>
class DebuggerFixture : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        Debug_InstallHooks();
        Debug_InitBreakpoints();
    }
    void TearDown() override {
        Debug_Close();
        Ds_FreeAll();
        Base::TearDown();
    }

    int32_t OpenLink() {
        EXPECT_TRUE(Debug_Open("127.0.0.1", 0, false));
        return net_test::BoundPort(Debugger.server->listener->handle);
    }

    // Ticks the link until the condition holds (at most about two seconds).
    bool TickUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 2000; ++i) {
            Debug_Tick();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Connects and answers the greeting; the greeting and the reply the link sent.
    void Attach(Client& client, int32_t port, std::string* greeting, std::string* reply) {
        ASSERT_TRUE(client.Connect(port));
        ASSERT_TRUE(TickUntil([] { return Debugger.server->clientCount > 0; }));
        *greeting = client.Receive(kGreetingSize);
        uint8_t answer[kAnswerSize];
        Handshake_WriteAnswer(answer);
        client.Send(std::string(reinterpret_cast<char*>(answer), kAnswerSize));
        ASSERT_TRUE(TickUntil([] { return Debug_IsConnected(); }));
        *reply = client.Receive(kReplySize);
    }

    // Handles a request on this thread, as the link would: the reply.
    static ReplyReader Handle(uint32_t command, const std::string& payload) {
        const std::string packet = Request(command, payload);
        DebugWriter reply;
        Debug_HandlePacket(reinterpret_cast<const uint8_t*>(packet.data()), int32_t(packet.size()), reply);
        ReplyReader r{std::string(reply.bytes.begin(), reply.bytes.end())};
        if (!r.bytes.empty()) {
            EXPECT_EQ(r.U32(), kMagic);
            EXPECT_EQ(r.U32(), uint32_t(r.bytes.size()));
            EXPECT_EQ(r.U32(), command);
        }
        return r;
    }
};

class DebuggerTest : public DebuggerFixture<vm_test::VMGame> {};

const char* kMain = R"(
    pushi 42
    pop.v.i global.counter
    pushi 4
    conv.i.v
    pushi 3
    conv.i.v
    call.i add2 2
    call.i show_debug_message 1
    popz.v
)";
const char* kAdd2 = R"(
    pushi 9
    pop.v.i local.tmp
    push.v arg.0
    push.v arg.1
    add.v.v
    ret.v
)";

// The SCRT section's handle of the named script, walked to through the sections before it.
uint64_t ScriptHandle(ReplyReader r, const std::string& name) {
    r.U32();
    r.U32();
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 0x5645525Fu);  // VER_
    EXPECT_EQ(r.U32(), 9u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0x434F4445u);  // CODE
    for (uint32_t n = r.U32(); n > 0; --n) {
        r.U32();
        r.Str();
        const uint32_t bytes = r.U32();
        r.Skip((bytes + 3) & ~3u);
    }
    EXPECT_EQ(r.U32(), 0x4F424A5Fu);  // OBJ_
    EXPECT_EQ(r.U32(), 0u);           // the fixture game has no objects
    EXPECT_EQ(r.U32(), 0x53435254u);  // SCRT
    uint64_t found = 0;
    for (uint32_t n = r.U32(); n > 0; --n) {
        if (int32_t(r.U32()) < 0) {
            r.Str();
            continue;
        }
        const uint64_t handle = r.U64();
        r.U64();
        if (r.Str() == name) found = handle;
    }
    return found;
}

// Connect, handshake, breakpoint, the paused state, watches, a step, resume and disconnect, with
// the game's bytecode running on this thread and the debugger on another.
TEST_F(DebuggerTest, ClientStopsAtBreakpointReadsStateStepsAndResumes) {
    Assemble({{"main", kMain}, {"add2", kAdd2}});
    ASSERT_TRUE(LoadGame());
    const std::vector<int32_t> offsets = InstructionOffsets(game.codes[1]->bytecode);
    ASSERT_EQ(offsets.size(), 6u);
    const int32_t port = OpenLink();

    Client client;
    std::string greeting, handshakeReply;
    Attach(client, port, &greeting, &handshakeReply);
    EXPECT_EQ(greeting, std::string(kGreetingText, kGreetingSize));
    ASSERT_EQ(handshakeReply.size(), size_t(kReplySize));
    EXPECT_TRUE(Handshake_IsReply(reinterpret_cast<const uint8_t*>(handshakeReply.data()), kReplySize));

    std::atomic<bool> armed{false}, finished{false}, stop{false};
    std::vector<std::string> failures;
    ReplyReader pausedState, afterStep, watches;
    uint64_t handle = 0;
    std::thread debugger([&] {
        handle = ScriptHandle(client.Ask(2), "add2");
        // One good position and three we never handed out: inside an operand, past the end, a
        // made-up handle.
        std::string set;
        Put32(set, 4);
        for (uint64_t position : {handle + uint64_t(offsets[4]), handle + uint64_t(offsets[2]) + 4, handle + 4096,
                                  (uint64_t(5) << 56) | (uint64_t(1) << 32)}) {
            Put64(set, position);
            Put32(set, 1);
        }
        client.Send(Request(9, set));
        std::string status;
        Put32(status, 77);
        Put32(status, 0);
        ReplyReader s = client.Ask(1, status);
        s.Skip(12);
        s.U32();
        if (s.U32() != 77) failures.push_back("status echo");
        armed = true;

        // Wait for the game to stop, then read its state.
        const uint32_t flags = 8 | 16 | 64;  // globals, locals, call stack
        std::string state;
        Put32(state, flags);
        for (int i = 0; i < 5000 && !stop; ++i) {
            ReplyReader r = client.Ask(11, state);
            r.Skip(12);
            if (r.U32() == 1) {
                pausedState = r;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::vector<std::string> strings;
        std::string entries;
        Put32(entries, 3);
        entries += WatchEntry("push.v global.counter\npushi 1\nadd.i.v\n", &strings, true, 5);
        strings.clear();
        entries += WatchEntry("push.v global.nosuchname\n", &strings, true, 6);
        strings.clear();
        entries += WatchEntry("push.s \"hi\"\nconv.s.v\n", &strings, true, 7);
        watches = client.Ask(10, entries);

        std::string step;
        Put32(step, 0);
        client.Send(Request(6, step));
        for (int i = 0; i < 5000 && !stop; ++i) {
            ReplyReader r = client.Ask(11, state);
            r.Skip(12);
            if (r.U32() == 1) {
                afterStep = r;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        client.Send(Request(4));
        finished = true;
    });
    if (!TickUntil([&] { return armed.load(); })) {
        stop = true;
        client.Close();
        debugger.join();
        FAIL() << "the breakpoints were never set";
    }
    ASSERT_NE(handle, 0u);
    int used = 0;
    for (const Breakpoint& b : Breakpoints) used += b.position != ~uint64_t(0);
    EXPECT_EQ(used, 1) << "only the position at an instruction we handed out is taken";

    const std::vector<std::string> printed = RunProgram();
    debugger.join();
    EXPECT_TRUE(failures.empty());
    ASSERT_TRUE(finished);
    EXPECT_EQ(printed, std::vector<std::string>{"7"});

    // Stopped at the breakpoint: the script's block and offset, its locals and arguments, the caller.
    ReplyReader& r = pausedState;
    ASSERT_FALSE(r.bytes.empty()) << "the game never stopped";
    r.U32();
    r.U64();
    EXPECT_EQ(r.U64(), handle);
    EXPECT_EQ(r.U32(), uint32_t(offsets[4]));
    r.U32();
    r.U32();
    const auto locals = r.Variables();
    ASSERT_EQ(locals.size(), 1u);
    EXPECT_EQ(locals[0].second.real, 9.0);
    EXPECT_EQ(r.U32(), 0u);  // no self record asked for
    ASSERT_EQ(r.U32(), 2u);
    const double a = r.Val().real, b = r.Val().real;
    EXPECT_EQ(a + b, 7.0);
    EXPECT_EQ(r.U32(), 1u) << "one caller: the program";
    EXPECT_NE(r.U64(), handle);
    r.U32();
    r.U32();
    r.U32();
    EXPECT_EQ(r.U32(), 0u);  // the program's own arguments
    r.Variables();
    bool sawCounter = false;
    for (uint32_t n = r.U32(); n > 0; --n) {
        r.S32();
        r.U32();  // no name outside layer mode
        sawCounter |= r.Val().real == 42.0;
    }
    EXPECT_TRUE(sawCounter);

    // Watches: linked and run in the paused frame; an unresolved name cannot be evaluated.
    watches.Skip(12);
    ASSERT_EQ(watches.U32(), 3u);
    EXPECT_EQ(watches.U32(), 5u);
    EXPECT_EQ(watches.Val().real, 43.0);
    EXPECT_EQ(watches.U32(), 6u);
    EXPECT_EQ(watches.Val().text, "Unable to evaluate");
    EXPECT_EQ(watches.U32(), 7u);
    EXPECT_EQ(watches.Val().text, "hi");

    // A step into stops at the next instruction.
    ASSERT_FALSE(afterStep.bytes.empty()) << "the step never stopped";
    afterStep.U32();
    afterStep.U64();
    EXPECT_EQ(afterStep.U64(), handle);
    EXPECT_EQ(afterStep.U32(), uint32_t(offsets[5]));

    // Disconnect: breakpoints are gone and the game runs on.
    client.Close();
    ASSERT_TRUE(TickUntil([] { return !Debug_IsConnected(); }));
    for (const Breakpoint& bp : Breakpoints) EXPECT_EQ(bp.position, ~uint64_t(0));
    EXPECT_FALSE(Debugger.paused);
    EXPECT_EQ(RunProgram(), std::vector<std::string>{"7"});
}

TEST_F(DebuggerTest, PauseResumeQuitAndUnknownCommands) {
    const int32_t port = OpenLink();
    Client client;
    std::string greeting, reply;
    Attach(client, port, &greeting, &reply);

    // The profiler pauses and resumes with the game.
    client.Send(Request(3));
    ASSERT_TRUE(TickUntil([] { return Debugger.paused; }));
    EXPECT_TRUE(Profiler.paused);
    client.Send(Request(4));
    ASSERT_TRUE(TickUntil([] { return !Debugger.paused; }));
    EXPECT_FALSE(Profiler.paused);

    // Unknown commands (5 among them) answer nothing: the status after them is the next reply.
    client.Send(Request(5));
    client.Send(Request(0));
    client.Send(Request(99));
    std::string status;
    Put32(status, 1);
    Put32(status, 1);  // the profiler on
    client.Send(Request(1, status));
    ReplyReader r;
    std::atomic<bool> got{false};
    std::thread reader([&] {
        r = client.Reply();
        got = true;
    });
    TickUntil([&] { return got.load(); });
    reader.join();
    r.U32();
    r.U32();
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_TRUE(Profiler.enabled);

    // Quit ends the link only once the debugger has gone; its going switches the profiler off.
    client.Send(Request(20));
    ASSERT_TRUE(TickUntil([] { return Debugger.quitRequested; }));
    EXPECT_NE(Debugger.server, nullptr);
    client.Close();
    ASSERT_TRUE(TickUntil([] { return Debugger.server == nullptr; }));
    EXPECT_FALSE(Profiler.enabled);
}

TEST_F(DebuggerTest, LinkListensOnLoopbackOnlyAndTakesOneDebugger) {
    EXPECT_FALSE(Debug_Open("not an address", 0, false));
    EXPECT_EQ(Debugger.server, nullptr);
    const int32_t port = OpenLink();
    sockaddr_in bound{};
    socklen_t length = sizeof(bound);
    getsockname(Debugger.server->listener->handle, reinterpret_cast<sockaddr*>(&bound), &length);
    EXPECT_EQ(ntohl(bound.sin_addr.s_addr), uint32_t(INADDR_LOOPBACK));

    Client first, second;
    std::string greeting, reply;
    Attach(first, port, &greeting, &reply);
    ASSERT_TRUE(second.Connect(port));
    std::string refusal;
    std::atomic<bool> got{false};
    std::thread reader([&] {
        refusal = second.Receive(kRefusalSize);
        got = true;
    });
    TickUntil([&] { return got.load(); });
    reader.join();
    EXPECT_EQ(refusal, std::string(kRefusalText, kRefusalSize));
}

// Replies of the data sub-commands, and what they do with counts, positions and limits.
TEST_F(DebuggerTest, DataStructureBufferAndArrayReplies) {
    const int32_t list = DsList_CreateEmpty();
    for (int i = 0; i < 120; ++i) DsList_AddReal(list, i);
    const int32_t grid = DsGrid_Create(30, 20);
    const int32_t queue = DsQueues.Alloc();
    DsQueues.slots[size_t(queue)] = new CDS_Queue();
    for (int i = 0; i < 3; ++i) {
        RValue v{};
        RValue_SetReal(&v, i);
        DsQueues.slots[size_t(queue)]->Enqueue(&v);
    }

    struct ListCase {
        int32_t first;
        uint32_t total, n, firstValue;
    };
    for (const ListCase& c : {ListCase{-1, 120, 0, 0}, ListCase{100, 120, 20, 100}, ListCase{200, 120, 0, 0}}) {
        SCOPED_TRACE(c.first);
        std::string p;
        Put32(p, 1);
        Put32(p, 0);  // list
        Put32(p, uint32_t(list));
        Put32(p, uint32_t(c.first));
        ReplyReader r = Handle(13, p);
        EXPECT_EQ(r.U32(), 1u);
        r.Skip(12);
        EXPECT_EQ(r.U32(), c.total);
        ASSERT_EQ(r.U32(), c.n);
        if (c.n) {
            EXPECT_EQ(r.Val().real, double(c.firstValue));
        }
    }
    {
        std::string p;
        Put32(p, 2);
        for (uint32_t kind : {5u, 0u}) {
            Put32(p, kind);
            Put32(p, kind == 5 ? uint32_t(grid) : 9999u);  // the grid, then a list that does not exist
            Put32(p, uint32_t(-1));
        }
        ReplyReader r = Handle(13, p);
        EXPECT_EQ(r.U32(), 2u);
        r.Skip(12);
        EXPECT_EQ(r.U32(), 30u);
        EXPECT_EQ(r.U32(), 20u);
        EXPECT_EQ(r.U32(), 0u) << "600 cells are more than a whole grid is sent for";
        r.Skip(12);
        EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    }

    // Setting entries: inside the queue, then one past its end.
    for (const auto& [position, expected] : {std::pair{2u, 1u}, std::pair{3u, 0u}}) {
        std::string p;
        Put32(p, 3);  // queue
        Put32(p, uint32_t(queue));
        Put32(p, position);
        Put32(p, 0);
        Put32(p, 0);  // a real follows
        Put64(p, 0x4045000000000000ull);  // 42.0
        ReplyReader r = Handle(17, p);
        EXPECT_EQ(r.U32(), expected) << position;
    }
    EXPECT_EQ(DsQueues.slots[size_t(queue)]->items[2].real, 42.0);

    // A text set over a list item that holds a text releases the old one: only the copy kept here
    // holds it then.
    RValue kept{};
    for (const char* text : {"first", "second"}) {
        std::string p;
        Put32(p, 0);  // list
        Put32(p, uint32_t(list));
        Put32(p, 5);
        Put32(p, 0);
        Put32(p, 1);  // a text follows
        PutText(p, text);
        ReplyReader r = Handle(17, p);
        EXPECT_EQ(r.U32(), 1u) << text;
        if (!kept.str) kept.CopyFrom(*DsLists.Get(list)->GetItem(5));
    }
    ASSERT_EQ(kept.Kind(), kKindString);
    EXPECT_STREQ(kept.str->text, "first");
    EXPECT_EQ(kept.str->refCount, 1);
    EXPECT_STREQ(DsLists.Get(list)->GetItem(5)->str->text, "second");
    RValue_FreeIfNeeded(&kept);

    // A buffer page past the end answers the last page.
    const int32_t buffer = Buffer_Create(2500, buffer_fixed, 1);
    {
        std::string p;
        Put32(p, 2);
        Put32(p, uint32_t(buffer));
        Put32(p, 5);
        Put32(p, 12345);
        Put32(p, 0);
        ReplyReader r = Handle(16, p);
        EXPECT_EQ(r.U32(), 2u);
        EXPECT_EQ(r.U32(), uint32_t(buffer));
        EXPECT_EQ(r.U32(), 2500u);
        r.Skip(12);
        EXPECT_EQ(r.U32(), 2048u);
        EXPECT_EQ(r.U32(), 452u);
        r.Skip(452);
        EXPECT_EQ(r.U32(), 12345u);
        EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    }
    Buffer_Delete(buffer);

    // Instances by id: one that exists and one that does not.
    auto* instance = new CInstance(10.0f, 20.0f, 100123, -1);
    InstanceIdMap_Insert(instance);
    {
        std::string p;
        Put32(p, 2);
        Put32(p, 100123);
        Put32(p, 100999);
        ReplyReader r = Handle(7, p);
        EXPECT_EQ(r.U32(), 2u);
        EXPECT_EQ(r.U32(), 100123u);
        EXPECT_EQ(r.U32(), 1u);
        EXPECT_EQ(r.U32(), 100123u);
        r.U32();  // object index
        EXPECT_EQ(r.F32(), 10.0f);
        EXPECT_EQ(r.F32(), 20.0f);
    }
    InstanceIdMap_Delete(100123);
    delete instance;

    // An array reaches the debugger only as a handle of ours; one we never issued is absent.
    RValue array{};
    const RealOrText cells[] = {{1, nullptr}, {0, "two"}};
    RValue_SetValueArray(&array, 2, cells);
    DebugWriter w;
    Debug_WriteValue(w, array);
    DebugReader back(w.bytes.data(), int32_t(w.bytes.size()));
    EXPECT_EQ(back.U32() & 0xFFFFFF, kKindArray);
    const uint64_t arrayHandle = back.U64();
    for (const auto& [h, rows] : {std::pair{arrayHandle, 1u}, std::pair{uint64_t(uintptr_t(array.arr)), 0u}}) {
        std::string p;
        Put32(p, 1);
        Put64(p, h);
        Put32(p, uint32_t(-1));
        ReplyReader r = Handle(12, p);
        EXPECT_EQ(r.U32(), 1u);
        EXPECT_EQ(r.U64(), h);
        EXPECT_EQ(r.U32(), rows);
        r.U32();
        ASSERT_EQ(r.U32(), rows);
        if (rows) {
            ASSERT_EQ(r.U32(), 2u);
            EXPECT_EQ(r.Val().real, 1.0);
            EXPECT_EQ(r.Val().text, "two");
        }
    }
    RValue_FreeIfNeeded(&array);
    DebugHandle_ReleaseValues();
}

TEST_F(DebuggerTest, SeveralSubCommandsAndShortRequests) {
    {
        std::string p;
        Put32(p, 0);
        ReplyReader r = Handle(19, p);
        EXPECT_EQ(r.U32(), 0u);
        EXPECT_EQ(r.at, r.bytes.size());
    }
    {
        std::string p;
        Put32(p, 2);
        Put32(p, 15);
        Put32(p, 99);  // unknown: its number and nothing else
        ReplyReader r = Handle(19, p);
        EXPECT_EQ(r.U32(), 2u);
        EXPECT_EQ(r.U32(), 15u);
        EXPECT_EQ(int32_t(r.U32()), -1);
        EXPECT_EQ(r.U32(), 99u);
        EXPECT_EQ(r.at, r.bytes.size());
    }
    // A count larger than the request holds answers only the entries it carries.
    {
        std::string p;
        Put32(p, 1000000);
        Put32(p, 100001);
        ReplyReader r = Handle(7, p);
        EXPECT_EQ(r.U32(), 1u);
    }
    // A packet shorter than its header does nothing.
    DebugWriter reply;
    const uint8_t stub[6] = {0xDE, 0xC0, 0x11, 0xBE, 44, 0};
    Debug_HandlePacket(stub, 6, reply);
    EXPECT_TRUE(reply.bytes.empty());
}

// Tags collect only while the link is open, up to 4,096 between two status replies; the status
// reply in layer mode carries and frees them.
TEST_F(DebuggerTest, TagsAreCappedAndSentWithTheStatus) {
    Debug_AddEventTag(1, "%s", "dropped");
    EXPECT_TRUE(Debugger.tags.empty());
    OpenLink();
    for (int i = 0; i < 4097; ++i) Debug_AddEventTag(2, "tag %d", i);
    EXPECT_EQ(Debugger.tags.size(), 4096u);
    EXPECT_TRUE(Debugger.tagLimitReported);
    const bool layerMode = LayerMode;
    LayerMode = true;
    std::string p;
    Put32(p, 0);
    Put32(p, 0);
    ReplyReader r = Handle(1, p);
    LayerMode = layerMode;
    r.Skip(8);
    r.Skip(4 * r.U32() + 4);  // frame samples and the frame rate
    r.Skip(12);                // heap and the zero word
    EXPECT_EQ(r.bytes[r.at] | (r.bytes[r.at + 1] << 8), 4096);
    r.Skip(2);
    EXPECT_EQ(r.bytes[r.at] | (r.bytes[r.at + 1] << 8), 2);
    r.Skip(2);
    EXPECT_EQ(r.Str(), "tag 0");
    EXPECT_TRUE(Debugger.tags.empty());
    EXPECT_FALSE(Debugger.tagLimitReported);
}

// Breakpoint positions and watch patches are checked before anything is written.
TEST_F(DebuggerTest, PositionsAndPatchesOutsideTheCodeAreRefused) {
    Assemble({{"main", "pushi 1\npop.v.i global.x\n"}, {"s", "pushi 2\nconv.i.v\nret.v\n"}});
    ASSERT_TRUE(LoadGame());
    const CCode* script = Script_At(0)->GetCode();
    const uint64_t handle = DebugHandle_ForCode(script->codeBuffer);
    ASSERT_NE(handle, 0u);
    struct PositionCase {
        uint64_t position;
        bool taken;
    };
    const PositionCase positions[] = {
        {handle, true},
        {handle + 4, true},
        {handle + 2, false},                      // not on a word
        {handle + 1000, false},                   // past the end
        {handle - 4, false},                      // before the block
        {uint64_t(uintptr_t(script->codeBuffer->code)), false},  // an address, never a handle of ours
        {handle + (uint64_t(1) << 32), false},    // another id
    };
    for (const PositionCase& c : positions) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(Debug_AddBreakpoint(c.position, {}), c.taken);
    }
    // The same position twice keeps one entry; removing frees it.
    EXPECT_TRUE(Debug_AddBreakpoint(handle, {}));
    int used = 0;
    for (const Breakpoint& b : Breakpoints) used += b.position != ~uint64_t(0);
    EXPECT_EQ(used, 2);
    Debug_RemoveBreakpoint(handle);
    EXPECT_EQ(Debug_FindBreakpoint(handle), nullptr);

    // Watch patches: a variable, a function and an end outside the code each refuse the watch.
    const std::string code(8, '\0');
    struct PatchCase {
        const char* what;
        std::string entry;
    };
    auto entry = [&](uint32_t variableAt, uint32_t functionAt, uint32_t endAt) {
        std::string s;
        PutText(s, "x");
        Put32(s, uint32_t(code.size()));
        s += code;
        Put32(s, 1);
        PutText(s, "x");
        Put32(s, 1);
        Put32(s, 0);
        Put32(s, variableAt);
        Put32(s, 1);
        PutText(s, "show_debug_message");
        Put32(s, 1);
        Put32(s, functionAt);
        Put32(s, 0);
        Put32(s, 1);
        Put32(s, endAt);
        return s;
    };
    const PatchCase patches[] = {
        {"all inside", entry(0, 0, 8)},
        {"variable past the end", entry(4, 0, 8)},
        {"variable far out", entry(0xFFFFFFF0u, 0, 8)},
        {"function off a word", entry(0, 2, 8)},
        {"end before the code", entry(0, 0, 0)},
        {"end past the code", entry(0, 0, 16)},
    };
    for (const PatchCase& c : patches) {
        SCOPED_TRACE(c.what);
        DebugReader r(reinterpret_cast<const uint8_t*>(c.entry.data()), int32_t(c.entry.size()));
        DebugWatchCode watch;
        const bool linked = Debug_LinkWatch(r, &watch);
        EXPECT_EQ(linked, std::string(c.what) == "all inside");
    }

    // A condition that cannot be evaluated counts as failed (the break path then stops).
    double value = 1.0;
    const std::string broken = patches[1].entry;
    EXPECT_FALSE(Debug_EvaluateCondition(reinterpret_cast<const uint8_t*>(broken.data()), int32_t(broken.size()), &value));
    std::vector<std::string> strings;
    const std::string good = WatchEntry("pushi 3\nconv.i.v\n", &strings, false);
    EXPECT_TRUE(Debug_EvaluateCondition(reinterpret_cast<const uint8_t*>(good.data()), int32_t(good.size()), &value));
    EXPECT_EQ(value, 3.0);
}

// The status reply ends with the profiler's block; its flags switch the profiler on and off.
TEST_F(DebuggerTest, StatusCarriesTheProfilersFramesAndSwitchesIt) {
    CProfiler::Setup(nullptr, 0, false);
    CProfiler::SetEnabled(true);
    CProfiler::BeginFrame();
    CProfiler::EndFrame();
    auto status = [](uint32_t flags) {
        std::string p;
        Put32(p, 0);
        Put32(p, flags);
        ReplyReader r = Handle(1, p);
        r.Skip(12);  // paused, echo, average frame time
        r.Skip(12);  // heap bytes and the zero word
        r.Str();     // console copy
        return r;
    };
    ReplyReader r = status(0);
    EXPECT_EQ(r.S32(), 1) << "frames";
    r.Skip(12);  // frame, step and between-frame milliseconds
    EXPECT_EQ(r.S32(), 1) << "nodes: the root alone";
    EXPECT_EQ(r.U32(), 1u) << "frame records follow";
    r.Skip(8);
    EXPECT_EQ(r.U32(), 1u) << "the recorded frame's node count";
    EXPECT_EQ(r.at, r.bytes.size());
    EXPECT_FALSE(Profiler.enabled);

    r = status(1);
    EXPECT_EQ(r.S32(), 0) << "no frame since the last answer";
    EXPECT_EQ(r.at, r.bytes.size());
    EXPECT_TRUE(Profiler.enabled);
    CProfiler::Shutdown();
}

// Fields 57-74 of an instance record: the body in room units, or 18 zero words without one.
TEST_F(DebuggerTest, InstanceRecordsCarryTheirPhysicsBody) {
    constexpr float kScale = 0.1f;
    CPhysicsWorld world(kScale, 30);
    auto* withBody = new CInstance(100.0f, 50.0f, 100200, -1);
    auto* without = new CInstance(0.0f, 0.0f, 100201, -1);
    InstanceIdMap_Insert(withBody);
    InstanceIdMap_Insert(without);
    CPhysicsFixture* fixture = PhysicsFixture_Create();
    fixture->SetBoxShape(1.0f, 1.0f);
    fixture->def.density = 1.0f;
    ASSERT_EQ(world.BindFixture(fixture, withBody, 0, 0), 0);
    CPhysicsObject* object = withBody->physicsBody;
    // Inertia 3 about the origin with the centre 0.5 m off it: 2.5 about the centre.
    object->SetMassData(2.0f, 0.5f, 0.0f, 3.0f);
    object->SetRotation(30.0f);
    object->SetLinearVelocity(3.0f, -6.0f);
    object->SetAngularVelocity(90.0f);
    object->body->SetBullet(true);

    std::string p;
    Put32(p, 2);
    Put32(p, 100200);
    Put32(p, 100201);
    ReplyReader r = Handle(7, p);
    ASSERT_EQ(r.U32(), 2u);
    auto toBody = [&r](uint32_t id) {
        EXPECT_EQ(r.U32(), id);
        EXPECT_EQ(r.U32(), 1u);
        EXPECT_EQ(r.U32(), id);
        r.Skip(4 + 54 * 4);  // object index and fields 3-56
    };
    toBody(100200);
    const float rate = CurrentRoom ? float(CurrentRoom->speed) : 30.0f;
    EXPECT_EQ(r.U32(), 1u) << "active";
    EXPECT_EQ(r.U32(), 0u) << "fixed rotation";
    EXPECT_NEAR(r.F32(), 30.0f, 1e-4) << "angle";
    EXPECT_NEAR(r.F32(), 30.0f, 1e-3) << "linear velocity x, pixels per second";
    EXPECT_NEAR(r.F32(), -60.0f, 1e-3);
    EXPECT_NEAR(r.F32(), 30.0f / rate, 1e-4) << "speed x, pixels per step";
    EXPECT_NEAR(r.F32(), -60.0f / rate, 1e-4);
    EXPECT_NEAR(r.F32(), 100.0f, 1e-3) << "position x";
    EXPECT_NEAR(r.F32(), 50.0f, 1e-3);
    EXPECT_NEAR(r.F32(), 90.0f, 1e-3) << "angular velocity, degrees per second";
    EXPECT_EQ(r.U32(), 1u) << "bullet";
    EXPECT_NEAR(r.F32(), 100.0f + 5.0f * std::cos(kPhysicsPi / 6.0f), 1e-3) << "centre of mass x";
    EXPECT_NEAR(r.F32(), 50.0f + 5.0f * std::sin(kPhysicsPi / 6.0f), 1e-3);
    EXPECT_EQ(r.U32(), 1u) << "dynamic";
    EXPECT_EQ(r.U32(), 0u) << "kinematic";
    EXPECT_NEAR(r.F32(), 2.5f + 2.0f * 0.25f, 1e-4) << "inertia about the origin";
    EXPECT_NEAR(r.F32(), 2.0f, 1e-6) << "mass";
    EXPECT_EQ(r.U32(), 0u) << "sleeping";
    r.Skip(5 * 4 + 4);  // timeline fields, no variables
    toBody(100201);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(r.U32(), 0u) << "field " << 57 + i;

    PhysicsObject_Release(withBody);
    PhysicsFixture_DeleteAll();
    for (CInstance* instance : {withBody, without}) {
        InstanceIdMap_Delete(instance->id);
        delete instance;
    }
}

class DebuggerGraphicsTest : public DebuggerFixture<GlGraphicsTest> {
protected:
    void SetUp() override {
        DebuggerFixture::SetUp();
        if (IsSkipped()) return;
        Surface_ResetAll();
        ASSERT_TRUE(Start_Frame());
    }
    void TearDown() override {
        if (ActiveGpuDevice) {
            End_Frame(false);
            Surface_ReleaseAll();
            Surface_ResetAll();
        }
        DebuggerFixture::TearDown();
    }
};

// The paused state's render states and its textures and surfaces, each only when asked for.
TEST_F(DebuggerGraphicsTest, PausedStateListsRenderStatesTexturesAndSurfaces) {
    if (IsSkipped()) return;
    const int32_t a = Surface_Create(4, 4, -1), b = Surface_Create(2, 2, -1);
    ASSERT_GE(b, 0);
    GR_SetBlendModeExt(2, 4);  // render states 6, 7, 34 and 35
    GR_SetInterpolation(false);
    GR_SetTextureRepeat(true);
    ASSERT_TRUE(Surface_SetTarget(0, b));
    Debugger.paused = true;
    for (const uint32_t flags : {2u | 4u, 0u}) {
        SCOPED_TRACE(flags);
        std::string p;
        Put32(p, flags);
        ReplyReader r = Handle(11, p);
        EXPECT_EQ(r.U32(), 1u);
        r.Skip(12);
        EXPECT_EQ(r.U64(), ~uint64_t(0)) << "no code is running";
        r.Str();
        r.Skip(6 * 4);  // data-structure table sizes
        if (flags) {
            ASSERT_EQ(r.U32(), 38u);
            std::vector<uint32_t> states(36);
            for (int i = 1; i <= 35; ++i) states[size_t(i)] = r.U32();
            EXPECT_EQ(states[6], 2u);
            EXPECT_EQ(states[7], 4u);
            EXPECT_EQ(states[24], 15u);
            EXPECT_EQ(states[32], 0xFFFFFFFFu);
            EXPECT_EQ(states[34], 2u);
            EXPECT_EQ(states[35], 4u);
            EXPECT_EQ(r.U32(), 0u) << "interpolation";
            EXPECT_EQ(r.U32(), 1u) << "repeat";
            EXPECT_EQ(r.S32(), b) << "the bound target";
            EXPECT_EQ(r.S32(), TextureSlots.length);
            EXPECT_EQ(r.S32(), -1) << "no application surface";
            ASSERT_EQ(r.U32(), 2u);
            EXPECT_EQ(r.S32(), a);
            EXPECT_EQ(r.S32(), b);
        } else {
            EXPECT_EQ(r.U32(), 0u);
            EXPECT_EQ(r.U32(), 0u);
        }
        EXPECT_EQ(r.Str(), "");
        EXPECT_EQ(r.at, r.bytes.size());
    }
    EXPECT_TRUE(Surface_ResetTarget());
}

// Image requests read the device after the open batch is drawn; what is missing answers -1, and so
// does every image asked for while the keep-alive thread serves the link.
TEST_F(DebuggerGraphicsTest, ImagesAreReadBackAfterTheBatchAndRefusedOffTheGameThread) {
    if (IsSkipped()) return;
    const uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};  // 0xAARRGGBB
    const int32_t texture = GR_Texture_CreateFromPixels(2, 2, texels, sizeof texels);
    const int32_t surface = Surface_Create(4, 2, -1);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    GR_Draw_ClearAlpha(0x0000FF, 1.0f);  // red
    GR_Draw_SetColour(0x00FF00);
    GR_Draw_Rectangle(2, -1, 10, 10, false);  // green over the right half, still in the batch

    std::string p;
    Put32(p, 4);
    for (const auto& [id, isTexture] : {std::pair{texture, 1}, std::pair{surface, 0}, std::pair{9999, 1},
                                        std::pair{9999, 0}}) {
        Put32(p, uint32_t(id));
        Put32(p, uint32_t(isTexture));
    }
    ReplyReader r = Handle(18, p);
    ASSERT_EQ(r.U32(), 4u);
    EXPECT_EQ(r.S32(), texture);
    EXPECT_EQ(r.S32(), -1);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 2u);
    ASSERT_EQ(r.U32(), 16u);
    for (uint32_t texel : texels) EXPECT_EQ(r.U32(), texel);
    EXPECT_EQ(r.S32(), Surface_GetTexture(surface));
    EXPECT_EQ(r.S32(), surface);
    EXPECT_EQ(r.U32(), 4u);
    EXPECT_EQ(r.U32(), 2u);
    ASSERT_EQ(r.U32(), 32u);
    std::vector<uint32_t> pixels(8);
    for (uint32_t& pixel : pixels) pixel = r.U32();
    EXPECT_EQ(pixels[0], 0xFFFF0000u) << "red, cleared";
    EXPECT_EQ(pixels[7], 0xFF00FF00u) << "green, drawn but not yet flushed";
    EXPECT_EQ(r.S32(), -1) << "no such texture";
    EXPECT_EQ(r.S32(), -1) << "no such surface";
    EXPECT_EQ(r.at, r.bytes.size());
    EXPECT_TRUE(Surface_ResetTarget());

    const int32_t port = OpenLink();
    Client client;
    std::string greeting, handshake;
    Attach(client, port, &greeting, &handshake);
    std::string one;
    Put32(one, 1);
    Put32(one, uint32_t(texture));
    Put32(one, 1);
    Debug_StartKeepAliveThread();
    ReplyReader refused = client.Ask(18, one);
    Debug_StopKeepAliveThread();
    refused.Skip(12);
    EXPECT_EQ(refused.U32(), 1u);
    EXPECT_EQ(refused.S32(), -1);
    EXPECT_EQ(refused.at, refused.bytes.size());
}

// Surfaces made, resized and freed, textures flushed and the game saved and loaded while a debugger is
// attached: the client's next status request gets the tags in the order the game made them, and with
// the game data's debug byte set nothing is recorded.
TEST_F(DebuggerGraphicsTest, AnAttachedClientSeesTheSurfaceAndSavedGameTagsInTheirOrder) {
    if (IsSkipped()) return;
    const bool layerMode = LayerMode;
    const uint8_t debugOff = GameHeader.debugOff;
    const auto hook = DebugTag_Hooks.add;
    LayerMode = true;
    DebugTag_Hooks.add = [](int32_t kind, const char* text) { Debug_AddEventTag(uint16_t(kind), "%s", text); };
    const int32_t port = OpenLink();
    Client client;
    std::string greeting, handshake;
    Attach(client, port, &greeting, &handshake);
    Builtin_FreeAll();
    RegisterGraphicsFunctions();
    RegisterGameFunctions();
    Register3DFunctions();

    using builtin_test::Real;
    const int32_t saved = Buffer_Create(64, 1, 1);
    std::vector<std::pair<uint16_t, std::string>> expected;
    for (const uint8_t debugByte : {uint8_t(1), uint8_t(0)}) {
        GameHeader.debugOff = debugByte;
        const double id = builtin_test::CallReal("surface_create", {Real(8), Real(4)});
        ASSERT_GE(id, 0);
        builtin_test::CallReal("surface_resize", {Real(id), Real(16), Real(2)});
        builtin_test::CallReal("draw_texture_flush");
        EXPECT_EQ(builtin_test::CallReal("game_save_buffer", {Real(saved)}), 1);
        EXPECT_EQ(builtin_test::CallReal("game_load_buffer", {Real(saved)}), 1);
        Game_ClearQueuedLoad();
        RValue freed = builtin_test::Call("surface_free", {Real(id)});
        RValue_FreeIfNeeded(&freed);
        if (debugByte) continue;
        const std::string name = std::to_string(int32_t(id));
        expected = {{4, "Create 8x4 surface (id " + name + ")"},
                    {4, "Resize surface to 16x2 (id " + name + ")"},
                    {4, "Flushed all textures"},
                    {2, "Save game"},
                    {2, "Load game"},
                    {4, "Free surface (id " + name + ")"}};
    }

    std::atomic<bool> answered{false};
    ReplyReader status;
    std::thread debugger([&] {
        std::string p;
        Put32(p, 0);
        Put32(p, 0);
        status = client.Ask(1, p);
        answered = true;
    });
    const bool done = TickUntil([&] { return answered.load(); });
    debugger.join();
    ASSERT_TRUE(done);
    Buffer_Delete(saved);
    Builtin_FreeAll();
    LayerMode = layerMode;
    GameHeader.debugOff = debugOff;
    DebugTag_Hooks.add = hook;

    status.Skip(12 + 8);
    status.Skip(4 * status.U32() + 4);  // frame samples and the frame rate
    status.Skip(12);                     // heap and the zero word
    std::vector<std::pair<uint16_t, std::string>> tags(status.U16());
    for (auto& tag : tags) {
        tag.first = status.U16();
        tag.second = status.Str();
    }
    EXPECT_EQ(tags, expected);
}

}  // namespace
