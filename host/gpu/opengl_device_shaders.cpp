// host/gpu/opengl_device_shaders.cpp: user programs compiled from GLSL source with their uniform
// tables, and the compile and link steps that the fixed-function programs share.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "host/gpu/opengl_device.h"

namespace {
// GL uniform types as constant tables describe them.
struct UniformShape {
    GLenum type;
    GpuUniformKind kind;
    // Vectors are one row with their width in columns. A matrix has its column height in rows, so
    // GL_FLOAT_MAT2x3 (two columns of three) is stored as rows 3, columns 2. PackRegisters and
    // registerCount tell the two apart by rows > 1.
    int rows, columns;
};
// CreateProgram looks up each active uniform here by GL type. A type without an entry is left out
// of the uniform table, so a new type also needs a case in SendFloats or SendInts to be settable.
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
    // Stored as it stands in the program's attribute list, next to the index read from the name's
    // trailing digits.
    uint8_t usage;
};
// General words stand behind more specific ones: "VertexColour" contains both "colour" and
// "vertex", and reaches 10 before it can reach 0. Put a new word ahead of any entry that could
// also match the same names with another usage.
constexpr AttributeWord kAttributeWords[] = {
    {"binormal", 7}, {"tangent", 6}, {"blendweight", 1}, {"weight", 1}, {"blendind", 2}, {"indices", 2},
    {"normal", 3},   {"psize", 4},   {"pointsize", 4},   {"texcoord", 5}, {"texturecoord", 5}, {"uv", 5},
    {"colour", 10},  {"color", 10},  {"position", 0},    {"pos", 0},      {"vertex", 0},   {"fog", 11},
    {"depth", 12},
};

// The usage and usage index an attribute reads, from its name ("in_TextureCoord1": texture
// coordinate 1); false when the name says nothing we know.
bool AttributeSemantic(const std::string& name, uint8_t* usage, uint8_t* usageIndex) {
    // The words in the table are lower case, so the name is folded first. The cast matters because
    // tolower is undefined for negative char values.
    std::string lower;
    for (char c : name) lower += char(std::tolower(static_cast<unsigned char>(c)));
    // Walks back over trailing digits only: "TexCoord12" gives 12, while a digit in the middle, as
    // in "tex2_uv", is ignored and gives 0. The index is written even when no word matches.
    size_t digits = lower.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(lower[digits - 1]))) --digits;
    *usageIndex = digits < lower.size() ? uint8_t(std::atoi(lower.c_str() + digits)) : 0;
    // A match anywhere in the name counts, so prefixes such as "in_" or "a_" do no harm.
    for (const AttributeWord& w : kAttributeWords) {
        if (lower.find(w.word) != std::string::npos) {
            *usage = w.usage;
            return true;
        }
    }
    // usage is left untouched here, so the caller must test the result before reading it.
    return false;
}

