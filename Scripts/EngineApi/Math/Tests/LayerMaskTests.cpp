/*
 * Runs LayerMask::NameToLayer through its internal call against a real TagManager. The fixture
 * builds the object model, creates the manager and installs it as the global one before a test
 * body runs, then stops the object model afterwards.
 */
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Scripts/EngineApi/Math/SmallValueTypes.h"
#include "Scripts/EngineApi/Math/Tests/ScriptMathTestSupport.h"

#include <gtest/gtest.h>

using namespace OrvanEngine;

namespace
{
    // The engine's own tag manager behind the internal call.
    class LayerMaskTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            CreateObjectRegistry();
            CreateEventManager();
            StartObjectModelClasses();
            FinishObjectModelClasses();
            m_Tags = static_cast<TagManager*>(
                Produce(TagManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
            // A fatal failure in SetUp makes GoogleTest skip the test body, so the body can use
            // m_Tags without a check.
            ASSERT_NE(m_Tags, nullptr);
            SetGlobalManager(ManagerContext::kTagManager, m_Tags);
        }
        void TearDown() override { StopObjectModel(); }

        TagManager* m_Tags = nullptr;
    };
}

TEST_F(LayerMaskTest, NameToLayerMatchesWholeNamesExactly)
{
    m_Tags->RegisterLayer(8, "Ground");
    struct Case
    {
        const char* name;
        std::int32_t layer;
    };
    // "Default" is found at 0 without being registered by this test. "ground" and "Groun" show
    // that neither a different case nor a prefix matches.
    const Case kCases[] = {
        {"Ground", 8}, {"Default", 0}, {"ground", -1}, {"Groun", -1}, {"", -1}, {"Nothing here", -1},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(LayerMask::NameToLayer(Scripting::NewString(c.name)), c.layer) << c.name;
    // A null name gives -1 like an unknown one, and does not raise.
    EXPECT_EQ(LayerMask::NameToLayer(nullptr), -1);
}
