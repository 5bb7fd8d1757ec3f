// host/gpu/opengl_device_shaders.cpp: the GLSL 330 programs that stand in for the fixed-function
// stages, and user programs compiled from GLSL source with their uniform tables.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "host/gpu/opengl_device.h"

namespace {
// SHADE is "flat" or "smooth". Inputs missing from a layout read GL's constant attributes, which the
// draw code sets: colour white, the rest zero.
// Both stages compute fog: per vertex, or per pixel from the interpolated depth.
constexpr const char* kFogSource = R"(
uniform int uFogFunc;    // 1 exp, 2 exp2, 3 linear
uniform vec3 uFogParams;  // start, end, density

float FogFactor(float d) {
    float f = 1.0;
    if (uFogFunc == 3) f = (uFogParams.y - d) / (uFogParams.y - uFogParams.x);
    else if (uFogFunc == 1) f = exp(-uFogParams.z * d);
    else if (uFogFunc == 2) f = exp(-(uFogParams.z * d) * (uFogParams.z * d));
    return clamp(f, 0.0, 1.0);
}
)";

constexpr const char* kFixedVertexSource = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec2 aTexCoord;

uniform mat4 uWorld, uView, uProjection;
uniform mat3 uNormalMatrix;  // inverse transpose of the world's 3 x 3 part
uniform bool uLighting, uNormalize;
uniform vec4 uAmbient, uMatDiffuse, uMatAmbient, uMatEmissive;
uniform bvec3 uFromVertex;  // diffuse, ambient, emissive taken from the vertex colour
uniform int uLightCount;    // enabled lights, packed first
uniform int uLightType[8];  // 1 point (and spot), 3 directional
uniform vec4 uLightDiffuse[8], uLightAmbient[8], uLightAttenuation[8];  // attenuation: a0, a1, a2, range
uniform vec3 uLightPosition[8], uLightDirection[8];
uniform int uFogSource;  // 0 none, 1 per pixel from depth, 2 per vertex
uniform bool uFogUsesW, uRangeFog;

SHADE out vec4 vColour;
out vec2 vTexCoord;
out float vFog;

void main() {
    vec4 world = uWorld * vec4(aPosition, 1.0);
    vec4 eye = uView * world;
    vec4 clip = uProjection * eye;
    vec4 colour = aColour;
    if (uLighting) {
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
    }
    vColour = colour;
    vTexCoord = aTexCoord;
    vFog = 1.0;
    if (uFogSource == 1) vFog = uFogUsesW ? clip.w : clip.z / clip.w;
    else if (uFogSource == 2) vFog = FogFactor(uRangeFog ? length(eye.xyz) : abs(eye.z));
    gl_Position = vec4(clip.x, -clip.y, 2.0 * clip.z - clip.w, clip.w);
}
)";

constexpr const char* kFixedFragmentSource = R"(
SHADE in vec4 vColour;
in vec2 vTexCoord;
in float vFog;

uniform sampler2D uTexture;
uniform bool uHasTexture;  // a stage without a texture passes the diffuse colour on
uniform ivec3 uColourStage, uAlphaStage;  // operation, argument 1, argument 2
uniform int uAlphaFunc;  // 0 no alpha test, else the comparison 1..8
uniform int uAlphaRef;
uniform int uFogSource;
uniform vec3 uFogColour;

layout(location = 0) out vec4 oColour;

vec4 Argument(int a, vec4 diffuse, vec4 texel) { return a == 2 ? texel : diffuse; }

vec4 Operation(ivec3 stage, vec4 diffuse, vec4 texel) {
    vec4 a1 = Argument(stage.y, diffuse, texel);
    vec4 a2 = Argument(stage.z, diffuse, texel);
    if (stage.x == 2) return a1;
    if (stage.x == 3) return a2;
    if (stage.x == 4) return a1 * a2;
    if (stage.x == 5) return min(2.0 * a1 * a2, 1.0);
    if (stage.x == 6) return min(4.0 * a1 * a2, 1.0);
    if (stage.x == 7) return min(a1 + a2, 1.0);
    return diffuse;
}

