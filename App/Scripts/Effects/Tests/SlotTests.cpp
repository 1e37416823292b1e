// The chain's rows on real scene objects: rows cloned from their prefabs
// under the container, removed and cleared, and their effects run by the
// filter callback.

#include "App/Scripts/Effects/EffectChain.h"
#include "App/Scripts/Effects/LevelEffects.h"
#include "App/Scripts/Effects/SharedField.h"
#include "App/Scripts/Effects/Tests/EffectsTestSupport.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Scripts/EngineApi/Core/Tests/SceneScriptTest.h"
#include "Scripts/EngineApi/Core/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace SlotScripts
{
    // A row of one kind, as the mixer's row classes derive from the base.
    class TestRow final : public AppScripts::EffectRow
    {
        ORVAN_SCRIPTING_CLASS(TestRow)
    };

    // Registers TestRow with the scripting runtime as a subclass of the base row, so that SetUp
    // can add it to the prefab as a component.
    void Register()
    {
        // A function-local static runs its initialiser once per process, so the fixture can call
        // this before each test while the class is registered a single time.
        static const bool s_Done = [] {
            const ScriptingImagePtr image = CreateScriptingImage("SlotScripts.dll");
            Scripting::ClassBuilder<TestRow> builder(image, "SlotScripts", "TestRow",
                                                     AppScripts::EffectRow::s_ScriptingClass);
            builder.Register();
            return true;
        }();
        (void)s_Done;
    }
}

namespace
{
    using AppScripts::EffectChain;
    using AppScripts::EffectRow;
    using Scripting::ArrayRef;
    using Scripting::Ref;

    // The cast is unchecked: the cached scripting object has to be the wrapper of a GameObject
    // already.
    Ref<OrvanEngine::GameObject> Wrapped(GameObject& object)
    {
        return Ref<OrvanEngine::GameObject>(static_cast<OrvanEngine::GameObject*>(object.GetCachedScriptingObject()));
    }

    // Gives each test a started chain with an empty container and one usable kind, 2, whose prefab
    // carries a TestRow.
    class SlotTest : public SceneScriptTest
    {
    protected:
        void SetUp() override
        {
            // Comes before the base SetUp, so the row class is already registered when the scene
            // is set up.
            SlotScripts::Register();
            {
                // The scripting manager reports every engine class it does
                // not find; these tests need none of them.
                ScopedLogCapture quiet;
                SceneScriptTest::SetUp();
            }
            // The prefab is an ordinary scene object with no parent; AddSlot(2) clones it, and the
            // original stays outside the container.
            Ref<OrvanEngine::GameObject> prefab = Wrapped(CreateGameObject("Row", {"Transform"}));
            ASSERT_NE(prefab->AddComponent<SlotScripts::TestRow>(), nullptr);
            m_Container = Wrapped(CreateGameObject("Rows", {"Transform"}));
            // A layer other than the default 0, so a clone that shows 5 must have taken it from
            // the container and not from the prefab.
            m_Container->set_layer(5);
            m_Chain = Wrapped(CreateGameObject("Chain", {"Transform"}))->AddComponent<EffectChain>();
            ASSERT_NE(m_Chain, nullptr);
            m_Chain->Start();
            m_Chain->rowContainer = m_Container;
            // Only entry 2 is filled below. The other entries stay null, which lets a test ask for
            // a kind that is in range and yet has no prefab.
            m_Chain->rowPrefabs = ArrayRef<Ref<OrvanEngine::GameObject>>::New(EffectChain::kKindCount);
            m_Chain->rowPrefabs[2] = prefab;
        }
        void TearDown() override
        {
            // The references are dropped before the base TearDown, so the fixture holds none to
            // objects of a scene being taken down.
            m_Chain = nullptr;
            m_Container = nullptr;
            SceneScriptTest::TearDown();
        }

        Ref<OrvanEngine::GameObject> m_Container;
        Ref<EffectChain> m_Chain;
    };
}

TEST_F(SlotTest, AddedRowsAreClonedUnderTheContainerAndRun)
{
    EXPECT_TRUE(m_Chain->ignoreNextBypass);
    EXPECT_EQ(m_Chain->GetLeftGain(), 1.0f);

    Ref<EffectRow> first = m_Chain->AddSlot(2);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(m_Chain->IsReady());
    EXPECT_EQ(first->chain, m_Chain);
    Ref<OrvanEngine::Transform> placed = first->get_transform();
    EXPECT_EQ(placed->get_parent(), m_Container->get_transform());
    EXPECT_EQ(first->get_gameObject()->get_layer(), 5);

    // Kinds without a prefab, or outside 0..7, add nothing.
    for (std::int32_t kind : {0, 7, 8, -1})
        EXPECT_EQ(m_Chain->AddSlot(kind), nullptr) << kind;
    // Refused adds leave no empty slot behind: after four null answers the count is still the one
    // row from before.
    EXPECT_EQ(m_Chain->GetSlotCount(), 1);

    // A row without its effect yet is skipped; with one, it runs.
    ArrayRef<float> data = EffectsTests::ToArray({0.25f, 0.5f});
    m_Chain->OnAudioFilterRead(data, 2);
    EXPECT_EQ(data[0], 0.25f);
    Ref<AppScripts::GainEffect> gain = AppScripts::GainEffect::New();
    gain->gain = 2.0f;
    gain->SetEnabled(true);
    // Cleared after SetEnabled, because the checks below expect the full gain from the first
    // sample on.
    gain->transitioning = false;
    first->effect = gain;
    m_Chain->OnAudioFilterRead(data, 2);
    // A gain of 2 doubles the block: 0.25 becomes 0.5 and 0.5 becomes 1.0. The first pass left the
    // data as it was, so the same array serves both calls.
    EXPECT_EQ(data[0], 0.5f);
    EXPECT_EQ(data[1], 1.0f);
}

