/*
 * Gives the legacy animation tests their common ground: a script runtime, probe scripts that log
 * events, clips built in code and a small scene. The global environment starts the runtime and
 * registers the probe classes once, before the first test; the fixture then builds a fresh root
 * and child for each test. The clip helpers finish the clip's load again after each change, so
 * clips can be put together step by step. The probes write to one list for the whole process,
 * which the fixture empties before each test.
 */
#include "Runtime/Animation/Tests/LegacyAnimationTestSupport.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Scripts/EngineApi/Core/Transform.h"

#include <sstream>

namespace LegacyAnimationTests
{
std::vector<std::string>& EventProbe::Calls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

// Stream formatting drops trailing zeros, so 1.5 is logged as "float 1.5" and 2 as "float 2".
void EventProbe::OnFloat(float value)
{
    std::ostringstream text;
    text << "float " << value;
    Calls().push_back(text.str());
}

void EventProbe::OnText(Scripting::Ref<System::String> value)
{
    Calls().push_back("string " + Scripting::ToUTF8(value));
}

// One line in a fixed order: function, time, string, float, int, source, state name. For example:
// event OnEvent 0.5 hi 1.5 3 legacy Move.
void EventProbe::OnEvent(Scripting::Ref<OrvanEngine::AnimationEvent> event)
{
    std::ostringstream text;
    text << "event " << Scripting::ToUTF8(event->get_functionName()) << " " << event->get_time() << " "
         << Scripting::ToUTF8(event->get_stringParameter()) << " " << event->get_floatParameter() << " "
         << event->get_intParameter() << " " << (event->get_isFiredByLegacy() ? "legacy " : "other ")
         << Scripting::ToUTF8(event->get_animationState()->get_name());
    Calls().push_back(text.str());
}

void EventProbe::OnObject(Scripting::Ref<OrvanEngine::Object> object)
{
    Calls().push_back("object " + (object != nullptr ? Scripting::ToUTF8(object->get_name()) : std::string("null")));
}

void EventProbe::Rewind(Scripting::Ref<OrvanEngine::AnimationEvent> event)
{
    Calls().push_back("Rewind");
    event->get_animationState()->set_time(0.0f);
}

// Only the speed changes; the state is not disabled and its time is not set.
void EventProbe::Halt(Scripting::Ref<OrvanEngine::AnimationEvent> event)
{
    Calls().push_back("Halt");
    event->get_animationState()->set_speed(0.0f);
}

void EventProbe::DestroyNow()
{
    // Logged first, while the probe still has its game object; the list is static and outlives
    // both.
    Calls().push_back("DestroyNow");
    OrvanEngine::Object::DestroyImmediate(Scripting::Ref<OrvanEngine::Object>(get_gameObject().Get()));
}

AnimationClip& NewClip(const char* name, int wrapMode)
{
    auto* clip =
        static_cast<AnimationClip*>(Produce(AnimationClip::kClassID, 0, kMemAnimation, ObjectCreationMode::Default));
    clip->SetName(name);
    clip->SetLegacy(true);
    clip->SetWrapMode(wrapMode);
    clip->FinishLoad(AwakeFromLoadMode::Default);
    return *clip;
}

// Each segment's slope goes to the key before it as outSlope and to the key after it as inSlope:
// keys (0, 0) and (2, 4) both get 4 * (1 / 2) = 2. The outer slopes of the first and last key stay
// as constructed. Times must strictly ascend, since the slope divides by their difference.
template <class T>
void AddLinearKeys(AnimationCurveTpl<T>& curve, const std::vector<std::pair<float, T>>& keys)
{
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        KeyframeTpl<T> key(keys[i].first, keys[i].second);
        if (i + 1 < keys.size())
            key.outSlope = (keys[i + 1].second - keys[i].second) * (1.0f / (keys[i + 1].first - keys[i].first));
        if (i > 0)
            key.inSlope = (keys[i].second - keys[i - 1].second) * (1.0f / (keys[i].first - keys[i - 1].first));
        curve.AddKey(key);
    }
}

void AddPositionCurve(AnimationClip& clip, const char* path, const Vector3Keys& keys)
{
    AnimationClip::Vector3Curve& curve = clip.GetPositionCurves().emplace_back();
    curve.path = path;
    AddLinearKeys(curve.curve, keys);
    clip.FinishLoad(AwakeFromLoadMode::Default);
}

void AddFloatCurve(AnimationClip& clip, const char* path, int classID, const char* attribute, const FloatKeys& keys)
{
    AnimationClip::FloatCurve& curve = clip.GetFloatCurves().emplace_back();
    curve.path = path;
    curve.classID = classID;
    curve.attribute = attribute;
    AddLinearKeys(curve.curve, keys);
    clip.FinishLoad(AwakeFromLoadMode::Default);
}

void AddRotationCurve(AnimationClip& clip, const char* path, const Quaternionf& rotation)
{
    AnimationClip::QuaternionCurve& curve = clip.GetRotationCurves().emplace_back();
    curve.path = path;
    // Two equal keys hold one rotation while giving the curve a length of 1 s.
    curve.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, rotation));
    curve.curve.AddKey(KeyframeTpl<Quaternionf>(1.0f, rotation));
    clip.FinishLoad(AwakeFromLoadMode::Default);
}