bool Compare(int func, int a, int b) {
    if (func == 1) return false;
    if (func == 2) return a < b;
    if (func == 3) return a == b;
    if (func == 4) return a <= b;
    if (func == 5) return a > b;
    if (func == 6) return a != b;
    if (func == 7) return a >= b;
    return true;
}

void main() {
    vec4 colour = vColour;
    if (uHasTexture) {
        vec4 texel = texture(uTexture, vTexCoord);
        colour = vec4(Operation(uColourStage, vColour, texel).rgb, Operation(uAlphaStage, vColour, texel).a);
    }
    if (uAlphaFunc != 0 && !Compare(uAlphaFunc, int(colour.a * 255.0 + 0.5), uAlphaRef)) discard;
    if (uFogSource != 0) {
        float f = uFogSource == 1 ? FogFactor(vFog) : vFog;
        colour.rgb = mix(uFogColour, colour.rgb, f);
    }
    oColour = colour;
}
)";

constexpr const char* kFixedUniformNames[kFxUniformCount] = {
    "uWorld", "uView", "uProjection", "uNormalMatrix", "uLighting", "uNormalize", "uAmbient",
    "uMatDiffuse", "uMatAmbient", "uMatEmissive", "uFromVertex", "uLightCount", "uLightType",
    "uLightDiffuse", "uLightAmbient", "uLightPosition", "uLightDirection", "uLightAttenuation",
    "uFogSource", "uFogFunc", "uFogUsesW", "uRangeFog", "uFogParams", "uFogColour",
    "uTexture", "uHasTexture", "uColourStage", "uAlphaStage", "uAlphaFunc", "uAlphaRef",
};

// GL uniform types as constant tables describe them.
struct UniformShape {
    GLenum type;
    GpuUniformKind kind;
    int rows, columns;
};
constexpr UniformShape kUniformShapes[] = {
    {GL_FLOAT, GpuUniformKind::Float, 1, 1},          {GL_FLOAT_VEC2, GpuUniformKind::Float, 1, 2},
    {GL_FLOAT_VEC3, GpuUniformKind::Float, 1, 3},     {GL_FLOAT_VEC4, GpuUniformKind::Float, 1, 4},
    {GL_FLOAT_MAT2, GpuUniformKind::Float, 2, 2},     {GL_FLOAT_MAT3, GpuUniformKind::Float, 3, 3},
    {GL_FLOAT_MAT4, GpuUniformKind::Float, 4, 4},     {GL_FLOAT_MAT2x3, GpuUniformKind::Float, 3, 2},
    {GL_FLOAT_MAT2x4, GpuUniformKind::Float, 4, 2},   {GL_FLOAT_MAT3x2, GpuUniformKind::Float, 2, 3},
    {GL_FLOAT_MAT3x4, GpuUniformKind::Float, 4, 3},   {GL_FLOAT_MAT4x2, GpuUniformKind::Float, 2, 4},
    {GL_FLOAT_MAT4x3, GpuUniformKind::Float, 3, 4},   {GL_INT, GpuUniformKind::Int, 1, 1},
    {GL_INT_VEC2, GpuUniformKind::Int, 1, 2},         {GL_INT_VEC3, GpuUniformKind::Int, 1, 3},
    {GL_INT_VEC4, GpuUniformKind::Int, 1, 4},         {GL_UNSIGNED_INT, GpuUniformKind::Int, 1, 1},
    {GL_UNSIGNED_INT_VEC2, GpuUniformKind::Int, 1, 2}, {GL_UNSIGNED_INT_VEC3, GpuUniformKind::Int, 1, 3},
    {GL_UNSIGNED_INT_VEC4, GpuUniformKind::Int, 1, 4}, {GL_BOOL, GpuUniformKind::Bool, 1, 1},
    {GL_BOOL_VEC2, GpuUniformKind::Bool, 1, 2},       {GL_BOOL_VEC3, GpuUniformKind::Bool, 1, 3},
    {GL_BOOL_VEC4, GpuUniformKind::Bool, 1, 4},       {GL_SAMPLER_2D, GpuUniformKind::Sampler, 1, 1},
    {GL_SAMPLER_CUBE, GpuUniformKind::Sampler, 1, 1}, {GL_SAMPLER_3D, GpuUniformKind::Sampler, 1, 1},
    {GL_SAMPLER_2D_SHADOW, GpuUniformKind::Sampler, 1, 1},
};

