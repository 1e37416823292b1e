#include "Runtime/Animation/GenericAnimationBindingCache.h"

#include "Runtime/Animation/RotavexAnimation.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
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
    bool GenerateBinding(const std::string& attribute, bool, GenericBinding& binding) const override
    {
        ++asked;
        if (attribute != m_Name)
            return false;
        binding.attribute = m_Number;
        return true;
    }
    int BindValue(Object&, const GenericBinding&, BoundCurve&) const override { return -1; }
    mutable int asked = 0;

private:
    std::string m_Name;
    std::uint32_t m_Number;
};

constexpr int kGameObjectClassID = 1;
constexpr int kComponentClassID = 2;
constexpr int kTransformClassID = 4;

std::uint32_t Crc(const char* text)
{
    return ComputeCRC32(text, std::strlen(text));
}
} // namespace

using BindingCacheTest = ObjectModelTest;

TEST_F(BindingCacheTest, TheModuleForwardsRegistrationsUntilItIsDestroyed)
{
    const bool running = GetIAnimation() != nullptr;
    CreateRotavexAnimation();
    IAnimation* module = GetIAnimation();
    GenericAnimationBindingCache* cache = GetGenericAnimationBindingCache();
    ASSERT_NE(module, nullptr);
    ASSERT_NE(cache, nullptr);
    CreateRotavexAnimation();
    EXPECT_EQ(GetIAnimation(), module);
    EXPECT_EQ(cache->GetIsActiveHash(), Crc("m_IsActive"));

    ClaimingBinding binding("m_Depth", 5);
    const int before = cache->GetRegistrationCount();
    module->RegisterBinding(kComponentClassID, 27, &binding);
    EXPECT_EQ(cache->GetRegistrationCount(), before + 1);
    EXPECT_EQ(cache->GetCustomBinding(27), &binding);

    // The flush hook runs on the engine's callback and keeps the registry.
    GlobalCallbacks::Get().beforeCleanupObjects.Invoke();
    EXPECT_EQ(cache->GetScriptTableCount(), 0);
    EXPECT_EQ(cache->GetCustomBinding(27), &binding);
    DestroyRotavexAnimation();
    EXPECT_EQ(GetIAnimation(), nullptr);
    EXPECT_EQ(GetGenericAnimationBindingCache(), nullptr);
    if (running)
        CreateRotavexAnimation();
}

TEST_F(BindingCacheTest, RegistrationsClaimAttributesInOrderForDerivedClasses)
{
    GenericAnimationBindingCache cache;
    ClaimingBinding first("m_Depth", 5);
    ClaimingBinding second("m_Depth", 6);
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
