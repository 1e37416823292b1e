// Property references and bindings over a script component's fields and
// properties: the conversion table, the three directions and the update
// conditions.

#include "App/UIToolkit/Interaction/PropertyBinding.h"
#include "App/UIToolkit/Interaction/Tests/HandlerScripts.h"
#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using Scripting::Ref;

namespace
{
    using Scripting::Box;

    // Set takes its value as a plain object, so text is handed over through the base type.
    Ref<System::Object> Str(const char* text) { return Ref<System::Object>(Scripting::NewString(text).Get()); }

    // The bindings work on plain components, so the scene is made without its usual hierarchy.
    UiTestScene::Options NoHierarchy()
    {
        UiTestScene::Options options;
        options.createHierarchy = false;
        return options;
    }

    class PropertyBindingTest : public testing::Test
    {
    protected:
        PropertyBindingTest() : scene(NoHierarchy())
        {
            from = UiTestScene::NewObject("From")->AddComponent<BoundScript>();
            to = UiTestScene::NewObject("To")->AddComponent<BoundScript>();
        }

        // Makes a new reference at each call, so no test depends on what an earlier reference has
        // already looked up.
        static Ref<PropertyReference> Ref_(const Ref<BoundScript>& c, const char* name)
        {
            return PropertyReference::New(Ref<OrvanEngine::Component>(c.Get()), Scripting::NewString(name));
        }

        // The source always lies on "from" and the target on "to". The direction decides which of
        // them is written. The members are filled in after AddComponent, so a test must then call
        // UpdateTarget or step the scene to see a copy.
        Ref<PropertyBinding> Bind(const char* sourceName, const char* targetName,
                                  PropertyBinding::Direction direction = PropertyBinding::Direction::SourceToTarget,
                                  PropertyBinding::UpdateCondition update = PropertyBinding::UpdateCondition::EveryUpdate)
        {
            Ref<PropertyBinding> b = UiTestScene::NewObject("Binding")->AddComponent<PropertyBinding>();
            b->source = Ref_(from, sourceName);
            b->target = Ref_(to, targetName);
            b->direction = direction;
            b->update = update;
            return b;
        }

        static std::string Text(const Ref<System::String>& s) { return s != nullptr ? Scripting::ToUTF8(s) : "<none>"; }

        // Declared before the two references, so it is built before them and destroyed after them.
        UiTestScene scene;
        Ref<BoundScript> from;
        Ref<BoundScript> to;
    };
}

