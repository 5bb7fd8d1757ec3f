// tests/sound/alu_params_test.cpp: a source's channel gains against values computed by hand:
// panning, distance models, cone, gain limits, the listener frame; the panning table and speaker
// layouts; the Doppler pitch factor.
#include <cmath>

#include "sound/mixer/alu.h"
#include "tests/sound/mixer_fixture.h"

namespace {

// The gain of each of two speakers that share a sound equally at constant power: the squares of
// both add up to 1.
constexpr float kHalfRoot2 = 0.70710678f;

// The cases below fill this by position and leave off the tail, so the order of the fields matters
// and a new one belongs at the end. The defaults give a source that is unattenuated up to distance
// 1.
struct Placement {
    float x, y, z;
    ALenum model = AL_INVERSE_DISTANCE_CLAMPED;
    float reference = 1.0f, maximum = FLT_MAX, rolloff = 1.0f;
    bool relative = false;
};

class AluParams : public MixerTest {
protected:
    // Left and right gains of a source placed so, at gain 1.
    std::pair<float, float> Gains(const Placement& p) {
        // A new source per call keeps one case's settings from leaking into the next. The
        // listener, in contrast, belongs to the context and keeps what an earlier case set.
        const ALuint s = NewSource();
        alSource3f(s, AL_POSITION, p.x, p.y, p.z);
        alSourcei(s, AL_DISTANCE_MODEL, p.model);
        alSourcef(s, AL_REFERENCE_DISTANCE, p.reference);
        alSourcef(s, AL_MAX_DISTANCE, p.maximum);
        alSourcef(s, AL_ROLLOFF_FACTOR, p.rolloff);
        alSourcei(s, AL_SOURCE_RELATIVE, p.relative);
        // Slots 0 to 8 receive channel gains and slot 9 the pitch factor, so the array must hold
        // ten floats even for a stereo device.
        float out[10];
        CalcSourceParams(Source(s), context, device, 1.0f, out);
        for (int i = 2; i < 9; ++i) EXPECT_EQ(out[i], 0.0f) << "a stereo device uses two channels";
        return {out[0], out[1]};
    }
    void SetListener(std::array<float, 3> position, std::array<float, 6> orientation) {
        alListener3f(AL_POSITION, position[0], position[1], position[2]);
        alListenerfv(AL_ORIENTATION, orientation.data());
    }
};

TEST_F(AluParams, PanningAndDistanceGiveTheseGains) {
    struct Case {
        const char* name;
        Placement p;
        float left, right;
    };
    // At half the reference distance, a source on the right gives the right speaker 0.5 × 1 + 0.5
    // × 0.7071 = 0.8536 and the left 0.5 × 0 + 0.5 × 0.7071 = 0.3536. Blending towards an equal
    // share keeps a source from jumping between speakers as it passes through the listener.
    const float near = (0.5f + kHalfRoot2 / 2.0f);  // half directional, half shared on two speakers
    // The odd rows guard the limits of the formulas. Unclamped inverse at 0.5 gives 1 / (1 + (0.5
    // - 1)) = 2, which the maximum gain holds at 1. Linear with equal reference and maximum would
    // divide by zero and must give 1. Linear at 5 between 1 and 10 loses 4/9 of the gain.
    const Case kCases[] = {
        {"at the listener: shared equally", {0, 0, 0}, kHalfRoot2, kHalfRoot2},
        {"right", {1, 0, 0}, 0.0f, 1.0f},
        {"left", {-1, 0, 0}, 1.0f, 0.0f},
        {"ahead", {0, 0, -1}, kHalfRoot2, kHalfRoot2},
        {"behind", {0, 0, 1}, kHalfRoot2, kHalfRoot2},
        {"up only: no direction in the plane", {0, 1, 0}, kHalfRoot2, kHalfRoot2},
        {"right, inside the reference distance", {0.5f, 0, 0}, kHalfRoot2 / 2.0f, near},
        {"inverse clamped at 2", {2, 0, 0}, 0.0f, 0.5f},
        {"inverse at half the reference: held at the maximum gain", {0.5f, 0, 0, AL_INVERSE_DISTANCE}, kHalfRoot2 / 2.0f, near},
        {"inverse clamped with max below ref", {5, 0, 0, AL_INVERSE_DISTANCE_CLAMPED, 1, 0.5f}, 0.0f, 1.0f},
        {"linear at 5 of 10", {5, 0, 0, AL_LINEAR_DISTANCE, 1, 10}, 0.0f, 1.0f - 4.0f / 9.0f},
        {"linear past the maximum, rolloff 2: negative, held at 0", {20, 0, 0, AL_LINEAR_DISTANCE, 1, 10, 2}, 0.0f, 0.0f},
        {"linear with ref = max", {20, 0, 0, AL_LINEAR_DISTANCE, 3, 3}, 0.0f, 1.0f},
        {"linear clamped inside ref", {0.5f, 0, 0, AL_LINEAR_DISTANCE_CLAMPED, 1, 10}, kHalfRoot2 / 2.0f, near},
        {"exponent at 4", {4, 0, 0, AL_EXPONENT_DISTANCE}, 0.0f, 0.25f},
        {"exponent clamped at max 2", {4, 0, 0, AL_EXPONENT_DISTANCE_CLAMPED, 1, 2}, 0.0f, 0.5f},
        {"no attenuation", {10, 0, 0, 0}, 0.0f, 1.0f},
        {"an unknown model attenuates nothing", {10, 0, 0, 0x1234}, 0.0f, 1.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto [left, right] = Gains(c.p);
        EXPECT_NEAR(left, c.left, 1e-6);
        EXPECT_NEAR(right, c.right, 1e-6);
    }
}

TEST_F(AluParams, PositionsAreTakenInTheListenersFrame) {
    struct Case {
        const char* name;
        std::array<float, 3> listener;
        std::array<float, 6> orientation;  // at, then up
        Placement p;
        float left, right;
    };
    const std::array<float, 6> ahead = {0, 0, -1, 0, 1, 0};
    // The listener's right is the cross product of at and up: facing +x with +y up it is +z. When
    // at and up are parallel that product is zero, so no sideways part is left and the result must
    // be the centre, not a division by a zero length.
    const Case kCases[] = {
        {"listener moved", {1, 0, 0}, ahead, {2, 0, 0}, 0.0f, 1.0f},
        {"relative sources ignore the listener", {5, 0, 0}, ahead, {1, 0, 0, AL_INVERSE_DISTANCE_CLAMPED, 1, FLT_MAX, 1, true}, 0.0f, 1.0f},
        {"listener facing +x hears +z on the right", {0, 0, 0}, {1, 0, 0, 0, 1, 0}, {0, 0, 1}, 0.0f, 1.0f},
        {"at and up parallel: everything pans to the centre", {0, 0, 0}, {0, 1, 0, 0, 1, 0}, {1, 0, 0}, kHalfRoot2, kHalfRoot2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // This has to come before Gains, which reads the listener as it stands. Position and
        // orientation are both set each time because they outlast the case.
        SetListener(c.listener, c.orientation);
        const auto [left, right] = Gains(c.p);
        EXPECT_NEAR(left, c.left, 1e-6);
        EXPECT_NEAR(right, c.right, 1e-6);
    }
}

TEST_F(AluParams, ConeAndGainLimitsScaleTheGain) {
    struct Case {
        const char* name;
        float direction[3];
        float minGain, maxGain, listenerGain;
        float gain;  // of each channel: the source is 2 ahead (attenuation 0.5)
    };
    // The cone angles are measured from the source's axis, so 90 degrees lies midway between 60
    // and 120 and gives 1 + 0.5 × (0.25 - 1) = 0.625. The cap row fixes the order: 0.5 is capped
    // to 0.25 and then doubled to 0.5, while applying the listener gain first would end at 0.25.
    // In the last row 0.5 × 0.25 = 0.125 is raised to 0.5.
    const Case kCases[] = {
        {"facing the listener", {0, 0, 1}, 0, 1, 1, kHalfRoot2 * 0.5f},
        {"no direction counts as 90 degrees", {0, 0, 0}, 0, 1, 1, kHalfRoot2 * 0.5f * 0.625f},
        {"sideways: halfway from inner 60 to outer 120", {1, 0, 0}, 0, 1, 1, kHalfRoot2 * 0.5f * 0.625f},
        {"away: outside the cone", {0, 0, -1}, 0, 1, 1, kHalfRoot2 * 0.5f * 0.25f},
        {"the maximum gain caps before the listener gain", {0, 0, 1}, 0, 0.25f, 2, kHalfRoot2 * 0.5f},
        {"the minimum gain raises", {0, 0, -1}, 0.5f, 1, 1, kHalfRoot2 * 0.5f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ALuint s = NewSource();
        alSource3f(s, AL_POSITION, 0, 0, -2);
        alSource3f(s, AL_DIRECTION, c.direction[0], c.direction[1], c.direction[2]);
        alSourcef(s, AL_CONE_INNER_ANGLE, 60);
        alSourcef(s, AL_CONE_OUTER_ANGLE, 120);
        alSourcef(s, AL_CONE_OUTER_GAIN, 0.25f);
        alSourcef(s, AL_MIN_GAIN, c.minGain);
        alSourcef(s, AL_MAX_GAIN, c.maxGain);
        // The listener gain is set in every case, or the 2 of one row would carry over to the
        // next.
        alListenerf(AL_GAIN, c.listenerGain);
        float out[10];
        CalcSourceParams(Source(s), context, device, 1.0f, out);
        EXPECT_NEAR(out[0], c.gain, 1e-6);
        EXPECT_NEAR(out[1], c.gain, 1e-6);
    }
}

// The source stands far to the right, yet both channels get the same gain: the flag turns off
// panning but not the distance attenuation, here 1/5. The 0.5 passed to the call scales the
// result.
TEST_F(AluParams, UnspatialisedSourcesGiveEveryChannelTheGain) {
    const ALuint s = NewSource();
    alSource3f(s, AL_POSITION, 5, 0, 0);
    alSourcei(s, AL_UNSPATIALISED, 1);
    float out[10];
    CalcSourceParams(Source(s), context, device, 0.5f, out);
    EXPECT_FLOAT_EQ(out[0], 0.1f);  // 0.5 × 1 / ((5 − 1) + 1)
    EXPECT_FLOAT_EQ(out[1], 0.1f);
    EXPECT_EQ(out[9], 1.0f);
}

TEST_F(AluParams, TheDopplerFactorFollowsTheVelocitiesAlongTheLine) {
    const ALuint s = NewSource();
    alSource3f(s, AL_POSITION, 0, 0, -10);
    alSourcef(s, AL_PITCH, 1.5f);
    float out[10];
    CalcSourceParams(Source(s), context, device, 1.0f, out);
    EXPECT_FLOAT_EQ(out[9], 1.5f) << "no velocity, no shift";
    alSource3f(s, AL_VELOCITY, 0, 0, 34.33f);  // towards the listener at a tenth of the speed of sound
    CalcSourceParams(Source(s), context, device, 1.0f, out);
    // The wave speed divided by the speed left between sound and source is 1 / 0.9 = 1.111, and it
    // multiplies the source's own pitch: 1.5 becomes about 1.667.
    EXPECT_NEAR(out[9], 1.5f * 343.3f / (343.3f - 34.33f), 1e-4);
    // A factor of 0 switches the shift off although the velocity is still set, and the pitch must
    // come back exactly, with no tolerance.
    alSourcef(s, AL_DOPPLER_FACTOR, 0.0f);
    CalcSourceParams(Source(s), context, device, 1.0f, out);
    EXPECT_EQ(out[9], 1.5f);
}

TEST_F(MixerTest, ThePanningTableTurnsFromLeftThroughAheadToRight) {
    struct Case {
        int32_t position;
        float angle, left, right;
    };
    // A full turn is 512 positions, clockwise from straight ahead, and from 256 on the angles are
    // negative. Position 64, 45 degrees to the right, is three quarters of the way along the half
    // circle from the left speaker to the right one, so the right gain is sin(3/4 × 90 degrees) =
    // 0.924 and the left 0.383.
    const Case kCases[] = {
        {0, 0.0f, kHalfRoot2, kHalfRoot2},
        {128, float(M_PI / 2), 0.0f, 1.0f},
        {256, float(-M_PI), kHalfRoot2, kHalfRoot2},
        {384, float(-M_PI / 2), 1.0f, 0.0f},
        {64, float(M_PI / 4), std::cos(float(M_PI) * 3 / 8), std::sin(float(M_PI) * 3 / 8)},
    };
    EXPECT_EQ(device->numChan, 2);
    EXPECT_EQ(device->speakers[0], 0);
    EXPECT_EQ(device->speakers[1], 1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.position);
        EXPECT_NEAR(LUTpos2Angle(c.position), c.angle, 1e-6);
        EXPECT_NEAR(device->panning[c.position][0], c.left, 1e-6);
        EXPECT_NEAR(device->panning[c.position][1], c.right, 1e-6);
        for (int ch = 2; ch < kMaxSpeakers; ++ch) EXPECT_EQ(device->panning[c.position][ch], 0.0f);
    }
    // A tolerance would not do here. The cosine of a quarter turn in floats is about -4e-8 instead
    // of 0, and because mixed samples are truncated, a right gain a hair under 1 would turn an
    // expected -8192 into -8191.
    EXPECT_EQ(device->panning[128][0], 0.0f) << "exactly: the right speaker alone";
    EXPECT_EQ(device->panning[128][1], 1.0f);
}

TEST(SpeakerLayout, NamedAnglesAreReadAndBadItemsReported) {
    float angles[2] = {-1.0f, 1.0f};
    const int32_t speakers[2] = {0, 1};
    testing::internal::CaptureStdout();
    // Items are separated by commas and spaces around names and values are ignored. An empty item,
    // one without a name and one without an equals sign are passed over silently; an unknown name
    // or an angle beyond 180 degrees either way is reported.
    Alu_ApplySpeakerLayout("layout", "front-left=-30, fr = 60,, xx=5,=4,fc 10,sr=200,fl=-181", angles, speakers, 2);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unknown speaker for layout: \"xx\"\n"
              "Invalid angle for speaker \"sr\": 200\n"
              "Invalid angle for speaker \"fl\": -181\n");
    // The later fl=-181 names the same speaker but is refused, so the -30 set first stays. Angles
    // are given in degrees and stored in radians.
    EXPECT_FLOAT_EQ(angles[0], float(-30 * M_PI / 180));
    EXPECT_FLOAT_EQ(angles[1], float(60 * M_PI / 180));
}

TEST(ChannelSpread, TwoChannelSourcesReachTheseOutputs) {
    struct Case {
        int32_t outChannels, sourceChannel, outChannel;
        float weight;
    };
    // With one output each source channel counts half, so two full channels add up to no more than
    // 1. What an output receives depends on the layout: output 2 takes only the left channel among
    // four outputs but half of the right among six. A count with no layout, such as 3, gets weight
    // 0.
    constexpr Case kCases[] = {
        {1, 0, 0, 0.5f}, {1, 1, 0, 0.5f}, {2, 0, 0, 1.0f}, {2, 0, 1, 0.0f}, {2, 1, 1, 1.0f}, {4, 0, 2, 1.0f},
        {4, 1, 2, 0.0f}, {6, 1, 2, 0.5f}, {6, 0, 4, 1.0f}, {8, 1, 7, 1.0f}, {8, 0, 7, 0.0f}, {3, 0, 0, 0.0f},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(ChannelSpreadWeight(c.outChannels, c.sourceChannel, c.outChannel), c.weight)
            << c.outChannels << " outputs, source channel " << c.sourceChannel << " to " << c.outChannel;
    }
}

}  // namespace
