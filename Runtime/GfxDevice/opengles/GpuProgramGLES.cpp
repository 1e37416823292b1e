/*
 * Turns one text holding several GLSL stages into a linked GL program, reads back from GL which
 * parameters that program takes, and later feeds it their values. The constructor runs Build,
 * which splits and patches the text, compiles the stages, binds vertex inputs, links, and calls
 * ReflectUniforms to fill the parameter records. ApplyGpuProgram then walks a prepared byte stream
 * whose order mirrors those records: loose values, one list per constant buffer, then textures.
 * Reflection and application therefore share conventions that must change together: a block's
 * index is its binding point, and a block member's location is its byte offset. Loose values of at
 * most 64 words are compared with a copy kept in the program and sent only when their bits differ.
 */
#include "Runtime/GfxDevice/opengles/GpuProgramGLES.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GpuProgramText.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace
{
void LogErrorGLSL(const char* message)
{
    ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, 0);
}

void LogUnsupportedArray(const char* name)
{
    const std::string message = std::string("GLSL: unsupported array parameter '") + name + "'";
    LogErrorGLSL(message.c_str());
}

// Blank text gives an empty string, which Build reads as a stage that is not there.
std::string Trimmed(std::string_view text)
{
    const char* kSpace = " \n\t";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(kSpace);
    return std::string(text.substr(first, last - first + 1));
}

// One vertex input under the two names a shader text may use for it. The row number is the slot
// given to ChannelAssignments, while the attribute location is separate: row 3 takes no location,
// so from row 4 on the location is one less than the slot. TexCoord, for example, is slot 4 at
// location 3.
struct AttributeRow
{
    const char* legacy;
    const char* crossCompiled;
    const char* semantic;
    int location;
};

// Row k binds slot k.
constexpr AttributeRow kAttributeRows[12] = {
    {"_glesVertex", "in_POSITION0", "Vertex", 0},
    {"_glesColor", "in_COLOR0", "Color", 1},
    {"_glesNormal", "in_NORMAL0", "Normal", 2},
    {"_gles_unused__", "_gles_unused__", "", -1},
    {"_glesMultiTexCoord0", "in_TEXCOORD0", "TexCoord", 3},
    {"_glesMultiTexCoord1", "in_TEXCOORD1", "TexCoord1", 4},
    {"_glesMultiTexCoord2", "in_TEXCOORD2", "TexCoord2", 5},
    {"_glesMultiTexCoord3", "in_TEXCOORD3", "TexCoord3", 6},
    {"_glesMultiTexCoord4", "in_TEXCOORD4", "TexCoord4", 7},
    {"_glesMultiTexCoord5", "in_TEXCOORD5", "TexCoord5", 8},
    {"_glesMultiTexCoord6", "in_TEXCOORD6", "TexCoord6", 9},
    {"_glesMultiTexCoord7", "in_TEXCOORD7", "TexCoord7", 10},
};

// The channel a row's semantic names in the vertex channel table.
int ChannelOfSemantic(const char* semantic)
{
    // Channel numbers are not slot numbers: Color is channel 2 here but row 1 in kAttributeRows,
    // and Normal is the reverse. TexCoord4 to TexCoord7 have no entry, so they get -1, and
    // BindAttributeLocations gives them a location without binding a channel.
    static const struct
    {
        const char* name;
        int channel;
    } kChannels[] = {{"Vertex", 0}, {"Normal", 1}, {"Color", 2}, {"TexCoord", 3}, {"TexCoord1", 4},
                     {"TexCoord2", 5}, {"TexCoord3", 6}, {"Tangent", 7}};
    for (const auto& entry : kChannels)
        if (std::strcmp(entry.name, semantic) == 0)
            return entry.channel;
    return -1;
}

// The second search starts one character after the first hit. A word that occurs once, as in a
// declaration that nothing reads, does not count.
bool OccursTwice(const std::string& text, const char* word)
{
    const std::size_t first = text.find(word);
    return first != std::string::npos && text.find(word, first + 1) != std::string::npos;
}