// Attribute names to declaration usages, first match wins (so "binormal" is not taken as "normal").
struct AttributeWord {
    const char* word;
    uint8_t usage;
};
constexpr AttributeWord kAttributeWords[] = {
    {"binormal", 7}, {"tangent", 6}, {"blendweight", 1}, {"weight", 1}, {"blendind", 2}, {"indices", 2},
    {"normal", 3},   {"psize", 4},   {"pointsize", 4},   {"texcoord", 5}, {"texturecoord", 5}, {"uv", 5},
    {"colour", 10},  {"color", 10},  {"position", 0},    {"pos", 0},      {"vertex", 0},   {"fog", 11},
    {"depth", 12},
};

// The usage and usage index an attribute reads, from its name ("in_TextureCoord1": texture
// coordinate 1); false when the name says nothing we know.
bool AttributeSemantic(const std::string& name, uint8_t* usage, uint8_t* usageIndex) {
    std::string lower;
    for (char c : name) lower += char(std::tolower(static_cast<unsigned char>(c)));
    size_t digits = lower.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(lower[digits - 1]))) --digits;
    *usageIndex = digits < lower.size() ? uint8_t(std::atoi(lower.c_str() + digits)) : 0;
    for (const AttributeWord& w : kAttributeWords) {
        if (lower.find(w.word) != std::string::npos) {
            *usage = w.usage;
            return true;
        }
    }
    return false;
}

// Splits out the version and extension lines, so the text can be put behind our own version line
// and prelude. Removed lines become blank, keeping the line numbers of compiler messages.
std::string TakeHeader(const std::string& source, int* version, std::string* extensions) {
    std::string body;
    *version = 0;
    size_t start = 0;
    while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string::npos) end = source.size();
        std::string line = source.substr(start, end - start);
        size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos && line.compare(first, 8, "#version") == 0) {
            *version = std::atoi(line.c_str() + first + 8);
            line.clear();
        } else if (first != std::string::npos && line.compare(first, 10, "#extension") == 0) {
            *extensions += line + "\n";
            line.clear();
        }
        body += line;
        body += '\n';
        start = end + 1;
    }
    return body;
}

// Both stages get a main of ours around the source's own: the vertex stage flips y and remaps z to
// GL's clip space; the fragment stage adds the alpha test where it knows the colour written.
std::string PrepareSource(const char* source, bool vertex, bool* alphaTest) {
    int version = 0;
    std::string extensions;
    std::string body = TakeHeader(source, &version, &extensions);
    bool legacy = version < 330;  // attribute, varying, texture2D, gl_FragColor
    std::string text = "#version 330 core\n" + extensions;
    std::string colour;
    if (legacy) {
        text += vertex ? "#define attribute in\n#define varying out\n" : "#define varying in\n";
        text += "#define texture2D texture\n#define texture2DLod textureLod\n#define textureCube texture\n";
        if (!vertex && body.find("gl_FragData") != std::string::npos) {
            text += "out vec4 gpu_FragData[4];\n#define gl_FragData gpu_FragData\n";
            colour = "gpu_FragData[0]";
        } else if (!vertex && body.find("gl_FragColor") != std::string::npos) {
            text += "out vec4 gpu_FragColour;\n#define gl_FragColor gpu_FragColour\n";
            colour = "gpu_FragColour";
        }
    }
    text += "#define main gpu_UserMain\n#line 1\n" + body + "#undef main\n";
    *alphaTest = !colour.empty();
    if (vertex) {
        text += "void main() {\n    gpu_UserMain();\n"
                "    gl_Position = vec4(gl_Position.x, -gl_Position.y, 2.0 * gl_Position.z - gl_Position.w, gl_Position.w);\n}\n";
    } else if (*alphaTest) {
        text += "uniform ivec2 gpu_AlphaTest;  // comparison 1..8 (0 none), reference 0..255\n"
                "void main() {\n    gpu_UserMain();\n    int a = int(" + colour + ".a * 255.0 + 0.5);\n"
                "    int f = gpu_AlphaTest.x, r = gpu_AlphaTest.y;\n"
                "    if (f == 1 || (f == 2 && a >= r) || (f == 3 && a != r) || (f == 4 && a > r) ||\n"
                "        (f == 5 && a <= r) || (f == 6 && a == r) || (f == 7 && a < r)) discard;\n}\n";
    } else {
        text += "void main() { gpu_UserMain(); }\n";
    }
    return text;
}

