// The renderer component: flags, materials and subset indices, sorting keys,
// scene membership through the pending queue, visibility messages, the
// property sheet's copy-on-write, the saved form, and the animation
// bindings with recording stand-ins for the animation and GI modules.

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Player/GenericPropertyBinding.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Renderers/Renderer.h"
#include "Runtime/Shaders/Renderers/RendererAnimationBinding.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/MaterialTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// A concrete renderer: the base class is abstract.
class ProbeRenderer : public Renderer
{
    ORVAN_OBJECT_CLASS(ProbeRenderer, Renderer, 324, "ProbeRenderer", false)

protected:
    // The renderer type is fixed at construction; the saved-form test expects a reloaded renderer
    // to report the same kRendererMesh.
    explicit ProbeRenderer(MemoryLabel label) : Renderer(label, kRendererMesh) {}
    ~ProbeRenderer() override = default;
};

namespace
{
// The handlers are free functions without state of their own, so they count in file-level
// variables that SetUp sets back to zero.
int s_BecameInvisible = 0;
int s_BecameVisible = 0;

void RecordInvisible(Object*, int, MessageData&)
{
    ++s_BecameInvisible;
}
void RecordVisible(Object*, int, MessageData&)
{
    ++s_BecameVisible;
}

// Builds the source of a shader with one pass and a vertex and a fragment program. The properties
// text is inserted as it stands, and an empty string gives a shader that declares none.
std::string Source(const std::string& name, const std::string& properties)
{
    return "Shader \"" + name + "\" { Properties { " + properties +
           " } SubShader { Pass { Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } } } }";
}

// Keeps the binding pointers without owning them. A test can call through them only until
// CleanupRendererAnimationBindings runs.
class RecordingAnimation : public IAnimation
{
public:
    struct Registration
    {
        int classID;
        int customType;
        IAnimationBinding* binding;
    };
    void RegisterBinding(int classID, int customType, IAnimationBinding* binding) override
    {
        registrations.push_back({classID, customType, binding});
    }
    std::vector<Registration> registrations;
};

class RecordingGI : public IEnlighten
{
public:
    bool UpdateRendererEmission(Renderer* renderer, const float* color) override
    {
        renderers.push_back(renderer);
        // The four floats are copied, so the colour can be checked after the call has returned.
        colors.push_back(ColorRGBAf(color[0], color[1], color[2], color[3]));
        return true;
    }
    std::vector<Renderer*> renderers;
    std::vector<ColorRGBAf> colors;
};

class RendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_BecameInvisible = 0;
        s_BecameVisible = 0;
        RegisterClassCallbacks(ProbeRenderer::kClassID, &ObjectClass<ProbeRenderer>::RegisterRTTI, nullptr, nullptr,
                               nullptr);
        m_World.Start(Source("Hidden/InternalErrorShader", ""), [] {
            RegisterMessageHandler(ProbeRenderer::kClassID, kOnBecameInvisible, &RecordInvisible, kMessageArgNone);
            RegisterMessageHandler(ProbeRenderer::kClassID, kOnBecameVisible, &RecordVisible, kMessageArgNone);
        });
        InitializeRendererScene();
        m_Lit = MaterialTestWorld::NewShader(
            Source("Test/Lit", "_Color (\"C\", Color) = (1, 0.5, 0, 1) _Glossiness (\"G\", Float) = 0.5 "
                               "_EmissionColor (\"E\", Color) = (0, 0, 0, 1)"));
    }
    void TearDown() override
    {
        // Each renderer leaves the list before it is deactivated, and the loop ends when the list
        // is empty. A renderer that a test destroys itself must be taken out of the list first, or
        // this would touch a deleted object.
        while (Renderer* renderer = m_Renderers.empty() ? nullptr : m_Renderers.back())
        {
            m_Renderers.pop_back();
            renderer->Deactivate(DeactivateMode::ComponentDestroyed);
        }
        // The merging drain runs after all deactivations, so neither queue carries entries over
        // into the next test.
        ProcessPendingRenderers(true);
        // Drops a pointer to a RecordingGI that lives on a test's stack, so that no later test
        // calls into it.
        SetIEnlighten(nullptr);
        m_World.Stop();
        // The scene is cleaned up after the world stops, because objects deleted with the world
        // may still have to take themselves out of it.
        CleanupRendererScene();
    }

    // A renderer on an active game object with a transform; queued, not
    // yet in the scene.
    ProbeRenderer& AddRenderer()
    {
        GameObject& gameObject = CreateGameObject("R", {"Transform"});
        std::string error;
        // Adding the component to an active game object is what queues the renderer; the tests
        // then drain the queue to get it into the scene.
        auto* renderer = static_cast<ProbeRenderer*>(AddComponent(gameObject, ProbeRenderer::kClassID, nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        m_Renderers.push_back(renderer);
        return *renderer;
    }

    static std::vector<std::uint32_t> Subsets(const Renderer& renderer)
    {
        return std::vector<std::uint32_t>(renderer.GetSubsetIndices().begin(), renderer.GetSubsetIndices().end());
    }

    static std::int32_t Id(const char* name) { return ShaderPropertyID::Lookup(name); }

    MaterialTestWorld m_World;
    Shader* m_Lit = nullptr;
    std::vector<Renderer*> m_Renderers;
    ScopedLogCapture m_Log;
};
} // namespace

