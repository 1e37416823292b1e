#pragma once
// Quillmark::PassState: the render state of one pass (blend, depth, raster
// and stencil values, each a literal or a material float property), the
// device state objects made from those values and cached under the key the
// material computes, and the six stage programs. Applying a pass
// (ApplyPassPrograms) resolves one variant per stage for the draw's keywords,
// binds them with their parameter values and sets the four device states.
//
// Thread contract: state values, programs and the cache are written on the
// main thread at load and by the material; Apply runs on the thread that
// records draws (main thread or render-loop jobs). The pass's unsupported
// list is guarded by its reader-writer spin lock.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/QuillmarkProgram.h"

#include <cstdint>

class Shader;
class ShaderPropertySheet;
struct GrabRecordMap;
struct ChannelAssignments;
struct ShaderPassContext;

// A render-state value: the float itself when name is -1, otherwise the
// named float property (local sheet, then global sheet; 0 when neither has
// it).
struct StateValue
{
    float value = 0.0f;
    std::int32_t name = -1;

    StateValue() = default;
    StateValue(float v) : value(v) {}
    bool IsLiteral(float v) const { return name == -1 && value == v; }
    float Resolve(const ShaderPropertySheet* local, const ShaderPropertySheet* global) const;
};

// A float as a state integer: truncated toward zero, saturating at the
// 32-bit range, NaN giving 0.
std::int32_t StateFloatToInt(float value);

namespace Quillmark
{
class Pass;

struct DeviceStateEntry
{
    std::int32_t key = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

// Comparison, pass, fail and depth-fail operation of one stencil face group.
struct StencilGroup
{
    StateValue comparison{8.0f};
    StateValue pass;
    StateValue fail;
    StateValue depthFail;

    // Comparison literal 8 (always) with literal 0 operations.
    bool IsUnset() const
    {
        return comparison.IsLiteral(8.0f) && pass.IsLiteral(0.0f) && fail.IsLiteral(0.0f) && depthFail.IsLiteral(0.0f);
    }
};

// The four device descriptors built from a pass's values.
struct PassStateDescriptors
{
    GfxBlendState blend;
    GfxDepthState depth;
    GfxRasterState raster;
    GfxStencilState stencil;
};

class PassState
{
public:
    enum BlendValue
    {
        kSrcFactor,
        kDstFactor,
        kSrcFactorAlpha,
        kDstFactorAlpha,
        kBlendOp,
        kBlendOpAlpha,
        kColorMask,
        kAlphaToMask,
        kBlendValueCount
    };
    enum StencilFaces
    {
        kStencilBoth,
        kStencilFront,
        kStencilBack,
        kStencilGroupCount
    };

    PassState();
    ~PassState();
    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;

    PassStateDescriptors BuildDescriptors(const ShaderPropertySheet* local, const ShaderPropertySheet* global) const;
    // Appends a cache entry for key when none has it; answers whether it did.
    bool CreateDeviceStates(std::int32_t key, const ShaderPropertySheet* local, const ShaderPropertySheet* global);
    // The entry of key, else entry 0, else null.
    const DeviceStateEntry* FindDeviceStates(std::int32_t key) const;
    // Rebuilds the list of user properties the render state reads and adds
    // new ones to the shader's list.
    void CollectStateProperties(const ShaderPropertySheet& defaults, dynamic_array<std::int32_t>& shaderIds);
    // Takes a reference to program (a program without variants only marks
    // the pass broken).
    void AddProgram(int stage, Program* program);
    bool IsStateSupported() const;
    bool RemoveUnsupportedVariants();
    // Resolves, binds and sets the pass; the vertex variant's channels or
    // null. out (six entries) receives the bound sub-programs. Set again
    // over the same inputs on a device that counts its bound-state changes
    // (GfxBoundStateCounter), with that count unmoved, it sends nothing.
    const ChannelAssignments* Apply(std::int32_t stateKey, const ShaderPropertySheet* local,
                                    ShaderPassContext& context, Shader* shader, Pass& pass, SubProgram** out);

    Program* GetProgram(int stage) const { return m_Programs[stage]; }
    bool HasShadowVariants() const;
    bool IsBroken() const { return m_BrokenProgram; }
    bool IsPropertyDependent() const { return m_PropertyDependent; }
    const dynamic_array<DeviceStateEntry>& GetDeviceStates() const { return m_DeviceStates; }
    const dynamic_array<std::int32_t>& GetStatePropertyIds() const { return m_StatePropertyIds; }
    dynamic_array<std::int32_t>& GetProgramPropertyIds() { return m_ProgramPropertyIds; }
    // Takes the reader lock; the caller calls ReleaseUnsupportedList.
    const ShaderKeywordSetList& GetUnsupportedList() const;
    void ReleaseUnsupportedList() const { m_UnsupportedLock.UnlockRead(); }

    // The values, as the parser writes them.
    StateValue blend[kBlendValueCount];
    StateValue depthWrite;
    StateValue depthFunc;
    StateValue cullMode;
    StateValue depthOffsetUnits;
    StateValue depthOffsetFactor;
    StateValue stencilReadMask{255.0f};
    StateValue stencilWriteMask{255.0f};
    StencilGroup stencil[kStencilGroupCount];
    StateValue stencilRef;

private:
    // Apply's whole set-up, when its last one is not known to hold.
    const ChannelAssignments* SetUpAfresh(std::int32_t stateKey, const ShaderPropertySheet* local,
                                          ShaderPassContext& context, Shader* shader, SubProgram** out);
    // Resolves the six stages into out; false when the error shader's
    // programs must be used.
    bool ResolveVariants(const ShaderKeywordSet& keywords, bool jobified, SubProgram** out, bool& refused);
    void MergeUnsupportedFromPrograms();
    bool AnyProgramHoldsUnsupported() const;

    dynamic_array<DeviceStateEntry> m_DeviceStates;
    Program* m_Programs[kProgramStageCount] = {};
    bool m_BrokenProgram = false;
    bool m_PropertyDependent = false;
    dynamic_array<std::int32_t> m_StatePropertyIds;
    dynamic_array<std::int32_t> m_ProgramPropertyIds;
    ShaderKeywordSetList m_Unsupported;
    mutable ReadWriteSpinLock m_UnsupportedLock;
};
} // namespace Quillmark

// Counts the pass change, then by the pass's kind: a grab pass grabs
// (through grabRecords when given, at once otherwise), a normal pass applies
// its state. Returns the vertex variant's channels, or null (out zeroed when
// nothing was bound).
const ChannelAssignments* ApplyPassPrograms(Quillmark::Pass& pass, std::int32_t stateKey,
                                            const ShaderPropertySheet* local, ShaderPassContext& context,
                                            Shader* shader, GrabRecordMap* grabRecords,
                                            Quillmark::SubProgram** out);

// 0 for an empty list; else MurmurHash2A of the 32-bit values of the listed
// float properties.
std::int32_t ComputeStateKey(const dynamic_array<std::int32_t>& stateIds, const ShaderPropertySheet* local,
                             const ShaderPropertySheet* global);
