#pragma once
// The on/off control: a check box, or a radio button with a group number.
// Switching fades or jumps its active widget, plays its animation forward or
// backward, runs its change events under UIToggle::current and keeps the
// other enabled members of its group off. UIToggledObjects and
// UIToggledComponents switch objects or components with the toggle on their
// own object; they act only inside that toggle's change events. Main thread
// only.

#include "App/UIToolkit/Interaction/EventDelegate.h"

#include <cstdint>

class UIWidget;
namespace OrvanEngine
{
    class Animation;
}

class UIToggle : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIToggle)
public:
    class Validate final : public Scripting::Delegate<bool(bool)>
    {
        ORVAN_SCRIPTING_CLASS(Validate)
    };
    using ToggleList = System::Collections::Generic::List<Scripting::Ref<UIToggle>>;

    void Construct();

    bool get_value() { return mStarted ? mIsActive : startsActive; }
    void set_value(bool v);
    // Obsolete: use value.
    bool get_isChecked() { return get_value(); }
    void set_isChecked(bool v) { set_value(v); }

    static Scripting::Ref<UIToggle> GetActiveToggle(std::int32_t group);
    void Set(bool state);

    void OnEnable();
    void OnDisable();
    void Start();
    void OnClick();

    static void ResetStatics();

    // Stored.
    std::int32_t group;
    Scripting::Ref<UIWidget> activeSprite;
    Scripting::Ref<OrvanEngine::Animation> activeAnimation;
    bool startsActive;
    bool instantTween;
    bool optionCanBeNone;
    EventDelegate::ListRef onChange;
    Scripting::Ref<Validate> validator;
    Scripting::Ref<UIWidget> checkSprite;
    Scripting::Ref<OrvanEngine::Animation> checkAnimation;
    Scripting::Ref<OrvanEngine::GameObject> eventReceiver;
    Scripting::Ref<System::String> functionName;
    bool startsChecked;
    // Run-time.
    bool mIsActive;
    bool mStarted;

    // The enabled toggles, in the order they were enabled.
    inline static Scripting::Ref<ToggleList> list;
    inline static Scripting::Ref<UIToggle> current;

private:
    static Scripting::Ref<ToggleList> EnabledToggles();
};

class UIToggledComponents : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIToggledComponents)
public:
    using ComponentList = System::Collections::Generic::List<Scripting::Ref<OrvanEngine::MonoBehaviour>>;

    void Construct();
    void Awake();
    // Nothing outside a toggle's change events.
    void Toggle();

    Scripting::Ref<ComponentList> activate;
    Scripting::Ref<ComponentList> deactivate;
    Scripting::Ref<OrvanEngine::MonoBehaviour> target;
    bool inverse;
};

class UIToggledObjects : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIToggledObjects)
public:
    using ObjectList = System::Collections::Generic::List<Scripting::Ref<OrvanEngine::GameObject>>;

    void Construct();
    void Awake();
    // Nothing outside a toggle's change events.
    void Toggle();
    void Set(Scripting::Ref<OrvanEngine::GameObject> go, bool state);

    Scripting::Ref<ObjectList> activate;
    Scripting::Ref<ObjectList> deactivate;
    Scripting::Ref<OrvanEngine::GameObject> target;
    bool inverse;
};

void RegisterToggleClasses(ScriptingImagePtr image);
