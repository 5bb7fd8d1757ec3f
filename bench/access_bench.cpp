// bench/access_bench.cpp: one variable access in a loop of 10^6 rounds, for every scope, push and pop type, scalar, element and two-index element, each beside the loop alone; a combination's cost is its loop's time less the bare loop's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/program_run.h"
#include "core/code.h"
#include "tools/packer/bytecode_assembler.h"
#include "tools/packer/formwriter.h"
#include "world/instance.h"
#include "world/instance_id_map.h"

namespace {

constexpr int kRounds = 1000000;
constexpr int32_t kSelf = 100001;
constexpr int32_t kOther = 100002;

// A scope: how the access names variable v, and what it pushes before the index.
struct Scope {
    const char* name;
    const char* variable;
    const char* before;
};
const Scope kScopes[] = {
    {"Local", "local.v", ""},
    {"Self", "self.v", ""},
    {"Other", "other.v", ""},
    {"Global", "global.v", ""},
    {"StackId", "stack.v", "push.i 100001\n"},
    {"Id", "100001.v", ""},
    {"Argument", "arg.0", ""},  // a number; its element forms read argument 1, an array
};

struct Form {
    const char* name;
    const char* suffix;
    const char* index;
};
const Form kForms[] = {
    {"Scalar", "", ""},
    {"Element", "[]", "pushi 2\n"},
    {"TwoIndex", "[]", "push.i 32003\n"},
    {"LocalIndex", "[]", "push.l local.i\nconv.v.i\n"},
};

// An access: the instruction and what it takes pushed before it (a pop's value).
struct Access {
    const char* name;
    const char* instruction;
    const char* value;  // "" for a push, which the loop then discards
};
const Access kAccesses[] = {
    {"PushV", "push.v", ""},
    {"PopVV", "pop.v.v", "push.d 2.5\nconv.d.v\n"},
    {"PopVI", "pop.v.i", "pushi 7\n"},
    {"PopVD", "pop.v.d", "push.d 2.5\n"},
    {"PopVB", "pop.v.b", "push.b 1\n"},
};

// The loop; BODY runs once a round. f(1.5, arr) runs it, arr an array of four, local i 2.
std::string Loop(const std::string& body) {
    return "pushi 0\npop.v.i local.n\ntop:\n" + body +
           "push.l local.n\npushi 1\nadd.i.v\npop.v.v local.n\npush.l local.n\npush.i 1000000\nset.i.v lt\nbt top\n"
           "pushi 0\nconv.i.v\nret.v\n";
}

struct Case {
    std::string name;
    std::string setup;  // run once before the loop
    std::string body;
};

std::string Target(const Scope& scope, const Form& form, const Access& access) {
    const bool argument = std::string(scope.name) == "Argument";
    std::string target = scope.variable;
    if (argument && form.suffix[0]) target = "arg.1";
    return std::string(access.instruction) + " " + target + form.suffix + "\n";
}

std::vector<Case> Cases() {
    std::vector<Case> cases = {{"BareLoop", "", ""}};
    for (const Access& access : kAccesses) {
        for (const Scope& scope : kScopes) {
            for (const Form& form : kForms) {
                const bool push = access.value[0] == '\0';
                const bool argument = std::string(scope.name) == "Argument";
                // An argument is read; a store into one is the handler's alone.
                if (argument && (!push || std::string(form.name) == "TwoIndex")) continue;
                Case c;
                c.name = std::string(access.name) + "/" + scope.name + "/" + form.name;
                // The variable holds a number (or an array of them) before the loop.
                const Access& store = kAccesses[1];
                if (!argument) c.setup = std::string(store.value) + scope.before + form.index + Target(scope, form, store);
                if (push) {
                    c.body = std::string(scope.before) + form.index + Target(scope, form, access) + "popz.v\n";
                } else {
                    c.body = std::string(access.value) + scope.before + form.index + Target(scope, form, access);
                }
                cases.push_back(c);
            }
        }
    }
    return cases;
}

std::vector<uint8_t> gameBytes;

bool LoadGame(const Case& c) {
    FormWriter game;
    FormObject thing;
    thing.name = "thing";
    game.objects = {thing};
    const std::string main = "pushi 0\nconv.i.v\npushi 3\npop.v.v local.arr[]\npush.l local.arr\npush.d 1.5\nconv.d.v\ncall.i f 2\nret.v\n";
    const std::string f = "pushi 2\npop.v.i local.i\n" + c.setup + Loop(c.body);
    std::string why;
    FormCode code;
    code.name = "main";
    code.localCount = 4;
    if (!Bytecode_Assemble(main, &code, &game.stringTable, &why)) return false;
    game.codes.push_back(code);
    FormCode script;
    script.name = "f";
    script.localCount = 8;
    script.argumentWord = 2;
    if (!Bytecode_Assemble(f, &script, &game.stringTable, &why)) {
        std::fprintf(stderr, "%s: %s\n", c.name.c_str(), why.c_str());
        return false;
    }
    game.codes.push_back(script);
    game.scripts.push_back(FormScript{"f", 1});
    return ProgramRun_Load(game, &gameBytes);
}

void RunCase(benchmark::State& state, const Case* c) {
    if (!LoadGame(*c)) {
        state.SkipWithError("the game did not load");
        return;
    }
    auto self = std::make_unique<CInstance>(0.0f, 0.0f, kSelf, 0, true);
    auto other = std::make_unique<CInstance>(0.0f, 0.0f, kOther, 0, false);
    InstanceIdMap_Insert(self.get());
    InstanceIdMap_Insert(other.get());
    CCode program(0, 0);
    for (auto _ : state) {
        RValue result;
        RValue_SetUndefined(&result);
        const double start = ProgramRun_ProcessSeconds();
        Code_Execute(self.get(), other.get(), &program, &result, 0);
        state.SetIterationTime(ProgramRun_ProcessSeconds() - start);
        if (result.Kind() != kKindNumber || result.real != 0) {
            state.SkipWithError("the loop did not finish");
            break;
        }
    }
    state.counters["ns/round"] = benchmark::Counter(double(kRounds), benchmark::Counter::kIsIterationInvariantRate |
                                                                         benchmark::Counter::kInvert);
    InstanceIdMap_Delete(kSelf);
    InstanceIdMap_Delete(kOther);
}

const std::vector<Case> kCases = Cases();

const bool registered = [] {
    for (const Case& c : kCases) {
        benchmark::RegisterBenchmark(("BM_Access/" + c.name).c_str(), RunCase, &c)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
    }
    return true;
}();

}  // namespace