// Keeps the events sorted by time, and events of one time in the order they were added: with
// events at 0.5 and 1, another at 0.5 goes between them. The reference points into the clip's own
// list, so fill in the parameters before adding the next event, which may move it.
AnimationEvent& AddEvent(AnimationClip& clip, float time, const char* function)
{
    AnimationClip::Events& events = clip.GetEvents();
    auto at = std::upper_bound(events.begin(), events.end(), time,
                               [](float t, const AnimationEvent& event) { return t < event.time; });
    AnimationEvent& event = *events.insert(at, AnimationEvent{});
    event.time = time;
    event.functionName = function;
    clip.FinishLoad(AwakeFromLoadMode::Default);
    return event;
}

// Needs at least one key. Between keys it mixes by the share of the segment passed: for (0, (0, 0,
// 0)) and (2, (4, 2, 0)) at t = 0.5, u is 0.25 and the result (1, 0.5, 0).
Vector3f LinearAt(const Vector3Keys& keys, float t)
{
    if (t <= keys.front().first)
        return keys.front().second;
    for (std::size_t i = 1; i < keys.size(); ++i)
    {
        if (t <= keys[i].first)
        {
            const float u = (t - keys[i - 1].first) / (keys[i].first - keys[i - 1].first);
            return keys[i - 1].second + (keys[i].second - keys[i - 1].second) * u;
        }
    }
    return keys.back().second;
}

UiTestScene::Options EmptySceneOptions()
{
    UiTestScene::Options options;
    options.createHierarchy = false;
    return options;
}

namespace
{
class Environment : public testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(UiTestScene::StartRuntime("LegacyAnimationTests"));
        // The shader property names that material curves resolve to.
        m_MadePropertyNames = ShaderPropertyID::Lookup("_Color") < 0;
        // A negative id is taken to mean that the name table is not set up yet. The flag lets
        // TearDown clean up the table only if it was made here.
        if (m_MadePropertyNames)
            InitShaderPropertyNames(nullptr);
        const ScriptingImagePtr image = CreateScriptingImage("LegacyAnimationTestScripts.dll");
        Scripting::RegisterEnum<Mood>(image, "AnimationScripts", "Mood");
        Scripting::ClassBuilder<EventProbe> probe(image, "AnimationScripts", "EventProbe",
                                                  OrvanEngine::MonoBehaviour::s_ScriptingClass);
        // A method added to the probe needs its own line here, before Register, to be part of the
        // registered class.
        ORVAN_SCRIPTING_METHOD(probe, Step);
        ORVAN_SCRIPTING_METHOD(probe, OnFloat);
        ORVAN_SCRIPTING_METHOD(probe, OnInt);
        ORVAN_SCRIPTING_METHOD(probe, OnText);
        ORVAN_SCRIPTING_METHOD(probe, OnMood);
        ORVAN_SCRIPTING_METHOD(probe, OnEvent);
        ORVAN_SCRIPTING_METHOD(probe, OnObject);
        ORVAN_SCRIPTING_METHOD(probe, OnTwo);
        ORVAN_SCRIPTING_METHOD(probe, Rewind);
        ORVAN_SCRIPTING_METHOD(probe, Halt);
        ORVAN_SCRIPTING_METHOD(probe, DestroyNow);
        probe.Register();
        Scripting::ClassBuilder<OtherProbe> other(image, "AnimationScripts", "OtherProbe",
                                                  OrvanEngine::MonoBehaviour::s_ScriptingClass);
        ORVAN_SCRIPTING_METHOD(other, Step);
        other.Register();
    }
    void TearDown() override
    {
        UiTestScene::StopRuntime();
        if (m_MadePropertyNames)
            CleanupShaderPropertyNames(nullptr);
    }

private:
    bool m_MadePropertyNames = false;
};

// The initialiser runs before main, so the environment is in place when the tests start.
// GoogleTest owns and deletes it.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new Environment);
} // namespace

LegacyAnimationTest::LegacyAnimationTest() : scene(EmptySceneOptions()) {}

void LegacyAnimationTest::SetUp()
{
    EventProbe::Calls().clear();
    root = UiTestScene::NewObject("Root");
    childObject = UiTestScene::NewObject("Child");
    childObject->get_transform()->SetParent(root->get_transform(), false);
    animationRef = root->AddComponent<OrvanEngine::Animation>();
    // The native pointers are borrowed from the script objects. A test that destroys the child
    // must clear its pointer and not call ChildPosition afterwards.
    animation = static_cast<::Animation*>(GetCachedPtrFromScriptingObject(animationRef.Get()));
    auto* childNative = static_cast<GameObject*>(GetCachedPtrFromScriptingObject(childObject.Get()));
    child = childNative->QueryTransform();
    // The first frames after the clock's reset take nominal steps; from
    // here on a frame advances the time by its own length.
    Frame(1.0 / 60.0);
    Frame(1.0 / 60.0);
}

void LegacyAnimationTest::TearDown()
{
    animation = nullptr;
    child = nullptr;
    animationRef = nullptr;
    childObject = nullptr;
    root = nullptr;
}

Vector3f LegacyAnimationTest::ChildPosition() const
{
    return child->GetLocalPosition();
}

AnimationState& LegacyAnimationTest::AddClip(AnimationClip& clip)
{
    // The component holds the state; the caller gets a reference to it, not a copy.
    AnimationState* state = animation->AddClip(clip);
    EXPECT_NE(state, nullptr);
    return *state;
}
} // namespace LegacyAnimationTests