// The fixed-function names and the engine built-ins that replace them.
const char* const kBuiltinMatrixNames[5][2] = {
    {"gl_ProjectionMatrix", "glstate_matrix_projection"},
    {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
    {"gl_ModelViewMatrixTranspose", "glstate_matrix_transpose_modelview0"},
    {"gl_ModelViewMatrixInverseTranspose", "glstate_matrix_invtrans_modelview0"},
    {"gl_ModelViewMatrix", "glstate_matrix_modelview0"},
};

// Maps a sampler type to the dimension number stored with its texture parameter: 2 for 2D, 3 for
// 3D, 4 for cube and 5 for 2D array. Shadow and integer variants share the number of their shape,
// and 0 means that the type has none.
int SamplerDimension(GLenum type)
{
    switch (type)
    {
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW:
    case GL_INT_SAMPLER_2D:
    case GL_UNSIGNED_INT_SAMPLER_2D:
        return 2;
    case GL_SAMPLER_3D:
    case GL_INT_SAMPLER_3D:
    case GL_UNSIGNED_INT_SAMPLER_3D:
        return 3;
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_CUBE_SHADOW:
    case GL_INT_SAMPLER_CUBE:
    case GL_UNSIGNED_INT_SAMPLER_CUBE:
        return 4;
    case GL_SAMPLER_2D_ARRAY:
        return 5;
    default:
        return 0;
    }
}

bool IsImageType(GLenum type)
{
    switch (type)
    {
    case GL_IMAGE_2D:
    case GL_IMAGE_3D:
    case GL_IMAGE_CUBE:
    case GL_IMAGE_2D_ARRAY:
    case GL_INT_IMAGE_2D:
    case GL_INT_IMAGE_3D:
    case GL_INT_IMAGE_CUBE:
    case GL_INT_IMAGE_2D_ARRAY:
    case GL_UNSIGNED_INT_IMAGE_2D:
    case GL_UNSIGNED_INT_IMAGE_3D:
    case GL_UNSIGNED_INT_IMAGE_CUBE:
    case GL_UNSIGNED_INT_IMAGE_2D_ARRAY:
        return true;
    default:
        return false;
    }
}

bool IsSamplerType(GLenum type)
{
    switch (type)
    {
    case GL_SAMPLER_2D_ARRAY_SHADOW:
    case GL_INT_SAMPLER_2D_ARRAY:
    case GL_UNSIGNED_INT_SAMPLER_2D_ARRAY:
        return true;
    default:
        return SamplerDimension(type) != 0;
    }
}

// Value type and columns of a plain value uniform; false for other types.
bool ValueTypeOf(GLenum type, int& valueType, int& columns, int& rows)
{
    // Set before the switch so that scalars and vectors report one row; ReflectUniforms takes more
    // than one row as the sign of a matrix. Only the square 3x3 and 4x4 float matrices are known
    // here. Others, such as GL_FLOAT_MAT2, return false and get no value parameter.
    rows = 1;
    switch (type)
    {
    case GL_FLOAT: valueType = kShaderParamFloat; columns = 1; return true;
    case GL_FLOAT_VEC2: valueType = kShaderParamFloat; columns = 2; return true;
    case GL_FLOAT_VEC3: valueType = kShaderParamFloat; columns = 3; return true;
    case GL_FLOAT_VEC4: valueType = kShaderParamFloat; columns = 4; return true;
    case GL_INT: valueType = kShaderParamInt; columns = 1; return true;
    case GL_INT_VEC2: valueType = kShaderParamInt; columns = 2; return true;
    case GL_INT_VEC3: valueType = kShaderParamInt; columns = 3; return true;
    case GL_INT_VEC4: valueType = kShaderParamInt; columns = 4; return true;
    case GL_UNSIGNED_INT: valueType = kShaderParamUInt; columns = 1; return true;
    case GL_UNSIGNED_INT_VEC2: valueType = kShaderParamUInt; columns = 2; return true;
    case GL_UNSIGNED_INT_VEC3: valueType = kShaderParamUInt; columns = 3; return true;
    case GL_UNSIGNED_INT_VEC4: valueType = kShaderParamUInt; columns = 4; return true;
    case GL_BOOL: valueType = kShaderParamBool; columns = 1; return true;
    case GL_BOOL_VEC2: valueType = kShaderParamBool; columns = 2; return true;
    case GL_BOOL_VEC3: valueType = kShaderParamBool; columns = 3; return true;
    case GL_BOOL_VEC4: valueType = kShaderParamBool; columns = 4; return true;
    case GL_FLOAT_MAT3: valueType = kShaderParamFloat; columns = 3; rows = 3; return true;
    case GL_FLOAT_MAT4: valueType = kShaderParamFloat; columns = 4; rows = 4; return true;
    default: return false;
    }
}
}  // namespace

GlslStagesGLES SplitGlslStages(std::string_view source)
{
    // Each cut takes one named section out and leaves the remainder for the next. After the five
    // cuts, rest holds the text outside all sections, which is put in front of the stages. The
    // stages can thus be assembled only after the last cut.
    std::string rest(source), remainder;
    auto cut = [&](const char* name) {
        remainder.clear();
        std::string section = ExtractSection(name, rest, &remainder);
        rest.swap(remainder);
        return section;
    };
    const std::string vertex = cut("VERTEX");
    const std::string fragment = cut("FRAGMENT");
    const std::string geometry = cut("GEOMETRY");
    const std::string domain = cut("DOMAIN");
    const std::string hull = cut("HULL");
    // The shared text is added only when the section has more than two characters. Otherwise a
    // section holding just a line break would become a non-empty stage made of shared text alone,
    // and Build would try to compile it.
    auto optional = [&](const std::string& section) {
        return section.size() > 2 ? Trimmed(rest + section) : Trimmed(section);
    };
    GlslStagesGLES stages;
    stages.vertex = Trimmed(rest + vertex);
    stages.fragment = Trimmed(rest + fragment);
    stages.geometry = optional(geometry);
    stages.domain = optional(domain);
    stages.hull = optional(hull);
    return stages;
}

// Finds the end of the leading run of blank space, #version and #extension lines and puts the
// insertion there. GLSL wants #version ahead of everything else, and ES wants #extension ahead of
// any ordinary code, so inserting at the very start would break such shaders. The first line of
// another kind, a #define or a comment included, ends the run.
std::string InsertAfterPreamble(std::string_view text, std::string_view insertion)
{
    std::size_t at = 0;
    while (at < text.size())
    {
        if (std::isspace(static_cast<unsigned char>(text[at])))
        {
            ++at;
            continue;
        }
        const std::string_view line = text.substr(at);
        if (line.starts_with("#ext") || line.starts_with("#ver"))
        {
            // Stops on the line break, not after it; the blank-space branch then steps over it. A
            // last line without a break moves the position to the end of the text, which ends the
            // loop.
            const std::size_t end = text.find_first_of("\r\n", at);
            at = end == std::string_view::npos ? text.size() : end;
            continue;
        }
        break;
    }
    std::string out(text.substr(0, at));
    out += insertion;
    out += text.substr(at);
    return out;
}

namespace
{
constexpr std::string_view kAdrenoDefine = "#define ORVAN_ADRENO_ES3 1\n";

std::string AdrenoPatched(std::string_view text, const GraphicsCaps& caps)
{
    return caps.gles.isAdrenoGpu ? InsertAfterPreamble(text, kAdrenoDefine) : std::string(text);
}
}  // namespace

std::string PatchVertexText(std::string_view text, const GraphicsCaps& caps)
{
    return AdrenoPatched(text, caps);
}

