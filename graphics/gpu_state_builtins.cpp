// graphics/gpu_state_builtins.cpp: the gpu_* built-ins over the cached render and sampler states, their
// push and pop, and the light read-back built-ins.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/mutex.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "core/value_convert.h"
#include "graphics/colour.h"
#include "graphics/d3d_builtins.h"
#include "graphics/lights.h"
#include "graphics/render_state.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_tables.h"

namespace {

using RSM = RenderStateManager;

// Copies a float's bit pattern into a 32-bit word, because render and sampler states are held as
// uint32_t whatever their meaning. 1.0f becomes 0x3F800000, where a plain cast would give 1 and
// lose any fraction. memcpy is the well-defined way to do this; casting the pointer would break
// the aliasing rules.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}
// The inverse of Bits: 0x3F800000 comes back as 1.0f. Use it for the states that were stored
// through Bits, otherwise the script would see 1065353216 instead of 1.
float Float(uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

void Report(const char* text) { Error_BuildReport(text, 0); }
// Builds the generic message for setters that have no text of their own. The temporary string
// lives until the end of the full expression, so the pointer from c_str() is valid for the length
// of the call but must not be kept.
void ReportCount(const char* name) { Error_BuildReport((std::string(name) + "() - wrong number of arguments").c_str(), 0); }

// Values of a setter that takes `n` arguments or one array: null after the report.
const RValue* SetterValues(int argc, const RValue* args, int n, bool atLeast, const char* countText,
                           const char* arrayText) {
    // Both accepted forms come back as a pointer to consecutive values, so the caller can read
    // index 0 to n - 1 without knowing which form the script used. The pointer belongs to the
    // arguments or to the script's array, so callers read it at once and do not free it.
    if (argc == n) return args;
    // A single argument is taken to be the array form; other counts get countText. With n = 4, a
    // call with 3 arguments stops here, while a call with 1 goes on to the array check.
    if (argc != 1) {
        Report(countText);
        return nullptr;
    }
    int count = 0;
    const RValue* elements = RValue_ArrayFirstRow(args[0], &count);
    // A value that yields no array elements and an array of the wrong length share one message.
    // With atLeast an array longer than n passes and its surplus is ignored: for n = 2, three
    // elements are accepted. Without it the length must be exactly n.
    if (!elements || (atLeast ? count < n : count != n)) {
        Report(arrayText);
        return nullptr;
    }
    return elements;
}

// Setters call this with -1 before they check anything, so an early return leaves a defined
// result. They do not change it on success, so a script cannot tell success from refusal by the
// return value.
void SetResult(RValue* r, double value) { RValue_AssignReal(r, value); }
// Replaces the result with an array of n reals. Callers have often stored a default real in r
// already, so the old value is released first and the array is built afterwards.
void SetArray(RValue* r, int n, const double* values) {
    RValue_FreeIfNeeded(r);
    RValue_SetRealArray(r, n, values);
}

// ---- Render-state setters -----------------------------------------------------------------------

template <int State>
void F_SetIntState(RValue* r, CInstance*, CInstance*, int argc, RValue* a, const char* name, const char* countText,
                   bool boolean) {
    // Shared body of the single-value setters. State is a template parameter, so the macro below
    // can stamp out one plain function for each state, with the signature the builtin table needs.
    SetResult(r, -1);
    if (argc != 1) {
        // A null countText selects the generic message built from name; otherwise the setter's own
        // wording is used.
        if (countText) Report(countText);
        else ReportCount(name);
        return;
    }
    // With boolean set, the argument is reduced to 0 or 1. Otherwise the int32 is passed on with
    // its bits unchanged, so -1 arrives as 0xFFFFFFFF.
    RSM::SetRenderState(State, boolean ? uint32_t(Argument_GetBool(a, 0)) : uint32_t(Argument_GetInt32(a, 0)));
}

// Wraps F_SetIntState in a function with the five parameters of a builtin. The name, text and
// boolean flag are bound here because a table row holds a bare function pointer and has no place
// for extra arguments.
#define INT_SETTER(fn, state, name, text, boolean)                                   \
    void fn(RValue* r, CInstance* s, CInstance* o, int argc, RValue* a) {             \
        F_SetIntState<state>(r, s, o, argc, a, name, text, boolean);                  \
    }
// The blend and depth-test switches are passed on as raw integers, while the depth-write and
// alpha-test switches go through the boolean conversion. The getters for these four hide the
// difference by returning 1 for any nonzero state.
INT_SETTER(F_SetBlendEnable, kRsBlendEnable, "gpu_set_blendenable", nullptr, false)
INT_SETTER(F_SetZTestEnable, kRsZTestEnable, "gpu_set_ztestenable", nullptr, false)
INT_SETTER(F_SetZFunc, kRsZFunc, "gpu_set_zfunc", "gpu_set_zfunc() - should be passed a single parameter", false)
INT_SETTER(F_SetZWriteEnable, kRsZWriteEnable, "gpu_set_zwriteenable", nullptr, true)
INT_SETTER(F_SetCullMode, kRsCullMode, "gpu_set_cullmode", "gpu_set_cullmode() - should be passed a single parameter", false)
INT_SETTER(F_SetAlphaTestEnable, kRsAlphaTestEnable, "gpu_set_alphatestenable", nullptr, true)
INT_SETTER(F_SetAlphaTestRef, kRsAlphaRef, "gpu_set_alphatestref", nullptr, false)
INT_SETTER(F_SetAlphaTestFunc, kRsAlphaFunc, "gpu_set_alphatestfunc",
           "gpu_set_alphatestfunc() - should be passed a single parameter", false)
#undef INT_SETTER

void F_SetFog(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    // Takes four values or one four-element array, and the count is checked even when fog is being
    // switched off, so a lone 0 is not accepted.
    SetResult(r, -1);
    const RValue* v = SetterValues(argc, a, 4, false,
                                   "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
                                   "gpu_set_fog() - invalid array (must be 4 values)");
    if (!v) return;
    const int32_t enable = Argument_GetInt32(v, 0);
    RSM::SetRenderState(kRsFogEnable, uint32_t(enable));
    // Switching fog off leaves the stored colour, start and end as they were, so gpu_get_fog still
    // returns the previous ones.
    if (enable == 0) return;
    // The script's colour carries no alpha of its own here; 255 is supplied when it is packed for
    // the state.
    RSM::SetRenderState(kRsFogColour, Colour_PackARGB(uint32_t(Argument_GetInt32(v, 1)), 255));
    // Start and end are float states, so their bit patterns are stored; F_GetFog turns them back
    // with Float.
    RSM::SetRenderState(kRsFogStart, Bits(Argument_GetFloat(v, 2)));
    RSM::SetRenderState(kRsFogEnd, Bits(Argument_GetFloat(v, 3)));
}

// Writes the colour factors, the alpha factors and the separate-alpha switch together. Every
// blend-mode setter goes through here, so alpha factors left by an earlier
// gpu_set_blendmode_ext_sepalpha cannot outlive a later simple mode. F_GetBlendMode relies on
// this, as it compares the two pairs.
void SetBlend(uint32_t src, uint32_t dest, uint32_t srcAlpha, uint32_t destAlpha, uint32_t separate) {
    RSM::SetRenderState(kRsSrcBlend, src);
    RSM::SetRenderState(kRsDestBlend, dest);
    RSM::SetRenderState(kRsSrcBlendAlpha, srcAlpha);
    RSM::SetRenderState(kRsDestBlendAlpha, destAlpha);
    RSM::SetRenderState(kRsSepAlphaEnable, separate);
}

// Turns a mode number into a pair of blend factors, used for colour and alpha alike. Mode 2, for
// example, keeps src 5 and changes dest to 4, and F_GetBlendMode maps the pair (5, 4) back to 2. A
// change to a pair here must be repeated in that function's table.
void F_SetBlendMode(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    SetResult(r, -1);
    if (argc != 1) return Report("gpu_set_blendmode() - should be passed a single parameter");
    // The pair for mode 0. The switch has no case for 0, so any unlisted number, such as 7 or -1,
    // also ends up with (5, 6).
    uint32_t src = 5, dest = 6;
    switch (Argument_GetInt32(a, 0)) {
        case 1: dest = 2; break;
        case 2: dest = 4; break;
        case 3: src = 1, dest = 4; break;
        default: break;
    }
    SetBlend(src, dest, src, dest, 0);
}

void F_SetBlendModeExt(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    SetResult(r, -1);
    // This setter passes atLeast = true, so its array may hold more than two values; the other
    // array-taking setters demand an exact length.
    const RValue* v = SetterValues(argc, a, 2, true, "gpu_set_blendmode_ext() - should be passed two parameters",
                                   "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
    if (!v) return;
    const uint32_t src = uint32_t(Argument_GetInt32(v, 0)), dest = uint32_t(Argument_GetInt32(v, 1));
    // The same two factors serve for alpha and the separate switch is cleared, so this is the
    // plain form of the four-factor setter below.
    SetBlend(src, dest, src, dest, 0);
}

void F_SetBlendModeSepAlpha(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    SetResult(r, -1);
    const RValue* v = SetterValues(argc, a, 4, false, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                                   "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
    if (!v) return;
    // The order is source, destination, source alpha, destination alpha, the same order in which
    // F_GetBlendModeSepAlpha returns them. The final 1 turns separate alpha on.
    SetBlend(uint32_t(Argument_GetInt32(v, 0)), uint32_t(Argument_GetInt32(v, 1)), uint32_t(Argument_GetInt32(v, 2)),
             uint32_t(Argument_GetInt32(v, 3)), 1);
}

void F_SetColourWrite(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    SetResult(r, -1);
    const RValue* v = SetterValues(argc, a, 4, false, "gpu_set_colourwriteenable() - should be passed four parameters",
                                   "gpu_set_colourwriteenable() - invalid array (must be 4 values)");
    if (!v) return;
    // Packs the four flags into one mask with argument i at bit i. The flags (1, 1, 0, 1) give 1 +
    // 2 + 8 = 11, and F_GetColourWrite unpacks 11 into the same four values. Any nonzero argument
    // sets its bit.
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        if (Argument_GetInt32(v, i) != 0) mask |= 1u << i;
    RSM::SetRenderState(kRsColourWriteEnable, mask);
}

// ---- Sampler-state setters ----------------------------------------------------------------------

enum class SamplerValue : uint8_t { Filter, Repeat, Int, Real, Aniso };

// Describes one sampler setting, so that the all-stages form and the _ext form share a single
// description. The kind decides how the script's value is converted and whether it is
// range-checked.
struct SamplerSetter {
    // Used by SetSamplerOnStage for the Int, Real and Aniso kinds. The Filter and Repeat branches
    // name both of their states directly.
    int state;  // the second state of filter and repeat is state + 1
    SamplerValue kind;
    const char* countText;
    const char* extCountText;
};

// Converts the value and writes it to one stage. The callers have already checked the argument
// count, the stage and the aniso range.
void SetSamplerOnStage(const SamplerSetter& s, int stage, const RValue* value) {
    switch (s.kind) {
        case SamplerValue::Filter: {
            // One script flag drives both magnification and minification, so the two states stay
            // equal when set through this path. gpu_set_state can still set them apart.
            const uint32_t v = Argument_GetBool(value, 0) ? 1 : 0;
            RSM::SetSamplerState(stage, kSsMagFilter, v);
            RSM::SetSamplerState(stage, kSsMinFilter, v);
            break;
        }
        case SamplerValue::Repeat: {
            // The sense is inverted: repeat on is stored as 0 and repeat off as 1. SamplerValueOf
            // undoes this with its test for 0.
            const uint32_t v = Argument_GetBool(value, 0) ? 0 : 1;
            RSM::SetSamplerState(stage, kSsAddressU, v);
            RSM::SetSamplerState(stage, kSsAddressV, v);
            break;
        }
        case SamplerValue::Real: RSM::SetSamplerState(stage, s.state, Bits(Argument_GetFloat(value, 0))); break;
        // Handles Int and Aniso, which are stored alike; Aniso differs only in the check made
        // beforehand by AnisoInRange.
        default: RSM::SetSamplerState(stage, s.state, uint32_t(Argument_GetInt32(value, 0))); break;
    }
}

// The aniso range is checked before the stage.
bool AnisoInRange(const SamplerSetter& s, const RValue* value) {
    // Other kinds pass without their value being looked at. For Aniso both ends are allowed, so 1
    // and 16 pass while 0 and 17 print a line to the console and leave the sampler states
    // unchanged. This is a console message, not an error report like the argument-count failures.
    if (s.kind != SamplerValue::Aniso) return true;
    const int32_t v = Argument_GetInt32(value, 0);
    if (v >= 1 && v <= 16) return true;
    OutputConsole->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
    return false;
}

template <const SamplerSetter& S>
void F_SamplerSet(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    SetResult(r, -1);
    if (argc != 1) return Report(S.countText);
    if (!AnisoInRange(S, a)) return;
    // Applies the value to every sampler stage, overwriting anything set earlier for a single
    // stage through the _ext form.
    for (int stage = 0; stage < kSamplerStageCount; ++stage) SetSamplerOnStage(S, stage, a);
}

template <const SamplerSetter& S>
void F_SamplerSetExt(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    SetResult(r, -1);
    if (argc != 2) return Report(S.extCountText);
    // The value is the second argument here, hence a + 1; the first is the stage.
    if (!AnisoInRange(S, a + 1)) return;
    // The unsigned cast lets one comparison reject both ends: stage -1 becomes 4294967295 and
    // fails the test just like a stage that is too high. A stage out of range is ignored without a
    // message.
    const uint32_t stage = uint32_t(Argument_GetInt32(a, 0));
    if (stage < uint32_t(kSamplerStageCount)) SetSamplerOnStage(S, int(stage), a + 1);
}

// These descriptors are passed as reference template arguments, so they must be objects with
// static storage at namespace scope; a local or temporary object would not compile.
constexpr SamplerSetter kFilter = {kSsMagFilter, SamplerValue::Filter, "gpu_set_texfilter() - should be passed a single parameter",
                                   "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"};
constexpr SamplerSetter kRepeat = {kSsAddressU, SamplerValue::Repeat, "gpu_set_texrepeat() - should be passed a single parameter",
                                   "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"};
constexpr SamplerSetter kMipFilter = {kSsMipFilter, SamplerValue::Int, "gpu_set_texmipfilter() - should be passed a single parameter",
                                      "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)"};
// A Real setting is stored as float bits: a bias of -0.5 becomes 0xBF000000. Its getter must
// therefore be of the Real kind too, as kGetMipBias is.
constexpr SamplerSetter kMipBias = {kSsMipBias, SamplerValue::Real, "gpu_set_texmipbias() - should be passed a single parameter",
                                    "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)"};
constexpr SamplerSetter kMinMip = {kSsMinMip, SamplerValue::Real, "gpu_set_texminmip() - should be passed a single parameter",
                                   "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)"};
constexpr SamplerSetter kMaxMip = {kSsMaxMip, SamplerValue::Real, "gpu_set_texmaxmip() - should be passed a single parameter",
                                   "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)"};
// The Aniso kind adds the 1 to 16 check; the state itself is a plain integer, so the matching
// getter uses Unsigned.
constexpr SamplerSetter kMaxAniso = {kSsMaxAniso, SamplerValue::Aniso, "gpu_set_texmaxaniso() - should be passed a single parameter",
                                     "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)"};
constexpr SamplerSetter kMipEnable = {kSsMipEnable, SamplerValue::Int, "gpu_set_texmipenable() - should be passed a single parameter",
                                      "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)"};

// ---- Getters ------------------------------------------------------------------------------------

enum class GetKind : uint8_t { NonZero, Unsigned };

template <int State, GetKind Kind, const char* Text>
void F_GetState(RValue* r, CInstance*, CInstance*, int argc, RValue*) {
    // The default of 0 is set first, so a call with arguments reports and still returns 0. Text is
    // a template parameter because the builtin signature has no room for it.
    SetResult(r, 0);
    if (argc != 0) return Report(Text);
    const uint32_t v = RSM::GetRenderState(State);
    // NonZero reduces the state to 0 or 1, which suits switches that were stored as raw integers.
    // Unsigned returns the whole word; a double holds any 32-bit value exactly.
    SetResult(r, Kind == GetKind::NonZero ? (v != 0 ? 1 : 0) : double(v));
}

// Gives each message a named array. A string literal cannot be a template argument, but an array
// with static storage can, and F_GetState takes its text that way.
#define GETTER_TEXT(id, text) constexpr char id[] = text;
GETTER_TEXT(kGetBlendEnable, "gpu_get_blendenable() - shouldn't take any arguments")
GETTER_TEXT(kGetZTestEnable, "gpu_get_ztestenable() - shouldn't take any arguments")
GETTER_TEXT(kGetZFunc, "gpu_get_zfunc() - shouldn't take any arguments")
GETTER_TEXT(kGetZWriteEnable, "gpu_get_zwriteenable() - shouldn't take any arguments")
GETTER_TEXT(kGetCullMode, "gpu_get_cullmode() - shouldn't take any arguments")
GETTER_TEXT(kGetBlendMode, "gpu_get_blendmode() - shouldn't take any arguments")
GETTER_TEXT(kGetBlendModeExt, "gpu_get_blendmode_ext() - shouldn't take any arguments")
GETTER_TEXT(kGetBlendModeSep, "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments")
GETTER_TEXT(kGetSrc, "gpu_get_blendmode_src() - shouldn't take any arguments")
GETTER_TEXT(kGetDest, "gpu_get_blendmode_dest() - shouldn't take any arguments")
GETTER_TEXT(kGetSrcAlpha, "gpu_get_blendmode_srcalpha() - shouldn't take any arguments")
GETTER_TEXT(kGetDestAlpha, "gpu_get_blendmode_destalpha() - shouldn't take any arguments")
GETTER_TEXT(kGetAlphaTestEnable, "gpu_get_alphatestenable() - shouldn't take any arguments")
GETTER_TEXT(kGetAlphaTestRef, "gpu_get_alphatestref() - shouldn't take any arguments")
GETTER_TEXT(kGetAlphaTestFunc, "gpu_get_alphatestfunc() - shouldn't take any arguments")
GETTER_TEXT(kGetColourWrite, "gpu_get_colourwriteenable() - shouldn't take any arguments")
#undef GETTER_TEXT

void F_GetBlendMode(RValue* r, CInstance*, CInstance*, int argc, RValue*) {
    // The result stays -1 when the current factors match none of the four simple modes, as can
    // happen after gpu_set_blendmode_ext.
    SetResult(r, -1);
    if (argc != 0) return Report(kGetBlendMode);
    const uint32_t src = RSM::GetRenderState(kRsSrcBlend), dest = RSM::GetRenderState(kRsDestBlend);
    // A mode number describes a single pair, so differing alpha factors cannot be expressed by
    // one. The factors are compared, not the separate-alpha switch: setting (5, 6, 5, 6) through
    // the four-factor setter still reads back as mode 0.
    if (src != RSM::GetRenderState(kRsSrcBlendAlpha) || dest != RSM::GetRenderState(kRsDestBlendAlpha)) return;
    struct Mode { uint32_t src, dest; int mode; };
    // The reverse of the switch in F_SetBlendMode. The four pairs are distinct, so the order in
    // which they are tried does not matter.
    for (const Mode& m : {Mode{5, 2, 1}, Mode{5, 4, 2}, Mode{1, 4, 3}, Mode{5, 6, 0}})
        if (m.src == src && m.dest == dest) return SetResult(r, m.mode);
}

void F_GetBlendModeExt(RValue* r, CInstance*, CInstance*, int argc, RValue*) {
    SetResult(r, -1);
    if (argc != 0) return Report(kGetBlendModeExt);
    const double v[2] = {double(RSM::GetRenderState(kRsSrcBlend)), double(RSM::GetRenderState(kRsDestBlend))};
    SetArray(r, 2, v);
}

void F_GetBlendModeSepAlpha(RValue* r, CInstance*, CInstance*, int argc, RValue*) {
    SetResult(r, -1);
    if (argc != 0) return Report(kGetBlendModeSep);
    const double v[4] = {double(RSM::GetRenderState(kRsSrcBlend)), double(RSM::GetRenderState(kRsDestBlend)),
                         double(RSM::GetRenderState(kRsSrcBlendAlpha)), double(RSM::GetRenderState(kRsDestBlendAlpha))};
    SetArray(r, 4, v);
}

void F_GetColourWrite(RValue* r, CInstance*, CInstance*, int argc, RValue*) {
    // The default on a wrong argument count is 0 here, whereas the blend-mode getters use -1.
    SetResult(r, 0);
    if (argc != 0) return Report(kGetColourWrite);
    const uint32_t mask = RSM::GetRenderState(kRsColourWriteEnable);
    // Bit i becomes element i, the reverse of the packing in F_SetColourWrite. A mask of 11 gives
    // 1, 1, 0, 1.
    const double v[4] = {double(mask & 1), double((mask >> 1) & 1), double((mask >> 2) & 1), double((mask >> 3) & 1)};
    SetArray(r, 4, v);
}

// Returns enable, colour, start and end in the order gpu_set_fog takes them. The colour is the
// packed word held in the state. Start and end are read whether or not fog is on, and arguments
// are ignored.
void F_GetFog(RValue* r, CInstance*, CInstance*, int, RValue*) {
    const double v[4] = {RSM::GetRenderState(kRsFogEnable) ? 1.0 : 0.0, double(RSM::GetRenderState(kRsFogColour)),
                         double(Float(RSM::GetRenderState(kRsFogStart))), double(Float(RSM::GetRenderState(kRsFogEnd)))};
    SetArray(r, 4, v);
}

enum class SamplerGet : uint8_t { Filter, Repeat, Unsigned, Real };
// The reading counterpart of SamplerSetter. For filter and repeat the state is the first of the
// pair the setter writes, and the second is not looked at.
struct SamplerGetter {
    int state;
    SamplerGet kind;
    // Returned when the argument count is wrong or the stage is out of range: 0 for the filter and
    // repeat flags, -1 for the other settings.
    double fallback;
    const char* text;     // any argument to the plain form
    const char* extText;  // a count other than 1 to the _ext form
};

// Undoes the conversion made by SetSamplerOnStage. A stored filter value reads as on only when it
// is exactly 1, and repeat only when it is exactly 0, matching the inverted storage. The stage
// must already be in range.
double SamplerValueOf(const SamplerGetter& g, int stage) {
    const uint32_t v = RSM::GetSamplerState(stage, g.state);
    switch (g.kind) {
        case SamplerGet::Filter: return v == 1 ? 1 : 0;
        case SamplerGet::Repeat: return v == 0 ? 1 : 0;
        case SamplerGet::Real: return double(Float(v));
        default: return double(v);
    }
}

template <const SamplerGetter& G>
void F_SamplerGet(RValue* r, CInstance*, CInstance*, int argc, RValue*) {
    SetResult(r, G.fallback);
    if (argc != 0) return Report(G.text);
    // Reads stage 0 as the representative of all stages. That holds after the plain setter, but a
    // value set on stage 3 through the _ext form does not show up here.
    SetResult(r, SamplerValueOf(G, 0));
}

template <const SamplerGetter& G>
void F_SamplerGetExt(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    SetResult(r, G.fallback);
    if (argc != 1) return Report(G.extText);
    const uint32_t stage = uint32_t(Argument_GetInt32(a, 0));
    // A stage out of range leaves the fallback in place without a report. The unsigned comparison
    // covers negative stages too.
    if (stage < uint32_t(kSamplerStageCount)) SetResult(r, SamplerValueOf(G, int(stage)));
}

// Like the setter descriptors, these need static storage because they are reference template
// arguments.
constexpr SamplerGetter kGetFilter = {kSsMagFilter, SamplerGet::Filter, 0, "gpu_get_texfilter() - shouldn't take any arguments",
                                      "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"};
constexpr SamplerGetter kGetRepeat = {kSsAddressU, SamplerGet::Repeat, 0, "gpu_get_texrepeat() - shouldn't take any arguments",
                                      "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"};
constexpr SamplerGetter kGetMipFilter = {kSsMipFilter, SamplerGet::Unsigned, -1, "gpu_get_texmipfilter() - shouldn't take any arguments",
                                         "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index"};
constexpr SamplerGetter kGetMipBias = {kSsMipBias, SamplerGet::Real, -1, "gpu_get_texmipbias() - shouldn't take any parameters",
                                       "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"};
constexpr SamplerGetter kGetMinMip = {kSsMinMip, SamplerGet::Real, -1, "gpu_get_texminmip() - shouldn't take any parameters",
                                      "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"};
constexpr SamplerGetter kGetMaxMip = {kSsMaxMip, SamplerGet::Real, -1, "gpu_get_texmaxmip() - shouldn't take any parameters",
                                      "gpu_get_texmaxmip_ext() - should take stage index"};
constexpr SamplerGetter kGetMaxAniso = {kSsMaxAniso, SamplerGet::Unsigned, -1, "gpu_get_texmaxaniso() - shouldn't take any parameters",
                                        "gpu_get_texmaxaniso_ext() - should take stage index"};
constexpr SamplerGetter kGetMipEnable = {kSsMipEnable, SamplerGet::Unsigned, -1, "gpu_get_texmipenable() - shouldn't take any parameters",
                                         "gpu_get_texmipenable_ext() - should take stage index"};

// ---- State sets and lights ----------------------------------------------------------------------

void F_PushState(RValue*, CInstance*, CInstance*, int, RValue*) { RSM::PushStates(); }
// Push and pop take no arguments and leave r untouched; the saved states are kept by the
// RenderStateManager.
void F_PopState(RValue*, CInstance*, CInstance*, int, RValue*) { RSM::PopStates(); }

// Ties a map key to a state index and says whether the word holds float bits. gpu_get_state and
// gpu_set_state share both tables, so a row added here is written and read by both, and a wrong
// isFloat would garble the value shown to scripts.
struct StateKey {
    const char* key;
    int index;
    bool isFloat;
};
// The order is the order in which gpu_set_state tries them.
constexpr StateKey kRenderStateKeys[] = {
    {"blendenable", 12, false},     {"ztestenable", 1, false},       {"zfunc", 9, false},
    {"zwriteenable", 4, false},     {"fogenable", 13, false},        {"fogcolor", 15, false},
    {"fogstart", 17, true},         {"fogend", 18, true},            {"cullmode", 8, false},
    {"srcblend", 6, false},         {"destblend", 7, false},         {"srcblendalpha", 34, false},
    {"destblendalpha", 35, false},  {"sepalphaenable", 33, false},   {"colorwriteenable", 24, false},
    {"alphatestenable", 5, false},  {"alphatestref", 10, false},     {"alphatestfunc", 11, false},
};
// These keys are prefixes: the stage number is appended, giving names like magfilter0 to
// magfilter7. No key is the start of another, and new ones must keep to that, since
// ApplyStateEntry stops at the first prefix that matches.
constexpr StateKey kSamplerStateKeys[] = {
    {"magfilter", 0, false}, {"minfilter", 1, false}, {"mipfilter", 4, false}, {"addressu", 2, false},
    {"addressv", 3, false},  {"mipmip", 5, true},     {"maxmip", 6, true},     {"mipbias", 7, true},
    {"maxaniso", 8, false},  {"mipenable", 9, false},
};

// Makes a state readable in the map: the bits 0x3F800000 appear as 1.0 when isFloat is set and as
// 1065353216 when it is not.
double StateValue(uint32_t bits, bool isFloat) { return isFloat ? double(Float(bits)) : double(bits); }
// The inverse of StateValue, so a map from gpu_get_state can be passed back to gpu_set_state.
// Reals are narrowed to float before their bits are taken.
uint32_t StateBits(RValue* value, bool isFloat) {
    return isFloat ? Bits(float(RValue_ToReal(value))) : uint32_t(RValue_ToInt32(value));
}

// Snapshots the current states into a new map and returns its id. It shares its name with the
// getter template above; in the builtin table the bare name picks this function, since the
// template's parameters cannot be deduced.
void F_GetState(RValue* r, CInstance*, CInstance*, int, RValue*) {
    // Held until the function returns, so the map is created, looked up and filled under one lock.
    MutexGuard guard(DsMutex());
    const int32_t id = DsMap_CreateFromPairs(nullptr, 0);
    CDS_Map* map = DsMap_Get(id);
    for (const StateKey& k : kRenderStateKeys)
        map->AddPair(k.key, StateValue(RSM::GetRenderState(k.index), k.isFloat), nullptr);
    // The longest sampler key has 9 characters, so with one stage digit and the terminator 11
    // bytes are used.
    char key[32];
    for (const StateKey& k : kSamplerStateKeys) {
        // Ten keys over 8 stages give 80 entries, on top of the 18 render states. The same limit
        // of 8 is tested in ApplyStateEntry, and the two must agree.
        for (int stage = 0; stage < 8; ++stage) {
            std::snprintf(key, sizeof key, "%s%d", k.key, stage);
            map->AddPair(key, StateValue(RSM::GetSamplerState(stage, k.index), k.isFloat), nullptr);
        }
    }
    SetResult(r, id);
}

// Applies one map entry. Keys that are not strings and names found in neither table are skipped
// silently, so a map may hold other data as well.
void ApplyStateEntry(DsMapEntry* e) {
    if (e->key.Kind() != kKindString) return;
    const char* key = RValue_StringText(&e->key);
    for (const StateKey& k : kRenderStateKeys) {
        // Render-state names must match in full, and they are tried before the sampler prefixes.
        if (std::strcmp(key, k.key) == 0) return RSM::SetRenderState(k.index, StateBits(&e->value, k.isFloat));
    }
    for (const StateKey& k : kSamplerStateKeys) {
        const size_t length = std::strlen(k.key);
        if (std::strncmp(key, k.key, length) != 0) continue;
        // Reads the digits after the prefix: magfilter3 leaves "3" and gives stage 3. atoi returns
        // 0 when no digits follow, so a bare magfilter addresses stage 0.
        const int stage = std::atoi(key + length);
        if (stage >= 0 && stage < 8) RSM::SetSamplerState(stage, k.index, StateBits(&e->value, k.isFloat));
        // A matching prefix ends the search even if the stage was rejected, as with magfilter9.
        return;
    }
}

void F_SetState(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    SetResult(r, -1);
    if (argc != 1) return Report("gpu_set_state() - wrong number of arguments - should take ds_map");
    // Taken before the lookup and held through the loop, so other code that honours this mutex
    // cannot delete or change the map while it is being walked.
    MutexGuard guard(DsMutex());
    CDS_Map* map = DsMap_Get(RValue_ToInt32(&a[0]));
    if (!map) return Report("gpu_set_state() - ds_map index is invalid");
    // The walk goes from key to key, so the current entry must still be in the map when FindNext
    // is called. States whose keys are absent keep their current values, which lets a script pass
    // a partial map.
    for (DsMapEntry* e = map->FindFirst(); e; e = map->FindNext(&e->key)) ApplyStateEntry(e);
}

void F_LightGetAmbient(RValue* r, CInstance*, CInstance*, int, RValue*) { SetResult(r, double(Lights.ambient)); }

// Returns one light as seven numbers: enabled, type, four vector components and the packed colour.
// Both error paths return before r is written.
void F_LightGet(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    if (argc != 1) return Report("draw_light_get() - wrong number of arguments - should take light index");
    const uint32_t i = uint32_t(Argument_GetInt32(a, 0));
    // The unsigned comparison rejects negative indices together with those that are too high,
    // before any array is indexed.
    if (i >= uint32_t(kLightCount)) return Report("draw_light_get() - light index out of range");
    // Type 0 reports its direction; any other type reports posRange. Both are read as four floats,
    // so the result has the same layout for either, and a script must look at the type to
    // interpret them.
    const float* vector = Lights.type[i] == 0 ? Lights.direction[i] : Lights.posRange[i];
    const float* c = Lights.colour[i];
    // Scales each channel from 0..1 to 0..255, dropping the fraction, with channel 0 in the lowest
    // byte. The channels (1, 0.5, 0, 1) become 255, 127, 0 and 255, packed as 0xFF007FFF.
    const uint32_t colour = uint32_t(c[0] * 255) | uint32_t(c[1] * 255) << 8 | uint32_t(c[2] * 255) << 16 |
                            uint32_t(c[3] * 255) << 24;
    const double v[7] = {Lights.enabled[i], double(Lights.type[i]), vector[0], vector[1], vector[2], vector[3],
                         double(colour)};
    SetArray(r, 7, v);
}

void F_GetLighting(RValue* r, CInstance*, CInstance*, int, RValue*) { SetResult(r, Lights.lighting ? 1 : 0); }

// Rows with -1 as their count belong to the setters that take either separate values or one array,
// and those check the count themselves. Several names share one function, such as the color and
// colour spellings, so an error message may show a different spelling from the one the script
// called.
constexpr BuiltinRow kGpuBuiltins[] = {
    {"gpu_set_blendenable", F_SetBlendEnable, 1, 1, When::Always},
    {"gpu_set_ztestenable", F_SetZTestEnable, 1, 1, When::Always},
    {"gpu_set_zfunc", F_SetZFunc, 1, 1, When::Always},
    {"gpu_set_zwriteenable", F_SetZWriteEnable, 1, 1, When::Always},
    {"gpu_set_fog", F_SetFog, -1, 1, When::Always},
    {"gpu_set_cullmode", F_SetCullMode, 1, 1, When::Always},
    {"gpu_set_blendmode", F_SetBlendMode, 1, 1, When::Always},
    {"gpu_set_blendmode_ext", F_SetBlendModeExt, -1, 1, When::Always},
    {"gpu_set_blendmode_ext_sepalpha", F_SetBlendModeSepAlpha, -1, 1, When::Always},
    {"gpu_set_colorwriteenable", F_SetColourWrite, -1, 1, When::Always},
    {"gpu_set_colourwriteenable", F_SetColourWrite, -1, 1, When::Always},
    {"gpu_set_alphatestenable", F_SetAlphaTestEnable, 1, 1, When::Always},
    {"gpu_set_alphatestref", F_SetAlphaTestRef, 1, 1, When::Always},
    {"gpu_set_alphatestfunc", F_SetAlphaTestFunc, 1, 1, When::Always},
    {"gpu_set_texfilter", F_SamplerSet<kFilter>, 1, 1, When::Always},
    {"gpu_set_texfilter_ext", F_SamplerSetExt<kFilter>, 2, 1, When::Always},
    {"gpu_set_texrepeat", F_SamplerSet<kRepeat>, 1, 1, When::Always},
    {"gpu_set_texrepeat_ext", F_SamplerSetExt<kRepeat>, 2, 1, When::Always},
    {"gpu_set_tex_filter", F_SamplerSet<kFilter>, 1, 1, When::Always},
    {"gpu_set_tex_filter_ext", F_SamplerSetExt<kFilter>, 2, 1, When::Always},
    {"gpu_set_tex_repeat", F_SamplerSet<kRepeat>, 1, 1, When::Always},
    {"gpu_set_tex_repeat_ext", F_SamplerSetExt<kRepeat>, 2, 1, When::Always},
    {"gpu_set_tex_mip_filter", F_SamplerSet<kMipFilter>, 1, 1, When::Always},
    {"gpu_set_tex_mip_filter_ext", F_SamplerSetExt<kMipFilter>, 2, 1, When::Always},
    {"gpu_set_tex_mip_bias", F_SamplerSet<kMipBias>, 1, 1, When::Always},
    {"gpu_set_tex_mip_bias_ext", F_SamplerSetExt<kMipBias>, 2, 1, When::Always},
    {"gpu_set_tex_min_mip", F_SamplerSet<kMinMip>, 1, 1, When::Always},
    {"gpu_set_tex_min_mip_ext", F_SamplerSetExt<kMinMip>, 2, 1, When::Always},
    {"gpu_set_tex_max_mip", F_SamplerSet<kMaxMip>, 1, 1, When::Always},
    {"gpu_set_tex_max_mip_ext", F_SamplerSetExt<kMaxMip>, 2, 1, When::Always},
    {"gpu_set_tex_max_aniso", F_SamplerSet<kMaxAniso>, 1, 1, When::Always},
    {"gpu_set_tex_max_aniso_ext", F_SamplerSetExt<kMaxAniso>, 2, 1, When::Always},
    {"gpu_set_tex_mip_enable", F_SamplerSet<kMipEnable>, 1, 1, When::Always},
    {"gpu_set_tex_mip_enable_ext", F_SamplerSetExt<kMipEnable>, 2, 1, When::Always},
    {"gpu_get_blendenable", F_GetState<kRsBlendEnable, GetKind::NonZero, kGetBlendEnable>, 0, 1, When::Always},
    {"gpu_get_ztestenable", F_GetState<kRsZTestEnable, GetKind::NonZero, kGetZTestEnable>, 0, 1, When::Always},
    {"gpu_get_zfunc", F_GetState<kRsZFunc, GetKind::Unsigned, kGetZFunc>, 0, 1, When::Always},
    {"gpu_get_zwriteenable", F_GetState<kRsZWriteEnable, GetKind::NonZero, kGetZWriteEnable>, 0, 1, When::Always},
    {"gpu_get_fog", F_GetFog, 0, 1, When::Always},
    {"gpu_get_cullmode", F_GetState<kRsCullMode, GetKind::Unsigned, kGetCullMode>, 0, 1, When::Always},
    {"gpu_get_blendmode", F_GetBlendMode, 0, 1, When::Always},
    {"gpu_get_blendmode_ext", F_GetBlendModeExt, 0, 1, When::Always},
    {"gpu_get_blendmode_ext_sepalpha", F_GetBlendModeSepAlpha, 0, 1, When::Always},
    {"gpu_get_blendmode_src", F_GetState<kRsSrcBlend, GetKind::Unsigned, kGetSrc>, 0, 1, When::Always},
    {"gpu_get_blendmode_dest", F_GetState<kRsDestBlend, GetKind::Unsigned, kGetDest>, 0, 1, When::Always},
    {"gpu_get_blendmode_srcalpha", F_GetState<kRsSrcBlendAlpha, GetKind::Unsigned, kGetSrcAlpha>, 0, 1, When::Always},
    {"gpu_get_blendmode_destalpha", F_GetState<kRsDestBlendAlpha, GetKind::Unsigned, kGetDestAlpha>, 0, 1, When::Always},
    {"gpu_get_colorwriteenable", F_GetColourWrite, 0, 1, When::Always},
    {"gpu_get_colourwriteenable", F_GetColourWrite, 0, 1, When::Always},
    {"gpu_get_alphatestenable", F_GetState<kRsAlphaTestEnable, GetKind::NonZero, kGetAlphaTestEnable>, 0, 1, When::Always},
    {"gpu_get_alphatestref", F_GetState<kRsAlphaRef, GetKind::Unsigned, kGetAlphaTestRef>, 0, 1, When::Always},
    {"gpu_get_alphatestfunc", F_GetState<kRsAlphaFunc, GetKind::Unsigned, kGetAlphaTestFunc>, 0, 1, When::Always},
    {"gpu_get_texfilter", F_SamplerGet<kGetFilter>, 0, 1, When::Always},
    {"gpu_get_texfilter_ext", F_SamplerGetExt<kGetFilter>, 1, 1, When::Always},
    {"gpu_get_texrepeat", F_SamplerGet<kGetRepeat>, 0, 1, When::Always},
    {"gpu_get_texrepeat_ext", F_SamplerGetExt<kGetRepeat>, 1, 1, When::Always},
    {"gpu_get_tex_filter", F_SamplerGet<kGetFilter>, 0, 1, When::Always},
    {"gpu_get_tex_filter_ext", F_SamplerGetExt<kGetFilter>, 1, 1, When::Always},
    {"gpu_get_tex_repeat", F_SamplerGet<kGetRepeat>, 0, 1, When::Always},
    {"gpu_get_tex_repeat_ext", F_SamplerGetExt<kGetRepeat>, 1, 1, When::Always},
    {"gpu_get_tex_mip_filter", F_SamplerGet<kGetMipFilter>, 0, 1, When::Always},
    {"gpu_get_tex_mip_filter_ext", F_SamplerGetExt<kGetMipFilter>, 1, 1, When::Always},
    {"gpu_get_tex_mip_bias", F_SamplerGet<kGetMipBias>, 0, 1, When::Always},
    {"gpu_get_tex_mip_bias_ext", F_SamplerGetExt<kGetMipBias>, 1, 1, When::Always},
    {"gpu_get_tex_min_mip", F_SamplerGet<kGetMinMip>, 0, 1, When::Always},
    {"gpu_get_tex_min_mip_ext", F_SamplerGetExt<kGetMinMip>, 1, 1, When::Always},
    {"gpu_get_tex_max_mip", F_SamplerGet<kGetMaxMip>, 0, 1, When::Always},
    {"gpu_get_tex_max_mip_ext", F_SamplerGetExt<kGetMaxMip>, 1, 1, When::Always},
    {"gpu_get_tex_max_aniso", F_SamplerGet<kGetMaxAniso>, 0, 1, When::Always},
    {"gpu_get_tex_max_aniso_ext", F_SamplerGetExt<kGetMaxAniso>, 1, 1, When::Always},
    {"gpu_get_tex_mip_enable", F_SamplerGet<kGetMipEnable>, 0, 1, When::Always},
    {"gpu_get_tex_mip_enable_ext", F_SamplerGetExt<kGetMipEnable>, 1, 1, When::Always},
    {"gpu_push_state", F_PushState, 0, 1, When::Always},
    {"gpu_pop_state", F_PopState, 0, 1, When::Always},
    {"gpu_get_state", F_GetState, 0, 1, When::Always},
    {"gpu_set_state", F_SetState, 1, 1, When::Always},
};

// Kept apart from the gpu table so that the light read-back functions can be registered on their
// own.
constexpr BuiltinRow kLightReadBuiltins[] = {
    {"draw_light_get_ambient", F_LightGetAmbient, 0, 1, When::Always},
    {"draw_light_get", F_LightGet, 1, 1, When::Always},
    {"draw_get_lighting", F_GetLighting, 0, 1, When::Always},
};

}  // namespace

void GpuState_RegisterBuiltins() { Builtin_RegisterTable(kGpuBuiltins); }
void GpuState_RegisterLightReadBuiltins() { Builtin_RegisterTable(kLightReadBuiltins); }
