/*
 * Resolves a pass's programs and render state and puts them on the graphics device. State values
 * that name properties are looked up in a local and a global sheet, then clamped into blend,
 * depth, raster and stencil descriptors, whose device states are kept by state key or made at the
 * set. ApplyPassPrograms hands a normal pass to Apply, which returns early when this thread's memo
 * still holds, and otherwise to SetUpAfresh, which resolves variants, binds programs and then
 * states. Both thread-local memos rely on the variant lookup generation, so code that changes a
 * pass's programs or kept states must bump it.
 */
#include "Runtime/Shaders/QuillmarkPassState.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GfxDevice/BoundStateCounter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Image/GraphicsHelper.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <typeinfo>

namespace
{
constexpr std::uint32_t kHashSeed = 0x9747B28Cu;
// Limits how many refused lookups one ResolveVariants call accepts before it gives up.
constexpr int kMaxResolveRounds = 10;
constexpr std::size_t kStackValueBytes = 512;

// The last variant set this thread resolved without a refusal. A pass set
// again and again with the same keywords gets the very same sub-programs from
// every program's variant cache, so the lookups are skipped until any program
// changes what it would answer (the lookup generation moves). One per thread:
// jobified rendering resolves on several threads at once. Trivially built so
// that reaching it costs no guard.
struct ResolvedVariantsMemo
{
    // Compared by address and never dereferenced. A new pass at a freed pass's address is told
    // apart by the generation, which the destructor of PassState bumps.
    const void* pass;
    std::uint64_t generation;
    std::uint64_t keywords[2];
    // Borrowed pointers, used only while pass, generation and keywords all still match.
    Quillmark::SubProgram* resolved[Quillmark::kProgramStageCount];
};
thread_local ResolvedVariantsMemo t_ResolvedVariants;

// The set-up this thread gave a pass last, on a device that counts the
// changes to what it has bound. The same pass set again with the same
// keywords, state key and unchanged sheets, over a device whose count has
// not moved since, would send nothing new: the whole set-up is skipped.
// Only a pass set twice in a row is remembered, so that passes which change
// at every set pay one compare. Trivially built, like the variant memo.
struct AppliedPassMemo
{
    // The pass of this thread's latest full set-up, whether or not it could be remembered.
    const void* last;
    // Null unless the fields below describe a complete set-up. SetUpAfresh clears it first and
    // fills it last.
    const void* remembered;
    const GfxDevice* device;
    const ShaderPropertySheet* local;
    const ShaderPropertySheet* global;
    std::uint64_t deviceGeneration;
    std::uint64_t variantGeneration;
    std::uint64_t localVersion;
    std::uint64_t globalVersion;
    std::uint64_t keywords[2];
    std::int32_t stateKey;
    // Kept already resolved, because a skipped set-up may still have to send the reference bits
    // again.
    std::int32_t stencilReference;
    bool setPassStencilState;
    Quillmark::SubProgram* resolved[Quillmark::kProgramStageCount];
};
thread_local AppliedPassMemo t_AppliedPass;

std::uint8_t ClampByte(float value, int low, int high)
{
    // The value is cut to an integer before it is clamped: with the range 0 to 10, 2.9 gives 2, -3
    // gives 0, 300 gives 10 and NaN gives 0.
    return std::uint8_t(std::clamp(StateFloatToInt(value), low, high));
}

bool IsUserProperty(std::int32_t id)
{
    // -1 marks a literal value, and ids from 0x40000000 up are built-in names, so neither is found
    // here.
    return id >= 0 && id < 0x40000000;
}

// What the device is, asked once per device rather than by two casts on
// every pass. Keyed by address and dynamic type, so a device made later at a
// freed one's address is asked again; per thread, so no lock.
struct DeviceKind
{
    const GfxDevice* device = nullptr;
    const std::type_info* type = nullptr;
    GfxThreadableDevice* threadable = nullptr;
    GfxDeviceClient* client = nullptr;
    // Null when the device does not count its state changes. Apply then never skips a set-up.
    const GfxBoundStateCounter* counter = nullptr;
};

const DeviceKind& KindOf(GfxDevice& device)
{
    thread_local DeviceKind cached;
    if (cached.device != &device || cached.type != &typeid(device))
    {
        cached.device = &device;
        cached.type = &typeid(device);
        cached.threadable = dynamic_cast<GfxThreadableDevice*>(&device);
        cached.client = dynamic_cast<GfxDeviceClient*>(&device);
        cached.counter = dynamic_cast<const GfxBoundStateCounter*>(&device);
    }
    return cached;
}

// Whether memo holds pass's last set-up for these inputs, on a device whose
// bound-state count has not moved since.
bool RemembersSetUp(const AppliedPassMemo& memo, const void* pass, std::int32_t stateKey,
                    const ShaderPropertySheet* local, const ShaderPassContext& context, const GfxDevice& device,
                    std::uint64_t deviceGeneration)
{
    // A sheet can be edited in place, so its address alone proves nothing and its version must
    // match too. A missing local sheet counts as version 0, the same value SetUpAfresh stores for
    // it. The addresses are compared before the versions are read.
    return memo.remembered == pass && memo.deviceGeneration == deviceGeneration && memo.device == &device &&
           memo.stateKey == stateKey && memo.local == local && memo.global == &context.properties &&
           memo.localVersion == (local != nullptr ? local->GetVersion() : 0) &&
           memo.globalVersion == context.properties.GetVersion() &&
           memo.keywords[0] == context.keywords.m_Bits[0] && memo.keywords[1] == context.keywords.m_Bits[1] &&
           memo.setPassStencilState == context.setPassStencilState &&
           memo.variantGeneration == Quillmark::VariantLookupGeneration();
}

// Whether the pass's render-state values name only literals and user
// properties (a built-in name reads the device's block).
bool StateReadsSheetsAlone(const Quillmark::PassState& state)
{
    // Anything that is neither the literal mark nor a user id makes the answer false. The stencil
    // reference is checked as well, since the memo replays its resolved value.
    const auto user = [](const StateValue& v) { return v.name == -1 || IsUserProperty(v.name); };
    for (const StateValue& v : state.blend)
        if (!user(v))
            return false;
    for (const StateValue* v : {&state.depthWrite, &state.depthFunc, &state.cullMode, &state.depthOffsetUnits,
                                &state.depthOffsetFactor, &state.stencilReadMask, &state.stencilWriteMask,
                                &state.stencilRef})
        if (!user(*v))
            return false;
    for (const Quillmark::StencilGroup& group : state.stencil)
        for (const StateValue* v : {&group.comparison, &group.pass, &group.fail, &group.depthFail})
            if (!user(*v))
                return false;
    return true;
}

// Whether the values prepared for these stages came from the two sheets
// alone.
bool SetUpDependsOnSheetsAlone(Quillmark::SubProgram* const resolved[Quillmark::kProgramStageCount],
                               std::uint32_t stages, const ShaderPropertySheet* local,
                               const ShaderPropertySheet* global)
{
    // The device's built-in block is written in place all over the engine,
    // with no count to tell: values from it are prepared afresh every time.
    // So are textures found nowhere (the defaults) or through the block.
    for (std::uint32_t left = stages; left != 0; left &= left - 1u)
    {
        // The loop takes the lowest set bit as the stage and then clears it: 0b0110 visits stage
        // 1, then stage 2, then ends. Every bit in stages must have a resolved sub-program,
        // because the pointer is used unchecked.
        const GpuProgramParameters& parameters = resolved[std::countr_zero(left)]->GetParameters();
        if (parameters.ReadsBuiltinProperties())
            return false;
        for (const GpuProgramParameters::TextureParameter& param : parameters.GetTextureParams())
        {
            // The lookup is repeated here just to learn where the texture came from. A sheet's
            // version covers a later change only if the texture was found in that sheet.
            const PropertyLocation source =
                LookupTextureProperty(local, global, param.m_Name, param.m_Dimension).source;
            if (source != PropertyLocation::LocalSheet && source != PropertyLocation::GlobalSheet)
                return false;
        }
    }
    return true;
}
} // namespace

