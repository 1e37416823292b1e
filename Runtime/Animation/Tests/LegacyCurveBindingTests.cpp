// The legacy Animation component's binding of curves by their texts: a
// hierarchy under a root, curves collected into the identifier map as the
// component's rebind does, then bound and written.

#include "Runtime/Animation/LegacyCurveBinding.h"

#include "Runtime/Animation/BoundCurveValues.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/RotavexAnimation.h"
#include "Runtime/Animation/Tests/AnimatedProbe.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Renderers/Renderer.h"
#include "Runtime/Shaders/ShaderPropertyID.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace
{
// Builds a small hierarchy, adds curve identifiers to a map that numbers each distinct one, binds
// them against the root and checks the records that come back. A test calls Add for its curves,
// then Bind, then reads records through Slot, which turns an identifier into its number and so
// into an index of the bound array. Target type 0 marks an identifier that found no target, and
// writing through such a record returns false. Bind also yields the animated transforms and a mask
// of animated channels, which the tests check next to the records.
constexpr int kGameObjectClassID = 1;
constexpr int kTransformClassID = 4;
constexpr int kMaterialClassID = 21;

// Holds the hierarchy, the identifier map and the three outputs of a bind. The map stores pointers
// into m_Texts, so both must live equally long, and a slot number is meaningful for m_Bound only
// after Bind has run.
class LegacyBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The shader property names that material attributes resolve to.
        InitShaderPropertyNames(nullptr);
        RegisterAnimatedProbe();
        StartObjectModel(nullptr, CoreClasses::Engine, ShaderClasses::Engine);
        // Asked before the create call, because afterwards a module exists either way. TearDown
        // destroys the module only if there was none here, so one that was already present
        // outlives the test. The tree cache below follows the same rule.
        m_MadeModule = GetIAnimation() == nullptr;
        CreateRotavexAnimation();
        m_MadeTreeCache = GetLegacyTypeTreeCache() == nullptr;
        CreateLegacyTypeTreeCache();
        // Root / Arm / Hand, and Root / Leg with a renderer.
        m_Root = &CreateGameObject("Root", {"Transform"});
        // A parent has to exist before Child can attach to it, so the arm comes before the hand.
        // Paths start below the root: the hand is "Arm/Hand", and the root itself is the empty
        // path.
        m_Arm = &Child("Arm", *m_Root, {"Transform", "AnimatedProbe"});
        m_Hand = &Child("Hand", *m_Arm, {"Transform"});
        m_Leg = &Child("Leg", *m_Root, {"Transform", "MeshRenderer"});
        InitCurveIDMap(m_Map);
    }
    void TearDown() override
    {
        if (m_MadeModule)
            DestroyRotavexAnimation();
        if (m_MadeTreeCache)
            DestroyLegacyTypeTreeCache();
        StopObjectModel();
        CleanupShaderPropertyNames(nullptr);
    }

    // Creates the object and then hangs its transform under the parent's. Both component lists
    // must name "Transform", since TransformOf dereferences what it finds without a check.
    GameObject& Child(const char* name, GameObject& parent, std::initializer_list<const char*> components)
    {
        GameObject& child = CreateGameObject(name, components);
        TransformOf(child).SetParent(&TransformOf(parent), TransformParentMode::LocalPositionStays);
        return child;
    }
    static Transform& TransformOf(GameObject& gameObject) { return *gameObject.QueryComponent<Transform>(); }

    // Texts live as long as the map, as the clips' curves do.
    void Add(const char* path, int classID, const char* attribute)
    {
        // A deque keeps its existing elements in place when it grows at the end, so the c_str()
        // pointers already held by the map stay valid. A vector could move its strings, and with
        // them the characters of short ones.
        m_Texts.push_back(path);
        m_Texts.push_back(attribute);
        CurveID id;
        // After the two pushes the path is next to last and the attribute last: the first Add
        // leaves them at 0 and 1.
        id.path = m_Texts[m_Texts.size() - 2].c_str();
        id.classID = classID;
        id.attribute = m_Texts.back().c_str();
        InsertCurveID(m_Map, id);
    }
    // Finds an identifier by its texts, not by their addresses: the caller's literals match the
    // copies that Add stored. The hash has to be filled in before the lookup. Gives -1 for an
    // identifier that was never added.
    std::int32_t SlotOf(const char* path, int classID, const char* attribute) const
    {
        CurveID id;
        id.path = path;
        id.classID = classID;
        id.attribute = attribute;
        HashCurveID(id);
        const auto found = m_Map.find(id);
        return found != m_Map.end() ? found->second : -1;
    }
    // Fills the records, the transform list and the mask from the whole map, and can be called
    // again after more Adds. The size check at the end ensures that each slot number in the map
    // has a record to index.
    void Bind()
    {
        BindCurves(*GetLegacyTypeTreeCache(), m_Map, TransformOf(*m_Root), m_Bound, m_Animated, m_Mask);
        CompactBoundCurves(m_Map, m_Bound);
        ASSERT_EQ(m_Bound.size(), m_Map.size());
    }
    // The identifier must have been added and bound, because a -1 from SlotOf would turn into a
    // huge index here. The reference points into m_Bound, so fetch it again after another Bind.
    const LegacyBoundCurve& Slot(const char* path, int classID, const char* attribute) const
    {
        return m_Bound[std::size_t(SlotOf(path, classID, attribute))];
    }

    bool m_MadeModule = false;
    bool m_MadeTreeCache = false;
    GameObject* m_Root = nullptr;
    GameObject* m_Arm = nullptr;
    GameObject* m_Hand = nullptr;
    GameObject* m_Leg = nullptr;
    std::deque<std::string> m_Texts;
    CurveIDMap m_Map;
    dynamic_array<LegacyBoundCurve> m_Bound{kMemAnimation};
    dynamic_array<Transform*> m_Animated{kMemAnimation};
    // Starts with bits set so that an expected mask of 0 proves that binding wrote it.
    std::uint32_t m_Mask = 0xFFu;
};
} // namespace

