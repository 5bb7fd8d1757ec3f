// host/gpu/gpu_device.h: the graphics device contract: a device with Direct3D-9 meaning behind which
// the OpenGL, null and recording back ends sit. Engine types only; no window-system or GL type here.
#pragma once

#include <cstdint>
#include <string>

struct HostWindow;

// ---- Handles ------------------------------------------------------------------------------------
// Every object the device makes is named by a handle: an index and a generation, so a handle of a
// released object is refused instead of followed. Id 0 is "none". The device owns the objects.
template <class Tag>
struct GpuHandle {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const GpuHandle&) const = default;
};
using GpuTexture = GpuHandle<struct GpuTextureTag>;
using GpuSurface = GpuHandle<struct GpuSurfaceTag>;  // a colour or depth-stencil image
using GpuVertexBuffer = GpuHandle<struct GpuVertexBufferTag>;
using GpuDeclaration = GpuHandle<struct GpuDeclarationTag>;
using GpuProgram = GpuHandle<struct GpuProgramTag>;

// ---- Numbers that keep Direct3D 9's values (they reach scripts, logs and game data) -------------
enum class GpuFormat : uint32_t {
    Unknown = 0,
    A8R8G8B8 = 21,  // 32-bit words 0xAARRGGBB: bytes blue, green, red, alpha
    X8R8G8B8 = 22,  // as A8R8G8B8, alpha reads 1
    A4R4G4B4 = 26,  // 16-bit words, alpha in the top 4 bits
    D32 = 71,
    D24S8 = 75,
    D16 = 80,
    R16F = 111,  // one half float; green, blue and alpha read as 1
    R32F = 114,  // one float; green, blue and alpha read as 1
    // "DXT5": block-compressed colour with alpha. Uploads are A8R8G8B8 words, which the device
    // compresses; made only where GpuCaps::compressedTextures says so, never a render target.
    DXT5 = 0x35545844,
};

enum class GpuPrimitive : uint32_t {
    PointList = 1, LineList = 2, LineStrip = 3, TriangleList = 4, TriangleStrip = 5, TriangleFan = 6,
    // Not a Direct3D type: four vertices a quad, drawn as the triangles 0-1-2 and 2-3-0, one
    // primitive per quad. Shared corners are fetched and transformed once.
    QuadList = 7,
};

// Render states by their Direct3D 9 numbers. Values are the Direct3D enumerations (blend factors
// 1..17, comparisons 1..8, cull 1 none / 2 clockwise / 3 counter-clockwise, stencil ops 1..8).
enum class GpuRenderState : uint32_t {
    ZEnable = 7, FillMode = 8, ShadeMode = 9, ZWriteEnable = 14, AlphaTestEnable = 15,
    SrcBlend = 19, DestBlend = 20, CullMode = 22, ZFunc = 23, AlphaRef = 24, AlphaFunc = 25,
    AlphaBlendEnable = 27, FogEnable = 28, FogColor = 34, FogTableMode = 35,
    FogStart = 36, FogEnd = 37, FogDensity = 38,  // float bit patterns
    RangeFogEnable = 48, StencilEnable = 52, StencilFail = 53, StencilZFail = 54, StencilPass = 55,
    StencilFunc = 56, StencilRef = 57, StencilMask = 58, StencilWriteMask = 59,
    Lighting = 137, Ambient = 139, FogVertexMode = 140, ColorVertex = 141, NormalizeNormals = 143,
    DiffuseMaterialSource = 145, AmbientMaterialSource = 147, EmissiveMaterialSource = 148,
    ColorWriteEnable = 168, BlendOp = 171, BlendFactor = 193,
    // Kept and read back; they reach no device state (colour and alpha blend with one factor pair).
    SeparateAlphaBlendEnable = 206, SrcBlendAlpha = 207, DestBlendAlpha = 208,
};
constexpr uint32_t kGpuRenderStateCount = 256;  // states are stored in a table indexed by number

enum class GpuSamplerState : uint32_t {
    AddressU = 1, AddressV = 2, AddressW = 3, BorderColor = 4, MagFilter = 5, MinFilter = 6,
    MipFilter = 7, MipMapLodBias = 8, MaxMipLevel = 9, MaxAnisotropy = 10,
};
constexpr uint32_t kGpuSamplerStateCount = 14;
constexpr int kGpuSamplerStages = 8;

