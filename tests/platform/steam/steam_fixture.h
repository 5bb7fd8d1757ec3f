// tests/platform/steam/steam_fixture.h: a game with an app id over the local store service in a temporary save area, its frames and the events they deliver.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/game_header.h"
#include "core/runner_settings.h"
#include "library/async_requests.h"
#include "library/ds/ds_list.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_tables.h"
#include "platform/steam/steam.h"
#include "platform/steam/steam_builtins.h"
#include "tests/core/builtin_call.h"
#include "tests/library/temp_root.h"

// One delivered asynchronous event: its number and its map's values as texts (int64 values and
// numbers in decimal, a nested list as "list:<id>").
struct SteamTestEvent {
    int32_t number;
    std::map<std::string, std::string> values;
    std::string operator[](const std::string& key) const {
        auto found = values.find(key);
        return found == values.end() ? "<none>" : found->second;
    }
};

inline std::string ValueText(const RValue& v) {
    if (v.Kind() == kKindString) return RValue_StringText(&v) ? RValue_StringText(&v) : "";
    if (v.Kind() == kKindInt64) return std::to_string(v.v64);
    if (v.Kind() == kKindNumber && (v.kind & NestedListMark)) return "list:" + std::to_string(int(v.real));
    if (v.Kind() == kKindNumber) {
        char text[40];
        std::snprintf(text, sizeof text, v.real == std::floor(v.real) ? "%.0f" : "%g", v.real);
        return text;
    }
    return "<kind " + std::to_string(v.Kind()) + ">";
}

inline std::map<std::string, std::string> MapValues(int32_t id) {
    std::map<std::string, std::string> out;
    const CDS_Map* map = DsMap_Get(id);
    if (!map) return out;
    for (const DsMapEntry* e = map->FindFirst(); e; e = e->next) out[ValueText(e->key)] = ValueText(e->value);
    return out;
}

class SteamGame : public TempRoot {
protected:
    static inline std::vector<SteamTestEvent> Delivered;

    void SetUp() override {
        TempRoot::SetUp();
        Delivered.clear();
        Start();
    }
    void TearDown() override {
        Stop();
        AsyncRequests_Clear();
        Ds_FreeAll();
        TempRoot::TearDown();
    }

    // One run of the game: the family registers (and starts the layer) ...
    void Start(int32_t appId = 480) {
        SteamAppId = appId;
        Builtin_FreeAll();
        RegisterSteamFunctions();
    }
    // ... and the runner's shutdown ends it.
    void Stop() {
        Steam_Shutdown();
        Builtin_FreeAll();
        SteamAppId = 0;
    }
    void Restart() {
        Stop();
        Start();
    }

    static void Record(int32_t number, int32_t map) { Delivered.push_back({number, MapValues(map)}); }
    // A frame's Steam step, then its asynchronous phase; the events it delivered.
    std::vector<SteamTestEvent> Frame() {
        Delivered.clear();
        Steam_Update();
        AsyncRequests_Perform(Record);
        return Delivered;
    }
    // The events of that type over a few frames.
    std::vector<SteamTestEvent> FramesFor(const std::string& eventType, int frames = 4) {
        std::vector<SteamTestEvent> found;
        for (int i = 0; i < frames; ++i) {
            for (const SteamTestEvent& e : Frame()) {
                if (e["event_type"] == eventType) found.push_back(e);
            }
        }
        return found;
    }

    static RValue T(const char* text) { return builtin_test::Text(text); }
    static RValue N(double d) { return builtin_test::Real(d); }
    static RValue I(int64_t v) {
        RValue r;
        r.v64 = v;
        r.flags = 0;
        r.kind = kKindInt64;
        return r;
    }
    // Calls the built-in by name, frees the arguments; the caller frees the result.
    static RValue CallFreeing(const char* name, std::vector<RValue> args) {
        RValue r = builtin_test::Call(name, args);
        for (RValue& a : args) RValue_FreeIfNeeded(&a);
        return r;
    }
    static double R(const char* name, std::vector<RValue> args = {}) {
        RValue r = CallFreeing(name, std::move(args));
        EXPECT_EQ(r.Kind(), kKindNumber) << name;
        const double d = r.real;
        RValue_FreeIfNeeded(&r);
        return d;
    }
    static std::string S(const char* name, std::vector<RValue> args = {}) {
        RValue r = CallFreeing(name, std::move(args));
        std::string text = r.Kind() == kKindString ? ValueText(r) : "<not a string>";
        RValue_FreeIfNeeded(&r);
        return text;
    }
    static int64_t I64(const char* name, std::vector<RValue> args = {}) {
        RValue r = CallFreeing(name, std::move(args));
        EXPECT_EQ(r.Kind(), kKindInt64) << name;
        const int64_t v = r.v64;
        RValue_FreeIfNeeded(&r);
        return v;
    }
    // Console lines of the body, printed while not headless.
    template <typename F>
    static std::string Logged(F body) {
        RunnerHeadless = false;
        testing::internal::CaptureStdout();
        body();
        std::string text = testing::internal::GetCapturedStdout();
        RunnerHeadless = true;
        return text;
    }

    std::string ServiceFolder() const { return Save() + "steam/"; }
};
