// The classes of the toolkit's interaction folder as scripts see them. The
// field order is the stored order of scene data.

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "App/UIToolkit/Interaction/PropertyBinding.h"
#include "App/UIToolkit/Interaction/SmallComponents.h"
#include "App/UIToolkit/Interaction/UITooltip.h"
#include "App/UIToolkit/Interaction/UIDragAndDrop.h"
#include "App/UIToolkit/Interaction/UIDragObject.h"
#include "App/UIToolkit/Interaction/UIDraggableCamera.h"
#include "App/UIToolkit/Interaction/EventRelays.h"
#include "App/UIToolkit/Interaction/LanguageSelection.h"
#include "App/UIToolkit/Interaction/Localization.h"
#include "App/UIToolkit/Interaction/Players.h"
#include "App/UIToolkit/Interaction/Springs.h"
#include "App/UIToolkit/Interaction/UIPopupList.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UISavedOption.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Interaction/UICenterScrollViewOnChild.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "App/UIToolkit/Interaction/Tweens.h"
#include "App/UIToolkit/Interaction/TypewriterEffect.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Interaction/UIButtonEffects.h"
#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Interaction/UIKeyNavigation.h"
#include "App/UIToolkit/Interaction/UnscaledClock.h"
#include "App/UIToolkit/Widgets/UINativeSprite.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

using namespace OrvanEngine;

namespace
{
    // Passed with each .ctor entry in these functions, which binds that name to the class's
    // Construct.
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
    // Public to scripts yet kept out of scene data. A field with this flag can be added, moved or
    // removed without disturbing the stored order.
    constexpr std::uint32_t kRunTime = kFieldAttributePublic | kFieldAttributeNotSerialized;
    constexpr std::uint32_t kPrivateRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;