TEST_F(RendererTest, AFreshRendererHasTheDocumentedFlags)
{
    // Produced without a game object, so nothing puts it on the queue or in the scene.
    auto* renderer = ProduceObject<ProbeRenderer>();
    const BaseRendererData& data = renderer->GetData();
    EXPECT_EQ(kRendererMesh, data.GetRendererType());
    EXPECT_EQ(1, data.GetCastShadows());
    EXPECT_TRUE(renderer->GetReceiveShadows());
    EXPECT_NE(0u, renderer->GetFlags() & kMotionVectorsBit);
    EXPECT_EQ(1u, (renderer->GetFlags() & kReflectionProbeUsageMask) >> kReflectionProbeUsageShift);
    EXPECT_EQ(1u, data.GetLightProbeUsage());
    // Both 16-bit halves are 0xFFFF, which means no lightmap of either kind.
    EXPECT_EQ(0xFFFFFFFFu, renderer->GetLightmapIndexWord());
    // Scale 1 and offset 0 leave lightmap coordinates unchanged until something sets them.
    for (const Vector4f& st : {data.lightmapST, data.lightmapSTDynamic})
    {
        EXPECT_EQ(1.0f, st.x);
        EXPECT_EQ(1.0f, st.y);
        EXPECT_EQ(0.0f, st.z);
        EXPECT_EQ(0.0f, st.w);
    }
    EXPECT_EQ(0x80008000u, renderer->GetSortingKey());
    EXPECT_FALSE(renderer->IsInScene());
    EXPECT_FALSE(renderer->IsQueued());
}

TEST_F(RendererTest, SubsetIndicesFollowTheMaterialCount)
{
    auto* renderer = ProduceObject<ProbeRenderer>();
    // Setting the count does not create a subset list. While the list is empty each slot stands
    // for the subset of its own number, so slot 2 reads as 2.
    renderer->SetMaterialCount(3);
    EXPECT_TRUE(Subsets(*renderer).empty());
    EXPECT_EQ(2, renderer->GetSubsetIndex(2));

    // On an empty list a set first makes the identity list.
    renderer->SetSubsetIndex(1, 9);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 9, 2}), Subsets(*renderer));
    // Slot 3 lies outside the three materials, so the call changes nothing and does not grow the
    // list.
    renderer->SetSubsetIndex(3, 1);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 9, 2}), Subsets(*renderer));

    // Shrinking cuts the list to {0, 9}, and both entries are then overwritten. Growing back to
    // three appends the slot's own number, giving {5, 7, 2}; the cut value is not brought back
    // from anywhere.
    renderer->SetMaterialCount(2);
    renderer->SetSubsetIndex(0, 5);
    renderer->SetSubsetIndex(1, 7);
    renderer->SetMaterialCount(3);
    EXPECT_EQ((std::vector<std::uint32_t>{5, 7, 2}), Subsets(*renderer));
    renderer->SetMaterialCount(1);
    EXPECT_EQ((std::vector<std::uint32_t>{5}), Subsets(*renderer));

    // Once cleared, the list stays empty when the count grows. Only an existing list follows the
    // count.
    renderer->ClearSubsetIndices();
    renderer->SetMaterialCount(4);
    EXPECT_TRUE(Subsets(*renderer).empty());
}

