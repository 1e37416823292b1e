/*
 * Keeps one interned set per kind of descriptor, next to a record of the states, texture units,
 * rectangles and program in force. A descriptor goes in through a Create method, and the pointer
 * that comes back is what the matching Set method takes. The GL values inside an object are worked
 * out once, when its descriptor is first seen, and then reused. The dispatch table given to the
 * constructor is the way to GL, while the getters answer from the record.
 */
#pragma once
// The fixed-function state of the OpenGL ES device: interned state objects
// (equal descriptors give one object, so a per-draw check is a pointer
// comparison) and the record of what is applied, so that only the parts
// that differ reach GL. Owned by the context's thread.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/DispatchTableGLES.h"

#include <cstdint>
#include <cstring>
#include <map>

struct BlendStateGLES : DeviceBlendState
{
    std::uint32_t writeMask = 15;  // bit 3 red, 2 green, 1 blue, 0 alpha
    std::uint16_t srcFactor = 0, dstFactor = 0, srcFactorAlpha = 0, dstFactorAlpha = 0;
    std::uint16_t equation = 0, equationAlpha = 0;
    std::uint8_t alphaToCoverage = 0;
    std::uint8_t operationKinds = 0;  // bit 0 Min or Max, bit 1 advanced
    // Source ONE with destination ZERO, for colour and alpha alike, just copies the source, so
    // that one combination counts as off. A new object whose factors are still 0 answers true, so
    // ask only after translation has filled them.
    bool BlendingOn() const
    {
        return !(srcFactor == GL_ONE && dstFactor == GL_ZERO && srcFactorAlpha == GL_ONE && dstFactorAlpha == GL_ZERO);
    }
};

struct DepthStateGLES : DeviceDepthState
{
    bool write = false;
    int function = 0;  // 0 disabled
    std::uint16_t glFunction = GL_ALWAYS;
};

struct StencilStateGLES : DeviceStencilState
{
    std::uint16_t func[2] = {}, pass[2] = {}, fail[2] = {}, depthFail[2] = {};  // front, back
};

struct RasterStateGLES : DeviceRasterState
{
};

// Bytewise-keyed set whose elements never move.
template <class Desc, class Object>
class InternedStatesGLES
{
public:
    // Runs convert only on a miss, after sourceState is set, because the translation reads its
    // input from there. The converted object is then copied into the map, so convert must not keep
    // the address it was given.
    template <class Convert>
    const Object* Intern(const Desc& desc, Convert convert)
    {
        auto it = m_Set.find(desc);
        if (it == m_Set.end())
        {
            Object object;
            object.sourceState = desc;
            convert(object);
            it = m_Set.emplace(desc, object).first;
        }
        // Inserting into a std::map does not move its nodes and nothing here erases, so this
        // address holds for the life of the set and can stand for the descriptor.
        return &it->second;
    }
    std::size_t Size() const { return m_Set.size(); }

private:
    struct Bytewise
    {
        // The order means nothing beyond being consistent. All bytes take part, padding included,
        // so a Desc with padding needs it filled alike for equal descriptors to meet.
        bool operator()(const Desc& a, const Desc& b) const { return std::memcmp(&a, &b, sizeof(Desc)) < 0; }
    };
    std::map<Desc, Object, Bytewise> m_Set;
};

// One past the last index of m_Samplers, which holds 0 to 3.
constexpr int kBuiltinSamplerNone = 4;
// Texture units the state record tracks.
constexpr int kMaxTextureUnitsGLES = 32;

class DeviceStateGLES
{
public:
    explicit DeviceStateGLES(DispatchTableGLES& api);
    ~DeviceStateGLES();
    // The current-state pointers lead into this object's own sets; a copy would keep pointing into
    // the sets of its source.
    DeviceStateGLES(const DeviceStateGLES&) = delete;
    DeviceStateGLES& operator=(const DeviceStateGLES&) = delete;

    const BlendStateGLES* CreateBlendState(const GfxBlendState& desc);
    const DepthStateGLES* CreateDepthState(const GfxDepthState& desc);
    const StencilStateGLES* CreateStencilState(const GfxStencilState& desc);
    const RasterStateGLES* CreateRasterState(const GfxRasterState& desc);