    // Both values are static getters, so scripts read them from the class without an instance.
    // Each Property entry refers to its accessor by string: a renamed getter must be changed in
    // that string too, and the compiler won't notice a mismatch.
    void RegisterClock(ScriptingImagePtr image)
    {
        Scripting::ClassBuilder<UnscaledClock> builder(image, "", "UnscaledClock", MonoBehaviour::s_ScriptingClass);
        builder.Method<&UnscaledClock::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_time);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_deltaTime);
        builder.Property("time", "get_time").Property("deltaTime", "get_deltaTime");
        builder.Register();
    }

    // Registers a delegate type nested in outer. The entry adds no members, just the base class
    // and the declaring type. outer is the pointer a builder's Register returned, so the enclosing
    // class has to be registered first.
    template <class D>
    void RegisterDelegate(ScriptingImagePtr image, const char* name, ScriptingClassPtr outer)
    {
        Scripting::ClassBuilder<D> builder(image, "", name, System::MulticastDelegate::s_ScriptingClass);
        builder.DeclaringType(outer);
        builder.Register();
    }

    // Works in two stages. The camera class is described and registered first; the pointer this
    // returns then serves as declaring type for the enums, the pointer state, the depth entry and
    // the delegates, so none of these can be moved ahead of it.
    void RegisterCamera(ScriptingImagePtr image)
    {
        using C = UICamera;
        Scripting::ClassBuilder<C> builder(image, "", "UICamera", MonoBehaviour::s_ScriptingClass);
        // Records on the class that a UICamera needs a Camera component on the same object.
        builder.ClassAttribute<RequireComponent>(TypeOf<Camera>());
        builder.Method<&C::Construct>(".ctor", kConstructor);

        // From here to cancelKeyAlt the fields carry no NotSerialized flag and make up the stored
        // part of the component. Swapping two lines for tidiness would change the layout that
        // saved scenes rely on.
        ORVAN_SCRIPTING_FIELD(builder, hitTestMode);
        ORVAN_SCRIPTING_FIELD(builder, sendToCollider);
        ORVAN_SCRIPTING_FIELD(builder, receiverMask);
        ORVAN_SCRIPTING_FIELD(builder, debugHits);
        ORVAN_SCRIPTING_FIELD(builder, mouseInput);
        ORVAN_SCRIPTING_FIELD(builder, touchInput);
        ORVAN_SCRIPTING_FIELD(builder, multiTouch);
        ORVAN_SCRIPTING_FIELD(builder, keyboardInput);
        ORVAN_SCRIPTING_FIELD(builder, controllerInput);
        ORVAN_SCRIPTING_FIELD(builder, keepTooltipOnMove);
        ORVAN_SCRIPTING_FIELD(builder, tooltipDelay);
        ORVAN_SCRIPTING_FIELD(builder, mouseDragDistance);
        ORVAN_SCRIPTING_FIELD(builder, mouseClickDistance);
        ORVAN_SCRIPTING_FIELD(builder, touchDragDistance);
        ORVAN_SCRIPTING_FIELD(builder, touchClickDistance);
        ORVAN_SCRIPTING_FIELD(builder, rayLength);
        ORVAN_SCRIPTING_FIELD(builder, scrollAxis);
        ORVAN_SCRIPTING_FIELD(builder, verticalAxis);
        ORVAN_SCRIPTING_FIELD(builder, horizontalAxis);
        ORVAN_SCRIPTING_FIELD(builder, submitKey);
        ORVAN_SCRIPTING_FIELD(builder, submitKeyAlt);
        ORVAN_SCRIPTING_FIELD(builder, cancelKey);
        ORVAN_SCRIPTING_FIELD(builder, cancelKeyAlt);
        // The macro takes only a member name, so a field with other flags spells out script name,
        // member pointer and flags. These four exist per camera at run time and leave no trace in
        // the scene.
        builder.Field("tooltipObject", &C::tooltipObject, kPrivateRunTime);
        builder.Field("tooltipTime", &C::tooltipTime, kPrivateRunTime);
        builder.Field("nextRaycastTime", &C::nextRaycastTime, kPrivateRunTime);
        builder.Field("mCam", &C::mCam, kPrivateRunTime);

        // Class-wide state; the reachability scan reads it.
        ORVAN_SCRIPTING_STATIC_FIELD(builder, eventCameras);
        // A static that can hold a managed object needs its line here: a reference kept only in an
        // unregistered static is invisible to that scan, and its object could be reclaimed while
        // still in use.
        ORVAN_SCRIPTING_STATIC_FIELD(builder, processingCamera);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, hitCamera);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, activeScheme);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, activePointerId);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, activeKey);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, activePointer);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, textInputFocused);
        // Registered by hand because the script name differs from the C++ member and the access is
        // private. Scripts use the catchAllTarget property below, which goes through its accessors
        // instead of the bare field.
        builder.StaticField("mCatchAllTarget", &C::catchAllTarget, kFieldAttributePrivate);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, fallbackTarget);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, lastPointerPosition);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, lastHitPoint);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, lastHit);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, rayTarget);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, hoverTarget);
        builder.StaticField("mSelectionTarget", &C::mSelectionTarget, kFieldAttributePrivate);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, pendingSelection);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, pendingScheme);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, mouseStates);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, controllerState);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, touchIds);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, touchStates);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, nextAxisEventTime);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, lastScreenWidth);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, lastScreenHeight);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, dragInProgress);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, tooltipsEnabled);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, scratchEntry);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, depthHits);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, hitPlane2D);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, notifyGuard);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, touchSeenFlag);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, selectionGeneration);
        // Static, so all event cameras share one slot per hook, and a handler put here outlives
        // the camera that was active at the time. The four queries after onCustomInput are shared
        // in the same way.
        ORVAN_SCRIPTING_STATIC_FIELD(builder, onHover);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, onPress);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, onSelect);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, onClick);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, onDoubleClick);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, onDragStart);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, onDrag);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, onDragOver);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, onDragOut);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, onDragEnd);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, onDrop);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, onScroll);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, onKey);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, onTooltip);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, onMouseMove);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, onScreenResize);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, onCustomInput);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, keyDownQuery);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, keyUpQuery);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, keyHeldQuery);
        ORVAN_SCRIPTING_STATIC_FIELD(builder, axisQuery);

        // Awake to OnApplicationPause are component messages the engine delivers by name. The
        // macro takes that name from the C++ method, so renaming one of them would silently stop
        // its delivery.
        ORVAN_SCRIPTING_METHOD(builder, Awake);
        ORVAN_SCRIPTING_METHOD(builder, OnEnable);
        ORVAN_SCRIPTING_METHOD(builder, OnDisable);
        ORVAN_SCRIPTING_METHOD(builder, Start);
        ORVAN_SCRIPTING_METHOD(builder, Update);
        ORVAN_SCRIPTING_METHOD(builder, LateUpdate);
        ORVAN_SCRIPTING_METHOD(builder, OnApplicationPause);
        ORVAN_SCRIPTING_METHOD(builder, ReleaseAllPointers);
        ORVAN_SCRIPTING_METHOD(builder, get_ownCamera);
        ORVAN_SCRIPTING_METHOD(builder, get_isEventHandler);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_eventCameras);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_eventHandlerCamera);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_handlerCamera);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, FindEventCameraForLayer);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, CompareByCameraDepth);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_selectionTarget);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, set_selectionTarget);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_catchAllTarget);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, set_catchAllTarget);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_isOverInterface);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_pressedPointerCount);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_draggingPointerCount);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, IsPressedByAny);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, IsHighlighted);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Raycast);
        // Two strings make a read-only property, three a writable one: scripts can set
        // selectionTarget and catchAllTarget and only read the other seven. The accessor strings
        // must match the names registered above.
        builder.Property("ownCamera", "get_ownCamera")
            .Property("isEventHandler", "get_isEventHandler")
            .Property("eventHandlerCamera", "get_eventHandlerCamera")
            .Property("handlerCamera", "get_handlerCamera")
            .Property("selectionTarget", "get_selectionTarget", "set_selectionTarget")
            .Property("catchAllTarget", "get_catchAllTarget", "set_catchAllTarget")
            .Property("isOverInterface", "get_isOverInterface")
            .Property("pressedPointerCount", "get_pressedPointerCount")
            .Property("draggingPointerCount", "get_draggingPointerCount");
        const ScriptingClassPtr camera = builder.Register();

        // The enums have short names in the empty namespace; the declaring class is what places
        // them inside UICamera and keeps them apart from a top-level type of the same name.
        Scripting::RegisterEnum<C::HitTestMode>(image, "", "HitTestMode", camera);
        Scripting::RegisterEnum<C::InputScheme>(image, "", "InputScheme", camera);
        Scripting::RegisterEnum<C::ClickMode>(image, "", "ClickMode", camera);

        // A reference type: whoever holds the same PointerState sees the others' changes. Its
        // .ctor runs Construct, so an instance created by a script goes through that setup too.
        Scripting::ClassBuilder<C::PointerState> state(image, "", "PointerState", System::Object::s_ScriptingClass);
        state.DeclaringType(camera);
        state.Method<&C::PointerState::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(state, position);
        ORVAN_SCRIPTING_FIELD(state, previousPosition);
        ORVAN_SCRIPTING_FIELD(state, delta);
        ORVAN_SCRIPTING_FIELD(state, totalDelta);
        ORVAN_SCRIPTING_FIELD(state, pressCamera);
        ORVAN_SCRIPTING_FIELD(state, previousTarget);
        ORVAN_SCRIPTING_FIELD(state, currentTarget);
        ORVAN_SCRIPTING_FIELD(state, pressedTarget);
        ORVAN_SCRIPTING_FIELD(state, draggedTarget);
        ORVAN_SCRIPTING_FIELD(state, pressTime);
        ORVAN_SCRIPTING_FIELD(state, clickTime);
        ORVAN_SCRIPTING_FIELD(state, clickMode);
        ORVAN_SCRIPTING_FIELD(state, began);
        ORVAN_SCRIPTING_FIELD(state, pressActive);
        ORVAN_SCRIPTING_FIELD(state, dragActive);
        ORVAN_SCRIPTING_METHOD(state, get_isOverInterface);
        ORVAN_SCRIPTING_METHOD(state, get_elapsedSinceBegin);
        state.Property("isOverInterface", "get_isOverInterface").Property("elapsedSinceBegin", "get_elapsedSinceBegin");
        state.Register();

        // A value type, so assigning an entry copies its four fields, and changing the copy leaves
        // the first untouched. No .ctor is registered; a new entry starts with its fields zeroed,
        // as managed value types do.
        Scripting::ClassBuilder<C::DepthEntry> entry(image, "", "DepthEntry", nullptr, Scripting::ClassKind::ValueType);
        entry.DeclaringType(camera);
        ORVAN_SCRIPTING_FIELD(entry, depth);
        ORVAN_SCRIPTING_FIELD(entry, hit);
        ORVAN_SCRIPTING_FIELD(entry, point);
        ORVAN_SCRIPTING_FIELD(entry, target);
        entry.Register();

        // Each call pairs a C++ delegate type with the name scripts see, typed out by hand, so the
        // two must be kept in step.
        RegisterDelegate<C::ObjectHandler>(image, "ObjectHandler", camera);
        RegisterDelegate<C::StateHandler>(image, "StateHandler", camera);
        RegisterDelegate<C::AmountHandler>(image, "AmountHandler", camera);
        RegisterDelegate<C::DeltaHandler>(image, "DeltaHandler", camera);
        RegisterDelegate<C::PairHandler>(image, "PairHandler", camera);
        RegisterDelegate<C::KeyHandler>(image, "KeyHandler", camera);
        RegisterDelegate<C::MoveHandler>(image, "MoveHandler", camera);
        RegisterDelegate<C::KeyStateQuery>(image, "KeyStateQuery", camera);
        RegisterDelegate<C::AxisQuery>(image, "AxisQuery", camera);
        RegisterDelegate<C::ScreenResizeHandler>(image, "ScreenResizeHandler", camera);
        RegisterDelegate<C::CustomInputHandler>(image, "CustomInputHandler", camera);
    }
}