TEST_F(RendererTest, SortingKeysOrderByLayerThenOrder)
{
    struct Case
    {
        const char* name;
        // A layer value below zero arrives as its unsigned 16-bit pattern, so -1 is written
        // 0xFFFF.
        std::uint16_t layerValue;
        std::int16_t order;
        std::uint32_t expected;
    };
    // The layer fills the upper 16 bits and the order the lower ones, each with its sign bit
    // flipped so that an unsigned comparison sorts negative values first. Order -1 is 0xFFFF,
    // which becomes 0x7FFF and sorts just before order 0 at 0x8000. Layer 1 with order 5 gives
    // 0x8001 and 0x8005.
    const Case cases[] = {
        {"default", 0, 0, 0x80008000u},
        {"order -1", 0, -1, 0x80007FFFu},
        {"layer 1, order 5", 1, 5, 0x80018005u},
        {"layer -1", 0xFFFF, 0, 0x7FFF8000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ComputeSortingKey(c.layerValue, c.order)) << c.name;

    auto* renderer = ProduceObject<ProbeRenderer>();
    renderer->SetSortingOrder(-1);
    EXPECT_EQ(0x80007FFFu, renderer->GetSortingKey());
    EXPECT_EQ(-1, renderer->GetSortingOrder());
}

TEST_F(RendererTest, ARendererMadeEligibleTwiceIsRegisteredOnce)
{
    ProbeRenderer& renderer = AddRenderer();
    EXPECT_TRUE(renderer.IsQueued());
    EXPECT_FALSE(renderer.IsInScene());
    // A second request while already queued, then a switch off and on: neither may leave a second
    // entry, as the renderer count after the drain shows.
    renderer.UpdatePendingQueue(true);
    renderer.SetEnabled(false);
    renderer.SetEnabled(true);
    EXPECT_TRUE(renderer.IsQueued());

    ProcessPendingRenderers(false);
    EXPECT_TRUE(renderer.IsInScene());
    EXPECT_FALSE(renderer.IsQueued());
    EXPECT_EQ(1, GetRendererScene().GetRendererCount());
    // A further drain, this time merging the deferred queue, finds nothing left to add, so the
    // count stays 1.
    ProcessPendingRenderers(true);
    EXPECT_EQ(1, GetRendererScene().GetRendererCount());

    // Leaving is immediate; coming back waits for the next drain.
    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.IsInScene());
    EXPECT_EQ(0, GetRendererScene().GetRendererCount());
    renderer.SetEnabled(true);
    EXPECT_FALSE(renderer.IsInScene());
    ProcessPendingRenderers(true);
    // Handles are positions in the scene, so the only renderer gets 0.
    EXPECT_EQ(renderer.GetSceneHandle(), 0);
}

TEST_F(RendererTest, ARendererQueuedDuringADrainWaitsForTheNextMergingDrain)
{
    ProbeRenderer& first = AddRenderer();
    ProbeRenderer& second = AddRenderer();
    // The scene refuses while rendering: the first stays out, and a renderer
    // queued meanwhile lands on the deferred queue.
    GetRendererScene().SetRendering(true);
    // Both renderers are on the queue here. The scene turns them down with a logged message, and
    // the drain still takes them off the queue.
    ProcessPendingRenderers(false);
    GetRendererScene().SetRendering(false);
    EXPECT_FALSE(first.IsInScene());
    EXPECT_TRUE(m_Log.Contains("will not be added"));
    // A refused renderer is not tried again by itself. Only the first is queued anew, so the next
    // drain adds it and leaves the second out until it is asked for too.
    first.UpdatePendingQueue(true);
    ProcessPendingRenderers(false);
    EXPECT_TRUE(first.IsInScene());
    EXPECT_FALSE(second.IsInScene());
    second.UpdatePendingQueue(true);
    ProcessPendingRenderers(true);
    EXPECT_TRUE(second.IsInScene());
}

