// sound/mixer/alu_params.cpp: a source's channel gains: the listener frame, distance attenuation,
// cone, gain limits and the panning table; and its Doppler pitch factor.
#include <cmath>

#include "sound/mixer/alu.h"

namespace {

// Turns a source's position, orientation and settings into one gain per speaker plus a Doppler
// result, written to the caller's array. CalcSourceParams drives it all: it brings the vectors
// into the listener's frame, multiplies distance attenuation by cone gain, applies the limits,
// then spreads the result using the row that PanningPosition selects. Nothing is kept between
// calls, and the source, context and device are only read. The device's panning table must be
// filled beforehand by aluInitPanning.
struct Vec3 {
    float x, y, z;
};
Vec3 Load(const float v[3]) { return {v[0], v[1], v[2]}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(Vec3 v) { return std::sqrt(Dot(v, v)); }
// A vector of length 0 is left as it is.
Vec3 Normalise(Vec3 v) {
    const float length = Length(v);
    if (length == 0.0f) return v;
    return {v.x / length, v.y / length, v.z / length};
}
// Into the listener's frame: x right, y up, z behind.
Vec3 ToListener(Vec3 v, Vec3 right, Vec3 up, Vec3 at) { return {Dot(v, right), Dot(v, up), -Dot(v, at)}; }

struct Distances {
    float r, ref, max, roll;
};
// With max below ref this would return max, so the clamped models test for that first and return
// 1.
float Clamped(const Distances& d) { return std::fmin(std::fmax(d.r, d.ref), d.max); }

// With ref 1, roll 1 and r 4 the gain is 1 / 4. Inside ref a steep roll can push the denominator
// to 0 or below (ref 1, roll 3, r 0.5 gives -0.5), which yields full gain instead.
float InverseAt(float r, const Distances& d) {
    const float denominator = (r - d.ref) * d.roll + d.ref;
    return d.ref > 0.0f && denominator > 0.0f ? d.ref / denominator : 1.0f;
}
// With ref 1, max 11, roll 1 and r 6 the gain is 1 - 5 / 10 = 0.5. A roll above 1 can make it
// negative; the minGain limit in CalcSourceParams comes later.
float LinearAt(float r, const Distances& d) {
    if (d.ref == d.max) return 1.0f;
    return 1.0f - (r - d.ref) * d.roll / (d.max - d.ref);
}
// The guards avoid dividing by a zero ref and raising 0 to a negative power, which would be
// infinite.
float ExponentAt(float r, const Distances& d) {
    return r > 0.0f && d.ref > 0.0f ? std::pow(r / d.ref, -d.roll) : 1.0f;
}

float NoAttenuation(const Distances&) { return 1.0f; }
float Inverse(const Distances& d) { return InverseAt(d.r, d); }
float InverseClamped(const Distances& d) { return d.max < d.ref ? 1.0f : InverseAt(Clamped(d), d); }
// Only the far end is capped, so a source nearer than ref can exceed 1 until maxGain limits it.
float Linear(const Distances& d) { return LinearAt(std::fmin(d.r, d.max), d); }
float LinearClamped(const Distances& d) { return d.max < d.ref ? 1.0f : LinearAt(Clamped(d), d); }
float Exponent(const Distances& d) { return ExponentAt(d.r, d); }
float ExponentClamped(const Distances& d) { return d.max < d.ref ? 1.0f : ExponentAt(Clamped(d), d); }

// By distance model value − 0xD000; model 0 and any other value attenuate nothing.
constexpr float (*kAttenuation[])(const Distances&) = {
    NoAttenuation, Inverse, InverseClamped, Linear, LinearClamped, Exponent, ExponentClamped,
};

float Attenuation(ALenum model, const Distances& d) {
    // Unsigned subtraction wraps values below 0xD000 to huge indices, so one upper bound check
    // rejects both sides. The table's order must match the model values: 0xD002 picks
    // InverseClamped.
    const uint32_t index = uint32_t(model) - 0xD000u;
    if (index == 0 || index >= std::size(kAttenuation)) return 1.0f;
    return kAttenuation[index](d);
}

float ConeGain(const ALsource_struct* source, Vec3 direction, Vec3 toListener) {
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos returns
    // NaN.
    const float cosine = std::fmax(-1.0f, std::fmin(1.0f, Dot(direction, toListener)));
    const float angle = std::acos(cosine) * float(180.0 / M_PI);
    const float inner = source->coneInnerAngle, outer = source->coneOuterAngle;
    if (angle > outer) return source->coneOuterGain;
    if (angle >= inner && outer > inner) {
        // With inner 60, outer 120 and outer gain 0.2, an angle of 90 gives 1 - 0.8 × 30 / 60 =
        // 0.6.
        return 1.0f + (source->coneOuterGain - 1.0f) * (angle - inner) / (outer - inner);
    }
    return 1.0f;
}

// The panning table's position for a direction in the listener's frame.
int32_t PanningPosition(float x, float z) {
    // Position 0 is straight ahead and also serves a source with no horizontal offset. For x = -1,
    // z = 1 the share 0.5 gives 64, then 256 - 64 = 192, then 512 - 192 = 320: behind and to the
    // left.
    int32_t position = 0;
    const float sum = std::fabs(x) + std::fabs(z);
    if (sum > 0.0f) {
        const float share = std::fabs(x) / sum;
        // Infinite coordinates make the share NaN, which fails this test and so never reaches the
        // integer conversion.
        if (share >= 0.0f && share <= 1.0f) position = int32_t(128.0f * share + 0.5f);
    }
    if (z > 0.0f) position = 256 - position;  // behind
    if (x < 0.0f) position = 512 - position;  // left
    // A direction barely left of straight ahead rounds to 0 and becomes 512; the mask wraps it
    // back to 0.
    return position & (kPanningPositions - 1);
}

// The Doppler shift of the source's pitch from the velocities along the source-to-listener line.
float DopplerPitch(const ALsource_struct* source, const ALCcontext_struct* context, Vec3 velocity,
                   Vec3 listenerVelocity, Vec3 toListener) {
    const float factor = source->dopplerFactor * context->dopplerFactor;
    if (factor == 0.0f) return source->pitch;
    const float sound = context->speedOfSound * context->dopplerVelocity;
    const float limit = sound / factor;
    // With a positive factor, a speed at or beyond the limit is pulled to 1 below it, so the
    // divisor below stays above 0 instead of reaching 0 or changing sign.
    auto clamp = [limit](float v) { return v >= limit ? limit - 1.0f : (v <= -limit ? 1.0f - limit : v); };
    const float vs = clamp(Dot(velocity, toListener));
    const float vl = clamp(Dot(listenerVelocity, toListener));
    // Positive speeds point from source to listener. With sound 340, factor 1, a source
    // approaching at 34 and a still listener, pitch rises by 340 / 306, about 1.11.
    return source->pitch * (sound - factor * vl) / (sound - factor * vs);
}

}  // namespace

void CalcSourceParams(const ALsource_struct* source, const ALCcontext_struct* context,
                      const ALCdevice_struct* device, float gain, float out[10]) {
    Vec3 position = Load(source->position);
    Vec3 velocity = Load(source->velocity);
    Vec3 direction = Load(source->direction);
    Vec3 listenerVelocity = Load(context->listenerVelocity);
    if (!source->relative) {
        const Vec3 at = Normalise(Load(context->listenerAt));
        const Vec3 up = Normalise(Load(context->listenerUp));
        const Vec3 right = Normalise(Cross(at, up));
        const Vec3 listener = Load(context->listenerPosition);
        // Only the position is taken relative to the listener's place; velocities and direction
        // are just rotated.
        position = ToListener({position.x - listener.x, position.y - listener.y, position.z - listener.z}, right, up, at);
        velocity = ToListener(velocity, right, up, at);
        direction = ToListener(direction, right, up, at);
        listenerVelocity = ToListener(listenerVelocity, right, up, at);
    } else {
        listenerVelocity = {0.0f, 0.0f, 0.0f};
    }
    const Vec3 toListener = Normalise({-position.x, -position.y, -position.z});
    direction = Normalise(direction);
    const Distances distances{Length(position), source->referenceDistance, source->maxDistance, source->rolloffFactor};

    const float attenuation = Attenuation(source->distanceModel, distances);
    float g = ConeGain(source, direction, toListener) * (attenuation * gain);
    g = std::fmin(g, source->maxGain);
    // The minimum is applied last, so it wins if it exceeds the maximum. Listener gain comes after
    // both limits and can carry the result outside them.
    g = std::fmax(g, source->minGain) * context->listenerGain;

    for (int32_t i = 0; i < kMaxSpeakers; ++i) out[i] = 0.0f;
    if (source->unspatialised) {
        for (int32_t i = 0; i < device->numChan; ++i) out[i] = g;
        out[9] = 1.0f;
        return;
    }
    // Panning: the direction picks the table position; nearness to the listener blends towards an
    // equal share on every speaker.
    const float length = std::fmax(distances.r, distances.ref);
    const float x = length > 0.0f ? position.x / length : position.x;
    const float z = length > 0.0f ? position.z / length : position.z;
    const float* table = device->panning[PanningPosition(x, z)];
    // The weight falls below 1 inside the reference distance or when the source is above or below.
    // At half that distance, directly right in default stereo, it is 0.5 and ambient is 0.5 / √2,
    // giving about 0.854 right and 0.354 left before g.
    const float weight = std::sqrt(x * x + z * z);
    const float ambient = (1.0f - weight) / std::sqrt(float(device->numChan));
    for (int32_t i = 0; i < device->numChan; ++i) out[i] = (table[device->speakers[i]] * weight + ambient) * g;
    out[9] = DopplerPitch(source, context, velocity, listenerVelocity, toListener);
}
