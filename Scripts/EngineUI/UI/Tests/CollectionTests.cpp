// The indexed set, the pools, change-only assignment and the tween runner
// over the engine's real objects and clock.

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineUI/UI/EngineUIAssembly.h"
#include "Scripts/EngineUI/UI/TweenRunner.h"
#include "Scripts/EngineUI/UI/UICollections.h"
#include "Scripts/EngineUI/UI/Tests/LayoutTestSupport.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using Scripting::Ref;
    using OrvanEngine::GameObject;
    using OrvanEngine::Color;
    using namespace OrvanEngine::UI;
    using Set = Collections::IndexedSet<Ref<GameObject>>;

    // The component tweens run on.
    class TweenHost : public OrvanEngine::MonoBehaviour
    {
        // Adds nothing to MonoBehaviour; it exists so that a tween has a component whose
        // coroutines it can run on.
        ORVAN_SCRIPTING_CLASS(TweenHost)
    };

    class CollectionsEnvironment : public testing::Environment
    {
    public:
        void SetUp() override
        {
            // The platform number is the test's to set, so the input field's
            // in-place editing can be reached off the player's platform.
            ASSERT_TRUE(UiTestScene::StartRuntime(
                "EngineUITests",
                {{"OrvanEngine.Application::get_platform",
                  reinterpret_cast<InternalCallFunction>(&EngineUITests::TestPlatformCall)}}));
            // The UI classes have to be loaded before the test scripts are registered below and
            // before a test creates a component. The ASSERT leaves SetUp at once on failure, so
            // nothing is registered on top of a missing assembly.
            ASSERT_NE(LoadScriptingAssembly("OrvanEngine.UI.dll"), nullptr);
            // The parent class is passed by its static handle, which must already be filled in by
            // the started runtime.
            Scripting::RegisterClass<TweenHost>(CreateScriptingImage("EngineUITestScripts.dll"), "EngineUITests",
                                                "TweenHost", OrvanEngine::MonoBehaviour::s_ScriptingClass);
            EngineUITests::RegisterLayoutTestScripts();
        }
        void TearDown() override { UiTestScene::StopRuntime(); }
    };
    // Registered during static initialisation, which puts it ahead of RUN_ALL_TESTS. GoogleTest
    // takes ownership of the object, so it must not be deleted here.
    testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new CollectionsEnvironment);

    // No ready-made hierarchy: the tests bring the objects they need.
    UiTestScene::Options Empty()
    {
        UiTestScene::Options options;
        options.createHierarchy = false;
        return options;
    }

    class CollectionTest : public testing::Test
    {
    protected:
        CollectionTest() : scene(Empty())
        {
            for (const char* name : {"a", "b", "c", "d"})
                objects.push_back(UiTestScene::NewObject(name));
        }
        // Runs before the members are destroyed, so the UI's static state is reset while the scene
        // and its objects still exist.
        ~CollectionTest() override { ResetEngineUIStatics(); }

        // Reads through get_Item by position, so a comparison checks the order as well as the
        // contents.
        std::vector<Ref<GameObject>> Items(const Ref<Set>& set)
        {
            std::vector<Ref<GameObject>> items;
            for (std::int32_t i = 0; i < set->get_Count(); ++i)
                items.push_back(set->get_Item(i));
            return items;
        }

        // Declared before the objects on purpose: members are built in this order, and NewObject
        // in the constructor body needs the scene to be there.
        UiTestScene scene;
        std::vector<Ref<GameObject>> objects;
    };

    // Takes a plain function pointer, so just lambdas without captures fit; that is why the set
    // and the item are passed along. An exception of another type is not caught and fails the
    // test.
    bool Raises(void (*action)(const Ref<Set>&, const Ref<GameObject>&), const Ref<Set>& set, const Ref<GameObject>& item)
    {
        try
        {
            action(set, item);
        }
        catch (const ThrownScriptingException&)
        {
            return true;
        }
        return false;
    }
}