TEST_F(RendererTest, RemovingAVisibleRendererSendsOnBecameInvisibleOnce)
{
    ProbeRenderer& renderer = AddRenderer();
    ProcessPendingRenderers(true);
    ASSERT_TRUE(renderer.IsInScene());
    // Visibility is reported by hand, since no camera culls anything in this test.
    renderer.RendererBecameVisible();
    EXPECT_EQ(1, s_BecameVisible);
    EXPECT_TRUE(renderer.IsVisibleInScene());

    // Deactivating takes the visible renderer out of the scene and sends the message. The explicit
    // removal afterwards finds it already out and must not send a second one.
    renderer.Deactivate(DeactivateMode::GameObjectDeactivated);
    EXPECT_EQ(1, s_BecameInvisible);
    EXPECT_FALSE(renderer.IsVisibleInScene());
    renderer.RemoveFromScene();
    EXPECT_EQ(1, s_BecameInvisible);
}

TEST_F(RendererTest, TheSceneMovingARendererUpdatesItsHandle)
{
    ProbeRenderer& first = AddRenderer();
    ProbeRenderer& second = AddRenderer();
    ProcessPendingRenderers(true);
    // Kept in a constant because the removal changes the handles, and the last check must still
    // pick the renderer that stayed.
    const SceneHandle secondHandle = second.GetSceneHandle();
    // Two renderers hold handles 0 and 1 in either order, so the larger is 1. Removing the one at
    // 0 moves the last entry into the gap, and the moved renderer must then report 0.
    ASSERT_EQ(1, std::max(secondHandle, first.GetSceneHandle()));
    (secondHandle == 1 ? first : second).RemoveFromScene();
    EXPECT_EQ(0, (secondHandle == 1 ? second : first).GetSceneHandle());
}

// A world torn down object by object deletes renderers that were never
// deactivated; the scene must not keep the freed one, and the renderer
// moved into its slot learns its new handle.
TEST_F(RendererTest, ARendererDeletedWhileInTheSceneLeavesIt)
{
    ProbeRenderer& first = AddRenderer();
    ProbeRenderer& second = AddRenderer();
    ProcessPendingRenderers(true);
    ASSERT_EQ(2, GetRendererScene().GetRendererCount());
    // The renderer in slot 0 is the one destroyed, so that the other really has to move from slot
    // 1.
    ProbeRenderer& gone = first.GetSceneHandle() == 0 ? first : second;
    ProbeRenderer& kept = &gone == &first ? second : first;
    // TearDown deactivates all renderers in this list, and this one is about to be deleted.
    m_Renderers.erase(std::find(m_Renderers.begin(), m_Renderers.end(), &gone));

    DestroyObjectHighLevel(&gone);
    ASSERT_EQ(1, GetRendererScene().GetRendererCount());
    EXPECT_EQ(static_cast<BaseRenderer*>(&kept), GetRendererScene().GetEntries()[0].renderer);
    EXPECT_EQ(0, kept.GetSceneHandle());
}

TEST_F(RendererTest, AMaterialInstanceBeyondTheListGrowsIt)
{
    ProbeRenderer& renderer = AddRenderer();
    Material* shared = Material::CreateMaterial(m_Lit, 0);
    // Setting slot 0 on an empty list grows it to one material.
    renderer.SetMaterial(shared->GetInstanceID(), 0);
    ASSERT_EQ(1, renderer.GetMaterialCount());

    // Slot 2 lies beyond the single entry, so the list grows to three. Slot 1 is left with ID 0,
    // no material, and the new instance goes into slot 2.
    Material* instance = renderer.GetMaterialInstance(2, 1);
    ASSERT_NE(nullptr, instance);
    ASSERT_EQ(3, renderer.GetMaterialCount());
    EXPECT_EQ(shared->GetInstanceID(), renderer.GetMaterial(0));
    EXPECT_EQ(0, renderer.GetMaterial(1));
    EXPECT_EQ(instance->GetInstanceID(), renderer.GetMaterial(2));
    // The owner marks the instance as belonging to this renderer, so asking for the slot again
    // returns it. The shared material in slot 0 has no such mark, so it is replaced by a copy.
    EXPECT_EQ(renderer.GetInstanceID(), instance->GetOwnerRenderer());

    // The slot's own material comes back unchanged; a shared one is copied.
    EXPECT_EQ(instance, renderer.GetMaterialInstance(2, 1));
    Material* copy = renderer.GetMaterialInstance(0, 1);
    EXPECT_NE(shared, copy);
    EXPECT_EQ(copy->GetInstanceID(), renderer.GetMaterial(0));
}