namespace
{
    // EventDelegate is no component but a plain object kept inside components, such as in the
    // lists of UIEventTrigger. Its fields fall into a stored description of the call and run-time
    // data; the nested Argument and Handler follow once the outer class exists.
    void RegisterEventDelegate(ScriptingImagePtr image)
    {
        using D = EventDelegate;
        Scripting::ClassBuilder<D> builder(image, "", "EventDelegate", System::Object::s_ScriptingClass);
        // Flags states the whole set, so public is repeated beside serializable. Without the
        // serializable mark the engine would not store instances inside a component's fields, and
        // calls configured on an object would be lost on loading.
        builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
        ORVAN_SCRIPTING_FIELD(builder, target);
        ORVAN_SCRIPTING_FIELD(builder, methodName);
        ORVAN_SCRIPTING_FIELD(builder, arguments);
        ORVAN_SCRIPTING_FIELD(builder, oneShot);
        // None of these five reaches the scene. A delegate read back from stored data brings just
        // target, methodName, arguments and oneShot; the rest has to be established at run time.
        builder.Field("handler", &D::handler, kRunTime);
        builder.Field("isRawHandler", &D::isRawHandler, kRunTime);
        builder.Field("isResolved", &D::isResolved, kRunTime);
        builder.Field("method", &D::method, kRunTime);
        builder.Field("argumentValues", &D::argumentValues, kRunTime);
        // target, methodName and arguments exist twice for scripts: the field is what scene data
        // holds, the property runs accessor code. arguments has a getter only, so it can't be
        // replaced through its property.
        ORVAN_SCRIPTING_METHOD(builder, get_target);
        ORVAN_SCRIPTING_METHOD(builder, set_target);
        ORVAN_SCRIPTING_METHOD(builder, get_methodName);
        ORVAN_SCRIPTING_METHOD(builder, set_methodName);
        ORVAN_SCRIPTING_METHOD(builder, get_arguments);
        ORVAN_SCRIPTING_METHOD(builder, get_isValid);
        ORVAN_SCRIPTING_METHOD(builder, get_isEnabled);
        ORVAN_SCRIPTING_METHOD(builder, Clear);
        ORVAN_SCRIPTING_METHOD(builder, Invoke);
        ORVAN_SCRIPTING_METHOD(builder, GetHashCode);
        ORVAN_SCRIPTING_METHOD(builder, ToString);
        builder.Property("target", "get_target", "set_target")
            .Property("methodName", "get_methodName", "set_methodName")
            .Property("arguments", "get_arguments")
            .Property("isValid", "get_isValid")
            .Property("isEnabled", "get_isEnabled");
        const ScriptingClassPtr outer = builder.Register();

        using A = EventDelegate::Argument;
        Scripting::ClassBuilder<A> argument(image, "", "Argument", System::Object::s_ScriptingClass);
        argument.DeclaringType(outer);
        // Argument needs the mark on its own account; a nested class doesn't take serializable
        // from the enclosing one.
        argument.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
        // Only source and memberName are stored. storedValue, despite its name, is registered as
        // run-time data and is not part of the scene.
        ORVAN_SCRIPTING_FIELD(argument, source);
        ORVAN_SCRIPTING_FIELD(argument, memberName);
        argument.Field("storedValue", &A::storedValue, kRunTime);
        argument.Field("expectedType", &A::expectedType, kRunTime);
        argument.Field("isResolved", &A::isResolved, kRunTime);
        argument.Field("property", &A::property, kRunTime);
        argument.Field("field", &A::field, kRunTime);
        ORVAN_SCRIPTING_METHOD(argument, get_value);
        ORVAN_SCRIPTING_METHOD(argument, set_value);
        argument.Property("value", "get_value", "set_value");
        argument.Register();

        RegisterDelegate<EventDelegate::Handler>(image, "Handler", outer);
    }
}

