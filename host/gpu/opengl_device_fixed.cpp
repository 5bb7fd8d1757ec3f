// host/gpu/opengl_device_fixed.cpp: the fixed-function stages as specialised GLSL 330 programs: one
// per combination of the states that change the code (shade mode, texture and stage operations,
// alpha test, fog, lighting), made on first use and kept; the rest of the state goes in uniforms.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/gpu/opengl_device.h"

namespace {
// The choices are #defines in front of one text per stage, so each program holds only its own code:
// a software rasteriser runs every branch of a program for every pixel, uniform or not.
// Inputs missing from a layout read GL's constant attributes, which the draw code sets.
constexpr const char* kFogSource = R"(
#if FOG_SOURCE
uniform vec3 uFogParams;  // start, end, density
float FogFactor(float d) {
#if FOG_FUNC == 3
    float f = (uFogParams.y - d) / (uFogParams.y - uFogParams.x);
#elif FOG_FUNC == 1
    float f = exp(-uFogParams.z * d);
#else
    float f = exp(-(uFogParams.z * d) * (uFogParams.z * d));
#endif
    return clamp(f, 0.0, 1.0);
}
#endif
)";

// Both matrix paths yield the same clip position; the split path exists because lighting needs the
// world position and vertex fog needs the eye position. For fog source 1, vFog carries a raw depth
// and the fragment stage calls FogFactor per pixel; for source 2 it already holds the factor. The
// last line negates y and remaps depth from 0..w to GL's -w..w: z = 0 gives -w and z = w gives w.
constexpr const char* kVertexSource = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aColour;
SHADE out vec4 vColour;
#if TEXTURED
layout(location = 3) in vec2 aTexCoord;
out vec2 vTexCoord;
#endif
#if FOG_SOURCE
uniform bool uFogUsesW, uRangeFog;
out float vFog;
#endif
#if LIGHTING || FOG_SOURCE
uniform mat4 uWorld, uView, uProjection;
#else
uniform mat4 uWorldViewProjection;
#endif
#if LIGHTING
layout(location = 1) in vec3 aNormal;
uniform mat3 uNormalMatrix;  // inverse transpose of the world's 3 x 3 part
uniform bool uNormalize;
uniform vec4 uAmbient, uMatDiffuse, uMatAmbient, uMatEmissive;
uniform bvec3 uFromVertex;  // diffuse, ambient, emissive taken from the vertex colour
uniform int uLightCount;    // enabled lights, packed first
uniform int uLightType[8];  // 1 point (and spot), 3 directional
uniform vec4 uLightDiffuse[8], uLightAmbient[8], uLightAttenuation[8];  // attenuation: a0, a1, a2, range
uniform vec3 uLightPosition[8], uLightDirection[8];
#endif

void main() {
#if LIGHTING || FOG_SOURCE
    vec4 world = uWorld * vec4(aPosition, 1.0);
    vec4 eye = uView * world;
    vec4 clip = uProjection * eye;
#else
    vec4 clip = uWorldViewProjection * vec4(aPosition, 1.0);
#endif
    vec4 colour = aColour;
#if LIGHTING
    vec4 diffuse = uFromVertex.x ? aColour : uMatDiffuse;
    vec4 ambient = uFromVertex.y ? aColour : uMatAmbient;
    vec4 emissive = uFromVertex.z ? aColour : uMatEmissive;
    vec3 n = uNormalMatrix * aNormal;
    if (uNormalize && dot(n, n) > 0.0) n = normalize(n);
    vec3 lit = emissive.rgb + uAmbient.rgb * ambient.rgb;
    for (int i = 0; i < uLightCount; ++i) {
        vec3 l;
        float attenuation = 1.0;
        if (uLightType[i] == 3) {
            l = -normalize(uLightDirection[i]);
        } else {
            vec3 d = uLightPosition[i] - world.xyz;
            float dist = length(d);
            if (dist > uLightAttenuation[i].w) continue;
            l = dist > 0.0 ? d / dist : vec3(0.0);
            float denominator = uLightAttenuation[i].x + uLightAttenuation[i].y * dist +
                                uLightAttenuation[i].z * dist * dist;
            attenuation = denominator > 0.0 ? 1.0 / denominator : 1.0;
        }
        lit += attenuation * (uLightAmbient[i].rgb * ambient.rgb +
                              uLightDiffuse[i].rgb * diffuse.rgb * max(dot(n, l), 0.0));
    }
    colour = vec4(clamp(lit, 0.0, 1.0), diffuse.a);
#endif
    vColour = colour;
#if TEXTURED
    vTexCoord = aTexCoord;
#endif
#if FOG_SOURCE == 1
    vFog = uFogUsesW ? clip.w : clip.z / clip.w;
#elif FOG_SOURCE == 2
    vFog = FogFactor(uRangeFog ? length(eye.xyz) : abs(eye.z));
#endif
    gl_Position = vec4(clip.x, -clip.y, 2.0 * clip.z - clip.w, clip.w);
}
)";

