/*
 * Exercises both halves of the curve binding cache: turning a path, class and attribute name into
 * a hashed record, and resolving such a record against a live component. Two stub bindings stand
 * at the registration end, one claiming names and one accepting targets, and both expose state
 * that the tests read or change. The registration tests use a cache of their own or the module's,
 * while the resolution fixture pairs a private cache with a small Root and Arm hierarchy. Tests
 * that create the global module note first whether it was already running and leave it in that
 * state.
 */
#include "Runtime/Animation/GenericAnimationBindingCache.h"

#include "Runtime/Animation/BoundCurveValues.h"
#include "Runtime/Animation/RotavexAnimation.h"
#include "Runtime/Animation/Tests/AnimatedProbe.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Player/PlayerLoop.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Claims one attribute name and rewrites the record's attribute to its own
// number.
class ClaimingBinding final : public IAnimationBinding
{
public:
    ClaimingBinding(const char* name, std::uint32_t number) : m_Name(name), m_Number(number) {}
    float GetFloatValue(const BoundCurve&) const override { return 0.f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    // Counts the question before comparing names, so a test can tell a binding that declined from
    // one that was never asked. A mismatch leaves the record untouched. A match replaces the name
    // hash with the number but does not set customType, which the cache fills in from the
    // registration.
    bool GenerateBinding(const std::string& attribute, bool, GenericBinding& binding) const override
    {
        ++asked;
        if (attribute != m_Name)
            return false;
        binding.attribute = m_Number;
        return true;
    }
    int BindValue(Object&, const GenericBinding&, BoundCurve&) const override { return -1; }
    // Mutable because the interface's methods are const and GenerateBinding still has to count.
    mutable int asked = 0;

private:
    std::string m_Name;
    std::uint32_t m_Number;
};

constexpr int kGameObjectClassID = 1;
constexpr int kComponentClassID = 2;
constexpr int kTransformClassID = 4;
constexpr int kAnimatorClassID = 95;

std::uint32_t Crc(const char* text)
{
    return ComputeCRC32(text, std::strlen(text));
}

// Binds every record through BindValue to a fixed code and remembers the
// component it was given.
class TargetBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string&, bool, GenericBinding&) const override { return false; }
    // Stores the target before returning the code, so the pointer is written even when code is -1.
    // It sets neither targetType nor customBinding; values found there after a bind come from the
    // cache.
    int BindValue(Object& target, const GenericBinding&, BoundCurve& bound) const override
    {
        bound.targetPtr = &target;
        return code;
    }
    // Public so that a test can switch the same registered binding from accepting to refusing with
    // -1.
    int code = kBindTypeFloat;
};

// Gives each test a fresh object model, cache and two game objects that both carry the probe
// component, so a bind to the wrong object shows up as a wrong address rather than as a failure to
// bind.
class ResolutionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The game objects below name the probe by its class name, so the class has to be
        // registered before they are created.
        RegisterAnimatedProbe();
        StartObjectModel();
        m_Root = &CreateGameObject("Root", {"Transform", "AnimatedProbe"});
        m_Child = &CreateGameObject("Arm", {"Transform", "AnimatedProbe"});
        m_Child->QueryComponent<Transform>()->SetParent(m_Root->QueryComponent<Transform>(),
                                                        TransformParentMode::LocalPositionStays);
    }
    void TearDown() override { StopObjectModel(); }

    static AnimatedProbe& ProbeOf(GameObject& gameObject) { return *gameObject.QueryComponent<AnimatedProbe>(); }
    static Transform& TransformOf(GameObject& gameObject) { return *gameObject.QueryComponent<Transform>(); }

    // Builds the record through the cache under test, so names are hashed by the same code that
    // later resolves them and bindings already registered in m_Cache get their chance to claim the
    // attribute. The script is fixed at 0.
    GenericBinding Record(const char* path, int classID, const char* attribute, bool pptr = false)
    {
        GenericBinding record;
        m_Cache.CreateGenericBinding(path, classID, 0, attribute, pptr, record);
        return record;
    }
    int Bind(const GenericBinding& record, GameObject& target, BoundCurve& bound)
    {
        // Clears what an earlier bind left, since tests reuse one BoundCurve and a refused bind is
        // expected to show default values.
        bound = BoundCurve{};
        // Picks the entry point by the record's own flag. The target's transform is passed
        // directly, so the record's path is not used here to search the hierarchy.
        return record.isPPtrCurve != 0 ? m_Cache.BindPPtrBinding(record, TransformOf(target), bound)
                                       : m_Cache.BindGenericBinding(record, TransformOf(target), bound);
    }

    GenericAnimationBindingCache m_Cache;
    GameObject* m_Root = nullptr;
    GameObject* m_Child = nullptr;
};
} // namespace

