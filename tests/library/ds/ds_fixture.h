// tests/library/ds/ds_fixture.h: the data-structure family registered alone on fresh tables, with reports captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "library/ds/ds_builtins.h"
#include "library/ds/ds_grid.h"
#include "library/ds/ds_list.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_priority.h"
#include "library/ds/ds_queue.h"
#include "library/ds/ds_stack.h"
#include "library/ds/ds_tables.h"
#include "library/value_compare.h"
#include "tests/core/builtin_call.h"
#include "tests/core/fatal_capture.h"

// Gives each test a registry holding just the data-structure built-ins and empty id tables, and
// empties both again afterwards. Call, Real and Do run a built-in by name, while Show turns a
// result into text and releases it. SetUp and TearDown nest inside those of FatalCapture, so an
// override has to call them.
class DsFamily : public FatalCapture {
public:
    void SetUp() override {
        FatalCapture::SetUp();
        Builtin_FreeAll();
        RegisterDataStructureFunctions();
        Fresh();
        // Comparisons read this global and some tests change it to 0.5, so each test starts from
        // 1e-8 again.
        Ds_SetPrecision(1e-8);
    }
    void TearDown() override {
        Fresh();
        // A test may switch this global off, so it is turned on again for the next one.
        DsGrid_RuntimeChecks = true;
        Builtin_FreeAll();
        FatalCapture::TearDown();
    }
    static void Fresh() {
        Ds_FreeAll();
        DsMaps = {};
        DsStacks = {};
        DsQueues = {};
        DsLists = {};
        DsPriorities = {};
        DsGrids = {};
    }

protected:
    using V = std::vector<RValue>;
    static RValue N(double d) { return builtin_test::Real(d); }
    // Texts made here are released at the end of the test.
    RValue S(const char* text) {
        texts.push_back(builtin_test::Text(text));
        // The copy shares the one reference held in texts, so a caller must not free it.
        return texts.back();
    }
    static RValue Call(const char* name, V args = {}) { return builtin_test::Call(name, std::move(args)); }
    static double Real(const char* name, V args = {}) { return builtin_test::CallReal(name, std::move(args)); }
    // A call whose result is dropped.
    static void Do(const char* name, V args = {}) {
        RValue r = Call(name, std::move(args));
        RValue_FreeIfNeeded(&r);
    }
public:
    // The result as text: numbers as %g, strings quoted, undefined as "undefined".
    static std::string Show(RValue v) {
        std::string out;
        switch (v.Kind()) {
            case kKindNumber: {
                char b[32];
                // Six significant digits are kept, so 0.3000001 shows as 0.3; compare closer
                // values as reals.
                std::snprintf(b, sizeof b, "%g", v.real);
                out = b;
                break;
            }
            case kKindString: out = std::string("'") + (RValue_StringText(&v) ? RValue_StringText(&v) : "") + "'"; break;
            case kKindUndefined: out = "undefined"; break;
            default: out = RValue_KindName(&v); break;
        }
        RValue_FreeIfNeeded(&v);
        return out;
    }
protected:
    std::string CallShow(const char* name, V args = {}) { return Show(Call(name, std::move(args))); }

    std::vector<RValue> texts;

public:
    ~DsFamily() override {
        // Runs after TearDown, when the structures that may hold these texts have been freed.
        for (RValue& t : texts) RValue_Free(&t);
    }
};
