// tests/vm/vm_instance_fields_test.cpp: fields of an instance named by an id, self or other, read and written by the plain loop, give what the handlers alone give.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/game_header.h"
#include "core/object_base.h"
#include "core/shared_array.h"
#include "core/value_text.h"
#include "core/variable_names.h"
#include "core/memory_manager.h"
#include "runner/variable_catalogue.h"
#include "tests/vm/vm_fixture.h"
#include "vm/vm_debug.h"
#include "world/instance.h"
#include "world/instance_id_map.h"

namespace {

constexpr int32_t kSubject = 100001;  // the instance the accesses name
constexpr int32_t kBystander = 100002;

// How a body reads and writes the subject's field: %s is the field's name. A write finds its value on top.
struct Form {
    const char* what;
    const char* read;
    const char* write;
    bool subjectIsOther;  // the run's other is the subject (its self the bystander); else the reverse
};

const Form kForms[] = {
    {"an id on the stack", "push.i 100001\npush.v stack.%s\n", "push.i 100001\npop.v.v stack.%s\n", false},
    {"an id in the operand", "push.v 100001.%s\n", "pop.v.v 100001.%s\n", false},
    {"self", "push.v self.%s\n", "pop.v.v self.%s\n", false},
    {"other", "push.v other.%s\n", "pop.v.v other.%s\n", true},
    // As a compiler calls a script with the instance: its id in argument 0, made an int.
    {"argument 0", "push.l local.who\ncall.i get 1\n", "push.l local.who\ncall.i put 2\npopz.v\n", false},
    // And as it reaches one whose id a local holds.
    {"a local", "push.l local.who\nconv.v.i\npush.v stack.%s\n", "push.l local.who\nconv.v.i\npop.v.v stack.%s\n", false},
    {"the object's index", "pushi 0\npush.v stack.%s\n", "pushi 0\npop.v.v stack.%s\n", false},
    {"noone", "push.v noone.%s\n", "pushi -4\npop.v.v stack.%s\n", false},
    {"an id without an instance", "push.i 100009\npush.v stack.%s\n", "push.i 100009\npop.v.v stack.%s\n", false},
    {"a built-in variable by id", "push.i 100001\npush.v stack.%%x\n", "push.i 100001\npop.v.v stack.%%x\n", false},
    {"a built-in variable of self", "push.v self.%%x\n", "pop.v.v self.%%x\n", false},
};

// get(id) and put(id, value) on field hp.
const char* kGet = "push.v arg.0\nconv.v.i\npush.v stack.hp\nret.v\n";
const char* kPut = "push.v arg.1\npush.v arg.0\nconv.v.i\npop.v.v stack.hp\npushi 0\nconv.i.v\nret.v\n";

// What the subject's field holds before the run; null leaves it without a cell.
struct Start {
    const char* what;
    void (*set)(RValue* cell);
};
const Start kStarts[] = {
    {"a number", [](RValue* cell) { RValue_AssignReal(cell, 2.5); }},
    {"a text", [](RValue* cell) { RValue_SetString(cell, "old"); }},
    {"an array", [](RValue* cell) {
         RValue one;
         RValue_SetReal(&one, 1.0);
         RValue_SetIndexed(cell, &one, 1);
     }},
    {"no variable", nullptr},
};

struct Condition {
    const char* what;
    void (*apply)(CInstance* subject);
};
const Condition kConditions[] = {
    {"live", [](CInstance*) {}},
    {"destroyed", [](CInstance* i) { i->markedDestroyed = true; }},
    {"deactivated", [](CInstance* i) { i->deactivated = true; }},
};

std::string Fill(const char* pattern, const char* name) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, name);
    return text;
}

std::string Text(const RValue& v) {
    char* text = nullptr;
    RValue_ToNewStringEx(&v, 64, &text);
    std::string s = std::string(RValue_KindName(&v)) + ":" + (text ? text : "") + " flags " + std::to_string(v.flags);
    MemoryManager_Free(text);
    return s;
}

class VMInstanceFields : public vm_test::VMGame {
protected:
    void TearDown() override {
        VM_DebugLoopOn = false;
        VMGame::TearDown();
    }