TEST_F(LegacyBindingTest, IdentifiersOfTwoClipsShareTheirSlot)
{
    Add("Arm", kTransformClassID, "m_LocalPosition");
    Add("Arm", kTransformClassID, "m_LocalRotation");
    // The second clip's curve: its own texts, the same identifier.
    Add("Arm", kTransformClassID, "m_LocalPosition");
    Add("Arm", kMaterialClassID, "m_LocalPosition");
    // Four Adds give three slots, numbered in the order of first insertion. The repeated position
    // curve takes no number, while the same path and attribute under another class is an
    // identifier of its own.
    EXPECT_EQ(m_Map.size(), 3u);
    EXPECT_EQ(SlotOf("Arm", kTransformClassID, "m_LocalPosition"), 0);
    EXPECT_EQ(SlotOf("Arm", kTransformClassID, "m_LocalRotation"), 1);
    EXPECT_EQ(SlotOf("Arm", kMaterialClassID, "m_LocalPosition"), 2);

    // The hash never takes the map's two reserved keys.
    CurveID empty;
    HashCurveID(empty);
    EXPECT_EQ(empty.hash, 4u);
    CurveID one;
    one.attribute = "\x05";
    HashCurveID(one);
    EXPECT_EQ(one.hash, 2u);
}

TEST_F(LegacyBindingTest, MaterialAttributesChooseIndexPropertyAndComponent)
{
    struct Case
    {
        const char* attribute;
        std::uint32_t kind;   // 0: unbound
        const char* property; // the property's name
        std::uint32_t component;
        std::intptr_t index;
    };
    // The first case reads as material index 1, property "_Color" and channel a, which is
    // component 3. Letters z and b mean the same component 2, as the write test below shows by
    // reading .b back.
    const Case cases[] = {
        {"[1]._Color.a", 11, "_Color", 3, 1},
        {"_Color", 10, "_Color", 0, 0},
        {"_Color.r", 11, "_Color", 0, 0},
        {"_Color.z", 11, "_Color", 2, 0},
        {"_Color.gx", 11, "_Color", 1, 0},
        // "r" counts only as the last letter; no other letters count.
        {"_Color.rx", 0, nullptr, 0, 0},
        {"_Color.q", 0, nullptr, 0, 0},
        // Texture scale and offset.
        {"_MainTex.sx", 12, "_MainTex", 0, 0},
        {"_MainTex.sy", 12, "_MainTex", 1, 0},
        {"_MainTex.ox", 12, "_MainTex", 2, 0},
        {"_MainTex.oy", 12, "_MainTex", 3, 0},
        // An index without a property after it.
        {"[2]_Color", 0, nullptr, 0, 0},
    };
    for (const Case& c : cases)
        Add("Leg", kMaterialClassID, c.attribute);
    // No renderer on the arm.
    Add("Arm", kMaterialClassID, "_Color");
    Bind();

    Renderer* renderer = m_Leg->QueryComponent<Renderer>();
    for (const Case& c : cases)
    {
        const LegacyBoundCurve& record = Slot("Leg", kMaterialClassID, c.attribute);
        if (c.kind == 0)
        {
            // Unbound cases stop here, as they have no property name to look up.
            EXPECT_EQ(record.bound.targetType, 0u) << c.attribute;
            continue;
        }
        const std::uint32_t id = std::uint32_t(ShaderPropertyID::Lookup(c.property));
        // The kind takes the low four bits, the property's id starts at bit 4 and the component at
        // bit 28, so the id has to stay below 2^24. For "_Color.a" with an id of 5 this is 11 |
        // 0x50 | 0x30000000 = 0x3000005B.
        EXPECT_EQ(record.bound.targetType, c.kind | (id << 4) | (c.component << 28)) << c.attribute;
        // For material curves the pointer field carries the material index as a number, not an
        // address.
        EXPECT_EQ(reinterpret_cast<std::intptr_t>(record.bound.targetPtr), c.index) << c.attribute;
        EXPECT_EQ(record.bound.targetObject, renderer) << c.attribute;
        EXPECT_EQ(record.targetInstanceID, renderer->GetInstanceID()) << c.attribute;
    }
    EXPECT_EQ(Slot("Arm", kMaterialClassID, "_Color").bound.targetType, 0u);

    // Writes reach the renderer's own copy of its material; an index beyond
    // its materials, or an empty slot, writes nothing.
    EXPECT_FALSE(SetLegacyFloatValue(Slot("Leg", kMaterialClassID, "_Color.z"), 0.5f));
    Material* shared = Material::CreateMaterial(nullptr, 0);
    ASSERT_NE(shared, nullptr);
    renderer->SetMaterial(shared->GetInstanceID(), 0);
    const std::int32_t color = ShaderPropertyID::Lookup("_Color");
    const std::int32_t texture = ShaderPropertyID::Lookup("_MainTex");
    // Starting from zero, a blue of 0.5 can come only from the curve, and a blue still at 0 shows
    // that the shared material was left alone.
    shared->SetColor(color, ColorRGBAf(0.f, 0.f, 0.f, 0.f));
    EXPECT_TRUE(SetLegacyFloatValue(Slot("Leg", kMaterialClassID, "_Color.z"), 0.5f));
    EXPECT_TRUE(SetLegacyFloatValue(Slot("Leg", kMaterialClassID, "_MainTex.oy"), 0.25f));
    EXPECT_TRUE(SetLegacyFloatValue(Slot("Leg", kMaterialClassID, "_Color"), 2.0f));
    // Read after the writes, since they are what replaces the shared material in the renderer's
    // slot.
    Material* own = ObjectCast<Material>(DereferenceInstanceID(renderer->GetMaterial(0)));
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->GetColor(color).b, 0.5f);
    // "oy" is component 3, which is w of the scale and offset vector.
    EXPECT_EQ(own->GetTextureScaleAndOffset(texture).w, 0.25f);
    // The curve without a channel writes a float under the same property id. The colour keeps its
    // 0.5 in blue although 2.0 was written last.
    EXPECT_EQ(own->GetFloat(color), 2.0f);
    EXPECT_EQ(shared->GetColor(color).b, 0.0f);
    EXPECT_FALSE(SetLegacyFloatValue(Slot("Leg", kMaterialClassID, "[1]._Color.a"), 0.5f));
    EXPECT_FALSE(SetLegacyFloatValue(Slot("Leg", kMaterialClassID, "_Color.q"), 0.5f));
    // Material curves move no transform, so they add neither a channel bit nor a list entry.
    EXPECT_EQ(m_Mask, 0u);
    EXPECT_TRUE(m_Animated.empty());
}