// Splits out the version and extension lines, so the text can be put behind our own version line
// and prelude. Removed lines become blank, keeping the line numbers of compiler messages.
std::string TakeHeader(const std::string& source, int* version, std::string* extensions) {
    std::string body;
    *version = 0;
    size_t start = 0;
    // The <= lets the text after the last newline count as a line even when it is empty. After
    // that line start becomes size + 1, which ends the loop, and an empty source yields a single
    // newline.
    while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string::npos) end = source.size();
        std::string line = source.substr(start, end - start);
        // Leading blanks are skipped, so indented directives are recognised too. A line of blanks
        // alone gives npos and goes through unchanged.
        size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos && line.compare(first, 8, "#version") == 0) {
            *version = std::atoi(line.c_str() + first + 8);
            line.clear();
        } else if (first != std::string::npos && line.compare(first, 10, "#extension") == 0) {
            *extensions += line + "\n";
            // Only the text of the line is dropped; the newline appended below still goes out,
            // which keeps the line count equal to the source's.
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
    // Stays 0 when the source has no version line, which then counts as legacy below.
    int version = 0;
    std::string extensions;
    std::string body = TakeHeader(source, &version, &extensions);
    bool legacy = version < 330;  // attribute, varying, texture2D, gl_FragColor
    // GLSL wants the version first and extensions ahead of other code, which is why both were
    // lifted out of the body.
    std::string text = "#version 330 core\n" + extensions;
    std::string colour;
    if (legacy) {
        // A varying leaves the vertex stage and enters the fragment stage, so the same keyword
        // maps to out in one and in in the other.
        text += vertex ? "#define attribute in\n#define varying out\n" : "#define varying in\n";
        text += "#define texture2D texture\n#define texture2DLod textureLod\n#define textureCube texture\n";
        // Core profile has no built-in fragment outputs, so the old names are mapped to declared
        // ones. gl_FragData is looked for first, and its element 0 is the colour the alpha test
        // reads.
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
        // For z the range 0..w becomes -w..w: z = 0 gives -w and z = w gives w. The third scale
        // component is multiplied by w so that it is a constant offset after the perspective
        // divide.
        text += "uniform vec3 gpu_ClipScale;  // the device's guard band, flip and tie nudge\n"
                "void main() {\n    gpu_UserMain();\n"
                "    gl_Position = vec4(gl_Position.x * gpu_ClipScale.x,\n"
                "                       -gl_Position.y * gpu_ClipScale.y + gpu_ClipScale.z * gl_Position.w,\n"
                "                       2.0 * gl_Position.z - gl_Position.w, gl_Position.w);\n}\n";
    } else if (*alphaTest) {
        // Each clause is the reverse of the comparison that lets a pixel pass: 2 passes a < r, so
        // it discards a >= r. 1 discards everything, while 0 and 8 match no clause. Alpha is
        // rounded to a byte first, so 0.5 becomes 128.
        text += "uniform ivec2 gpu_AlphaTest;  // comparison 1..8 (0 none), reference 0..255\n"
                "void main() {\n    gpu_UserMain();\n    int a = int(" + colour + ".a * 255.0 + 0.5);\n"
                "    int f = gpu_AlphaTest.x, r = gpu_AlphaTest.y;\n"
                "    if (f == 1 || (f == 2 && a >= r) || (f == 3 && a != r) || (f == 4 && a > r) ||\n"
                "        (f == 5 && a <= r) || (f == 6 && a == r) || (f == 7 && a < r)) discard;\n}\n";
    } else {
        // Sources that declare their own outputs land here, because the name of their colour is
        // not known. They have no gpu_AlphaTest uniform, and alphaTest tells the caller so.
        text += "void main() { gpu_UserMain(); }\n";
    }
    return text;
}

// The info log of a shader or program that failed, without its trailing zero.
std::string InfoLog(GLuint object, void (*getParameter)(GLuint, GLenum, GLint*),
                    void (*getLog)(GLuint, GLsizei, GLsizei*, GLchar*)) {
    // The length GL reports includes the terminator and is 0 when there is no log. The buffer
    // therefore has at least one byte, and strlen then cuts the text at its end. The two function
    // pointers let shaders and programs share this code.
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    std::string message(size_t(std::max(length, 1)), '\0');
    getLog(object, length, nullptr, message.data());
    message.resize(std::strlen(message.c_str()));
    return message;
}
}  // namespace

// Returns a shader the caller owns, or 0 after deleting the failed one. The log is written only on
// failure, so it has to be fetched before the delete.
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