TEST_F(SlotTest, RemovingAndClearing)
{
    Ref<EffectRow> first = m_Chain->AddSlot(2);
    Ref<EffectRow> second = m_Chain->AddSlot(2);
    Ref<EffectRow> third = m_Chain->AddSlot(2);
    ASSERT_EQ(m_Chain->GetSlotCount(), 3);

    // A row the chain does not hold changes nothing, ready flag included.
    m_Chain->StopProcessing();
    Ref<EffectChain> other = Wrapped(CreateGameObject("Other", {"Transform"}))->AddComponent<EffectChain>();
    other->Start();
    // Both chains share container and prefabs, so the foreign row differs from the others only in
    // which chain holds it.
    other->rowContainer = m_Container;
    other->rowPrefabs = m_Chain->rowPrefabs;
    Ref<EffectRow> foreign = other->AddSlot(2);
    m_Chain->RemoveSlot(foreign);
    m_Chain->RemoveSlot(nullptr);
    EXPECT_EQ(m_Chain->GetSlotCount(), 3);
    EXPECT_FALSE(m_Chain->IsReady());
    EXPECT_TRUE(OrvanEngine::Object::IsAlive(foreign.Get()));

    // Taking out the middle row closes the gap: the third row moves from index 2 to index 1 and
    // the order is kept.
    m_Chain->RemoveSlot(second);
    ASSERT_EQ(m_Chain->GetSlotCount(), 2);
    EXPECT_EQ(m_Chain->GetSlot(0), first);
    EXPECT_EQ(m_Chain->GetSlot(1), third);
    // StopProcessing had cleared the flag. Removing a row the chain holds sets it again, which the
    // two calls without effect above did not.
    EXPECT_TRUE(m_Chain->IsReady());

    m_Chain->ClearSlots();
    EXPECT_EQ(m_Chain->GetSlotCount(), 0);
    // The rows go with their objects; the chain keeps running.
    ArrayRef<float> data = EffectsTests::ToArray({0.25f, 0.5f});
    m_Chain->OnAudioFilterRead(data, 2);
    EXPECT_EQ(data[0], 0.25f);
}

TEST_F(SlotTest, AddingRemovingAndSwitchingWhileBlocksRun)
{
    // Local to the test body, so it is destroyed before TearDown drops the chain it works on.
    EffectsTests::StressMixer mixer(m_Chain);
    for (int round = 0; round < 12; ++round)
    {
        const std::vector<Ref<AppScripts::AudioEffect>> effects = EffectsTests::AllSeven();
        for (const Ref<AppScripts::AudioEffect>& effect : effects)
        {
            Ref<EffectRow> row = m_Chain->AddSlot(2);
            ASSERT_NE(row, nullptr);
            // The row is already in the chain when it gets its effect, so a running block may read
            // the field at the same moment. The first test can assign it plainly because there no
            // block runs meanwhile.
            AppScripts::PublishField(row->effect, effect);
        }
        // Waiting between the steps lets blocks meet the rows in each state: filled, switched off
        // and on, and trimmed.
        mixer.WaitBlocks(1);
        for (const Ref<AppScripts::AudioEffect>& effect : effects)
        {
            effect->SetEnabled(false);
            effect->SetEnabled(true);
        }
        mixer.WaitBlocks(1);
        // The remainder keeps the index below the current count and moves the removals around: in
        // round 5 it is index 5 with ten rows, 0 with five and 1 with four. Three rows stay, so
        // the next round adds to a chain in use.
        while (m_Chain->GetSlotCount() > 3)
            m_Chain->RemoveSlot(m_Chain->GetSlot(round % m_Chain->GetSlotCount()));
        mixer.WaitBlocks(1);
        // Rounds 3, 7 and 11 end with an empty chain, so the rounds after 3 and 7 start again from
        // no rows.
        if (round % 4 == 3)
            m_Chain->ClearSlots();
    }
    EXPECT_GT(mixer.Blocks(), 12);
    // Round 11 has cleared the chain already; this keeps the comparison below independent of the
    // number of rounds.
    m_Chain->ClearSlots();
    EffectsTests::ExpectSoundsLikeAFreshChain(mixer, m_Chain);
}
