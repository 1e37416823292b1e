/*
 * Wraps the GL entry points in a cache of what the context has bound and enabled, so that a
 * repeated request costs a comparison and no driver call. Initialize resolves the entry points,
 * detects the capabilities and builds the translation tables; ResetState then puts GL into a known
 * state and makes the cache valid. Most binders follow one pattern: compare with the record, call
 * GL, update the record. Work on a texture or framebuffer borrows a binding and puts the old one
 * back. Deletion first clears the name from the records, because GL may hand the same number out
 * again.
 */
#include "Runtime/GfxDevice/opengles/DispatchTableGLES.h"

#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
// Not owned: Initialize publishes the table here and its destructor withdraws it.
DispatchTableGLES* gDispatchTable = nullptr;

// The capabilities a pass's states switch; the others (scissor, dither,
// multisampling, ...) are no part of its set-up.
constexpr std::uint64_t kPassCapabilities =
    (std::uint64_t(1) << kCapBlend) | (std::uint64_t(1) << kCapAlphaToCoverage) |
    (std::uint64_t(1) << kCapDepthTest) | (std::uint64_t(1) << kCapStencilTest) |
    (std::uint64_t(1) << kCapCullFace) | (std::uint64_t(1) << kCapPolygonOffsetFill);

bool IsDesktopLevel(int level)
{
    return level >= 6 && level <= 13;
}
bool IsES3Level(int level)
{
    return level >= 2 && level <= 4;
}

// Whole space-separated names only: a name that is the prefix of another
// (GL_EXT_sRGB and GL_EXT_sRGB_write_control) must not hide a later match.
bool ListContainsName(const char* list, const char* name)
{
    // The length is taken before the list is checked, so the list may be null but the name may
    // not.
    const std::size_t length = std::strlen(name);
    if (!list || length == 0)
        return false;
    // Stepping on by the whole length skips no match, since a match must follow a space and names
    // contain none. Looking for GL_EXT_sRGB in "GL_EXT_sRGB_write_control GL_EXT_sRGB", the first
    // hit fails on the underscore behind it and the second ends the list, so the answer is true.
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length)
    {
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == '\0' || p[length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}
}  // namespace

DispatchTableGLES* GetDispatchTableGLES()
{
    return gDispatchTable;
}

void SetDispatchTableGLES(DispatchTableGLES* table)
{
    gDispatchTable = table;
}

DispatchTableGLES::DispatchTableGLES(GraphicsCaps& caps)
    : m_Caps(caps), m_OwnedTables(std::make_unique<TranslationTablesGLES>()), m_Tables(m_OwnedTables.get())
{
    // Dimension 2 is the plain 2D target, the same value ResetState records when it binds
    // GL_TEXTURE_2D on each unit.
    for (int& dimension : m_UnitDimensions)
        dimension = 2;
}

DispatchTableGLES::~DispatchTableGLES()
{
    // A table made current later must stay published when an older one dies.
    if (gDispatchTable == this)
        gDispatchTable = nullptr;
}

// The order matters. The level is stored first because HasExtension branches on it, detection
// needs resolved entry points to query GL, and the translation tables are built from the detected
// capabilities.
int DispatchTableGLES::Initialize(int level, const void* nativeContext)
{
    m_NativeContext = nativeContext;
    SetDispatchTableGLES(this);
    m_Caps.gles.level = level;
    ResolveEntryPoints(level);
    DetectCaps(*this, m_Caps, level);
    BuildTranslationTables();
    return level;
}

void DispatchTableGLES::BuildTranslationTables()
{
    m_OwnedTables->Build(m_Caps.gles.level, m_Caps, api.glObjectLabel != nullptr);
}

// Level 1 searches the single extension string; the other levels walk the indexed list, because
// core desktop contexts refuse GL_EXTENSIONS in glGetString. With the "no-extensions" argument the
// answer is false for every name.
bool DispatchTableGLES::HasExtension(const char* name) const
{
    if (HasCommandLineArgument("no-extensions") || !api.glGetString)
        return false;
    if (m_Caps.gles.level == 1)
        return ListContainsName(reinterpret_cast<const char*>(api.glGetString(GL_EXTENSIONS)), name);
    if (!api.glGetStringi)
        return false;
    const GLint count = GetInteger(GL_NUM_EXTENSIONS);
    for (GLint i = 0; i < count; ++i)
    {
        const char* ext = reinterpret_cast<const char*>(api.glGetStringi(GL_EXTENSIONS, i));
        if (ext && std::strcmp(ext, name) == 0)
            return true;
    }
    return false;
}

// At level 1 this is the driver's own string. Elsewhere it is joined from the indexed names, each
// with a space in front, so two names give " A B" with a leading space.
std::string DispatchTableGLES::GetExtensionsString() const
{
    std::string text;
    if (!api.glGetString)
        return text;
    if (m_Caps.gles.level == 1)
    {
        const char* all = reinterpret_cast<const char*>(api.glGetString(GL_EXTENSIONS));
        return all ? all : "";
    }
    if (!api.glGetStringi)
        return text;
    const GLint count = GetInteger(GL_NUM_EXTENSIONS);
    for (GLint i = 0; i < count; ++i)
    {
        const char* ext = reinterpret_cast<const char*>(api.glGetStringi(GL_EXTENSIONS, i));
        text += ' ';
        text += ext ? ext : "";
    }
    return text;
}

const char* DispatchTableGLES::GetString(int n) const
{
    // Counts from GL_VENDOR, whose neighbours are consecutive: 0 vendor, 1 renderer, 2 version. A
    // null answer becomes an empty string, so callers need no check.
    const char* text = reinterpret_cast<const char*>(api.glGetString(GL_VENDOR + n));
    return text ? text : "";
}

GLint DispatchTableGLES::GetInteger(GLenum pname) const
{
    // GL writes nothing when it rejects the name, so a failed query reads as 0.
    GLint value = 0;
    api.glGetIntegerv(pname, &value);
    return value;
}

// 0 hands the queued commands to the driver, 1 also waits until they are done, and other values do
// nothing.
void DispatchTableGLES::Submit(int kind)
{
    if (kind == 0)
        api.glFlush();
    else if (kind == 1)
        api.glFinish();
}