// The set keeps a list and an item-to-position lookup side by side. The IndexOf checks matter as
// much as the order checks, since a removal or sort that updates the list alone would leave stale
// positions.
TEST_F(CollectionTest, IndexedSetRemovesInConstantTimeAndSortsPositions)
{
    const Ref<Set> set = Set::New();
    for (const auto& o : objects)
        set->Add(o);
    // std::tie yields references, so a to d are other names for the fixture's objects, not copies.
    const auto& [a, b, c, d] = std::tie(objects[0], objects[1], objects[2], objects[3]);
    // A present item is refused and nothing changes.
    EXPECT_TRUE(Raises([](const Ref<Set>& s, const Ref<GameObject>& o) { s->Add(o); }, set, b));
    EXPECT_EQ(set->get_Count(), 4);
    // The same duplicate that makes Add raise is answered here with a plain false.
    EXPECT_FALSE(set->AddUnique(b));
    EXPECT_TRUE(Raises([](const Ref<Set>& s, const Ref<GameObject>& o) { s->Insert(0, o); }, set, b));

    // Removing the last keeps the order; any other takes the last's place.
    EXPECT_TRUE(set->Remove(d));
    // From a, b, c, d the last goes and nothing moves. Removing a then puts c, the last, into slot
    // 0, which gives c, b and not b, c.
    EXPECT_EQ(Items(set), (std::vector<Ref<GameObject>>{a, b, c}));
    EXPECT_TRUE(set->Remove(a));
    EXPECT_EQ(Items(set), (std::vector<Ref<GameObject>>{c, b}));
    EXPECT_EQ(set->IndexOf(a), -1);
    EXPECT_EQ(set->IndexOf(c), 0);
    EXPECT_FALSE(set->Remove(a));

    set->Add(a);
    set->Add(d);
    // The set holds c, b, a, d at this point, so the sort really has to move items.
    set->Sort([](const Ref<GameObject>& x, const Ref<GameObject>& y) {
        return Scripting::ToUTF8(x->get_name()).compare(Scripting::ToUTF8(y->get_name()));
    });
    EXPECT_EQ(Items(set), (std::vector<Ref<GameObject>>{a, b, c, d}));
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(set->IndexOf(objects[std::size_t(i)]), i);
    // Writing an item over itself must not lose its position in the lookup.
    set->set_Item(1, objects[1]);
    EXPECT_EQ(set->IndexOf(b), 1);

    // Matching each item is the hard case: a removal that moves the last item into the gap would
    // leave some behind if the walk stepped past the moved one.
    set->RemoveAll([](const Ref<GameObject>&) { return true; });
    EXPECT_EQ(set->get_Count(), 0);
    EXPECT_FALSE(set->Contains(a));
}

// A pool that stored an item twice would hand it to two users at once. After the double release
// one Get has to return the first list and the next a new one, which raises the total to 2.
TEST_F(CollectionTest, PoolsReuseAndRefuseADoubleRelease)
{
    const auto pool = ObjectPool<Ref<System::Collections::Generic::List<std::int32_t>>>::New(nullptr, nullptr);
    const auto first = pool->Get();
    EXPECT_EQ(pool->get_countAll(), 1);
    EXPECT_EQ(pool->get_countActive(), 1);
    {
        // The capture covers both releases, so exactly one entry means that the proper release is
        // silent and the repeated one logs.
        ScopedLogCapture log;
        pool->Release(first);
        pool->Release(first);
        EXPECT_EQ(log.GetEntries().size(), 1u);
    }
    EXPECT_EQ(pool->get_countInactive(), 1) << "one copy kept";
    EXPECT_EQ(pool->get_countActive(), 0);
    EXPECT_EQ(pool->Get(), first);
    EXPECT_NE(pool->Get(), first);
    EXPECT_EQ(pool->get_countAll(), 2);

    const auto list = ListPool<std::int32_t>::Get();
    // The item gives the later emptiness check something to prove.
    list->Add(7);
    ListPool<std::int32_t>::Release(list);
    const auto again = ListPool<std::int32_t>::Get();
    EXPECT_EQ(again, list);
    EXPECT_EQ(again->Count(), 0) << "released lists come back empty";
}

