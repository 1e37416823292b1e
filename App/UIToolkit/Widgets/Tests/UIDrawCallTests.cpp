// Draw calls over the stand-in engine: what reaches the mesh on an upload
// (shared index arrays, storage handed over or compacted, refusals), the
// pool, the shader variant chosen for the panel's clipping, and the clip
// regions pushed into the material before drawing.

#include "App/UIToolkit/Widgets/Tests/FakeEngine.h"
#include "App/UIToolkit/Widgets/ToolkitShaderNames.h"
#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Logging/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    // Held as std::string so that variant names can be put together with +, as in kHidden + kBase
    // + " 1".
    const std::string kBase = ToolkitNames::kDefaultShader;
    const std::string kHidden = ToolkitNames::kHiddenPrefix;

    // The draw call lists, the index cache and the engine's records are static, so they would
    // carry over from one test to the next. Both are reset before and after a test; lookups and
    // list sizes can then be checked as absolute numbers.
    class UIDrawCallTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            UIDrawCall::ResetStatics();
            FakeEngine::Reset();
        }
        void TearDown() override
        {
            UIDrawCall::ResetStatics();
            FakeEngine::Reset();
        }

        // Links the parent through SetParentPanel alone: the panel objects are not nested in the
        // scene, so moving one panel's object leaves its children's positions as they were.
        // Without a parent the panel starts a clip chain of its own.
        static Ref<UIPanel> MakePanel(UIDrawCall::Clipping clipping, Ref<UIPanel> parent = nullptr)
        {
            Ref<GameObject> go = GameObject::New(Scripting::NewString("Panel"));
            Ref<UIPanel> panel = go->AddComponent<UIPanel>();
            panel->set_clipping(std::int32_t(clipping));
            panel->SetParentPanel(parent);
            return panel;
        }

        // Registers a shader under this name. The tests steer the variant search by what they
        // register: a name left out here is one that the draw call's lookup fails to find.
        static Ref<Shader> AddShader(const std::string& name)
        {
            return Ref<Shader>(static_cast<Shader*>(FakeEngine::AddShader(name)));
        }

        // quads four-vertex quads into the draw call's lists.
        static void Fill(const Ref<UIDrawCall>& dc, std::int32_t vertices)
        {
            // The count is in vertices, so Fill(dc, 8) gives two quads. The three lists grow in
            // step because an upload refuses lists of unequal length, and the entries are appended
            // to whatever the lists still hold.
            for (std::int32_t i = 0; i < vertices; ++i)
            {
                dc->verts->Add(Vector3(float(i), 0.0f, 0.0f));
                dc->uvs->Add(Vector2(0.0f, 0.0f));
                dc->cols->Add(Color32{255, 255, 255, 255});
            }
        }

        // Used here once an upload has been made, when mMesh is set. It returns the live record,
        // so a count that must be compared across an upload has to be copied out first, as the
        // tests do with clears.
        static FakeEngine::Record& MeshOf(const Ref<UIDrawCall>& dc) { return FakeEngine::Get(dc->mMesh.Get()); }

        // Reads a vector property from the draw call's own material, with r, g, b, a standing for
        // x, y, z, w. A property that was not set comes back as -9 in all four parts, which no
        // test expects, so a skipped push fails the comparison instead of passing as zero.
        static Color Vector(const Ref<UIDrawCall>& dc, const char* property)
        {
            const auto& vectors = FakeEngine::Get(dc->get_dynamicMaterial().Get()).vectors;
            const auto it = vectors.find(FakeEngine::PropertyId(property));
            return it == vectors.end() ? Color{-9.0f, -9.0f, -9.0f, -9.0f} : it->second;
        }
    };

    // Copies the contents out, for comparing by value. The raw triangles pointers are compared
    // where the question is whether two meshes hold the same array.
    std::vector<std::int32_t> Indices(System::Array* array)
    {
        const Scripting::ArrayRef<std::int32_t> indices(array);
        return std::vector<std::int32_t>(indices.Data(), indices.Data() + indices.Length());
    }
}