// Takes over both shaders and deletes them whether or not the link succeeds, so a caller must not
// use or delete them afterwards. Detaching comes first because GL keeps a deleted shader alive
// while it is attached to a program.
GLuint COpenGLDevice::LinkProgram(GLuint vertex, GLuint fragment, std::string* log) {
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

// ---- User programs -----------------------------------------------------------------------------

GpuProgram COpenGLDevice::CreateProgram(const char* vertexSource, const char* fragmentSource, std::string* errorText,
                                        int* failedStage) {
    // Stage 0 is the vertex stage and 1 the fragment stage. Both output pointers may be null, and
    // neither is written when the program is created.
    auto fail = [&](int stage, const std::string& text) {
        if (errorText) *errorText = text;
        if (failedStage) *failedStage = stage;
        return Fail(GpuProgram{}, text);
    };
    if (!vertexSource || !*vertexSource) return fail(0, "empty vertex source");
    if (!fragmentSource || !*fragmentSource) return fail(1, "empty fragment source");
    // vertexAlpha merely fills the parameter: a vertex source never names a fragment colour, so it
    // comes back false.
    bool vertexAlpha = false, alphaTest = false;
    std::string log;
    GLuint vertex = CompileStage(GL_VERTEX_SHADER, PrepareSource(vertexSource, true, &vertexAlpha), &log);
    if (!vertex) return fail(0, log);
    GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, PrepareSource(fragmentSource, false, &alphaTest), &log);
    if (!fragment) {
        // LinkProgram would have deleted the vertex shader, but it is not reached on this path.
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
        // Built-in inputs such as gl_VertexID are listed as active but are not fed from vertex
        // streams.
        if (std::strncmp(text, "gl_", 3) == 0) continue;
        uint8_t usage = 0, usageIndex = 0;
        // An attribute whose name matches no known word is dropped from the list, though the
        // program still links and is kept.
        GLint location = glGetAttribLocation(name, text);
        if (location >= 0 && AttributeSemantic(text, &usage, &usageIndex))
            program.attributes.push_back({location, usage, usageIndex});
    }

    // The glUniform calls below write to the program in use, so the new one is bound for the
    // set-up and the current one is put back at the end.
    UseProgram(name);
    int nextStage = 0;
    glGetProgramiv(name, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        GLuint index = GLuint(i);
        // Members of uniform blocks get a block index other than -1. They are fed from buffers and
        // have no location, so they are skipped along with the built-ins and our own gpu_
        // uniforms.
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
        // GL reports an array by its first element, so "lights[0]" is listed as "lights". The
        // location lookup below still uses the full text.
        if (info.name.size() > 3 && info.name.compare(info.name.size() - 3, 3, "[0]") == 0)
            info.name.resize(info.name.size() - 3);
        info.kind = shape->kind;
        info.rows = shape->rows;
        info.columns = shape->columns;
        info.elements = size;
        // A matrix takes one register per column and a vector one per element: an array of three
        // mat4 needs 12, an array of five vec3 needs 5, and a single mat2x3 needs 2.
        info.registerCount = size * (shape->rows > 1 ? shape->columns : 1);
        GLint location = glGetUniformLocation(name, text);
        if (shape->kind == GpuUniformKind::Sampler) {
            // Samplers take the texture stages in the order GL lists them.
            if (nextStage + size <= kGpuSamplerStages) {
                // An array takes consecutive stages: with nextStage 2 and size 3 its units are 2,
                // 3 and 4, and the next sampler starts at 5. One that does not fit whole gets no
                // stage, but is still listed, and a smaller one after it may fit.
                info.samplerStage = nextStage;
                GLint units[kGpuSamplerStages];
                for (int e = 0; e < size; ++e) units[e] = nextStage + e;
                glUniform1iv(location, size, units);
                nextStage += size;
            }
        }
        // The three vectors run in parallel, and the public uniform index selects from all of
        // them, so they must grow together.
        program.uniforms.push_back(std::move(info));
        program.locations.push_back(location);
        program.types.push_back(type);
    }
    if (alphaTest) program.alphaTestLocation = glGetUniformLocation(name, "gpu_AlphaTest");
    program.clipScaleLocation = glGetUniformLocation(name, "gpu_ClipScale");
    // The neutral setting: no scaling and no offset, leaving just the flip in the vertex wrapper.
    glUniform3f(program.clipScaleLocation, 1.0f, 1.0f, 0.0f);
    // GL is returned to the device's selected program, or to none. Creating a program therefore
    // does not select it.
    GlProgram* current = CurrentProgram();
    UseProgram(current ? current->name : 0);
    return GpuProgram{programs_.Add(std::move(program))};
}

