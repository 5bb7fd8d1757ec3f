// bench/script_object_soak.cpp: a game that makes and throws away instances, arrays, strings, data
// structures and script objects every step (20 rounds a step: 5 instances, an array, a text, a map
// holding a list through JSON, a grid, a stack, a queue, a priority queue, a buffer and two script
// objects, the second holding the first), run by the runner program for real frames at room speed 30, with
// script objects on and off. Per mode: steps a second as the game's own timer sees them, CPU per step,
// and the resident and private (anonymous) memory after the warm-up and at the end.
//
// Usage: script_object_soak [SECONDS [MODE]]   (default 20 seconds in each mode; MODE "on" or "off"
// runs one mode only, for a long soak). A line per sample goes to standard error while it runs.
// SOAK_RUNNER names another runner program to measure; SOAK_ERR a file for the runner's messages.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/game_header.h"
#include "tools/packer/bytecode_assembler.h"
#include "tools/packer/formwriter.h"

namespace {

constexpr int kRoomSpeed = 30;
constexpr int kRounds = 20;

// One round of the driver's step: what the game makes and drops.
const char* kRound = R"(
    pushi 1
    conv.i.v
    pushi 0
    conv.i.v
    pushi 0
    conv.i.v
    call.i instance_create 3
    popz.v
    pushi 1
    conv.i.v
    pushi 0
    conv.i.v
    pushi 0
    conv.i.v
    call.i instance_create 3
    popz.v
    pushi 1
    conv.i.v
    pushi 0
    conv.i.v
    pushi 0
    conv.i.v
    call.i instance_create 3
    popz.v
    pushi 1
    conv.i.v
    pushi 0
    conv.i.v
    pushi 0
    conv.i.v
    call.i instance_create 3
    popz.v
    pushi 1
    conv.i.v
    pushi 0
    conv.i.v
    pushi 0
    conv.i.v
    call.i instance_create 3
    popz.v
    pushi 1
    conv.i.v
    call.i instance_destroy 1
    popz.v

    pushi 0
    conv.i.v
    pushi 16
    conv.i.v
    call.i array_create 2
    pop.v.v self.list

    push.v self.r
    call.i string 1
    pushi 32
    conv.i.v
    push.s "ab"
    conv.s.v
    call.i string_repeat 2
    add.v.v
    pop.v.v self.text

    call.i ds_map_create 0
    pop.v.v self.map
    call.i ds_list_create 0
    pop.v.v self.inner
    push.v self.r
    push.v self.inner
    call.i ds_list_add 2
    popz.v
    push.v self.inner
    push.s "items"
    conv.s.v
    push.v self.map
    call.i ds_map_add_list 3
    popz.v
    push.v self.map
    call.i json_encode 1
    pop.v.v self.json
    push.v self.map
    call.i ds_map_destroy 1
    popz.v
    push.v self.json
    call.i json_decode 1
    pop.v.v self.map
    push.v self.map
    call.i ds_map_destroy 1
    popz.v

    pushi 8
    conv.i.v
    pushi 8
    conv.i.v
    call.i ds_grid_create 2
    pop.v.v self.grid
    push.v self.r
    pushi 1
    conv.i.v
    pushi 1
    conv.i.v
    push.v self.grid
    call.i ds_grid_set 4
    popz.v
    push.v self.grid
    call.i ds_grid_destroy 1
    popz.v

    call.i ds_stack_create 0
    pop.v.v self.stack
    push.v self.r
    push.v self.stack
    call.i ds_stack_push 2
    popz.v
    push.v self.stack
    call.i ds_stack_destroy 1
    popz.v

    call.i ds_queue_create 0
    pop.v.v self.queue
    push.v self.r
    push.v self.queue
    call.i ds_queue_enqueue 2
    popz.v
    push.v self.queue
    call.i ds_queue_destroy 1
    popz.v

    call.i ds_priority_create 0
    pop.v.v self.priority
    push.v self.r
    push.v self.r
    push.v self.priority
    call.i ds_priority_add 3
    popz.v
    push.v self.priority
    call.i ds_priority_destroy 1
    popz.v

    pushi 1
    conv.i.v
    pushi 1
    conv.i.v
    pushi 256
    conv.i.v
    call.i buffer_create 3
    pop.v.v self.buffer
    push.v self.r
    pushi 1
    conv.i.v
    push.v self.buffer
    call.i buffer_write 3
    popz.v
    push.v self.buffer
    call.i buffer_delete 1
    popz.v

    call.i @@NewObject@@ 0
    pop.v.v self.first
    push.v self.first
    push.s "peer"
    conv.s.v
    call.i @@NewObject@@ 2
    pop.v.v self.second
)";

// The driver's step: kRounds rounds, then every kRoomSpeed steps a line "soak STEPS MICROSECONDS".
std::string DriverStep() {
    std::string text = R"(
        pushi 0
        pop.v.i self.r
    round:
        push.v self.r
        pushi )" + std::to_string(kRounds) + R"(
        set.i.v lt
        bf rounds_done
    )";
    text += kRound;
    text += R"(
        push.v self.r
        pushi 1
        add.i.v
        pop.v.v self.r
        b round
    rounds_done:
        push.v self.steps
        pushi 1
        add.i.v
        pop.v.v self.steps
        push.v self.steps
        pushi )" + std::to_string(kRoomSpeed) + R"(
        mod.i.v
        pushi 0
        set.i.v eq
        bf quiet
        push.s "soak "
        conv.s.v
        push.v self.steps
        call.i string 1
        add.v.v
        push.s " "
        conv.s.v
        add.v.v
        call.i get_timer 0
        call.i string 1
        add.v.v
        call.i show_debug_message 1
        popz.v
    quiet:
    )";
    return text;
}