// Each setter returns whether it changed the target, which lets a property setter skip its
// follow-up work when the value is the one it has.
TEST_F(CollectionTest, ChangeOnlyAssignment)
{
    Color color(1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_FALSE(SetPropertyUtility::SetColor(color, Color(1.0f, 0.0f, 0.0f, 1.0f)));
    // A difference in alpha alone has to count as a change.
    EXPECT_TRUE(SetPropertyUtility::SetColor(color, Color(1.0f, 0.0f, 0.0f, 0.5f)));
    EXPECT_EQ(color.a, 0.5f);
    std::int32_t value = 3;
    EXPECT_FALSE(SetPropertyUtility::SetStruct(value, 3));
    EXPECT_TRUE(SetPropertyUtility::SetStruct(value, 4));
    Ref<GameObject> current;
    // Null over null is no change, so no update would be triggered for an unset reference.
    EXPECT_FALSE(SetPropertyUtility::SetClass(current, Ref<GameObject>()));
    EXPECT_TRUE(SetPropertyUtility::SetClass(current, objects[0]));
    EXPECT_FALSE(SetPropertyUtility::SetClass(current, objects[0]));
    OrvanEngine::Object::DestroyImmediate(objects[1]);
    Ref<GameObject> destroyed = objects[1];
    EXPECT_FALSE(SetPropertyUtility::SetClass(destroyed, Ref<GameObject>())) << "a destroyed object equals null";
}

namespace
{
    // The recorder is bound as a template argument and can capture nothing, so its results go to a
    // static list that a test must clear before use.
    std::vector<Color>& Colors()
    {
        static std::vector<Color> colors;
        return colors;
    }
    void RecordColor(Color color) { Colors().push_back(color); }
}

// Alpha mode takes red, green and blue from the start colour and blends alpha alone: the target is
// blue, yet each step stays red while alpha falls from 1 to 0.
TEST_F(CollectionTest, AnAlphaTweenStaysRedAndEndsAtOne)
{
    using namespace OrvanEngine::UI::CoroutineTween;
    Colors().clear();
    const Ref<OrvanEngine::MonoBehaviour> container = objects[0]->AddComponent<TweenHost>();
    ASSERT_NE(container, nullptr);
    const auto runner = TweenRunner<ColorTween>::New();
    runner->Init(container);
    ColorTween tween{};
    tween.m_StartColor = Color(1.0f, 0.0f, 0.0f, 1.0f);
    tween.m_TargetColor = Color(0.0f, 0.0f, 1.0f, 0.0f);
    tween.m_TweenMode = ColorTween::ColorTweenMode::Alpha;
    tween.m_Duration = 0.1f;
    tween.m_IgnoreTimeScale = true;
    tween.AddOnChangedCallback(Scripting::NewStaticDelegate<OrvanEngine::OrvanAction<Color>, &RecordColor>());
    runner->StartTween(tween);
    // Twelve frames of a sixtieth are 0.2 seconds, twice the duration, so the tween is certain to
    // have finished.
    for (int i = 0; i < 12; ++i)
        scene.StepFrame(1.0 / 60.0);
    ASSERT_GE(Colors().size(), 2u);
    // Starts above the alpha range, so the first recorded step passes the falling check.
    float previous = 2.0f;
    for (const Color& c : Colors())
    {
        EXPECT_EQ(c.r, 1.0f);
        EXPECT_EQ(c.b, 0.0f);
        EXPECT_LE(c.a, previous);
        previous = c.a;
    }
    EXPECT_EQ(Colors().back().a, 0.0f) << "the last step is at exactly 1";

    // An inactive container takes the end value at once.
    Colors().clear();
    tween.m_TweenMode = ColorTween::ColorTweenMode::All;
    objects[0]->SetActive(false);
    // No frame is stepped after this call, so the single colour must come from StartTween itself.
    // An inactive object cannot run a coroutine, and without this path the target would not be
    // reached.
    runner->StartTween(tween);
    ASSERT_EQ(Colors().size(), 1u);
    EXPECT_EQ(Colors()[0].b, 1.0f);
}