    // What the run printed, the error it ended with and what the subject's field holds after it,
    // with the debug loop (handlers only) or the plain one.
    std::vector<std::string> Run(const std::string& body, bool scriptObjects, const Start& start, const Condition& condition,
                                 bool subjectIsOther, bool handlersOnly) {
        NewGameOfOneObject(scriptObjects);
        Assemble({{"main", body, 0, 4}, {"get", kGet, 1}, {"put", kPut, 2}});
        EXPECT_TRUE(LoadGame());
        const int32_t hp = Variable_ResolveName("hp", 1);
        EXPECT_GE(hp, kUserVariableIdBase);
        // Made after the load: the game's variable count gives the instances their slots.
        auto subject = std::make_unique<CInstance>(0.0f, 0.0f, kSubject, 0, true);
        auto bystander = std::make_unique<CInstance>(0.0f, 0.0f, kBystander, 0, false);
        InstanceIdMap_Insert(subject.get());
        InstanceIdMap_Insert(bystander.get());
        if (start.set) start.set(subject->GetSlot(hp - kUserVariableIdBase));
        condition.apply(subject.get());

        VM_DebugLoopOn = handlersOnly;
        ClearLog();
        CCode program(0, 0);
        CInstance* self = subjectIsOther ? bystander.get() : subject.get();
        CInstance* other = subjectIsOther ? subject.get() : bystander.get();
        Code_Execute(self, other, &program, nullptr, 0);
        VM_DebugLoopOn = false;
        std::vector<std::string> seen = LogLines();
        seen.push_back("error: " + LastError());
        RValue* cell = subject->varMap && subject->varMap->Find(hp - kUserVariableIdBase)
                           ? *subject->varMap->Find(hp - kUserVariableIdBase)
                           : nullptr;
        seen.push_back("hp: " + (cell ? Text(*cell) : std::string("no cell")));
        if (cell && cell->Kind() == kKindString) seen.push_back("text holders: " + std::to_string(cell->str->refCount));

        InstanceIdMap_Delete(kSubject);
        InstanceIdMap_Delete(kBystander);
        subject.reset();
        bystander.reset();
        Error_ResetState();
        Script_ClearTable();
        return seen;
    }
};

// Each form reads the field, then writes a number, a text over it, another text, a number and a
// text again, reading after each; every start, condition and target agrees with the handlers alone.
TEST_F(VMInstanceFields, ReadsAndWritesMatchTheHandlers) {
    for (bool scriptObjects : {false, true}) {
        for (const Form& form : kForms) {
            std::string body = "push.i 100001\nconv.i.v\npop.v.v local.who\n";
            const std::string show = "call.i show_debug_message 1\npopz.v\n";
            body += Fill(form.read, "hp") + show;
            for (const char* value : {"pushi 7\nconv.i.v\n", "push.s \"new\"\nconv.s.v\n", "push.s \"newer\"\nconv.s.v\n",
                                      "push.d 8.5\nconv.d.v\n", "push.s \"last\"\nconv.s.v\n"}) {
                body += value + Fill(form.write, "hp") + Fill(form.read, "hp") + show;
            }
            for (const Start& start : kStarts) {
                for (const Condition& condition : kConditions) {
                    SCOPED_TRACE(std::string(form.what) + ", " + start.what + ", " + condition.what +
                                 (scriptObjects ? ", script objects on" : ", script objects off"));
                    const std::vector<std::string> handlers = Run(body, scriptObjects, start, condition, form.subjectIsOther, true);
                    EXPECT_EQ(Run(body, scriptObjects, start, condition, form.subjectIsOther, false), handlers);
                }
            }
        }
    }
}

// ---- One script's records under changing owners ------------------------------------------------------
// Owners of the fields `who` reads and writes, made before the run. The twin shares the subject's
// layout; the stranger (object 1) holds hp one entry off, with other keys where the subject holds it;
// the big one's map is so large that its hp entry lies past the small one's whole map.
constexpr int32_t kTwin = 100002, kStranger = 100003, kSmall = 100004, kBig = 100005;