// The row-major inverse transpose of the 3 x 3 part of a row-major 4 x 4 matrix (identity when singular).
void NormalMatrix(const float* m, float* out) {
    float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    float c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
    float det = a * c00 + b * c01 + c * c02;
    if (std::fabs(det) < 1e-20f) {
        for (int k = 0; k < 9; ++k) out[k] = (k % 4 == 0) ? 1.0f : 0.0f;
        return;
    }
    float inv = 1.0f / det;
    // The cofactor matrix over the determinant is the inverse transpose.
    out[0] = c00 * inv, out[1] = c01 * inv, out[2] = c02 * inv;
    out[3] = (c * h - b * i) * inv, out[4] = (a * i - c * g) * inv, out[5] = (b * g - a * h) * inv;
    out[6] = (b * f - c * e) * inv, out[7] = (c * d - a * f) * inv, out[8] = (a * e - b * d) * inv;
}

float FloatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void ColourToFloats(uint32_t argb, float* out) {
    out[0] = ((argb >> 16) & 255) / 255.0f;
    out[1] = ((argb >> 8) & 255) / 255.0f;
    out[2] = (argb & 255) / 255.0f;
    out[3] = (argb >> 24) / 255.0f;
}
// The info log of a shader or program that failed, without its trailing zero.
std::string InfoLog(GLuint object, void (*getParameter)(GLuint, GLenum, GLint*),
                    void (*getLog)(GLuint, GLsizei, GLsizei*, GLchar*)) {
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    std::string message(size_t(std::max(length, 1)), '\0');
    getLog(object, length, nullptr, message.data());
    message.resize(std::strlen(message.c_str()));
    return message;
}
}  // namespace

GLuint COpenGLDevice::CompileStage(GLenum stage, const std::string& source, std::string* log) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    if (log) *log = InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
    glDeleteShader(shader);
    return 0;
}

namespace {
GLuint LinkProgram(GLuint vertex, GLuint fragment, std::string* log) {
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return program;
    if (log) *log = InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
    glDeleteProgram(program);
    return 0;
}
}  // namespace

bool COpenGLDevice::MakeFixedPrograms(std::string* whyNot) {
    const char* shades[2] = {"smooth", "flat"};
    for (int i = 0; i < 2; ++i) {
        std::string header = std::string("#version 330 core\n#define SHADE ") + shades[i] + "\n";
        std::string log;
        GLuint vertex = CompileStage(GL_VERTEX_SHADER, header + kFogSource + kFixedVertexSource, &log);
        GLuint fragment = vertex ? CompileStage(GL_FRAGMENT_SHADER, header + kFogSource + kFixedFragmentSource, &log) : 0;
        GLuint program = fragment ? LinkProgram(vertex, fragment, &log) : 0;
        if (!program) {
            if (vertex && !fragment) glDeleteShader(vertex);
            *whyNot = "fixed-function program: " + log;
            return false;
        }
        fixed_[i].name = program;
        for (int u = 0; u < kFxUniformCount; ++u) fixed_[i].locations[u] = glGetUniformLocation(program, kFixedUniformNames[u]);
        UseProgram(program);
        glUniform1i(fixed_[i].locations[kFxTexture], 0);
    }
    UseProgram(0);
    return true;
}

