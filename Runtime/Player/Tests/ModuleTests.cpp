/*
 * Checks the process-wide module registry, the interface slots that modules fill, and a box
 * overlap query. The first test runs the real pre-initialisation, which can leave module objects
 * stored, so it ends by running the quit list; the null checks in the second test depend on those
 * slots being empty. The overlap query is checked from a table of cases and uses no shared state.
 */
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Player/ModuleCallbacks.h"
#include "Runtime/Player/ModuleInterfaces.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<ModuleCallbacks*> s_PreInitializeCalls;

void RecordPreInitialize(ModuleCallbacks* registry)
{
    s_PreInitializeCalls.push_back(registry);
}

class TestPhysics final : public IPhysics
{
};
} // namespace

TEST(ModuleCallbacks, PreInitializeRunsOnceWithTheRegistry)
{
    ModuleCallbacks& registry = ModuleCallbacks::Get();
    EXPECT_EQ(&registry, &ModuleCallbacks::Get());
    // Has to be registered before the first run: the second run calls nothing again, which is why
    // the list ends with a single entry.
    registry.preInitialize.Register(&RecordPreInitialize);
    registry.RunPreInitialize();
    registry.RunPreInitialize();
    EXPECT_EQ(s_PreInitializeCalls, std::vector<ModuleCallbacks*>{&registry});
    EXPECT_TRUE(registry.preInitializeDone);
    // The registry outlives the test, so the callback is taken out again.
    registry.preInitialize.Unregister(&RecordPreInitialize);
    // The pre-initialisation ran the init table, which starts the optional
    // modules (the GI manager stores its interface): the player's quit list
    // stops them again.
    GlobalCallbacks::Get().playerCleanup.Invoke();
}

TEST(ModuleInterfaces, GettersAnswerNullUntilAModuleStoresItsObject)
{
    EXPECT_EQ(GetIAnimationStateNetworkProvider(), nullptr);
    EXPECT_EQ(GetIAnimation(), nullptr);
    EXPECT_EQ(GetIEnlighten(), nullptr);
    EXPECT_EQ(GetIIMGUI(), nullptr);
    EXPECT_EQ(GetIPhysics2D(), nullptr);
    EXPECT_EQ(GetIPhysics(), nullptr);
    EXPECT_EQ(GetITextRendering(), nullptr);
    EXPECT_EQ(GetIRaycast(), nullptr);
    EXPECT_EQ(GetIAudio(), nullptr);
    EXPECT_EQ(GetIOptionalModuleA(), nullptr);
    EXPECT_EQ(GetIOptionalModuleB(), nullptr);
    EXPECT_EQ(GetIOptionalModuleC(), nullptr);
    EXPECT_EQ(GetIOptionalModuleD(), nullptr);
    EXPECT_EQ(GetIOptionalModuleE(), nullptr);
    EXPECT_EQ(GetIOptionalModuleF(), nullptr);

    // A module's initialise stores its object, its clean-up clears it.
    TestPhysics physics;
    // The slot holds the bare address of a local, so it has to be null again before the test
    // returns.
    SetIPhysics(&physics);
    EXPECT_EQ(GetIPhysics(), &physics);
    EXPECT_EQ(GetIRaycast(), nullptr);
    SetIPhysics(nullptr);
    EXPECT_EQ(GetIPhysics(), nullptr);
}

TEST(ModuleInterfaces, IntersectAnyAABBGrowsTheBoxByTheMargin)
{
    // Boxes as centre and extents.
    const AABB boxes[] = {
        AABB(Vector3f(10, 0, 0), Vector3f(1, 1, 1)), // spans x 9..11
        AABB(Vector3f(0, 5, 0), Vector3f(1, 1, 1)),  // spans y 4..6
    };
    struct Case
    {
        const char* name;
        Vector3f minimum, maximum;
        float margin;
        int count;
        bool expected;
    };
    // Without a margin the second case ends at y 2, short of the second box at y 4. A margin of 2
    // moves that end to exactly 4, and touching counts as overlap; 1.5 gives 3.5 and misses. The
    // last case would meet the second box between y 4 and 4.5, but a count of 1 ends the search
    // before it.
    const Case cases[] = {
        {"empty list", Vector3f(-100, -100, -100), Vector3f(100, 100, 100), 0, 0, false},
        {"apart", Vector3f(0, 0, 0), Vector3f(2, 2, 2), 0.0f, 2, false},
        {"margin reaches the second box", Vector3f(0, 0, 0), Vector3f(2, 2, 2), 2.0f, 2, true},
        {"margin short of it", Vector3f(0, 0, 0), Vector3f(2, 2, 2), 1.5f, 2, false},
        {"overlaps the first", Vector3f(8, -1, -1), Vector3f(9.5f, 1, 1), 0.0f, 2, true},
        {"a count of one holds the first", Vector3f(8, -1, -1), Vector3f(9.5f, 1, 1), 0.0f, 1, true},
        {"the second, beyond the count", Vector3f(-1, 3, -1), Vector3f(1, 4.5f, 1), 0.0f, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntersectAnyAABB(c.minimum, c.maximum, c.margin, boxes, c.count), c.expected) << c.name;
}
