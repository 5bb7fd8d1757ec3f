// tests/runner/runner_debugger_test.cpp: the runner program with its debugger link open ("-debug"): a
// client on loopback reads the tags a running game makes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/vx_socket.h"
#include "tests/fixtures/game_code.h"
#include "tests/fixtures/process_run.h"
#include "tests/net/loopback.h"
#include "tools/packer/bytecode_assembler.h"
#include "tools/packer/formwriter.h"

namespace {

using Tag = std::pair<uint16_t, std::string>;

// Appends the word lowest byte first, whatever the host's byte order: 44 becomes the bytes 2C 00
// 00 00. Word below reads the same order back.
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

// The debugger's side of the link: connect, answer the greeting, ask for the status and read the
// tags out of each reply.
class DebuggerClient {
public:
    // Quit and a failed connect put fd_ back to -1, so a descriptor is closed once. One left open
    // by a failed handshake or status request is closed here.
    ~DebuggerClient() {
        if (fd_ >= 0) close(fd_);
    }
    // Keeps trying until the limit, because the client's thread starts before the runner is
    // listening. Only a refused connection is tried again; a handshake that comes up short returns
    // false at once.
    bool Connect(int32_t port, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            // Each attempt takes a new socket, since the state of one whose connect failed is not
            // specified.
            fd_ = socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in to = net_test::Loopback(port);
            if (connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0) {
                if (Receive(kGreetingSize).size() != size_t(kGreetingSize)) return false;
                uint8_t answer[kAnswerSize];
                Handshake_WriteAnswer(answer);
                // MSG_NOSIGNAL turns a write to a closed link into an error return; without it
                // SIGPIPE would end the whole test program.
                send(fd_, answer, sizeof answer, MSG_NOSIGNAL);
                return Receive(kReplySize).size() == size_t(kReplySize);
            }
            close(fd_);
            fd_ = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // One status request; false when no whole reply came.
    bool Status(std::vector<Tag>* tags) {
        std::string request;
        // The third word is the request's own size in bytes: six words make 24 here, and the four
        // words in Quit make 16.
        for (uint32_t word : {0xBE11C0DEu, 44u, 24u, 1u, 0u, 0u}) Put32(request, word);
        send(fd_, request.data(), request.size(), MSG_NOSIGNAL);
        std::string reply = Receive(8);
        if (reply.size() < 8) return false;
        // The length counts the eight bytes already read, so only length - 8 more are awaited.
        // Stopping exactly there leaves the next reply's bytes in the socket.
        const uint32_t length = Word(reply, 4);
        reply += Receive(length - 8);
        if (reply.size() != length) return false;
        size_t at = 12 + 8;                  // the header, paused and the echo
        // The sample count sits at byte 20 and decides where the rest lies. With 2 samples this
        // adds 4 + 8 + 4, giving 36; the 12 bytes after that put the tag count at 48 and the first
        // tag at 50.
        at += 4 + 4 * size_t(Word(reply, at)) + 4;  // frame samples and the frame rate
        at += 12;                            // heap and the zero word
        const uint16_t count = Half(reply, at);
        at += 2;
        // A tag is a two-byte kind, a four-byte text length and the text. Tags are appended to
        // what earlier calls left, so the caller collects them over many replies.
        for (uint16_t i = 0; i < count && at + 6 <= reply.size(); ++i) {
            const uint16_t kind = Half(reply, at);
            const uint32_t n = Word(reply, at + 2);
            at += 6;
            // A length of 0 must be turned away before n - 1 below, which would wrap round to a
            // huge count.
            if (n == 0 || at + n > reply.size()) return false;
            // The length includes one closing byte, which is left out of the stored text.
            tags->emplace_back(kind, reply.substr(at, n - 1));
            at += n;
        }
        return true;
    }
    void Quit() {
        std::string request;
        for (uint32_t word : {0xBE11C0DEu, 44u, 16u, 20u}) Put32(request, word);
        send(fd_, request.data(), request.size(), MSG_NOSIGNAL);
        close(fd_);
        fd_ = -1;
    }

private:
    static uint32_t Word(const std::string& s, size_t at) {
        uint32_t v = 0;
        // Bytes past the end count as 0, so a short string is never read out of bounds. The cast
        // to uint8_t keeps a byte of 0x80 or more from spreading its sign over the higher bits.
        for (int i = 0; i < 4 && at + i < s.size(); ++i) v |= uint32_t(uint8_t(s[at + i])) << (8 * i);
        return v;
    }
    static uint16_t Half(const std::string& s, size_t at) { return uint16_t(Word(s, at) & 0xFFFF); }
    // Returns fewer than n bytes when the peer closes or 30 seconds pass, so callers compare the
    // size. Reads do not block, which lets the deadline hold even when the peer stays silent.
    std::string Receive(size_t n) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (got.size() < n && std::chrono::steady_clock::now() < end) {
            char chunk[65536];
            const ssize_t r = recv(fd_, chunk, std::min(sizeof(chunk), n - got.size()), MSG_DONTWAIT);
            if (r > 0) got.append(chunk, size_t(r));
            else if (r == 0) break;
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return got;
    }
    int fd_ = -1;
};

// A layered game built for debugging: every step makes, resizes and frees a surface, flushes the
// textures, saves the game into a buffer and queues its load, which the next step applies.
FormWriter SurfaceAndSaveGame() {
    FormWriter game;
    game.header.majorVersion = 2;
    game.header.debugOff = 0;
    game.header.windowWidth = game.header.windowHeight = 64;
    game.codes.push_back(GameCode("saver_create", R"(
        pushi 1
        conv.i.v
        pushi 1
        conv.i.v
        pushi 1024
        conv.i.v
        call.i buffer_create 3
        pop.v.v global.saved
    )", &game.stringTable));
    // Arguments are pushed last first: 4 then 8 makes surface_create(8, 4), and 2, 16 and the
    // surface make a resize to 16 x 2. These sizes and the order of the calls are what the test's
    // expected tags spell out. The buffer is rewound before the save and again before the load, so
    // both start at its beginning.
    game.codes.push_back(GameCode("saver_step", R"(
        pushi 4
        conv.i.v
        pushi 8
        conv.i.v
        call.i surface_create 2
        pop.v.v global.s
        pushi 2
        conv.i.v
        pushi 16
        conv.i.v
        push.v global.s
        call.i surface_resize 3
        popz.v
        push.v global.s
        call.i surface_free 1
        popz.v
        call.i draw_texture_flush 0
        popz.v
        pushi 0
        conv.i.v
        pushi 0
        conv.i.v
        push.v global.saved
        call.i buffer_seek 3
        popz.v
        push.v global.saved
        call.i game_save_buffer 1
        popz.v
        pushi 0
        conv.i.v
        pushi 0
        conv.i.v
        push.v global.saved
        call.i buffer_seek 3
        popz.v
        push.v global.saved
        call.i game_load_buffer 1
        popz.v
    )", &game.stringTable));
    FormObject saver;
    saver.name = "obj_saver";
    // The last number of each event is an index into game.codes: 0 is saver_create and 1 is
    // saver_step, so the order of the two push_back calls matters.
    saver.events = {{0, 0, 0}, {3, 0, 1}};
    game.objects = {saver};
    FormRoom room;
    room.name = "rm_saver";
    room.width = room.height = 64;
    room.formatNumber = 2;
    room.instances = {FormRoomInstance{}};
    room.instances[0].id = 100001;
    // Clear of the cameras' own script instance at the origin, which the collision pass cannot take.
    room.instances[0].x = room.instances[0].y = 32;
    FormLayer instances;
    instances.name = "Instances";
    // The layer refers to the room's instance by id, so this must stay equal to the id set above.
    instances.instanceIds = {100001};
    room.layers = {instances};
    game.rooms = {room};
    game.header.roomOrder = {0};
    game.header.lastInstanceId = 100001;
    return game;
}

TEST(RunnerDebugger, AClientSeesTheSurfaceAndSavedGameTagsOfARunningGameInTheirOrder) {
    char pattern[] = "/tmp/runnerdebugXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = std::string(pattern) + "/";
    const std::vector<uint8_t> bytes = SurfaceAndSaveGame().Build();
    std::ofstream(folder + "game.win", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Set before the thread starts, as changing the environment is not safe beside other threads,
    // and before the runner starts, so that it can inherit both values.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    const int32_t port = net_test::FreePort();

    std::atomic<bool> done{false};
    // Plain variables are enough for connected and tags, because the test reads them only after
    // join. The flag done is atomic since it is polled while the thread still runs.
    bool connected = false;
    std::vector<Tag> tags;
    std::thread debugger([&] {
        DebuggerClient client;
        connected = client.Connect(port, std::chrono::seconds(60));
        // Status requests until two whole rounds of the step's tags have come.
        for (int i = 0; connected && i < 2000 && tags.size() < 24; ++i) {
            if (!client.Status(&tags)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (connected) client.Quit();
        // Reached on every path, a failed connection included, so the wait on the runner need not
        // last its full 120 seconds.
        done = true;
    });
    const ProcessRun r = ProcessRun_Start(RUNNER_EXECUTABLE,
                                          {"-game", folder + "game.win", "-debug", "-debugport", std::to_string(port)},
                                          folder, std::chrono::seconds(120), SIGTERM, [&] { return done.load(); });
    // Join and clean up before the first ASSERT below: a failed one returns from the test, and
    // destroying a thread not yet joined would terminate the program.
    debugger.join();
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(connected) << r.out << r.err;
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ((r.out + r.err).find("Game load refused"), std::string::npos) << "each step loads what the one before saved";

    // From the first surface made on, the tags come in rounds of six, each round's surface its own.
    size_t first = 0;
    while (first < tags.size() && tags[first].second.rfind("Create 8x4 surface (id ", 0) != 0) ++first;
    // If no surface tag came, first equals tags.size() and this fails too. Otherwise it demands
    // two whole rounds.
    ASSERT_GE(tags.size(), first + 12) << r.out << r.err;
    // A round cut off at the end is not compared. With 24 tags and first at 1, rounds start at 1,
    // 7 and 13, and the last five tags are left alone.
    for (size_t round = first; round + 6 <= tags.size(); round += 6) {
        // Takes everything after the prefix, closing text included, so the expected strings below
        // add nothing after the id.
        const std::string id = tags[round].second.substr(std::string("Create 8x4 surface (id ").size());
        const std::vector<Tag> expected = {{4, "Create 8x4 surface (id " + id},
                                           {4, "Resize surface to 16x2 (id " + id},
                                           {4, "Free surface (id " + id},
                                           {4, "Flushed all textures"},
                                           {2, "Save game"},
                                           {2, "Load game"}};
        const std::vector<Tag> got(tags.begin() + long(round), tags.begin() + long(round) + 6);
        EXPECT_EQ(got, expected) << "round at " << round;
    }
}

}  // namespace