void COpenGLDevice::UploadFixedUniforms(GlFixedProgram& p, bool layoutHasColour) {
    if (p.uploadedGeneration == fixedGeneration_ && p.uploadedHasColour == int(layoutHasColour)) return;
    p.uploadedGeneration = fixedGeneration_;
    p.uploadedHasColour = int(layoutHasColour);
    const GLint* at = p.locations;
    auto rs = [this](GpuRenderState s) { return renderStates_[uint32_t(s)]; };

    glUniformMatrix4fv(at[kFxWorld], 1, GL_FALSE, world_);
    glUniformMatrix4fv(at[kFxView], 1, GL_FALSE, view_);
    glUniformMatrix4fv(at[kFxProjection], 1, GL_FALSE, projection_);
    float normal[9];
    NormalMatrix(world_, normal);
    glUniformMatrix3fv(at[kFxNormalMatrix], 1, GL_FALSE, normal);

    glUniform1i(at[kFxLighting], rs(GpuRenderState::Lighting) != 0);
    glUniform1i(at[kFxNormalize], rs(GpuRenderState::NormalizeNormals) != 0);
    float ambient[4];
    ColourToFloats(rs(GpuRenderState::Ambient), ambient);
    glUniform4fv(at[kFxAmbient], 1, ambient);
    glUniform4fv(at[kFxMatDiffuse], 1, &material_.diffuse.r);
    glUniform4fv(at[kFxMatAmbient], 1, &material_.ambient.r);
    glUniform4fv(at[kFxMatEmissive], 1, &material_.emissive.r);
    // Material sources: 0 material, 1 the vertex colour (only when the layout has one).
    bool fromVertex = layoutHasColour && rs(GpuRenderState::ColorVertex) != 0;
    glUniform3i(at[kFxFromVertex], fromVertex && rs(GpuRenderState::DiffuseMaterialSource) == 1,
                fromVertex && rs(GpuRenderState::AmbientMaterialSource) == 1,
                fromVertex && rs(GpuRenderState::EmissiveMaterialSource) == 1);

    GLint types[kGpuMaxLights] = {};
    float diffuse[kGpuMaxLights * 4] = {}, lightAmbient[kGpuMaxLights * 4] = {}, attenuation[kGpuMaxLights * 4] = {};
    float position[kGpuMaxLights * 3] = {}, direction[kGpuMaxLights * 3] = {};
    int count = 0;
    for (int i = 0; i < kGpuMaxLights; ++i) {
        if (!lightEnabled_[i]) continue;
        const GpuLight& l = lights_[i];
        types[count] = l.type == 3 ? 3 : 1;
        std::memcpy(&diffuse[count * 4], &l.diffuse.r, 16);
        std::memcpy(&lightAmbient[count * 4], &l.ambient.r, 16);
        float att[4] = {l.attenuation0, l.attenuation1, l.attenuation2, l.range};
        std::memcpy(&attenuation[count * 4], att, 16);
        std::memcpy(&position[count * 3], l.position, 12);
        std::memcpy(&direction[count * 3], l.direction, 12);
        ++count;
    }
    glUniform1i(at[kFxLightCount], count);
    glUniform1iv(at[kFxLightType], kGpuMaxLights, types);
    glUniform4fv(at[kFxLightDiffuse], kGpuMaxLights, diffuse);
    glUniform4fv(at[kFxLightAmbient], kGpuMaxLights, lightAmbient);
    glUniform4fv(at[kFxLightAttenuation], kGpuMaxLights, attenuation);
    glUniform3fv(at[kFxLightPosition], kGpuMaxLights, position);
    glUniform3fv(at[kFxLightDirection], kGpuMaxLights, direction);

    // Table (per-pixel) fog wins over vertex fog when both are set.
    uint32_t tableMode = rs(GpuRenderState::FogTableMode), vertexMode = rs(GpuRenderState::FogVertexMode);
    int source = 0, func = 0;
    if (rs(GpuRenderState::FogEnable)) {
        if (tableMode >= 1 && tableMode <= 3) source = 1, func = int(tableMode);
        else if (vertexMode >= 1 && vertexMode <= 3) source = 2, func = int(vertexMode);
    }
    glUniform1i(at[kFxFogSource], source);
    glUniform1i(at[kFxFogFunc], func);
    // A projection whose w is the eye depth gives fog by depth in the eye; others by z over w.
    glUniform1i(at[kFxFogUsesW], projection_[11] != 0.0f);
    glUniform1i(at[kFxRangeFog], rs(GpuRenderState::RangeFogEnable) != 0);
    glUniform3f(at[kFxFogParams], FloatFromBits(rs(GpuRenderState::FogStart)), FloatFromBits(rs(GpuRenderState::FogEnd)),
                FloatFromBits(rs(GpuRenderState::FogDensity)));
    float fog[4];
    ColourToFloats(rs(GpuRenderState::FogColor), fog);
    glUniform3fv(at[kFxFogColour], 1, fog);

    glUniform1i(at[kFxHasTexture], textures_.Get(stageTextures_[0].id) != nullptr);
    const uint32_t* st = stageStates_[0];
    auto stage = [st](GpuTextureStageState s) { return GLint(st[uint32_t(s)]); };
    glUniform3i(at[kFxColourStage], stage(GpuTextureStageState::ColorOp), stage(GpuTextureStageState::ColorArg1),
                stage(GpuTextureStageState::ColorArg2));
    glUniform3i(at[kFxAlphaStage], stage(GpuTextureStageState::AlphaOp), stage(GpuTextureStageState::AlphaArg1),
                stage(GpuTextureStageState::AlphaArg2));
    glUniform1i(at[kFxAlphaFunc], rs(GpuRenderState::AlphaTestEnable) ? GLint(rs(GpuRenderState::AlphaFunc)) : 0);
    glUniform1i(at[kFxAlphaRef], GLint(rs(GpuRenderState::AlphaRef) & 0xFF));
}

