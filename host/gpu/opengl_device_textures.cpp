// host/gpu/opengl_device_textures.cpp: textures, their formats and uploads, and the per-stage
// sampler objects that carry Direct3D's sampler states.
#include <algorithm>
#include <cstring>

#include "host/gpu/opengl_device.h"

namespace {
// A8R8G8B8 words are bytes blue, green, red, alpha in memory: GL's BGRA bytes. A4R4G4B4 is GL's BGRA
// in reversed 4-bit fields. Single-channel float formats read 1 in the channels they lack.
constexpr GlFormatInfo kFormats[] = {
    {GpuFormat::A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, GlFormatKind::Colour},
    {GpuFormat::X8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, GlFormatKind::NoAlpha},
    {GpuFormat::A4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, GlFormatKind::Colour},
    {GpuFormat::R16F, GL_R16F, GL_RED, GL_HALF_FLOAT, 2, GlFormatKind::SingleChannel},
    {GpuFormat::R32F, GL_R32F, GL_RED, GL_FLOAT, 4, GlFormatKind::SingleChannel},
    {GpuFormat::D16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, GlFormatKind::Depth},
    {GpuFormat::D24S8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, GlFormatKind::DepthStencil},
    {GpuFormat::D32, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4, GlFormatKind::Depth},
    // Uploaded as BGRA bytes; the driver compresses them.
    {GpuFormat::DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_BGRA, GL_UNSIGNED_BYTE, 4, GlFormatKind::Colour},
};

// Direct3D texture addresses 1..5: wrap, mirror, clamp, border, mirror once.
constexpr GLenum kAddressModes[6] = {GL_REPEAT, GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE,
                                     GL_CLAMP_TO_BORDER, GL_MIRROR_CLAMP_TO_EDGE};

// Every pixel's alpha is all ones: the top byte of 32-bit words, the top nibble of 16-bit ones.
bool AlphaIsOne(GpuFormat format, const uint8_t* pixels, int width, int height, int pitch) {
    for (int row = 0; row < height; ++row) {
        // Widened to size_t before multiplying, so the offset of a late row in a large image does
        // not overflow int.
        const uint8_t* p = pixels + size_t(row) * size_t(pitch);
        if (format == GpuFormat::A4R4G4B4) {
            // Words are little-endian, so the alpha nibble sits in the odd byte: 0xF123 is stored
            // as 23 F1, and F1 & F0 is F0, which passes.
            for (int i = 0; i < width; ++i)
                if ((p[2 * i + 1] & 0xF0) != 0xF0) return false;
        } else {
            // The row's alpha bytes are ANDed together and tested once: a single 0xFE among them
            // leaves 0xFE and fails the row. DXT5 comes here too, as its uploads are 4-byte BGRA
            // pixels.
            uint8_t all = 0xFF;
            for (int i = 0; i < width; ++i) all &= p[4 * i + 3];
            if (all != 0xFF) return false;
        }
    }
    return true;
}

// Values outside 1..5 repeat, 0 through the table's first entry and 6 or more through the
// fallback, so the table is not read past its end.
GLenum AddressMode(uint32_t v) {
    if (v == 5 && epoxy_gl_version() < 44) return GL_MIRRORED_REPEAT;  // mirror-once came with GL 4.4
    return v < 6 ? kAddressModes[v] : GL_REPEAT;
}

// Copies the bits instead of casting the pointer, which would break C++ aliasing rules.
float FloatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
}  // namespace

// The result points into a constant table, so textures and surfaces can keep it without owning it.
// Null means the format has no GL counterpart here.
const GlFormatInfo* GlFormat_Find(GpuFormat format) {
    for (const GlFormatInfo& info : kFormats)
        if (info.format == format) return &info;
    return nullptr;
}

