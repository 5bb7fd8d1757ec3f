// tests/runner/vm_checked_code_process_test.cpp: games whose bytecode meets the load's stack check, played by the runner for real frames: what it leaves to the run, and try handlers it checks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/game_header.h"
#include "tests/fixtures/game_code.h"
#include "tests/fixtures/process_run.h"
#include "tools/packer/bytecode_assembler.h"
#include "tools/packer/formwriter.h"

namespace {

class CheckedCodeProcess : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/checkedcodeXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = std::string(pattern) + "/";
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    // Plays a game whose first room runs `creation` once, then ends the game from its second frame.
    // With `localSlots`, the creation code's locals have slots, one for each it names.
    ProcessRun Play(const std::string& creation, bool scriptObjects = false, bool localSlots = false) {
        FormWriter game;
        if (scriptObjects) game.header.infoFlags |= kHeaderFlagScriptObjects;
        game.codes.push_back(GameCode("gml_RoomCC_rm_first_Create", creation, &game.stringTable));
        if (localSlots) {
            std::set<std::string> locals;
            for (const FormCodeRef& r : game.codes[0]->variables)
                if (r.kind == FormVariableKind::Local) locals.insert(r.name);
            game.codes[0]->localCount = uint16_t(locals.size());
        }
        game.codes.push_back(GameCode("gml_Object_ender_Step_0", R"(
            push.v global.frames
            pushi 1
            add.i.v
            pop.v.v global.frames
            push.v global.frames
            pushi 2
            set.i.v ge
            bf done
            call.i game_end 0
            popz.v
        done:
        )", &game.stringTable));
        game.codes.push_back(GameCode("gml_Object_ender_Create_0", "pushi 0\npop.v.i global.frames\n", &game.stringTable));
        FormObject ender;
        ender.name = "ender";
        ender.events = {{0, 0, 2}, {3, 0, 1}};
        game.objects = {ender};
        FormRoom room;
        room.name = "rm_first";
        room.creationCode = 0;
        room.instances = {FormRoomInstance{}};
        room.instances[0].id = 100001;
        game.rooms = {room};
        game.header.roomOrder = {0};
        game.header.lastInstanceId = 100001;
        const std::vector<uint8_t> bytes = game.Build();
        const std::string path = folder + "game.win";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        return ProcessRun_Start(RUNNER_EXECUTABLE, {"-game", path}, folder, std::chrono::seconds(120));
    }

    static bool Says(const ProcessRun& r, const std::string& line) {
        return (r.out + r.err).find(line) != std::string::npos;
    }

    std::string folder;
};

const char* const kShow = "conv.s.v\ncall.i show_debug_message 1\npopz.v\n";
const std::string kSay = "call.i show_debug_message 1\npopz.v\n";

// A text taken from a number holds no operator's pair: on a branch the game never takes it loads
// and plays; when it runs, it ends the game with the handler's message and status 255.
TEST_F(CheckedCodeProcess, ATypedPairNoOperatorTakesIsAnErrorOnlyWhenItRuns) {
    const std::string pair = "push.s \"a\"\npushi 1\nsub.i.s\npopz.v\n";
    const ProcessRun skipped = Play("pushi 1\nbt over\n" + pair + "over:\npush.s \"started\"\n" + kShow);
    EXPECT_EQ(skipped.status, 0) << skipped.out << skipped.err;
    EXPECT_TRUE(Says(skipped, "started")) << skipped.out << skipped.err;

    const ProcessRun ran = Play(pair + "push.s \"not reached\"\n" + kShow);
    EXPECT_EQ(ran.status, 255) << ran.out << ran.err;
    EXPECT_TRUE(Says(ran, "DoSub :: Execution Engine - Cannot operate on string type")) << ran.out << ran.err;
    EXPECT_FALSE(Says(ran, "not reached")) << ran.out;
}

// The loop's runs over typed stores, element indices and pushed pairs give a game's code what each
// instruction alone gives, with script objects off and on.
TEST_F(CheckedCodeProcess, ArrayIndicesTypedStoresAndPushedPairsGiveTheirValues) {
    // The fill runs twice, so that its second pass stores over elements that are there.
    const std::string fill = "pushi 0\npop.v.i local.pass\nagain:\npushi 0\npop.v.i local.i\npush.d 0.5\npop.v.d local.h\nfill:\n"
                             // a[i] = i * 3, g[i + 1] = i
                             "push.l local.i\npushi 3\nmul.i.v\npush.l local.i\nconv.v.i\npop.v.v local.a[]\n"
                             "push.l local.i\npush.l local.i\npushi 1\nadd.i.v\nconv.v.i\npop.v.v global.g[]\n"
                             "push.l local.i\npushi 1\nadd.i.v\npop.v.v local.i\npush.l local.i\npushi 5\nset.i.v lt\nbt fill\n"
                             "push.l local.pass\npushi 1\nadd.i.v\npop.v.v local.pass\npush.l local.pass\npushi 2\nset.i.v lt\nbt again\n"
                             "pushi 0\npop.v.i local.s\npushi 0\npop.v.i local.k\nsum:\n"
                             // s += a[k] + g[k + 1], each element read on its own
                             "push.l local.k\nconv.v.i\npush.v local.a[]\npop.v.v local.e\npush.l local.s\npush.l local.e\nadd.v.v\n"
                             "push.l local.k\npushi 1\nadd.i.v\nconv.v.i\npush.v global.g[]\nadd.v.v\npop.v.v local.s\n"
                             "push.l local.k\npushi 1\nadd.i.v\npop.v.v local.k\npush.l local.k\npushi 5\nset.i.v lt\nbt sum\n"
                             "push.s \"sum \"\nconv.s.v\npush.l local.s\ncall.i string 1\nadd.v.v\n" + kSay +
                             // h and s pushed as a pair, and an int stored over a text
                             "push.l local.h\npush.l local.s\nadd.v.v\npop.v.v local.p\npush.s \"pair \"\nconv.s.v\npush.l local.p\n"
                             "call.i string 1\nadd.v.v\n" + kSay +
                             "push.s \"x\"\npop.v.s local.t\npushi 9\npop.v.i local.t\npush.s \"typed \"\nconv.s.v\npush.l local.t\n"
                             "call.i string 1\nadd.v.v\n" + kSay;
    for (const bool scriptObjects : {false, true}) {
        for (const bool slots : {false, true}) {
            SCOPED_TRACE(std::string(scriptObjects ? "script objects" : "no script objects") + (slots ? ", slots" : ", no slots"));
            const ProcessRun r = Play(fill, scriptObjects, slots);
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_TRUE(Says(r, "sum 40")) << r.out << r.err;
            EXPECT_TRUE(Says(r, "pair 40.50")) << r.out << r.err;
            EXPECT_TRUE(Says(r, "typed 9")) << r.out << r.err;
        }
    }
}

// An array moved between locals shares its record as the copy rules say: the one holder left
// becomes its owner when it reads it, the owner writes in place where a sharer sees it, and a
// sharer's write makes its own copy.
TEST_F(CheckedCodeProcess, ArraysMovedBetweenLocalsShareAndCopyAsTheyShould) {
    // Without local slots the locals grow as each is first stored, moving those already there.
    const std::string game = "pushi 1\nconv.i.v\npushi 0\npop.v.v local.a[]\npush.l local.a\npop.v.v local.d\n"
                             "pushi 0\npop.v.i local.a\npushi 0\npush.v local.d[]\npopz.v\npush.l local.d\npop.v.v local.e\n"
                             "pushi 7\nconv.i.v\npushi 0\npop.v.v local.d[]\n"
                             "push.s \"shared \"\nconv.s.v\npushi 0\npush.v local.e[]\ncall.i string 1\nadd.v.v\n" + kSay +
                             "pushi 9\nconv.i.v\npushi 0\npop.v.v local.e[]\n"
                             "push.s \"kept \"\nconv.s.v\npushi 0\npush.v local.d[]\ncall.i string 1\nadd.v.v\n" + kSay +
                             "push.s \"own \"\nconv.s.v\npushi 0\npush.v local.e[]\ncall.i string 1\nadd.v.v\n" + kSay;
    for (const bool slots : {false, true}) {
        SCOPED_TRACE(slots ? "slots" : "no slots");
        const ProcessRun r = Play(game, false, slots);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(Says(r, "shared 7")) << r.out << r.err;
        EXPECT_TRUE(Says(r, "kept 7")) << r.out << r.err;
        EXPECT_TRUE(Says(r, "own 9")) << r.out << r.err;
    }
}

// A call with its arguments pushed last first; each argument is the code that pushes it.
std::string Call(const std::string& name, const std::vector<std::string>& args) {
    std::string code;
    for (size_t i = args.size(); i > 0; --i) code += args[i - 1];
    return code + "call.i " + name + " " + std::to_string(args.size()) + "\n";
}
std::string Local(const std::string& name) { return "push.l local." + name + "\n"; }
// The same push as other compilers spell it.
std::string LocalV(const std::string& name) { return "push.v local." + name + "\n"; }
// A number past every id in use, put in local n.
std::string NoSuchId(const std::string& of) { return Local(of) + "pushi 100\nadd.i.v\npop.v.v local.n\n"; }
std::string Int(int n) { return "pushi " + std::to_string(n) + "\nconv.i.v\n"; }
// The body run for local i from 0 to rounds - 1, as a compiler writes a counted loop.
std::string Rounds(const std::string& label, int rounds, const std::string& body) {
    return "pushi 0\npop.v.i local.i\n" + label + ":\n" + body + "push.l local.i\npushi 1\nadd.i.v\npop.v.v local.i\n" +
           "push.l local.i\npush.i " + std::to_string(rounds) + "\nset.i.v lt\nbt " + label + "\n";
}

// An array a structure's item owns, the item read back from the structure's text, stays owned by
// that item when the structure moves it: once the structure lets it go, the one holder left owns
// it on its next read and writes in place where a sharer sees the write.
TEST_F(CheckedCodeProcess, ArraysHeldInDataStructuresKeepTheirOwnerWhenMoved) {
    struct Case {
        const char* what;
        std::string create, fill, write, read, take, move, clear;
    };
    auto reals = [](int n) {
        std::vector<std::string> args = {Local("d")};
        for (int i = 0; i < n; ++i) args.push_back(Int(i));
        return args;
    };
    std::vector<std::string> forty = reals(40);
    const Case cases[] = {
        {"list growth", "ds_list_create", Call("ds_list_add", {Local("src"), Local("a")}), "ds_list_write", "ds_list_read",
         Call("ds_list_find_value", {Local("d"), Int(0)}), Call("ds_list_add", forty) + "popz.v\n", "ds_list_clear"},
        {"list delete before it", "ds_list_create", Call("ds_list_add", {Local("src"), Int(5), Local("a")}), "ds_list_write",
         "ds_list_read", Call("ds_list_find_value", {Local("d"), Int(1)}), Call("ds_list_delete", {Local("d"), Int(0)}) + "popz.v\n",
         "ds_list_clear"},
        {"list insert before it", "ds_list_create", Call("ds_list_add", {Local("src"), Local("a")}), "ds_list_write", "ds_list_read",
         Call("ds_list_find_value", {Local("d"), Int(0)}), Call("ds_list_insert", {Local("d"), Int(0), Int(5)}) + "popz.v\n",
         "ds_list_clear"},
        {"list sort", "ds_list_create", Call("ds_list_add", {Local("src"), Local("a"), Int(2), Int(1)}), "ds_list_write",
         "ds_list_read", Call("ds_list_find_value", {Local("d"), Int(0)}), Call("ds_list_sort", {Local("d"), Int(1)}) + "popz.v\n",
         "ds_list_clear"},
        {"queue growth", "ds_queue_create", Call("ds_queue_enqueue", {Local("src"), Local("a")}), "ds_queue_write", "ds_queue_read",
         Call("ds_queue_head", {Local("d")}), Call("ds_queue_enqueue", forty) + "popz.v\n", "ds_queue_clear"},
        {"stack growth", "ds_stack_create", Call("ds_stack_push", {Local("src"), Local("a")}), "ds_stack_write", "ds_stack_read",
         Call("ds_stack_top", {Local("d")}), Call("ds_stack_push", forty) + "popz.v\n", "ds_stack_clear"},
        {"priority growth", "ds_priority_create", Call("ds_priority_add", {Local("src"), Local("a"), Int(0)}), "ds_priority_write",
         "ds_priority_read", Call("ds_priority_find_min", {Local("d")}),
         Call("ds_priority_add", {Local("d"), Int(1), Int(1)}) + "popz.v\n", "ds_priority_clear"},
        {"priority removal that moves the last", "ds_priority_create",
         Call("ds_priority_add", {Local("src"), Int(1), Int(9)}) + "popz.v\n" + Call("ds_priority_add", {Local("src"), Local("a"), Int(0)}),
         "ds_priority_write", "ds_priority_read", Call("ds_priority_find_min", {Local("d")}),
         Call("ds_priority_delete_max", {Local("d")}) + "popz.v\n", "ds_priority_clear"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The item read from the text owns a fresh array [1]; x shares it.
        const std::string game = "pushi 1\nconv.i.v\npushi 0\npop.v.v local.a[]\n" + Call(c.create, {}) + "pop.v.v local.src\n" +
                                 c.fill + "popz.v\n" + Call(c.write, {Local("src")}) + "pop.v.v local.t\n" + Call(c.create, {}) +
                                 "pop.v.v local.d\n" + Call(c.read, {Local("d"), Local("t")}) + "popz.v\n" + c.take +
                                 "pop.v.v local.x\n" + c.move + Call(c.clear, {Local("d")}) + "popz.v\n" +
                                 // x is left the one holder: its read makes it the owner, e shares, x writes.
                                 "pushi 0\npush.v local.x[]\npopz.v\npush.l local.x\npop.v.v local.e\n"
                                 "pushi 7\nconv.i.v\npushi 0\npop.v.v local.x[]\n"
                                 "push.s \"shared \"\nconv.s.v\npushi 0\npush.v local.e[]\ncall.i string 1\nadd.v.v\n" + kSay;
        const ProcessRun r = Play(game);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(Says(r, "shared 7")) << r.out << r.err;
    }
}

// A word count over a ds_map, as a game's loop makes it: keys read from an array (the records the
// map holds), a number key, text and nested values, absent keys and a map id that names none give
// what the built-ins give, with script objects off and on; the bad id gets the built-in's report,
// naming it as the call stack, and the game goes on. A list, a stack and a queue filled from the
// loop's locals likewise.
TEST_F(CheckedCodeProcess, MapLookUpsInALoopGiveTheBuiltInsAnswers) {
    const std::string count = R"(
        pushi 0
        pop.v.i local.k
    fill:
        push.s "w"
        push.l local.k
        call.i string 1
        add.v.s
        push.l local.k
        conv.v.i
        pop.v.v local.a[]
        push.l local.k
        pushi 1
        add.i.v
        pop.v.v local.k
        push.l local.k
        push.i 5
        set.i.v lt
        bt fill
        call.i ds_map_create 0
        pop.v.v local.m
        pushi 0
        pop.v.i local.i
    count:
        push.l local.i
        pushi 3
        mul.i.v
        push.i 5
        mod.i.v
        conv.v.i
        push.v local.a[]
        pop.v.v local.w
        push.l local.w
        push.l local.m
        call.i ds_map_exists 2
        conv.v.b
        bf add
        push.l local.w
        push.l local.m
        call.i ds_map_find_value 2
        push.l local.i
        add.v.v
        push.l local.w
        push.l local.m
        call.i ds_map_replace 3
        popz.v
        b next
    add:
        push.l local.i
        push.l local.w
        push.l local.m
        call.i ds_map_add 3
        popz.v
    next:
        push.l local.i
        pushi 1
        add.i.v
        pop.v.v local.i
        push.l local.i
        push.i 50
        set.i.v lt
        bt count
    )";
    std::string show;
    for (int k = 0; k < 5; ++k) {
        show += "push.s \"w" + std::to_string(k) + " \"\nconv.s.v\n" +
                Call("ds_map_find_value", {Local("m"), "pushi " + std::to_string(k) + "\npush.v local.a[]\n"}) +
                "call.i string 1\nadd.v.v\n" + kSay;
    }
    const std::string texts = Call("ds_map_add", {Local("m"), Int(5), "push.s \"five\"\nconv.s.v\n"}) + "popz.v\n" +
                              Call("ds_map_add", {Local("m"), "push.s \"t\"\nconv.s.v\n", "push.s \"text\"\nconv.s.v\n"}) + "popz.v\n" +
                              Call("ds_map_add_list", {Local("m"), "push.s \"l\"\nconv.s.v\n", Call("ds_list_create", {})}) + "popz.v\n" +
                              Call("ds_map_find_value", {Local("m"), Int(5)}) + kSay +
                              Call("ds_map_find_value", {Local("m"), "push.s \"t\"\nconv.s.v\n"}) + kSay +
                              "push.s \"list \"\nconv.s.v\n" + Call("ds_map_find_value", {Local("m"), "push.s \"l\"\nconv.s.v\n"}) +
                              "call.i string 1\nadd.v.v\n" + kSay +
                              "push.s \"absent \"\nconv.s.v\n" + Call("ds_map_exists", {Local("m"), "push.s \"none\"\nconv.s.v\n"}) +
                              "call.i string 1\nadd.v.v\n" + kSay +
                              Call("ds_map_find_value", {Local("m"), "push.s \"none\"\nconv.s.v\n"}) + "call.i string 1\n" + kSay +
                              "push.s \"replaced \"\nconv.s.v\n" + Call("ds_map_replace", {Local("m"), "push.s \"t\"\nconv.s.v\n", Int(9)}) +
                              "call.i string 1\nadd.v.v\n" + kSay + Call("ds_map_find_value", {Local("m"), "push.s \"t\"\nconv.s.v\n"}) +
                              "call.i string 1\n" + kSay;
    const std::string bad = NoSuchId("m") +
                            Call("ds_map_exists", {Local("n"), "push.s \"w0\"\nconv.s.v\n"}) + "popz.v\npush.s \"after the report\"\n" + kShow;
    // A list filled from locals past its first room: numbers and the last word's text.
    const std::string list = Call("ds_list_create", {}) + "pop.v.v local.l\n" +
                             Rounds("more", 40, Call("ds_list_add", {Local("l"), Local("i")}) + "popz.v\n" +
                                                    Call("ds_list_add", {Local("l"), Local("w")}) + "popz.v\n") +
                             "push.s \"list size \"\nconv.s.v\n" + Call("ds_list_size", {Local("l")}) + "call.i string 1\nadd.v.v\n" + kSay +
                             "push.s \"item \"\nconv.s.v\n" + Call("ds_list_find_value", {Local("l"), Int(78)}) + "call.i string 1\nadd.v.v\n" +
                             Call("ds_list_find_value", {Local("l"), Int(79)}) + "add.v.v\n" + kSay +
                             NoSuchId("l") + Call("ds_list_add", {Local("n"), Int(1)}) +
                             "popz.v\npush.s \"after the list report\"\n" + kShow;
    // A stack and a queue filled from the same locals, pushed in both spellings: the last number
    // and the first.
    const std::string stackQueue = Call("ds_stack_create", {}) + "pop.v.v local.s\n" + Call("ds_queue_create", {}) +
                                   "pop.v.v local.q\n" +
                                   Rounds("again", 30, Call("ds_stack_push", {Local("s"), Local("i")}) + "popz.v\n" +
                                                           Call("ds_queue_enqueue", {Local("q"), Local("w")}) + "popz.v\n" +
                                                           Call("ds_queue_enqueue", {LocalV("q"), LocalV("i")}) + "popz.v\n") +
                                   "push.s \"popped \"\nconv.s.v\n" + Call("ds_stack_pop", {Local("s")}) + "call.i string 1\nadd.v.v\n" + kSay +
                                   "push.s \"dequeued \"\nconv.s.v\n" + Call("ds_queue_dequeue", {Local("q")}) + "add.v.v\n" +
                                   Call("ds_queue_head", {Local("q")}) + "call.i string 1\nadd.v.v\n" + kSay +
                                   "push.s \"sizes \"\nconv.s.v\n" + Call("ds_stack_size", {Local("s")}) + "call.i string 1\nadd.v.v\n" +
                                   Call("ds_queue_size", {Local("q")}) + "call.i string 1\nadd.v.v\n" + kSay;
    for (const bool scriptObjects : {false, true}) {
        SCOPED_TRACE(scriptObjects);
        const ProcessRun r = Play(count + show + texts + bad + list + stackQueue, scriptObjects);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // Word k is counted at the rounds i with 3i mod 5 = k, each adding i.
        for (const char* line : {"w0 225", "w1 245", "w2 265", "w3 235", "w4 255", "five", "text", "list 0", "absent 0",
                                 "undefined", "replaced 1", "9", "Data structure with index does not exist.",
                                 "called from - ds_map_exists", "after the report", "list size 80", "item 39w2",
                                 "called from - ds_list_add", "after the list report", "popped 29", "dequeued w20",
                                 "sizes 2959"})
            EXPECT_TRUE(Says(r, line)) << line << "\n" << r.out << r.err;
    }
}

// With script objects on, an array a script object's property or an Array's element holds keeps
// that place as its owner when the object code stores it through a temporary or grows the Array:
// once the place lets it go, the one holder left owns it on its next read and writes in place
// where a sharer sees the write.
TEST_F(CheckedCodeProcess, ArraysHeldByScriptObjectsKeepTheirOwner) {
    struct Case {
        const char* what;
        std::string before, key, store;  // `store` finds the array alone on the stack and leaves o[key] holding it
    };
    const std::string text = "push.s \"k\"\nconv.s.v\n", zero = "pushi 0\nconv.i.v\n";
    const std::string put = "push.l local.o\npop.v.v -10.k\n";
    const Case cases[] = {
        {"object literal", "", text, text + "call.i @@NewObject@@ 2\npop.v.v local.o\n"},
        {"property put", "call.i @@NewObject@@ 0\npop.v.v local.o\n", text, text + put},
        {"Array element, then growth", "call.i @@NewArray@@ 0\npop.v.v local.o\n", zero,
         zero + put + "pushi 5\nconv.i.v\npushi 40\nconv.i.v\n" + put},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // a makes [1] and lets it go once the stack holds it, so the store meets it without an owner.
        const std::string game = c.before + "pushi 1\nconv.i.v\npushi 0\npop.v.v local.a[]\npush.l local.a\npushi 0\npop.v.i local.a\n" +
                                 c.store + c.key + "push.l local.o\npush.v -10.k\npop.v.v local.x\n" + zero + c.key + put +
                                 // x is left the one holder: its read makes it the owner, e shares, x writes.
                                 "pushi 0\npush.v local.x[]\npopz.v\npush.l local.x\npop.v.v local.e\n"
                                 "pushi 7\nconv.i.v\npushi 0\npop.v.v local.x[]\n"
                                 "push.s \"shared \"\nconv.s.v\npushi 0\npush.v local.e[]\ncall.i string 1\nadd.v.v\n" + kSay;
        const ProcessRun r = Play(game, true);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(Says(r, "shared 7")) << r.out << r.err;
    }
}

// The try hook with three arguments takes its handlers from the first two, as with two: the load
// checks the handler as entered with the exception on top, and the throw reaches it.
TEST_F(CheckedCodeProcess, ATryHookWithThreeArgumentsHasItsHandlerChecked) {
    // The hook, the throw and an exit; the handler follows at `catchAt`, reached only by the throw.
    auto head = [](int catchAt) {
        return "pushi 0\nconv.i.v\npushi -1\nconv.i.v\npush.i " + std::to_string(catchAt) +
               "\nconv.i.v\ncall.i @@try_hook@@ 3\npopz.v\npush.s \"boom\"\nconv.s.v\ncall.i @@throw@@ 1\npopz.v\nexit.i\n";
    };
    FormCode probe;
    std::vector<std::string> strings;
    std::string why;
    ASSERT_TRUE(Bytecode_Assemble(head(0), &probe, &strings, &why)) << why;
    const std::string hook = head(int(probe.bytecode.size()));

    // The handler prints the value it caught.
    const std::string caught = "call.i @@try_unhook@@ 0\npopz.v\ncall.i show_debug_message 1\npopz.v\ncall.i @@finish_catch@@ 0\npopz.v\n";
    const ProcessRun good = Play(hook + caught, true);
    EXPECT_EQ(good.status, 0) << good.out << good.err;
    EXPECT_TRUE(Says(good, "boom")) << good.out << good.err;

    // A handler that reads the exception value as a text is refused at load, before anything runs.
    const ProcessRun bad = Play(hook + "popz.s\nexit.i\n", true);
    EXPECT_EQ(bad.status, 1) << bad.out << bad.err;
    EXPECT_TRUE(Says(bad, "Failed to load the game: CODE: gml_RoomCC_rm_first_Create: at offset " +
                              std::to_string(probe.bytecode.size()) + ": popz expects s on the stack, which holds v"))
        << bad.out << bad.err;
}

}  // namespace
