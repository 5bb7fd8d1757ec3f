// tests/runner/fake_clock.h: a fake clock source for frame tests: sleeps advance it at once and each read moves it on by a tick.
#pragma once

#include <cstdint>
#include <vector>

#include "core/clock.h"
#include "host/system/system.h"

namespace fake_clock {

inline int64_t Now = 0;
// Each read advances the clock by this much, so that a spin on the clock ends; 0 freezes it.
inline int64_t ReadTick = 1;
inline std::vector<int64_t> Sleeps;

inline int64_t Read() {
    const int64_t t = Now;
    Now += ReadTick;
    return t;
}
inline void Sleep(int64_t microseconds) {
    Sleeps.push_back(microseconds);
    Now += microseconds;
}

// Installs the fake at time 0 (MicrosecondClock counts from there) and restores the real source.
class Scope {
public:
    Scope() {
        Now = 0;
        ReadTick = 1;
        Sleeps.clear();
        SystemClock_SetSource(Read, Sleep);
        MicrosecondClock_Init();  // reads 0, then the read's tick is taken back
        Now = 0;
    }
    ~Scope() {
        SystemClock_SetSource(nullptr, nullptr);
        MicrosecondClock_Init();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

}  // namespace fake_clock
