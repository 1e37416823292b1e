/*
 * Shadows the GL pipeline state and sends the driver what differs from the last state set. Engine
 * descriptions become translated state objects through the Create methods, and the setters compare
 * those pointers first, then single fields against the old object. Clear goes through the same
 * setters, so the shadow stays true to GL. Invalidate must follow any reset of the GL layer, or
 * later sets would be skipped against stale values. Changes are announced through
 * NoteBoundStateChange before they are sent, with a few exceptions such as front face and scissor.
 */
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>

// The default objects have to exist before Invalidate runs, because it makes them the current
// state. From then on the current pointers are non-null, which Clear and the write-mask helpers
// rely on.
DeviceStateGLES::DeviceStateGLES(DispatchTableGLES& api) : m_Api(api)
{
    GfxBlendState masked;
    masked.renderTargetWriteMask = 0;
    m_MaskedBlend = CreateBlendState(masked);
    m_DefaultBlend = CreateBlendState(GfxBlendState{});
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = 0;
    m_DefaultDepth = CreateDepthState(depth);
    m_DefaultStencil = CreateStencilState(GfxStencilState{});
    m_DefaultRaster = CreateRasterState(GfxRasterState{});
    Invalidate();
}

DeviceStateGLES::~DeviceStateGLES()
{
    m_Api.ForgetStencilState();
    for (GLuint& sampler : m_Samplers)
    {
        m_Api.DeleteSampler(sampler);
        sampler = 0;
    }
}

const BlendStateGLES* DeviceStateGLES::CreateBlendState(const GfxBlendState& desc)
{
    return m_BlendStates.Intern(desc, [](BlendStateGLES& s) { DispatchTableGLES::TranslateBlendState(s); });
}

const DepthStateGLES* DeviceStateGLES::CreateDepthState(const GfxDepthState& desc)
{
    return m_DepthStates.Intern(desc, [](DepthStateGLES& s) {
        s.write = s.sourceState.depthWrite != 0;
        s.function = s.sourceState.depthFunc;
        // Function 0 means the depth test is off. SetDepthState then disables the test and never
        // sends this value, so GL_ALWAYS merely fills the field.
        s.glFunction = std::uint16_t(s.function == 0 ? GL_ALWAYS : GLTables::CompareFunction(s.function));
    });
}

const StencilStateGLES* DeviceStateGLES::CreateStencilState(const GfxStencilState& desc)
{
    return m_StencilStates.Intern(desc,
                                  [](StencilStateGLES& s) { DispatchTableGLES::TranslateDepthStencilState(s); });
}

// Nothing is translated here: SetRasterState reads cull mode and bias straight from the source
// description.
const RasterStateGLES* DeviceStateGLES::CreateRasterState(const GfxRasterState& desc)
{
    return m_RasterStates.Intern(desc, [](RasterStateGLES&) {});
}

// States that write no colour are replaced by one shared masked state, so switching between them
// costs no GL calls. A placeholder colour target takes the other path: it keeps the state's own
// blend factors and clears just the write mask.
void DeviceStateGLES::SetBlendState(const BlendStateGLES* state, bool colorIsPlaceholder)
{
    if (colorIsPlaceholder)
        state = BlendWithWriteMask(state, 0);
    else if (state->writeMask == 0)
        state = m_MaskedBlend;
    if (state == m_Blend)
        return;
    m_Api.NoteBoundStateChange();
    const BlendStateGLES* old = m_Blend;
    GLESEntryPoints& gl = m_Api.api;
    const GraphicsCaps& caps = m_Api.Caps();
    // The mask runs from red at bit 8 to alpha at bit 1, so 14 writes red, green and blue and
    // leaves alpha alone.
    if (!old || old->writeMask != state->writeMask)
        gl.glColorMask((state->writeMask & 8) != 0, (state->writeMask & 4) != 0, (state->writeMask & 2) != 0,
                       (state->writeMask & 1) != 0);
    const bool wasOn = old && old->BlendingOn();
    if (state->BlendingOn())
    {
        if (!wasOn)
            m_Api.Enable(kCapBlend);
        // Factors are not sent while blending is off, so the old object says nothing about what GL
        // holds then. That is why turning blending on resends them even if they look equal; the
        // equation below follows the same rule.
        if (!wasOn || old->srcFactor != state->srcFactor || old->dstFactor != state->dstFactor ||
            old->srcFactorAlpha != state->srcFactorAlpha || old->dstFactorAlpha != state->dstFactorAlpha)
            gl.glBlendFuncSeparate(state->srcFactor, state->dstFactor, state->srcFactorAlpha, state->dstFactorAlpha);
        if (!wasOn || old->equation != state->equation || old->equationAlpha != state->equationAlpha)
        {
            // Advanced equations are accepted by glBlendEquation but not by the separate call.
            // When the device lacks advanced or min/max blending, no call is made, which avoids a
            // GL error and leaves the previous equation in force.
            if (state->operationKinds & 2)
            {
                if (caps.hasBlendAdvanced)
                    gl.glBlendEquation(state->equation);
            }
            else if (!((state->operationKinds & 1) && !caps.hasBlendMinMax))
            {
                gl.glBlendEquationSeparate(state->equation, state->equationAlpha);
            }
        }
    }
    else if (wasOn || !old)
    {
        m_Api.Disable(kCapBlend);
    }
    if (state->alphaToCoverage)
        m_Api.Enable(kCapAlphaToCoverage);
    else
        m_Api.Disable(kCapAlphaToCoverage);
    m_Blend = state;
}