void DispatchTableGLES::UseProgram(GLuint name, bool hasTessellation)
{
    // The tessellation flag is taken only when the program changes, so a given name has to come
    // with the same flag each time.
    if (m_CacheValid && m_Program == name)
        return;
    api.glUseProgram(name);
    NoteBoundStateChange();
    m_Program = name;
    m_ProgramHasTessellation = hasTessellation;
}

// Index 0 is the draw binding and 1 the read binding. Unlike the other binders this one does not
// consult m_CacheValid, so to force a bind the slot itself must hold a name that cannot match.
void DispatchTableGLES::BindFramebuffer(int index, GLuint name)
{
    if (m_Framebuffers[index] == name)
        return;
    const GLenum target = m_Tables->FramebufferTarget(index);
    api.glBindFramebuffer(target, name);
    // GL_FRAMEBUFFER sets the draw and read bindings at once, so both slots have to follow.
    if (target == GL_FRAMEBUFFER)
        m_Framebuffers[0] = m_Framebuffers[1] = name;
    else
        m_Framebuffers[index] = name;
}

// Outside Mali GPUs all kinds of data bind share the one target the capabilities name; on Mali
// each kind keeps its own. The result also indexes m_Buffers, so record and real target stay in
// step.
int DispatchTableGLES::SubstitutedTarget(int targetIndex) const
{
    return m_Caps.gles.isMaliGpu ? targetIndex : m_Caps.gles.bufferBindTarget;
}

void DispatchTableGLES::BindBuffer(GLuint name, int targetIndex)
{
    // The cache is looked up by the substituted index. Two kinds that end on one target therefore
    // share a slot, and binding for one is seen as replacing the other.
    const int index = SubstitutedTarget(targetIndex);
    if (m_CacheValid && m_Buffers[index] == name)
        return;
    api.glBindBuffer(m_Tables->BufferTarget(index), name);
    m_Buffers[index] = name;
}

GLenum DispatchTableGLES::BufferTargetOf(int targetIndex) const
{
    return m_Tables->BufferTarget(SubstitutedTarget(targetIndex));
}

// Calls GL whatever the record says, then notes 0.
void DispatchTableGLES::UnbindBuffer(int targetIndex)
{
    const int index = SubstitutedTarget(targetIndex);
    api.glBindBuffer(m_Tables->BufferTarget(index), 0);
    m_Buffers[index] = 0;
}

// Raises the low three bits of the mask the device lent; without a mask there is nobody to tell.
void DispatchTableGLES::MarkVertexLayoutDirty()
{
    if (m_DeviceDirtyMask)
        *m_DeviceDirtyMask |= 7u;
}

// Skips the target substitution, because indexed draws read from this target alone. The binding is
// part of the vertex array object, hence the dirty mark for the vertex layout.
void DispatchTableGLES::BindElementArrayBuffer(GLuint name)
{
    if (m_CacheValid && m_Buffers[kGLBufferElementArray] == name)
        return;
    api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    m_Buffers[kGLBufferElementArray] = name;
    MarkVertexLayoutDirty();
}

// Bound to its real target, not the substituted one: indirect draws look nowhere else for their
// arguments.
void DispatchTableGLES::BindDrawIndirectBuffer(GLuint name)
{
    if (m_CacheValid && m_Buffers[kGLBufferDrawIndirect] == name)
        return;
    api.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, name);
    m_Buffers[kGLBufferDrawIndirect] = name;
}

void DispatchTableGLES::BindDispatchIndirectBuffer(GLuint name)
{
    if (m_CacheValid && m_Buffers[kGLBufferDispatchIndirect] == name)
        return;
    api.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, name);
    m_Buffers[kGLBufferDispatchIndirect] = name;
}

namespace
{
// Shared by the four indexed binding kinds, each with its own cache array. The index is not
// checked against N, so callers must stay below the array's length.
template <std::size_t N>
void BindBase(const DispatchTableGLES& table, bool cacheValid, GLuint (&cache)[N], GLenum target, int index,
              GLuint name)
{
    if (cacheValid && cache[index] == name)
        return;
    table.api.glBindBufferBase(target, index, name);
    cache[index] = name;
}
}  // namespace

void DispatchTableGLES::BindUniformBufferBase(int index, GLuint name)
{
    BindBase(*this, m_CacheValid, m_UniformBases, GL_UNIFORM_BUFFER, index, name);
}

void DispatchTableGLES::BindTransformFeedbackBufferBase(int index, GLuint name)
{
    BindBase(*this, m_CacheValid, m_TransformFeedbackBases, GL_TRANSFORM_FEEDBACK_BUFFER, index, name);
}

void DispatchTableGLES::BindShaderStorageBufferBase(int index, GLuint name)
{
    BindBase(*this, m_CacheValid, m_ShaderStorageBases, GL_SHADER_STORAGE_BUFFER, index, name);
}

void DispatchTableGLES::BindAtomicCounterBufferBase(int index, GLuint name)
{
    BindBase(*this, m_CacheValid, m_AtomicCounterBases, GL_ATOMIC_COUNTER_BUFFER, index, name);
}

void DispatchTableGLES::BindVertexArray(GLuint name)
{
    if (m_CacheValid && m_VertexArray == name)
        return;
    api.glBindVertexArray(name);
    m_VertexArray = name;
    // Attribute pointers and enables belong to the vertex array object, so a switch counts as a
    // change of the attribute set-up.
    ++m_AttributeGeneration;
}

void DispatchTableGLES::ActiveTextureUnit(int unit)
{
    if (m_CacheValid && m_ActiveUnit == unit)
        return;
    api.glActiveTexture(GL_TEXTURE0 + unit);
    m_ActiveUnit = unit;
}

// Works on the active unit. The dimension is compared along with the name because each target of a
// unit has its own binding. While the unit is unknown (-1) the bind reaches GL but is not
// recorded.
void DispatchTableGLES::BindTexture(GLuint name, int dimension)
{
    const int unit = m_ActiveUnit;
    if (m_CacheValid && unit >= 0 && m_UnitTextures[unit] == name && m_UnitDimensions[unit] == dimension)
        return;
    api.glBindTexture(m_Tables->TextureTarget(dimension), name);
    NoteBoundStateChange();
    if (unit >= 0)
    {
        m_UnitTextures[unit] = name;
        m_UnitDimensions[unit] = dimension;
    }
}