// COLOUR is the stage's result from `texel` and vColour; PASSES the alpha test on the byte alpha `a`.
constexpr const char* kFragmentSource = R"(
SHADE in vec4 vColour;
#if TEXTURED
in vec2 vTexCoord;
uniform sampler2D uTexture;
#endif
#if ALPHA_TEST
uniform int uAlphaRef;
#endif
#if FOG_SOURCE
in float vFog;
uniform vec3 uFogColour;
#endif
layout(location = 0) out vec4 oColour;

void main() {
#if TEXTURED
    vec4 texel = texture(uTexture, vTexCoord);
    vec4 colour = COLOUR;
#else
    vec4 colour = vColour;
#endif
#if ALPHA_TEST
    int a = int(colour.a * 255.0 + 0.5);
    if (!(PASSES)) discard;
#endif
#if FOG_SOURCE == 1
    colour.rgb = mix(uFogColour, colour.rgb, FogFactor(vFog));
#elif FOG_SOURCE == 2
    colour.rgb = mix(uFogColour, colour.rgb, vFog);
#endif
    oColour = colour;
}
)";

// Stage operations 0..7 as expressions of A1 and A2; 0 and 1 (disable) pass the diffuse colour on.
constexpr const char* kStageOperations[8] = {
    "vColour", "vColour", "A1", "A2", "A1 * A2", "min(2.0 * A1 * A2, 1.0)", "min(4.0 * A1 * A2, 1.0)", "min(A1 + A2, 1.0)",
};
// Alpha comparisons 1..7 as the condition a fragment passes on; 8 (always) needs no test.
constexpr const char* kAlphaPasses[8] = {
    "true", "false", "a < uAlphaRef", "a == uAlphaRef", "a <= uAlphaRef", "a > uAlphaRef", "a != uAlphaRef",
    "a >= uAlphaRef",
};

// Entry u is looked up into locations[u], so this order has to match the kFx indices used by the
// upload code. A name that a given program compiled out gets location -1, which the glUniform
// calls ignore.
constexpr const char* kFixedUniformNames[kFxUniformCount] = {
    "uWorldViewProjection", "uWorld", "uView", "uProjection", "uNormalMatrix", "uNormalize", "uAmbient",
    "uMatDiffuse", "uMatAmbient", "uMatEmissive", "uFromVertex", "uLightCount", "uLightType",
    "uLightDiffuse", "uLightAmbient", "uLightPosition", "uLightDirection", "uLightAttenuation",
    "uFogUsesW", "uRangeFog", "uFogParams", "uFogColour", "uTexture", "uAlphaRef",
};

// One stage operation with its arguments put in: "texel" for the texture, "vColour" otherwise.
std::string StageExpression(uint8_t op, uint8_t arg1, uint8_t arg2) {
    // The table has eight entries, so op must be below 8; FixedKey maps anything larger to 0
    // before it gets here.
    std::string text = kStageOperations[op];
    // Each pass replaces the first remaining two-character placeholder. The loop ends because
    // neither replacement contains a capital A. Operation 4 with arg1 set and arg2 clear goes from
    // "A1 * A2" to "texel * A2" to "texel * vColour".
    for (size_t at; (at = text.find('A')) != std::string::npos;)
        text.replace(at, 2, (text[at + 1] == '1' ? arg1 : arg2) ? "texel" : "vColour");
    return text;
}