// A placeholder depth target gets the default state, with the test off and no writes, whatever the
// caller asked for.
void DeviceStateGLES::SetDepthState(const DepthStateGLES* state, bool depthIsPlaceholder)
{
    if (depthIsPlaceholder)
        state = m_DefaultDepth;
    if (state == m_Depth)
        return;
    m_Api.NoteBoundStateChange();
    const DepthStateGLES* old = m_Depth;
    if (!old || old->function != state->function)
    {
        if (state->function == 0)
        {
            m_Api.Disable(kCapDepthTest);
        }
        else
        {
            // The test is enabled only when coming from function 0 or from no state at all;
            // between two active functions glDepthFunc is enough.
            if (!old || old->function == 0)
                m_Api.Enable(kCapDepthTest);
            m_Api.api.glDepthFunc(state->glFunction);
        }
    }
    if (!old || old->write != state->write)
        m_Api.api.glDepthMask(state->write ? GL_TRUE : GL_FALSE);
    m_Depth = state;
}

void DeviceStateGLES::SetStencilState(const StencilStateGLES* state, int reference)
{
    // The reference is not part of the state object, so it has to be compared as well: the same
    // state with a new reference must still reach GL.
    if (state == m_Stencil && reference == m_StencilReference)
        return;
    m_Api.NoteBoundStateChange();
    m_Api.ApplyStencilState(state, reference);
    m_Stencil = state;
    m_StencilReference = reference;
}

// Applies the global overrides first and compares afterwards, so m_Raster holds what GL really
// received. A state with depth bias 1 under a global bias of 2 is looked up, compared and sent as
// bias 3.
void DeviceStateGLES::SetRasterState(const RasterStateGLES* state)
{
    if (m_GlobalBias != 0.0f || m_GlobalSlopeBias != 0.0f)
    {
        GfxRasterState biased = state->sourceState;
        biased.depthBias += m_GlobalBias;
        biased.slopeScaledDepthBias += m_GlobalSlopeBias;
        state = CreateRasterState(biased);
    }
    // -1 means that no cull mode is forced and the state keeps its own.
    if (m_ForcedCull != -1)
    {
        GfxRasterState culled = state->sourceState;
        culled.cullMode = m_ForcedCull;
        state = CreateRasterState(culled);
    }
    if (state == m_Raster)
        return;
    m_Api.NoteBoundStateChange();
    const RasterStateGLES* old = m_Raster;
    const GfxRasterState& d = state->sourceState;
    if (!old || old->sourceState.cullMode != d.cullMode)
        m_Api.SetCullMode(d.cullMode);
    if (!old || old->sourceState.depthBias != d.depthBias ||
        old->sourceState.slopeScaledDepthBias != d.slopeScaledDepthBias)
    {
        // glPolygonOffset takes the slope factor first and the constant units second.
        m_Api.api.glPolygonOffset(d.slopeScaledDepthBias, d.depthBias);
        if (d.depthBias != 0.0f || d.slopeScaledDepthBias != 0.0f)
            m_Api.Enable(kCapPolygonOffsetFill);
        else
            m_Api.Disable(kCapPolygonOffsetFill);
    }
    m_Raster = state;
}