std::string PatchFragmentText(std::string_view text, const GraphicsCaps& caps)
{
    std::string patched(text);
    // Levels 1 to 4 are the ES levels. ES fragment shaders have no default precision for float, so
    // a text that states neither highp nor mediump gets a default line, highp where the device
    // supports it in fragment shaders.
    const int level = caps.gles.level;
    if (level >= 1 && level <= 4 && patched.find("precision highp float") == std::string::npos &&
        patched.find("precision mediump float") == std::string::npos)
        patched = InsertAfterPreamble(
            patched, caps.gles.hasHighpFloatInFragment ? "precision highp float;\n" : "precision mediump float;\n");
    // Runs after the precision line went in. Both insertions use the same spot behind the
    // preamble, so the define ends up above the precision line.
    return AdrenoPatched(patched, caps);
}

// Chooses locations by searching the vertex text for known input names and records which channel
// feeds which slot. It must run before the program is linked, because GL applies
// glBindAttribLocation only at the next link. Inputs the text does not mention are left out of the
// channel assignments.
bool BindAttributeLocations(DispatchTableGLES& api, const std::string& text, ChannelAssignments& channels,
                            GLuint program)
{
    const int maxAttributes = api.Caps().gles.maxAttributes;
    for (int k = 0; k < 12; ++k)
    {
        const AttributeRow& row = kAttributeRows[k];
        for (const char* name : {row.legacy, row.crossCompiled})
        {
            if (text.find(name) == std::string::npos)
                continue;
            // Locations count from 0, so a device with 8 attributes accepts up to location 7 and
            // refuses TexCoord5 at location 8. Bindings already made for earlier rows stay in
            // place when this returns false.
            if (row.location >= maxAttributes)
            {
                LogErrorGLSL("Shader uses too many vertex attributes for this platform");
                return false;
            }
            api.api.glBindAttribLocation(program, GLuint(row.location), name);
            const int channel = ChannelOfSemantic(row.semantic);
            if (channel >= 0)
                channels.Bind(channel, k);
        }
    }
    // In a tessellated program the position can enter the vertex stage under this name instead of
    // the usual one. It takes the same place: channel 0, slot 0, location 0.
    if (OccursTwice(text, "INTERNALTESSPOS"))
    {
        channels.Bind(0, 0);
        api.api.glBindAttribLocation(program, 0,
                                     text.find("in_INTERNALTESSPOS0") != std::string::npos ? "in_INTERNALTESSPOS0"
                                                                                          : "_glesInternalTessPos");
    }
    if (OccursTwice(text, "TANGENT"))
    {
        // Tangents have no row of their own and take the first free slot from 6 up, so this has to
        // follow the row loop that marks slots as taken. With TexCoord, TexCoord1 and TexCoord2 in
        // use, slots 4 to 6 are filled and the tangent goes to slot 7. Its location is 6, by the
        // same one-less rule the later rows follow.
        for (int slot = 6; slot <= 26; ++slot)
        {
            if (channels.m_Channels[slot] != -1)
                continue;
            channels.Bind(7, slot);
            api.api.glBindAttribLocation(program, GLuint(slot - 1),
                                         text.find("in_TANGENT0") != std::string::npos ? "in_TANGENT0"
                                                                                      : "_glesTANGENT");
            break;
        }
    }
    return true;
}

namespace
{
// An atomic counter found among the uniforms, stored under the name of the storage block it counts
// for. The binding is that of its atomic counter buffer, the offset is its byte position inside
// that buffer, and -1 means unknown.
struct ReflectedCounter
{
    std::string name;
    GLint binding = -1;
    GLint offset = -1;
};

GLint ResourceProperty(DispatchTableGLES& api, GLuint program, GLenum interface, GLuint index, GLenum property)
{
    // GL writes nothing when a query fails, so the preset -1 is what callers then see.
    GLint value = -1;
    api.api.glGetProgramResourceiv(program, interface, index, 1, &property, 1, nullptr, &value);
    return value;
}

// One buffer parameter per storage binding from 0 to the highest in use (an
// unused binding gets an empty one), so that a random-write slot finds its
// block's counter at its own index; counters no block claimed follow.
void ReflectStorageBlocks(DispatchTableGLES& api, GLuint program, std::vector<ReflectedCounter>& counters,
                          GpuProgramParameters& parameters)
{
    struct Block
    {
        std::string name;
        GLint binding = -1;
        ReflectedCounter counter;
    };
    // Indexed by binding point, not by GL's block index. Blocks at bindings 0 and 2 give three
    // entries, the middle one with an empty name and binding -1.
    std::vector<Block> table;
    GLint blocks = 0;
    api.api.glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
    char name[1024];
    for (GLint i = 0; i < blocks; ++i)
    {
        GLsizei length = 0;
        api.api.glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), sizeof(name), &length, name);
        name[sizeof(name) - 1] = 0;
        Block block{name, ResourceProperty(api, program, GL_SHADER_STORAGE_BLOCK, GLuint(i), GL_BUFFER_BINDING), {}};
        // A matched counter is removed from the list, so that the closing loop adds only the
        // counters that no block claimed.
        const auto paired = std::find_if(counters.begin(), counters.end(),
                                         [&](const ReflectedCounter& c) { return c.name == block.name; });
        if (paired != counters.end())
        {
            block.counter = *paired;
            counters.erase(paired);
        }
        if (block.binding < 0)
            continue;
        // The table grows only when a higher binding turns up, and the gaps are filled with
        // default blocks. If two blocks declare the same binding, the later one replaces the
        // earlier.
        if (table.size() <= std::size_t(block.binding))
            table.resize(std::size_t(block.binding) + 1);
        table[std::size_t(block.binding)] = std::move(block);
    }
    // A block without a counter passes counter binding -1, and its offset of -1 becomes 0xFFFFFFFF
    // in the unsigned parameter.
    for (const Block& block : table)
        parameters.AddBufferParam(block.name.c_str(), block.binding, nullptr, block.counter.binding,
                                  std::uint32_t(block.counter.offset));
    for (const ReflectedCounter& counter : counters)
        parameters.AddBufferParam(counter.name.c_str(), -1, nullptr, counter.binding, std::uint32_t(counter.offset));
}
}  // namespace