// Checks everything before the first GL object is made, so only the last failure has a texture
// name to give back. Storage for each level is allocated here without pixels; UpdateTexture fills
// it.
GpuTexture COpenGLDevice::CreateTexture(int width, int height, int levels, bool renderTarget, GpuFormat format) {
    const GlFormatInfo* info = GlFormat_Find(format);
    if (!info) return Fail(GpuTexture{}, "unsupported texture format", kGpuErrInvalidCall);
    if (format == GpuFormat::DXT5 && (renderTarget || !caps_.compressedTextures))
        return Fail(GpuTexture{}, "no compressed textures here", kGpuErrInvalidCall);
    if (width <= 0 || height <= 0 || width > caps_.maxTextureWidth || height > caps_.maxTextureHeight)
        return Fail(GpuTexture{}, "bad texture size");
    // Counts the levels of a full chain down to 1x1 from the longer side: 256x64 gives 9, since
    // 256 >> 8 is 1 and 256 >> 9 is 0.
    int maxLevels = 1;
    while ((std::max(width, height) >> maxLevels) > 0) ++maxLevels;
    if (levels < 1 || levels > maxLevels) return Fail(GpuTexture{}, "bad mip level count");
    (void)glGetError();

    GlTexture texture;
    texture.width = width;
    texture.height = height;
    texture.levels = levels;
    texture.format = info;
    texture.renderTarget = renderTarget;
    // These formats have alpha forced to 1 by the swizzles below, so they are opaque whatever is
    // uploaded. Colour formats start as not opaque until UpdateTexture has seen their pixels.
    texture.opaque = info->kind == GlFormatKind::NoAlpha || info->kind == GlFormatKind::SingleChannel;
    // 0 marks a level whose surface has not been asked for yet; GetTextureSurface fills it in.
    texture.surfaces.assign(size_t(levels), 0);
    glGenTextures(1, &texture.name);
    glActiveTexture(GL_TEXTURE0);
    gl_.activeUnit = 0;
    glBindTexture(GL_TEXTURE_2D, texture.name);
    // Sides halve per level but stop at 1: level 7 of 256x64 is 2x1, because 64 >> 7 would be 0.
    for (int level = 0; level < levels; ++level)
        glTexImage2D(GL_TEXTURE_2D, level, GLint(info->internalFormat), std::max(1, width >> level),
                     std::max(1, height >> level), 0, info->pixelFormat, info->pixelType, nullptr);
    // GL's default maximum level is far higher than the chain made here; without this a shorter
    // chain would be incomplete under a mipmapping filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    if (info->kind == GlFormatKind::SingleChannel) {
        // GL itself would read 0, not 1, for the missing green and blue.
        GLint swizzle[4] = {GL_RED, GL_ONE, GL_ONE, GL_ONE};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    } else if (info->kind == GlFormatKind::NoAlpha) {
        // The storage is RGBA8, so the unused fourth byte is uploaded as alpha; the swizzle hides
        // it from sampling.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    // Puts back what gl_.textures[0] says is bound. ApplyTextures trusts that record and would
    // otherwise skip a bind that is needed.
    glBindTexture(GL_TEXTURE_2D, gl_.textures[0]);
    // Errors left from earlier calls were read off before the first GL call, so one found here
    // belongs to this creation.
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &texture.name);
        return Fail(GpuTexture{}, "texture creation failed", kGpuErrOutOfVideoMemory);
    }
    return GpuTexture{textures_.Add(std::move(texture))};
}

void COpenGLDevice::ReleaseTextureSurfaces(GlTexture& texture) {
    for (uint32_t surface : texture.surfaces) ForgetSurface(surface);
}

// Everything that needs the texture's entry, its surfaces and its GL name, is done before the
// entry is removed. An unknown handle does nothing.
void COpenGLDevice::ReleaseTexture(GpuTexture texture) {
    GlTexture* t = textures_.Get(texture.id);
    if (!t) return;
    ReleaseTextureSurfaces(*t);
    for (int stage = 0; stage < kGpuSamplerStages; ++stage) {
        // The two arrays are cleared separately because they can differ: one holds what the caller
        // set, the other what GL had bound at the last ApplyTextures. GL may hand the deleted name
        // out again, and a stale record would then make a new texture look bound already.
        if (stageTextures_[stage] == texture) stageTextures_[stage] = {};
        if (gl_.textures[stage] == t->name) gl_.textures[stage] = 0;  // GL unbinds a deleted texture
    }
    glDeleteTextures(1, &t->name);
    textures_.Remove(texture.id);
    ++fixedGeneration_;
}