// Each case writes one value through a fresh reference and then checks all the fields, so a write
// that lands in the wrong one is noticed too. "amount" is a property that stores into ratio, which
// is why both share a column.
TEST_F(PropertyBindingTest, SetConvertsTextIntAndFloatAsTheTableSays)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* member;
        Ref<System::Object> value;
        bool ok;
        std::int32_t whole;  // expected when the member is "whole"
        float ratio;         // expected when it is "ratio" or "amount"
        const char* text;    // expected when it is "text"
    };
    // Floats going into an int round halves to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    // NaN gives 0 and 1e20 stops at the largest int, while text beyond the range fails. In text
    // for a float, " 1,234.5e1 " loses its spaces and comma and becomes 1234.5 * 10 = 12345.
    // Parentheses or a trailing minus make a number negative. An int is not accepted for a float
    // member.
    const Case cases[] = {
        {"whole", Str("42"), true, 42, 0.0f, nullptr},
        {"whole", Str(" -7 "), true, -7, 0.0f, nullptr},
        {"whole", Str("4.5"), false, 0, 0.0f, nullptr},
        {"whole", Str("99999999999"), false, 0, 0.0f, nullptr},
        {"whole", Box(2.5f), true, 2, 0.0f, nullptr},
        {"whole", Box(3.5f), true, 4, 0.0f, nullptr},
        {"whole", Box(-2.5f), true, -2, 0.0f, nullptr},
        {"whole", Box(kNaN), true, 0, 0.0f, nullptr},
        {"whole", Box(1e20f), true, std::numeric_limits<std::int32_t>::max(), 0.0f, nullptr},
        {"whole", Box(Scripting::Bool(true)), false, 0, 0.0f, nullptr},
        {"ratio", Str(" 1,234.5e1 "), true, 0, 12345.0f, nullptr},
        {"ratio", Str("(2.5)"), true, 0, -2.5f, nullptr},
        {"ratio", Str("3-"), true, 0, -3.0f, nullptr},
        {"ratio", Str("1e99"), false, 0, 0.0f, nullptr},
        {"ratio", Str("abc"), false, 0, 0.0f, nullptr},
        {"ratio", Box(std::int32_t(7)), false, 0, 0.0f, nullptr},
        {"amount", Str("0.25"), true, 0, 0.25f, nullptr},
        {"text", Box(2.5f), true, 0, 0.0f, "2.5"},
        {"text", Box(std::int32_t(-3)), true, 0, 0.0f, "-3"},
        {"text", Box(Scripting::Bool(false)), true, 0, 0.0f, "False"},
    };
    for (const Case& c : cases)
    {
        // Reset for each case, so that a failed conversion can be seen to leave the member
        // untouched at zero.
        to->whole = 0;
        to->ratio = 0.0f;
        to->text = nullptr;
        // Lives for one pass of the loop, so the messages counted at its end belong to this case
        // alone.
        ScopedLogCapture log;
        const Ref<PropertyReference> r = Ref_(to, c.member);
        // The loop variable refers to the element inside the array, so the pointer difference is
        // the case's index.
        const std::string label = std::string(c.member) + " <- case " + std::to_string(&c - cases);
        EXPECT_EQ(r->Set(c.value), c.ok) << label;
        EXPECT_EQ(to->whole, c.whole) << label;
        EXPECT_EQ(to->ratio, c.ratio) << label;
        if (c.text != nullptr)
        {
            EXPECT_EQ(Text(to->text), c.text) << label;
        }
        EXPECT_EQ(log.GetMessages().size(), c.ok ? 0u : 1u) << label << ": a failed conversion logs while playing";
    }
}

TEST_F(PropertyBindingTest, AbsentValuesMissingMembersAndConvertibility)
{
    to->text = Scripting::NewString("old");
    to->whole = 5;
    // Writing null succeeds for both kinds of member: a reference field becomes null and an int
    // field becomes 0.
    EXPECT_TRUE(Ref_(to, "text")->Set(nullptr));
    EXPECT_EQ(to->text, nullptr);
    EXPECT_TRUE(Ref_(to, "whole")->Set(nullptr)) << "a value field takes its default";
    EXPECT_EQ(to->whole, 0);
    // A name that matches no member is reported through the results: Set gives false, Get gives
    // null, and the type is void.
    EXPECT_FALSE(Ref_(to, "missing")->Set(Box(1)));
    EXPECT_EQ(Ref_(to, "missing")->Get(), nullptr);
    EXPECT_EQ(Ref_(to, "missing")->GetPropertyType(), GetScriptingCorlibClasses().m_Void);

    const auto& corlib = GetScriptingCorlibClasses();
    // CanConvert sees types only and refuses float to int, whereas CanConvertValue has the 2.5 in
    // hand and can try it. Text is always a possible target for a float, even without a value.
    EXPECT_FALSE(PropertyReference::CanConvert(corlib.m_Single, corlib.m_Int32)) << "no value to convert";
    EXPECT_TRUE(PropertyReference::CanConvert(corlib.m_Single, corlib.m_String));
    EXPECT_TRUE(PropertyReference::CanConvertValue(Box(2.5f), corlib.m_Int32));
    EXPECT_FALSE(PropertyReference::CanConvertValue(Str("x"), corlib.m_Single));

    EXPECT_EQ(Text(Ref_(to, "whole")->ToString()), "BoundScript.whole");
    // Two separately made references are equal when component and member name agree. The next line
    // changes just the component.
    EXPECT_TRUE(Ref_(to, "whole")->Equals(Ref<System::Object>(Ref_(to, "whole").Get())));
    EXPECT_FALSE(Ref_(to, "whole")->Equals(Ref<System::Object>(Ref_(from, "whole").Get())));
    EXPECT_TRUE(Ref_(to, "")->Equals(nullptr)) << "an invalid reference equals none";
    // These two differ in both component and name and still share a hash code. Equality must
    // therefore be settled by Equals, and the hash cannot be used to tell references apart.
    EXPECT_EQ(Ref_(to, "a")->GetHashCode(), Ref_(from, "b")->GetHashCode());
}