// ---- User programs -----------------------------------------------------------------------------

GpuProgram COpenGLDevice::CreateProgram(const char* vertexSource, const char* fragmentSource, std::string* errorText,
                                        int* failedStage) {
    auto fail = [&](int stage, const std::string& text) {
        if (errorText) *errorText = text;
        if (failedStage) *failedStage = stage;
        return Fail(GpuProgram{}, text);
    };
    if (!vertexSource || !*vertexSource) return fail(0, "empty vertex source");
    if (!fragmentSource || !*fragmentSource) return fail(1, "empty fragment source");
    bool vertexAlpha = false, alphaTest = false;
    std::string log;
    GLuint vertex = CompileStage(GL_VERTEX_SHADER, PrepareSource(vertexSource, true, &vertexAlpha), &log);
    if (!vertex) return fail(0, log);
    GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, PrepareSource(fragmentSource, false, &alphaTest), &log);
    if (!fragment) {
        glDeleteShader(vertex);
        return fail(1, log);
    }
    // A link failure is a mismatch between the stages; it is charged to the fragment stage.
    GLuint name = LinkProgram(vertex, fragment, &log);
    if (!name) return fail(1, log);

    GlProgram program;
    program.name = name;
    char text[1024];
    GLint count = 0;
    glGetProgramiv(name, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; ++i) {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(name, GLuint(i), sizeof text, nullptr, &size, &type, text);
        if (std::strncmp(text, "gl_", 3) == 0) continue;
        uint8_t usage = 0, usageIndex = 0;
        GLint location = glGetAttribLocation(name, text);
        if (location >= 0 && AttributeSemantic(text, &usage, &usageIndex))
            program.attributes.push_back({location, usage, usageIndex});
    }

    UseProgram(name);
    int nextStage = 0;
    glGetProgramiv(name, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        GLuint index = GLuint(i);
        GLint block = -1;
        glGetActiveUniformsiv(name, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(name, index, sizeof text, nullptr, &size, &type, text);
        if (block != -1 || std::strncmp(text, "gl_", 3) == 0 || std::strncmp(text, "gpu_", 4) == 0) continue;
        const UniformShape* shape = nullptr;
        for (const UniformShape& s : kUniformShapes)
            if (s.type == type) shape = &s;
        if (!shape) continue;
        GpuUniformInfo info;
        info.name = text;
        if (info.name.size() > 3 && info.name.compare(info.name.size() - 3, 3, "[0]") == 0)
            info.name.resize(info.name.size() - 3);
        info.kind = shape->kind;
        info.rows = shape->rows;
        info.columns = shape->columns;
        info.elements = size;
        info.registerCount = size * (shape->rows > 1 ? shape->columns : 1);
        GLint location = glGetUniformLocation(name, text);
        if (shape->kind == GpuUniformKind::Sampler) {
            // Samplers take the texture stages in the order GL lists them.
            if (nextStage + size <= kGpuSamplerStages) {
                info.samplerStage = nextStage;
                GLint units[kGpuSamplerStages];
                for (int e = 0; e < size; ++e) units[e] = nextStage + e;
                glUniform1iv(location, size, units);
                nextStage += size;
            }
        }
        program.uniforms.push_back(std::move(info));
        program.locations.push_back(location);
        program.types.push_back(type);
    }
    if (alphaTest) program.alphaTestLocation = glGetUniformLocation(name, "gpu_AlphaTest");
    GlProgram* current = CurrentProgram();
    UseProgram(current ? current->name : 0);
    return GpuProgram{programs_.Add(std::move(program))};
}