using BindingCacheTest = ObjectModelTest;

TEST_F(BindingCacheTest, TheModuleForwardsRegistrationsUntilItIsDestroyed)
{
    // The module is global and this test destroys it, so its earlier presence is remembered and
    // restored at the end.
    const bool running = GetIAnimation() != nullptr;
    CreateRotavexAnimation();
    IAnimation* module = GetIAnimation();
    GenericAnimationBindingCache* cache = GetGenericAnimationBindingCache();
    ASSERT_NE(module, nullptr);
    ASSERT_NE(cache, nullptr);
    // A second creation must keep the existing module; a replacement would leave the pointers
    // fetched above stale.
    CreateRotavexAnimation();
    EXPECT_EQ(GetIAnimation(), module);
    EXPECT_EQ(cache->GetIsActiveHash(), Crc("m_IsActive"));
    // The module's own: the RectTransform binding and the pose fetch.
    EXPECT_NE(cache->GetCustomBinding(28), nullptr);
    EXPECT_EQ(GetPlayerLoopHooks().SkinningPoseFetch, &SkinningPoseJob);
    EXPECT_EQ(module->GetSkinMatrixJob(), &SkinningPoseJob);

    ClaimingBinding binding("m_Depth", 5);
    // The module has registered bindings of its own, so the count is compared with its earlier
    // value and not with a fixed number.
    const int before = cache->GetRegistrationCount();
    module->RegisterBinding(kComponentClassID, 27, &binding);
    EXPECT_EQ(cache->GetRegistrationCount(), before + 1);
    EXPECT_EQ(cache->GetCustomBinding(27), &binding);

    // The flush hook runs on the engine's callback and keeps the registry.
    GlobalCallbacks::Get().beforeCleanupObjects.Invoke();
    EXPECT_EQ(cache->GetScriptTableCount(), 0);
    EXPECT_EQ(cache->GetCustomBinding(27), &binding);
    // The cache holds a plain pointer to the local binding, so the module has to go before this
    // scope ends. From here on module and cache must not be used, and the checks call the getters
    // again.
    DestroyRotavexAnimation();
    EXPECT_EQ(GetIAnimation(), nullptr);
    EXPECT_EQ(GetGenericAnimationBindingCache(), nullptr);
    EXPECT_EQ(GetPlayerLoopHooks().SkinningPoseFetch, nullptr);
    if (running)
        CreateRotavexAnimation();
}

TEST_F(BindingCacheTest, RegistrationsClaimAttributesInOrderForDerivedClasses)
{
    GenericAnimationBindingCache cache;
    ClaimingBinding first("m_Depth", 5);
    ClaimingBinding second("m_Depth", 6);
    // Both bindings are registered for the component class and claim the same name. For a
    // transform record the cache asks 24 first, which rewrites the attribute to 5, and the search
    // stops there, so 26 is never asked.
    cache.RegisterBinding(kComponentClassID, 24, &first);
    cache.RegisterBinding(kComponentClassID, 26, &second);

    GenericBinding record;
    cache.CreateGenericBinding("Arm/Hand", kTransformClassID, 12, "m_Depth", false, record);
    EXPECT_EQ(record.path, Crc("Arm/Hand"));
    EXPECT_EQ(record.attribute, 5u);
    EXPECT_EQ(record.customType, 24);
    EXPECT_EQ(record.script, 12);
    EXPECT_EQ(second.asked, 0);

    // Nothing claims it: the serialized fields resolve it later.
    cache.CreateGenericBinding("", kTransformClassID, 0, "m_Other", true, record);
    EXPECT_EQ(record.path, 0u);
    EXPECT_EQ(record.attribute, Crc("m_Other"));
    EXPECT_EQ(record.customType, 0);
    EXPECT_EQ(record.isPPtrCurve, 1);

    // A game object is no component: neither binding is asked.
    const int askedBefore = first.asked;
    cache.CreateGenericBinding("", kGameObjectClassID, 0, "m_Depth", false, record);
    EXPECT_EQ(record.customType, 0);
    EXPECT_EQ(first.asked, askedBefore);
    cache.CreateGenericBinding("", kGameObjectClassID, 0, "", false, record);
    EXPECT_EQ(record.attribute, 0u);
}