// Asks the linked program for its blocks, counters, uniforms, samplers and images and adds a
// parameter record for each one it can describe. Uniform blocks come first because their members
// refer to them by index, and storage blocks come last because they need the counters collected in
// the uniform loop. It also assigns texture units and block binding points, so it changes the
// program as well as reading it.
void ReflectUniforms(DispatchTableGLES& api, GLuint program, GpuProgramParameters& parameters)
{
    const GraphicsCaps& caps = api.Caps();
    auto& gl = api.api;
    char name[1024];
    if (caps.gles.hasUniformBuffer)
    {
        GLint blocks = 0;
        gl.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint i = 0; i < blocks; ++i)
        {
            GLsizei length = 0;
            gl.glGetActiveUniformBlockName(program, GLuint(i), sizeof(name), &length, name);
            GLint size = 0;
            gl.glGetActiveUniformBlockiv(program, GLuint(i), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            // Constant buffers are added in the order of GL's block index. The block index read
            // for each member further down refers to this order.
            parameters.AddConstantBuffer(name, size);
            // Block i is tied to binding point i. ApplyGpuProgram relies on this when it binds the
            // buffer of its i-th constant buffer record at point i.
            gl.glUniformBlockBinding(program, GLuint(i), GLuint(i));
        }
    }

    // Storage blocks and atomic counters only exist with compute; a counter
    // named after a block carries that block's count.
    const bool compute = caps.hasComputeShaders;
    // Binding points of the atomic counter buffers, in GL's buffer order. A counter uniform
    // reports only the index of its buffer, which is looked up here to get the binding.
    std::vector<GLint> counterBufferBindings;
    std::vector<ReflectedCounter> counters;
    if (compute)
    {
        GLint buffers = 0;
        gl.glGetProgramInterfaceiv(program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &buffers);
        for (GLint i = 0; i < buffers; ++i)
            counterBufferBindings.push_back(ResourceProperty(api, program, GL_ATOMIC_COUNTER_BUFFER, GLuint(i),
                                                             GL_BUFFER_BINDING));
    }

    GLint uniforms = 0;
    gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    for (GLint i = 0; i < uniforms; ++i)
    {
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        gl.glGetActiveUniform(program, GLuint(i), sizeof(name), &length, &arraySize, &type, name);
        name[sizeof(name) - 1] = 0;
        // Names starting with gl_ are reserved for GLSL itself and take no parameter.
        if (std::strncmp(name, "gl_", 3) == 0)
            continue;
        GLint location = gl.glGetUniformLocation(program, name);
        int block = -1;
        // Block members and atomic counters have no uniform location. For them the variable
        // receives the byte offset instead, and block tells which buffer the offset lies in. A
        // negative block index means that the uniform is in no uniform block, so with compute
        // available the atomic counter buffer index is tried next.
        if (location == -1 && caps.gles.hasUniformBuffer)
        {
            const GLuint index = GLuint(i);
            gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &location);
            gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
            if (block < 0 && compute)
                block = ResourceProperty(api, program, GL_UNIFORM, index, GL_ATOMIC_COUNTER_BUFFER_INDEX);
        }
        if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
        {
            constexpr std::string_view kSuffix = "_counter";
            const std::string_view counterName(name);
            // The suffix has 8 characters, so a length of at least 9 leaves one or more for the
            // block name. For example, "Particles_counter" is stored as "Particles" and later
            // pairs with the storage block of that name. Counters with other names get no
            // parameter.
            if (compute && counterName.size() >= 9 && counterName.ends_with(kSuffix))
            {
                const bool known = block >= 0 && std::size_t(block) < counterBufferBindings.size();
                counters.push_back(ReflectedCounter{std::string(counterName.substr(0, counterName.size() - 8)),
                                                    known ? counterBufferBindings[std::size_t(block)] : -1,
                                                    location});
            }
            continue;
        }

        int valueType = 0, columns = 0, rows = 0;
        const bool isValue = ValueTypeOf(type, valueType, columns, rows);
        std::string uniformName(name);
        bool vectorArrayMatrix = false;
        if (uniformName.starts_with("hlslcc_mtx"))
        {
            // The prefix and row digit are cut: a name no longer than them
            // (array index aside) has nothing left to name.
            const std::size_t nameLength =
                uniformName.ends_with("[0]") ? uniformName.size() - 3 : uniformName.size();
            if (nameLength <= 11 || !(type == GL_FLOAT_VEC4 || type == GL_FLOAT_VEC3))
            {
                LogUnsupportedArray(name);
                continue;
            }
            // Here a matrix is declared as an array with one vector per row of the digit in its
            // name, so the array size counts vectors. For "hlslcc_mtx4World[0]" of type vec4 and
            // size 4, the size becomes 4 / 4 = 1. Cutting the 11 characters of prefix and digit,
            // then the index, leaves "World".
            rows = columns = type == GL_FLOAT_VEC4 ? 4 : 3;
            arraySize /= rows;
            uniformName.erase(0, 11);
            if (arraySize == 1 && uniformName.ends_with("[0]"))
                uniformName.resize(uniformName.size() - 3);
            // Remembered as flag 2 of the parameter. SendMatrix must then use the vector setters,
            // because GL refuses a matrix setter on a uniform declared as vectors.
            vectorArrayMatrix = true;
        }
        else
        {
            bool endsWithZero = false;
            if (IsArrayParameterName(uniformName.c_str(), uniformName.size(), arraySize, endsWithZero))
            {
                if (!endsWithZero)
                {
                    LogUnsupportedArray(name);
                    continue;
                }
                // GL reports an array under the name of its first element. The "[0]" is cut so
                // that the parameter can be found by its plain name.
                uniformName.resize(uniformName.size() - 3);
            }
            else
            {
                // GL reports size 1 for a uniform that is no array; the records use 0 for that, so
                // that it differs from an array of one.
                arraySize = 0;
                for (const auto& builtin : kBuiltinMatrixNames)
                    if (uniformName == builtin[0])
                        uniformName = builtin[1];
                if (uniformName.starts_with("hlslcc_zcmp"))
                    uniformName.erase(0, 11);
            }
        }

        if (isValue)
        {
            // The location passed on has two meanings: a uniform location when block is -1, a byte
            // offset in that constant buffer otherwise. The senders choose by the list a parameter
            // belongs to.
            if (rows > 1)
                parameters.AddValueParam(uniformName.c_str(), location, arraySize, valueType, rows, columns, block,
                                         GpuProgramParameters::ValueParameter::kFlagMatrix |
                                             (vectorArrayMatrix ? 2u : 0u),
                                         nullptr);
            else
                parameters.AddVectorParam(uniformName.c_str(), location, arraySize, valueType, columns, block,
                                          nullptr);
            continue;
        }
        if (IsSamplerType(type))
        {
            const int dimension = SamplerDimension(type);
            // A sampler type without a dimension number gets neither a unit nor a texture
            // parameter.
            if (dimension == 0)
                continue;
            // Units follow the order in which samplers are found: the third one recorded gets unit
            // 2. The unit is fixed in the program here, so drawing only has to bind textures to
            // it.
            const int unit = int(parameters.GetTextureParams().size());
            // glUniform1i writes to whichever program is current, so this one has to be current
            // before its sampler is set.
            api.UseProgram(program, false);
            gl.glUniform1i(location, unit);
            parameters.AddTextureParam(uniformName.c_str(), unit, -1, dimension, nullptr);
            continue;
        }
        if (compute && IsImageType(type))
        {
            // The unit the program itself declares (its layout binding).
            GLint unit = -1;
            gl.glGetUniformiv(program, location, &unit);
            parameters.AddImageParam(uniformName.c_str(), unit, nullptr);
        }
    }
    if (compute)
        ReflectStorageBlocks(api, program, counters, parameters);
    parameters.MakeReady();
}