// The unit has to become active first, since BindTexture names none.
void DispatchTableGLES::BindTextureOnUnit(int unit, GLuint name, int dimension)
{
    ActiveTextureUnit(unit);
    BindTexture(name, dimension);
}

// Samplers are bound by unit number, so the active unit is neither used nor changed.
void DispatchTableGLES::BindSampler(int unit, GLuint sampler)
{
    if (m_CacheValid && m_UnitSamplers[unit] == sampler)
        return;
    api.glBindSampler(unit, sampler);
    NoteBoundStateChange();
    m_UnitSamplers[unit] = sampler;
}

// Each capability owns one bit of a 64-bit mask, so cap must be below 64. With a valid cache, a
// set bit means GL already has it enabled and the call is dropped.
void DispatchTableGLES::Enable(int cap)
{
    const std::uint64_t bit = std::uint64_t(1) << cap;
    if (m_CacheValid && (m_Capabilities & bit))
        return;
    api.glEnable(GLTables::Capability(cap));
    // Capabilities outside the mask, such as scissor or dither, can be toggled without reporting a
    // change of bound state.
    if (bit & kPassCapabilities)
        NoteBoundStateChange();
    m_Capabilities |= bit;
}

void DispatchTableGLES::Disable(int cap)
{
    const std::uint64_t bit = std::uint64_t(1) << cap;
    if (m_CacheValid && !(m_Capabilities & bit))
        return;
    api.glDisable(GLTables::Capability(cap));
    if (bit & kPassCapabilities)
        NoteBoundStateChange();
    m_Capabilities &= ~bit;
}

void DispatchTableGLES::SetPatchVertices(int count)
{
    if (m_CacheValid && m_PatchVertices == count)
        return;
    api.glPatchParameteri(GL_PATCH_VERTICES, count);
    m_PatchVertices = count;
}

// Three things are cached apart: whether the location is on, which buffer sits on GL_ARRAY_BUFFER,
// and the pointer set-up. A call that only moves the offset thus makes one GL call. The index must
// be below 32 to fit the bit mask.
void DispatchTableGLES::EnableVertexAttrib(int index, GLuint buffer, int kind, int componentCount,
                                           int componentType, int stride, std::uintptr_t offset)
{
    const std::uint32_t bit = 1u << index;
    if (!m_CacheValid || !(m_EnabledAttributes & bit))
    {
        api.glEnableVertexAttribArray(index);
        m_EnabledAttributes |= bit;
        ++m_AttributeGeneration;
    }
    // The pointer call below captures whatever buffer is on GL_ARRAY_BUFFER at that moment, so
    // this bind has to precede it.
    if (!m_CacheValid || m_Buffers[kGLBufferArray] != buffer)
    {
        api.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        m_Buffers[kGLBufferArray] = buffer;
    }
    // Kind, component count and type share one word, so a single comparison covers all three.
    const std::uint32_t packed = GLTables::AttributeKindBits(kind) | GLTables::AttributeCountBits(componentCount) |
                                 GLTables::AttributeTypeBits(componentType);
    AttributeSetup& setup = m_Attributes[index];
    if (m_CacheValid && setup.buffer == buffer && setup.offset == offset && setup.stride == stride &&
        setup.packed == packed)
        return;
    ++m_AttributeGeneration;
    const void* pointer = reinterpret_cast<const void*>(offset);
    const GLenum type = m_Tables->VertexComponentType(componentType);
    // Kind 0 passes numbers through as floats, 1 normalises integers, and 2 keeps them as integers
    // for the shader. Any other kind sets no pointer and leaves the record as it was.
    if (kind == 0 || kind == 1)
        api.glVertexAttribPointer(index, componentCount, type, kind == 1 ? GL_TRUE : GL_FALSE, stride, pointer);
    else if (kind == 2)
        api.glVertexAttribIPointer(index, componentCount, type, stride, pointer);
    else
        return;
    setup = AttributeSetup{buffer, offset, stride, packed};
}

void DispatchTableGLES::DisableVertexAttrib(int index)
{
    // Draws disable every location they do not use: most are off already.
    if (m_CacheValid && !(m_EnabledAttributes & (1u << index)))
        return;
    api.glDisableVertexAttribArray(index);
    m_EnabledAttributes &= ~(1u << index);
    ++m_AttributeGeneration;
}

void DispatchTableGLES::DisableVertexAttribsExcept(std::uint32_t keep, int count)
{
    // Shifting a 32-bit value by 32 is undefined, hence the separate case for a full mask.
    const std::uint32_t below = count >= 32 ? ~0u : (1u << count) - 1u;
    // Location 0 is left alone whatever keep says. With count 5 and keep 00110, below is 11111,
    // without keep 11001, and without bit 0 11000, so locations 3 and 4 go off.
    std::uint32_t off = below & ~keep & ~1u;
    // With a valid cache only the locations still on need a call.
    if (m_CacheValid)
        off &= m_EnabledAttributes;
    // Each round handles the lowest set bit and then clears it, so the loop runs once per location
    // to switch off.
    for (; off != 0; off &= off - 1)
        DisableVertexAttrib(std::countr_zero(off));
}

void DispatchTableGLES::DrawArrays(int topology, int first, int count, int instances)
{
    // As with indexed draws, tessellation allows only patches, so the flag stored by UseProgram
    // decides over the topology.
    const GLenum mode = m_ProgramHasTessellation ? GL_PATCHES : GLenum(GLTables::Topology(topology));
    if (instances > 1 && m_Caps.hasInstancing)
        api.glDrawArraysInstanced(mode, first, count, instances);
    else
        api.glDrawArrays(mode, first, count);
}

