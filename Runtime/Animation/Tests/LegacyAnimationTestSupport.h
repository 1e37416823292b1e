#pragma once
// What the legacy Animation tests share: a headless scene with the
// engine's classes, the frame loop on a clock moved by hand and the script
// runtime; a root object with an Animation component and one child; legacy
// clips made in code with linear keys; and script components that record
// the animation events they receive. Main thread.

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Scripts/EngineApi/Animation/AnimationApi.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

class Transform;

namespace LegacyAnimationTests
{
enum class Mood : std::int32_t
{
    Calm = 0,
    Glad = 3,
};

// Every event it receives becomes one line of Calls().
class EventProbe : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(EventProbe)
public:
    static std::vector<std::string>& Calls();

    void Step() { Calls().push_back("Step"); }
    void OnFloat(float value);
    void OnInt(std::int32_t value) { Calls().push_back("int " + std::to_string(value)); }
    void OnText(Scripting::Ref<System::String> value);
    void OnMood(Mood value) { Calls().push_back("enum " + std::to_string(std::int32_t(value))); }
    void OnEvent(Scripting::Ref<OrvanEngine::AnimationEvent> event);
    void OnObject(Scripting::Ref<OrvanEngine::Object> object);
    void OnTwo(float, std::int32_t) { Calls().push_back("two"); }
    // Puts the state that fired back to 0.
    void Rewind(Scripting::Ref<OrvanEngine::AnimationEvent> event);
    // Halts the state that fired.
    void Halt(Scripting::Ref<OrvanEngine::AnimationEvent> event);
    // Tries to destroy its own game object at once.
    void DestroyNow();
};

// A second script with a method of the probe's name.
class OtherProbe : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(OtherProbe)
public:
    void Step() { EventProbe::Calls().push_back("other Step"); }
};

using Vector3Keys = std::vector<std::pair<float, Vector3f>>;
using FloatKeys = std::vector<std::pair<float, float>>;

// A legacy clip of the name; wrap mode 0 takes the component's.
AnimationClip& NewClip(const char* name, int wrapMode = 0);
// Keys joined by straight lines (each key's slopes are its segments').
void AddPositionCurve(AnimationClip& clip, const char* path, const Vector3Keys& keys);
void AddFloatCurve(AnimationClip& clip, const char* path, int classID, const char* attribute, const FloatKeys& keys);
void AddRotationCurve(AnimationClip& clip, const char* path, const Quaternionf& rotation);
AnimationEvent& AddEvent(AnimationClip& clip, float time, const char* function);
// The value of linear keys at t (clamped to the ends).
Vector3f LinearAt(const Vector3Keys& keys, float t);

// A scene without the toolkit's UI root.
UiTestScene::Options EmptySceneOptions();

class LegacyAnimationTest : public testing::Test
{
protected:
    LegacyAnimationTest();
    void SetUp() override;
    void TearDown() override;

    // One frame of the player loop, seconds later.
    void Frame(double seconds) { scene.StepFrame(seconds); }
    Vector3f ChildPosition() const;
    // The clip made, added and returned with its state.
    AnimationState& AddClip(AnimationClip& clip);

    UiTestScene scene;
    Scripting::Ref<OrvanEngine::GameObject> root;
    Scripting::Ref<OrvanEngine::GameObject> childObject;
    Scripting::Ref<OrvanEngine::Animation> animationRef;
    ::Animation* animation = nullptr;
    Transform* child = nullptr;
};
} // namespace LegacyAnimationTests
