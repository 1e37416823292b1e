// Pass render state: descriptors from state values, the device state cache,
// the blend capability check, variant resolution with refusals, the error
// fallback, grab passes and the parameter buffers of a threaded device, on a
// recording device.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/QuillmarkPassState.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/QuillmarkTestSupport.h"
#include "Runtime/Textures/Image/GraphicsHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Checks how a pass's state values become device state and how its stage programs are picked,
// using the calls and objects a fake device records. The fixture installs that device globally and
// copies the graphics caps, so a test may change caps and hooks and TearDown puts them back. The
// variant tests build a pass and its programs by hand, set keywords on m_Context, call
// ApplyPassPrograms and compare what was bound. The grab test works through a host that it
// registers and must unregister itself.
class QuillmarkPassStateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RunInitCallbacks();
        SetGfxDevice(&m_Device);
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        GetGraphicsCaps() = m_SavedCaps;
        // The hooks lead to shaders that live on a test's stack. Empty hooks keep later code from
        // following those pointers once the test body has returned.
        SetShaderAssetHooks(ShaderAssetHooks{});
        SetGfxDevice(nullptr);
    }

    ProgramRecordingDevice m_Device;
    GraphicsCaps m_SavedCaps;
    ShaderPassContext m_Context{kMemShader};
};

constexpr int kA = 40;
constexpr int kB = 41;

// Makes a state value that is bound to a property: BuildDescriptors then reads its number from the
// property sheets, while a plain float assigned to a StateValue is a constant.
StateValue Property(std::int32_t id)
{
    StateValue v;
    v.name = id;
    return v;
}
} // namespace

