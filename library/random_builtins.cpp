// library/random_builtins.cpp: random, random_range, irandom, irandom_range, choose and the seed built-ins.
#include <algorithm>

#include "core/argument_fetch.h"
#include "library/math_family.h"
#include "library/random.h"

// Adapts script calls to the shared generator: arguments are fetched as numbers, reduced to a
// range and stored in the result as a real. The built-ins that need arguments store 0 first, so a
// call with too few of them returns 0 and draws nothing.
void F_Random(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc < 1) return;
    RValue_SetReal(result, Random_Real(1.0) * Argument_GetReal(args, 0));
}

void F_RandomRange(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc < 2) return;
    const double a = Argument_GetReal(args, 0), b = Argument_GetReal(args, 1);
    // The ends may come in either order: 5 and 2 give 2 plus a fraction of 3. Equal ends return
    // that value but still use up a draw.
    const double lo = std::min(a, b), hi = std::max(a, b);
    RValue_SetReal(result, lo + Random_Real(1.0) * (hi - lo));
}

// Both ends are included, so the draw is reduced by one more than the span; 64-bit arithmetic wraps.
void F_IRandom(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc < 1) return;
    const auto x = uint64_t(Argument_GetInt64(args, 0));
    // Stepping away from zero includes x itself: 5 becomes 6 and draws 0 to 5, while -5 becomes -6
    // and draws -5 to 0. For 0 the divisor is 1, so the result is 0 after a real draw.
    const auto n = int64_t(int64_t(x) >= 0 ? x + 1 : x - 1);
    RValue_SetReal(result, double(Random_Int64(n)));
}

void F_IRandomRange(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc < 2) return;
    const int64_t a = Argument_GetInt64(args, 0), b = Argument_GetInt64(args, 1);
    const int64_t base = a < b ? a : b;
    // For 3 and 7 the range is 5, so the draw of 0 to 4 is added to 3.
    const auto range = int64_t(uint64_t(a < b ? b : a) - uint64_t(base) + 1);
    RValue_SetReal(result, double(int64_t(uint64_t(base) + uint64_t(Random_Int64(range)))));
}

void F_RandomUseOldVersion(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc < 1) return;
    // Zero and negative values select the newer mask.
    Random_UseOldVersion(Argument_GetInt32(args, 0) > 0);
}

void F_RandomSetSeed(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc < 1) return;
    Random_SetSeed(Argument_GetUInt32(args, 0));
}

void F_RandomGetSeed(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, double(Random_GetSeed()));
}

void F_Randomize(RValue* result, CInstance*, CInstance*, int, RValue*) {
    // Returns the seed that was set, and a double holds every 32-bit value exactly, so passing it
    // to F_RandomSetSeed refills the same words.
    RValue_SetReal(result, double(Random_SetSeed(Random_SeedFromClock())));
}

void F_Choose(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc <= 0) return;
    // The draw picks a position and not a value, so an argument given twice has two chances. A
    // single argument still uses up a draw.
    const int k = std::min(Random_Int(argc), argc - 1);
    result->CopyFrom(args[k]);
}