void DeviceStateGLES::SetGlobalDepthBias(float bias, float slopeBias)
{
    // Taken in at the next raster state set: a pass skipping its set-up
    // must not miss it.
    if (bias != m_GlobalBias || slopeBias != m_GlobalSlopeBias)
        m_Api.NoteBoundStateChange();
    m_GlobalBias = bias;
    m_GlobalSlopeBias = slopeBias;
}

void DeviceStateGLES::SetForceCullMode(int mode)
{
    if (mode == m_ForcedCull)
        return;
    m_Api.NoteBoundStateChange();
    m_ForcedCull = mode;
    if (m_Raster)
        SetRasterState(m_Raster);
}

// The two flips cancel each other: with none or both set the front face is clockwise, with exactly
// one it is counter-clockwise.
void DeviceStateGLES::ApplyFrontFace()
{
    m_Api.api.glFrontFace(m_FrontFaceFlip == m_UserFrontFaceFlip ? GL_CW : GL_CCW);
}

void DeviceStateGLES::SetUserFrontFaceFlip(bool flip)
{
    if (flip == m_UserFrontFaceFlip)
        return;
    m_UserFrontFaceFlip = flip;
    ApplyFrontFace();
}

void DeviceStateGLES::SetFrontFaceFlip(bool flip)
{
    if (flip == m_FrontFaceFlip)
        return;
    m_FrontFaceFlip = flip;
    ApplyFrontFace();
}

// Without the coherent extension, overlapping advanced blends give undefined results unless a
// barrier separates them. With coherent blending, or with no advanced blending, there is nothing
// to wait for.
void DeviceStateGLES::BlendBarrier()
{
    const GraphicsCaps& caps = m_Api.Caps();
    if (caps.hasBlendAdvanced && !caps.hasBlendAdvancedCoherent && m_Api.api.glBlendBarrier)
        m_Api.api.glBlendBarrier();
}

// Line smoothing does not exist in OpenGL ES, and enabling it there would raise a GL error.
void DeviceStateGLES::SetLineSmooth(bool on)
{
    if (m_Api.Caps().isES)
        return;
    if (on)
        m_Api.Enable(kCapLineSmooth);
    else
        m_Api.Disable(kCapLineSmooth);
}

// Records the rectangle and turns the test on if it was off; the rectangle itself is not handed to
// the GL layer here.
void DeviceStateGLES::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    if (!m_ScissorEnabled)
    {
        m_Api.Enable(kCapScissorTest);
        m_ScissorEnabled = true;
    }
}

void DeviceStateGLES::DisableScissor()
{
    if (!m_ScissorEnabled)
        return;
    m_Api.Disable(kCapScissorTest);
    m_ScissorEnabled = false;
}

// Samplers are created on first use and kept until the destructor deletes them. Index 0 means not
// created yet in the stored name, not in the argument: the argument picks the slot and must lie
// within the array.
GLuint DeviceStateGLES::BuiltinSampler(int index)
{
    GLuint& sampler = m_Samplers[index];
    if (sampler != 0)
        return sampler;
    // Odd indices filter bilinearly, the upper two repeat (engine wrap 0).
    sampler = m_Api.CreateSampler((index & 1) ? 1 : 0, index >= 2 ? 0 : 1, 0);
    return sampler;
}

void DeviceStateGLES::BindTexture(int unit, GLuint name, int dimension, int builtinSampler)
{
    // GL binds to the active unit, so the unit has to be selected before the texture is bound.
    if (unit != m_ActiveUnit)
    {
        m_Api.ActiveTextureUnit(unit);
        m_ActiveUnit = unit;
    }
    Unit& u = m_Units[unit];
    // Handled ahead of the early return below, so a texture that is already bound can still change
    // its sampler. Binding sampler 0 hands filtering and wrapping back to the texture's own
    // parameters.
    if (m_Api.Caps().hasComputeShaders && builtinSampler != u.sampler)
    {
        m_Api.NoteBoundStateChange();
        m_Api.BindSampler(unit, builtinSampler < kBuiltinSamplerNone ? BuiltinSampler(builtinSampler) : 0);
        u.sampler = builtinSampler;
    }
    // A unit at or above the used count is bound without comparing names. With a count of 1,
    // binding unit 2 goes straight through and raises the count to 3. Below the count the name
    // alone decides, as a GL texture name keeps its target for life.
    if (m_UsedUnits < unit + 1)
        m_UsedUnits = unit + 1;
    else if (u.name == name)
        return;
    m_Api.NoteBoundStateChange();
    m_Api.BindTexture(name, dimension);
    u.name = name;
    u.dimension = dimension;
}