namespace
{
    // Registers base before derived: the class pointer returned for UIButtonColor becomes the
    // parent of UIButton. UIWidgetContainer's class pointer is read at the moment this runs, so
    // that class has to be registered by then.
    void RegisterButtons(ScriptingImagePtr image)
    {
        using C = UIButtonColor;
        Scripting::ClassBuilder<C> builder(image, "", "UIButtonColor", UIWidgetContainer::s_ScriptingClass);
        builder.Method<&C::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(builder, colorTarget);
        ORVAN_SCRIPTING_FIELD(builder, hoverColor);
        ORVAN_SCRIPTING_FIELD(builder, pressedColor);
        ORVAN_SCRIPTING_FIELD(builder, disabledColor);
        ORVAN_SCRIPTING_FIELD(builder, transitionDuration);
        builder.Field("startColor", &C::startColor, kPrivateRunTime);
        builder.Field("normalColor", &C::normalColor, kPrivateRunTime);
        builder.Field("initialized", &C::initialized, kPrivateRunTime);
        builder.Field("targetWidget", &C::targetWidget, kPrivateRunTime);
        builder.Field("visualState", &C::visualState, kPrivateRunTime);
        ORVAN_SCRIPTING_METHOD(builder, Start);
        ORVAN_SCRIPTING_METHOD(builder, OnEnable);
        ORVAN_SCRIPTING_METHOD(builder, OnDisable);
        // OnHover to OnSelect are messages of the event camera. UIButton doesn't register them
        // again and gets them through its parent class; its own entry adds OnClick.
        ORVAN_SCRIPTING_METHOD(builder, OnHover);
        ORVAN_SCRIPTING_METHOD(builder, OnPress);
        ORVAN_SCRIPTING_METHOD(builder, OnDragOver);
        ORVAN_SCRIPTING_METHOD(builder, OnDragOut);
        ORVAN_SCRIPTING_METHOD(builder, OnSelect);
        ORVAN_SCRIPTING_METHOD(builder, get_isInteractive);
        ORVAN_SCRIPTING_METHOD(builder, set_isInteractive);
        ORVAN_SCRIPTING_METHOD(builder, get_normalColor);
        ORVAN_SCRIPTING_METHOD(builder, set_normalColor);
        ORVAN_SCRIPTING_METHOD(builder, RestoreStartColor);
        builder.Property("isInteractive", "get_isInteractive", "set_isInteractive")
            .Property("normalColor", "get_normalColor", "set_normalColor");
        const ScriptingClassPtr colorClass = builder.Register();
        Scripting::RegisterEnum<C::VisualState>(image, "", "VisualState", colorClass);

        using B = UIButton;
        Scripting::ClassBuilder<B> button(image, "", "UIButton", colorClass);
        // Constructors aren't inherited, so UIButton needs its own entry even though its parent
        // has one.
        button.Method<&B::Construct>(".ctor", kConstructor);
        // From highlightOnDragOver to clickEvents is the stored part of UIButton, again in fixed
        // order: the three sprite names come first, then the three sprite assets.
        ORVAN_SCRIPTING_FIELD(button, highlightOnDragOver);
        ORVAN_SCRIPTING_FIELD(button, hoverSpriteName);
        ORVAN_SCRIPTING_FIELD(button, pressedSpriteName);
        ORVAN_SCRIPTING_FIELD(button, disabledSpriteName);
        ORVAN_SCRIPTING_FIELD(button, hoverSpriteAsset);
        ORVAN_SCRIPTING_FIELD(button, pressedSpriteAsset);
        ORVAN_SCRIPTING_FIELD(button, disabledSpriteAsset);
        ORVAN_SCRIPTING_FIELD(button, snapSpriteSize);
        ORVAN_SCRIPTING_FIELD(button, clickEvents);
        // normalSpriteName and normalSpriteAsset are among the run-time fields, so the sprite of
        // the normal state, unlike those of the other three, is not saved with the button.
        button.Field("atlasSprite", &B::atlasSprite, kPrivateRunTime);
        button.Field("nativeSprite", &B::nativeSprite, kPrivateRunTime);
        button.Field("normalSpriteName", &B::normalSpriteName, kPrivateRunTime);
        button.Field("normalSpriteAsset", &B::normalSpriteAsset, kPrivateRunTime);
        // One slot for the whole class; being static, it isn't saved with a scene object.
        // Registering it lets the reachability scan see the button it refers to.
        ORVAN_SCRIPTING_STATIC_FIELD(button, clickingButton);
        ORVAN_SCRIPTING_METHOD(button, OnClick);
        button.Register();
    }
}