void COpenGLDevice::ReleaseProgram(GpuProgram program) {
    GlProgram* p = programs_.Get(program.id);
    if (!p) return;
    if (program_ == program) program_ = {};
    if (gl_.program == p->name) UseProgram(0);
    glDeleteProgram(p->name);
    programs_.Remove(program.id);
}

void COpenGLDevice::SetProgram(GpuProgram program) { program_ = programs_.Get(program.id) ? program : GpuProgram{}; }

GlProgram* COpenGLDevice::CurrentProgram() { return programs_.Get(program_.id); }

int COpenGLDevice::GetUniformCount(GpuProgram program) {
    GlProgram* p = programs_.Get(program.id);
    return p ? int(p->uniforms.size()) : 0;
}

bool COpenGLDevice::GetUniformInfo(GpuProgram program, int index, GpuUniformInfo* out) {
    GlProgram* p = programs_.Get(program.id);
    if (!p || index < 0 || index >= int(p->uniforms.size())) return Fail(false, "no such uniform");
    *out = p->uniforms[size_t(index)];
    return true;
}

namespace {
// Registers hold one column each for matrices and one element each for vectors; GL takes the same
// values packed (columns first), so only the unused register components drop out.
template <class T>
int PackRegisters(const GpuUniformInfo& u, const T* registers, int registerCount, std::vector<T>* packed) {
    int perElement = u.rows > 1 ? u.columns : 1;
    int components = u.rows > 1 ? u.rows : u.columns;
    int elements = std::min(registerCount, u.registerCount) / perElement;
    packed->clear();
    for (int e = 0; e < elements; ++e)
        for (int r = 0; r < perElement; ++r)
            for (int c = 0; c < components; ++c) packed->push_back(registers[(e * perElement + r) * 4 + c]);
    return elements;
}

void SendFloats(GLenum type, GLint location, int n, const float* v) {
    switch (type) {
        case GL_FLOAT: glUniform1fv(location, n, v); break;
        case GL_FLOAT_VEC2: glUniform2fv(location, n, v); break;
        case GL_FLOAT_VEC3: glUniform3fv(location, n, v); break;
        case GL_FLOAT_VEC4: glUniform4fv(location, n, v); break;
        case GL_FLOAT_MAT2: glUniformMatrix2fv(location, n, GL_FALSE, v); break;
        case GL_FLOAT_MAT3: glUniformMatrix3fv(location, n, GL_FALSE, v); break;
        case GL_FLOAT_MAT4: glUniformMatrix4fv(location, n, GL_FALSE, v); break;
        case GL_FLOAT_MAT2x3: glUniformMatrix2x3fv(location, n, GL_FALSE, v); break;
        case GL_FLOAT_MAT2x4: glUniformMatrix2x4fv(location, n, GL_FALSE, v); break;
        case GL_FLOAT_MAT3x2: glUniformMatrix3x2fv(location, n, GL_FALSE, v); break;
        case GL_FLOAT_MAT3x4: glUniformMatrix3x4fv(location, n, GL_FALSE, v); break;
        case GL_FLOAT_MAT4x2: glUniformMatrix4x2fv(location, n, GL_FALSE, v); break;
        case GL_FLOAT_MAT4x3: glUniformMatrix4x3fv(location, n, GL_FALSE, v); break;
    }
}

void SendInts(GLenum type, GLint location, int n, const int32_t* v) {
    switch (type) {
        case GL_INT: case GL_BOOL: glUniform1iv(location, n, v); break;
        case GL_INT_VEC2: case GL_BOOL_VEC2: glUniform2iv(location, n, v); break;
        case GL_INT_VEC3: case GL_BOOL_VEC3: glUniform3iv(location, n, v); break;
        case GL_INT_VEC4: case GL_BOOL_VEC4: glUniform4iv(location, n, v); break;
        case GL_UNSIGNED_INT: glUniform1uiv(location, n, reinterpret_cast<const GLuint*>(v)); break;
        case GL_UNSIGNED_INT_VEC2: glUniform2uiv(location, n, reinterpret_cast<const GLuint*>(v)); break;
        case GL_UNSIGNED_INT_VEC3: glUniform3uiv(location, n, reinterpret_cast<const GLuint*>(v)); break;
        case GL_UNSIGNED_INT_VEC4: glUniform4uiv(location, n, reinterpret_cast<const GLuint*>(v)); break;
    }
}
}  // namespace