bool COpenGLDevice::UpdateTexture(GpuTexture texture, int level, int x, int y, int width, int height,
                                  const void* pixels, int pitch) {
    GlTexture* t = textures_.Get(texture.id);
    if (!t || !pixels || level < 0 || level >= t->levels) return Fail(false, "no such texture level");
    int levelWidth = std::max(1, t->width >> level), levelHeight = std::max(1, t->height >> level);
    int bpp = t->format->bytesPerPixel;
    // The pitch must be a whole number of pixels, since GL takes the row length in pixels and not
    // in bytes.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > levelWidth || y + height > levelHeight ||
        pitch < width * bpp || pitch % bpp != 0)
        return Fail(false, "update rectangle outside the texture");
    (void)glGetError();
    glActiveTexture(GL_TEXTURE0);
    gl_.activeUnit = 0;
    glBindTexture(GL_TEXTURE_2D, t->name);
    // Lets a narrow rectangle be read out of a wider image: a pitch of 1024 at 4 bytes per pixel
    // steps 256 pixels per row, even for a 100-pixel update.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / bpp);
    glTexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, t->format->pixelFormat, t->format->pixelType, pixels);
    // Row length is context state and would also apply to later uploads; 0 means rows as wide as
    // the upload.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, gl_.textures[0]);
    if (t->format->kind == GlFormatKind::Colour) {
        // Only a single level that was written whole by opaque uploads counts; draws into it may not be.
        const bool whole = x == 0 && y == 0 && width == levelWidth && height == levelHeight;
        // A partial upload can keep the flag but not gain it: one translucent patch clears it, and
        // only an opaque upload of the whole level sets it again.
        t->opaque = t->levels == 1 && !t->renderTarget && (whole || t->opaque) &&
                    AlphaIsOne(t->format->format, static_cast<const uint8_t*>(pixels), width, height, pitch);
    }
    return glGetError() == GL_NO_ERROR || Fail(false, "texture upload failed");
}

// Makes a level's surface on the first request and returns the same id afterwards. The surface has
// no storage of its own: it refers to the texture's GL name and level.
GpuSurface COpenGLDevice::GetTextureSurface(GpuTexture texture, int level) {
    GlTexture* t = textures_.Get(texture.id);
    if (!t || level < 0 || level >= t->levels) return Fail(GpuSurface{}, "no such texture level");
    if (uint32_t id = t->surfaces[size_t(level)]) return GpuSurface{id};
    GlSurface surface;
    GlFormatKind kind = t->format->kind;
    bool depth = kind == GlFormatKind::Depth || kind == GlFormatKind::DepthStencil;
    surface.desc = {std::max(1, t->width >> level), std::max(1, t->height >> level), t->format->format, 0, depth};
    surface.format = t->format;
    surface.texture = t->name;
    surface.level = level;
    surface.ownerTexture = texture.id;
    uint32_t id = surfaces_.Add(surface);
    // Recorded so that later calls find it and ReleaseTextureSurfaces can drop it with the
    // texture.
    textures_.Get(texture.id)->surfaces[size_t(level)] = id;
    return GpuSurface{id};
}

// Only records the choice; the GL bind waits for ApplyTextures. A handle that no longer resolves
// is taken as no texture.
void COpenGLDevice::SetTexture(int stage, GpuTexture texture) {
    if (stage < 0 || stage >= kGpuSamplerStages) return;
    if (texture && !textures_.Get(texture.id)) texture = {};
    if (stageTextures_[stage] == texture) return;
    // Counts only stage 0 going between empty and filled; swapping one texture for another leaves
    // the generation alone.
    if (stage == 0 && bool(stageTextures_[0]) != bool(texture)) ++fixedGeneration_;
    stageTextures_[stage] = texture;
}

GpuTexture COpenGLDevice::GetTexture(int stage) {
    return stage >= 0 && stage < kGpuSamplerStages ? stageTextures_[stage] : GpuTexture{};
}

void COpenGLDevice::SetSamplerState(int stage, GpuSamplerState state, uint32_t value) {
    if (stage < 0 || stage >= kGpuSamplerStages || uint32_t(state) >= kGpuSamplerStateCount) return;
    uint32_t& slot = samplerStates_[stage][uint32_t(state)];
    if (slot == value) return;
    slot = value;
    // One bit per stage, so several changes before a draw cost one ApplySampler.
    samplersDirty_ |= 1u << stage;
}