// Entry point for the folder: each call registers one group of classes in image. A group reads the
// class pointers of its parents when it runs, so a class derived from one in another group must
// come after that group. A new component of this folder needs its call here before scripts can see
// it.
void RegisterToolkitInteractionClasses(ScriptingImagePtr image)
{
    RegisterEventDelegate(image);
    RegisterTweenClasses(image);
    RegisterButtons(image);
    RegisterButtonEffectClasses(image);
    RegisterKeyNavigationClasses(image);
    RegisterEventRelayClasses(image);
    RegisterValueControlClasses(image);
    RegisterToggleClasses(image);
    RegisterPlayerClasses(image);
    RegisterSpringClasses(image);
    RegisterScrollViewClasses(image);
    RegisterCenterOnChildClasses(image);
    // Does more than describe classes: it also installs Localization::Get as the labels' text
    // lookup, so dropping the call would leave labels without it.
    RegisterLocalizationClasses(image);
    RegisterPopupListClasses(image);
    RegisterSavedOptionClass(image);
    RegisterTypewriterClasses(image);
    RegisterLanguageSelectionClass(image);
    RegisterPropertyBindingClasses(image);
    RegisterDragObjectClasses(image);
    RegisterDragAndDropClasses(image);
    RegisterDraggableCameraClasses(image);
    RegisterSmallComponentClasses(image);
    RegisterTooltipClasses(image);
    RegisterClock(image);
    RegisterCamera(image);
}