// The current program, in use, when its uniform at index takes values and some are given.
GlProgram* COpenGLDevice::ValueUniformProgram(int index, const void* registers, int registerCount) {
    GlProgram* p = CurrentProgram();
    if (!p || index < 0 || index >= int(p->uniforms.size()) || !registers || registerCount <= 0)
        return Fail(nullptr, "no such uniform in the current program");
    if (p->uniforms[size_t(index)].kind == GpuUniformKind::Sampler)
        return Fail(nullptr, "samplers take textures, not values");
    UseProgram(p->name);
    return p;
}

// Values convert to the uniform's own type, the way a register written as one kind reads as another.
bool COpenGLDevice::SetUniformF(int index, const float* registers, int registerCount) {
    GlProgram* p = ValueUniformProgram(index, registers, registerCount);
    if (!p) return false;
    const GpuUniformInfo& u = p->uniforms[size_t(index)];
    if (u.kind == GpuUniformKind::Float) {
        std::vector<float> packed;
        int n = PackRegisters(u, registers, registerCount, &packed);
        if (n > 0) SendFloats(p->types[size_t(index)], p->locations[size_t(index)], n, packed.data());
        return true;
    }
    std::vector<int32_t> converted(size_t(registerCount) * 4);
    for (size_t i = 0; i < converted.size(); ++i)
        converted[i] = u.kind == GpuUniformKind::Bool ? int32_t(registers[i] != 0.0f) : int32_t(registers[i]);
    return SetUniformI(index, converted.data(), registerCount);
}

bool COpenGLDevice::SetUniformI(int index, const int32_t* registers, int registerCount) {
    GlProgram* p = ValueUniformProgram(index, registers, registerCount);
    if (!p) return false;
    const GpuUniformInfo& u = p->uniforms[size_t(index)];
    if (u.kind == GpuUniformKind::Float) {
        std::vector<float> converted(size_t(registerCount) * 4);
        for (size_t i = 0; i < converted.size(); ++i) converted[i] = float(registers[i]);
        return SetUniformF(index, converted.data(), registerCount);
    }
    std::vector<int32_t> packed;
    int n = PackRegisters(u, registers, registerCount, &packed);
    if (u.kind == GpuUniformKind::Bool)
        for (int32_t& v : packed) v = v != 0;
    if (n > 0) SendInts(p->types[size_t(index)], p->locations[size_t(index)], n, packed.data());
    return true;
}

bool COpenGLDevice::SetUniformB(int index, const int32_t* registers, int registerCount) {
    if (!registers || registerCount <= 0) return Fail(false, "no values");
    std::vector<int32_t> flags(size_t(registerCount) * 4);
    for (size_t i = 0; i < flags.size(); ++i) flags[i] = registers[i] != 0;
    return SetUniformI(index, flags.data(), registerCount);
}
