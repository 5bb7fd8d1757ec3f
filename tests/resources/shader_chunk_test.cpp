// tests/resources/shader_chunk_test.cpp: the SHDR reader against the container writer: records, their
// texts, compilation at load, and the refusal of entries that run past the game data.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/shader.h"
#include "host/gpu/gpu_device.h"
#include "resources/game_data.h"
#include "tests/resources/gamedata_fixture.h"

namespace {

// Loads shader tables made by the container writer with a null GPU device active, since loading an
// entry also compiles it. One test reads the records of a working and a failing shader, the other
// bends an entry's offset and expects an empty table. The device is set up before a test loads
// anything, and the shader table is emptied while the device is still active, because its records
// hold programs.
class ShaderChunk : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        device.reset(GpuDevice_CreateNull({}, nullptr));
        ActiveGpuDevice = device.get();
    }
    void TearDown() override {
        Shader_ResetTable();
        ActiveGpuDevice = nullptr;
        GameDataTest::TearDown();
    }
    std::unique_ptr<CGpuDevice> device;
};

// The working shader fills slots 4 and 5 with the pair that gets compiled, and slot 6 with a text
// that is only stored. The other has an empty text in slot 4 and nothing in slot 5, which makes it
// fail. The absent entry between them is written as a zero offset.
FormWriter GameWithShaders() {
    FormWriter game;
    FormShader plain;
    plain.name = "sh_plain";
    plain.sources[4] = "void main() { gl_Position = vec4(0.0); }";
    plain.sources[5] = "void main() { gl_FragColor = vec4(1.0); }";
    plain.sources[6] = "hlsl vertex";
    plain.attributes = {"in_Position", "in_Colour"};
    FormShader missing;
    missing.name = "sh_missing";
    missing.sources[4] = "";
    missing.extended = true;
    missing.level = 2;
    game.shaders = {plain, std::nullopt, missing};
    return game;
}

TEST_F(ShaderChunk, EntriesLoadAndCompileAndAFailingOneStaysInTheTable) {
    const std::vector<uint8_t> bytes = GameWithShaders().Build();  // used in place
    ASSERT_TRUE(Load(bytes));
    // Path tables keep an index for an absent entry, but here the third entry moves up to index 1.
    ASSERT_EQ(Shader_Count(), 2) << "a zero offset takes no index";
    const ShaderRecord* plain = Shader_Get(0);
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->name, "sh_plain");
    EXPECT_EQ(plain->kind, 1);
    EXPECT_STREQ(plain->sources[6], "hlsl vertex");
    // A slot without a source reads as null and not as an empty text.
    EXPECT_EQ(plain->sources[0], nullptr);
    ASSERT_EQ(plain->attributes.size(), 2u);
    EXPECT_STREQ(plain->attributes[1], "in_Colour");
    EXPECT_FALSE(plain->failed);
    EXPECT_TRUE(bool(plain->program));
    const ShaderRecord* missing = Shader_Get(1);
    EXPECT_EQ(missing->kind, 1) << "bit 31 marks the extended entry and is cleared";
    EXPECT_TRUE(missing->failed);
    EXPECT_EQ(missing->errorText, "Invalid shader");
    // A shader that failed to compile can still be found by name, and its record carries the error
    // text.
    EXPECT_EQ(Shader_Find("sh_missing"), 1);
    EXPECT_EQ(Shader_Find("sh_none"), -1);
}

TEST_F(ShaderChunk, EntriesRunningPastTheDataAreRefused) {
    FormLayout layout;
    std::vector<uint8_t> bytes = GameWithShaders().Build(&layout);
    const FormChunkSpan* chunk = FormLayout_Find(layout, "SHDR");
    ASSERT_NE(chunk, nullptr);
    // The first entry's offset pointed at the container's last word: its words run past the end.
    const uint32_t far = uint32_t(bytes.size() - 4);
    // Overwrites the word after the count, the first entry's offset, lowest byte first.
    for (int i = 0; i < 4; ++i) bytes[chunk->dataOffset + 4 + size_t(i)] = uint8_t(far >> (8 * i));
    Load(bytes);
    // The bad first entry also keeps the later, intact one out of the table.
    EXPECT_EQ(Shader_Count(), 0);
}

}  // namespace