TEST_F(RendererTest, ThePropertySheetIsCopiedWhileAnotherHolderReadsIt)
{
    auto* renderer = ProduceObject<ProbeRenderer>();
    EXPECT_EQ(nullptr, renderer->GetPropertySheet());
    // The first request for writing creates the sheet; before that the getter returns null.
    ShaderPropertySheet& sheet = renderer->GetPropertySheetForWrite();
    sheet.SetFloat(Id("_Glossiness"), 0, 0.25f);
    // Stands in for another reader of the sheet and raises the count to 2.
    sheet.AddRef();
    // With a second holder present, the renderer gives up its reference and goes on with a copy
    // that holds the same values. The old sheet keeps only the test's reference, so the reader
    // never sees later writes.
    ShaderPropertySheet& copy = renderer->GetPropertySheetForWrite();
    EXPECT_NE(&sheet, &copy);
    EXPECT_EQ(1, sheet.GetRefCount());
    EXPECT_TRUE(copy.HasProperty(Id("_Glossiness")));
    // The renderer is now the copy's only holder, so a further request returns the same sheet.
    EXPECT_EQ(&copy, &renderer->GetPropertySheetForWrite());
    // Gives back the reference taken with AddRef, the last one on the old sheet.
    sheet.Release(kMemShader);
    renderer->ClearPropertySheet();
    EXPECT_EQ(nullptr, renderer->GetPropertySheet());
}

TEST_F(RendererTest, TheSavedFormKeepsTheFlagFieldsMaskedToTheirWidths)
{
    auto* source = ProduceObject<ProbeRenderer>();
    // Values other than the constructor's where the first test shows one: cast shadows 2 instead
    // of 1, both probe usages 3 and 2 instead of 1. A field that was not restored would stand out.
    const std::uint32_t stored = (2u << kCastShadowsShift) | (3u << kReflectionProbeUsageShift) | (2u << kLightProbeUsageShift);
    // Clears bits 6 to 16 before putting the values in. The visible bit is runtime state and is
    // set only to show that it does not reach the saved form.
    source->SetFlags((source->GetFlags() & ~0x1FFC0u) | stored | kRendererVisibleBit);
    source->SetSortingOrder(-1);
    source->SetMaterialCount(2);
    // Makes the identity list {0, 1} first and then changes slot 1, giving {0, 4}.
    source->SetSubsetIndex(1, 4);
    source->SetLightmapIndexWord(0x00020005u);

    const TransferInstructionFlags flags = kSkipComponentLinksTransferFlag;
    TypeTree tree;
    {
        // The tree is built with the same flags as the bytes, so it describes exactly the layout
        // that is written.
        TypeTreeBuildTransfer build(tree, flags);
        source->TransferTypeTree(build);
    }
    const Bytes bytes = WriteToBytes(*source, flags);
    // The mask picks only the fields set above; bits 9, 11 and 12 inside the cleared range are
    // left out of the comparison.
    const std::uint32_t storedMask = 0x1E5C0u;  // bits 6-8, 10, 13-16
    auto expectCopy = [&](ProbeRenderer& copy, const char* name) {
        EXPECT_EQ(stored, copy.GetFlags() & storedMask) << name;
        EXPECT_EQ(0u, copy.GetFlags() & kRendererVisibleBit) << name;
        EXPECT_EQ(kRendererMesh, copy.GetData().GetRendererType()) << name;
        EXPECT_EQ(-1, copy.GetSortingOrder()) << name;
        EXPECT_EQ((std::vector<std::uint32_t>{0, 4}), Subsets(copy)) << name;
        EXPECT_EQ(0x00020005u, copy.GetLightmapIndexWord()) << name;
    };
    auto* streamed = ProduceObject<ProbeRenderer>();
    // The read must end exactly at the last byte, which shows that reading and writing agree on
    // the layout.
    EXPECT_EQ(bytes.size(), ReadFromBytes<StreamReadTransfer>(bytes, *streamed, flags).position);
    expectCopy(*streamed, "stream");
    auto* safe = ProduceObject<ProbeRenderer>();
    // This reader finds the fields through the type tree rather than by a fixed order, and must
    // reach the same result.
    SafeReadBytes(tree, bytes, *safe, flags);
    expectCopy(*safe, "type tree");

    // Only the field's own bits of a stored byte count: the light-probe
    // usage is the fifth byte.
    Bytes damaged = bytes;
    // 7 is binary 111 and the field is two bits wide, so 3 remains and the extra bit is dropped.
    damaged[4] = 7;
    auto* masked = ProduceObject<ProbeRenderer>();
    ReadFromBytes<StreamReadTransfer>(damaged, *masked, flags);
    EXPECT_EQ(3u, masked->GetData().GetLightProbeUsage());
    EXPECT_EQ(3u, (masked->GetFlags() & kReflectionProbeUsageMask) >> kReflectionProbeUsageShift);

    // A file without motion vectors leaves them as constructed.
    const TypeTreeIterator motion = FindNodeByPath(tree.Root(), "m_MotionVectors");
    ASSERT_FALSE(motion.IsNull());
    // Renaming the node makes the field unknown to the reader while the bytes stay as they are.
    // The flag then keeps the value the constructor gave it.
    tree.SetName(motion, "m_Unknown");
    auto* older = ProduceObject<ProbeRenderer>();
    SafeReadBytes(tree, bytes, *older, flags);
    EXPECT_NE(0u, older->GetFlags() & kMotionVectorsBit);
}

