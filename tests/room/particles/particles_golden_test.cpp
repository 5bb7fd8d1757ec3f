// tests/room/particles/particles_golden_test.cpp: a burst of shape particles and each of the twelve effects, seeded,
// and a shape replaced by an image of the game data, drawn on the OpenGL device (SDL's offscreen driver)
// and compared with committed 64 x 64 images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/builtin_images.h"
#include "graphics/draw_colour.h"
#include "graphics/gr_d3d.h"
#include "graphics/render_state.h"
#include "graphics/texture_page.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_batch.h"
#include "library/random.h"
#include "resources/chunk_readers.h"
#include "resources/embedded_images.h"
#include "resources/game_data.h"
#include "room/particles/effects.h"
#include "room/particles/particles.h"
#include "room/room.h"
#include "room/room_table.h"
#include "tests/fixtures/image_fixtures.h"
#include "tests/graphics/golden_image.h"
#include "tests/graphics/graphics_fixture.h"
#include "tools/packer/formwriter.h"

namespace {

using ParticlesGolden = GlGraphicsTest;

// Each row is drawn into a freshly cleared frame and compared with its own image. The burst row
// uses a system made here, the other rows the effects' system for the foreground; both are reused,
// so the particles are cleared after each picture.
TEST_F(ParticlesGolden, ABurstAndEveryEffectKind) {
    GR_SetInterpolation(true);
    DrawColour = DrawColourData{};
    GraphicsView.region = {0, 0, kSize, kSize};
    GR_InvalidateCullRect();
    // The built-in images have to be in place before Particle_CreateTextures makes the shape
    // textures.
    Textures_SetBuiltinImages(BuiltinImages_Table());
    Particle_ClearAll();
    Particle_CreateTextures();
    CRoom room;
    room.width = room.height = kSize;
    // Effects take their speed scale from the current room, so one must be set before the first
    // Effect_Create.
    Runner_SetCurrentRoom(&room);

    struct Case {
        // Also names the committed image: "ring" is compared with particles_ring.png.
        const char* name;
        int32_t kind;  // -1: the burst
        int32_t size, steps;
    };
    const Case kCases[] = {
        {"burst", -1, 0, 6},       {"explosion", 0, 1, 4}, {"ring", 1, 1, 4},      {"ellipse", 2, 1, 4},
        {"firework", 3, 0, 6},     {"smoke", 4, 1, 4},     {"smokeup", 5, 1, 4},   {"star", 6, 2, 3},
        {"spark", 7, 2, 3},        {"flare", 8, 2, 3},     {"cloud", 9, 0, 40},    {"rain", 10, 2, 5},
        {"snow", 11, 2, 12},
    };
    const int32_t burst = ParticleSystem_Create(-1, true);
    const int32_t dots = ParticleType_Create(), sparks = ParticleType_Create();
    ParticleType_SetShape(dots, 1);  // disk
    // The shape images are 64 pixels wide, so these disks are about 3 to 10 pixels across.
    ParticleType_SetSize(dots, 0.05f, 0.15f, 0, 0);
    // The speed drops by 0.1 before each move. In the six steps of the burst a dot starting at 1
    // travels 0.9 + 0.8 + ... + 0.4 = 3.9 pixels, and one starting at 3 travels 15.9.
    ParticleType_SetSpeed(dots, 1, 3, -0.1f, 0);
    ParticleType_SetDirection(dots, 0, 360, 0, 0);
    // Colours keep red in the low byte: the dots go from yellow, 0x00FFFF, to red, 0x0000FF.
    ParticleType_SetColour2(dots, 0x00FFFF, 0x0000FF);
    ParticleType_SetAlpha2(dots, 1, 0.3f);
    ParticleType_SetShape(sparks, 9);
    ParticleType_SetSize(sparks, 0.2f, 0.2f, 0, 0);
    ParticleType_SetColourMix(sparks, 0xFF8000, 0x00FF80);
    ParticleType_SetBlend(sparks, true);
    const int32_t emitter = ParticleEmitter_Create(burst);
    // A circle 20 pixels across, centred on (32, 32), the middle of the picture.
    ParticleEmitter_SetRegion(burst, emitter, 22, 42, 22, 42, kEmitterEllipse, kEmitterLinear);

    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Seeding for each row keeps a picture independent of the rows before it; otherwise adding
        // or reordering rows would change the later images.
        Random_SetSeed(5);
        int32_t system = burst;
        if (c.kind < 0) {
            ParticleEmitter_Burst(burst, emitter, dots, 60);
            ParticleEmitter_Burst(burst, emitter, sparks, 4);
        } else {
            Effect_Create(true, c.kind, 32, 32, c.size, 0x40C0FF);
            // Asked for after Effect_Create, which makes the shared system again when it is gone.
            system = Effect_AboveSystem();
        }
        // The particles are aged by hand before the frame starts, so a picture depends on the step
        // count and not on time.
        for (int i = 0; i < c.steps; ++i) ParticleSystem_Update(system);
        ASSERT_TRUE(Start_Frame());
        GR_D3D_Clear(0xFF202020u, 1.0f, 0, 7);
        ParticleSystem_Draw(system);
        // Sends the batched vertices to the device; without it the read-back could miss particles
        // still waiting in the batch.
        GraphicsFlush();
        // Read before End_Frame, while the back buffer still holds this picture.
        const std::vector<uint32_t> pixels = GoldenImage_ReadBackBuffer(kSize);
        ASSERT_TRUE(End_Frame(false));
        // The mask is false throughout: no pixel of these pictures is held to an exact match.
        GoldenImage_Compare((std::string("particles_") + c.name + ".png").c_str(), kSize, pixels,
                            std::vector<bool>(kSize * kSize, false));
        // Guards against an empty picture that happens to agree with an equally empty committed
        // image. The clear colour is opaque, so a pixel differs from it only where something was
        // drawn.
        size_t lit = 0;
        for (uint32_t p : pixels) lit += p != 0xFF202020u;
        EXPECT_GT(lit, 0u);  // every picture shows something
        ParticleSystem_ClearParticles(system);
    }
    // The room is a local of this test, so the global pointer must go before it does.
    Runner_SetCurrentRoom(nullptr);
    Particle_Shutdown();
    Textures_SetBuiltinImages(nullptr);
    GR_Texture_FreeAll();
}

