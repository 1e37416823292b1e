// The GL layer's draws, texture copies and mip chains, renderbuffer deletion
// and the translation of the device's state records.

#include "Runtime/GfxDevice/opengles/DispatchTableGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/TranslationTablesGLES.h"

#include <algorithm>

namespace
{
// These take the device's own operation numbers, before GLTables turns them into GL enums.
bool IsMinMax(int op) { return op == 3 || op == 4; }
bool IsAdvanced(int op) { return op >= 21 && op <= 35; }

// Not every header carries the coverage-sampling names.
constexpr GLenum kCoverageBuffers = 0x8ED3;
constexpr GLenum kCoverageSamples = 0x8ED4;
}  // namespace

// Draws 16-bit indices from the bound element array buffer. A program with tessellation stages
// accepts nothing but GL_PATCHES, so it overrides the topology asked for.
void DispatchTableGLES::DrawElements(int topology, std::uintptr_t offset, int count, int baseVertex, int instances)
{
    const GLenum mode = m_ProgramHasTessellation ? GL_PATCHES : GLenum(GLTables::Topology(topology));
    // GL takes the byte offset into the bound index buffer in the guise of a pointer: starting at
    // index 300 means offset 600.
    const void* first = reinterpret_cast<const void*>(offset);
    const bool instanced = instances > 1 && m_Caps.hasInstancing;
    if (baseVertex != 0 && m_Caps.gles.hasDrawBaseVertex)
    {
        if (instanced)
            api.glDrawElementsInstancedBaseVertex(mode, count, GL_UNSIGNED_SHORT, first, instances, baseVertex);
        else
            api.glDrawElementsBaseVertex(mode, count, GL_UNSIGNED_SHORT, first, baseVertex);
    }
    else if (instanced)
        api.glDrawElementsInstanced(mode, count, GL_UNSIGNED_SHORT, first, instances);
    else
        api.glDrawElements(mode, count, GL_UNSIGNED_SHORT, first);
}

// The capture buffers must already be bound to their indexed points, since Begin fixes them until
// End. The draw goes through DrawArrays as one instance from vertex 0.
void DispatchTableGLES::DrawTransformFeedback(int topology, int count)
{
    api.glBeginTransformFeedback(GLTables::Topology(topology));
    DrawArrays(topology, 0, count, 1);
    api.glEndTransformFeedback();
}

void DispatchTableGLES::DrawArraysIndirect(int topology, std::uintptr_t offset)
{
    // The offset counts bytes into the buffer on GL_DRAW_INDIRECT_BUFFER, so
    // BindDrawIndirectBuffer has to come first.
    api.glDrawArraysIndirect(GLTables::Topology(topology), reinterpret_cast<const void*>(offset));
}

DispatchTableGLES::FramebufferBits DispatchTableGLES::GetFramebufferBits() const
{
    FramebufferBits bits;
    bits.red = GetInteger(GL_RED_BITS);
    bits.green = GetInteger(GL_GREEN_BITS);
    bits.blue = GetInteger(GL_BLUE_BITS);
    bits.alpha = GetInteger(GL_ALPHA_BITS);
    bits.depth = GetInteger(GL_DEPTH_BITS);
    bits.stencil = GetInteger(GL_STENCIL_BITS);
    // Asking for a name the context does not know raises a GL error, so these are read only where
    // supported; otherwise the fields keep their initial values.
    if (m_Caps.hasMultiSampleRT)
    {
        bits.sampleBuffers = GetInteger(GL_SAMPLE_BUFFERS);
        bits.samples = GetInteger(GL_SAMPLES);
    }
    if (m_Caps.gles.hasNVCoverageSample)
    {
        bits.coverageBuffers = GetInteger(kCoverageBuffers);
        bits.coverageSamples = GetInteger(kCoverageSamples);
    }
    return bits;
}

void DispatchTableGLES::ApplyStencilState(const StencilStateGLES* state, int reference)
{
    // Interned states make the pointer comparison enough. The reference is compared as well
    // because GL sets it together with the function, so a new reference alone needs the calls
    // below.
    if (m_CacheValid && state == m_StencilState && reference == m_StencilReference)
        return;
    NoteBoundStateChange();
    const GfxStencilState& d = state->sourceState;
    if (d.stencilEnable)
        Enable(kCapStencilTest);
    else
        Disable(kCapStencilTest);
    const GLenum faces[2] = {GL_FRONT, GL_BACK};
    for (int f = 0; f < 2; ++f)
    {
        api.glStencilFuncSeparate(faces[f], state->func[f], reference, d.readMask);
        api.glStencilOpSeparate(faces[f], state->fail[f], state->depthFail[f], state->pass[f]);
    }
    // Not the per-face call: one write mask serves front and back. Stencil clears obey it too.
    api.glStencilMask(d.writeMask);
    m_StencilState = state;
    m_StencilReference = reference;
}