// Animation bindings -----------------------------------------------------------------

TEST_F(RendererTest, MaterialPropertyAttributesBindByNameAndComponent)
{
    RendererMaterialAnimationBinding binding;
    struct Case
    {
        const char* attribute;
        bool accepted;
        // 8 stands for the whole property, 0 to 3 for x, y, z, w and 4 to 7 for r, g, b, a. So .b
        // is 4 + 2 = 6 and .w is 3.
        std::uint32_t topBits;  // bits 28-31
    };
    const Case cases[] = {
        {"material._Color", true, 0x8},
        {"material._Color.r", true, 0x4},
        {"material._Color.b", true, 0x6},
        {"material._Color.a", true, 0x7},
        {"material._Color.w", true, 0x3},
        {"material._Color.y", true, 0x1},
        {"material._Color.abc", false, 0},
        {"material._Color.", false, 0},
        {"material._Color.q", false, 0},
        {"materials._Color", false, 0},
    };
    for (const Case& c : cases)
    {
        GenericBinding generic;
        EXPECT_EQ(c.accepted, binding.GenerateBinding(c.attribute, false, generic)) << c.attribute;
        // The contents of a refused binding are not looked at.
        if (!c.accepted)
            continue;
        EXPECT_EQ(c.topBits, generic.attribute >> 28) << c.attribute;
        // The property is stored as a hash of its name, without the component suffix: "_Color" and
        // "_Color.r" differ only in the top bits.
        EXPECT_EQ(ShaderPropertyNameHash("_Color"), generic.attribute & kMaterialBindingIDMask) << c.attribute;
    }
    GenericBinding generic;
    // The same attribute is refused for a curve of object references, which the second argument
    // asks for.
    EXPECT_FALSE(binding.GenerateBinding("material._Color", true, generic));
}