    // The placeholder flags say the target's first colour (or depth) surface
    // has no storage; the framebuffer state knows.
    void SetBlendState(const BlendStateGLES* state, bool colorIsPlaceholder = false);
    void SetDepthState(const DepthStateGLES* state, bool depthIsPlaceholder = false);
    void SetStencilState(const StencilStateGLES* state, int reference);
    void SetRasterState(const RasterStateGLES* state);
    void SetGlobalDepthBias(float bias, float slopeBias);
    void SetForceCullMode(int mode);  // -1 none

    void SetSRGBWrite(bool on) { m_SRGBWrite = on; }
    bool GetSRGBWrite() const { return false; }
    void SetUserFrontFaceFlip(bool flip);
    void SetFrontFaceFlip(bool flip);
    void BlendBarrier();
    void SetLineSmooth(bool on);

    // Only records the rectangle; no GL call is made here.
    void SetViewport(const RectInt& rect) { m_Viewport = rect; }
    const RectInt& GetViewport() const { return m_Viewport; }
    void SetScissorRect(const RectInt& rect);
    void DisableScissor();
    bool IsScissorEnabled() const { return m_ScissorEnabled; }
    const RectInt& GetScissorRect() const { return m_Scissor; }

    void BindTexture(int unit, GLuint name, int dimension, int builtinSampler);
    void ForgetTexture(GLuint name);
    void BindProgram(GLuint program, bool hasTessellation, int patchVertices);
    GLuint CurrentProgram() const { return m_Program; }

    const BlendStateGLES* BlendWithWriteMask(const BlendStateGLES* state, int mask);
    const DepthStateGLES* DepthWithWrite(bool write, const DepthStateGLES* state = nullptr);
    const StencilStateGLES* StencilWithWriteMask(int mask, const StencilStateGLES* state = nullptr);
    void Clear(std::uint32_t flags, const float color[4], float depth, int stencil);

    void Invalidate();

    const BlendStateGLES* CurrentBlend() const { return m_Blend; }
    const DepthStateGLES* CurrentDepth() const { return m_Depth; }
    const StencilStateGLES* CurrentStencil() const { return m_Stencil; }
    const RasterStateGLES* CurrentRaster() const { return m_Raster; }
    std::uint32_t matrixDirty = 0;  // world, view, projection
    int UsedUnits() const { return m_UsedUnits; }
    // The unit is not checked and must lie in 0 to kMaxTextureUnitsGLES - 1. A unit with nothing
    // recorded gives kGLInvalidName, not 0.
    GLuint UnitTexture(int unit) const { return m_Units[unit].name; }
    std::size_t BlendStateCount() const { return m_BlendStates.Size(); }

private:
    void ApplyFrontFace();
    GLuint BuiltinSampler(int index);

    struct Unit
    {
        // 0 is a real binding in GL, so "unknown" needs a value of its own; otherwise a first bind
        // of 0 would look already done.
        GLuint name = kGLInvalidName;
        int sampler = kBuiltinSamplerNone;
        int dimension = -1;
    };

    // Held by reference, so the table must outlive this object.
    DispatchTableGLES& m_Api;
    InternedStatesGLES<GfxBlendState, BlendStateGLES> m_BlendStates;
    InternedStatesGLES<GfxDepthState, DepthStateGLES> m_DepthStates;
    InternedStatesGLES<GfxStencilState, StencilStateGLES> m_StencilStates;
    InternedStatesGLES<GfxRasterState, RasterStateGLES> m_RasterStates;
    const BlendStateGLES* m_Blend = nullptr;
    const DepthStateGLES* m_Depth = nullptr;
    const StencilStateGLES* m_Stencil = nullptr;
    int m_StencilReference = -1;
    const RasterStateGLES* m_Raster = nullptr;
    const BlendStateGLES* m_MaskedBlend = nullptr;
    const BlendStateGLES* m_DefaultBlend = nullptr;
    const DepthStateGLES* m_DefaultDepth = nullptr;
    const StencilStateGLES* m_DefaultStencil = nullptr;
    const RasterStateGLES* m_DefaultRaster = nullptr;
    float m_GlobalBias = 0.0f, m_GlobalSlopeBias = 0.0f;
    int m_ForcedCull = -1;
    Unit m_Units[kMaxTextureUnitsGLES];
    int m_ActiveUnit = -1;
    int m_UsedUnits = 0;
    GLuint m_Samplers[4] = {};
    RectInt m_Viewport, m_Scissor;
    bool m_ScissorEnabled = false;
    bool m_FrontFaceFlip = false, m_UserFrontFaceFlip = false;
    bool m_SRGBWrite = false;
    GLuint m_Program = kGLInvalidName;
};