// Builds the text put in front of both stages. Both must get the same defines, since SHADE,
// TEXTURED and FOG_SOURCE decide which outputs the vertex stage declares and the fragment stage
// expects.
std::string Defines(const GlFixedKey& key) {
    std::string colour = StageExpression(key.colourOp, key.colourArg1, key.colourArg2);
    std::string alpha = StageExpression(key.alphaOp, key.alphaArg1, key.alphaArg2);
    // Colour and alpha can use different operations, so they are joined by component unless the
    // expressions are identical. Modulated colour with alpha from the texture gives "vec4((texel *
    // vColour).rgb, (texel).a)".
    std::string stage = colour == alpha ? colour : "vec4((" + colour + ").rgb, (" + alpha + ").a)";
    // GLSL requires #version ahead of everything but comments and white space, so the defines and
    // the stage text can only follow it.
    std::string text = "#version 330 core\n";
    text += std::string("#define SHADE ") + (key.flat ? "flat" : "smooth") + "\n";
    text += "#define TEXTURED " + std::to_string(key.textured) + "\n";
    text += "#define LIGHTING " + std::to_string(key.lighting) + "\n";
    text += "#define ALPHA_TEST " + std::to_string(key.alphaFunc != 0) + "\n";
    // With alphaFunc 0 this defines PASSES as "true", but ALPHA_TEST is then 0 and the test is not
    // compiled in.
    text += std::string("#define PASSES ") + kAlphaPasses[key.alphaFunc] + "\n";
    text += "#define FOG_SOURCE " + std::to_string(key.fogSource) + "\n";
    text += "#define FOG_FUNC " + std::to_string(key.fogFunc) + "\n";
    text += "#define COLOUR " + stage + "\n";
    return text;
}

// Applies the device's clip scale (x and y scales, y offset per w; see clipScale_) to what a
// row-major matrix for row vectors gives; the stage negates y after it.
void ScaleXY(float* m, const float* scale) {
    // With row vectors, column 0 of the matrix produces x, column 1 y and column 3 w, so changing
    // those columns in each row scales the output whatever the vertex is.
    for (int r = 0; r < 4; ++r) {
        m[r * 4] *= scale[0];
        // The offset is multiplied by the w column so that it survives the divide by w as a
        // constant shift. A row with y = 2 and w = 1, scale 0.5 and offset 0.25 gives 2 * 0.5 -
        // 0.25 * 1 = 0.75. Columns 2 and 3 stay as they were, so depth and fog are unaffected.
        m[r * 4 + 1] = m[r * 4 + 1] * scale[1] - scale[2] * m[r * 4 + 3];
    }
}

// Row-major products for row vectors: v × a × b.
void Multiply(const float* a, const float* b, float* out) {
    // out must not overlap a or b, because entries are written while later ones still read the
    // inputs.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r * 4 + c] = a[r * 4] * b[c] + a[r * 4 + 1] * b[4 + c] + a[r * 4 + 2] * b[8 + c] + a[r * 4 + 3] * b[12 + c];
}

// The row-major inverse transpose of the 3 x 3 part of a row-major 4 x 4 matrix (identity when singular).
void NormalMatrix(const float* m, float* out) {
    float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    // The first row of cofactors serves both the determinant and the first row of the result.
    float c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
    float det = a * c00 + b * c01 + c * c02;
    // Catches a collapsed world matrix before the division. A uniform scale of 1e-7 has a
    // determinant of about 1e-21 and gets the identity, while 0.001 gives about 1e-9 and is
    // inverted normally.
    if (std::fabs(det) < 1e-20f) {
        for (int k = 0; k < 9; ++k) out[k] = (k % 4 == 0) ? 1.0f : 0.0f;
        return;
    }
    float inv = 1.0f / det;
    // The cofactor matrix over the determinant is the inverse transpose.
    out[0] = c00 * inv, out[1] = c01 * inv, out[2] = c02 * inv;
    // For a world matrix that scales x by 2, the determinant is 2, so out[0] is 0.5 while out[4]
    // and out[8] are 1. That keeps normals perpendicular to the stretched surface.
    out[3] = (c * h - b * i) * inv, out[4] = (a * i - c * g) * inv, out[5] = (b * g - a * h) * inv;
    out[6] = (b * f - c * e) * inv, out[7] = (c * d - a * f) * inv, out[8] = (a * e - b * d) * inv;
}