// Covers one past the last custom type, one past the last class and a negative type. Each refusal
// logs one message and leaves the registration count at 0, and a lookup past the end gives null.
TEST_F(BindingCacheTest, RegistrationsOutsideTheTablesAreRefused)
{
    GenericAnimationBindingCache cache;
    ClaimingBinding binding("m_Depth", 5);
    ScopedLogCapture log;
    cache.RegisterBinding(kComponentClassID, GenericAnimationBindingCache::kCustomTypeCount, &binding);
    cache.RegisterBinding(GenericAnimationBindingCache::kClassTableCount, 3, &binding);
    cache.RegisterBinding(kComponentClassID, -1, &binding);
    EXPECT_EQ(log.GetMessages().size(), 3u);
    EXPECT_EQ(cache.GetRegistrationCount(), 0);
    EXPECT_EQ(cache.GetCustomBinding(GenericAnimationBindingCache::kCustomTypeCount), nullptr);
}

TEST_F(ResolutionTest, FieldsBindByTheirJoinedNamesAndKinds)
{
    AnimatedProbe& probe = ProbeOf(*m_Root);
    struct Case
    {
        const char* attribute;
        int expected;
        // Untyped so that addresses of float and bool fields fit in one table; null marks a row
        // that must stay unbound.
        const void* field;
        std::uint32_t targetType;
    };
    const Case cases[] = {
        // Nested fields hash with their parents' names.
        {"m_Color.r", kBindTypeFloat, &probe.m_Color.r, 5},
        {"m_Color.a", kBindTypeFloat, &probe.m_Color.a, 5},
        {"m_Color", -1, nullptr, 0},
        // Flags: a bool, and a byte only when shown as one.
        {"m_Visible", kBindTypeBool, &probe.m_Visible, 6},
        {"m_Flag", kBindTypeBool, &probe.m_Flag, 6},
        {"m_Byte", -1, nullptr, 0},
        // Neither an integer nor a field that must not be animated.
        {"m_Count", -1, nullptr, 0},
        {"m_Locked", -1, nullptr, 0},
        {"m_Weight", kBindTypeFloat, &probe.m_Weight, 5},
        {"m_Missing", -1, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        BoundCurve bound;
        EXPECT_EQ(Bind(Record("", AnimatedProbe::kClassID, c.attribute), *m_Root, bound), c.expected) << c.attribute;
        EXPECT_EQ(bound.targetPtr, c.field) << c.attribute;
        EXPECT_EQ(bound.targetType, c.targetType) << c.attribute;
        EXPECT_EQ(bound.targetObject, c.expected == -1 ? nullptr : &probe) << c.attribute;
    }
    EXPECT_TRUE(m_Cache.HasClassTable(AnimatedProbe::kClassID));

    // An object-reference curve on a float field, and one on a plain
    // component, stay unbound.
    BoundCurve bound;
    // Calls the generic entry point directly, because Bind would send this object-reference record
    // to the other one. The check through Bind below covers that route.
    EXPECT_EQ(m_Cache.BindGenericBinding(Record("", AnimatedProbe::kClassID, "m_Weight", true), TransformOf(*m_Root),
                                         bound),
              -1);
    EXPECT_EQ(bound.targetType, 0u);
    EXPECT_EQ(bound.targetPtr, nullptr);
    EXPECT_EQ(Bind(Record("", AnimatedProbe::kClassID, "m_Weight", true), *m_Root, bound), -1);

    // The child's own component is the child's target.
    EXPECT_EQ(Bind(Record("Arm", AnimatedProbe::kClassID, "m_Weight"), *m_Child, bound), kBindTypeFloat);
    EXPECT_EQ(bound.targetPtr, &ProbeOf(*m_Child).m_Weight);

    // The flush leaves the component tables.
    m_Cache.FlushScriptTables();
    EXPECT_TRUE(m_Cache.HasClassTable(AnimatedProbe::kClassID));
}

TEST_F(ResolutionTest, ActiveFlagAnimatorValuesAndRecordsPastTheTables)
{
    BoundCurve bound;
    // The root's own active flag is not animated; a child's is.
    EXPECT_EQ(Bind(Record("", kGameObjectClassID, "m_IsActive"), *m_Root, bound), -1);
    EXPECT_EQ(bound.targetType, 0u);
    EXPECT_EQ(Bind(Record("Arm", kGameObjectClassID, "m_IsActive"), *m_Child, bound), kBindTypeBool);
    EXPECT_EQ(bound.targetType, 7u);
    EXPECT_EQ(bound.targetObject, m_Child);
    // The active flag has no field address: the bound curve carries the game object and type 7
    // instead.
    EXPECT_EQ(bound.targetPtr, nullptr);
    EXPECT_EQ(Bind(Record("Arm", kGameObjectClassID, "m_Layer"), *m_Child, bound), -1);

    // Animator values are the animator's: reported as floats, left unbound.
    GenericBinding animator = Record("", kAnimatorClassID, "Speed");
    // The return code alone does not mean that something was bound: here it says float while
    // targetType stays 0.
    EXPECT_EQ(Bind(animator, *m_Root, bound), kBindTypeFloat);
    EXPECT_EQ(bound.targetType, 0u);

    // Records read from a clip may name types and classes past the tables.
    GenericBinding record = Record("", AnimatedProbe::kClassID, "m_Weight");
    record.customType = 29;
    EXPECT_EQ(Bind(record, *m_Root, bound), -1);
    // Back to 0 so that the class ID alone makes the next bind fail.
    record.customType = 0;
    record.classID = GenericAnimationBindingCache::kClassTableCount;
    EXPECT_EQ(Bind(record, *m_Root, bound), -1);
    // A class the game object lacks.
    EXPECT_EQ(Bind(Record("", 108, "m_Intensity"), *m_Root, bound), -1);
}

TEST_F(ResolutionTest, CustomBindingsGetTheFirstComponentOfTheirClass)
{
    GameObject& twice = CreateGameObject("Twice", {"Transform", "AnimatedProbe"});
    // Taken while the object has a single probe, so it is certain which one is the first after
    // another is added.
    AnimatedProbe& first = ProbeOf(twice);
    AddComponent(twice, AnimatedProbe::kClassID);

    TargetBinding binding;
    m_Cache.RegisterBinding(AnimatedProbe::kClassID, 27, &binding);
    GenericBinding record = Record("", AnimatedProbe::kClassID, "m_Weight");
    // Set by hand because TargetBinding declines to generate records, which left the type at 0.
    // The record made further down keeps that 0 and so takes the field path, although 27 is
    // registered for the same class.
    record.customType = 27;
    BoundCurve bound;
    EXPECT_EQ(Bind(record, twice, bound), kBindTypeFloat);
    EXPECT_EQ(bound.targetType, 27u);
    EXPECT_EQ(bound.customBinding, &binding);
    EXPECT_EQ(bound.targetObject, &first);
    // The custom route yields the component itself, as stored by TargetBinding; the field route
    // below yields the address of the weight inside it.
    EXPECT_EQ(bound.targetPtr, &first);
    // The field path picks the first one as well.
    EXPECT_EQ(Bind(Record("", AnimatedProbe::kClassID, "m_Weight"), twice, bound), kBindTypeFloat);
    EXPECT_EQ(bound.targetPtr, &first.m_Weight);

    // A binding that refuses leaves the output as it was.
    binding.code = -1;
    bound = BoundCurve{};
    // Bypasses Bind, so the curve is reset by hand just before and the checks see what the refused
    // call itself left behind.
    EXPECT_EQ(m_Cache.BindGenericBinding(record, TransformOf(twice), bound), -1);
    EXPECT_EQ(bound.targetType, 0u);
    EXPECT_EQ(bound.customBinding, nullptr);
    // No registered binding under the type.
    record.customType = 26;
    EXPECT_EQ(Bind(record, twice, bound), -1);
}

// Follows one attribute from name to record to bound curve, then writes 3 through the curve and
// reads it back both from the component and through the curve.
TEST_F(ResolutionTest, ARectTransformsDepthIsItsOwnBinding)
{
    const bool running = GetIAnimation() != nullptr;
    CreateRotavexAnimation();
    GenericAnimationBindingCache& cache = *GetGenericAnimationBindingCache();
    GameObject& panel = CreateGameObject("Panel", {"RectTransform"});
    // The query is made by the base class; the cast holds because the panel was created with a
    // RectTransform as its transform.
    auto& rect = static_cast<UI::RectTransform&>(*panel.QueryComponent<Transform>());

    GenericBinding record;
    cache.CreateGenericBinding("", UI::RectTransform::kClassID, 0, "m_LocalPosition.z", false, record);
    EXPECT_EQ(record.customType, 28);
    BoundCurve bound;
    ASSERT_EQ(cache.BindGenericBinding(record, rect, bound), kBindTypeFloat);
    BoundCurveSetFloat(bound, 3.0f);
    EXPECT_EQ(rect.GetLocalPosition().z, 3.0f);
    EXPECT_EQ(BoundCurveGetFloat(bound), 3.0f);
    // A plain transform's depth is no custom binding.
    cache.CreateGenericBinding("", kTransformClassID, 0, "m_LocalPosition.z", false, record);
    EXPECT_EQ(record.customType, 0);
    // Destroys the module only if this test created it, after the last use of the cache reference
    // that belongs to it.
    if (!running)
        DestroyRotavexAnimation();
}