std::vector<uint8_t> SoakGame(bool scriptObjects) {
    FormWriter game;
    if (scriptObjects) game.header.infoFlags |= kHeaderFlagScriptObjects;
    auto& strings = game.stringTable;
    auto code = [&](const char* name, const std::string& text) {
        FormCode c;
        c.name = name;
        std::string why;
        if (!Bytecode_Assemble(text, &c, &strings, &why)) {
            std::fprintf(stderr, "script_object_soak: %s: %s\n", name, why.c_str());
            std::exit(2);
        }
        game.codes.push_back(c);
        return uint32_t(game.codes.size() - 1);
    };
    const uint32_t driverCreate = code("gml_Object_driver_Create_0", R"(
        pushi 0
        pop.v.i self.steps
    )");
    const uint32_t driverStep = code("gml_Object_driver_Step_0", DriverStep());
    const uint32_t mobCreate = code("gml_Object_mob_Create_0", R"(
        pushi 1
        pop.v.i self.hp
    )");
    FormObject driver;
    driver.name = "driver";
    driver.events = {{0, 0, driverCreate}, {3, 0, driverStep}};
    FormObject mob;
    mob.name = "mob";
    mob.events = {{0, 0, mobCreate}};
    game.objects = {driver, mob};
    FormRoom room;
    room.name = "rm_soak";
    room.speed = kRoomSpeed;
    room.instances = {FormRoomInstance{}};
    room.instances[0].id = 100001;
    game.rooms = {room};
    game.header.roomOrder = {0};
    game.header.lastInstanceId = 100001;
    return game.Build();
}

struct Sample {
    double seconds;  // by the game's timer
    long steps;
    double rssMb;
    double anonMb;  // the resident heap and other private memory, which pressure on the machine's page cache leaves alone
    double cpuSeconds;  // the runner's user and system time
};

// A field of /proc/PID/status in MB ("VmRSS:", "RssAnon:").
double StatusMb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    const size_t length = std::strlen(field);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, length, field) == 0) return std::atof(line.c_str() + length) / 1024.0;
    }
    return 0;
}

double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields 3 .. 15 of stat; utime and stime are 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
        if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Runs the game for `seconds` of wall time and returns one sample per line it printed.
std::vector<Sample> Run(const std::string& game, int seconds) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        const char* errors = std::getenv("SOAK_ERR") ? std::getenv("SOAK_ERR") : "/dev/null";
        const int quiet = open(errors, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (quiet >= 0) dup2(quiet, 2);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const char* runner = std::getenv("SOAK_RUNNER") ? std::getenv("SOAK_RUNNER") : RUNNER_PATH;
        execl(runner, runner, "-game", game.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return {};
    }
    std::vector<Sample> samples;
    FILE* in = fdopen(fds[0], "r");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char line[256];
    while (std::chrono::steady_clock::now() < end && std::fgets(line, sizeof line, in)) {
        long steps = 0;
        double micros = 0;
        if (std::sscanf(line, "soak %ld %lf", &steps, &micros) != 2) continue;
        samples.push_back({micros / 1e6, steps, StatusMb(child, "VmRSS:"), StatusMb(child, "RssAnon:"), CpuSeconds(child)});
        const Sample& s = samples.back();
        std::fprintf(stderr, "  %7.1f s  %7ld steps  rss %7.1f MB  anon %7.1f MB  %7.1f s cpu\n", s.seconds, s.steps, s.rssMb,
                     s.anonMb, s.cpuSeconds);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    std::fclose(in);
    return samples;
}

void Report(const char* mode, const std::vector<Sample>& samples) {
    // The first few seconds are the warm-up: the pools and tables reach their working size.
    constexpr size_t kWarmUp = 3;
    if (samples.size() < kWarmUp + 2) {
        std::printf("%-4s  too few samples (%zu): did the runner start?\n", mode, samples.size());
        return;
    }
    const Sample& a = samples[kWarmUp];
    const Sample& b = samples.back();
    const double steps = double(b.steps - a.steps);
    std::printf("%-4s  %6.1f steps/s  %6.2f ms cpu/step  rss %6.1f -> %6.1f MB  anon %6.1f -> %6.1f MB (warm-up -> %.0f s)\n",
                mode, steps / (b.seconds - a.seconds), 1e3 * (b.cpuSeconds - a.cpuSeconds) / steps, a.rssMb, b.rssMb,
                a.anonMb, b.anonMb, b.seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(8, std::atoi(argv[1])) : 20;
    const std::string only = argc > 2 ? argv[2] : "";
    char pattern[] = "/tmp/soakXXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string folder = pattern;
    std::printf("%d rounds a step at room speed %d, %d s a mode\n", kRounds, kRoomSpeed, seconds);
    for (const bool on : {true, false}) {
        const char* mode = on ? "on" : "off";
        if (!only.empty() && only != mode) continue;
        const std::string path = folder + "/soak_" + mode + ".win";
        const std::vector<uint8_t> bytes = SoakGame(on);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::fprintf(stderr, "script objects %s:\n", mode);
        Report(mode, Run(path, seconds));
        std::fflush(stdout);
    }
    std::system(("rm -rf '" + folder + "'").c_str());
    return 0;
}
