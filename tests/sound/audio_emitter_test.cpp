// tests/sound/audio_emitter_test.cpp: emitters and their table, the listener, falloff models, listener
// masks and playing at a position or on an emitter, through the built-ins where scripts reach them.
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/console.h"
#include "library/ds/ds_async_maps.h"
#include "library/ds/ds_map.h"
#include "sound/audio_emitter.h"
#include "sound/audio_emitter_builtins.h"
#include "sound/audio_listener.h"
#include "sound/mixer/alu.h"
#include "tests/core/builtin_call.h"
#include "tests/sound/audio_fixture.h"

namespace {

using builtin_test::Call;
using builtin_test::CallReal;
using builtin_test::Real;

// Asset ids follow the order in which SetUp adds sounds to the game, and it adds just this one.
constexpr int32_t kPlain = 0;

// The last map the engine asked for, kept by the test's map store.
std::map<std::string, std::string>& LastMap() {
    static std::map<std::string, std::string> map;
    return map;
}

// Stands in for the engine's map store. A pair with text is kept as text, otherwise its number is
// printed by a stream, so 1.0 becomes "1". The fixed result 7 lets a test see that a built-in
// hands back the index the store gave it.
int32_t StoreMap(const AudioMapPair* pairs, int32_t count) {
    LastMap().clear();
    for (int32_t i = 0; i < count; ++i) {
        std::ostringstream value;
        if (pairs[i].text) {
            value << pairs[i].text;
        } else {
            value << pairs[i].value;
        }
        LastMap()[pairs[i].key] = value.str();
    }
    return 7;
}

class Emitters : public AudioEngineTest {
protected:
    // Asset 0: a plain WAVE sound of two seconds at gain 0.8.
    void SetUp() override {
        AudioEngineTest::SetUp();
        // The emitter table, the listener and the default mask are globals that outlive a test.
        // Emptying the table makes ids start at 0 again, and the listener is reset only if one
        // exists.
        AudioEmitters.clear();
        if (TheAudioListener) *TheAudioListener = AudioListener();
        AudioDefaultListenerMask = 1;
        AudioEvents.createMap = StoreMap;
        FormWriter game;
        game.sounds.push_back(SoundEntry("plain", kSoundKindWave, 0, 0, 0.8f));
        game.audio = {MonoWave(44100)};
        Load(game);
        Audio_SetFalloffModel(0);
    }
    void TearDown() override {
        // The base SetUp resets only postMapEvent, so the map hook goes back to its default here,
        // or later tests in the process would keep calling StoreMap.
        AudioEvents.createMap = AsyncEventHooks{}.createMap;
        AudioEngineTest::TearDown();
    }
    // The voice must still be live: Audio_FindVoice gives null for one that has ended or been
    // stopped, and the result is dereferenced at once.
    ALuint SourceOfVoice(int32_t voiceId) { return AudioSources[size_t(Audio_FindVoice(voiceId)->sourceIndex)]; }
    // The louder channel of a source as the next mix weighs it: its distance attenuation when it
    // sits wholly to one side.
    float Attenuation(ALuint source) {
        // Callers put the source on the x axis with the listener at the origin, so one channel
        // carries the full weight. The source's own gain is not part of it: the falloff test
        // expects 0.5 here from a source at gain 0.8.
        float out[10];
        CalcSourceParams(Source(source), context, device, 1.0f, out);
        return std::max(out[0], out[1]);
    }
    // Runs the action with the debug log sent to a file and returns what was written. The action
    // is a plain function pointer, so the lambdas passed in cannot capture locals. The process id
    // in the file name keeps test processes running side by side apart.
    std::string DebugOutputOf(void (*action)()) {
        const std::string log = testing::TempDir() + "emitter_debug_" + std::to_string(getpid()) + ".txt";
        Console_SetLogFile(TConsole::kDebugLog, log.c_str());
        action();
        // The log is detached before the file is read back and removed.
        Console_SetLogFile(TConsole::kDebugLog, nullptr);
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(log.c_str());
        return text;
    }
};

TEST_F(Emitters, IdsAreReusedResetAndTheTableGrowsByEight) {
    EXPECT_EQ(CallReal(F_AudioEmitterCreate), 0.0);
    EXPECT_EQ(CallReal(F_AudioEmitterCreate), 1.0);
    EXPECT_EQ(CallReal(F_AudioEmitterCreate), 2.0);
    EXPECT_EQ(AudioEmitters.size(), 8u);

    // Values unlike the defaults, so that a reset on reuse can be told from settings that were
    // merely kept.
    Call(F_AudioEmitterPosition, {Real(1), Real(5), Real(6), Real(7)});
    Call(F_AudioEmitterGain, {Real(1), Real(0.25)});
    Call(F_AudioEmitterSetListenerMask, {Real(1), Real(6)});
    Call(F_AudioEmitterFree, {Real(1)});
    EXPECT_EQ(CallReal(F_AudioEmitterExists, {Real(1)}), 0.0);
    EXPECT_EQ(CallReal(F_AudioEmitterExists, {Real(2)}), 1.0);
    // A freed emitter keeps its settings until it is reused.
    EXPECT_EQ(CallReal(F_AudioEmitterGetX, {Real(1)}), 5.0);

    // Changed between the free and the reuse: reading 3 below shows that creation takes the
    // current default, neither the old mask 6 nor the earlier default 1.
    AudioDefaultListenerMask = 3;
    // The freed id 1 is taken before the next unused id, 3.
    EXPECT_EQ(CallReal(F_AudioEmitterCreate), 1.0);
    EXPECT_EQ(CallReal(F_AudioEmitterGetX, {Real(1)}), 0.0);
    EXPECT_EQ(CallReal(F_AudioEmitterGetZ, {Real(1)}), 0.0);
    EXPECT_EQ(CallReal(F_AudioEmitterGetGain, {Real(1)}), 1.0);
    EXPECT_EQ(CallReal(F_AudioEmitterGetPitch, {Real(1)}), 1.0);
    EXPECT_EQ(CallReal(F_AudioEmitterGetListenerMask, {Real(1)}), 3.0);
    EXPECT_FLOAT_EQ(AudioEmitters[1]->referenceDistance, 100.0f);
    EXPECT_FLOAT_EQ(AudioEmitters[1]->maxDistance, 100000.0f);
    EXPECT_FLOAT_EQ(AudioEmitters[1]->falloffFactor, 1.0f);

    // Ids 3 to 7 fill the eight slots without growth. The ninth emitter, id 8, is the one that
    // takes the table to 16.
    for (double expected = 3; expected < 8; ++expected) EXPECT_EQ(CallReal(F_AudioEmitterCreate), expected);
    EXPECT_EQ(AudioEmitters.size(), 8u);
    EXPECT_EQ(CallReal(F_AudioEmitterCreate), 8.0);
    EXPECT_EQ(AudioEmitters.size(), 16u);
    EXPECT_EQ(AudioEmitters[9].get(), nullptr);
    // A slot made by growth but never created is no emitter.
    EXPECT_EQ(CallReal(F_AudioEmitterExists, {Real(9)}), 0.0);
    EXPECT_EQ(CallReal(F_AudioEmitterCreate), 9.0);
}

TEST_F(Emitters, SettingsRefuseNegativesAndBadIndicesGiveDefaults) {
    const double e = CallReal(F_AudioEmitterCreate);
    // A negative gain or pitch is dropped, not clamped to 0, so both keep their default of 1.
    Call(F_AudioEmitterGain, {Real(e), Real(-0.5)});
    Call(F_AudioEmitterPitch, {Real(e), Real(-1)});
    EXPECT_EQ(CallReal(F_AudioEmitterGetGain, {Real(e)}), 1.0);
    EXPECT_EQ(CallReal(F_AudioEmitterGetPitch, {Real(e)}), 1.0);
    Call(F_AudioEmitterVelocity, {Real(e), Real(1), Real(2), Real(3)});
    EXPECT_EQ(CallReal(F_AudioEmitterGetVx, {Real(e)}), 1.0);
    EXPECT_EQ(CallReal(F_AudioEmitterGetVy, {Real(e)}), 2.0);
    EXPECT_EQ(CallReal(F_AudioEmitterGetVz, {Real(e)}), 3.0);

    // One emitter has made a table of eight slots, so -1 and 8 lie just outside its two ends and
    // 100 lies far beyond.
    for (double bad : {-1.0, 8.0, 100.0}) {
        SCOPED_TRACE(bad);
        // A setter on a bad index must return without touching the table, and the getters then
        // answer with fixed values: gain 0, pitch 1, mask 1, position 0.
        Call(F_AudioEmitterPosition, {Real(bad), Real(1), Real(1), Real(1)});
        EXPECT_EQ(CallReal(F_AudioEmitterGetGain, {Real(bad)}), 0.0);
        EXPECT_EQ(CallReal(F_AudioEmitterGetPitch, {Real(bad)}), 1.0);
        EXPECT_EQ(CallReal(F_AudioEmitterGetListenerMask, {Real(bad)}), 1.0);
        EXPECT_EQ(CallReal(F_AudioEmitterGetY, {Real(bad)}), 0.0);
        EXPECT_EQ(CallReal(F_AudioEmitterExists, {Real(bad)}), 0.0);
    }
}

TEST_F(Emitters, FalloffModelsGiveTheseGainsAtTheseDistances) {
    struct Row {
        double model;
        ALenum mixerModel;
        float at200, at2000;  // reference 100, maximum 1000, factor 1
    };
    // At distance 200 the inverse model gives 100 / (100 + 1 * (200 - 100)) = 0.5, and at 2000 it
    // gives 100 / 2000 = 0.05. Its clamped form stops at the maximum, 100 / 1000 = 0.1. The linear
    // model gives 1 - 100 / 900 at 200 and falls below zero at 2000, which is cut to 0. With
    // factor 1 the exponent model matches the inverse one.
    const Row rows[] = {
        {0, 0, 1.0f, 1.0f},
        {1, AL_INVERSE_DISTANCE, 0.5f, 0.05f},
        {2, AL_INVERSE_DISTANCE_CLAMPED, 0.5f, 0.1f},
        {3, AL_LINEAR_DISTANCE, 1.0f - 100.0f / 900.0f, 0.0f},
        {4, AL_LINEAR_DISTANCE_CLAMPED, 1.0f - 100.0f / 900.0f, 0.0f},
        {5, AL_EXPONENT_DISTANCE, 0.5f, 0.05f},
        {6, AL_EXPONENT_DISTANCE_CLAMPED, 0.5f, 0.1f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model);
        Call(F_AudioFalloffSetModel, {Real(row.model)});
        EXPECT_EQ(context->distanceModel, row.mixerModel);
        EXPECT_EQ(Audio_GetFalloffModelEnum(), row.mixerModel);
        for (const auto& [distance, gain] : {std::pair{200.0, row.at200}, std::pair{2000.0, row.at2000}}) {
            // The position comes first, then reference distance, maximum distance and factor,
            // matching the numbers the table was worked out from.
            const double voice = CallReal(F_AudioPlaySoundAt, {Real(kPlain), Real(distance), Real(0), Real(0),
                                                               Real(100), Real(1000), Real(1), Real(0), Real(1)});
            ASSERT_GT(voice, kAudioVoiceBase);
            const ALuint source = SourceOfVoice(int32_t(voice));
            EXPECT_EQ(GetInt(source, AL_DISTANCE_MODEL), row.mixerModel);
            EXPECT_EQ(GetInt(source, AL_SOURCE_RELATIVE), 0);
            EXPECT_NEAR(Attenuation(source), gain, 1e-5) << distance;
            // Falloff is left to the mixer: the source gain stays at the asset's 0.8 at both
            // distances.
            EXPECT_FLOAT_EQ(Source(source)->gain, 0.8f);
        }
    }
}

TEST_F(Emitters, AnUnknownFalloffModelIsStoredReportedAndPassedAsMinusOne) {
    // A known model is set first, so the check below can show that the mixer context keeps it when
    // the unknown one is refused there.
    Audio_SetFalloffModel(3);
    const std::string printed = DebugOutputOf([] { Audio_SetFalloffModel(9); });
    EXPECT_EQ(printed, "Attempting to set audio falloff to unknown model\n");
    EXPECT_EQ(context->distanceModel, AL_LINEAR_DISTANCE);
    // The engine remembers 9 even though the context did not take it, which is why playing at a
    // position complains again.
    EXPECT_EQ(Audio_GetFalloffModel(), 9);
    const std::string atPlay = DebugOutputOf([] {
        Audio_PlaySoundAt(kPlain, 10, 0, 0, 100, 1000, 1, 0, 1);
    });
    EXPECT_EQ(atPlay, "Audio falloff is an unknown model\n");
    // The lambda has no way to hand its voice id out, so the voice is picked up as the last record
    // in the table.
    const int32_t voice = int32_t(AudioVoices.back()->id);
    EXPECT_EQ(GetInt(SourceOfVoice(voice), AL_DISTANCE_MODEL), -1);
    // Plain voices keep the mixer's own per-source model.
    const int32_t plain = Audio_PlaySimpleSound(kPlain, 1, 0);
    EXPECT_NE(GetInt(SourceOfVoice(plain), AL_DISTANCE_MODEL), -1);
}

TEST_F(Emitters, TheListenerTakesIndexZeroOnlyAndReachesTheMixerOnTheTick) {
    Call(F_AudioListenerSetPosition, {Real(1), Real(9), Real(9), Real(9)});
    // This older form takes no index and sets the same listener that index 0 names in the other
    // calls.
    Call(F_AudioListenerPosition, {Real(1), Real(2), Real(3)});
    Call(F_AudioListenerSetVelocity, {Real(0), Real(4), Real(5), Real(6)});
    Call(F_AudioListenerSetOrientation, {Real(0), Real(0), Real(0), Real(-1), Real(0), Real(1), Real(0)});
    EXPECT_EQ(context->listenerPosition[0], 0.0f) << "pushed by the tick, not at once";
    Tick();
    EXPECT_EQ(std::vector<float>(context->listenerPosition, context->listenerPosition + 3),
              (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(std::vector<float>(context->listenerVelocity, context->listenerVelocity + 3),
              (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(context->listenerAt[2], -1.0f);

    // A bad index gives -1 and no map, while 7 is the fixed result of StoreMap.
    EXPECT_EQ(CallReal(F_AudioListenerGetData, {Real(1)}), -1.0);
    EXPECT_EQ(CallReal(F_AudioListenerGetData, {Real(0)}), 7.0);
    const std::map<std::string, std::string> data = {
        {"x", "1"},        {"y", "2"},        {"z", "3"},         {"vx", "4"}, {"vy", "5"}, {"vz", "6"},
        {"lookat_x", "0"}, {"lookat_y", "0"}, {"lookat_z", "-1"}, {"up_x", "0"}, {"up_y", "1"}, {"up_z", "0"}};
    // Whole maps are compared, so an extra key fails the test as surely as a missing one.
    EXPECT_EQ(LastMap(), data);

    EXPECT_EQ(CallReal(F_AudioGetListenerCount), 1.0);
    EXPECT_EQ(CallReal(F_AudioGetListenerInfo, {Real(1)}), -1.0);
    EXPECT_EQ(CallReal(F_AudioGetListenerInfo, {Real(0)}), 7.0);
    EXPECT_EQ(LastMap(), (std::map<std::string, std::string>{{"name", "default"}, {"mask", "1"}, {"index", "0"}}));
    // The real map store behind the hook: a ds_map with those keys.
    AudioEvents.createMap = DsMap_CreateFromAsyncPairs;
    const int32_t info = int32_t(CallReal(F_AudioGetListenerInfo, {Real(0)}));
    const CDS_Map* map = DsMap_Get(info);
    ASSERT_NE(map, nullptr);
    // The lookup key owns a string and has to be freed. The map was made for the caller, so the
    // test destroys it too.
    RValue name;
    RValue_InitString(&name, "name");
    EXPECT_STREQ(RValue_StringText(&map->Find(&name)->value), "default");
    RValue_Free(&name);
    DsMap_DestroyByIndex(info);
    AudioEvents.createMap = StoreMap;

    // A negative master gain is clamped to 0, unlike an emitter's, which is refused and keeps its
    // old value.
    Call(F_AudioSetMasterGain, {Real(0), Real(-2)});
    EXPECT_EQ(CallReal(F_AudioGetMasterGain, {Real(0)}), 0.0);
    EXPECT_EQ(context->listenerGain, 0.0f);
    Call(F_AudioMasterGain, {Real(0.5)});
    EXPECT_EQ(context->listenerGain, 0.5f) << "master gain is pushed at once";
    // Index 1 is ignored on writing and reads as 0, so the 0.5 of listener 0 stands.
    Call(F_AudioSetMasterGain, {Real(1), Real(0.25)});
    EXPECT_EQ(CallReal(F_AudioGetMasterGain, {Real(0)}), 0.5);
    EXPECT_EQ(CallReal(F_AudioGetMasterGain, {Real(1)}), 0.0);
}

TEST_F(Emitters, ListenerMasksTravelFromTheDefaultTheEmitterAndTheVoice) {
    Call(F_AudioSetListenerMask, {Real(4)});
    EXPECT_EQ(CallReal(F_AudioGetListenerMask), 4.0);
    const int32_t plain = Audio_PlaySimpleSound(kPlain, 1, 0);
    EXPECT_EQ(Source(SourceOfVoice(plain))->listenerMask, 4u);

    // The default goes back to 1 so that the 2 found on the voice can only have come from the
    // emitter.
    Call(F_AudioSetListenerMask, {Real(1)});
    const double e = CallReal(F_AudioEmitterCreate);
    Call(F_AudioEmitterSetListenerMask, {Real(e), Real(2)});
    const double onEmitter = CallReal(F_AudioPlaySoundOn, {Real(e), Real(kPlain), Real(0), Real(1)});
    EXPECT_EQ(CallReal(F_AudioSoundGetListenerMask, {Real(onEmitter)}), 2.0);
    EXPECT_EQ(Source(SourceOfVoice(int32_t(onEmitter)))->listenerMask, 2u);

    // A voice's own mask reaches its mixer source at once, with no tick in between.
    Call(F_AudioSoundSetListenerMask, {Real(onEmitter), Real(8)});
    EXPECT_EQ(CallReal(F_AudioSoundGetListenerMask, {Real(onEmitter)}), 8.0);
    EXPECT_EQ(Source(SourceOfVoice(int32_t(onEmitter)))->listenerMask, 8u);
    // Sound ids are no voices: nothing changes, and any id without a voice reads 1.
    Call(F_AudioSoundSetListenerMask, {Real(kPlain), Real(16)});
    EXPECT_EQ(CallReal(F_AudioSoundGetListenerMask, {Real(kPlain)}), 1.0);
    // The voice keeps the 4 it was started with, although the default has since become 1.
    EXPECT_EQ(CallReal(F_AudioSoundGetListenerMask, {Real(plain)}), 4.0);

    // A voice played at a position keeps the mask its record had.
    Audio_StopAll(true);
    // No other step uses 32, so finding it after the next play shows that the record was reused
    // with its mask untouched. The check on source index 0 confirms that it is the same record.
    AudioVoices[0]->listenerMask = 32;
    const int32_t at = Audio_PlaySoundAt(kPlain, 1, 0, 0, 100, 1000, 1, 0, 1);
    EXPECT_EQ(Audio_FindVoice(at)->sourceIndex, 0);
    EXPECT_EQ(Audio_GetVoiceListenerMask(at), 32u);
}

TEST_F(Emitters, AVoiceOnAnEmitterFollowsItsPositionGainPitchAndFalloff) {
    // Model 2 is the clamped inverse model that the source is expected to carry below.
    Audio_SetFalloffModel(2);
    const double e = CallReal(F_AudioEmitterCreate);
    // Everything is set before the voice starts, and no tick runs before the checks, so playing
    // itself must copy the emitter's settings to the source.
    Call(F_AudioEmitterPosition, {Real(e), Real(300), Real(0), Real(0)});
    Call(F_AudioEmitterVelocity, {Real(e), Real(1), Real(0), Real(0)});
    Call(F_AudioEmitterGain, {Real(e), Real(0.5)});
    Call(F_AudioEmitterPitch, {Real(e), Real(2)});
    Call(F_AudioEmitterFalloff, {Real(e), Real(50), Real(500), Real(2)});
    const int32_t voice = int32_t(CallReal(F_AudioPlaySoundOn, {Real(e), Real(kPlain), Real(1), Real(1)}));
    ASSERT_GT(voice, kAudioVoiceBase);
    const ALuint source = SourceOfVoice(voice);
    // Points at the mixer's source, not at the voice record, so it can still be read after the
    // voice is gone.
    const ALsource_struct* s = Source(source);
    EXPECT_EQ(s->state, AL_PLAYING);
    EXPECT_EQ(s->relative, 0);
    EXPECT_EQ(s->distanceModel, AL_INVERSE_DISTANCE_CLAMPED);
    // The asset's gain times the emitter's: 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(s->gain, 0.8f * 0.5f);
    EXPECT_FLOAT_EQ(s->pitch, 2.0f);
    EXPECT_FLOAT_EQ(s->referenceDistance, 50.0f);
    EXPECT_FLOAT_EQ(s->maxDistance, 500.0f);
    EXPECT_FLOAT_EQ(s->rolloffFactor, 2.0f);
    EXPECT_EQ(s->position[0], 300.0f);
    EXPECT_EQ(s->velocity[0], 1.0f);

    // Position and gain reach the voice on the tick; pitch and falloff at once.
    Call(F_AudioEmitterPosition, {Real(e), Real(-40), Real(0), Real(0)});
    Call(F_AudioEmitterGain, {Real(e), Real(0.25)});
    Call(F_AudioEmitterPitch, {Real(e), Real(0.5)});
    Call(F_AudioEmitterFalloff, {Real(e), Real(10), Real(20), Real(1)});
    EXPECT_FLOAT_EQ(s->pitch, 0.5f);
    EXPECT_FLOAT_EQ(s->maxDistance, 20.0f);
    // Still the old position, though the emitter has already moved to -40.
    EXPECT_EQ(s->position[0], 300.0f);
    Tick();
    EXPECT_EQ(s->position[0], -40.0f);
    EXPECT_FLOAT_EQ(s->gain, 0.8f * 0.25f);

    // Freeing the emitter soft-stops its voices.
    Call(F_AudioEmitterFree, {Real(e)});
    // The id stops resolving at once, and the source is silenced through its gain.
    EXPECT_EQ(Audio_FindVoice(voice), nullptr);
    EXPECT_EQ(s->gain, 0.0f);
}

TEST_F(Emitters, PlayingOnAMissingEmitterOrAMissingSoundFails) {
    // SetUp emptied the table, so even index 0 lies outside it and fails with -1.
    EXPECT_EQ(Audio_PlaySoundOn(0, kPlain, 0, 1), -1) << "outside the table";
    const int32_t e = Audio_CreateEmitter();
    // A missing sound gives 0, while a missing emitter gives -1, so callers can tell the two
    // apart.
    EXPECT_EQ(Audio_PlaySoundOn(e, 55, 0, 1), 0);
    EXPECT_EQ(Audio_PlaySoundAt(55, 0, 0, 0, 1, 2, 1, 0, 1), 0);
    // The slot remains in the table but is inactive, which takes a different path from the first
    // case and prints a message. The emitter was the first one made, so the lambda can name it as
    // 0.
    Audio_FreeEmitter(e);
    const std::string printed = DebugOutputOf([] { EXPECT_EQ(Audio_PlaySoundOn(0, kPlain, 0, 1), -1); });
    EXPECT_EQ(printed, "Audio_PlaySound Attempting to play sound on inactive emitter 0\n");
}

TEST_F(Emitters, AFinishedVoiceLeavesItsEmitterAtTheNextTick) {
    const int32_t e = Audio_CreateEmitter();
    const int32_t voice = Audio_PlaySoundOn(e, kPlain, 0, 1);
    AudioVoice* record = Audio_FindVoice(voice);
    ASSERT_EQ(AudioEmitters[size_t(e)]->voices.size(), 1u);
    // Stops the source without telling the engine, as if the sound had run out. The emitter keeps
    // its pointer to the record until a tick notices.
    alSourceStop(AudioSources[size_t(record->sourceIndex)]);
    EXPECT_EQ(AudioEmitters[size_t(e)]->voices[0], record);
    Tick();
    // The entry is set to null and not erased, so code walking an emitter's voices has to skip
    // nulls. The link from the record back to the emitter is cleared in the same tick.
    EXPECT_EQ(AudioEmitters[size_t(e)]->voices[0], nullptr);
    EXPECT_FALSE(record->active);
    EXPECT_EQ(record->emitter, nullptr);
    // The cleared entry is reused by the next voice.
    Audio_PlaySoundOn(e, kPlain, 0, 1);
    EXPECT_EQ(AudioEmitters[size_t(e)]->voices.size(), 1u);
}

TEST_F(Emitters, ChangingTheChannelCountLeavesNoFreedVoiceOnAnEmitter) {
    const int32_t e = Audio_CreateEmitter();
    Audio_PlaySoundOn(e, kPlain, 1, 1);
    Audio_SetChannelCount(16);
    // Emitters hold plain pointers to voice records. Entries may remain after the change, but only
    // as null, since a pointer to a freed record would be followed by the next walk.
    for (const AudioVoice* voice : AudioEmitters[size_t(e)]->voices) EXPECT_EQ(voice, nullptr);
    // The pitch setter reaches an emitter's voices directly and the tick updates them as well, so
    // both would trip over a stale pointer.
    Call(F_AudioEmitterPitch, {Real(e), Real(2)});
    Tick();
}

TEST_F(Emitters, UnderNoAudioTheBuiltinsLeaveTheirResultsUntouched) {
    AudioDisabled = true;
    for (BuiltinRoutine routine : {F_AudioEmitterCreate, F_AudioGetListenerCount, F_AudioGetListenerMask}) {
        // Undefined means the routine returned without writing a result. A number, even 0, would
        // have changed the kind.
        RValue result = Call(routine);
        EXPECT_EQ(result.Kind(), kKindUndefined);
    }
    RValue result = Call(F_AudioPlaySoundOn, {Real(0), Real(kPlain), Real(0), Real(1)});
    EXPECT_EQ(result.Kind(), kKindUndefined);
    // The flag is global, so it is cleared again before TearDown shuts the engine down.
    AudioDisabled = false;
}

}  // namespace