// Sets parameters of the texture bound to this dimension on the active unit, so the caller binds
// it first. Nothing here is cached: each call goes to GL.
void DispatchTableGLES::SetSamplerState(int dimension, int filter, int wrap, int anisotropy, bool mipmapped,
                                        int shadowCompare, float lodBias, int srgbDecode)
{
    const GLenum target = m_Tables->TextureTarget(dimension);
    const GLint wrapMode = GLint(GLTables::WrapMode(wrap));
    api.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    api.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    if (m_Caps.has3DTexture)
        api.glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapMode);
    api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(GLTables::MagFilter(filter)));
    api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(GLTables::MinFilter(mipmapped, filter)));
    // The request is limited to what the device offers: 16 with a maximum of 8 sets 8. A value of
    // 0 leaves the texture's present setting.
    if (anisotropy > 0 && m_Caps.hasAnisoFilter)
        api.glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, m_Caps.maxAnisoLevel));
    // A LOD bias on the texture is a desktop parameter; ES does not accept it.
    if (m_Caps.gles.level >= 6 && m_Caps.gles.level <= 13)
        api.glTexParameterf(target, GL_TEXTURE_LOD_BIAS, lodBias);
    if (m_Caps.hasShadowSamplers)
    {
        // Mind the sense: 0 turns depth comparison on, 1 turns it off, and any other value leaves
        // the texture as it is.
        if (shadowCompare == 0)
        {
            api.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            api.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        else if (shadowCompare == 1)
        {
            api.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        }
    }
    if (m_Caps.gles.hasSRGBDecode)
        api.glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, GLint(GLTables::SRGBDecode(srgbDecode)));
}

void DispatchTableGLES::SetCullMode(int mode)
{
    // 0 culls nothing, 1 front faces, 2 back faces. Values outside that range are ignored, so -1
    // can serve as "unknown" in the record.
    if (mode < 0 || mode > 2 || (m_CacheValid && m_CullMode == mode))
        return;
    NoteBoundStateChange();
    if (mode == 0)
    {
        Disable(kCapCullFace);
    }
    else
    {
        // The face is set before culling is enabled; while culling is off GL keeps the face but
        // does not use it.
        api.glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
        Enable(kCapCullFace);
    }
    m_CullMode = mode;
}

// Has an effect only on desktop GL, as ES has no polygon mode.
void DispatchTableGLES::SetPolygonMode(bool wireframe)
{
    if (!m_Caps.gles.isDesktopContext && !IsDesktopLevel(m_Caps.gles.level))
        return;
    if (!api.glPolygonMode || (m_CacheValid && m_PolygonWireframe == int(wireframe)))
        return;
    if (wireframe)
    {
        // GL applies depth offset separately for filled and line polygons, so the line variant is
        // switched along with the mode to keep a bias working in wireframe.
        Enable(kCapPolygonOffsetLine);
        api.glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }
    else
    {
        Disable(kCapPolygonOffsetLine);
        api.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    m_PolygonWireframe = int(wireframe);
}

// The source must be zero-terminated, as no length is passed. The compile status is not read here.
GLuint DispatchTableGLES::CreateShader(int stage, const char* source)
{
    const GLuint shader = api.glCreateShader(GLTables::ShaderStage(stage));
    api.glShaderSource(shader, 1, &source, nullptr);
    api.glCompileShader(shader);
    return shader;
}

GLuint DispatchTableGLES::CreateProgram(GLuint vs, GLuint tcs, GLuint tes, GLuint gs, GLuint fs)
{
    const GLuint program = api.glCreateProgram();
    // The hint takes effect at the next link, which is why it is set here and linking is a call of
    // its own.
    if (m_Caps.gles.hasProgramBinaryRetrievableHint)
        api.glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, 1);
    // A stage given as 0 is absent and is skipped.
    for (GLuint shader : {vs, tcs, tes, gs, fs})
        if (shader != 0)
            api.glAttachShader(program, shader);
    return program;
}

void DispatchTableGLES::LinkProgram(GLuint program)
{
    api.glLinkProgram(program);
}

void DispatchTableGLES::DeleteShader(GLuint& name)
{
    if (name == 0 || name == kGLInvalidName)
        return;
    api.glDeleteShader(name);
    name = kGLInvalidName;
}

void DispatchTableGLES::DeleteProgram(GLuint& name)
{
    if (name == 0 || name == kGLInvalidName)
        return;
    NoteBoundStateChange();
    // GL only marks a program for deletion while it is in use, so it is released first. The record
    // goes to 0 with it, and the tessellation flag falls so that later draws do not ask for
    // patches.
    if (m_Program == name)
    {
        api.glUseProgram(0);
        m_Program = 0;
        m_ProgramHasTessellation = false;
    }
    api.glDeleteProgram(name);
    name = kGLInvalidName;
}

GLuint DispatchTableGLES::GenFramebuffer()
{
    GLuint name = 0;
    api.glGenFramebuffers(1, &name);
    return name;
}

// Bindings that hold the doomed framebuffer move to the replacement, or to 0 if the replacement is
// that very framebuffer. Where both indices share a target, the first rebind updates both slots
// and the second round finds nothing to do.
void DispatchTableGLES::DeleteFramebuffer(GLuint& name, GLuint& replacement)
{
    if (name == 0 || name == kGLInvalidName)
        return;
    const GLuint moveTo = replacement == name ? 0 : replacement;
    for (int index = 0; index < 2; ++index)
        if (m_Framebuffers[index] == name)
            BindFramebuffer(index, moveTo);
    api.glDeleteFramebuffers(1, &name);
    name = kGLInvalidName;
}

GLuint DispatchTableGLES::GenTexture()
{
    GLuint name = 0;
    api.glGenTextures(1, &name);
    return name;
}

namespace
{
// Smallest level edge a format may have.
int MinimumLevelSize(std::uint32_t row, std::uint32_t flags, int dimension)
{
    // These are rows of the format table; all other rows go by the compressed flag, giving 4 for
    // block formats and 1 for the rest.
    if (row == 40 || row == 41 || row == 44 || row == 45)
        return 16;
    if (row == 42 || row == 43 || row == 46 || row == 47)
        return dimension == 2 ? 8 : 16;
    return (flags & kGLFormatCompressed) ? 4 : 1;
}
}  // namespace