// Reads s.sourceState, so that must be filled first, as Intern does. Sixteen bits hold the GL
// values used here; GL_FUNC_ADD, for one, is 0x8006.
void DispatchTableGLES::TranslateBlendState(BlendStateGLES& s)
{
    const GfxBlendState& d = s.sourceState;
    s.writeMask = d.renderTargetWriteMask;
    s.srcFactor = std::uint16_t(GLTables::BlendFactor(d.srcBlend));
    s.dstFactor = std::uint16_t(GLTables::BlendFactor(d.dstBlend));
    s.srcFactorAlpha = std::uint16_t(GLTables::BlendFactor(d.srcBlendAlpha));
    s.dstFactorAlpha = std::uint16_t(GLTables::BlendFactor(d.dstBlendAlpha));
    s.equation = std::uint16_t(GLTables::BlendEquation(d.blendOp));
    s.equationAlpha = std::uint16_t(GLTables::BlendEquation(d.blendOpAlpha));
    s.alphaToCoverage = d.alphaToMask;
    // Colour and alpha operations are merged into one set of bits: 3 with 0 gives 1, 21 with 21
    // gives 2, and 4 with 25 gives 3.
    s.operationKinds = std::uint8_t((IsMinMax(d.blendOp) || IsMinMax(d.blendOpAlpha) ? 1 : 0) |
                                    (IsAdvanced(d.blendOp) || IsAdvanced(d.blendOpAlpha) ? 2 : 0));
}

void DispatchTableGLES::TranslateDepthStencilState(StencilStateGLES& s)
{
    const GfxStencilState& d = s.sourceState;
    // The column order (function, pass, fail, depth fail) is what the indices 0 to 3 in the loop
    // rely on; row 0 is the front face.
    const std::uint8_t faces[2][4] = {
        {d.stencilFuncFront, d.stencilPassOpFront, d.stencilFailOpFront, d.stencilZFailOpFront},
        {d.stencilFuncBack, d.stencilPassOpBack, d.stencilFailOpBack, d.stencilZFailOpBack}};
    for (int f = 0; f < 2; ++f)
    {
        // Function 0 means the test is off, which GL spells "always".
        s.func[f] = std::uint16_t(faces[f][0] == 0 ? GL_ALWAYS : GLTables::CompareFunction(faces[f][0]));
        s.pass[f] = std::uint16_t(GLTables::StencilOperation(faces[f][1]));
        s.fail[f] = std::uint16_t(GLTables::StencilOperation(faces[f][2]));
        s.depthFail[f] = std::uint16_t(GLTables::StencilOperation(faces[f][3]));
    }
}

// Only starts the link: the status is not read here, and the shader stays attached and belongs to
// the caller.
GLuint DispatchTableGLES::CompileComputeProgramGL(GLuint computeShader)
{
    const GLuint program = api.glCreateProgram();
    api.glAttachShader(program, computeShader);
    api.glLinkProgram(program);
    return program;
}

void DispatchTableGLES::DeleteRenderbuffer(GLuint& name)
{
    if (name == 0 || name == kGLInvalidName)
        return;
    api.glDeleteRenderbuffers(1, &name);
    // The caller's variable becomes 0, so a second call returns at the guard.
    name = 0;
}

void DispatchTableGLES::GenerateMipmap(GLuint name, int dimension)
{
    // GL builds the chain for whatever is bound, so the texture displaces the active unit's
    // binding for a moment. With no known unit (-1) the binding put back is 0 as 2D.
    const int unit = m_ActiveUnit;
    const GLuint savedName = unit >= 0 ? m_UnitTextures[unit] : 0;
    const int savedDimension = unit >= 0 ? m_UnitDimensions[unit] : 2;
    BindTexture(name, dimension);
    api.glGenerateMipmap(m_Tables->TextureTarget(dimension));
    BindTexture(savedName, savedDimension);
}

void DispatchTableGLES::CopyImageRegion(GLuint source, int sourceDimension, int sourceLevel, int x, int y,
                                        int sourceSlice, GLuint destination, int destinationDimension,
                                        int destinationLevel, int dx, int dy, int destinationSlice, int width,
                                        int height, int depth, int levels)
{
    if (!m_Caps.gles.hasCopyImage || !api.glCopyImageSubData)
        return;
    const GLenum sourceTarget = m_Tables->TextureTarget(sourceDimension);
    const GLenum destinationTarget = m_Tables->TextureTarget(destinationDimension);
    for (int level = 0; level < levels; ++level)
    {
        // Offsets and sizes halve with the level, while slice and depth stay. A region at x 64 and
        // 5 wide over three levels copies x 64, 32, 16 with widths 5, 2, 1; the lower limit of 1
        // keeps the smallest levels from becoming empty.
        api.glCopyImageSubData(source, sourceTarget, sourceLevel + level, x >> level, y >> level, sourceSlice,
                               destination, destinationTarget, destinationLevel + level, dx >> level, dy >> level,
                               destinationSlice, std::max(1, width >> level), std::max(1, height >> level), depth);
    }
}