// An unknown or already released handle is ignored. A program in use would only be marked for
// deletion by GL, so it is taken out of use first, and its record goes last because p points into
// it.
void COpenGLDevice::ReleaseProgram(GpuProgram program) {
    GlProgram* p = programs_.Get(program.id);
    if (!p) return;
    if (program_ == program) program_ = {};
    if (gl_.program == p->name) UseProgram(0);
    glDeleteProgram(p->name);
    programs_.Remove(program.id);
}

// Just records the choice, without a GL call; an unknown handle selects no program.
void COpenGLDevice::SetProgram(GpuProgram program) { program_ = programs_.Get(program.id) ? program : GpuProgram{}; }

// Looked up afresh on each call, and null when no program is selected.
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
    // For mat2x3 (rows 3, columns 2) this gives two registers of three components per element; for
    // vec3 it gives one register of three.
    int perElement = u.rows > 1 ? u.columns : 1;
    int components = u.rows > 1 ? u.rows : u.columns;
    // Surplus registers are ignored, and the division drops an incomplete matrix: 6 registers for
    // a mat4 array fill one element, and 3 fill none.
    int elements = std::min(registerCount, u.registerCount) / perElement;
    packed->clear();
    // The source steps four values per register whatever the type. In a mat2x3 array, element 1,
    // column 1, component 2 is read from (1 * 2 + 1) * 4 + 2 = 14.
    for (int e = 0; e < elements; ++e)
        for (int r = 0; r < perElement; ++r)
            for (int c = 0; c < components; ++c) packed->push_back(registers[(e * perElement + r) * 4 + c]);
    return elements;
}

// n counts array elements, not floats. The matrices go untransposed because PackRegisters already
// wrote them column by column.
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

// Bools may be set through the signed calls, but GL rejects those for unsigned uniforms, hence the
// separate cases. The cast keeps the bits, so -1 arrives as 4294967295.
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
    // Bound here because the senders address a location in whatever program is in use.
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
        // With too few registers for one whole matrix nothing is sent, and the call still
        // succeeds.
        if (n > 0) SendFloats(p->types[size_t(index)], p->locations[size_t(index)], n, packed.data());
        return true;
    }
    // Reads four values for each register given, even for narrow uniforms, so the caller's array
    // must hold registerCount * 4. Any nonzero value is true for a bool (0.5 gives 1), while an
    // int truncates (0.5 gives 0, -1.7 gives -1).
    std::vector<int32_t> converted(size_t(registerCount) * 4);
    for (size_t i = 0; i < converted.size(); ++i)
        converted[i] = u.kind == GpuUniformKind::Bool ? int32_t(registers[i] != 0.0f) : int32_t(registers[i]);
    // The two setters call each other, but the uniform's kind decides which one sends, so a value
    // crosses over at most once.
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
    // GL would accept any nonzero value as true; here the flags are brought to 0 or 1 after
    // packing.
    if (u.kind == GpuUniformKind::Bool)
        for (int32_t& v : packed) v = v != 0;
    if (n > 0) SendInts(p->types[size_t(index)], p->locations[size_t(index)], n, packed.data());
    return true;
}

bool COpenGLDevice::SetUniformB(int index, const int32_t* registers, int registerCount) {
    // Checked here as well as in ValueUniformProgram, because the loop below reads the registers
    // before that check runs.
    if (!registers || registerCount <= 0) return Fail(false, "no values");
    std::vector<int32_t> flags(size_t(registerCount) * 4);
    // Reduced to 0 or 1 before the type is known, so a 7 reaches a float uniform as 1.0 and an int
    // uniform as 1, where SetUniformI would have kept the 7.
    for (size_t i = 0; i < flags.size(); ++i) flags[i] = registers[i] != 0;
    return SetUniformI(index, flags.data(), registerCount);
}