// Texture-stage states of the fixed-function colour stage (stage 0 is the one emulated).
enum class GpuTextureStageState : uint32_t {
    ColorOp = 1, ColorArg1 = 2, ColorArg2 = 3, AlphaOp = 4, AlphaArg1 = 5, AlphaArg2 = 6,
};
constexpr uint32_t kGpuTextureStageStateCount = 7;
// Stage operations: 1 disable, 2 select arg 1, 3 select arg 2, 4 modulate, 5 modulate 2x,
// 6 modulate 4x, 7 add. Arguments: 0 diffuse, 1 current, 2 texture. A stage without a texture
// passes the diffuse colour on (untextured draws keep their vertex colour and alpha).
constexpr uint32_t kGpuStageSelectArg1 = 2, kGpuStageSelectArg2 = 3, kGpuStageModulate = 4;
constexpr uint32_t kGpuStageArgDiffuse = 0, kGpuStageArgTexture = 2;

enum class GpuTransform : uint32_t { View = 2, Projection = 3, World = 256 };

constexpr uint32_t kGpuClearTarget = 1, kGpuClearZBuffer = 2, kGpuClearStencil = 4;
constexpr uint32_t kGpuTexFilterNone = 0, kGpuTexFilterPoint = 1, kGpuTexFilterLinear = 2;

// Results where Direct3D returned one (logged by the engine as "%08x").
constexpr uint32_t kGpuOk = 0;
constexpr uint32_t kGpuErrDeviceLost = 0x88760868u;
constexpr uint32_t kGpuErrDeviceNotReset = 0x88760869u;
constexpr uint32_t kGpuErrNotAvailable = 0x8876086Au;
constexpr uint32_t kGpuErrInvalidCall = 0x8876086Cu;
constexpr uint32_t kGpuErrOutOfVideoMemory = 0x8876017Cu;

// Vertex-layout bits of the three fixed layouts and of any combination of them.
constexpr uint32_t kGpuFvfXyz = 0x2, kGpuFvfNormal = 0x10, kGpuFvfDiffuse = 0x40, kGpuFvfTex1 = 0x100;
constexpr uint32_t kGpuFvfPositionColour = 0x42;         // 16 bytes
constexpr uint32_t kGpuFvfPositionColourUv = 0x142;      // 24 bytes
constexpr uint32_t kGpuFvfPositionNormalColourUv = 0x152;  // 36 bytes

// User vertex declaration element: Direct3D 9 declaration types (0..3 float1..float4, 4 colour
// 0xAARRGGBB, 5 ubyte4) and usages (0 position, 1 blend weight, 2 blend indices, 3 normal,
// 4 point size, 5 texture coordinate, 6 tangent, 7 binormal, 8 tessellation factor,
// 9 transformed position, 10 colour, 11 fog, 12 depth, 13 sample). Stream 0 only.
struct GpuVertexElement {
    uint16_t offset;
    uint8_t type;
    uint8_t usage;
    uint8_t usageIndex;
};
constexpr int kGpuMaxVertexElements = 32;

// ---- Records ------------------------------------------------------------------------------------
struct GpuPresentParams {
    int width = 640, height = 480;  // back-buffer size
    bool vsync = false;
    int multisample = 0;  // 0 or the sample count of the back buffer
};

struct GpuDeviceParams {
    HostWindow* window = nullptr;  // not owned; null: the device makes its own hidden window
    GpuPresentParams present;
};

struct GpuCaps {
    int maxTextureWidth = 8192, maxTextureHeight = 8192;
    int numSimultaneousRTs = 4;
    uint32_t vertexShaderVersion = 0xFFFE0300u;  // version in the low 16 bits (major << 8 | minor)
    uint32_t pixelShaderVersion = 0xFFFF0300u;
    uint32_t rasterCaps = 0x180;  // 0x100 table fog, 0x80 vertex fog
    uint32_t multisampleLevels = 0;  // bit n set when n samples are supported (n = 2, 4, 8, 16)
    int maxActiveLights = 8;
    bool texturesReadable = true;  // a texture's surface reads back what was uploaded into it
    bool compressedTextures = false;  // DXT5 textures can be made
};

struct GpuAdapterInfo {
    char description[512] = {};
    int desktopWidth = 640, desktopHeight = 480, refreshRate = 60, bitsPerPixel = 32;
};