// Builds the program and copies what drawing needs out of the parameter records. A failure throws
// nothing: the object still exists but remains marked as not supported, so callers have to look at
// that mark. With an empty source it returns before any build is tried.
GlslGpuProgramGLES::GlslGpuProgramGLES(int programType, std::string_view source, CreateGpuProgramOutput& output,
                                       const char* shaderName)
{
    (void)programType;
    m_Kind = 6;
    m_ProgramType = 6;
    if (source.empty())
        return;
    // Set up front and cleared only on the last line, so that each early return below leaves the
    // program unsupported.
    m_NotSupported = true;
    const char* name = shaderName != nullptr ? shaderName : "<unknown>";
    if (!Build(source, output))
    {
        ConsolePrint("Note: Creation of internal variant of shader '%s' failed.\n", name);
        return;
    }
    GpuProgramParameters& parameters = CreateGpuProgramParameters(output);
    // The cache is laid out from the parameter records, so it can only be built once reflection
    // has filled them.
    parameters.BuildValueCache(m_ValueCache);
    for (int i = 0; i < kBuiltinMatrixSlotCount; ++i)
    {
        const GpuProgramParameters::BuiltinMatrixSlot& from = parameters.GetBuiltinMatrixSlot(i);
        BuiltinMatrixSlotGLES& to = m_Builtins.matrices[i];
        to.vectorArray = from.m_Flag != 0;
        if (from.m_Location < 0)
            continue;
        // The key packs the buffer's size into the high 16 bits and its id into the low 16. A key
        // of 0x00400005 means buffer 5 with 64 bytes, and the location is then an offset in that
        // buffer. A key of zero means a loose uniform, whose location is used directly.
        if (from.m_ConstantBufferKey != 0)
        {
            to.constantBuffer = std::int32_t(from.m_ConstantBufferKey & 0xFFFF);
            to.constantBufferSize = std::int32_t(from.m_ConstantBufferKey >> 16);
            to.offset = from.m_Location;
        }
        else
            to.location = from.m_Location;
    }
    DispatchTableGLES* api = GetDispatchTableGLES();
    // Each texture parameter has its own unit, so their number must not exceed what the device
    // offers. The linked GL program is kept in this case and is deleted with the object.
    if (int(parameters.GetTextureParams().size()) > api->Caps().maxTexImageUnits)
    {
        ConsolePrintWarning("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                            name);
        return;
    }
    m_NotSupported = false;
}

// Compiles and links the stages found in the source. The capability checks come before the first
// shader is created, so a program this device cannot run costs no GL objects. Returning false
// makes the constructor report the variant as failed.
bool GlslGpuProgramGLES::Build(std::string_view source, CreateGpuProgramOutput& output)
{
    DispatchTableGLES* api = GetDispatchTableGLES();
    if (api == nullptr)
        return false;
    const GraphicsCaps& caps = api->Caps();
    const GlslStagesGLES stages = SplitGlslStages(source);
    if (!stages.geometry.empty() && !caps.gles.hasGeometryShader)
        return false;
    if ((!stages.hull.empty() || !stages.domain.empty()) && !caps.gles.hasTessellationShader)
        return false;

    // Two numberings meet here. The m_Shaders slots are 1 vertex, 2 fragment, 3 geometry, 4 hull
    // and 5 domain, while CreateShader is given 0 vertex, 1 hull, 2 domain, 3 geometry and 4
    // fragment.
    if (!stages.vertex.empty())
    {
        if (!caps.gles.hasVertexTextures && (stages.vertex.find("texture2D") != std::string::npos ||
                                            stages.vertex.find("tex2D") != std::string::npos))
            LogErrorGLSL("GLES20: vprog textures are used, but not supported.\n");
        else
            m_Shaders[1] = api->CreateShader(0, PatchVertexText(stages.vertex, caps).c_str());
    }
    if (!stages.fragment.empty())
        m_Shaders[2] = api->CreateShader(4, PatchFragmentText(stages.fragment, caps).c_str());
    if (!stages.geometry.empty())
        m_Shaders[3] = api->CreateShader(3, stages.geometry.c_str());
    if (!stages.hull.empty())
        m_Shaders[4] = api->CreateShader(1, stages.hull.c_str());
    if (!stages.domain.empty())
        m_Shaders[5] = api->CreateShader(2, stages.domain.c_str());

    // The loop does not stop at the first failure, so each stage that was created gets checked.
    bool compiled = true;
    for (GLuint& shader : m_Shaders)
        if (shader != 0 && !api->CheckShader(shader))
            compiled = false;
    if (!compiled)
        return false;
    // A slot without a usable shader may hold 0 or kGLInvalidName; CreateProgram is given 0 for
    // both.
    auto name = [](GLuint shader) { return shader == kGLInvalidName ? 0 : shader; };
    m_GLProgram = api->CreateProgram(name(m_Shaders[1]), name(m_Shaders[4]), name(m_Shaders[5]),
                                     name(m_Shaders[3]), name(m_Shaders[2]));
    // Has to come before the link, which is when attribute locations take effect. The names are
    // searched in the unpatched vertex text, which already includes the shared text.
    BindAttributeLocations(*api, stages.vertex, CreateChannelAssignments(output), m_GLProgram);
    api->LinkProgram(m_GLProgram);
    if (!api->CheckProgram(m_GLProgram))
    {
        m_GLProgram = 0;
        return false;
    }
    m_HasVertex = m_HasFragment = true;
    m_HasGeometry = !stages.geometry.empty();
    m_HasHull = !stages.hull.empty();
    m_HasDomain = !stages.domain.empty();
    if (m_HasHull)
        api->api.glGetProgramiv(m_GLProgram, GL_TESS_CONTROL_OUTPUT_VERTICES, &m_PatchVertices);
    if (m_HasGeometry)
    {
        GLint input = 0;
        api->api.glGetProgramiv(m_GLProgram, GL_GEOMETRY_INPUT_TYPE, &input);
        // Translates GL's primitive type to the engine's topology number. Types not listed, such
        // as those with adjacency, end the build, and the program is deleted here because it has
        // already been linked.
        switch (input)
        {
        case GL_POINTS: m_GeometryInputTopology = 5; break;
        case GL_LINES: m_GeometryInputTopology = 3; break;
        case GL_LINE_STRIP: m_GeometryInputTopology = 4; break;
        case GL_TRIANGLES: m_GeometryInputTopology = 0; break;
        case GL_TRIANGLE_STRIP: m_GeometryInputTopology = 1; break;
        default:
            LogErrorGLSL("GLSL shader program has a geometry shader with unsupported primitive input type");
            api->DeleteProgram(m_GLProgram);
            m_GLProgram = 0;
            return false;
        }
    }
    api->UseProgram(m_GLProgram, HasTessellation());
    ReflectUniforms(*api, m_GLProgram, CreateGpuProgramParameters(output));
    return true;
}

// Without a dispatch table there is nothing to delete the GL objects with, so they are left alone.
GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    DispatchTableGLES* api = GetDispatchTableGLES();
    if (api == nullptr)
        return;
    for (GLuint& shader : m_Shaders)
        api->DeleteShader(shader);
    if (m_GLProgram != 0)
        api->DeleteProgram(m_GLProgram);
}