// Allocates storage without contents and returns how many mip levels are usable, which can be
// fewer than asked for. A texture whose storage is already immutable is left as it is, but the
// count is still returned. The active unit's binding is put back at the end.
int DispatchTableGLES::CreateTexture(GLuint name, int dimension, std::uint32_t formatRow, int mipCount, int width,
                                     int height, int depth)
{
    const GLFormatRow& record = m_Tables->FormatRow(formatRow);
    const GLenum target = m_Tables->TextureTarget(dimension);
    int kept = mipCount;
    if (mipCount > 1)
    {
        // Counts the levels from the smallest allowed edge down to 1 and drops all but the first
        // of them. For edge 4 the count is 3, so 9 levels of a 256 texture become 7, ending at 256
        // >> 6 = 4. For edge 16 it is 5; with 3 levels the sum is -1 and the limit keeps 1.
        int minimumLevels = 1;
        for (int size = MinimumLevelSize(formatRow, record.flags, dimension); size > 1; size >>= 1)
            ++minimumLevels;
        kept = std::max(1, mipCount - minimumLevels + 1);
    }

    const int unit = m_ActiveUnit;
    const GLuint savedName = unit >= 0 ? m_UnitTextures[unit] : 0;
    const int savedDimension = unit >= 0 ? m_UnitDimensions[unit] : 2;
    BindTexture(name, dimension);

    bool immutable = false;
    if (m_Caps.gles.hasTextureStorage)
    {
        GLint value = 0;
        api.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &value);
        immutable = value != 0;
    }
    // Immutable storage cannot be specified again, so the allocation calls below would only raise
    // errors.
    if (!immutable)
    {
        // A minifying filter that uses mipmaps makes a texture with a single level incomplete, so
        // the filter follows the number of levels kept.
        api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, kept == 1 ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
        api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (m_Caps.gles.level != 1)
            api.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        // Levels past the kept ones are shut out of sampling, so they need not be filled for the
        // texture to be complete.
        if (m_Caps.gles.hasTextureMaxLevel)
            api.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, kept - 1);

        const bool volume = dimension == 3 || dimension == 5;
        if (record.flags & kGLFormatUseStorage)
        {
            // With a maximum level set, the full chain can be allocated and its tail ignored;
            // without one, only the usable levels may exist.
            const int levels = m_Caps.gles.hasTextureMaxLevel ? mipCount : kept;
            if (volume)
                api.glTexStorage3D(target, levels, record.internalFormat, width, height, depth);
            else
                api.glTexStorage2D(target, levels, record.internalFormat, width, height);
        }
        else
        {
            const bool compressed = (record.flags & kGLFormatCompressed) != 0;
            // Level 1 passes the plain format as the internal format too, the pairing ES 2
            // demands.
            const GLenum internal = m_Caps.gles.level == 1 ? record.format : record.internalFormat;
            if (compressed)
            {
                if (dimension == 4)
                    for (int face = 0; face < 6; ++face)
                        api.glCompressedTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, record.internalFormat,
                                                   width, height, 0, 0, nullptr);
                else if (volume)
                    api.glCompressedTexImage3D(target, 0, record.internalFormat, width, height, depth, 0, 0, nullptr);
                else
                    api.glCompressedTexImage2D(target, 0, record.internalFormat, width, height, 0, 0, nullptr);
            }
            else if (dimension == 4)
            {
                // The six faces are separate images with consecutive enums, starting at positive
                // X.
                for (int face = 0; face < 6; ++face)
                    api.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internal, width, height, 0,
                                     record.format, record.type, nullptr);
            }
            else if (volume)
            {
                api.glTexImage3D(target, 0, internal, width, height, depth, 0, record.format, record.type, nullptr);
            }
            else
            {
                api.glTexImage2D(target, 0, internal, width, height, 0, record.format, record.type, nullptr);
            }
            // Level 0 has no data yet, so this serves to bring the remaining levels into
            // existence, not to fill them.
            if (kept > 1)
                api.glGenerateMipmap(target);
        }
    }
    BindTexture(savedName, savedDimension);
    return kept;
}

void DispatchTableGLES::UploadTextureSubImage(GLuint name, int dimension, int face, int level, int width, int height,
                                              int depth, std::uint32_t formatRow, const void* data, std::size_t bytes)
{
    UploadTextureSubImageCompressedAware(name, dimension, face, level, 0, 0, width, height, depth, formatRow, data,
                                         bytes);
}

// Writes one rectangle of one level, then restores the active unit's binding. The byte count
// matters only for compressed rows; for the others GL derives the size from format and type, with
// rows packed tightly because ResetState sets the unpack alignment to 1.
void DispatchTableGLES::UploadTextureSubImageCompressedAware(GLuint name, int dimension, int face, int level, int x,
                                                             int y, int width, int height, int depth,
                                                             std::uint32_t formatRow, const void* data,
                                                             std::size_t bytes)
{
    const GLFormatRow& row = m_Tables->FormatRow(formatRow);
    const GLenum target = m_Tables->TextureTarget(dimension);
    const int unit = m_ActiveUnit;
    const GLuint savedName = unit >= 0 ? m_UnitTextures[unit] : 0;
    const int savedDimension = unit >= 0 ? m_UnitDimensions[unit] : 2;
    BindTexture(name, dimension);
    const bool compressed = (row.flags & kGLFormatCompressed) != 0;
    // Dimension 3 is a volume and 5 an array, and both use the 3D calls. For an array the face
    // argument is the slice: face 7 writes at z 7.
    if (dimension == 3 || dimension == 5)
    {
        // Arrays take one slice at a time; volumes the whole depth.
        const int z = dimension == 5 ? face : 0;
        if (compressed)
            api.glCompressedTexSubImage3D(target, level, x, y, z, width, height, depth, row.internalFormat,
                                          GLsizei(bytes), data);
        else
            api.glTexSubImage3D(target, level, x, y, z, width, height, depth, row.format, row.type, data);
    }
    else
    {
        // A cube is written through the target of the face, although it is bound through the cube
        // target.
        const GLenum imageTarget = dimension == 4 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
        if (compressed)
            api.glCompressedTexSubImage2D(imageTarget, level, x, y, width, height, row.internalFormat, GLsizei(bytes),
                                          data);
        else
            api.glTexSubImage2D(imageTarget, level, x, y, width, height, row.format, row.type, data);
    }
    BindTexture(savedName, savedDimension);
}