float StateValue::Resolve(const ShaderPropertySheet* local, const ShaderPropertySheet* global) const
{
    if (name == -1)
        return value;
    // Once a name is set, the literal in value is ignored: a property found in neither place gives
    // 0, not the literal.
    const ShaderPropertyLookup found = LookupFloatProperty(local, global, name);
    return found.value != nullptr ? *static_cast<const float*>(found.value) : 0.0f;
}

// Converts without ever casting a float that does not fit, which the language leaves undefined.
// NaN becomes 0, values beyond either end stick to that end, and the rest are cut toward zero.
std::int32_t StateFloatToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // As a float this constant is 2147483648, so every value that gets past the test fits in 32
    // bits.
    if (value >= 2147483647.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return std::int32_t(value);
}

std::int32_t ComputeStateKey(const dynamic_array<std::int32_t>& stateIds, const ShaderPropertySheet* local,
                             const ShaderPropertySheet* global)
{
    // A pass whose state names no user property has the key 0, which is also the entry
    // FindDeviceStates falls back to.
    if (stateIds.empty())
        return 0;
    dynamic_array<std::uint32_t> values(kMemTempAlloc);
    values.reserve(stateIds.size());
    for (std::int32_t id : stateIds)
    {
        const ShaderPropertyLookup found = LookupFloatProperty(local, global, id);
        // A property that is not found hashes like 0.0. The hash covers raw bits in the order of
        // stateIds, so the same values in another order, or -0.0 in place of 0.0, normally give
        // another key.
        std::uint32_t bits = 0;
        if (found.value != nullptr)
            std::memcpy(&bits, found.value, 4);
        values.push_back(bits);
    }
    return std::int32_t(MurmurHash2A(values.data(), values.size() * 4, kHashSeed));
}