// Call this when a texture is deleted: the driver may give its name to a new texture, and
// BindTexture would take that for the old one and return without binding.
void DeviceStateGLES::ForgetTexture(GLuint name)
{
    m_Api.NoteBoundStateChange();
    for (Unit& u : m_Units)
        if (u.name == name)
            u = Unit{};
}

void DeviceStateGLES::BindProgram(GLuint program, bool hasTessellation, int patchVertices)
{
    // Deleting the program in use makes GL use 0, and the driver may hand
    // its name to the next program: the GL layer's cache then tells.
    if (program != m_Program || program != m_Api.CurrentProgram())
    {
        m_Api.NoteBoundStateChange();
        m_Api.UseProgram(program, hasTessellation);
        m_Program = program;
    }
    // Sent even when the program is unchanged, since the patch size can differ between two draws
    // with the same program.
    if (hasTessellation && m_Api.Caps().gles.hasTessellationShader)
        m_Api.SetPatchVertices(patchVertices);
    matrixDirty = 7;
}

const BlendStateGLES* DeviceStateGLES::BlendWithWriteMask(const BlendStateGLES* state, int mask)
{
    GfxBlendState desc = state->sourceState;
    desc.renderTargetWriteMask = std::uint8_t(mask);
    return CreateBlendState(desc);
}

// A null state means the one currently set; the stencil version below works the same way. The
// current object is never edited, as a changed copy of its description is looked up instead.
const DepthStateGLES* DeviceStateGLES::DepthWithWrite(bool write, const DepthStateGLES* state)
{
    GfxDepthState desc = (state ? state : m_Depth)->sourceState;
    desc.depthWrite = write ? 1 : 0;
    return CreateDepthState(desc);
}

const StencilStateGLES* DeviceStateGLES::StencilWithWriteMask(int mask, const StencilStateGLES* state)
{
    GfxStencilState desc = (state ? state : m_Stencil)->sourceState;
    desc.writeMask = std::uint8_t(mask);
    return CreateStencilState(desc);
}

// glClear obeys the colour, depth and stencil write masks, so each buffer to be cleared gets its
// mask opened first. The changed states stay bound afterwards, so the next draw has to set its
// own. The mask 15 is 8 + 4 + 2 + 1, all four channels.
void DeviceStateGLES::Clear(std::uint32_t flags, const float color[4], float depth, int stencil)
{
    GLbitfield mask = 0;
    if (flags & kGfxClearColor)
    {
        SetBlendState(BlendWithWriteMask(m_Blend, 15));
        mask |= GL_COLOR_BUFFER_BIT;
        if (m_Api.Caps().gles.hasNVCoverageSample)
            mask |= 0x8000;
    }
    if (flags & kGfxClearDepth)
    {
        SetDepthState(DepthWithWrite(true));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & kGfxClearStencil)
    {
        SetStencilState(StencilWithWriteMask(255), m_StencilReference);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    m_Api.ClearFramebuffer(mask, color, false, stencil, depth);
}

void DeviceStateGLES::Invalidate()
{
    m_Api.NoteBoundStateChange();
    // The GL layer's reset leaves exactly these objects in force.
    m_Blend = m_DefaultBlend;
    m_Depth = m_DefaultDepth;
    m_Stencil = m_DefaultStencil;
    m_Raster = m_DefaultRaster;
    // With -1 stored, the next stencil set with an ordinary reference cannot match and is sent in
    // full.
    m_StencilReference = -1;
    for (Unit& u : m_Units)
        u = Unit{};
    // No real unit is -1, so the next BindTexture selects its unit again; the invalid program name
    // below forces UseProgram in the same way.
    m_ActiveUnit = -1;
    m_UsedUnits = 0;
    m_Program = kGLInvalidName;
    m_FrontFaceFlip = m_UserFrontFaceFlip = false;
    m_SRGBWrite = false;
    m_ScissorEnabled = false;
}