TEST_F(PropertyBindingTest, DirectionsAndAGetterlessSource)
{
    from->ratio = 2.5f;
    Bind("ratio", "whole")->UpdateTarget();
    EXPECT_EQ(to->whole, 2);

    to->whole = 9;
    // Despite its name, UpdateTarget writes the source in this direction: the 9 travels from "to"
    // to "from".
    Bind("whole", "whole", PropertyBinding::Direction::TargetToSource)->UpdateTarget();
    EXPECT_EQ(from->whole, 9);

    // An old text is put there first, so that a written null can be told from a target that was
    // never touched.
    to->text = Scripting::NewString("kept");
    Bind("writeOnly", "text")->UpdateTarget();
    EXPECT_EQ(to->text, nullptr) << "a property without a getter reads as none, and none is written";
}

TEST_F(PropertyBindingTest, BothWaysNeedsOneTypeAndCopiesWhicheverSideChanged)
{
    from->whole = 3;
    to->ratio = 1.0f;
    // An int on one side and a float on the other: the binding leaves both values as they were, 3
    // and 1.0, although a one-way copy from int to text or float to int would convert.
    Ref<PropertyBinding> mixed = Bind("whole", "ratio", PropertyBinding::Direction::BothWays);
    mixed->UpdateTarget();
    EXPECT_EQ(to->ratio, 1.0f) << "int and float members are not bound both ways";
    EXPECT_EQ(from->whole, 3);

    // Both members are floats, and "amount" reads and writes ratio on "to". The binding must
    // remember the last value to know which side moved: 4 goes to the target, then the target's 6
    // goes back to the source.
    Ref<PropertyBinding> both = Bind("ratio", "amount", PropertyBinding::Direction::BothWays);
    from->ratio = 4.0f;
    both->UpdateTarget();
    EXPECT_EQ(to->ratio, 4.0f) << "the source changed first";
    to->ratio = 6.0f;
    both->UpdateTarget();
    EXPECT_EQ(from->ratio, 6.0f) << "then the target alone changed";
    // Nothing has changed since the last copy, so a further update must leave both sides at 6.
    both->UpdateTarget();
    EXPECT_EQ(from->ratio, 6.0f);
    EXPECT_EQ(to->ratio, 6.0f);
}

TEST_F(PropertyBindingTest, UpdateConditionsChooseTheFramePhaseAndAtStartCopiesOnce)
{
    // Creating the bindings copies nothing yet. The values set below are still in time, because
    // the first copy happens in the frame that follows.
    Ref<PropertyBinding> once = Bind("whole", "whole", PropertyBinding::Direction::SourceToTarget,
                                     PropertyBinding::UpdateCondition::AtStart);
    Ref<PropertyBinding> late = Bind("ratio", "ratio", PropertyBinding::Direction::SourceToTarget,
                                     PropertyBinding::UpdateCondition::EveryLateUpdate);
    from->whole = 1;
    from->ratio = 1.5f;
    scene.StepFrame();
    EXPECT_EQ(to->whole, 1);
    // The binding switches itself off after its copy at start, so later frames do not reach it.
    EXPECT_FALSE(once->get_enabled());
    EXPECT_EQ(to->ratio, 1.5f);
    from->whole = 2;
    from->ratio = 2.5f;
    scene.StepFrame();
    EXPECT_EQ(to->whole, 1) << "copied at start only";
    EXPECT_EQ(to->ratio, 2.5f);
    // Both sides hold 2.5 here, so this call has nothing to show. The one after the change to 3.5
    // is the real check.
    late->Update();
    from->ratio = 3.5f;
    late->Update();
    EXPECT_EQ(to->ratio, 2.5f) << "Update does nothing for a late-update binding";
}