// Render states are stored as 32-bit integers, and the fog distances and density are floats kept
// as their bit patterns: 0x3F800000 becomes 1.0. Copying the bytes avoids reading an integer
// through a float pointer.
float FloatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Reorders packed ARGB into the r, g, b, a order of a GLSL vec4: 0xFF804000 gives about 0.502,
// 0.251, 0 and 1. out needs room for four floats even if the caller uses only three.
void ColourToFloats(uint32_t argb, float* out) {
    out[0] = ((argb >> 16) & 255) / 255.0f;
    out[1] = ((argb >> 8) & 255) / 255.0f;
    out[2] = (argb & 255) / 255.0f;
    out[3] = (argb >> 24) / 255.0f;
}
}  // namespace

// Gathers just the state that changes program text. Fields of a feature that is off keep the
// values GlFixedKey starts with, so draws that differ only in unused settings can share a program.
GlFixedKey COpenGLDevice::FixedKey() {
    auto rs = [this](GpuRenderState s) { return renderStates_[uint32_t(s)]; };
    GlFixedKey key;
    key.flat = rs(GpuRenderState::ShadeMode) == 1;
    // Decided by looking the id up, not by the id itself, so an id with no texture behind it
    // selects the untextured program.
    key.textured = textures_.Get(stageTextures_[0].id) != nullptr;
    key.lighting = rs(GpuRenderState::Lighting) != 0;
    if (key.textured) {
        // Arguments: 2 is the texture; every other argument reads the diffuse colour.
        const uint32_t* st = stageStates_[0];
        // Operations outside the table become 0, which passes the diffuse colour through and keeps
        // the index in StageExpression within bounds.
        auto op = [](uint32_t v) { return uint8_t(v < 8 ? v : 0); };
        key.colourOp = op(st[uint32_t(GpuTextureStageState::ColorOp)]);
        key.colourArg1 = st[uint32_t(GpuTextureStageState::ColorArg1)] == 2;
        key.colourArg2 = st[uint32_t(GpuTextureStageState::ColorArg2)] == 2;
        key.alphaOp = op(st[uint32_t(GpuTextureStageState::AlphaOp)]);
        key.alphaArg1 = st[uint32_t(GpuTextureStageState::AlphaArg1)] == 2;
        key.alphaArg2 = st[uint32_t(GpuTextureStageState::AlphaArg2)] == 2;
    }
    uint32_t func = rs(GpuRenderState::AlphaFunc);
    // A disabled test, comparison 8 and out-of-range values all leave alphaFunc alone, so the
    // program contains no discard.
    if (rs(GpuRenderState::AlphaTestEnable) && func >= 1 && func <= 7) key.alphaFunc = uint8_t(func);
    // Table (per-pixel) fog wins over vertex fog when both are set.
    uint32_t tableMode = rs(GpuRenderState::FogTableMode), vertexMode = rs(GpuRenderState::FogVertexMode);
    // A mode outside 1..3 counts as not set: table mode 0 with vertex mode 3 gives source 2 and
    // function 3. If neither mode is valid, no fog code is compiled even though fog is enabled.
    if (rs(GpuRenderState::FogEnable)) {
        if (tableMode >= 1 && tableMode <= 3) key.fogSource = 1, key.fogFunc = uint8_t(tableMode);
        else if (vertexMode >= 1 && vertexMode <= 3) key.fogSource = 2, key.fogFunc = uint8_t(vertexMode);
    }
    return key;
}

// Finds the program for a key or builds it. On failure it returns null with the reason in log and
// adds nothing to fixed_, so the next request for that key compiles again.
GlFixedProgram* COpenGLDevice::FixedProgram(const GlFixedKey& key, std::string* log) {
    for (GlFixedProgram& p : fixed_)
        if (p.key == key) return &p;
    std::string defines = Defines(key);
    GLuint vertex = CompileStage(GL_VERTEX_SHADER, defines + kFogSource + kVertexSource, log);
    // Each step runs only if the one before it succeeded, so a single zero name at the end covers
    // all three failures.
    GLuint fragment = vertex ? CompileStage(GL_FRAGMENT_SHADER, defines + kFogSource + kFragmentSource, log) : 0;
    GLuint name = fragment ? LinkProgram(vertex, fragment, log) : 0;
    if (!name) {
        // The vertex shader has to be deleted here only when the fragment stage failed, because
        // then LinkProgram was never called with it.
        if (vertex && !fragment) glDeleteShader(vertex);
        return nullptr;
    }
    GlFixedProgram& p = fixed_.emplace_back();
    p.key = key;
    p.name = name;
    for (int u = 0; u < kFxUniformCount; ++u) p.locations[u] = glGetUniformLocation(name, kFixedUniformNames[u]);
    // glUniform1i writes to the program in use, so the program must be bound first. The sampler
    // value stays with the program object, so pointing it at unit 0 once is enough.
    UseProgram(name);
    if (p.locations[kFxTexture] >= 0) glUniform1i(p.locations[kFxTexture], 0);
    return &p;
}