GpuProgram* CreateGlslGpuProgramGLES(int programType, const void* data, std::uint32_t dataSize,
                                     CreateGpuProgramOutput& output)
{
    // Null data gives an empty view whatever dataSize says, and the constructor then returns
    // without building. The program is allocated with new and handed to the caller.
    const std::string_view source(static_cast<const char*>(data), data != nullptr ? dataSize : 0);
    return new GlslGpuProgramGLES(programType, source, output, nullptr);
}

namespace
{
// Copies the word out because the stream promises no alignment, and moves the caller's position
// past it.
std::uint32_t ReadWord(const std::uint8_t*& at)
{
    std::uint32_t word = 0;
    std::memcpy(&word, at, 4);
    at += 4;
    return word;
}

// 4x4 input matrices to the 3x3 the program declares, column by column.
void ToMatrix3(const float* input, int count, float* output)
{
    // The input has 16 floats per matrix and the output 9, so the fourth row and column are
    // dropped. For the second matrix, column 2, row 0 is read from 16 + 8 = 24 and written to 9 +
    // 6 = 15.
    for (int e = 0; e < count; ++e)
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                output[e * 9 + column * 3 + row] = input[e * 16 + column * 4 + row];
}

// Floats for a conversion: on the stack while they fit in 2000 bytes with
// room for alignment, else on the heap.
class ConversionBuffer
{
public:
    explicit ConversionBuffer(std::size_t count) : m_Size(count)
    {
        // 496 floats need 1984 + 15 = 1999 bytes and still fit in m_Stack; 497 need 2003 and go to
        // the heap. Changing the limit means changing the array size too.
        if (count * sizeof(float) + 15 >= 2000)
        {
            m_Heap.resize(count);
            m_Data = m_Heap.data();
        }
    }
    float* data() { return m_Data; }
    std::size_t size() const { return m_Size; }
    float& operator[](std::size_t i) { return m_Data[i]; }

private:
    // Left uninitialised, so the user has to write each element before reading it. Since m_Data
    // may point into this array, a buffer must not be copied.
    alignas(16) float m_Stack[496];
    std::vector<float> m_Heap;
    float* m_Data = m_Stack;
    std::size_t m_Size;
};

// Reads one value list from the stream and sends it, either to loose uniforms through the
// program's value cache or into one constant buffer. It is made for a single list and holds
// references only, so it must not outlive the call that made it.
struct ValueListApplier
{
    DispatchTableGLES& api;
    ConstantBufferSetGLES& buffers;
    GpuProgramValueCache& cache;
    std::uint32_t firstSlot;  // of this list's first parameter in the cache
    int bufferEntry;          // -1 for the loose list