struct GpuSurfaceDesc {
    int width = 0, height = 0;
    GpuFormat format = GpuFormat::Unknown;
    int multisample = 0;
    bool isDepth = false;
};

struct GpuViewport {
    int x = 0, y = 0, width = 0, height = 0;  // pixels from the top-left corner
    float minZ = 0.0f, maxZ = 1.0f;
};

struct GpuRect { int left, top, right, bottom; };

struct GpuColourValue { float r = 0, g = 0, b = 0, a = 0; };

// Light types: 1 point, 2 spot (lit as a point light), 3 directional.
struct GpuLight {
    int type = 3;
    GpuColourValue diffuse, specular, ambient;
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 1};
    float range = 0, falloff = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0, theta = 0, phi = 0;
};
constexpr int kGpuMaxLights = 8;

struct GpuMaterial {
    GpuColourValue diffuse, ambient, specular, emissive;
    float power = 0;
};

// One uniform of a user program, described the way constant tables describe it: a float4x4 has
// 4 rows, 4 columns and takes 4 registers (one per column); a vector 1 row and n columns in one
// register; an array repeats that per element. Samplers carry their texture stage.
enum class GpuUniformKind : uint8_t { Float, Int, Bool, Sampler };
struct GpuUniformInfo {
    std::string name;  // without a trailing "[0]"
    GpuUniformKind kind = GpuUniformKind::Float;
    int rows = 1, columns = 1, elements = 1;
    int registerCount = 1;
    int samplerStage = -1;
};

// Every state a draw's pixels depend on besides its own calls, as the getters give them.
struct GpuStateBlock {
    GpuSurface targets[4], depth;
    GpuViewport viewport;
    uint32_t render[kGpuRenderStateCount];
    uint32_t sampler[kGpuSamplerStages][kGpuSamplerStateCount];
    uint32_t stage[kGpuSamplerStages][kGpuTextureStageStateCount];
    GpuTexture textures[kGpuSamplerStages];
    float transforms[3][16];  // view, projection, world
    GpuProgram program;
};

// A device's own render and sampler state tables, read in place; null where a device keeps none.
struct GpuHeldStates {
    const uint32_t* render = nullptr;                            // kGpuRenderStateCount entries
    const uint32_t (*sampler)[kGpuSamplerStateCount] = nullptr;  // kGpuSamplerStages rows
};

// ---- The device ---------------------------------------------------------------------------------
// Main thread only. Calls that cannot be honoured return false or a null handle and leave the
// device as it was; LastError says why.
class CGpuDevice {
public:
    virtual ~CGpuDevice() = default;
    virtual const char* Name() const = 0;
    virtual const char* LastError() const = 0;
    virtual uint32_t LastResult() const = 0;

    // Device and presentation.
    virtual GpuCaps GetCaps() = 0;
    virtual bool GetAdapterInfo(GpuAdapterInfo* out) = 0;
    virtual bool CheckMultisample(int samples) = 0;
    virtual uint32_t TestCooperativeLevel() = 0;
    // Re-makes the back buffer and its depth-stencil at the new size, sample count and sync;
    // textures, surfaces, buffers and programs survive.
    virtual uint32_t Reset(const GpuPresentParams& params) = 0;
    virtual GpuPresentParams GetPresentParams() = 0;
    virtual bool BeginScene() = 0;
    virtual bool EndScene() = 0;
    // Shows the back buffer in the window, scaled to its client area. The back buffer's contents are
    // undefined afterwards, as with a discarding swap, unless PresentKeepsPixels: a frame clears
    // before it draws.
    virtual bool Present() = 0;
    // Whether the back buffer still holds what the last present showed when the next frame starts
    // (a single-buffered or preserving window surface), so that a present of it shows it again.
    virtual bool PresentKeepsPixels() { return false; }
    // While on, what is drawn into the back buffer gets exactly the pixels a render target of its
    // size would get, where a back end draws the two differently (rounding, edge rules, filtered
    // samples): the back buffer stands in for such a target. Off at the start.
    virtual void SetBackBufferAsTarget(bool on) = 0;