uint32_t COpenGLDevice::GetSamplerState(int stage, GpuSamplerState state) {
    if (stage < 0 || stage >= kGpuSamplerStages || uint32_t(state) >= kGpuSamplerStateCount) return 0;
    return samplerStates_[stage][uint32_t(state)];
}

void COpenGLDevice::SetTextureStageState(int stage, GpuTextureStageState state, uint32_t value) {
    if (stage < 0 || stage >= kGpuSamplerStages || uint32_t(state) >= kGpuTextureStageStateCount) return;
    uint32_t& slot = stageStates_[stage][uint32_t(state)];
    if (slot == value) return;
    slot = value;
    if (stage == 0) ++fixedGeneration_;
}

uint32_t COpenGLDevice::GetTextureStageState(int stage, GpuTextureStageState state) {
    if (stage < 0 || stage >= kGpuSamplerStages || uint32_t(state) >= kGpuTextureStageStateCount) return 0;
    return stageStates_[stage][uint32_t(state)];
}

// Rewrites all of the stage's sampler parameters from the stored values, whichever of them
// changed.
void COpenGLDevice::ApplySampler(int stage) {
    const uint32_t* s = samplerStates_[stage];
    GLuint sampler = samplers_[stage];
    auto state = [s](GpuSamplerState which) { return s[uint32_t(which)]; };
    // Filter values above linear are treated as linear too.
    bool magLinear = state(GpuSamplerState::MagFilter) >= kGpuTexFilterLinear;
    bool minLinear = state(GpuSamplerState::MinFilter) >= kGpuTexFilterLinear;
    uint32_t mip = state(GpuSamplerState::MipFilter);
    // GL folds Direct3D's minification and mip filters into one value: linear with point mips
    // becomes GL_LINEAR_MIPMAP_NEAREST. Without a mip filter only the base level is sampled.
    GLenum minFilter = mip == kGpuTexFilterNone ? (minLinear ? GL_LINEAR : GL_NEAREST)
                     : mip == kGpuTexFilterPoint ? (minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                     : (minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(AddressMode(state(GpuSamplerState::AddressU))));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(AddressMode(state(GpuSamplerState::AddressV))));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(AddressMode(state(GpuSamplerState::AddressW))));
    uint32_t border = state(GpuSamplerState::BorderColor);
    // The colour is packed as ARGB and GL wants RGBA floats: 0x80FF0000 becomes 1, 0, 0 and about
    // 0.5.
    float colour[4] = {((border >> 16) & 255) / 255.0f, ((border >> 8) & 255) / 255.0f, (border & 255) / 255.0f,
                       (border >> 24) / 255.0f};
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, colour);
    // The bias is a float carried in an integer state: 0x3F800000 means 1.0, so a numeric
    // conversion would give a huge value.
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, FloatFromBits(state(GpuSamplerState::MipMapLodBias)));
    // The largest (most detailed) level that may be used is the smallest level of detail.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(state(GpuSamplerState::MaxMipLevel)));
}

// Brings GL in line with the recorded samplers and textures. With allStages false only stage 0 is
// handled, and the dirty bits of the others stay set for a later full call.
void COpenGLDevice::ApplyTextures(bool allStages) {
    int stages = allStages ? kGpuSamplerStages : 1;
    for (int stage = 0; stage < stages; ++stage) {
        if (samplersDirty_ & (1u << stage)) {
            ApplySampler(stage);
            samplersDirty_ &= ~(1u << stage);
        }
        GlTexture* t = textures_.Get(stageTextures_[stage].id);
        GLuint name = t ? t->name : 0;
        // Comes after the sampler step, so a stage whose texture is unchanged still gets its new
        // sampler states.
        if (gl_.textures[stage] == name) continue;
        if (gl_.activeUnit != stage) {
            glActiveTexture(GLenum(GL_TEXTURE0 + stage));
            gl_.activeUnit = stage;
        }
        glBindTexture(GL_TEXTURE_2D, name);
        gl_.textures[stage] = name;
    }
    if (gl_.activeUnit != 0) {
        glActiveTexture(GL_TEXTURE0);
        gl_.activeUnit = 0;
    }
}
