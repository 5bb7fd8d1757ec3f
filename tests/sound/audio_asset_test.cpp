// tests/sound/audio_asset_test.cpp: the SOND, AGRP and AUDO chunks as written and read, and the
// preparation of each storage kind.
#include <cstring>

#include "tests/sound/audio_fixture.h"

namespace {

using AudioAssets = AudioEngineTest;

TEST_F(AudioAssets, TheTableKeepsSlotsNamesAndEntryFields) {
    FormWriter game;
    game.sounds.push_back(SoundEntry("snd_a", kSoundKindWave, 0, 0, 0.48f));
    // An empty slot still takes up an id, so the sound after it stays at index 2 and the count is
    // 3. Asking for the empty one gives null, which callers have to check for.
    game.sounds.push_back(std::nullopt);
    game.sounds.push_back(SoundEntry("snd_a", kSoundKindWave, 0, 1));
    game.audio = {MonoWave(100), MonoWave(200)};
    Load(game);

    ASSERT_EQ(Audio_GetSoundCount(), 3);
    EXPECT_STREQ(Audio_GetSoundName(0), "snd_a");
    EXPECT_EQ(Audio_GetAsset(1), nullptr);
    EXPECT_EQ(Audio_GetSoundName(1), nullptr);
    EXPECT_EQ(Audio_GetSound(1), nullptr);
    EXPECT_EQ(Audio_GetSound(3), nullptr);  // id = count
    EXPECT_EQ(Audio_FindSound("snd_a"), 2);  // the later of two equal names
    EXPECT_EQ(Audio_FindSound("snd_b"), -1);

    const AudioSound* first = Audio_GetAsset(0);
    // The asset's own name has an extension that the slot's name lacks; Audio_FindSound matches
    // the slot's name.
    EXPECT_STREQ(first->name, "snd_a.wav");
    EXPECT_FLOAT_EQ(first->gain, 0.48f);
    // The length covers the whole stored wave, header included, not just its samples.
    EXPECT_EQ(first->AudoLength(), MonoWave(100).size());
    EXPECT_NE(first->bufferId, 0u);
    // The length is in seconds and follows from the data: 100 frames at 22050 Hz are about 4.5 ms.
    EXPECT_FLOAT_EQ(Audio_GetLength(0), 100.0f / 22050.0f);
    EXPECT_FLOAT_EQ(Audio_GetLength(2), 200.0f / 22050.0f);
}

TEST_F(AudioAssets, KindsChooseStorage) {
    struct Row {
        int32_t kind;
        bool streamed, compressed, decompressOnLoad;
    };
    // The values 1, 99 and 100 all stream, while 0, a negative value and the unknown 104 fall back
    // to plain storage like 101. Kind 103 is not marked compressed, because its data is unpacked
    // when it is loaded.
    const Row rows[] = {
        {100, true, true, false}, {1, true, true, false},    {99, true, true, false},  {101, false, false, false},
        {102, false, true, false}, {103, false, false, true}, {0, false, false, false}, {-5, false, false, false},
        {104, false, false, false},
    };
    FormWriter game;
    // With an entry index of -1 no sound has data, so the flags can come from the kind alone.
    for (const Row& row : rows) game.sounds.push_back(SoundEntry("s", row.kind, 0, -1));
    Load(game);
    for (int32_t i = 0; i < int32_t(std::size(rows)); ++i) {
        SCOPED_TRACE(rows[i].kind);
        const AudioSound* sound = Audio_GetAsset(i);
        EXPECT_EQ(sound->streamed, rows[i].streamed);
        EXPECT_EQ(sound->compressed, rows[i].compressed);
        EXPECT_EQ(sound->decompressOnLoad, rows[i].decompressOnLoad);
    }
}

TEST_F(AudioAssets, EntriesOutsideTheTableOrInOtherGroupsGiveNoData) {
    FormWriter game;
    game.audioGroups = {"audiogroup_default", "ag_sfx"};
    game.sounds.push_back(SoundEntry("in_zero", kSoundKindWave, 0, 0));
    game.sounds.push_back(SoundEntry("past_end", kSoundKindWave, 0, 5));
    game.sounds.push_back(SoundEntry("none", kSoundKindWave, 0, -1));
    // Index 0 is valid in the main table, so only the group number keeps this sound from being
    // given the data of in_zero.
    game.sounds.push_back(SoundEntry("in_one", kSoundKindWave, 1, 0));
    game.sounds.push_back(SoundEntry("music", kSoundKindStreamed, 0, -1));
    game.audio = {MonoWave(10)};
    Load(game);

    EXPECT_NE(Audio_GetAsset(0)->audoEntry, nullptr);
    EXPECT_EQ(Audio_GetAsset(1)->audoEntry, nullptr);
    EXPECT_EQ(Audio_GetAsset(2)->audoEntry, nullptr);
    EXPECT_EQ(Audio_GetAsset(3)->audoEntry, nullptr);  // group 1 keeps its data in its own file
    EXPECT_EQ(Audio_GetAsset(3)->group, 1);
    // The streamed sound ends up with neither a buffer nor a path here, so code that uses an asset
    // has to allow for both being empty.
    EXPECT_EQ(Audio_GetAsset(4)->bufferId, 0u);
    EXPECT_EQ(Audio_GetAsset(4)->path, nullptr);
    EXPECT_STREQ(AudioGroups_GetName(1), "ag_sfx");
    // An unknown group gives a placeholder text, unlike Audio_GetSoundName, which gives null for
    // an empty slot.
    EXPECT_STREQ(AudioGroups_GetName(2), "<undefined>");
}

TEST_F(AudioAssets, WithoutGroupsEveryAssetIsGroupZero) {
    FormWriter game;
    // Group 3 is stored in the entry, but with no groups listed it is replaced by 0. Otherwise the
    // data would be looked for outside the main table and the sound would have no buffer.
    game.sounds.push_back(SoundEntry("s", kSoundKindWave, 3, 0));
    game.audio = {MonoWave(10)};
    Load(game);
    EXPECT_EQ(Audio_GetAsset(0)->group, 0);
    EXPECT_NE(Audio_GetAsset(0)->bufferId, 0u);
}

TEST_F(AudioAssets, UnreadableWaveDataKeepsNoBufferAndPlaysNothing) {
    FormWriter game;
    game.sounds.push_back(SoundEntry("bad", kSoundKindWave, 0, 0));
    game.audio = {{'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'}};
    Load(game);
    EXPECT_EQ(Audio_GetAsset(0)->bufferId, 0u);
    // The returned id says nothing about success, so a caller that needs to know has to ask
    // Audio_IsPlaying.
    const int32_t voice = Audio_PlaySimpleSound(0, 1.0f, 0);
    EXPECT_GT(voice, kAudioVoiceBase);  // the id is given even though nothing started
    EXPECT_FALSE(Audio_IsPlaying(voice));
}

TEST_F(AudioAssets, AnEntryPastTheContainerIsRefused) {
    FormWriter game;
    game.sounds.push_back(SoundEntry("s", kSoundKindWave, 0, -1));
    FormLayout layout;
    bytes = game.Build(&layout);
    const FormChunkSpan* sond = FormLayout_Find(layout, "SOND");
    // The chunk's data starts with the count, and the first entry's offset follows at byte 4. It
    // is redirected to 8 bytes before the end of the container, so the entry starts inside but
    // would be read past the end.
    Form_Write32(bytes, sond->dataOffset + 4, uint32_t(bytes.size() - 8));  // 8 bytes left, 36 needed
    GameData_SetBlock(bytes.data(), uint32_t(bytes.size()));
    // An earlier reason is cleared first, so the one checked below can only come from this load.
    // It is cleared again at the end to leave nothing behind for other tests.
    GameData_ClearRefusal();
    EXPECT_FALSE(Audio_Load(bytes.data() + sond->dataOffset, sond->size, bytes.data()));
    // A refused table leaves no sounds at all, not a partly filled list.
    EXPECT_EQ(Audio_GetSoundCount(), 0);
    EXPECT_NE(GameData_RefusalReason(), nullptr);
    GameData_ClearRefusal();
}

TEST(AudioGroupFile, HoldsOneAudoChunkWithOffsetsFromTheFileStart) {
    const std::vector<uint8_t> file = FormAudioGroup_Build({{1, 2, 3}, {4}});
    EXPECT_EQ(std::memcmp(file.data(), "FORM", 4), 0);
    // The size field leaves out the 8 bytes of tag and size that precede the content.
    EXPECT_EQ(Form_Read32(file, 4), file.size() - 8);
    EXPECT_EQ(std::memcmp(file.data() + 8, "AUDO", 4), 0);
    EXPECT_EQ(Form_Read32(file, 16), 2u);
    // The count at byte 16 is followed by one 32-bit offset per entry, so the second is at 24. It
    // indexes the file directly, and at its target a 32-bit length comes before the bytes: 1, then
    // the single byte 4.
    const uint32_t second = Form_Read32(file, 24);
    EXPECT_EQ(Form_Read32(file, second), 1u);
    EXPECT_EQ(file[second + 4], 4);
}

}  // namespace