    // Textures. Pixels are rows top first in the format's own layout (A8R8G8B8 and X8R8G8B8 32-bit
    // words, A4R4G4B4 16-bit words, R16F half floats, R32F floats); pitch is bytes per row.
    virtual GpuTexture CreateTexture(int width, int height, int levels, bool renderTarget, GpuFormat format) = 0;
    virtual void ReleaseTexture(GpuTexture texture) = 0;
    virtual bool UpdateTexture(GpuTexture texture, int level, int x, int y, int width, int height,
                               const void* pixels, int pitch) = 0;
    // The level's surface, valid while the texture lives; asking twice gives the same handle.
    virtual GpuSurface GetTextureSurface(GpuTexture texture, int level) = 0;
    virtual void SetTexture(int stage, GpuTexture texture) = 0;  // none unbinds; stages 0..7
    virtual GpuTexture GetTexture(int stage) = 0;
    virtual void SetSamplerState(int stage, GpuSamplerState state, uint32_t value) = 0;
    virtual uint32_t GetSamplerState(int stage, GpuSamplerState state) = 0;
    virtual void SetTextureStageState(int stage, GpuTextureStageState state, uint32_t value) = 0;
    virtual uint32_t GetTextureStageState(int stage, GpuTextureStageState state) = 0;

    // Surfaces and render targets. The back buffer and its depth-stencil belong to the device.
    virtual GpuSurface GetBackBuffer() = 0;
    virtual GpuSurface GetAutoDepthStencil() = 0;
    virtual GpuSurface CreateRenderTarget(int width, int height, GpuFormat format, int multisample) = 0;
    virtual GpuSurface CreateDepthStencil(int width, int height, GpuFormat format, int multisample) = 0;
    virtual void ReleaseSurface(GpuSurface surface) = 0;  // standalone surfaces only
    virtual bool GetSurfaceDesc(GpuSurface surface, GpuSurfaceDesc* out) = 0;
    // Index 0..3; target 0 cannot be none. Setting target 0 resets the viewport to the whole target.
    virtual bool SetRenderTarget(int index, GpuSurface surface) = 0;
    virtual GpuSurface GetRenderTarget(int index) = 0;
    virtual bool SetDepthStencilSurface(GpuSurface surface) = 0;  // none: no depth-stencil
    virtual GpuSurface GetDepthStencilSurface() = 0;
    // Copies (and scales, and resolves multisampling) between colour surfaces; null rects mean whole.
    virtual bool StretchRect(GpuSurface source, const GpuRect* sourceRect, GpuSurface dest,
                             const GpuRect* destRect, uint32_t filter) = 0;
    // Reads a colour surface as 32-bit pixels, bytes blue, green, red, alpha, rows top first.
    virtual bool ReadSurface(GpuSurface surface, int x, int y, int width, int height, void* out, int pitch) = 0;

