/*
 * Begin reuses or adds the spring on an object, stores target and strength and enables it; Update
 * then steps the transform until it is near enough, puts it exactly on the target, reports the
 * arrival and disables the component. InstallSpringHooks stores the file-local widget functions in
 * static pointers on UIPanel and UIGrid, so it has to run before widget code starts, stops or
 * shifts a spring through them. While an arrival is reported, the static current of the class
 * points at the spring concerned.
 */
#include "App/UIToolkit/Interaction/Springs.h"

#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Interaction/UnscaledClock.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/UIGrid.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Core/Transform.h"

using Scripting::Ref;
using namespace OrvanEngine;

namespace
{
    // An object that already has the component keeps it, so a second Begin redirects the running
    // spring instead of adding a rival that would write the same transform.
    template <class T>
    Ref<T> TakeOrAdd(const Ref<GameObject>& go)
    {
        Ref<T> comp = go->GetComponent<T>();
        if (!Object::op_Implicit(comp))
            comp = go->AddComponent<T>();
        return comp;
    }
}

// ---- SpringPosition ----

void SpringPosition::Construct()
{
    strength = 10.0f;
}

Ref<SpringPosition> SpringPosition::Begin(GameObjectRef go, Vector3 pos, float strength)
{
    Ref<SpringPosition> sp = TakeOrAdd<SpringPosition>(go);
    if (!Object::op_Implicit(sp))
        return nullptr;
    sp->target = pos;
    sp->strength = strength;
    // The handler of an earlier start is dropped, so a caller has to set its own after Begin
    // returns.
    sp->finishHandler = nullptr;
    if (!sp->get_enabled())
    {
        // Zero makes the next Update measure the snap distance from the place the new motion
        // starts at.
        sp->threshold = 0.0f;
        sp->set_enabled(true);
    }
    return sp;
}

void SpringPosition::Start()
{
    cachedTransform = get_transform();
    // The scroll view is looked up here alone, so refreshScrollView has to be set by the time
    // Start runs.
    if (refreshScrollView)
        cachedScrollView = LoomTools::FindInParents<UIScrollView>(get_gameObject());
}

void SpringPosition::Update()
{
    if (cachedTransform == nullptr)
        cachedTransform = get_transform();
    const float delta = useUnscaledTime ? UnscaledClock::get_deltaTime() : Time::get_deltaTime();
    Vector3 p = worldSpace ? cachedTransform->get_position() : cachedTransform->get_localPosition();
    // The snap distance scales with the way to go. In local space a way of 100 units gives 10000 *
    // 0.00001 = 0.1 squared, so the spring snaps within about 0.32 units. Starting on the target
    // gives 0, and the first step then arrives because the test below accepts equality.
    if (threshold == 0.0f)
        threshold = Vector3::SqrMagnitude(p - target) * (worldSpace ? 0.001f : 0.00001f);
    p = LoomMath::SpringLerp(p, target, strength, delta);
    if (worldSpace)
        cachedTransform->set_position(p);
    else
        cachedTransform->set_localPosition(p);

    if (threshold >= Vector3::SqrMagnitude(p - target))
    {
        if (worldSpace)
            cachedTransform->set_position(target);
        else
            cachedTransform->set_localPosition(target);
        NotifyFinished();
        set_enabled(false);
    }
    if (Object::op_Implicit(cachedScrollView))
        cachedScrollView->UpdateScrollbars(true);
}

void SpringPosition::NotifyFinished()
{
    current = Ref<SpringPosition>(this);
    if (finishHandler != nullptr)
        finishHandler->Invoke();
    if (Object::op_Implicit(messageTarget) && !Scripting::ToUTF8(finishedMessage).empty())
        messageTarget->SendMessage(finishedMessage, Ref<System::Object>(this), SendMessageOptions::DontRequireReceiver);
    current = nullptr;
}

// ---- SpringPanel ----

void SpringPanel::Construct()
{
    strength = 10.0f;
}

Ref<SpringPanel> SpringPanel::Begin(GameObjectRef go, Vector3 pos, float strength)
{
    Ref<SpringPanel> sp = TakeOrAdd<SpringPanel>(go);
    if (!Object::op_Implicit(sp))
        return nullptr;
    sp->target = pos;
    sp->strength = strength;
    sp->finishHandler = nullptr;
    sp->set_enabled(true);
    return sp;
}

void SpringPanel::Start()
{
    cachedPanel = GetComponent<UIPanel>();
    cachedScrollView = GetComponent<UIScrollView>();
    cachedTransform = get_transform();
}

void SpringPanel::Update()
{
    AdvanceTowardsTarget();
}

void SpringPanel::AdvanceTowardsTarget()
{
    if (cachedTransform == nullptr)
        cachedTransform = get_transform();
    const float delta = Time::get_unscaledDeltaTime();
    const Vector3 before = cachedTransform->get_localPosition();
    Vector3 after = LoomMath::SpringLerp(before, target, strength, delta);
    bool arrived = false;
    // A fixed squared limit: the panel snaps once it is within 0.1 units of the target.
    if (Vector3::SqrMagnitude(after - target) < 0.01f)
    {
        after = target;
        // Disabled before the handler runs, so a handler that calls Begin again leaves the spring
        // enabled.
        set_enabled(false);
        arrived = true;
    }
    cachedTransform->set_localPosition(after);

    // The content slides under a clip region that stays where it is.
    if (Object::op_Implicit(cachedPanel))
    {
        // Taken after the snap, so the last jump is compensated too. A panel moving from x 0 to
        // -30 gives moved.x = -30 and raises the clip offset by 30, which keeps the clip centre in
        // place.
        const Vector3 moved = after - before;
        Vector2 co = cachedPanel->get_clipOffset();
        co.x -= moved.x;
        co.y -= moved.y;
        cachedPanel->set_clipOffset(co);
    }
    if (Object::op_Implicit(cachedScrollView))
        cachedScrollView->UpdateScrollbars(false);

    if (arrived && finishHandler != nullptr)
    {
        current = Ref<SpringPanel>(this);
        finishHandler->Invoke();
        current = nullptr;
    }
}

// ---- The widgets' hooks ----

namespace
{
    void BeginWidgetSpring(Ref<GameObject> go, Vector3 localPosition, float strength, bool refreshScrollView)
    {
        Ref<SpringPosition> sp = SpringPosition::Begin(go, localPosition, strength);
        if (sp == nullptr)
            return;
        sp->worldSpace = false;
        sp->useUnscaledTime = true;
        // The flag is raised but not lowered here, so a request without it leaves an earlier
        // setting alone.
        if (refreshScrollView)
            sp->refreshScrollView = true;
    }

    void StopWidgetSpring(Ref<GameObject> go)
    {
        Ref<SpringPosition> sp = go->GetComponent<SpringPosition>();
        if (Object::op_Implicit(sp))
            sp->set_enabled(false);
    }

    bool ShiftSpringTarget(Ref<GameObject> go, Vector3 offset)
    {
        Ref<SpringPosition> sp = go->GetComponent<SpringPosition>();
        if (!Object::op_Implicit(sp))
            return false;
        // Moving the target rather than the transform lets a motion under way carry on smoothly to
        // the shifted place.
        sp->target = sp->target + offset;
        return true;
    }
}

void InstallSpringHooks()
{
    UIPanel::sBeginSpring = &BeginWidgetSpring;
    UIPanel::sStopSpring = &StopWidgetSpring;
    UIGrid::sShiftSpringTarget = &ShiftSpringTarget;
}