// The key is rebuilt only when fixedGeneration_ has moved or no program is chosen yet. Code that
// changes anything FixedKey or UploadFixedUniforms reads must therefore advance fixedGeneration_,
// or draws carry on with the old program and uniforms.
bool COpenGLDevice::UseFixedProgram(bool layoutHasColour) {
    if (fixedKeyGeneration_ != fixedGeneration_ || !currentFixed_) {
        GlFixedKey key = FixedKey();
        // Many changes, such as a new matrix, advance the generation without altering the key; the
        // search through fixed_ is then skipped.
        if (!currentFixed_ || !(currentFixed_->key == key)) {
            std::string log;
            GlFixedProgram* p = FixedProgram(key, &log);
            // This exit leaves currentFixed_ and fixedKeyGeneration_ untouched, so a later call
            // does not take the new state as already handled.
            if (!p) return Fail(false, "fixed-function program: " + log);
            currentFixed_ = p;
        }
        fixedKeyGeneration_ = fixedGeneration_;
    }
    // Must come before the upload, whose glUniform calls act on the bound program.
    UseProgram(currentFixed_->name);
    UploadFixedUniforms(*currentFixed_, layoutHasColour);
    return true;
}

void COpenGLDevice::UploadFixedUniforms(GlFixedProgram& p, bool layoutHasColour) {
    // The stamp is kept per program because uniform values belong to each program object: one that
    // sat idle while state changed is refreshed when it is next used. layoutHasColour is part of
    // the check since it affects uFromVertex without advancing the generation.
    if (p.uploadedGeneration == fixedGeneration_ && p.uploadedHasColour == int(layoutHasColour)) return;
    p.uploadedGeneration = fixedGeneration_;
    p.uploadedHasColour = int(layoutHasColour);
    const GLint* at = p.locations;
    auto rs = [this](GpuRenderState s) { return renderStates_[uint32_t(s)]; };

    // This uniform exists only in programs with neither lighting nor fog, so its location tells
    // which matrix path was compiled.
    if (at[kFxWorldViewProjection] >= 0) {
        float worldView[16], all[16];
        Multiply(world_, view_, worldView);
        Multiply(worldView, projection_, all);
        ScaleXY(all, clipScale_);
        // GL_FALSE is right for these row-major arrays: GLSL takes each row as a column, so its
        // matrix * vector equals the row vector times matrix used here.
        glUniformMatrix4fv(at[kFxWorldViewProjection], 1, GL_FALSE, all);
    }
    // The world location stands for all three matrices, which are declared and used together.
    if (at[kFxWorld] >= 0) {
        glUniformMatrix4fv(at[kFxWorld], 1, GL_FALSE, world_);
        glUniformMatrix4fv(at[kFxView], 1, GL_FALSE, view_);
        float projection[16];
        // Scaling works on a copy; applied to projection_ itself it would build up with every
        // upload. World and view stay unscaled, so lighting and eye-space fog distances do not
        // shift with the clip scale.
        std::memcpy(projection, projection_, sizeof projection);
        ScaleXY(projection, clipScale_);
        glUniformMatrix4fv(at[kFxProjection], 1, GL_FALSE, projection);
    }
    // The reference is kept to one byte to match the shader, which rounds alpha to 0..255 before
    // comparing. Alpha 0.5 becomes int(127.5 + 0.5) = 128 and passes "a >= uAlphaRef" with a
    // reference of 0x80.
    if (p.key.alphaFunc) glUniform1i(at[kFxAlphaRef], GLint(rs(GpuRenderState::AlphaRef) & 0xFF));

    if (p.key.lighting) {
        float normal[9];
        NormalMatrix(world_, normal);
        glUniformMatrix3fv(at[kFxNormalMatrix], 1, GL_FALSE, normal);
        glUniform1i(at[kFxNormalize], rs(GpuRenderState::NormalizeNormals) != 0);
        float ambient[4];
        ColourToFloats(rs(GpuRenderState::Ambient), ambient);
        glUniform4fv(at[kFxAmbient], 1, ambient);
        // Passing the address of r reads four floats, so r, g, b and a must lie next to each other
        // in the material's colours, as in the lights' colours copied below.
        glUniform4fv(at[kFxMatDiffuse], 1, &material_.diffuse.r);
        glUniform4fv(at[kFxMatAmbient], 1, &material_.ambient.r);
        glUniform4fv(at[kFxMatEmissive], 1, &material_.emissive.r);
        // Material sources: 0 material, 1 the vertex colour (only when the layout has one).
        bool fromVertex = layoutHasColour && rs(GpuRenderState::ColorVertex) != 0;
        // The first flag also decides the output alpha, since the shader takes it from whichever
        // diffuse colour was chosen.
        glUniform3i(at[kFxFromVertex], fromVertex && rs(GpuRenderState::DiffuseMaterialSource) == 1,
                    fromVertex && rs(GpuRenderState::AmbientMaterialSource) == 1,
                    fromVertex && rs(GpuRenderState::EmissiveMaterialSource) == 1);

        // These arrays mirror the shader's, which are declared with 8 elements, so kGpuMaxLights
        // must not exceed that without changing the shader text too.
        GLint types[kGpuMaxLights] = {};
        float diffuse[kGpuMaxLights * 4] = {}, lightAmbient[kGpuMaxLights * 4] = {}, attenuation[kGpuMaxLights * 4] = {};
        float position[kGpuMaxLights * 3] = {}, direction[kGpuMaxLights * 3] = {};
        int count = 0;
        // Enabled lights are packed to the front so the shader can loop to a count without testing
        // flags: with lights 0 and 3 enabled, they land in slots 0 and 1 and count is 2.
        for (int i = 0; i < kGpuMaxLights; ++i) {
            if (!lightEnabled_[i]) continue;
            const GpuLight& l = lights_[i];
            types[count] = l.type == 3 ? 3 : 1;
            std::memcpy(&diffuse[count * 4], &l.diffuse.r, 16);
            std::memcpy(&lightAmbient[count * 4], &l.ambient.r, 16);
            // The shader compares distance with the range in w first and skips the light beyond
            // it. Within range, factors 1, 0 and 0.25 at distance 2 give 1 / (1 + 0 + 0.25 * 4) =
            // 0.5.
            float att[4] = {l.attenuation0, l.attenuation1, l.attenuation2, l.range};
            std::memcpy(&attenuation[count * 4], att, 16);
            std::memcpy(&position[count * 3], l.position, 12);
            std::memcpy(&direction[count * 3], l.direction, 12);
            ++count;
        }
        glUniform1i(at[kFxLightCount], count);
        // Whole arrays are sent whatever the count; slots past it hold zeros and the shader does
        // not read them.
        glUniform1iv(at[kFxLightType], kGpuMaxLights, types);
        glUniform4fv(at[kFxLightDiffuse], kGpuMaxLights, diffuse);
        glUniform4fv(at[kFxLightAmbient], kGpuMaxLights, lightAmbient);
        glUniform4fv(at[kFxLightAttenuation], kGpuMaxLights, attenuation);
        glUniform3fv(at[kFxLightPosition], kGpuMaxLights, position);
        glUniform3fv(at[kFxLightDirection], kGpuMaxLights, direction);
    }

    if (p.key.fogSource) {
        // A projection whose w is the eye depth gives fog by depth in the eye; others by z over w.
        glUniform1i(at[kFxFogUsesW], projection_[11] != 0.0f);
        // Only the per-vertex fog code reads this flag, and only the per-pixel code reads
        // uFogUsesW. The one a program does not use has location -1, so setting both is harmless.
        glUniform1i(at[kFxRangeFog], rs(GpuRenderState::RangeFogEnable) != 0);
        // With linear fog from 10 to 50, a distance of 20 gives (50 - 20) / (50 - 10) = 0.75,
        // meaning three quarters of the fragment's own colour and one quarter fog.
        glUniform3f(at[kFxFogParams], FloatFromBits(rs(GpuRenderState::FogStart)),
                    FloatFromBits(rs(GpuRenderState::FogEnd)), FloatFromBits(rs(GpuRenderState::FogDensity)));
        float fog[4];
        ColourToFloats(rs(GpuRenderState::FogColor), fog);
        glUniform3fv(at[kFxFogColour], 1, fog);
    }
}