// An 8 x 8 image named like the square shape, red on its left half and blue on its right: particles of
// the square shape draw it (origin 32, 32, as the shapes' 64 x 64 images have), the disk keeps its own.
TEST_F(ParticlesGolden, AnImageOfTheGameDataNamedLikeAShapeIsDrawnInItsPlace) {
    // Without interpolation the texels are not blended, so the red and blue halves keep pure
    // colours up to their edges.
    GR_SetInterpolation(false);
    DrawColour = DrawColourData{};
    GraphicsView.region = {0, 0, kSize, kSize};
    GR_InvalidateCullRect();
    Textures_SetBuiltinImages(BuiltinImages_Table());
    Particle_ClearAll();
    Particle_CreateTextures();

    PngFixture png;
    // Written row by row, four bytes a pixel: x 0 to 3 gives 255, 0, 0, 255 and x 4 to 7 gives 0,
    // 0, 255, 255.
    png.width = png.height = 8;
    png.colourType = 6;  // RGBA
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) png.rows.insert(png.rows.end(), {uint8_t(x < 4 ? 255 : 0), 0, uint8_t(x < 4 ? 0 : 255), 255});
    FormWriter game;
    game.texturePages.push_back({0, 0, Fixture_Png(png)});
    // One entry covering the whole 8 x 8 page, untrimmed.
    game.pageEntries.push_back({0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0});
    // The name is what ties the image to the square shape; the 0 is the index of the page entry
    // above.
    game.embeddedImages = {{"pt_shape_square", 0}};
    FormLayout layout;
    std::vector<uint8_t> bytes = game.Build(&layout);
    // The readers of the texture and image chunks, in container order, as the loader calls them.
    GameData_SetBlock(bytes.data(), uint32_t(bytes.size()));
    for (const char* tag : {"TPAG", "TXTR", "EMBI"}) {
        const FormChunkSpan* chunk = FormLayout_Find(layout, tag);
        ASSERT_NE(chunk, nullptr) << tag;
        const uint8_t* data = bytes.data() + chunk->dataOffset;
        // The second letter is enough to tell TPAG from TXTR; what is left is EMBI, whose reader
        // reports success.
        if (tag[0] == 'T' && tag[1] == 'P') TPAG_Load(data, chunk->size, bytes.data());
        else if (tag[1] == 'X') TXTR_Load(data, chunk->size, bytes.data());
        else ASSERT_TRUE(EMBI_Load(data, chunk->size, bytes.data()));
    }
    // Runs after EMBI is loaded, since it looks among those images, and before anything is drawn
    // with the square shape.
    Particle_FindEmbeddedShapes();

    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t squares = ParticleType_Create(), disks = ParticleType_Create();
    ParticleType_SetShape(squares, 2);
    ParticleType_SetShape(disks, 1);
    // A quarter of 64 pixels; around (48, 48) the disk covers 40 .. 56 and stays clear of the
    // image.
    ParticleType_SetSize(disks, 0.25f, 0.25f, 0, 0);
    ParticleSystem_CreateParticles(system, 40, 40, squares, 1);  // the image over 8 .. 16 both ways
    ParticleSystem_CreateParticles(system, 48, 48, disks, 1);    // the built-in disk, 16 across
    ASSERT_TRUE(Start_Frame());
    GR_D3D_Clear(0xFF202020u, 1.0f, 0, 7);
    ParticleSystem_Draw(system);
    GraphicsFlush();
    const std::vector<uint32_t> pixels = GoldenImage_ReadBackBuffer(kSize);
    ASSERT_TRUE(End_Frame(false));

    // The pixels are stored row by row, so (x, y) is found at y * kSize + x.
    auto at = [&](int x, int y) { return pixels[size_t(y * kSize + x)]; };
    // The image starts at x 8 and changes colour at 12, so x 9 is red and x 14 blue. Pixels are
    // ARGB, unlike the particle colours.
    EXPECT_TRUE(PixelNear(at(9, 12), 0xFFFF0000u, 0)) << std::hex << at(9, 12);    // the image's red half
    EXPECT_TRUE(PixelNear(at(14, 12), 0xFF0000FFu, 0)) << std::hex << at(14, 12);  // ... its blue half
    EXPECT_TRUE(PixelNear(at(7, 12), 0xFF202020u, 0)) << "nothing left of the image";
    EXPECT_TRUE(PixelNear(at(17, 12), 0xFF202020u, 0)) << "nothing right of it";
    // The disk is a scaled-down texture, so its white may be off by up to 8.
    EXPECT_TRUE(PixelNear(at(48, 48), 0xFFFFFFFFu, 8)) << std::hex << at(48, 48);  // the disk's centre
    // Only the 64 pixels of the image are compared exactly; the scaled disk is left to the
    // tolerance.
    std::vector<bool> exact(kSize * kSize, false);
    for (int y = 8; y < 16; ++y)
        for (int x = 8; x < 16; ++x) exact[size_t(y * kSize + x)] = true;
    GoldenImage_Compare("particles_embedded_shape.png", kSize, pixels, exact);

    // The particle textures go before the embedded images they may draw from, and the data block
    // is reset before its buffer goes out of scope.
    Particle_Shutdown();
    EMBI_Clear();
    GameData_SetBlock(nullptr, 0);
    Textures_SetBuiltinImages(nullptr);
    GR_Texture_FreeAll();
}

}  // namespace