TEST_F(LegacyBindingTest, TransformsGameObjectsAndComponentsBindUnderTheRoot)
{
    Add("Arm", kTransformClassID, "m_LocalPosition");
    Add("Arm/Missing", kTransformClassID, "m_LocalScale");
    Add("Arm/Hand", kGameObjectClassID, "m_IsActive");
    Add("Arm", AnimatedProbe::kClassID, "m_Weight");
    Add("Arm", AnimatedProbe::kClassID, "m_Count");
    // Fields found through the class's type tree.
    Add("Arm", kTransformClassID, "m_LocalPosition.y");
    Add("Arm", kGameObjectClassID, "m_Layer");
    Bind();

    const LegacyBoundCurve& position = Slot("Arm", kTransformClassID, "m_LocalPosition");
    EXPECT_EQ(position.bound.targetType, 1u);
    EXPECT_EQ(position.bound.targetObject, &TransformOf(*m_Arm));
    EXPECT_EQ(position.targetInstanceID, TransformOf(*m_Arm).GetInstanceID());
    EXPECT_EQ(Slot("Arm/Missing", kTransformClassID, "m_LocalScale").bound.targetType, 0u);
    EXPECT_EQ(Slot("Arm/Hand", kGameObjectClassID, "m_IsActive").bound.targetType, 7u);
    // A single axis binds as type 5, the same type as the probe's float below, while the whole
    // vector has a type of its own.
    EXPECT_EQ(Slot("Arm", kTransformClassID, "m_LocalPosition.y").bound.targetType, 5u);
    EXPECT_EQ(Slot("Arm", kGameObjectClassID, "m_Layer").bound.targetType, 0u);
    EXPECT_EQ(Slot("Arm", AnimatedProbe::kClassID, "m_Count").bound.targetType, 0u);

    // Other classes go through the binding registry, and write.
    AnimatedProbe& probe = *m_Arm->QueryComponent<AnimatedProbe>();
    const LegacyBoundCurve& weight = Slot("Arm", AnimatedProbe::kClassID, "m_Weight");
    EXPECT_EQ(weight.bound.targetType, 5u);
    // The record points straight at the member, so the write below shows up in the probe at once.
    EXPECT_EQ(weight.bound.targetPtr, &probe.m_Weight);
    EXPECT_TRUE(SetLegacyFloatValue(weight, 0.75f));
    EXPECT_EQ(probe.m_Weight, 0.75f);
    EXPECT_FALSE(SetLegacyFloatValue(Slot("Arm/Missing", kTransformClassID, "m_LocalScale"), 1.0f));

    // Only the arm's position is animated: bit 0, and the arm alone, not the
    // hand below it.
    EXPECT_EQ(m_Mask, kLegacyChannelPosition);
    ASSERT_EQ(m_Animated.size(), 1u);
    EXPECT_EQ(m_Animated[0], &TransformOf(*m_Arm));

    // Rebinding with the root's rotation lists the root alone.
    Add("", kTransformClassID, "m_LocalEuler");
    Bind();
    // The arm's position still counts in the mask although the arm has left the list: the root
    // above it now stands for it. An Euler curve sets the same bit as a rotation.
    EXPECT_EQ(m_Mask, kLegacyChannelPosition | kLegacyChannelRotation);
    ASSERT_EQ(m_Animated.size(), 1u);
    EXPECT_EQ(m_Animated[0], &TransformOf(*m_Root));
    EXPECT_EQ(Slot("", kTransformClassID, "m_LocalEuler").bound.targetType, 4u);
}