    // A loose float scalar or four-wide vector the program already holds, by
    // the same test SendLoose makes after its copy, on the stream's bytes.
    bool IsUnchangedLooseFloat(const GpuProgramParameters::ValueParameter& param, std::size_t position, int count,
                               const std::uint8_t* input) const
    {
        const int columns = param.m_ColumnCount;
        if ((param.m_ValueType != kShaderParamFloat && param.m_ValueType != kShaderParamHalf) || param.IsMatrix() ||
            (columns != 1 && columns != 4))
            return false;
        // Arrays of more than 64 words are not kept in the cache, so they can never be reported as
        // unchanged. The limit must match the one in SendLoose: 16 four-wide vectors are still
        // compared, 17 are not.
        const std::size_t words = std::size_t(count) * std::size_t(columns);
        if (words > 64)
            return false;
        const float* held = cache.values.data() + cache.offsets[firstSlot + position];
        if (words == 4)
        {
            // One vector: two word compares inline instead of a call.
            std::uint64_t a[2], b[2];
            std::memcpy(a, held, 16);
            std::memcpy(b, input, 16);
            return a[0] == b[0] && a[1] == b[1];
        }
        // Compares bits rather than numbers, so 0.0 and -0.0 count as different and a NaN with the
        // same bits counts as equal.
        return std::memcmp(held, input, words * 4) == 0;
    }

    void SendLoose(const GpuProgramParameters::ValueParameter& param, int count, const float* input, int slot)
    {
        auto& gl = api.api;
        const int columns = param.m_ColumnCount;
        // Half values are sent as floats. Bool values join the signed integers, which GL accepts
        // for bool uniforms.
        const bool isInt = param.m_ValueType != kShaderParamFloat && param.m_ValueType != kShaderParamHalf;
        const std::size_t words = std::size_t(count) * std::size_t(columns);
        // Floats of scalars and four-wide vectors are sent as they came: the
        // packing would copy them unchanged.
        const bool asInput = !isInt && (columns == 1 || columns == 4);
        ConversionBuffer packed(asInput ? 0 : words);
        if (!asInput)
        {
            // In the stream, vectors take four floats whatever their width, while GL wants them
            // packed. Two three-wide vectors are read from floats 0 to 2 and 4 to 6 and written to
            // 0 to 5. Integers arrive as floats and are cut toward zero; their bits are then
            // stored in the float array, so 3.0 becomes the word 3.
            for (int e = 0; e < count; ++e)
                for (int c = 0; c < columns; ++c)
                {
                    const float value = input[e * (columns == 1 ? 1 : 4) + c];
                    packed[std::size_t(e * columns + c)] = isInt ? std::bit_cast<float>(std::int32_t(value)) : value;
                }
        }
        const float* sent = asInput ? input : packed.data();
        // The copy belongs to the program because GL keeps uniform values per program, so it stays
        // valid while other programs are in use. It holds the packed words, the form actually
        // sent.
        if (words <= 64)
        {
            float* copy = cache.values.data() + slot;
            if (std::memcmp(copy, sent, words * 4) == 0)
                return;
            std::memcpy(copy, sent, words * 4);
        }
        if (param.m_ValueType == kShaderParamUInt)
        {
            // An unsigned uniform refuses the signed setters (the driver
            // reports an error and keeps the old value); the words are the
            // same.
            const GLuint* v = reinterpret_cast<const GLuint*>(packed.data());
            switch (columns)
            {
            case 1: gl.glUniform1uiv(param.m_Location, count, v); break;
            case 2: gl.glUniform2uiv(param.m_Location, count, v); break;
            case 3: gl.glUniform3uiv(param.m_Location, count, v); break;
            default: gl.glUniform4uiv(param.m_Location, count, v); break;
            }
            return;
        }
        if (isInt)
        {
            const GLint* v = reinterpret_cast<const GLint*>(packed.data());
            switch (columns)
            {
            case 1: gl.glUniform1iv(param.m_Location, count, v); break;
            case 2: gl.glUniform2iv(param.m_Location, count, v); break;
            case 3: gl.glUniform3iv(param.m_Location, count, v); break;
            default: gl.glUniform4iv(param.m_Location, count, v); break;
            }
            return;
        }
        switch (columns)
        {
        case 1: gl.glUniform1fv(param.m_Location, count, sent); break;
        case 2: gl.glUniform2fv(param.m_Location, count, sent); break;
        case 3: gl.glUniform3fv(param.m_Location, count, sent); break;
        default: gl.glUniform4fv(param.m_Location, count, sent); break;
        }
    }

    void WriteInBlock(const GpuProgramParameters::ValueParameter& param, int count, const float* input)
    {
        const int columns = param.m_ColumnCount;
        const bool isInt = param.m_ValueType != kShaderParamFloat && param.m_ValueType != kShaderParamHalf;
        const int stride = columns == 1 ? 1 : 4;
        // A single value has its own size; array elements are padded to 16 bytes.
        const int elementBytes = count > 1 ? 16 : columns * 4;
        for (int e = 0; e < count; ++e)
        {
            float element[4] = {};
            for (int c = 0; c < columns; ++c)
            {
                const float value = input[e * stride + c];
                element[c] = isInt ? std::bit_cast<float>(std::int32_t(value)) : value;
            }
            // In a block the location is a byte offset, and elements of an array lie 16 bytes
            // apart even for scalars: the third float of an array at offset 32 goes to 32 + 2 * 16
            // = 64. Its padding is written as zeros.
            buffers.Update(bufferEntry, param.m_Location + e * 16, element, count > 1 ? 16 : elementBytes);
        }
    }

