#pragma once
// Small components that turn the event camera's messages into hooks other
// code can use without a component of its own: UIEventListener (one plain
// multicast callback per message, attached on demand), UIEventTrigger (one
// event list per phase, configured on the object), UIForwardEvents (re-sends
// chosen messages to another object) and ValueEventRelay (an int and a 2D
// vector set by name, each setting running a list). Main thread only.

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Math/Vectors.h"

class UIEventListener : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIEventListener)
public:
    using GameObjectRef = Scripting::Ref<OrvanEngine::GameObject>;
    class VoidDelegate final : public Scripting::Delegate<void(GameObjectRef)>
    {
        ORVAN_SCRIPTING_CLASS(VoidDelegate)
    };
    class BoolDelegate final : public Scripting::Delegate<void(GameObjectRef, bool)>
    {
        ORVAN_SCRIPTING_CLASS(BoolDelegate)
    };
    class FloatDelegate final : public Scripting::Delegate<void(GameObjectRef, float)>
    {
        ORVAN_SCRIPTING_CLASS(FloatDelegate)
    };
    class VectorDelegate final : public Scripting::Delegate<void(GameObjectRef, OrvanEngine::Vector2)>
    {
        ORVAN_SCRIPTING_CLASS(VectorDelegate)
    };
    class ObjectDelegate final : public Scripting::Delegate<void(GameObjectRef, GameObjectRef)>
    {
        ORVAN_SCRIPTING_CLASS(ObjectDelegate)
    };
    class KeyCodeDelegate final : public Scripting::Delegate<void(GameObjectRef, OrvanEngine::KeyCode)>
    {
        ORVAN_SCRIPTING_CLASS(KeyCodeDelegate)
    };

    // The listener on go, added when there is none; a missing object raises
    // the null-reference error.
    static Scripting::Ref<UIEventListener> Get(GameObjectRef go);

    void OnSubmit();
    void OnClick();
    void OnDoubleClick();
    void OnHover(bool isOver);
    void OnPress(bool isPressed);
    void OnSelect(bool selected);
    void OnScroll(float delta);
    void OnDragStart();
    void OnDrag(OrvanEngine::Vector2 delta);
    void OnDragOver();
    void OnDragOut();
    void OnDragEnd();
    void OnDrop(GameObjectRef go);
    void OnKey(OrvanEngine::KeyCode key);
    void OnTooltip(bool show);

    Scripting::Ref<System::Object> parameter;
    Scripting::Ref<VoidDelegate> onSubmit;
    Scripting::Ref<VoidDelegate> onClick;
    Scripting::Ref<VoidDelegate> onDoubleClick;
    Scripting::Ref<BoolDelegate> onHover;
    Scripting::Ref<BoolDelegate> onPress;
    Scripting::Ref<BoolDelegate> onSelect;
    Scripting::Ref<FloatDelegate> onScroll;
    Scripting::Ref<VoidDelegate> onDragStart;
    Scripting::Ref<VectorDelegate> onDrag;
    Scripting::Ref<VoidDelegate> onDragOver;
    Scripting::Ref<VoidDelegate> onDragOut;
    Scripting::Ref<VoidDelegate> onDragEnd;
    Scripting::Ref<ObjectDelegate> onDrop;
    Scripting::Ref<KeyCodeDelegate> onKey;
    Scripting::Ref<BoolDelegate> onTooltip;
};

class UIEventTrigger : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIEventTrigger)
public:
    void Construct();

    void OnHover(bool isOver);
    void OnPress(bool pressed);
    void OnSelect(bool selected);
    void OnClick();
    void OnDoubleClick();
    void OnDragStart();
    void OnDragEnd();
    void OnDragOver();
    void OnDragOut();
    void OnDrag();

    static void ResetStatics() { current = nullptr; }

    EventDelegate::ListRef onHoverOver;
    EventDelegate::ListRef onHoverOut;
    EventDelegate::ListRef onPress;
    EventDelegate::ListRef onRelease;
    EventDelegate::ListRef onSelect;
    EventDelegate::ListRef onDeselect;
    EventDelegate::ListRef onClick;
    EventDelegate::ListRef onDoubleClick;
    EventDelegate::ListRef onDragStart;
    EventDelegate::ListRef onDragEnd;
    EventDelegate::ListRef onDragOver;
    EventDelegate::ListRef onDragOut;
    EventDelegate::ListRef onDrag;

    inline static Scripting::Ref<UIEventTrigger> current;

private:
    // A list whose handler causes another trigger event drops that event.
    void Run(const EventDelegate::ListRef& list);
};

class UIForwardEvents : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIForwardEvents)
public:
    using GameObjectRef = Scripting::Ref<OrvanEngine::GameObject>;

    void OnHover(bool isOver);
    void OnPress(bool pressed);
    void OnClick();
    void OnDoubleClick();
    void OnSelect(bool selected);
    void OnDrag(OrvanEngine::Vector2 delta);
    void OnDrop(GameObjectRef go);
    void OnSubmit();
    void OnScroll(float delta);

    GameObjectRef target;
    bool onHover;
    bool onPress;
    bool onClick;
    bool onDoubleClick;
    bool onSelect;
    bool onDrag;
    bool onDrop;
    bool onSubmit;
    bool onScroll;

private:
    void Forward(bool flag, const char* message, Scripting::Ref<System::Object> argument);
};

class ValueEventRelay : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(ValueEventRelay)
public:
    // The value is stored and the list runs even when nothing changed.
    void SetInt(std::int32_t value);
    void SetVector(OrvanEngine::Vector2 value);
    void ResetValues();

    EventDelegate::ListRef onIntChanged;
    EventDelegate::ListRef onVectorChanged;
    std::int32_t intValue;
    OrvanEngine::Vector2 vectorValue;
};

void RegisterEventRelayClasses(ScriptingImagePtr image);