// A plain cast of a NaN or an out-of-range float to int is undefined in C++, so these inputs need
// fixed answers: NaN gives 0 and a value beyond the int range gives the nearest limit. Fractions
// are cut toward zero, so -2.9 gives -2 and not -3.
TEST(StateFloatToInt, TruncatesAndSaturates)
{
    EXPECT_EQ(2, StateFloatToInt(2.9f));
    EXPECT_EQ(-2, StateFloatToInt(-2.9f));
    EXPECT_EQ(0, StateFloatToInt(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(2147483647, StateFloatToInt(1e20f));
    EXPECT_EQ(-2147483647 - 1, StateFloatToInt(-std::numeric_limits<float>::infinity()));
}

// Each face takes its comparison from one of three stencil groups. The culled face takes its own
// group and the face still drawn takes the both-faces group, so cull 1 gives 5 in front and 3
// behind, and cull 2 gives 3 in front and 6 behind. With cull 0 both faces use the shared group,
// although the other two are set.
TEST_F(QuillmarkPassStateTest, StencilFacesFollowTheCullMode)
{
    struct Case
    {
        int cull;
        int frontFunc, backFunc;
    } cases[] = {
        // Both-faces group: comparison 3; front group 5; back group 6.
        {0, 3, 3},
        {1, 5, 3},
        {2, 3, 6},
    };
    for (const Case& c : cases)
    {
        Quillmark::PassState state;
        state.cullMode = float(c.cull);
        state.stencil[Quillmark::PassState::kStencilBoth].comparison = 3.0f;
        state.stencil[Quillmark::PassState::kStencilFront].comparison = 5.0f;
        state.stencil[Quillmark::PassState::kStencilBack].comparison = 6.0f;
        const GfxStencilState s = state.BuildDescriptors(nullptr, nullptr).stencil;
        EXPECT_EQ(1, s.stencilEnable) << c.cull;
        EXPECT_EQ(c.frontFunc, s.stencilFuncFront) << c.cull;
        EXPECT_EQ(c.backFunc, s.stencilFuncBack) << c.cull;
    }
    // Cull front with only the generic group: the front faces keep the
    // defaults, the back faces use the group.
    Quillmark::PassState generic;
    generic.cullMode = 1.0f;
    generic.stencil[Quillmark::PassState::kStencilBoth].pass = 2.0f;
    const GfxStencilState s = generic.BuildDescriptors(nullptr, nullptr).stencil;
    // Cull 1 sends the front faces to their own group, which is unset, so they show the defaults:
    // comparison 8 and pass operation 0.
    EXPECT_EQ(8, s.stencilFuncFront);
    EXPECT_EQ(0, s.stencilPassOpFront);
    EXPECT_EQ(2, s.stencilPassOpBack);
    // Nothing set: disabled.
    EXPECT_EQ(0, Quillmark::PassState().BuildDescriptors(nullptr, nullptr).stencil.stencilEnable);
}

// Each blend, depth function and cull value is turned into an int by the saturating rule and then
// clamped to the range of its field. So 1e30 becomes the largest int, which the clamp brings down
// to 10 for a blend factor and to 2 for the cull mode. NaN becomes 0, which is already in range.
TEST_F(QuillmarkPassStateTest, ValuesAreClampedAfterASaturatingConversion)
{
    ShaderPropertySheet material(kMemShader);
    const std::int32_t huge = ShaderPropertyID::Lookup("_StateHuge");
    const std::int32_t notANumber = ShaderPropertyID::Lookup("_StateNaN");
    material.SetFloat(huge, 0, 1e30f);
    material.SetFloat(notANumber, 0, std::numeric_limits<float>::quiet_NaN());
    Quillmark::PassState state;
    state.blend[Quillmark::PassState::kSrcFactor] = Property(huge);
    state.blend[Quillmark::PassState::kDstFactor] = Property(notANumber);
    state.blend[Quillmark::PassState::kBlendOp] = -5.0f;
    state.depthFunc = 100.0f;
    state.cullMode = Property(huge);
    state.depthOffsetUnits = -1.7f;
    const Quillmark::PassStateDescriptors d = state.BuildDescriptors(&material, nullptr);
    EXPECT_EQ(10, d.blend.srcBlend);
    EXPECT_EQ(0, d.blend.dstBlend);
    EXPECT_EQ(0, d.blend.blendOp);
    EXPECT_EQ(8, d.depth.depthFunc);
    EXPECT_EQ(2, d.raster.cullMode);
    EXPECT_EQ(-1.0f, d.raster.depthBias);
}

// Covers two lookups with a fallback. A state value asks the material sheet, then the global
// sheet, then settles for 0. A state key without an entry of its own gets the entry made under key
// 0, which is why that one is created first.
TEST_F(QuillmarkPassStateTest, AMissingKeyUsesEntryZeroAndMissingPropertiesTheGlobalValueOrZero)
{
    const std::int32_t srcId = ShaderPropertyID::Lookup("_SrcBlendState");
    const std::int32_t dstId = ShaderPropertyID::Lookup("_DstBlendState");
    ShaderPropertySheet global(kMemShader);
    global.SetFloat(srcId, 0, 5.0f);
    ShaderPropertySheet material(kMemShader);
    Quillmark::PassState state;
    state.blend[Quillmark::PassState::kSrcFactor] = Property(srcId);
    state.blend[Quillmark::PassState::kDstFactor] = Property(dstId);
    // The material sets neither: the global sheet gives 5, nothing gives 0.
    const GfxBlendState b = state.BuildDescriptors(&material, &global).blend;
    EXPECT_EQ(5, b.srcBlend);
    EXPECT_EQ(0, b.dstBlend);

    // CreateDeviceStates returns true when it makes an entry and false when the key already has
    // one. Entry zero is built from the global sheet, so its source factor is 5.
    EXPECT_TRUE(state.CreateDeviceStates(0, &global, &global));
    EXPECT_FALSE(state.CreateDeviceStates(0, &global, &global));
    material.SetFloat(srcId, 0, 1.0f);
    EXPECT_TRUE(state.CreateDeviceStates(77, &material, &global));
    EXPECT_EQ(77, state.FindDeviceStates(77)->key);
    EXPECT_EQ(0, state.FindDeviceStates(12345)->key);
    EXPECT_EQ(5, state.FindDeviceStates(12345)->blend->sourceState.srcBlend);

    // The state key hashes the listed values; an empty list is 0.
    dynamic_array<std::int32_t> ids;
    // This is also the key of entry zero, so state that names no property leads to that entry
    // without a special case.
    EXPECT_EQ(0, ComputeStateKey(ids, &material, &global));
    ids.push_back(srcId);
    const std::int32_t one = ComputeStateKey(ids, &material, &global);
    material.SetFloat(srcId, 0, 2.0f);
    EXPECT_NE(one, ComputeStateKey(ids, &material, &global));
}

// Four state values name three properties, yet each list ends up with two ids. _DeclaredCull
// serves both the cull mode and the source factor and is listed once, and the stencil reference is
// left out altogether.
TEST_F(QuillmarkPassStateTest, StatePropertiesAreCollectedOnceAndMarkUndeclaredOnes)
{
    const std::int32_t declared = ShaderPropertyID::Lookup("_DeclaredCull");
    const std::int32_t undeclared = ShaderPropertyID::Lookup("_UndeclaredZTest");
    ShaderPropertySheet defaults(kMemShader);
    defaults.SetFloat(declared, 0, 2.0f);
    Quillmark::PassState state;
    state.depthFunc = Property(undeclared);
    state.cullMode = Property(declared);
    state.blend[Quillmark::PassState::kSrcFactor] = Property(declared);
    StateValue reference;
    reference.name = ShaderPropertyID::Lookup("_StencilRefOnly");
    state.stencilRef = reference;
    dynamic_array<std::int32_t> shaderIds;
    state.CollectStateProperties(defaults, shaderIds);
    ASSERT_EQ(2u, state.GetStatePropertyIds().size());
    // Blend values come first.
    EXPECT_EQ(declared, state.GetStatePropertyIds()[0]);
    EXPECT_EQ(undeclared, state.GetStatePropertyIds()[1]);
    EXPECT_EQ(2u, shaderIds.size());
    EXPECT_TRUE(state.IsPropertyDependent());
}

// Each row switches one capability off while the other five stay on, so a failure points to a
// single check. With the capability the state must be supported; without it, only where
// supportedWithout says the row does not need it.
TEST_F(QuillmarkPassStateTest, BlendStatesNeedTheirCapabilities)
{
    struct Case
    {
        const char* name;
        int src, dst, srcA, dstA, op, opA;
        bool GraphicsCaps::*capability;
        bool supportedWithout;
    } cases[] = {
        {"dst colour factor", 1, 2, 1, 2, 0, 0, &GraphicsCaps::hasBlendColorFactor, false},
        {"one minus src colour", 6, 0, 6, 0, 0, 0, &GraphicsCaps::hasBlendColorFactor, false},
        {"src alpha needs nothing", 5, 10, 5, 10, 0, 0, &GraphicsCaps::hasBlendColorFactor, true},
        {"separate alpha", 5, 10, 1, 0, 0, 0, &GraphicsCaps::hasSeparateAlphaBlend, false},
        {"same alpha", 5, 10, 5, 10, 0, 0, &GraphicsCaps::hasSeparateAlphaBlend, true},
        {"subtract", 1, 1, 1, 1, 1, 1, &GraphicsCaps::hasBlendSubtract, false},
        {"reverse subtract alpha", 1, 1, 1, 1, 0, 2, &GraphicsCaps::hasBlendSubtract, false},
        {"min", 1, 1, 1, 1, 3, 3, &GraphicsCaps::hasBlendMinMax, false},
        {"logical", 1, 1, 1, 1, 5, 0, &GraphicsCaps::hasBlendLogicOps, false},
        {"advanced", 1, 1, 1, 1, 21, 21, &GraphicsCaps::hasBlendAdvanced, false},
    };
    for (const Case& c : cases)
    {
        for (bool has : {true, false})
        {
            GetGraphicsCaps() = m_SavedCaps;
            GraphicsCaps& caps = GetGraphicsCaps();
            caps.hasBlendColorFactor = caps.hasSeparateAlphaBlend = caps.hasBlendSubtract = true;
            caps.hasBlendMinMax = caps.hasBlendLogicOps = caps.hasBlendAdvanced = true;
            caps.*c.capability = has;
            Quillmark::PassState state;
            // The order has to match the indices of PassState::blend, because the loop below
            // assigns by position.
            const float values[] = {float(c.src), float(c.dst), float(c.srcA), float(c.dstA), float(c.op),
                                    float(c.opA)};
            for (int i = 0; i < 6; ++i)
                state.blend[i] = values[i];
            state.CreateDeviceStates(0, nullptr, nullptr);
            EXPECT_EQ(has || c.supportedWithout, state.IsStateSupported()) << c.name << " " << has;
        }
    }
    // An advanced colour operation needs the same alpha operation.
    Quillmark::PassState mixed;
    mixed.blend[Quillmark::PassState::kBlendOp] = 22.0f;
    mixed.blend[Quillmark::PassState::kBlendOpAlpha] = 0.0f;
    mixed.CreateDeviceStates(0, nullptr, nullptr);
    EXPECT_FALSE(mixed.IsStateSupported());
}

// Follows one request for kA through a refusal. The vertex program picks its kA variant, the
// device refuses it, kA is marked unsupported and the search runs again inside the same
// ApplyPassPrograms call, ending at the plain variant. The kB variant loses to the plain one
// because kB was not requested.
TEST_F(QuillmarkPassStateTest, ARefusedVertexVariantGivesWayToTheNextBestInTheSameCall)
{
    for (bool jobified : {false, true})
    {
        ScopedLogCapture log;
        Quillmark::Pass* pass = MakePass({}, false);
        Quillmark::Program* vertex =
            MakeProgram(1, {{Keys({}), "plain"}, {Keys({kA}), "refused"}, {Keys({kB}), "other"}});
        Quillmark::Program* fragment = MakeProgram(2, {{Keys({}), "plain"}, {Keys({kA}), "fine"}});
        pass->GetState().AddProgram(1, vertex);
        pass->GetState().AddProgram(2, fragment);
        pass->GetState().CreateDeviceStates(0, nullptr, nullptr);
        m_Context.keywords = Keys({kA});
        m_Context.jobifiedRendering = jobified;
        m_Device.ClearLog();
        Quillmark::SubProgram* bound[Quillmark::kProgramStageCount] = {};
        const ChannelAssignments* channels =
            ApplyPassPrograms(*pass, 0, nullptr, m_Context, nullptr, nullptr, bound);
        ASSERT_NE(nullptr, bound[1]) << jobified;
        EXPECT_EQ(Keys({}), bound[1]->GetKeywords()) << jobified;
        EXPECT_EQ(&bound[1]->GetChannels(), channels);
        // The requested set was marked in every program, so the fragment
        // stage falls back too.
        EXPECT_EQ(Keys({}), bound[2]->GetKeywords()) << jobified;
        {
            // The list is borrowed: GetUnsupportedList is paired with ReleaseUnsupportedList, and
            // the block keeps the reference from being used after that.
            const ShaderKeywordSetList& unsupported = vertex->GetUnsupportedList();
            EXPECT_TRUE(ContainsKeywordSet(unsupported, Keys({kA}))) << jobified;
            vertex->ReleaseUnsupportedList();
        }
        const std::string text = m_Device.GetLogText();
        EXPECT_NE(std::string::npos, text.find("CountSetPassCall")) << text;
        EXPECT_NE(std::string::npos, text.find("SetShadersThreadable")) << text;
        EXPECT_NE(std::string::npos, text.find("SetStencilState")) << text;
        const bool warned = log.Contains("because jobified rendering is enabled the ShaderProgram can not be removed");
        // With jobs the refused variant stays in place and only the mark keeps it from being
        // picked, hence the warning. Without jobs it is taken out: the vertex count goes from 3 to
        // 2 and the fragment count from 2 to 1, since kA leaves both programs.
        EXPECT_EQ(jobified, warned);
        // Removal happens only without jobs.
        EXPECT_EQ(jobified ? 3 : 2, vertex->GetVariantCount()) << jobified;
        EXPECT_EQ(jobified ? 2 : 1, fragment->GetVariantCount()) << jobified;
        // AddProgram does not take over the reference from MakeProgram, so the test releases its
        // programs as well as the pass.
        vertex->Release(kMemShader);
        fragment->Release(kMemShader);
        pass->Release();
    }
}

namespace
{
// The hook lambdas capture nothing and reach the test's shader and counters through these statics,
// so the counters are reset before use.
Quillmark::RuntimeShader* s_ErrorShader = nullptr;
int s_Recomputes = 0;
int s_Resets = 0;
} // namespace

// The vertex program has nothing but the refused kA variant, so marking it leaves no candidate,
// and a usable fragment program does not rescue the pass. The pass is flagged broken, the error
// shader's vertex variant is bound in its place, and one recompute of the shader is queued, with
// no reset to default.
TEST_F(QuillmarkPassStateTest, APassWithoutUsableVariantsDrawsWithTheErrorShaderAndQueuesTheShader)
{
    Quillmark::RuntimeShader errorShader;
    auto* errorSubShader = Quillmark::NewShaderRecord<Quillmark::SubShader>();
    errorSubShader->AddPass(MakePass({}));
    errorShader.AddSubShader(errorSubShader);
    s_ErrorShader = &errorShader;
    s_Recomputes = s_Resets = 0;
    ShaderAssetHooks hooks;
    // There is no Shader object here. The address of the RuntimeShader travels as a Shader pointer
    // and getRuntimeShader casts it back, so nothing may read it as a Shader in between.
    hooks.getErrorShader = [] { return reinterpret_cast<Shader*>(s_ErrorShader); };
    hooks.getRuntimeShader = [](Shader* shader) { return reinterpret_cast<Quillmark::RuntimeShader*>(shader); };
    hooks.queueRecompute = [](Shader*) { ++s_Recomputes; };
    hooks.queueResetToDefault = [](Shader*) { ++s_Resets; };
    SetShaderAssetHooks(hooks);

    Quillmark::Pass* pass = MakePass({}, false);
    Quillmark::Program* vertex = MakeProgram(1, {{Keys({kA}), "refused"}});
    Quillmark::Program* fragment = MakeProgram(2, {{Keys({}), "plain"}});
    pass->GetState().AddProgram(1, vertex);
    pass->GetState().AddProgram(2, fragment);
    m_Context.keywords = Keys({kA});
    Quillmark::SubProgram* bound[Quillmark::kProgramStageCount] = {};
    ApplyPassPrograms(*pass, 0, nullptr, m_Context, nullptr, nullptr, bound);
    EXPECT_EQ(errorShader.GetSubShader(0).GetPass(0)->GetState().GetProgram(1)->GetVariant(0), bound[1]);
    EXPECT_TRUE(pass->GetState().IsBroken());
    EXPECT_EQ(1, s_Recomputes);
    EXPECT_EQ(0, s_Resets);
    vertex->Release(kMemShader);
    fragment->Release(kMemShader);
    pass->Release();
}

namespace
{
// Grab textures as plain records; surfaces are the device's own.
class FakeGrabHost : public GrabPassHost
{
public:
    explicit FakeGrabHost(GfxDevice& device) : m_Device(device) {}
    ~FakeGrabHost() override
    {
        // Surfaces are destroyed here and not in ReleaseGrabTexture, which only counts, so a
        // texture pointer still held by a record or property sheet stays valid while the host
        // lives.
        for (RenderSurfaceBase* surface : m_Surfaces)
        {
            RenderSurfaceHandle handle{surface};
            m_Device.DestroyRenderSurface(handle);
        }
    }
    bool HasCurrentCamera() const override { return true; }
    RectInt GetGrabRectangle() const override { return RectInt{0, 0, 32, 16}; }
    RectInt GetRenderRectangle() const override { return RectInt{-4, 2, 40, 10}; }
    bool IsCameraHDR() const override { return false; }
    Texture* AcquireGrabTexture(int width, int height, int format, const RectInt* grab) override
    {
        ++acquired;
        lastFormat = format;
        // A rectangle means that the copy is made at once, and null means that only the texture is
        // wanted for now.
        grabbedNow += grab != nullptr;
        m_Surfaces.push_back(m_Device.CreateRenderColorSurface(m_Device.CreateTextureID(), width, height, 1, 1, 2,
                                                               format, 0));
        return reinterpret_cast<Texture*>(m_Surfaces.back());
    }
    void ReleaseGrabTexture(Texture*) override { ++released; }
    RenderSurfaceBase* GetColorSurface(Texture* texture) const override
    {
        return reinterpret_cast<RenderSurfaceBase*>(texture);
    }
    TextureID GetTextureID(const Texture* texture) const override
    {
        return reinterpret_cast<const RenderSurfaceBase*>(texture)->textureID;
    }
    int GetWidth(const Texture*) const override { return 32; }
    int GetHeight(const Texture*) const override { return 16; }

    int acquired = 0, released = 0, grabbedNow = 0, lastFormat = -1;

private:
    GfxDevice& m_Device;
    std::vector<RenderSurfaceBase*> m_Surfaces;
};
} // namespace

// Deferred grabs work in two steps. PrepareGrabPass acquires a texture and a record without
// copying, and the copy comes when ApplyPassPrograms meets the grab pass. Immediate grabs, tried
// at the end, need no record.
TEST_F(QuillmarkPassStateTest, DeferredGrabsCopyTheDefaultTextureEveryTimeAndANamedOneOnce)
{
    FakeGrabHost host(m_Device);
    SetGrabPassHost(&host);
    auto* defaultGrab = Quillmark::NewShaderRecord<Quillmark::Pass>(int(Quillmark::Pass::kGrab));
    auto* namedGrab = Quillmark::NewShaderRecord<Quillmark::Pass>(int(Quillmark::Pass::kGrab));
    namedGrab->m_GrabTextureName = ShaderPropertyID::Lookup("_NamedGrab");
    GrabRecordMap records;
    ASSERT_TRUE(PrepareGrabPass(records, *defaultGrab));
    ASSERT_TRUE(PrepareGrabPass(records, *namedGrab));
    EXPECT_EQ(2, host.acquired);
    EXPECT_EQ(0, host.grabbedNow);
    EXPECT_EQ(7, host.lastFormat);
    // The render rectangle is clipped to the texture.
    const GrabRecord& named = *records.records.at(namedGrab->m_GrabTextureName);
    // The rectangle runs from -4 to 36 in x and is cut to 0 to 32. In y it runs from 2 to 12,
    // which fits the height of 16.
    EXPECT_EQ(0, named.rect.x);
    EXPECT_EQ(2, named.rect.y);
    EXPECT_EQ(32, named.rect.width);
    EXPECT_EQ(10, named.rect.height);

    m_Device.ClearLog();
    const std::uint32_t before = m_Device.GetFrameStats().counters.grabs;
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(nullptr, ApplyPassPrograms(*defaultGrab, 0, nullptr, m_Context, nullptr, &records, nullptr));
        ApplyPassPrograms(*namedGrab, 0, nullptr, m_Context, nullptr, &records, nullptr);
    }
    // Two rounds give two default copies but one named copy, as the second round finds the named
    // texture already grabbed: 2 + 1 = 3.
    EXPECT_EQ(3u, m_Device.GetFrameStats().counters.grabs - before);
    EXPECT_NE(nullptr, m_Context.properties.FindTexture(namedGrab->m_GrabTextureName));
    EXPECT_NE(nullptr, m_Context.properties.FindTexture(ShaderPropertyID::Lookup("_GrabTexture")));

    // A named texture is made once per camera, the default one each time.
    ApplyImmediateGrab(namedGrab->m_GrabTextureName, m_Context);
    ApplyImmediateGrab(-1, m_Context);
    // The named texture from the deferred part is reused, so only the default grab acquires
    // another: 2 + 1 = 3. It alone passes a rectangle and copies at once.
    EXPECT_EQ(3, host.acquired);
    EXPECT_EQ(1, host.grabbedNow);
    ReleaseGrabTextures();
    EXPECT_EQ(1 + 1 + 1, host.released);

    DestroyGrabRecordMap(&records);
    defaultGrab->Release();
    namedGrab->Release();
    SetGrabPassHost(nullptr);
}

// Warm-up walks the listed variants, finds a pass of the listed type and issues one small draw
// with it. Of the three entries only type 8 has a pass behind it, so the log shows one pass set
// and one draw. A second WarmUp does nothing, because the collection remembers that it is warm.
TEST_F(QuillmarkPassStateTest, WarmingUpDrawsOneTriangleForEachListedVariantOfAKnownPassType)
{
    Quillmark::RuntimeShader shader;
    auto* subShader = Quillmark::NewShaderRecord<Quillmark::SubShader>();
    subShader->AddPass(MakePass({{"LightMode", "ShadowCaster"}}));
    shader.AddSubShader(subShader);
    ShaderErrors errors;
    shader.ResolveDependencies(nullptr, nullptr, false, errors);
    static Quillmark::RuntimeShader* s_Shader;
    s_Shader = &shader;
    ShaderAssetHooks hooks;
    hooks.getRuntimeShader = [](Shader*) { return s_Shader; };
    SetShaderAssetHooks(hooks);

    ShaderVariantCollection collection;
    ShaderVariantCollection::ShaderVariants entry;
    entry.shader = reinterpret_cast<Shader*>(&shader);
    // Shadow caster (8), a pass type no pass has (4), and one above 12.
    entry.variants = {{Keys({kA}), 8}, {Keys({}), 4}, {Keys({}), 13}};
    collection.m_Shaders.push_back(entry);
    RegisterWarmUpVertexFormat();
    StaticObjectRegistry::CreateVertexFormats();
    m_Device.ClearLog();
    collection.WarmUp();
    EXPECT_TRUE(collection.IsWarmedUp());
    const std::string log = m_Device.GetLogText();
    auto count = [&](const char* call) {
        int n = 0;
        for (std::size_t at = log.find(call); at != std::string::npos; at = log.find(call, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(1, count("CountSetPassCall")) << log;
    EXPECT_EQ(1, count("DrawBuffers")) << log;
    EXPECT_EQ(1, count("BeginFrame")) << log;
    EXPECT_EQ(1, count("EndFrame")) << log;

    m_Device.ClearLog();
    collection.WarmUp();
    EXPECT_EQ(std::string::npos, m_Device.GetLogText().find("CountSetPassCall"));
}

// Guards the reuse of a resolved pass. Setting the same pass with the same keywords must return
// the same variants, and a change of keywords, pass, variant list or program must not be answered
// with an earlier result. The steps build on one another, so their order matters.
TEST_F(QuillmarkPassStateTest, ARepeatedPassResolvesAfreshWhenKeywordsPassesOrVariantsChange)
{
    Quillmark::Pass* pass = MakePass({}, false);
    Quillmark::Program* vertex = MakeProgram(1, {{Keys({}), "plain"}, {Keys({kA}), "a"}});
    Quillmark::Program* fragment = MakeProgram(2, {{Keys({}), "plain"}, {Keys({kA}), "a"}});
    pass->GetState().AddProgram(1, vertex);
    pass->GetState().AddProgram(2, fragment);
    pass->GetState().CreateDeviceStates(0, nullptr, nullptr);
    Quillmark::Pass* other = MakePass({});
    other->GetState().CreateDeviceStates(0, nullptr, nullptr);

    auto resolve = [&](Quillmark::Pass& which, const ShaderKeywordSet& keywords) {
        m_Context.keywords = keywords;
        Quillmark::SubProgram* bound[Quillmark::kProgramStageCount] = {};
        ApplyPassPrograms(which, 0, nullptr, m_Context, nullptr, nullptr, bound);
        return std::make_pair(bound[1], bound[2]);
    };
    const auto plain = resolve(*pass, Keys({}));
    ASSERT_NE(nullptr, plain.first);
    EXPECT_EQ(Keys({}), plain.first->GetKeywords());
    EXPECT_EQ(plain, resolve(*pass, Keys({})));
    // Keywords changed between two sets of the same pass.
    const auto withA = resolve(*pass, Keys({kA}));
    ASSERT_NE(nullptr, withA.first);
    EXPECT_EQ(Keys({kA}), withA.first->GetKeywords());
    EXPECT_EQ(Keys({kA}), withA.second->GetKeywords());
    EXPECT_EQ(withA, resolve(*pass, Keys({kA})));
    EXPECT_EQ(plain, resolve(*pass, Keys({})));
    // Another pass with the same keywords in between.
    const auto others = resolve(*other, Keys({kA}));
    ASSERT_NE(nullptr, others.first);
    EXPECT_NE(withA.first, others.first);
    EXPECT_EQ(withA, resolve(*pass, Keys({kA})));
    // The variant just resolved is removed: the next set must not hand it out.
    ShaderKeywordSetList removed(kMemTempAlloc);
    removed.push_back(Keys({kA}));
    // From here on withA points at variants taken out of their programs, so the test leaves it
    // alone and compares keywords instead.
    vertex->RemoveVariants(removed);
    fragment->RemoveVariants(removed);
    const auto after = resolve(*pass, Keys({kA}));
    ASSERT_NE(nullptr, after.first);
    EXPECT_EQ(Keys({}), after.first->GetKeywords());
    EXPECT_EQ(Keys({}), after.second->GetKeywords());
    // A program handed to the pass in place of the old one is asked.
    Quillmark::Program* replacement = MakeProgram(1, {{Keys({kA}), "replacement"}});
    // Stage 1 already has a program and the new one takes its place. Only the vertex side may
    // change: kA now finds the replacement's sole variant, while the fragment stage keeps its
    // plain one.
    pass->GetState().AddProgram(1, replacement);
    const auto replaced = resolve(*pass, Keys({kA}));
    EXPECT_EQ(replacement->GetVariant(0), replaced.first);
    EXPECT_EQ(after.second, replaced.second);

    replacement->Release(kMemShader);
    vertex->Release(kMemShader);
    fragment->Release(kMemShader);
    other->Release();
    pass->Release();
}

TEST_F(QuillmarkPassStateTest, TheParameterHashFollowsTheKeywordsAndTheVariantsValues)
{
    Quillmark::Pass* pass = MakePass({});
    ShaderPropertySheet material(kMemShader);
    const std::uint32_t plain = pass->ComputeParameterHash(Keys({}), &material, m_Context, nullptr);
    EXPECT_EQ(plain, pass->ComputeParameterHash(Keys({}), &material, m_Context, nullptr));
    EXPECT_NE(plain, pass->ComputeParameterHash(Keys({kA}), &material, m_Context, nullptr));
    pass->Release();
}

// The values of all stages share one buffer that can move while it grows, so pointers taken during
// the appends could dangle. The test forces such growth and checks that the pointers match the
// buffer where it ended up.
TEST_F(QuillmarkPassStateTest, PreparedValuePointersPointIntoTheFinalBufferForTheStagesAskedFor)
{
    Quillmark::Program* vertex = MakeProgram(1, {{ShaderKeywordSet{}, "vertex"}});
    Quillmark::Program* fragment = MakeProgram(2, {{ShaderKeywordSet{}, "fragment"}});
    Quillmark::SubProgram* passPrograms[kGpuProgramStageSlots] = {nullptr, vertex->GetVariant(0),
                                                                 fragment->GetVariant(0)};
    for (Quillmark::SubProgram* program : {passPrograms[1], passPrograms[2]})
        program->EnsureGpuProgram();
    // A large fragment block moves the buffer while it is appended.
    GpuProgramParameters& fragmentParameters = passPrograms[2]->GetParameters();
    fragmentParameters.AddVectorParam("_Colors", 0, 64, kShaderParamFloat, 4, -1, nullptr);
    fragmentParameters.MakeReady();
    ShaderPropertySheet material(kMemShader);
    material.SetVector(ShaderPropertyID::Lookup("_Colors"), Vector4f(1.0f, 0.0f, 0.0f, 1.0f), 0);

    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.reserve(1);
    GpuProgramSet programs;
    GpuProgramParameterRecords parameters;
    GpuProgramPreparedValues values;
    const std::uint8_t stale = 0;
    // Puts a pointer in a slot that has no program, to show that such slots are set to null and
    // not left alone.
    values.values[3] = &stale;
    PrepareShaderParameterBuffers(buffer, programs, parameters, values, passPrograms, &material,
                                  &m_Context.properties);

    const ShaderPropertySheetSource source(&material, &m_Context.properties);
    dynamic_array<std::uint8_t> vertexValues(kMemTempAlloc), fragmentValues(kMemTempAlloc);
    passPrograms[1]->GetParameters().PrepareValues(source, vertexValues, nullptr, nullptr);
    fragmentParameters.PrepareValues(source, fragmentValues, nullptr, nullptr);
    ASSERT_EQ(vertexValues.size() + fragmentValues.size(), buffer.size());
    EXPECT_EQ(buffer.data(), values.values[1]);
    // The blocks lie in stage order with nothing between them, so the fragment block starts at the
    // vertex block's size.
    EXPECT_EQ(buffer.data() + vertexValues.size(), values.values[2]);
    EXPECT_EQ(0, std::memcmp(values.values[2], fragmentValues.data(), fragmentValues.size()));
    EXPECT_EQ(passPrograms[2]->GetGpuProgram(), programs.programs[2]);
    EXPECT_EQ(&fragmentParameters, parameters.parameters[2]);
    for (int stage : {0, 3, 4, 5})
    {
        EXPECT_EQ(nullptr, programs.programs[stage]) << stage;
        EXPECT_EQ(nullptr, parameters.parameters[stage]) << stage;
        EXPECT_EQ(nullptr, values.values[stage]) << stage;
    }

    // Asked for the fragment stage alone: only its values are written, and
    // every stage still gives its program.
    buffer.clear();
    // The mask has one bit per stage, and 1u << 2 is the fragment bit. It limits which values are
    // written, not which programs and parameters are reported. The vertex value slot, filled by
    // the first call, has to go back to null.
    PrepareShaderParameterBuffers(buffer, programs, parameters, values, passPrograms, &material,
                                  &m_Context.properties, 1u << 2);
    ASSERT_EQ(fragmentValues.size(), buffer.size());
    EXPECT_EQ(buffer.data(), values.values[2]);
    EXPECT_EQ(0, std::memcmp(values.values[2], fragmentValues.data(), fragmentValues.size()));
    EXPECT_EQ(nullptr, values.values[1]);
    EXPECT_EQ(passPrograms[1]->GetGpuProgram(), programs.programs[1]);
    EXPECT_EQ(&passPrograms[1]->GetParameters(), parameters.parameters[1]);
    vertex->Release(kMemShader);
    fragment->Release(kMemShader);
}