class VMInstanceFieldsOwners : public VMInstanceFields {
protected:
    std::vector<std::string> RunOwners(const std::string& body, const std::string& who, bool scriptObjects, bool handlersOnly) {
        NewGameOfOneObject(scriptObjects);
        FormObject other;
        other.name = "other_thing";
        game.objects.push_back(other);
        Assemble({{"main", body, 0, 4}, {"who", who, 0}});
        EXPECT_TRUE(LoadGame());
        const int32_t hp = Variable_ResolveName("hp", 1) - kUserVariableIdBase;
        const int32_t mp = Variable_ResolveName("mp", 1) - kUserVariableIdBase;
        std::vector<std::unique_ptr<CInstance>> owners;
        auto make = [&](int32_t id, int32_t object, const std::vector<int32_t>& slots) {
            owners.push_back(std::make_unique<CInstance>(0.0f, 0.0f, id, object, true));
            for (int32_t slot : slots) RValue_AssignReal(owners.back()->GetSlot(slot), double(id - kInstanceIdBase) + slot * 0.001);
            InstanceIdMap_Insert(owners.back().get());
            return owners.back()->varMap;
        };
        const auto* subject = make(kSubject, 0, {mp, hp});
        const auto* twin = make(kTwin, 0, {mp, hp});
        const auto* stranger = make(kStranger, 1, {hp + 16, hp + 32, mp, hp});
        const auto* small = make(kSmall, 1, {hp, mp});
        // Keys with hp's home in a map of 128 push hp far from it.
        std::vector<int32_t> many = {mp};
        for (int32_t n = 1; n <= 40; ++n) many.push_back(hp + 128 * n);
        many.push_back(hp);
        const auto* big = make(kBig, 1, many);
        // The owners lay the fields out as the cases need.
        EXPECT_EQ(subject->FindIndex(hp), twin->FindIndex(hp));
        EXPECT_NE(stranger->FindIndex(hp), subject->FindIndex(hp));
        EXPECT_NE(stranger->entries[subject->FindIndex(hp)].hash, 0);
        EXPECT_GE(big->FindIndex(hp), small->capacity);

        VM_DebugLoopOn = handlersOnly;
        ClearLog();
        CCode program(0, 0);
        Code_Execute(owners[0].get(), owners[1].get(), &program, nullptr, 0);
        VM_DebugLoopOn = false;
        std::vector<std::string> seen = LogLines();
        seen.push_back("error: " + LastError());
        for (const auto& owner : owners) {
            RValue* const* cell = owner->varMap ? owner->varMap->Find(hp) : nullptr;
            seen.push_back(std::to_string(owner->id) + " hp: " + (cell ? Text(**cell) : std::string("no cell")));
            InstanceIdMap_Delete(owner->id);
        }
        owners.clear();
        Error_ResetState();
        Script_ClearTable();
        return seen;
    }
};