    // Viewport and clears. A clear covers the viewport of every bound target, whatever the masks.
    virtual void SetViewport(const GpuViewport& viewport) = 0;
    virtual GpuViewport GetViewport() = 0;
    virtual bool Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) = 0;

    // States, transforms, lights.
    virtual void SetRenderState(GpuRenderState state, uint32_t value) = 0;
    virtual uint32_t GetRenderState(GpuRenderState state) = 0;
    // Matrices are row-major with row vectors (v × M); the projection maps z to 0..w. Pixel centres
    // are where OpenGL samples them: send the projection without a half-pixel offset.
    virtual void SetTransform(GpuTransform which, const float matrix[16]) = 0;
    virtual void GetTransform(GpuTransform which, float matrix[16]) = 0;
    // The whole state block at once; the base reads it through the getters, a device that keeps
    // its states in tables copies them.
    virtual void GetStates(GpuStateBlock* out);
    // Valid until the next call on the device.
    virtual GpuHeldStates HeldStates() { return {}; }
    virtual bool SetLight(int index, const GpuLight& light) = 0;
    virtual bool LightEnable(int index, bool enable) = 0;
    virtual void SetMaterial(const GpuMaterial& material) = 0;

    // Vertex input and draws.
    virtual GpuVertexBuffer CreateVertexBuffer(uint32_t bytes, bool dynamic) = 0;
    virtual void ReleaseVertexBuffer(GpuVertexBuffer buffer) = 0;
    // Discard: the old contents may go; noOverwrite: the caller promises not to touch drawn vertices.
    virtual void* LockVertexBuffer(GpuVertexBuffer buffer, uint32_t offset, uint32_t bytes, bool discard) = 0;
    // bytesWritten: how much of the locked range, from its start, holds new vertices (at most the
    // locked size); the rest keeps its old contents, or none after a discarding lock.
    virtual bool UnlockVertexBuffer(GpuVertexBuffer buffer, uint32_t bytesWritten) = 0;
    virtual GpuDeclaration CreateVertexDeclaration(const GpuVertexElement* elements, int count) = 0;
    virtual void ReleaseVertexDeclaration(GpuDeclaration declaration) = 0;
    // Selecting a fixed layout clears the declaration and the other way round.
    virtual bool SetFVF(uint32_t fvf) = 0;
    virtual void SetVertexDeclaration(GpuDeclaration declaration) = 0;
    virtual bool SetStreamSource(GpuVertexBuffer buffer, uint32_t offset, uint32_t stride) = 0;
    virtual bool DrawPrimitive(GpuPrimitive type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual bool DrawPrimitiveUP(GpuPrimitive type, uint32_t primitiveCount, const void* vertices, uint32_t stride) = 0;

    // User programs, compiled from GLSL source: "#version 330" and later as written, older or
    // unversioned text with attribute, varying, texture2D and gl_FragColor as well. The device flips
    // y and remaps z after the vertex stage as it does for its own stages, applies the alpha test
    // where the source writes gl_FragColor or gl_FragData, and binds attributes by their names'
    // usage words ("position", "normal", "colour", "texcoord", ...; a trailing number is the usage
    // index) to the declaration's elements. failedStage: 0 vertex, 1 fragment (and link errors).
    virtual GpuProgram CreateProgram(const char* vertexSource, const char* fragmentSource,
                                     std::string* errorText, int* failedStage) = 0;
    virtual void ReleaseProgram(GpuProgram program) = 0;
    virtual void SetProgram(GpuProgram program) = 0;  // none: the fixed-function stages
    virtual GpuProgram GetProgram() = 0;
    virtual int GetUniformCount(GpuProgram program) = 0;
    virtual bool GetUniformInfo(GpuProgram program, int index, GpuUniformInfo* out) = 0;
    // Writes registers of four values each into a uniform of the current program, from its
    // first register, at most its register count.
    virtual bool SetUniformF(int index, const float* registers, int registerCount) = 0;
    virtual bool SetUniformI(int index, const int32_t* registers, int registerCount) = 0;
    virtual bool SetUniformB(int index, const int32_t* registers, int registerCount) = 0;
};

// Vertex count of a draw of n primitives; 0 for an unknown type.
uint32_t Gpu_VerticesForPrimitives(GpuPrimitive type, uint32_t primitiveCount);
// Bytes per vertex of a fixed layout; 0 when the bits name none we draw.
uint32_t Gpu_FvfStride(uint32_t fvf);
// Render states with their Direct3D defaults, as a new device holds them.
uint32_t Gpu_DefaultRenderState(uint32_t state);
uint32_t Gpu_DefaultSamplerState(uint32_t state);
uint32_t Gpu_DefaultTextureStageState(int stage, uint32_t state);

// Back ends: each fills whyNot and returns null when it cannot start.
CGpuDevice* GpuDevice_CreateOpenGL(const GpuDeviceParams& params, std::string* whyNot);
CGpuDevice* GpuDevice_CreateNull(const GpuDeviceParams& params, std::string* whyNot);
// Records every call as a line of text, then forwards it to `inner` (owned; null: a null device).
CGpuDevice* GpuDevice_CreateRecording(CGpuDevice* inner);
// Leaves out a render-target pass that would draw the pixels its target already holds, and
// forwards everything else to `inner` (owned; null gives null). See pass_memo_device.cpp.
CGpuDevice* GpuDevice_CreatePassMemo(CGpuDevice* inner);

// Tries the back ends in order (null last, which cannot fail); `only` names one back end to use
// ("opengl", "null"), null tries them all. Each back end that was not used adds a line with its
// reason to `notUsed` (when given), for the caller to log.
CGpuDevice* GpuDevice_Create(const GpuDeviceParams& params, const char* only, std::string* notUsed = nullptr);

// The device the graphics code draws with (set by start-up, null before and after).
extern CGpuDevice* ActiveGpuDevice;