    void SendMatrix(const GpuProgramParameters::ValueParameter& param, int count, const float* input)
    {
        auto& gl = api.api;
        const bool vectorArray = (param.m_Flags & 2) != 0;
        if (param.m_RowCount == 4 && param.m_ColumnCount == 4)
        {
            if (bufferEntry >= 0)
                buffers.Update(bufferEntry, param.m_Location, input, 64 * count);
            else if (vectorArray)
                gl.glUniform4fv(param.m_Location, 4 * count, input);
            else
                gl.glUniformMatrix4fv(param.m_Location, count, GL_FALSE, input);
            return;
        }
        // Other matrix shapes are dropped without a report; ValueTypeOf produces only 3x3 and 4x4.
        if (param.m_RowCount != 3 || param.m_ColumnCount != 3)
            return;
        ConversionBuffer matrices(std::size_t(count) * 9);
        ToMatrix3(input, count, matrices.data());
        if (bufferEntry >= 0)
            buffers.Update(bufferEntry, param.m_Location, matrices.data(), 36 * count);
        else if (vectorArray)
            gl.glUniform3fv(param.m_Location, 3 * count, matrices.data());
        else
            gl.glUniformMatrix3fv(param.m_Location, count, GL_FALSE, matrices.data());
    }

    // Walks one list and returns the position just after its end mark, where the next list begins.
    // Each entry is a header word followed by its values.
    const std::uint8_t* Apply(const dynamic_array<GpuProgramParameters::ValueParameter>& params,
                              const GpuProgramParameters::GroupCounts& counts, const std::uint8_t* at)
    {
        for (;;)
        {
            const std::uint32_t header = ReadWord(at);
            // The low half of the header is the parameter's position in the list and the high half
            // its element count. The position 0xFFFF is kept as the end mark.
            if ((header & 0xFFFFu) == 0xFFFFu)
                return at;
            const std::size_t position = header & 0xFFFFu;
            const int count = int(header >> 16);
            // Parameters are grouped as scalars, vectors, then matrices, so the position alone
            // tells the size of an element: 4, 16 or 64 bytes. With 2 scalars and 4 vectors,
            // header 0x00020003 means position 3, a vector, with 2 elements, so 32 bytes follow. A
            // wrong group would make the next header be read from the wrong place.
            const int group = position < std::size_t(counts.scalars)                  ? 0
                              : position < std::size_t(counts.scalars + counts.vectors) ? 1
                                                                                        : 2;
            const std::size_t elementBytes = group == 0 ? 4 : group == 1 ? 16 : 64;
            // Tested on the stream's own bytes to spare the copy below when nothing changed. The
            // position is checked first because both the parameter and its cache offset are looked
            // up by it.
            if (bufferEntry < 0 && group != 2 && position < params.size() &&
                IsUnchangedLooseFloat(params[position], position, count, at))
            {
                at += std::size_t(count) * elementBytes;
                continue;
            }
            // The values are copied out: the stream keeps no alignment.
            ConversionBuffer input(std::size_t(count) * elementBytes / 4);
            std::memcpy(input.data(), at, input.size() * 4);
            at += input.size() * 4;
            // An unknown position is skipped only after the stream has moved past its values;
            // otherwise they would be read as the next header.
            if (position >= params.size())
                continue;
            const GpuProgramParameters::ValueParameter& param = params[position];
            if (param.IsMatrix())
                SendMatrix(param, count, input.data());
            else if (bufferEntry >= 0)
                WriteInBlock(param, count, input.data());
            else
                SendLoose(param, count, input.data(), int(cache.offsets[firstSlot + position]));
        }
    }
};
}  // namespace

// Binds the program and sends the values in the order the stream holds them. A program without a
// GL name changes nothing, so what was bound before stays. With null values the program is bound
// but no values, constant buffers or textures are applied.
void GfxDeviceGLES::ApplyGpuProgram(GlslGpuProgramGLES& program, const GpuProgramParameters& parameters,
                                    const std::uint8_t* values)
{
    if (program.GetGLProgram() == 0)
        return;
    // Values and constant buffer bindings change here whether or not the
    // program does.
    m_Api->NoteBoundStateChange();
    m_DeviceState->BindProgram(program.GetGLProgram(), program.HasTessellation(), program.GetPatchVertices());
    m_ConstantBuffers->ResetBindings();
    if (values == nullptr)
        return;
    GpuProgramValueCache& cache = program.ValueCache();
    ValueListApplier loose{*m_Api, *m_ConstantBuffers, cache, 0, -1};
    const std::uint8_t* at = loose.Apply(parameters.GetValueParams(), parameters.GetCounts(), values);
    // Cache slots are counted through all lists in order. With 5 loose parameters and 3 in the
    // first block, the second block starts at slot 8.
    std::uint32_t first = std::uint32_t(parameters.GetValueParams().size());
    const auto& blocks = parameters.GetConstantBuffers();
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        const GpuProgramParameters::ConstantBuffer& block = blocks[i];
        // Buffers are identified by name and size together, so programs whose blocks agree in both
        // use the same entry.
        const std::uint64_t key = ConstantBufferSetGLES::Key(block.m_Name, block.m_Size);
        int entry = m_ConstantBuffers->FindAndBind(key, int(i));
        // The buffer does not exist yet the first time a key is met. It is registered without
        // initial data and looked up again, which also binds it at point i.
        if (entry < 0)
        {
            m_ConstantBuffers->Register(key, block.m_Size, nullptr);
            entry = m_ConstantBuffers->FindAndBind(key, int(i));
        }
        ValueListApplier inBlock{*m_Api, *m_ConstantBuffers, cache, first, entry};
        at = inBlock.Apply(block.m_Params, block.m_Counts, at);
        first += std::uint32_t(block.m_Params.size());
    }
    // After the last block list, the position stands at the texture part of the stream. This works
    // only if each list before it was read to its end mark.
    ApplyPreparedTextures(at, *this, 0);
}