void DispatchTableGLES::SetTextureSwizzle(GLuint name, int dimension, std::uint32_t formatRow)
{
    SetSwizzleSet(name, dimension, int(m_Tables->FormatRow(formatRow).swizzle));
}

// The swizzle is stored in the texture itself, so it lasts until set again and does not depend on
// the unit used here.
void DispatchTableGLES::SetSwizzleSet(GLuint name, int dimension, int set)
{
    const GLenum target = m_Tables->TextureTarget(dimension);
    const int unit = m_ActiveUnit;
    const GLuint savedName = unit >= 0 ? m_UnitTextures[unit] : 0;
    const int savedDimension = unit >= 0 ? m_UnitDimensions[unit] : 2;
    BindTexture(name, dimension);
    const std::uint32_t* swizzle = GLTables::Swizzle(set);
    const GLenum names[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B, GL_TEXTURE_SWIZZLE_A};
    for (int i = 0; i < 4; ++i)
        api.glTexParameteri(target, names[i], GLint(swizzle[i]));
    BindTexture(savedName, savedDimension);
}

void DispatchTableGLES::ApplyFormatSwizzle(GLuint name, int dimension, std::uint32_t formatRow, SwizzleSource source)
{
    if (m_Caps.gles.textureSwizzle != 2 || name == 0 || name == kGLInvalidName || formatRow == kNoFormatRow)
        return;
    int set = int(m_Tables->FormatRow(formatRow).swizzle);
    // Sets 5, 6 and 8 reorder channels (BGR, BGRA, ARGB): drawn pixels are
    // already in order, so a rendered surface only fills what the row lacks.
    if (source == SwizzleSource::Rendered)
        set = set == 5 ? 3 : (set == 6 || set == 8 ? 4 : set);
    // A row with set 5 gets 3 when rendered and 5 when its pixels were uploaded; a row with set 8
    // gets 4 or 8.
    SetSwizzleSet(name, dimension, set);
}

void DispatchTableGLES::DeleteTextureObject(GLuint& name)
{
    // The guard also protects the search below, which would otherwise match units recorded as 0 or
    // as invalid.
    if (name == 0 || name == kGLInvalidName)
        return;
    NoteBoundStateChange();
    const int previousUnit = m_ActiveUnit;
    // The texture may sit on several units, and a record still holding its name would make a later
    // texture with the same number look bound. Each match is unbound through the dimension
    // recorded for that unit.
    for (int unit = 0; unit < 32; ++unit)
    {
        if (m_UnitTextures[unit] != name)
            continue;
        ActiveTextureUnit(unit);
        api.glBindTexture(m_Tables->TextureTarget(m_UnitDimensions[unit]), 0);
        m_UnitTextures[unit] = 0;
    }
    // The unit active before is restored only if it was known.
    if (previousUnit >= 0)
        ActiveTextureUnit(previousUnit);
    api.glDeleteTextures(1, &name);
    name = kGLInvalidName;
}

void DispatchTableGLES::DeleteBufferObject(GLuint& name)
{
    if (name == 0 || name == kGLInvalidName)
        return;
    const GraphicsCapsGLES& gles = m_Caps.gles;
    struct SingleTarget
    {
        int index;
        GLenum target;
        bool available;
    };
    // Binding points with one slot each. The flag keeps the loop from calling GL with a target
    // this context lacks, which would be an error.
    const SingleTarget singles[] = {
        {kGLBufferArray, GL_ARRAY_BUFFER, true},
        {kGLBufferElementArray, GL_ELEMENT_ARRAY_BUFFER, true},
        {kGLBufferQuery, GL_QUERY_BUFFER, gles.hasQueryBufferObject},
        {kGLBufferParameter, GL_PARAMETER_BUFFER_ARB, gles.hasIndirectParameters},
        {kGLBufferCopyRead, GL_COPY_READ_BUFFER, gles.hasCopyBuffer},
        {kGLBufferCopyWrite, GL_COPY_WRITE_BUFFER, gles.hasCopyBuffer},
        {kGLBufferDispatchIndirect, GL_DISPATCH_INDIRECT_BUFFER, m_Caps.hasComputeShaders},
        {kGLBufferDrawIndirect, GL_DRAW_INDIRECT_BUFFER, gles.hasDrawIndirect},
    };
    for (const SingleTarget& single : singles)
    {
        if (m_Buffers[single.index] != name || !single.available)
            continue;
        api.glBindBuffer(single.target, 0);
        m_Buffers[single.index] = 0;
        // The index buffer binding lives in the vertex array, so losing it counts as a layout
        // change.
        if (single.index == kGLBufferElementArray)
            MarkVertexLayoutDirty();
    }
    // GL unbinds a deleted buffer from every target of this context, so no
    // other slot may keep claiming the name once GL reuses it.
    for (GLuint& slot : m_Buffers)
        if (slot == name)
            slot = kGLInvalidName;
    // The current vertex array lets go of it too: an attribute that read it
    // must be pointed again, even at a new buffer of the same name.
    for (AttributeSetup& setup : m_Attributes)
        if (setup.buffer == name)
        {
            setup = AttributeSetup();
            ++m_AttributeGeneration;
        }

    // Generic because the four arrays may differ in length. The position in the cache is the
    // binding index in GL, and slots not holding the name cause no call, so unsupported targets
    // stay untouched.
    auto clearBases = [&](auto& cache, GLenum target) {
        for (std::size_t i = 0; i < std::size(cache); ++i)
        {
            if (cache[i] != name)
                continue;
            api.glBindBufferBase(target, GLuint(i), 0);
            cache[i] = 0;
        }
    };
    clearBases(m_UniformBases, GL_UNIFORM_BUFFER);
    clearBases(m_TransformFeedbackBases, GL_TRANSFORM_FEEDBACK_BUFFER);
    clearBases(m_ShaderStorageBases, GL_SHADER_STORAGE_BUFFER);
    clearBases(m_AtomicCounterBases, GL_ATOMIC_COUNTER_BUFFER);

    api.glDeleteBuffers(1, &name);
    name = kGLInvalidName;
}