TEST_F(RendererTest, AnimatedMaterialValuesGoToTheRenderersSheet)
{
    ProbeRenderer& renderer = AddRenderer();
    // The error shader declares no properties, so a lookup that stopped at slot 0 would find
    // nothing.
    Material* plain = Material::CreateMaterial(m_World.errorShader, 0);
    Material* lit = Material::CreateMaterial(m_Lit, 0);
    lit->SetFloat(Id("_Glossiness"), 0.75f);
    lit->SetColor(Id("_Color"), ColorRGBAf(0.25f, 0.5f, 1.0f, 1.0f));
    renderer.SetMaterialCount(2);
    renderer.SetMaterial(plain->GetInstanceID(), 0);
    renderer.SetMaterial(lit->GetInstanceID(), 1);

    RendererMaterialAnimationBinding binding;
    auto bind = [&](const char* attribute) {
        GenericBinding generic;
        EXPECT_TRUE(binding.GenerateBinding(attribute, false, generic)) << attribute;
        BoundCurve bound;
        bound.targetObject = &renderer;
        EXPECT_EQ(kBindTypeFloat, binding.BindValue(renderer, generic, bound)) << attribute;
        return bound;
    };
    // Only the second material declares them.
    const BoundCurve glossiness = bind("material._Glossiness");
    // The renderer has no value of its own yet, so the material's value is read.
    EXPECT_EQ(0.75f, binding.GetFloatValue(glossiness));
    const BoundCurve green = bind("material._Color.g");
    EXPECT_EQ(0.5f, binding.GetFloatValue(green));
    // A colour read as a float finds no float.
    EXPECT_EQ(0.0f, binding.GetFloatValue(bind("material._Color")));

    // The write goes to the renderer's property sheet. The binding then reads 0.125 from it, while
    // the material, which other renderers may share, keeps 0.5.
    binding.SetFloatValue(green, 0.125f);
    EXPECT_EQ(0.125f, binding.GetFloatValue(green));
    EXPECT_EQ(0.5f, lit->GetColor(Id("_Color")).g);
    ASSERT_NE(nullptr, renderer.GetPropertySheet());
    // The sheet now exists but has no _Glossiness, so this read still goes through to the
    // material.
    EXPECT_EQ(0.75f, binding.GetFloatValue(glossiness));
}

TEST_F(RendererTest, TheBlueEmissionComponentNotifiesGlobalIllumination)
{
    RecordingGI gi;
    SetIEnlighten(&gi);
    ProbeRenderer& renderer = AddRenderer();
    RendererMaterialAnimationBinding binding;
    auto set = [&](const char* attribute, float value) {
        GenericBinding generic;
        // ASSERT_TRUE returns from the enclosing function, here only from the lambda; the test
        // body would go on.
        ASSERT_TRUE(binding.GenerateBinding(attribute, false, generic));
        BoundCurve bound;
        bound.targetObject = &renderer;
        binding.BindValue(renderer, generic, bound);
        binding.SetFloatValue(bound, value);
    };
    // Without a realtime lightmap nothing is told.
    set("material._EmissionColor.b", 1.0f);
    EXPECT_TRUE(gi.renderers.empty());
    // Clears the upper half of the word, giving the renderer realtime lightmap index 0, while
    // 0xFFFF in the lower half still means no baked one.
    renderer.SetLightmapIndexWord(0x0000FFFFu);
    set("material._EmissionColor.r", 0.5f);
    set("material._EmissionColor.g", 0.25f);
    // Red and green are stored without a notification. Blue comes last, so a single call then
    // reports the full colour (0.5, 0.25, 0.75) instead of three partly updated ones.
    EXPECT_TRUE(gi.renderers.empty());
    set("material._EmissionColor.b", 0.75f);
    ASSERT_EQ(1u, gi.renderers.size());
    EXPECT_EQ(&renderer, gi.renderers[0]);
    EXPECT_EQ(0.5f, gi.colors[0].r);
    EXPECT_EQ(0.25f, gi.colors[0].g);
    EXPECT_EQ(0.75f, gi.colors[0].b);
    set("material._Color.b", 0.75f);
    // The blue component of another property leaves the count at 1: both the property and the
    // component have to match.
    EXPECT_EQ(1u, gi.renderers.size());
}