// who() reads self's and other's hp and mp, adds to self's and stores into other's, then reads self's
// x and the stranger's hp by its id, under owner after owner: instances of one layout, of another,
// the small map after the big one, every instance of object 1 in one with-statement, a script object
// as self and as other, the subject after variables grew its map, after an object change and once
// destroyed. Each record keeps the entry it found under the last owner; the plain loop agrees with
// the handlers throughout.
TEST_F(VMInstanceFieldsOwners, OneScriptUnderChangingOwnersMatchesTheHandlers) {
    const std::string show = "call.i show_debug_message 1\npopz.v\n";
    const std::string who = "push.v self.hp\n" + show + "push.v other.hp\n" + show + "push.v self.mp\n" + show +
                            "push.v other.mp\n" + show +
                            "push.v self.hp\npushi 1\nadd.i.v\npop.v.v self.hp\npush.d 0.5\npop.v.d other.hp\n"
                            "push.v self.hp\n" + show + "push.v other.hp\n" + show +
                            // Records beside them that keep no entry: a built-in variable, an id on the stack.
                            "push.v self.%x\n" + show + "push.i 100003\npush.v stack.hp\n" + show + "pushi 0\nconv.i.v\nret.v\n";
    const std::string call = "call.i who 0\npopz.v\n";
    int with = 0;
    auto within = [&](const std::string& target, const std::string& inside, const char* pushenv = "pushenv") {
        const std::string n = std::to_string(with++);
        return target + pushenv + " e" + n + "\nb" + n + ":\n" + inside + "e" + n + ":\npopenv b" + n + "\n";
    };
    for (bool scriptObjects : {false, true}) {
        with = 0;
        std::string body = call;
        for (int32_t id : {kTwin, kStranger, kSmall, kBig, kSmall, kSubject}) body += within("push.i " + std::to_string(id) + "\n", call);
        body += within("pushi 1\n", call);
        if (scriptObjects) {
            body += within("call.i @@NewObject@@ 0\n",
                           "pushi 5\nconv.i.v\npop.v.v self.hp\npushi 6\nconv.i.v\npop.v.v self.mp\n" + call +
                               within("push.i 100003\n", call), "pushenv.object");
        }
        for (int n = 0; n < 12; ++n) {
            body += "pushi " + std::to_string(n) + "\nconv.i.v\npush.s \"extra" + std::to_string(n) +
                    "\"\nconv.s.v\npush.i 100001\nconv.i.v\ncall.i variable_instance_set 3\npopz.v\n";
        }
        body += call + within("push.i 100002\n", call) + call +
                "pushi 0\nconv.i.v\npushi 1\nconv.i.v\ncall.i instance_change 2\npopz.v\n" + call +
                within("pushi 1\n", call) + "call.i instance_destroy 0\npopz.v\n" + call + within("push.i 100002\n", call);
        SCOPED_TRACE(scriptObjects ? "script objects on" : "script objects off");
        const std::vector<std::string> handlers = RunOwners(body, who, scriptObjects, true);
        EXPECT_EQ(RunOwners(body, who, scriptObjects, false), handlers);
        EXPECT_GE(handlers.size(), 100u);
    }
}

// ---- What the id forms keep between runs ------------------------------------------------------------
// The subject lives in storage of the test's own, so another instance can be made at its address.
struct Scene {
    alignas(CInstance) unsigned char storage[sizeof(CInstance)];
    CInstance* subject = nullptr;
    std::unique_ptr<CInstance> bystander;
    std::unique_ptr<CInstance> successor;  // one that takes the subject's id while the subject lives on
    int32_t hp = 0;  // the slots of the fields the body reads
    int32_t mp = 0;

    // mp first, then `spares` more variables, then hp: a made-again subject's spares take the cells its
    // former self freed, so hp's cell is a new one.
    void Make(double hpValue, int32_t spares) {
        subject = new (storage) CInstance(0.0f, 0.0f, kSubject, 0, true);
        RValue_AssignReal(subject->GetSlot(mp), 9.0);
        for (int32_t n = 0; n < spares; ++n) RValue_AssignReal(subject->GetSlot(hp + 100 + n), 1.0);
        RValue_AssignReal(subject->GetSlot(hp), hpValue);
    }
    void MakeAgain() {
        const void* before = subject;
        const RValue* oldCell = *subject->varMap->Find(hp);
        Unmake();
        Make(4.5, 2);
        EXPECT_EQ(static_cast<const void*>(subject), before);
        EXPECT_NE(*subject->varMap->Find(hp), oldCell);
    }
    void Unmake() {
        subject->~CInstance();
        subject = nullptr;
    }
};

// What happens between two runs of one body, after the first run's accesses were kept.
struct Between {
    const char* what;
    void (*apply)(Scene* scene);
};
const Between kBetweens[] = {
    {"nothing", [](Scene*) {}},
    {"another field added", [](Scene* s) { RValue_AssignReal(s->subject->GetSlot(s->hp + 200), 3.0); }},
    {"fields added until the map grew twice", [](Scene* s) {
         const int32_t before = s->subject->varMap->capacity;
         for (int32_t n = 200; n < 224; ++n) RValue_AssignReal(s->subject->GetSlot(s->hp + n), double(n));
         EXPECT_GE(s->subject->varMap->capacity, before * 4);
     }},
    {"destroyed", [](Scene* s) { s->subject->MarkDestroyed(); }},
    {"deactivated", [](Scene* s) { s->subject->SetDeactivated(true); }},
    {"deactivated and brought back", [](Scene* s) {
         s->subject->SetDeactivated(true);
         s->subject->SetDeactivated(false);
     }},
    {"its variables replaced by copies of another's", [](Scene* s) { s->subject->CopyPropertiesFrom(*s->bystander); }},
    {"freed and another made at its address with its id", [](Scene* s) {
         InstanceIdMap_Delete(kSubject);
         s->MakeAgain();
         InstanceIdMap_Insert(s->subject);
     }},
    // The id map's node then names the new instance without ever having left the map.
    {"freed and another made at its address, the id map untouched", [](Scene* s) { s->MakeAgain(); }},
    {"another instance left the id map", [](Scene*) { InstanceIdMap_Delete(kBystander); }},
    {"left the id map, its cells kept, and another took its id", [](Scene* s) {
         InstanceIdMap_Delete(kSubject);
         s->successor = std::make_unique<CInstance>(0.0f, 0.0f, kSubject, 0, false);
         RValue_AssignReal(s->successor->GetSlot(s->hp), 6.5);
         RValue_AssignReal(s->successor->GetSlot(s->mp), 8.5);
         InstanceIdMap_Insert(s->successor.get());
     }},
};