namespace Quillmark
{
PassState::PassState()
    : m_DeviceStates(kMemDynamicArray), m_StatePropertyIds(kMemDynamicArray), m_ProgramPropertyIds(kMemDynamicArray),
      m_Unsupported(kMemDynamicArray)
{
}

PassState::~PassState()
{
    // Another pass may be built where this one was.
    BumpVariantLookupGeneration();
    for (Program*& program : m_Programs)
    {
        // Gives back the reference AddProgram took for this slot.
        if (program != nullptr)
            program->Release(kMemShader);
        program = nullptr;
    }
}

// Resolves every state value against the sheets and forces it into the range of its descriptor
// field, so that an odd property value cannot produce a code outside that range. The stencil
// reference is not part of the result; SetUpAfresh resolves it separately.
PassStateDescriptors PassState::BuildDescriptors(const ShaderPropertySheet* local,
                                                 const ShaderPropertySheet* global) const
{
    auto resolve = [&](const StateValue& v) { return v.Resolve(local, global); };
    PassStateDescriptors d;
    d.blend.renderTargetWriteMask = ClampByte(resolve(blend[kColorMask]), 0, 15);
    d.blend.srcBlend = ClampByte(resolve(blend[kSrcFactor]), 0, 10);
    d.blend.dstBlend = ClampByte(resolve(blend[kDstFactor]), 0, 10);
    d.blend.srcBlendAlpha = ClampByte(resolve(blend[kSrcFactorAlpha]), 0, 10);
    d.blend.dstBlendAlpha = ClampByte(resolve(blend[kDstFactorAlpha]), 0, 10);
    d.blend.blendOp = ClampByte(resolve(blend[kBlendOp]), 0, 35);
    d.blend.blendOpAlpha = ClampByte(resolve(blend[kBlendOpAlpha]), 0, 35);
    // Switches are compared with zero rather than cut to an integer, so 0.5 and -1 both turn them
    // on.
    d.blend.alphaToMask = resolve(blend[kAlphaToMask]) != 0.0f ? 1 : 0;

    d.depth.depthWrite = resolve(depthWrite) != 0.0f ? 1 : 0;
    d.depth.depthFunc = std::clamp(StateFloatToInt(resolve(depthFunc)), 0, 8);

    // Kept in a local because the choice of stencil groups below depends on the clamped mode.
    const int cull = std::clamp(StateFloatToInt(resolve(cullMode)), 0, 2);
    d.raster.cullMode = cull;
    // The units are cut to a whole number, so 1.7 becomes 1, while the slope factor keeps its
    // fraction.
    d.raster.depthBias = float(StateFloatToInt(resolve(depthOffsetUnits)));
    d.raster.slopeScaledDepthBias = resolve(depthOffsetFactor);

    d.stencil = GfxStencilState{};
    d.stencil.readMask = ClampByte(resolve(stencilReadMask), 0, 255);
    d.stencil.writeMask = ClampByte(resolve(stencilWriteMask), 0, 255);
    const StencilGroup* front = &stencil[kStencilFront];
    const StencilGroup* back = &stencil[kStencilBack];
    if (!stencil[kStencilBoth].IsUnset())
    {
        // The generic group serves the faces the cull mode leaves drawn.
        const StencilGroup* both = &stencil[kStencilBoth];
        // Mode 0 draws both faces, mode 1 leaves the back faces and mode 2 the front faces. With
        // mode 2 and a generic group, front takes the generic group and back keeps its own.
        if (cull == 0)
            front = back = both;
        else if (cull == 1)
            back = both;
        else
            front = both;
    }
    auto fill = [&](const StencilGroup& group, std::uint8_t& func, std::uint8_t& pass, std::uint8_t& fail,
                    std::uint8_t& depthFail) {
        // An unset group leaves its face at the descriptor's defaults and does not enable the
        // stencil test.
        if (group.IsUnset())
            return;
        func = ClampByte(resolve(group.comparison), 0, 8);
        pass = ClampByte(resolve(group.pass), 0, 7);
        fail = ClampByte(resolve(group.fail), 0, 7);
        depthFail = ClampByte(resolve(group.depthFail), 0, 7);
        // One enable serves both faces, so a single group that is set turns the test on for the
        // whole pass.
        d.stencil.stencilEnable = 1;
    };
    fill(*front, d.stencil.stencilFuncFront, d.stencil.stencilPassOpFront, d.stencil.stencilFailOpFront,
         d.stencil.stencilZFailOpFront);
    fill(*back, d.stencil.stencilFuncBack, d.stencil.stencilPassOpBack, d.stencil.stencilFailOpBack,
         d.stencil.stencilZFailOpBack);
    return d;
}

// Answers true only when a new entry was made; a known key or a missing device gives false. The
// key must have been computed from the same two sheets, because later sets trust the entry by its
// key alone.
bool PassState::CreateDeviceStates(std::int32_t key, const ShaderPropertySheet* local,
                                   const ShaderPropertySheet* global)
{
    for (const DeviceStateEntry& entry : m_DeviceStates)
        if (entry.key == key)
            return false;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    const PassStateDescriptors d = BuildDescriptors(local, global);
    DeviceStateEntry entry;
    entry.key = key;
    entry.blend = device->CreateBlendState(d.blend);
    entry.depth = device->CreateDepthState(d.depth);
    entry.raster = device->CreateRasterState(d.raster);
    entry.stencil = device->CreateStencilState(d.stencil);
    m_DeviceStates.push_back(entry);
    // A key that fell back to entry 0 finds its own entry now.
    BumpVariantLookupGeneration();
    return true;
}

// Looks for the exact key first, then for the entry with key 0. With entries 0 and 7, key 7 finds
// its own, key 9 gets entry 0, and without an entry 0 key 9 gets null. The pointer leads into the
// array, so do not hold it across CreateDeviceStates, which may move the entries.
const DeviceStateEntry* PassState::FindDeviceStates(std::int32_t key) const
{
    for (const DeviceStateEntry& entry : m_DeviceStates)
        if (entry.key == key)
            return &entry;
    for (const DeviceStateEntry& entry : m_DeviceStates)
        if (entry.key == 0)
            return &entry;
    return nullptr;
}

void PassState::CollectStateProperties(const ShaderPropertySheet& defaults, dynamic_array<std::int32_t>& shaderIds)
{
    // Whether the states are built per set may change.
    BumpVariantLookupGeneration();
    // The pass's own list is rebuilt from nothing, while shaderIds only grows: it gathers the ids
    // of several passes without duplicates.
    m_StatePropertyIds.clear();
    m_PropertyDependent = false;
    auto take = [&](const StateValue& v) {
        // Literals and built-in names have no place in the key, which is hashed from user
        // properties.
        if (!IsUserProperty(v.name))
            return;
        if (std::find(m_StatePropertyIds.begin(), m_StatePropertyIds.end(), v.name) != m_StatePropertyIds.end())
            return;
        m_StatePropertyIds.push_back(v.name);
        if (std::find(shaderIds.begin(), shaderIds.end(), v.name) == shaderIds.end())
            shaderIds.push_back(v.name);
        // A name that the default sheet does not hold as a float makes the whole pass property
        // dependent. SetUpAfresh then ignores the kept entries and builds the states at every set.
        if (defaults.FindFloatOffset(v.name) < 0)
            m_PropertyDependent = true;
    };
    for (int i : {kSrcFactor, kDstFactor, kSrcFactorAlpha, kDstFactorAlpha, kColorMask, kAlphaToMask, kBlendOp,
                  kBlendOpAlpha})
        take(blend[i]);
    // stencilRef is left out: it is no part of the kept device states and is resolved anew at
    // every full set-up, so it needs no share in the key.
    for (const StateValue* v : {&depthWrite, &depthFunc, &cullMode, &depthOffsetUnits, &depthOffsetFactor,
                                &stencilReadMask, &stencilWriteMask})
        take(*v);
    for (const StencilGroup& group : stencil)
        for (const StateValue* v : {&group.comparison, &group.pass, &group.fail, &group.depthFail})
            take(*v);
}

void PassState::AddProgram(int stage, Program* program)
{
    if (program == nullptr || stage < 0 || stage >= kProgramStageCount)
        return;
    // A program without variants marks the pass broken and leaves the slot as it was. No reference
    // is taken in that case.
    if (!program->HasVariants())
    {
        m_BrokenProgram = true;
        return;
    }
    // The new reference is taken before the old one is released, so adding the program already in
    // the slot cannot destroy it.
    program->AddRef();
    if (m_Programs[stage] != nullptr)
        m_Programs[stage]->Release(kMemShader);
    m_Programs[stage] = program;
    BumpVariantLookupGeneration();
    const ShaderKeywordSetList& unsupported = program->GetUnsupportedList();
    m_UnsupportedLock.LockWrite();
    // The program's list is borrowed until its ReleaseUnsupportedList below, so an early return
    // added in between would leave it held. This pass's own lock is held for the merge alone.
    MergeKeywordSets(m_Unsupported, unsupported);
    m_UnsupportedLock.UnlockWrite();
    program->ReleaseUnsupportedList();
    program->UpdateShadowVariantsFlag();
}

bool PassState::HasShadowVariants() const
{
    for (const Program* program : m_Programs)
        if (program != nullptr && program->HasShadowVariants())
            return true;
    return false;
}

const ShaderKeywordSetList& PassState::GetUnsupportedList() const
{
    // The read lock is still held when this returns. The caller must call ReleaseUnsupportedList
    // when done with the reference, and must not ask for the write lock on the same thread before
    // that.
    m_UnsupportedLock.LockRead();
    return m_Unsupported;
}

bool PassState::IsStateSupported() const
{
    if (m_BrokenProgram)
        return false;
    GfxBlendState b;
    // The blend state kept for key 0 is judged if there is one, so the answer does not depend on
    // the sheets of the current draw.
    if (!m_DeviceStates.empty() && FindDeviceStates(0) != nullptr)
    {
        b = FindDeviceStates(0)->blend->sourceState;
    }
    else
    {
        const ShaderPassContext* context = GetGlobalShaderPassContext();
        // With no kept state the blend is built from the global sheet alone, which stands in for
        // the local one too.
        const ShaderPropertySheet* global = context != nullptr ? &context->properties : nullptr;
        b = BuildDescriptors(global, global).blend;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Factor codes: 2 destination colour, 3 source colour, 4 one minus
    // destination colour, 6 one minus source colour.
    if ((b.dstBlend == 4 || b.dstBlend == 2 || b.srcBlend == 3 || b.srcBlend == 6) && !caps.hasBlendColorFactor)
        return false;
    // Without separate alpha blending, the alpha factors and operation must equal the colour ones.
    if (!caps.hasSeparateAlphaBlend &&
        (b.srcBlendAlpha != b.srcBlend || b.dstBlendAlpha != b.dstBlend || b.blendOpAlpha != b.blendOp))
        return false;
    // Colour and alpha operations are tested alike here: 1 and 2 need subtraction, 3 and 4 need
    // minimum and maximum.
    for (int op : {int(b.blendOp), int(b.blendOpAlpha)})
    {
        if ((op == 1 || op == 2) && !caps.hasBlendSubtract)
            return false;
        if ((op == 3 || op == 4) && !caps.hasBlendMinMax)
            return false;
    }
    if (b.blendOp >= 5 && b.blendOp <= 20 && !caps.hasBlendLogicOps)
        return false;
    // Operations 21 to 35 need their own capability and must be the same for colour and alpha.
    if (b.blendOp >= 21 && b.blendOp <= 35 && (!caps.hasBlendAdvanced || b.blendOpAlpha != b.blendOp))
        return false;
    // Catches the pair the test above misses, where only the alpha operation is in that range,
    // such as colour 0 with alpha 21.
    if (b.blendOpAlpha >= 21 && b.blendOpAlpha <= 35 && b.blendOp != b.blendOpAlpha)
        return false;
    return true;
}

void PassState::MergeUnsupportedFromPrograms()
{
    for (Program* program : m_Programs)
    {
        if (program == nullptr)
            continue;
        // Each program's list is borrowed while it is merged and given back before the next
        // program is asked. The order is the same as in AddProgram: the program's list first, then
        // this pass's write lock.
        const ShaderKeywordSetList& unsupported = program->GetUnsupportedList();
        m_UnsupportedLock.LockWrite();
        MergeKeywordSets(m_Unsupported, unsupported);
        m_UnsupportedLock.UnlockWrite();
        program->ReleaseUnsupportedList();
    }
}

bool PassState::AnyProgramHoldsUnsupported() const
{
    const ShaderKeywordSetList& unsupported = GetUnsupportedList();
    bool holds = false;
    // The loop sets a flag instead of returning, because the read lock taken above must be
    // released on the way out.
    for (const Program* program : m_Programs)
        if (program != nullptr && program->HasAnyVariantOf(unsupported))
            holds = true;
    ReleaseUnsupportedList();
    return holds;
}

bool PassState::RemoveUnsupportedVariants()
{
    if (!AnyProgramHoldsUnsupported())
        return false;
    // Works on a copy, so this pass's lock is not held while the programs remove their variants.
    ShaderKeywordSetList unsupported(kMemTempAlloc);
    {
        const ShaderKeywordSetList& list = GetUnsupportedList();
        unsupported = list;
        ReleaseUnsupportedList();
    }
    for (Program* program : m_Programs)
    {
        if (program == nullptr)
            continue;
        program->RemoveVariants(unsupported);
        // A program emptied by the removal breaks the pass for good: nothing here clears the flag,
        // and ResolveVariants reports failure from then on when a refusal leads it to the check.
        if (program->GetVariantCount() == 0)
            m_BrokenProgram = true;
    }
    return true;
}

// Finds one sub-program per stage for the keywords. When a program refuses, the keywords are
// marked unsupported in all programs and every stage is looked up again, so that out never mixes
// results from before and after a mark. The caller must pass out filled with nulls, since stages
// without a program are not written. A false answer means the error shader should draw; refused
// tells whether a refusal happened, even when the answer is true.
bool PassState::ResolveVariants(const ShaderKeywordSet& keywords, bool jobified, SubProgram** out, bool& refused)
{
    int rounds = 0;
    bool failed = false;
    refused = false;
    // Read before resolving: a change made while this thread resolves leaves
    // the memo stale rather than trusted.
    const std::uint64_t generation = VariantLookupGeneration();
    ResolvedVariantsMemo& memo = t_ResolvedVariants;
    const bool remembered = memo.pass == this && memo.generation == generation &&
                            memo.keywords[0] == keywords.m_Bits[0] && memo.keywords[1] == keywords.m_Bits[1];
    if (remembered)
        for (int stage = 0; stage < kProgramStageCount; ++stage)
            out[stage] = memo.resolved[stage];
    for (; !remembered;)
    {
        for (int stage = 0; stage < kProgramStageCount; ++stage)
        {
            Program* program = m_Programs[stage];
            if (program == nullptr)
                continue;
            ShaderKeywordSet matched;
            int status = kSubProgramOK;
            SubProgram* subProgram = program->GetSubProgram(keywords, matched, status);
            if (status != kSubProgramRefused)
            {
                out[stage] = subProgram;
                continue;
            }
            // Both the requested and the matched set are marked, and in every program of the pass,
            // so the restarted lookup runs against the same marks in all stages.
            for (Program* each : m_Programs)
            {
                if (each == nullptr)
                    continue;
                each->MarkUnsupported(keywords);
                each->MarkUnsupported(matched);
            }
            std::fill(out, out + kProgramStageCount, nullptr);
            refused = true;
            // The loop's own increment turns -1 into stage 0, which restarts the scan. The tenth
            // refusal sets failed instead and lets the scan run on to its end.
            if (++rounds < kMaxResolveRounds)
                stage = -1;
            else
                failed = true;
        }
        // refused is never cleared during a call, so only a scan free of refusals reaches the
        // memo. After a refusal the loop ends through one of the exits below.
        if (!refused)
        {
            memo.pass = this;
            memo.generation = generation;
            memo.keywords[0] = keywords.m_Bits[0];
            memo.keywords[1] = keywords.m_Bits[1];
            for (int stage = 0; stage < kProgramStageCount; ++stage)
                memo.resolved[stage] = out[stage];
            break;
        }
        MergeUnsupportedFromPrograms();
        const bool holds = AnyProgramHoldsUnsupported();
        // With no unsupported variant left in the programs, the set just found can be used. Under
        // jobified rendering the variants stay where they are, and the set found is used after the
        // warning.
        if (!holds || jobified)
        {
            if (holds)
                ReportLogEntry("ShaderProgram is unsupported, but because jobified rendering is enabled the "
                               "ShaderProgram can not be removed.",
                               0, "", 0, kLogModeWarning, 0);
            if (m_BrokenProgram || failed)
                return false;
            break;
        }
        RemoveUnsupportedVariants();
        if (m_BrokenProgram)
            failed = true;
        if (rounds >= kMaxResolveRounds)
            return false;
        // The removal may have taken away variants that out still points to, so the slots are
        // emptied before the stages are looked up again.
        std::fill(out, out + kProgramStageCount, nullptr);
    }
    SubProgram* vertex = out[1];
    SubProgram* fragment = out[2];
    // Reached on a memo hit as well, so a remembered set gives the same answer as a fresh one. A
    // fragment program without a vertex program is accepted unless its GPU program is of kind 6.
    if (vertex != nullptr || fragment == nullptr)
        return true;
    const GpuProgram* gpuProgram = fragment->GetGpuProgram();
    return !(gpuProgram != nullptr && gpuProgram->GetKind() == 6);
}

const ChannelAssignments* PassState::Apply(std::int32_t stateKey, const ShaderPropertySheet* local,
                                           ShaderPassContext& context, Shader* shader, Pass&, SubProgram** out)
{
    GfxDevice& device = *GetGfxDevice();
    const DeviceKind& kind = KindOf(device);
    // The pointer leads to the device's live count. Reading through it later, after the set-up,
    // gives the newer number.
    const std::uint64_t* bound = kind.counter != nullptr ? kind.counter->GetBoundStateGeneration() : nullptr;
    AppliedPassMemo& memo = t_AppliedPass;
    if (bound != nullptr && RemembersSetUp(memo, this, stateKey, local, context, device, *bound))
    {
        if (out != nullptr)
            std::copy(memo.resolved, memo.resolved + kProgramStageCount, out);
        // The bits live outside the bound state: someone may have set others.
        if (!memo.setPassStencilState)
            device.SetStencilRefBits(std::uint32_t(memo.stencilReference));
        // The channels come from stage 1, the vertex stage; a pass without a sub-program there
        // yields null, as on the full path.
        return memo.resolved[1] != nullptr ? &memo.resolved[1]->GetChannels() : nullptr;
    }
    return SetUpAfresh(stateKey, local, context, shader, out);
}

// Out of line, so that a pass set again over what it left runs only the
// few instructions above and keeps the rest of the draw's code cached.
__attribute__((noinline)) const ChannelAssignments* PassState::SetUpAfresh(std::int32_t stateKey,
                                                                           const ShaderPropertySheet* local,
                                                                           ShaderPassContext& context,
                                                                           Shader* shader, SubProgram** out)
{
    GfxDevice& device = *GetGfxDevice();
    const DeviceKind& kind = KindOf(device);
    const std::uint64_t* bound = kind.counter != nullptr ? kind.counter->GetBoundStateGeneration() : nullptr;
    AppliedPassMemo& memo = t_AppliedPass;
    // Setting pass A three times over an otherwise untouched device first records it as last, then
    // fills the memo, and the third set is skipped. Setting A, B, A, B never fills the memo.
    const bool setTwiceInARow = bound != nullptr && memo.last == this;
    memo.last = this;
    // The device is about to change, so the old memo must not survive, even if this set-up turns
    // out not to be rememberable.
    memo.remembered = nullptr;
    // Read before the variants are resolved, so a change made in the meantime leaves the stored
    // number behind and the memo does not match.
    const std::uint64_t variantGeneration = setTwiceInARow ? VariantLookupGeneration() : 0;

    SubProgram* resolved[kProgramStageCount] = {};
    bool refused = false;
    const bool resolvedWell = ResolveVariants(context.keywords, context.jobifiedRendering, resolved, refused);
    if (!resolvedWell)
    {
        // The error shader's programs draw instead, and the shader asset
        // re-validates or replaces the shader at its next step.
        std::fill(resolved, resolved + kProgramStageCount, nullptr);
        RuntimeShader* errorShader = GetShaderRuntime(GetErrorShader());
        if (errorShader != nullptr && errorShader->GetSubShaderCount() > 0 &&
            errorShader->GetActiveSubShader().GetPassCount() > 0)
        {
            const PassState& errorState = errorShader->GetActiveSubShader().GetPass(0)->GetState();
            for (int stage = 0; stage < kProgramStageCount; ++stage)
            {
                Program* program = errorState.GetProgram(stage);
                if (program == nullptr || program->GetVariantCount() == 0)
                    continue;
                // The first variant is taken whatever the keywords are. This goes around the
                // keyword lookup, so the GPU program is made ready explicitly on the next line.
                resolved[stage] = program->GetVariant(0);
                resolved[stage]->EnsureGpuProgram();
            }
        }
        // A refusal calls for another look at the shader's variants; a failure without one sends
        // the shader back to the default.
        if (refused)
            QueueShaderRecompute(shader);
        else
            QueueShaderResetToDefault(shader);
    }
    if (out != nullptr)
        std::copy(resolved, resolved + kProgramStageCount, out);

    const ShaderPropertySheet* global = &context.properties;
    std::uint32_t preparedStages = 0;
    if (GfxThreadableDevice* threadable = kind.threadable)
    {
        GpuProgramSet programs;
        std::uint32_t present = 0;
        for (int stage = 0; stage < kProgramStageCount; ++stage)
            if (resolved[stage] != nullptr)
            {
                programs.programs[stage] = resolved[stage]->GetGpuProgram();
                present |= 1u << stage;
            }
        // Only the stages the device reads are prepared, all at once: one
        // allocation instead of one per stage and a copy of the earlier
        // stages' bytes.
        const std::uint32_t valueStages = threadable->GetValueStagesRead(programs);
        // With vertex and fragment present (0b110) and a device that reads values for the vertex
        // stage only (0b010), just stage 1 is prepared.
        preparedStages = present & valueStages;
        // A usual pass's values fit on the stack; a larger set grows into
        // temporary memory of its own.
        alignas(16) std::uint8_t stackValues[kStackValueBytes];
        dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
        // The array borrows the stack block, and clear empties it while keeping the room. The
        // block is declared before the array and so outlives it.
        buffer.assign_external(stackValues, stackValues + kStackValueBytes);
        buffer.clear();
        std::size_t valuesSize = 0;
        for (std::uint32_t left = preparedStages; left != 0; left &= left - 1u)
            valuesSize += resolved[std::countr_zero(left)]->GetParameters().GetValuesSize();
        // Stages of 200 and 100 bytes stay within the 512 on the stack; 200 and 400 need 600, and
        // the array then moves to temporary memory once, before any value is written.
        buffer.reserve(valuesSize);
        GpuProgramParameterRecords parameters;
        GpuProgramPreparedValues prepared;
        PrepareShaderParameterBuffers(buffer, programs, parameters, prepared, resolved, local, global, valueStages);
        threadable->SetShadersThreadable(programs, &parameters, &prepared);
    }
    else
    {
        GpuProgramSet programs;
        GpuProgramParameterRecords parameters;
        for (int stage = 0; stage < kProgramStageCount; ++stage)
        {
            if (resolved[stage] == nullptr)
                continue;
            programs.programs[stage] = resolved[stage]->GetGpuProgram();
            // This route passes on descriptions of the parameters rather than prepared values.
            parameters.parameters[stage] = &resolved[stage]->GetParameters();
        }
        // The threaded client prepares the values from the sheets itself.
        if (GfxDeviceClient* client = kind.client)
            client->SetShadersMainThreadFrom(programs, &parameters, ShaderPropertySheetSource(local, global));
        else
            device.SetShadersMainThread(programs, &parameters);
    }

    const DeviceBlendState* blendState;
    const DeviceDepthState* depthState;
    const DeviceRasterState* rasterState;
    const DeviceStencilState* stencilState;
    // A key without an entry of its own gets the entry for key 0, so CreateDeviceStates must have
    // run for a key whose values differ from it. States are built on the spot only for a
    // property-dependent pass or when neither entry exists.
    const DeviceStateEntry* entry = m_PropertyDependent ? nullptr : FindDeviceStates(stateKey);
    if (entry != nullptr)
    {
        blendState = entry->blend;
        depthState = entry->depth;
        rasterState = entry->raster;
        stencilState = entry->stencil;
    }
    else
    {
        const PassStateDescriptors built = BuildDescriptors(local, global);
        blendState = device.CreateBlendState(built.blend);
        depthState = device.CreateDepthState(built.depth);
        rasterState = device.CreateRasterState(built.raster);
        stencilState = device.CreateStencilState(built.stencil);
    }
    device.SetBlendState(blendState);
    device.SetDepthState(depthState);
    device.SetRasterState(rasterState);
    // Resolved at every full set-up, because neither the state key nor the kept entries include
    // it.
    const int reference = StateFloatToInt(stencilRef.Resolve(local, global));
    if (context.setPassStencilState)
        device.SetStencilState(stencilState, reference);
    else
        device.SetStencilRefBits(std::uint32_t(reference));

    // A set-up is remembered only if it can be repeated from what the memo compares: variants
    // found without a refusal, and values and states that come from literals and the two sheets. A
    // built-in value could change without any of the compared counts moving.
    if (setTwiceInARow && resolvedWell && !refused && kind.threadable != nullptr &&
        SetUpDependsOnSheetsAlone(resolved, preparedStages, local, global) && StateReadsSheetsAlone(*this))
    {
        memo.remembered = this;
        memo.device = &device;
        memo.local = local;
        // The set-up had two in a row as a condition, which implies a counting device, so bound is
        // not null when it is read below.
        memo.global = global;
        // Read after the set-up: its own changes are the state remembered.
        memo.deviceGeneration = *bound;
        memo.variantGeneration = variantGeneration;
        memo.localVersion = local != nullptr ? local->GetVersion() : 0;
        memo.globalVersion = global->GetVersion();
        memo.keywords[0] = context.keywords.m_Bits[0];
        memo.keywords[1] = context.keywords.m_Bits[1];
        memo.stateKey = stateKey;
        memo.stencilReference = reference;
        memo.setPassStencilState = context.setPassStencilState;
        std::copy(resolved, resolved + kProgramStageCount, memo.resolved);
    }
    return resolved[1] != nullptr ? &resolved[1]->GetChannels() : nullptr;
}
} // namespace Quillmark

const ChannelAssignments* ApplyPassPrograms(Quillmark::Pass& pass, std::int32_t stateKey,
                                            const ShaderPropertySheet* local, ShaderPassContext& context,
                                            Shader* shader, GrabRecordMap* grabRecords, Quillmark::SubProgram** out)
{
    GetGfxDevice()->CountSetPassCall();
    const ChannelAssignments* channels = nullptr;
    bool bound = false;
    switch (pass.GetKind())
    {
    case Quillmark::Pass::kGrab:
        // With a record map the grab goes through the deferred path and its records; without one
        // it happens at once.
        if (grabRecords != nullptr)
            ApplyDeferredGrab(pass.m_GrabTextureName, context, *grabRecords);
        else
            ApplyImmediateGrab(pass.m_GrabTextureName, context);
        break;
    case Quillmark::Pass::kNormal:
        channels = pass.GetState().Apply(stateKey, local, context, shader, pass, out);
        bound = true;
        break;
    default: break;
    }
    // A pass that binds no programs still writes out, so the caller does not read sub-programs
    // left from an earlier pass.
    if (!bound && out != nullptr)
        std::fill(out, out + Quillmark::kProgramStageCount, nullptr);
    // Written for every kind of pass: a grab pass resets it to null rather than leaving the
    // previous pass's channels in place.
    context.passChannels = channels;
    return channels;
}

namespace Quillmark
{
// Hashes the pass's address, the keywords and the prepared parameter values of every stage. The
// address makes the number meaningful only while the pass lives in this process. Different inputs
// can share a 32-bit hash, so equality is a strong hint and not a proof.
std::uint32_t Pass::ComputeParameterHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* local,
                                         const ShaderPassContext& context, Shader*)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    const Pass* self = this;
    // 8 bytes for the address and 16 for the two keyword words. The zero fill gives the unused
    // bytes a fixed value where a pointer is shorter than 8 bytes.
    std::uint8_t head[24] = {};
    std::memcpy(head, &self, sizeof(self));
    std::memcpy(head + 8, keywords.m_Bits, 16);
    buffer.assign(head, head + 24);
    const ShaderPropertySheetSource source(local, &context.properties);
    for (int stage = 0; stage < kProgramStageCount; ++stage)
    {
        Program* program = m_State.GetProgram(stage);
        if (program == nullptr)
            continue;
        ShaderKeywordSet matched;
        int status = kSubProgramOK;
        // A stage that yields no sub-program adds nothing to the buffer, and its status is not
        // examined here.
        if (SubProgram* subProgram = program->GetSubProgram(keywords, matched, status))
            subProgram->GetParameters().PrepareValues(source, buffer, nullptr, nullptr);
    }
    return MurmurHash2A(buffer.data(), buffer.size(), kHashSeed);
}
} // namespace Quillmark
