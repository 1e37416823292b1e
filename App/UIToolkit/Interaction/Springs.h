#pragma once
// Springs: each frame a position covers a fraction of the remaining way to
// its target, set by a strength and the frame time (LoomMath::SpringLerp),
// until it is near enough to snap. SpringPosition moves any transform, in
// local or world space; SpringPanel moves a clipping panel and shifts its
// clip offset the other way, so the content slides under a clip region
// that stays put on screen. Both start through a static Begin, notify once
// on arrival and disable themselves. Main thread only.

#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Vectors.h"

class UIPanel;
class UIScrollView;
namespace OrvanEngine
{
    class Transform;
}

class SpringPosition : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(SpringPosition)
public:
    using GameObjectRef = Scripting::Ref<OrvanEngine::GameObject>;
    using Vector3 = OrvanEngine::Vector3;

    class FinishHandler final : public Scripting::Delegate<void()>
    {
        ORVAN_SCRIPTING_CLASS(FinishHandler)
    };

    void Construct();

    // Takes or adds the spring on go. A disabled one is enabled and
    // measures its snap distance again on its next step; a running one
    // keeps it.
    static Scripting::Ref<SpringPosition> Begin(GameObjectRef go, Vector3 pos, float strength);

    void Start();
    void Update();
    void NotifyFinished();

    static void ResetStatics() { current = nullptr; }

    // Stored.
    Vector3 target;
    float strength;
    bool worldSpace;
    bool useUnscaledTime;
    bool refreshScrollView;
    Scripting::Ref<FinishHandler> finishHandler;
    GameObjectRef messageTarget;
    Scripting::Ref<System::String> finishedMessage;
    // Run-time.
    Scripting::Ref<OrvanEngine::Transform> cachedTransform;
    // Squared snap distance; 0 until the first step measures it.
    float threshold;
    Scripting::Ref<UIScrollView> cachedScrollView;

    // The spring whose arrival notification is running.
    inline static Scripting::Ref<SpringPosition> current;
};

class SpringPanel : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(SpringPanel)
public:
    using GameObjectRef = Scripting::Ref<OrvanEngine::GameObject>;
    using Vector3 = OrvanEngine::Vector3;

    class FinishHandler final : public Scripting::Delegate<void()>
    {
        ORVAN_SCRIPTING_CLASS(FinishHandler)
    };

    void Construct();

    static Scripting::Ref<SpringPanel> Begin(GameObjectRef go, Vector3 pos, float strength);

    void Start();
    void Update();

    // Overridable, in slot order.
    virtual void AdvanceTowardsTarget();

    static void ResetStatics() { current = nullptr; }

    // Stored.
    Vector3 target;
    float strength;
    Scripting::Ref<FinishHandler> finishHandler;
    // Run-time; without a panel the spring moves its transform alone.
    Scripting::Ref<UIPanel> cachedPanel;
    Scripting::Ref<OrvanEngine::Transform> cachedTransform;
    Scripting::Ref<UIScrollView> cachedScrollView;

    // The spring whose arrival handler is running.
    inline static Scripting::Ref<SpringPanel> current;
};

void RegisterSpringClasses(ScriptingImagePtr image);