class VMInstanceFieldsKept : public VMInstanceFields {
protected:
    // The lines of two runs of `body` with `between` applied after the first, and the subject's
    // field after them, with the handlers alone or the plain loop.
    std::vector<std::string> RunTwice(const std::string& body, const Between& between, bool subjectIsOther, bool handlersOnly) {
        NewGameOfOneObject(false);
        Assemble({{"main", body, 0, 4}, {"get", kGet, 1}, {"put", kPut, 2}});
        EXPECT_TRUE(LoadGame());
        auto scene = std::make_unique<Scene>();
        scene->hp = Variable_ResolveName("hp", 1) - kUserVariableIdBase;
        scene->mp = Variable_ResolveName("mp", 1) - kUserVariableIdBase;
        scene->Make(2.5, 0);
        scene->bystander = std::make_unique<CInstance>(0.0f, 0.0f, kBystander, 0, false);
        RValue_SetString(scene->bystander->GetSlot(scene->hp), "copied");
        InstanceIdMap_Insert(scene->subject);
        InstanceIdMap_Insert(scene->bystander.get());

        VM_DebugLoopOn = handlersOnly;
        ClearLog();
        CCode program(0, 0);
        for (int run = 0; run < 2; ++run) {
            if (run == 1) between.apply(scene.get());
            CInstance* self = subjectIsOther ? scene->bystander.get() : scene->subject;
            CInstance* other = subjectIsOther ? scene->subject : scene->bystander.get();
            Code_Execute(self, other, &program, nullptr, 0);
        }
        VM_DebugLoopOn = false;
        std::vector<std::string> seen = LogLines();
        seen.push_back("error: " + LastError());
        RValue* const* cell = scene->subject->varMap ? scene->subject->varMap->Find(scene->hp) : nullptr;
        seen.push_back("hp: " + (cell ? Text(**cell) : std::string("no cell")));

        InstanceIdMap_Delete(kSubject);
        InstanceIdMap_Delete(kBystander);
        scene->Unmake();
        scene->bystander.reset();
        scene->successor.reset();
        Error_ResetState();
        Script_ClearTable();
        return seen;
    }
};

// Each form reads two fields, writes a number into one and reads both again, in both runs; whatever
// happened to the subject in between, the plain loop agrees with the handlers.
TEST_F(VMInstanceFieldsKept, ChangesBetweenRunsMatchTheHandlers) {
    const std::string show = "call.i show_debug_message 1\npopz.v\n";
    for (const Form& form : kForms) {
        std::string body = "push.i 100001\nconv.i.v\npop.v.v local.who\n";
        const std::string readBoth = Fill(form.read, "hp") + show + "push.i 100001\npush.v stack.mp\n" + show;
        body += readBoth + "pushi 7\nconv.i.v\n" + Fill(form.write, "hp") + readBoth;
        for (const Between& between : kBetweens) {
            SCOPED_TRACE(std::string(form.what) + ", " + between.what);
            const std::vector<std::string> handlers = RunTwice(body, between, form.subjectIsOther, true);
            EXPECT_EQ(RunTwice(body, between, form.subjectIsOther, false), handlers);
        }
    }
}

}  // namespace