// Only the clear values named by the mask are set. An alpha-only clear narrows the colour mask and
// ends with all four channels writable, so a narrower mask set before must be applied again.
void DispatchTableGLES::ClearFramebuffer(GLbitfield mask, const float color[4], bool alphaOnly, int stencil,
                                         float depth)
{
    if (mask == 0)
        return;
    if (alphaOnly)
        api.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    if (mask & GL_COLOR_BUFFER_BIT)
        api.glClearColor(color[0], color[1], color[2], color[3]);
    if (mask & GL_DEPTH_BUFFER_BIT)
    {
        // ES has only the float call, while older desktop contexts have only the double one.
        if (m_Caps.gles.hasClearDepthf)
            api.glClearDepthf(depth);
        else
            api.glClearDepth(depth);
    }
    if (mask & GL_STENCIL_BUFFER_BIT)
        api.glClearStencil(stencil);
    api.glClear(mask);
    if (alphaOnly)
        api.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void DispatchTableGLES::Blit(GLuint src, int readSelector, GLuint dst, int width, int height, int bufferSelector)
{
    if (!m_Caps.gles.hasBlitFramebuffer)
        return;
    const GLRectGLES rect{0, 0, width, height};
    // Source and destination are the same rectangle, so the direct path is taken and no
    // intermediate is needed.
    BlitFramebuffer(src, readSelector, dst, 0, rect, rect, bufferSelector);
}

// Copies or scales between framebuffers, resolving samples on the way, and restores both bindings
// afterwards. The intermediate is used only for a scaled copy of a multisampled source on a
// context without scaled resolves; there it must cover srcRect at the same coordinates.
void DispatchTableGLES::BlitFramebuffer(GLuint src, int readSelector, GLuint dst, GLuint intermediate,
                                        const GLRectGLES& srcRect, const GLRectGLES& dstRect, int bufferSelector)
{
    const GLuint previousDraw = m_Framebuffers[0];
    const GLuint previousRead = m_Framebuffers[1];
    BindFramebuffer(0, src);
    // GL reports the sample count of the draw framebuffer, which is why the source is bound at
    // index 0 first.
    const GLint samples = GetInteger(GL_SAMPLES);
    if (m_Caps.gles.requiresBlitRebind)
    {
        // Some contexts need the former bindings back between this query and the binds of the copy
        // itself.
        BindFramebuffer(1, previousRead);
        BindFramebuffer(0, previousDraw);
    }

    const bool sameSize = srcRect.width == dstRect.width && srcRect.height == dstRect.height;
    const bool multisampled = samples > 1;
    GLenum filter = sameSize ? GL_NEAREST : GL_LINEAR;
    // GL refuses to scale a multisampled source with the ordinary filters. Without the extension
    // this value goes unused, as the two-step path names its own filters.
    if (multisampled && !sameSize)
        filter = GL_SCALED_RESOLVE_FASTEST_EXT;

    // The read buffer is a setting of the framebuffer bound for reading, so it is fetched before
    // the source takes that place.
    const GLint previousReadBuffer = GetInteger(GL_READ_BUFFER);
    BindFramebuffer(1, src);
    // Selector 1 leaves the read buffer alone. Framebuffer 0 has no colour attachments, so its
    // back buffer is read.
    if (readSelector != 1)
        api.glReadBuffer(src == 0 ? GL_BACK : GLTables::ColorAttachment(readSelector));

    const GLbitfield mask = GLTables::BlitMask(bufferSelector);
    // GL wants two corners, not a size: x 10, y 20, 100 wide and 50 high becomes 10, 20, 110, 70.
    auto blit = [&](const GLRectGLES& from, const GLRectGLES& to, GLenum how) {
        api.glBlitFramebuffer(from.x, from.y, from.x + from.width, from.y + from.height, to.x, to.y,
                              to.x + to.width, to.y + to.height, mask, how);
    };
    if (!multisampled || sameSize || m_Caps.gles.hasMultisampleBlitScaled)
    {
        BindFramebuffer(0, dst);
        blit(srcRect, dstRect, filter);
    }
    else
    {
        // Resolves at equal size first, then scales the single-sampled result, because plain GL
        // cannot do both in one blit.
        BindFramebuffer(0, intermediate);
        blit(srcRect, srcRect, GL_NEAREST);
        BindFramebuffer(1, intermediate);
        BindFramebuffer(0, dst);
        blit(srcRect, dstRect, GL_LINEAR);
    }

    // The old read framebuffer has to be back before its read buffer is set, as that call acts on
    // whichever is bound.
    BindFramebuffer(1, previousRead);
    if (readSelector != 1)
        api.glReadBuffer(previousReadBuffer);
    BindFramebuffer(0, previousDraw);
}

void DispatchTableGLES::ObjectLabel(int debugObjectKind, GLuint name, const char* text)
{
    const GLenum type = m_Tables->DebugObjectType(debugObjectKind);
    // Zero-terminated text: the debug extension's length is negative for
    // that (0 would set an empty label), the label extension's is 0.
    if (api.glObjectLabel)
        api.glObjectLabel(type, name, -1, text);
    else if (api.glLabelObjectEXT && m_Caps.gles.hasDebugLabel)
        api.glLabelObjectEXT(type, name, 0, text);
}

// Brings GL and the record to one known state, whatever was done to the context before. It must
// run with the context current on the thread that will use it, since that thread is noted as the
// owner.
void DispatchTableGLES::ResetState(const GLContextOwnerGLES& owner)
{
    const GraphicsCaps& caps = m_Caps;
    const GraphicsCapsGLES& gles = caps.gles;
    const int level = gles.level;
    m_NativeContext = owner.nativeContext;
    m_OwnerThread = std::this_thread::get_id();
    // While this is false, Enable, Disable and SetCullMode skip their comparison, so the calls
    // below reach GL even where the old record claims they are done.
    m_CacheValid = false;
    m_Capabilities = 0;
    NoteBoundStateChange();
    ++m_AttributeGeneration;

    Disable(kCapDepthTest);
    Disable(kCapBlend);
    Disable(kCapAlphaToCoverage);
    Disable(kCapStencilTest);
    Disable(kCapPolygonOffsetFill);
    Disable(kCapScissorTest);
    if (gles.hasFramebufferSRGBEnable)
        Disable(kCapFramebufferSRGB);
    Enable(kCapDither);
    if (IsDesktopLevel(level) && caps.hasMultiSampleRT)
        Enable(kCapMultisample);
    if (gles.isDesktopContext)
        Enable(kCapSeamlessCube);

    api.glDepthFunc(GL_NEVER);
    api.glDepthMask(GL_FALSE);
    // From here on, raw calls set the values that go with the disabled tests: a plain copy for
    // blending and a stencil that passes and keeps.
    api.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    api.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    api.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    for (GLenum face : {GL_FRONT, GL_BACK})
    {
        api.glStencilFuncSeparate(face, GL_ALWAYS, 0, 255);
        api.glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    api.glStencilMask(255);
    m_CullMode = -1;
    SetCullMode(2);
    api.glFrontFace(GL_CW);
    if (api.glPolygonMode && (IsDesktopLevel(level) || gles.isDesktopContext))
        api.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    m_PolygonWireframe = 0;

    // The per-unit records are walked up to 32, so further units of the driver are left alone.
    const int units = std::min(caps.maxTexUnits, 32);
    if (gles.hasSamplerObjects)
        for (int unit = 0; unit < units; ++unit)
        {
            api.glBindSampler(unit, 0);
            m_UnitSamplers[unit] = 0;
        }

    // The invalid name, unlike 0, matches no request, so the next bind on each slot reaches GL
    // even when it asks for 0.
    for (GLuint& slot : m_Buffers)
        slot = kGLInvalidName;
    api.glBindBuffer(GL_ARRAY_BUFFER, 0);
    api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (gles.hasQueryBufferObject)
        api.glBindBuffer(GL_QUERY_BUFFER, 0);
    if (gles.hasIndirectParameters)
        api.glBindBuffer(GL_PARAMETER_BUFFER_ARB, 0);
    if (gles.hasDrawIndirect)
        api.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    if (gles.hasCopyBuffer)
    {
        api.glBindBuffer(GL_COPY_READ_BUFFER, 0);
        api.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
    // Marks the whole cache unknown, then clears as many binding points as both the driver and the
    // cache have. A driver with 84 points and a cache of 16 gives 16 calls.
    auto resetBases = [&](auto& cache, GLenum target, int count) {
        for (auto& slot : cache)
            slot = kGLInvalidName;
        count = std::min<int>(count, int(std::size(cache)));
        for (int i = 0; i < count; ++i)
            api.glBindBufferBase(target, i, 0);
    };
    if (gles.maxUniformBufferBindings > 0)
        resetBases(m_UniformBases, GL_UNIFORM_BUFFER, gles.maxUniformBufferBindings);
    if (gles.maxTransformFeedbackBuffers > 0)
        resetBases(m_TransformFeedbackBases, GL_TRANSFORM_FEEDBACK_BUFFER, gles.maxTransformFeedbackBuffers);
    if (caps.hasComputeShaders)
    {
        resetBases(m_ShaderStorageBases, GL_SHADER_STORAGE_BUFFER, gles.maxShaderStorageBufferBindings);
        resetBases(m_AtomicCounterBases, GL_ATOMIC_COUNTER_BUFFER, gles.maxAtomicCounterBufferBindings);
        api.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
    }
    m_PatchVertices = -1;
    ForgetStencilState();

    api.glUseProgram(0);
    m_Program = 0;
    m_ProgramHasTessellation = false;
    m_ActiveUnit = -1;
    // Counting down leaves unit 0 as the last one activated, which is what the record then says.
    for (int unit = units - 1; unit >= 0; --unit)
    {
        api.glActiveTexture(GL_TEXTURE0 + unit);
        api.glBindTexture(GL_TEXTURE_2D, 0);
        m_UnitTextures[unit] = 0;
        m_UnitDimensions[unit] = 2;
    }
    if (units > 0)
        m_ActiveUnit = 0;

    // ES 2 knows the row length only through an extension, so the call is limited to desktop and
    // ES 3 levels.
    if (IsDesktopLevel(level) || IsES3Level(level))
        api.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // GL starts with an alignment of 4, which would expect padding after a row of, say, 3
    // single-byte pixels; 1 means tightly packed rows in both directions.
    api.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    api.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // BindFramebuffer compares even while the cache is invalid, so without this an old record
    // equal to the owner's framebuffer would suppress the bind.
    m_Framebuffers[0] = m_Framebuffers[1] = kGLInvalidName;
    BindFramebuffer(0, owner.defaultFramebuffer);
    // Where both indices share GL_FRAMEBUFFER a bind of 0 would replace the
    // owner's framebuffer, and 0 may not even exist on the shell's surface.
    if (m_Tables->FramebufferTarget(1) != GL_FRAMEBUFFER)
    {
        m_Framebuffers[1] = kGLInvalidName;
        BindFramebuffer(1, 0);
    }

    m_DefaultVertexArray = owner.defaultVertexArray;
    // Stays invalid on levels that skip the bind below, so the first BindVertexArray there goes
    // through.
    m_VertexArray = kGLInvalidName;
    // Both ES 3.1 levels: their indirect draws refuse vertex array object 0.
    if (IsDesktopLevel(level) || level == 3 || level == 4)
    {
        api.glBindVertexArray(owner.defaultVertexArray);
        m_VertexArray = owner.defaultVertexArray;
    }

    // Comes after the vertex array bind because the enable flags belong to the array that is
    // bound.
    for (int i = 0; i < gles.maxAttributes && i < 32; ++i)
        api.glDisableVertexAttribArray(i);
    m_EnabledAttributes = 0;
    for (AttributeSetup& setup : m_Attributes)
        setup = AttributeSetup();

    // Set last: from here the record matches GL, and the binders may drop repeated calls.
    m_CacheValid = true;
}