TEST_F(UIDrawCallTest, EightVerticesMakeTwoQuadsSharedByDrawCallsOfThatSize)
{
    AddShader(kBase);
    Ref<UIPanel> panel = MakePanel(UIDrawCall::Clipping::None);
    Ref<UIDrawCall> first = UIDrawCall::Create(panel, nullptr, nullptr, nullptr);
    Ref<UIDrawCall> second = UIDrawCall::Create(panel, nullptr, nullptr, nullptr);
    Fill(first, 8);
    first->UpdateGeometry(2);
    Fill(second, 8);
    second->UpdateGeometry(2);

    // Two triangles per quad over corners 0, 1, 2 and 2, 3, 0, with the second quad shifted by 4.
    // Eight vertices are 8 / 4 = 2 quads, so 2 * 6 = 12 indices and 12 / 3 = 4 triangles.
    EXPECT_EQ(Indices(MeshOf(first).triangles), (std::vector<std::int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    // A pointer comparison: the second upload of eight vertices must find the array made by the
    // first, not build an equal one.
    EXPECT_EQ(MeshOf(first).triangles, MeshOf(second).triangles);
    EXPECT_EQ(first->get_triangles(), 4);
    // The count passed to UpdateGeometry is recorded as given; it does not depend on the number of
    // quads.
    EXPECT_EQ(first->widgetCount, 2);
    EXPECT_TRUE(MeshOf(first).dynamic);
    EXPECT_EQ(MeshOf(first).hideFlags, 52);
    EXPECT_EQ(MeshOf(first).name, ToolkitNames::kUnnamedMeshName);
    EXPECT_EQ(first->verts->size, 0) << "the lists are emptied, their storage kept";
    EXPECT_EQ(first->verts->Capacity(), 32);
    EXPECT_EQ(UIDrawCall::Count(panel), 2);

    // The cache keeps at most 11 arrays: the first one made is then gone.
    for (std::int32_t quads = 3; quads < 14; ++quads)
        UIDrawCall::BuildIndexBuffer(quads * 4, quads * 6);
    // The loop asks for 3 to 13 quads, eleven new sizes. With the two-quad array from the uploads
    // that makes twelve, one more than the cache holds.
    EXPECT_EQ(UIDrawCall::mCache->Count(), 11);
    // Asking for eight vertices again must build a new array. The mesh still points at the evicted
    // one, so eviction does not disturb a mesh that was already uploaded.
    EXPECT_NE(UIDrawCall::BuildIndexBuffer(8, 12).Get(), MeshOf(first).triangles);
}

TEST_F(UIDrawCallTest, StableStorageReachesTheMeshUncopiedAndOversizedStorageIsCompacted)
{
    AddShader(kBase);
    Ref<UIPanel> panel = MakePanel(UIDrawCall::Clipping::None);
    Ref<UIDrawCall> dc = UIDrawCall::Create(panel, nullptr, nullptr, nullptr);

    // 16 of 32 slots in use: the storage itself, tail and all.
    Fill(dc, 16);
    dc->UpdateGeometry(1);
    // Channel 0 holds the positions and channel 3 the uvs. Equal pointers show that the list's
    // storage was handed over without a copy, which half-full storage still allows.
    EXPECT_EQ(MeshOf(dc).channels[0], dc->verts->buffer.Get());
    EXPECT_EQ(MeshOf(dc).channels[3], dc->uvs->buffer.Get());
    // The mesh counts the whole storage, 32 vertices, but the indices cover 16 / 4 * 6 = 24
    // entries. The unused tail is therefore uploaded without being drawn.
    EXPECT_EQ(MeshOf(dc).vertexCount, 32);
    EXPECT_EQ(Indices(MeshOf(dc).triangles).size(), 24u);

    // 40 vertices grow the storage to 64; then 8 use less than half of it.
    Fill(dc, 40);
    dc->UpdateGeometry(1);
    Fill(dc, 8);
    // Read after the 40-vertex upload, so the comparison below counts just the last one. The mesh
    // shrinks there from 64 vertices to 8 while its old indices still reach up to 39, hence the
    // clear before the new data goes in.
    const std::int32_t clears = MeshOf(dc).clears;
    dc->UpdateGeometry(1);
    // 8 of 64 slots is under half, so the mesh gets an array of exactly 8 entries and the list
    // keeps its larger storage for the next fill.
    EXPECT_NE(MeshOf(dc).channels[0], dc->verts->buffer.Get());
    EXPECT_EQ(MeshOf(dc).vertexCount, 8);
    EXPECT_EQ(MeshOf(dc).clears, clears + 1);
    EXPECT_EQ(Indices(MeshOf(dc).triangles).size(), 12u);
}

TEST_F(UIDrawCallTest, MalformedAndOversizedUploadsAreRefused)
{
    AddShader(kBase);
    Ref<UIPanel> panel = MakePanel(UIDrawCall::Clipping::None);
    Ref<UIDrawCall> dc = UIDrawCall::Create(panel, nullptr, nullptr, nullptr);
    Fill(dc, 8);
    // A valid upload first, so that there is a mesh whose clears can be counted and four triangles
    // that the refusals below must remove.
    dc->UpdateGeometry(1);

    // The two counts fail for different reasons. 64999 is 16249 quads with three vertices left
    // over; 65000 is 16250 whole quads, so its size alone can refuse it.
    for (const std::int32_t count : {64999, 65000})
    {
        Fill(dc, count);
        // The clear count and the log capture are taken anew for each count, so a refusal is
        // judged by its own clear and its own single message.
        const std::int32_t clears = MeshOf(dc).clears;
        ScopedLogCapture capture;
        dc->UpdateGeometry(1);
        EXPECT_EQ(MeshOf(dc).clears, clears + 1) << count;
        // A refused upload must empty the lists too. Otherwise the next Fill would append to the
        // leftovers and the second pass would report 129999 vertices instead of 65000.
        EXPECT_EQ(dc->verts->size, 0) << count;
        EXPECT_EQ(dc->uvs->size, 0) << count;
        EXPECT_EQ(dc->cols->size, 0) << count;
        const auto messages = capture.GetMessages();
        // An ASSERT, because the next line indexes messages[0].
        ASSERT_EQ(messages.size(), 1u) << count;
        EXPECT_NE(messages[0].find(std::to_string(count)), std::string::npos) << messages[0];
    }
    EXPECT_EQ(dc->get_triangles(), 0);

    // Lists of unequal length are refused as well.
    Fill(dc, 8);
    // Leaves 7 uvs against 8 positions and 8 colours. The vertex count itself is valid, so the
    // mismatch is the one reason left for a refusal.
    dc->uvs->Pop();
    ScopedLogCapture capture;
    dc->UpdateGeometry(1);
    EXPECT_EQ(capture.GetMessages().size(), 1u);
}

TEST_F(UIDrawCallTest, APooledDrawCallReturnsWithItsMesh)
{
    AddShader(kBase);
    Ref<UIPanel> panel = MakePanel(UIDrawCall::Clipping::None);
    Ref<UIDrawCall> dc = UIDrawCall::Create(panel, nullptr, nullptr, nullptr);
    EXPECT_TRUE(FakeEngine::Get(dc->get_gameObject().Get()).keptOnLoad);
    Fill(dc, 8);
    dc->UpdateGeometry(1);
    const Ref<Mesh> mesh = dc->mMesh;
    // The material has to exist here, or finding it null after Destroy would prove nothing.
    ASSERT_TRUE(Object::op_Implicit(Ref<Object>(dc->get_dynamicMaterial().Get())));

    // While playing, Destroy parks the draw call: it moves from the active to the inactive list
    // and its object is switched off but stays alive. It lets go of its material and manager and
    // keeps its mesh.
    UIDrawCall::Destroy(dc);
    EXPECT_EQ(UIDrawCall::get_activeList()->size, 0);
    EXPECT_EQ(UIDrawCall::get_inactiveList()->size, 1);
    EXPECT_FALSE(FakeEngine::Get(dc->get_gameObject().Get()).active);
    EXPECT_TRUE(dc->get_dynamicMaterial() == nullptr) << "dropped when deactivated";
    EXPECT_TRUE(dc->manager == nullptr);

    // Create takes the parked draw call back before making a new one. The identical pointers show
    // that object and mesh are reused, and the manager is set afresh to the panel passed in.
    Ref<UIDrawCall> again = UIDrawCall::Create(Scripting::NewString("Reused"), panel, nullptr, nullptr, nullptr);
    EXPECT_EQ(again.Get(), dc.Get());
    EXPECT_EQ(again->mMesh.Get(), mesh.Get());
    EXPECT_TRUE(FakeEngine::Get(again->get_gameObject().Get()).active);
    EXPECT_EQ(UIDrawCall::get_inactiveList()->size, 0);
    EXPECT_EQ(again->manager.Get(), panel.Get());

    // Not playing: no pooling, the object goes.
    FakeEngine::GetWorld().playing = false;
    UIDrawCall::Destroy(again);
    EXPECT_EQ(UIDrawCall::get_inactiveList()->size, 0);
    // The Ref is still non-null; op_Implicit asks whether the engine object behind it is alive.
    // Together with the empty inactive list this shows a real destruction and not a return to the
    // pool.
    EXPECT_FALSE(Object::op_Implicit(Ref<Object>(again.Get())));
}

TEST_F(UIDrawCallTest, AVariantNameComesBackToItsBaseBeforeTheLookup)
{
    AddShader(kBase);
    const Ref<Shader> one = AddShader(kHidden + kBase + " 1");
    Ref<UIPanel> panel = MakePanel(UIDrawCall::Clipping::SoftClip);
    // Starts from the variant for two regions while the panel clips with one. The name must first
    // lose its prefix and its " 2"; otherwise the search would ask for a name ending in " 2 1".
    Ref<UIDrawCall> dc = UIDrawCall::Create(panel, nullptr, nullptr, AddShader(kHidden + kBase + " 2"));
    // Create stores its panel in manager. The clipping that picks the variant is read through this
    // separate field, so the test sets it by hand before UpdateMaterials.
    dc->panel = panel;
    // Drops the lookups made so far, so that entry 0 below is the first one made by
    // UpdateMaterials.
    FakeEngine::GetWorld().shaderLookups.clear();
    dc->UpdateMaterials();
    ASSERT_FALSE(FakeEngine::GetWorld().shaderLookups.empty());
    EXPECT_EQ(FakeEngine::GetWorld().shaderLookups[0], kHidden + kBase + " 1");
    EXPECT_EQ(dc->get_shader().Get(), one.Get());
    EXPECT_EQ(FakeEngine::Get(dc->get_dynamicMaterial().Get()).shader, FakeEngine::IndexOf(one.Get()));
    EXPECT_TRUE(dc->get_isClipped());

    struct Case
    {
        const char* name;
        const char* base;
    };
    // The prefix, a region number and the clip suffixes are cut off, and "Loom/Text (Packed)" is
    // renamed. The last two stay whole: 0 is not a region number, and cutting " 2" would leave an
    // empty name.
    for (const Case c : {Case{"Hidden/Loom/Text Packed 3", "Loom/Text Packed"},
                         Case{"Loom/Text (Packed)", "Loom/Text Packed"},
                         Case{"Loom/Transparent Colored (SoftClip)", "Loom/Transparent Colored"},
                         Case{"Hidden/Loom/Premultiplied Colored (TextureClip)", "Loom/Premultiplied Colored"},
                         Case{"A 0", "A 0"}, Case{" 2", " 2"}})
        EXPECT_EQ(Scripting::ToUTF8(UIDrawCall::NormalizeShaderName(Scripting::NewString(c.name))), c.base);
}

TEST_F(UIDrawCallTest, AMissingVariantTakesTheDefaultShader)
{
    const Ref<Shader> fallback = AddShader(kBase);
    Ref<UIPanel> outer = MakePanel(UIDrawCall::Clipping::SoftClip);
    Ref<UIPanel> panel = MakePanel(UIDrawCall::Clipping::SoftClip, outer);
    Ref<UIDrawCall> dc = UIDrawCall::Create(panel, nullptr, nullptr, AddShader("Loom/Custom"));
    dc->panel = panel;
    dc->UpdateMaterials();
    // Two nested soft clips give a region count of 2. The search tries the hidden name, then the
    // same name without the prefix, then the default shader. "Loom/Custom" itself is registered,
    // yet it is not tried, since it is not a clipping variant.
    const std::vector<std::string> expected{kHidden + "Loom/Custom 2", "Loom/Custom 2", kBase};
    EXPECT_EQ(FakeEngine::GetWorld().shaderLookups, expected);
    EXPECT_EQ(dc->get_shader().Get(), fallback.Get());

    // A texture-mask panel looks for its own variant.
    Ref<UIPanel> masked = MakePanel(UIDrawCall::Clipping::TextureMask);
    // With neither material nor shader given, the name search starts from the default shader.
    Ref<UIDrawCall> maskDc = UIDrawCall::Create(masked, nullptr, nullptr, nullptr);
    maskDc->panel = masked;
    FakeEngine::GetWorld().shaderLookups.clear();
    maskDc->UpdateMaterials();
    EXPECT_EQ(FakeEngine::GetWorld().shaderLookups[0], kHidden + kBase + ToolkitNames::kTextureClipSuffix);
}

TEST_F(UIDrawCallTest, ABaseMaterialIsCopiedWithItsKeywords)
{
    const Ref<Shader> base = AddShader(kBase);
    Ref<Material> material = Material::New(base);
    material->set_name(Scripting::NewString("Atlas"));
    material->EnableKeyword(Scripting::NewString("SOFT"));
    Ref<UIPanel> panel = MakePanel(UIDrawCall::Clipping::None);
    // The shader argument is null, so the shader has to come from the base material.
    Ref<UIDrawCall> dc = UIDrawCall::Create(panel, material, nullptr, nullptr);
    Fill(dc, 4);
    dc->UpdateGeometry(1);
    const FakeEngine::Record& made = FakeEngine::Get(dc->get_dynamicMaterial().Get());
    EXPECT_EQ(made.name, std::string(ToolkitNames::kObjectNamePrefix) + "Atlas");
    EXPECT_EQ(made.hideFlags, 60);
    EXPECT_EQ(made.keywords, (std::vector<std::string>{"SOFT"}));
    EXPECT_EQ(made.renderQueue, 3000);
    // The mesh takes the same name as the material copy. Without a base material it gets
    // kUnnamedMeshName, as the first test shows.
    EXPECT_EQ(MeshOf(dc).name, std::string(ToolkitNames::kObjectNamePrefix) + "Atlas");
    const FakeEngine::Record& renderer = FakeEngine::Get(dc->mRenderer.Get());
    // The renderer holds one material, the copy. Changes the draw call makes for clipping thus
    // stay out of the shared base material.
    EXPECT_EQ(renderer.materials, (std::vector<std::size_t>{FakeEngine::IndexOf(dc->get_dynamicMaterial().Get())}));
}

TEST_F(UIDrawCallTest, NestedSoftClipPanelsFillRegionsInOrderAndAFifthIsIgnored)
{
    AddShader(kBase);
    for (int count = 1; count <= 4; ++count)
        AddShader(kHidden + kBase + " " + std::to_string(count));
    // Five nested clipping panels; the draw call belongs to the innermost.
    Ref<UIPanel> chain[5];
    // Runs from the outermost panel, 4, down to the innermost, 0, because a panel needs its parent
    // to exist. The x offset i and the width 100 + i differ per panel, so a value found in a
    // region tells which panel filled it.
    for (int i = 4; i >= 0; --i)
    {
        chain[i] = MakePanel(UIDrawCall::Clipping::SoftClip, i < 4 ? chain[i + 1] : nullptr);
        chain[i]->drawCallClipRange = Vector4(float(i), 0.0f, 100.0f + float(i), 50.0f);
        chain[i]->set_clipSoftness(Vector2(i == 0 ? 0.0f : 10.0f, 5.0f));
    }
    // Only panel 1 is moved. Seen from it, the draw call's own panel lies at (-3, -4), and that
    // offset must show up in region 1 alone.
    FakeEngine::Get(chain[1]->get_gameObject().Get()).position = Vector3(3.0f, 4.0f, 0.0f);
    Ref<UIDrawCall> dc = UIDrawCall::Create(chain[0], nullptr, nullptr, nullptr);
    dc->panel = chain[0];
    dc->OnWillRenderObject();
    // The count covers all five panels; the limit of four applies when regions are pushed into the
    // material.
    EXPECT_EQ(chain[0]->get_clipCount(), 5);

    // Region 0: the draw call's own panel; soft edge 0 keeps sharpness 1000.
    const Color args0 = Vector(dc, "_ClipArgs0");
    EXPECT_EQ(args0.r, 1000.0f);
    // Sharpness is the size of the region over its softness: 50 high with a soft edge of 5 gives
    // 10.
    EXPECT_EQ(args0.g, 50.0f / 5.0f);
    EXPECT_EQ(args0.b, 0.0f);
    EXPECT_EQ(args0.a, 1.0f);
    const Color range0 = Vector(dc, "_ClipRange0");
    // A range is stored as minus the centre over the size, followed by one over the size. For
    // panel 0 that is -0 / 100 and 1 / 100.
    EXPECT_EQ(range0.r, -0.0f / 100.0f);
    EXPECT_EQ(range0.b, 1.0f / 100.0f);

    // Region 1: the nearest clipping ancestor, moved into its space.
    const Color range1 = Vector(dc, "_ClipRange1");
    // Panel 1 has centre x 1 and width 101. Relative to the offset of -3 the centre is at 4,
    // giving -4 / 101; the y part is likewise -4 / 50.
    EXPECT_EQ(range1.r, -(1.0f - -3.0f) / 101.0f);
    EXPECT_EQ(range1.g, -(0.0f - -4.0f) / 50.0f);
    EXPECT_EQ(Vector(dc, "_ClipArgs1").r, 101.0f / 10.0f);
    EXPECT_EQ(Vector(dc, "_ClipRange2").b, 1.0f / 102.0f);
    EXPECT_EQ(Vector(dc, "_ClipRange3").b, 1.0f / 103.0f);
    // The fifth has no slot.
    EXPECT_EQ(FakeEngine::Get(dc->get_dynamicMaterial().Get()).vectors.size(), 8u);
}

TEST_F(UIDrawCallTest, TheOlderSingleRegionShaderTakesTheClipAsTextureTransform)
{
    AddShader(kBase);
    // No numbered variant of "Loom/Old" is registered, so the search ends at the name with the
    // soft-clip suffix.
    const Ref<Shader> legacy = AddShader("Loom/Old" + std::string(ToolkitNames::kSoftClipSuffix));
    Ref<UIPanel> panel = MakePanel(UIDrawCall::Clipping::SoftClip);
    panel->drawCallClipRange = Vector4(10.0f, 20.0f, 100.0f, 50.0f);
    panel->set_clipSoftness(Vector2(4.0f, 0.0f));
    Ref<UIDrawCall> dc = UIDrawCall::Create(panel, nullptr, nullptr, AddShader("Loom/Old"));
    dc->panel = panel;
    dc->OnWillRenderObject();
    EXPECT_EQ(dc->get_shader().Get(), legacy.Get());
    const FakeEngine::Record& material = FakeEngine::Get(dc->get_dynamicMaterial().Get());
    // This shader reads the region from the main texture's offset and scale: centre 10 over width
    // 100 gives an offset of -0.1, and one over height 50 a scale of 0.02.
    EXPECT_EQ(material.textureOffsets.at(Material::kMainTextureName).x, -10.0f / 100.0f);
    EXPECT_EQ(material.textureScales.at(Material::kMainTextureName).y, 1.0f / 50.0f);
    const Color sharpness = Vector(dc, ToolkitNames::kLegacySharpnessProperty);
    // Width 100 over softness 4 is 25. A softness of 0 in y would divide by zero, so the sharpness
    // there is the fixed 1000.
    EXPECT_EQ(sharpness.r, 25.0f);
    EXPECT_EQ(sharpness.g, 1000.0f);
}

// Uses no fixture, since it reads the shader sources from disk. A shader renamed there without the
// constants in ToolkitNames, or the other way round, fails here.
TEST(ToolkitShaderNamesTest, TheShippedShadersCarryTheNamesTheDrawCallsLookFor)
{
    std::vector<std::string> shipped;
    for (const auto& entry : std::filesystem::directory_iterator(ORVAN_SHADER_SOURCES))
    {
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
        {
            // The declaration must begin in the first column; an indented or commented one is
            // passed over.
            if (line.starts_with("Shader \""))
            {
                // The text before the name is 8 characters long, so the name starts at index 8 and
                // its length is the position of the closing quote minus 8. In Shader "A/B" the
                // quote is at 11, which leaves 3 characters.
                shipped.push_back(line.substr(8, line.find('"', 8) - 8));
                break;
            }
        }
    }
    std::vector<std::string> wanted{kBase, kHidden + kBase + ToolkitNames::kTextureClipSuffix,
                                    ToolkitNames::kRenamedShaderTarget, ToolkitNames::kPremultipliedShader};
    for (int count = 1; count <= UIDrawCall::kClipRegions; ++count)
        wanted.push_back(kHidden + kBase + " " + std::to_string(count));
    // EXPECT rather than ASSERT, so that one run reports every missing name.
    for (const std::string& name : wanted)
        EXPECT_NE(std::find(shipped.begin(), shipped.end(), name), shipped.end()) << name;
}
