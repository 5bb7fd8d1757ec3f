// host/dll/dll_call.cpp: calls into native entry points, one exact C signature per argument shape.
#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "host/dll/dll.h"

namespace {

// Reals travel as doubles and texts as pointers, so each shape needs the entry point's own
// signature: the platform's calling convention puts the two kinds in different registers.
template <bool Text>
using Arg = std::conditional_t<Text, const char*, double>;

template <bool Text>
Arg<Text> Pick(double real, void* word) {
    if constexpr (Text) {
        return static_cast<const char*>(word);
    } else {
        (void)word;
        return real;
    }
}

using CallRoutine = void (*)(void* entry, const double* reals, void* const* words, HostNativeResult* out);

template <uint32_t Mask, bool TextResult, size_t... I>
void Invoke(void* entry, const double* reals, void* const* words, HostNativeResult* out, std::index_sequence<I...>) {
    using Result = std::conditional_t<TextResult, const char*, double>;
    using Entry = Result (*)(Arg<((Mask >> I) & 1) != 0>...);
    const Result r = reinterpret_cast<Entry>(entry)(Pick<((Mask >> I) & 1) != 0>(reals[I], words[I])...);
    if constexpr (TextResult) {
        out->text = r;
    } else {
        out->real = r;
    }
}

template <int Count, uint32_t Mask, bool TextResult>
void Routine(void* entry, const double* reals, void* const* words, HostNativeResult* out) {
    Invoke<Mask, TextResult>(entry, reals, words, out, std::make_index_sequence<Count>{});
}

// Slot = (count × 16 + text mask) × 2 + text result. Up to four arguments every mix of reals and
// texts has a routine (62 of them); five to sixteen arguments are reals only (24).
constexpr int kMasks = 1 << kHostDllMaxMixedArguments;

constexpr size_t SlotOf(int count, uint32_t mask, bool textResult) {
    return (size_t(count) * kMasks + mask) * 2 + (textResult ? 1 : 0);
}

template <size_t Slot>
constexpr CallRoutine RoutineAt() {
    constexpr int count = int(Slot / (2 * kMasks));
    constexpr uint32_t mask = uint32_t((Slot / 2) % kMasks);
    constexpr bool textResult = Slot % 2 != 0;
    if constexpr (count <= kHostDllMaxMixedArguments ? mask < (1u << count) : mask == 0) {
        return &Routine<count, mask, textResult>;
    } else {
        return nullptr;
    }
}

template <size_t... Slot>
constexpr std::array<CallRoutine, sizeof...(Slot)> MakeRoutines(std::index_sequence<Slot...>) {
    return {RoutineAt<Slot>()...};
}

constexpr auto kRoutines = MakeRoutines(std::make_index_sequence<(kHostDllMaxArguments + 1) * kMasks * 2>{});

}  // namespace

bool HostDll_Call(void* entry, int count, uint32_t textMask, bool textResult, const double* reals,
                  void* const* words, HostNativeResult* out) {
    *out = HostNativeResult{0.0, nullptr};
    if (!entry || count < 0 || count > kHostDllMaxArguments || textMask >= uint32_t(kMasks)) return false;
    const CallRoutine routine = kRoutines[SlotOf(count, textMask, textResult)];
    if (!routine) return false;
    routine(entry, reals, words, out);
    return true;
}

void HostDll_CallWithAddresses(void* entry, void* a, void* b, void* c, void* d) {
    if (entry) reinterpret_cast<void (*)(void*, void*, void*, void*)>(entry)(a, b, c, d);
}