TEST_F(RendererTest, MaterialSlotsBeyondTheListBindButDoNothing)
{
    ProbeRenderer& renderer = AddRenderer();
    renderer.SetMaterialCount(2);
    Material* lit = Material::CreateMaterial(m_Lit, 0);
    RendererAnimationBinding binding;
    struct Case
    {
        const char* attribute;
        bool pptr;
        bool accepted;
    };
    const Case cases[] = {
        {"m_Materials.Array.data[3]", true, true},
        {"m_Materials.Array.data[1]", true, true},
        {"m_Materials.Array.data[-1]", true, false},
        {"m_Materials.Array.data[1", true, false},
        {"m_Materials.Array.data[1]", false, false},
    };
    for (const Case& c : cases)
    {
        GenericBinding generic;
        // Only the form of the text is checked here, not the renderer's list: slot 3 is accepted
        // although there are two materials. A negative index, a missing bracket or a curve that is
        // not of object references is refused.
        EXPECT_EQ(c.accepted, binding.GenerateBinding(c.attribute, c.pptr, generic)) << c.attribute;
    }
    auto bind = [&](const char* attribute) {
        GenericBinding generic;
        EXPECT_TRUE(binding.GenerateBinding(attribute, true, generic));
        BoundCurve bound;
        bound.targetObject = &renderer;
        // The custom type under which this binding is registered, the first of the three in the
        // registration test.
        EXPECT_EQ(21, binding.BindValue(renderer, generic, bound));
        return bound;
    };
    const BoundCurve outside = bind("m_Materials.Array.data[3]");
    // Slot 3 is out of range, so the write is ignored and the read gives 0. Animation must not
    // grow the list, unlike GetMaterialInstance.
    binding.SetPPtrValue(outside, lit->GetInstanceID());
    EXPECT_EQ(0, binding.GetPPtrValue(outside));
    EXPECT_EQ(2, renderer.GetMaterialCount());
    const BoundCurve inside = bind("m_Materials.Array.data[1]");
    binding.SetPPtrValue(inside, lit->GetInstanceID());
    EXPECT_EQ(lit->GetInstanceID(), binding.GetPPtrValue(inside));
}

TEST_F(RendererTest, BindingsAreRegisteredOnlyWithAnAnimationModule)
{
    RecordingAnimation animation;
    // No animation module is set yet, so the call returns without registering and has to be
    // repeated once there is one.
    RegisterRendererAnimationBindings();
    EXPECT_TRUE(animation.registrations.empty());
    SetIAnimation(&animation);
    RegisterRendererAnimationBindings();
    // Unset right after the registration, because the module is a local object. The bindings it
    // recorded stay usable.
    SetIAnimation(nullptr);
    ASSERT_EQ(3u, animation.registrations.size());
    const int customTypes[] = {21, 22, 26};
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Renderer::kClassID, animation.registrations[i].classID);
        EXPECT_EQ(customTypes[i], animation.registrations[i].customType);
    }

    // The receive-shadows switch as a generic property.
    ProbeRenderer& renderer = AddRenderer();
    // The third registration, custom type 26, handles plain renderer properties by name.
    IAnimationBinding& generic = *animation.registrations[2].binding;
    GenericBinding record;
    ASSERT_TRUE(generic.GenerateBinding("m_ReceiveShadows", false, record));
    BoundCurve bound;
    bound.targetObject = &renderer;
    EXPECT_EQ(kBindTypeBool, generic.BindValue(renderer, record, bound));
    EXPECT_EQ(1.0f, generic.GetFloatValue(bound));
    // A float becomes a switch by its distance from zero: 0.0005 is close enough to count as off,
    // while -1 is on in spite of its sign. Reading back gives exactly 0 or 1.
    generic.SetFloatValue(bound, 0.0005f);
    EXPECT_FALSE(renderer.GetReceiveShadows());
    EXPECT_EQ(0.0f, generic.GetFloatValue(bound));
    generic.SetFloatValue(bound, -1.0f);
    EXPECT_TRUE(renderer.GetReceiveShadows());
    // Comes last because the reference above still points to one of the registered bindings.
    CleanupRendererAnimationBindings();
}

TEST_F(RendererTest, TheStepBeforeAStandAloneRenderBringsInRenderersEnabledThatFrame)
{
    ProbeRenderer& renderer = AddRenderer();
    ASSERT_FALSE(renderer.IsInScene());
    // Probe and stand-alone renders run this step between two frames' drains.
    GetRenderManager().BeforeRendering();
    // The test never drains the queue itself, so BeforeRendering must have done it; without that
    // step the renderer would be missing from this render.
    EXPECT_TRUE(renderer.IsInScene());
    EXPECT_FALSE(renderer.IsQueued());
}
