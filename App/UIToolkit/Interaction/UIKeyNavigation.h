#pragma once
// Keyboard and controller navigation. UIKeyNavigation links a control to
// its neighbours: explicit ones where given, otherwise the nearest enabled
// navigable control in the pressed direction by screen position, sideways
// distance counting double. UIButtonKeys is the older form whose links are
// moved into the navigation fields once. UIKeyBinding ties a key (with an
// optional modifier) to its control as if the pointer pressed, clicked or
// selected it. Main thread only.

#include "App/UIToolkit/Widgets/FastList.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

class UIKeyNavigation : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIKeyNavigation)
public:
    using GameObjectRef = Scripting::Ref<OrvanEngine::GameObject>;

    enum class Constraint : std::int32_t
    {
        None = 0,
        Vertical = 1,
        Horizontal = 2,
        Explicit = 3,
    };

    void Construct() {}

    virtual void OnEnable();
    void OnDisable();
    void OnKey(OrvanEngine::KeyCode key);
    void OnClick();

    GameObjectRef GetLeft();
    GameObjectRef GetRight();
    GameObjectRef GetUp();
    GameObjectRef GetDown();
    // The best candidate in a direction of this object's space; none when
    // nothing lies within about 45 degrees of it.
    GameObjectRef Get(OrvanEngine::Vector3 direction, bool horizontal);
    // The object's screen point when an event camera sees its layer, else
    // its world point (a widget's centre, or its position).
    static OrvanEngine::Vector3 GetCenter(GameObjectRef go);

    static Scripting::Ref<FastList<Scripting::Ref<UIKeyNavigation>>> get_list();
    static void ResetStatics() { list = nullptr; }

    // Stored.
    Constraint constraint;
    GameObjectRef onUp;
    GameObjectRef onDown;
    GameObjectRef onLeft;
    GameObjectRef onRight;
    GameObjectRef onClick;
    bool startsSelected;

    inline static Scripting::Ref<FastList<Scripting::Ref<UIKeyNavigation>>> list;
};

class UIButtonKeys : public UIKeyNavigation
{
    ORVAN_SCRIPTING_CLASS(UIButtonKeys)
public:
    void Construct() {}
    void OnEnable() override;
    void MigrateLegacyTargets();

    // Stored after the base's fields.
    Scripting::Ref<UIButtonKeys> legacyClickTarget;
    Scripting::Ref<UIButtonKeys> legacyUpTarget;
    Scripting::Ref<UIButtonKeys> legacyDownTarget;
    Scripting::Ref<UIButtonKeys> legacyLeftTarget;
    Scripting::Ref<UIButtonKeys> legacyRightTarget;
};

class UIKeyBinding : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIKeyBinding)
public:
    enum class Modifier : std::int32_t
    {
        None = 0,
        Shift = 1,
        Control = 2,
        Alt = 3,
    };
    enum class Action : std::int32_t
    {
        PressAndClick = 0,
        Select = 1,
        All = 2,
    };

    void Construct() {}
    void Start();
    void Update();

    // Overridable, in slot order.
    virtual void OnSubmit();
    virtual bool IsModifierActive();
    virtual void OnBindingPress(bool pressed);
    virtual void OnBindingClick();

    // Stored.
    OrvanEngine::KeyCode keyCode;
    Modifier modifier;
    Action action;
    // Run-time.
    bool mIgnoreUp;
    bool mIsInput;
    bool mPress;
};

void RegisterKeyNavigationClasses(ScriptingImagePtr image);
