// The event relays and the value controls as scripts see them. The field
// order is the stored order of scene data.

#include "App/UIToolkit/Interaction/ActiveAnimation.h"
#include "App/UIToolkit/Interaction/EventRelays.h"
#include "App/UIToolkit/Interaction/Players.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "Scripts/EngineApi/Animation/AnimationApi.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Scripts/EngineApi/Core/Transform.h"

using namespace OrvanEngine;

namespace
{
    // Hands the event relays, the progress bar family, the toggles and the animation, tween and
    // sound players to the scripting runtime, through four functions called from outside. Each
    // builder is given a parent class, collects fields, methods and properties, and ends with
    // Register. Where a class is the parent of another or holds a nested type, the pointer that
    // Register returns is passed on, which fixes the order inside that function. The four
    // functions hand nothing to one another. Besides registering, the one for value controls sets
    // a hook through which outside code can read the progress of the current bar.
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
    // ControlExtrasRegistration.cpp defines the same two constants. Both sets have internal
    // linkage, so they do not clash, but a change made here does not reach the other file.
    constexpr std::uint32_t kPrivateRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;
    // Shared by the accessors that value replaces: those of sliderValue, scrollValue and
    // isChecked. The accessors of inverted point to fillDirection and so carry a text of their
    // own.
    constexpr char kUseValue[] = "Use 'value' instead";

    // Makes a delegate type D that is nested in another class. The outer argument has to be the
    // class returned by the owner's Register, so the owner is always registered first. The name is
    // passed as text because it cannot be taken from D itself, and it must be the name that
    // scripts use for the type.
    template <class D>
    void RegisterNestedDelegate(ScriptingImagePtr image, const char* name, ScriptingClassPtr outer)
    {
        Scripting::ClassBuilder<D> builder(image, "", name, System::MulticastDelegate::s_ScriptingClass);
        builder.DeclaringType(outer);
        builder.Register();
    }

    // Adds a field that scripts outside the class cannot touch but that is still saved. The field
    // and its attribute are kept in one helper because Attribute marks whichever member was added
    // last. The pointer must be to a member of the builder's own class, so a field of an unrelated
    // class is refused by the compiler.
    template <class B, class T>
    void StoredPrivate(B& builder, const char* name, T B::Class::*field)
    {
        builder.Field(name, field, kFieldAttributePrivate);
        builder.template Attribute<SerializeField>();
    }

    // Reads the bar held in the static UIProgressBar::current. With no bar there it returns false
    // and leaves value as the caller set it, so the result has to be tested before value is used.
    // If the bar's get_value gives 0.25, value becomes 0.25 and the result is true.
    bool CurrentProgress(float& value)
    {
        if (UIProgressBar::current == nullptr)
            return false;
        value = UIProgressBar::current->get_value();
        return true;
    }
}

// Registers four classes that do not depend on each other. All the builders live until the
// function ends, so each needs its own name. Only UIEventListener has nested types, and these
// follow directly after it.
void RegisterEventRelayClasses(ScriptingImagePtr image)
{
    using L = UIEventListener;
    Scripting::ClassBuilder<L> listener(image, "", "UIEventListener", MonoBehaviour::s_ScriptingClass);
    ORVAN_SCRIPTING_FIELD(listener, parameter);
    // From here to onTooltip each callback field has a method further down whose name differs only
    // in the capital O. The field is what scripts assign, and the method is what receives the
    // message. A new event needs both entries, and the two spellings must not be mixed up.
    ORVAN_SCRIPTING_FIELD(listener, onSubmit);
    ORVAN_SCRIPTING_FIELD(listener, onClick);
    ORVAN_SCRIPTING_FIELD(listener, onDoubleClick);
    ORVAN_SCRIPTING_FIELD(listener, onHover);
    ORVAN_SCRIPTING_FIELD(listener, onPress);
    ORVAN_SCRIPTING_FIELD(listener, onSelect);
    ORVAN_SCRIPTING_FIELD(listener, onScroll);
    ORVAN_SCRIPTING_FIELD(listener, onDragStart);
    ORVAN_SCRIPTING_FIELD(listener, onDrag);
    ORVAN_SCRIPTING_FIELD(listener, onDragOver);
    ORVAN_SCRIPTING_FIELD(listener, onDragOut);
    ORVAN_SCRIPTING_FIELD(listener, onDragEnd);
    ORVAN_SCRIPTING_FIELD(listener, onDrop);
    ORVAN_SCRIPTING_FIELD(listener, onKey);
    ORVAN_SCRIPTING_FIELD(listener, onTooltip);
    // Registered as static, so scripts call it on the class without having a listener first.
    ORVAN_SCRIPTING_STATIC_METHOD(listener, Get);
    ORVAN_SCRIPTING_METHOD(listener, OnSubmit);
    ORVAN_SCRIPTING_METHOD(listener, OnClick);
    ORVAN_SCRIPTING_METHOD(listener, OnDoubleClick);
    ORVAN_SCRIPTING_METHOD(listener, OnHover);
    ORVAN_SCRIPTING_METHOD(listener, OnPress);
    ORVAN_SCRIPTING_METHOD(listener, OnSelect);
    ORVAN_SCRIPTING_METHOD(listener, OnScroll);
    ORVAN_SCRIPTING_METHOD(listener, OnDragStart);
    ORVAN_SCRIPTING_METHOD(listener, OnDrag);
    ORVAN_SCRIPTING_METHOD(listener, OnDragOver);
    ORVAN_SCRIPTING_METHOD(listener, OnDragOut);
    ORVAN_SCRIPTING_METHOD(listener, OnDragEnd);
    ORVAN_SCRIPTING_METHOD(listener, OnDrop);
    ORVAN_SCRIPTING_METHOD(listener, OnKey);
    ORVAN_SCRIPTING_METHOD(listener, OnTooltip);
    // The six delegate types below are nested in the listener, so scripts write them with its name
    // in front, as in UIEventListener.VoidDelegate.
    const ScriptingClassPtr listenerClass = listener.Register();
    RegisterNestedDelegate<L::VoidDelegate>(image, "VoidDelegate", listenerClass);
    RegisterNestedDelegate<L::BoolDelegate>(image, "BoolDelegate", listenerClass);
    RegisterNestedDelegate<L::FloatDelegate>(image, "FloatDelegate", listenerClass);
    RegisterNestedDelegate<L::VectorDelegate>(image, "VectorDelegate", listenerClass);
    RegisterNestedDelegate<L::ObjectDelegate>(image, "ObjectDelegate", listenerClass);
    RegisterNestedDelegate<L::KeyCodeDelegate>(image, "KeyCodeDelegate", listenerClass);

    using T = UIEventTrigger;
    Scripting::ClassBuilder<T> trigger(image, "", "UIEventTrigger", MonoBehaviour::s_ScriptingClass);
    trigger.Method<&T::Construct>(".ctor", kConstructor);
    // Thirteen event fields stand against ten messages. The fields onHoverOut, onRelease and
    // onDeselect have no message of their own name, so do not look for a missing entry when
    // comparing the two lists.
    ORVAN_SCRIPTING_FIELD(trigger, onHoverOver);
    ORVAN_SCRIPTING_FIELD(trigger, onHoverOut);
    ORVAN_SCRIPTING_FIELD(trigger, onPress);
    ORVAN_SCRIPTING_FIELD(trigger, onRelease);
    ORVAN_SCRIPTING_FIELD(trigger, onSelect);
    ORVAN_SCRIPTING_FIELD(trigger, onDeselect);
    ORVAN_SCRIPTING_FIELD(trigger, onClick);
    ORVAN_SCRIPTING_FIELD(trigger, onDoubleClick);
    ORVAN_SCRIPTING_FIELD(trigger, onDragStart);
    ORVAN_SCRIPTING_FIELD(trigger, onDragEnd);
    ORVAN_SCRIPTING_FIELD(trigger, onDragOver);
    ORVAN_SCRIPTING_FIELD(trigger, onDragOut);
    ORVAN_SCRIPTING_FIELD(trigger, onDrag);
    // Shared by all triggers and held by the class, so it is no part of what is saved with a scene
    // object.
    ORVAN_SCRIPTING_STATIC_FIELD(trigger, current);
    ORVAN_SCRIPTING_METHOD(trigger, OnHover);
    ORVAN_SCRIPTING_METHOD(trigger, OnPress);
    ORVAN_SCRIPTING_METHOD(trigger, OnSelect);
    ORVAN_SCRIPTING_METHOD(trigger, OnClick);
    ORVAN_SCRIPTING_METHOD(trigger, OnDoubleClick);
    ORVAN_SCRIPTING_METHOD(trigger, OnDragStart);
    ORVAN_SCRIPTING_METHOD(trigger, OnDragEnd);
    ORVAN_SCRIPTING_METHOD(trigger, OnDragOver);
    ORVAN_SCRIPTING_METHOD(trigger, OnDragOut);
    ORVAN_SCRIPTING_METHOD(trigger, OnDrag);
    trigger.Register();

    using F = UIForwardEvents;
    Scripting::ClassBuilder<F> forward(image, "", "UIForwardEvents", MonoBehaviour::s_ScriptingClass);
    ORVAN_SCRIPTING_FIELD(forward, target);
    // The nine fields from here to onScroll and the nine methods after them match one for one and
    // in the same order, which makes it easy to spot an event that was added to one list only.
    ORVAN_SCRIPTING_FIELD(forward, onHover);
    ORVAN_SCRIPTING_FIELD(forward, onPress);
    ORVAN_SCRIPTING_FIELD(forward, onClick);
    ORVAN_SCRIPTING_FIELD(forward, onDoubleClick);
    ORVAN_SCRIPTING_FIELD(forward, onSelect);
    ORVAN_SCRIPTING_FIELD(forward, onDrag);
    ORVAN_SCRIPTING_FIELD(forward, onDrop);
    ORVAN_SCRIPTING_FIELD(forward, onSubmit);
    ORVAN_SCRIPTING_FIELD(forward, onScroll);
    ORVAN_SCRIPTING_METHOD(forward, OnHover);
    ORVAN_SCRIPTING_METHOD(forward, OnPress);
    ORVAN_SCRIPTING_METHOD(forward, OnClick);
    ORVAN_SCRIPTING_METHOD(forward, OnDoubleClick);
    ORVAN_SCRIPTING_METHOD(forward, OnSelect);
    ORVAN_SCRIPTING_METHOD(forward, OnDrag);
    ORVAN_SCRIPTING_METHOD(forward, OnDrop);
    ORVAN_SCRIPTING_METHOD(forward, OnSubmit);
    ORVAN_SCRIPTING_METHOD(forward, OnScroll);
    forward.Register();

    using V = ValueEventRelay;
    Scripting::ClassBuilder<V> relay(image, "", "ValueEventRelay", MonoBehaviour::s_ScriptingClass);
    ORVAN_SCRIPTING_FIELD(relay, onIntChanged);
    ORVAN_SCRIPTING_FIELD(relay, onVectorChanged);
    // The last values are public fields, so scripts can read or write them directly as well as go
    // through SetInt and SetVector. Writing the field runs no method.
    ORVAN_SCRIPTING_FIELD(relay, intValue);
    ORVAN_SCRIPTING_FIELD(relay, vectorValue);
    ORVAN_SCRIPTING_METHOD(relay, SetInt);
    ORVAN_SCRIPTING_METHOD(relay, SetVector);
    ORVAN_SCRIPTING_METHOD(relay, ResetValues);
    relay.Register();
}

// Registers a chain of three classes: UISlider derives from UIProgressBar, and UIScrollBar from
// UISlider. Each builder takes the class returned by the step before as its parent, so the order
// cannot be changed. Members such as value and fillDirection are registered once, on the bar, and
// the other two inherit them.
void RegisterValueControlClasses(ScriptingImagePtr image)
{
    using P = UIProgressBar;
    Scripting::ClassBuilder<P> bar(image, "", "UIProgressBar", MonoBehaviour::s_ScriptingClass);
    bar.Method<&P::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(bar, onDragFinished);
    ORVAN_SCRIPTING_FIELD(bar, thumb);
    StoredPrivate(bar, "mBG", &P::mBG);
    StoredPrivate(bar, "mFG", &P::mFG);
    StoredPrivate(bar, "mValue", &P::mValue);
    StoredPrivate(bar, "mFill", &P::mFill);
    // These four sit in the middle of the list but are left out of scene data. In the stored order
    // numberOfSteps therefore follows directly after mFill.
    bar.Field("mTrans", &P::mTrans, kPrivateRunTime);
    bar.Field("mIsDirty", &P::mIsDirty, kPrivateRunTime);
    bar.Field("mCam", &P::mCam, kPrivateRunTime);
    bar.Field("mOffset", &P::mOffset, kPrivateRunTime);
    ORVAN_SCRIPTING_FIELD(bar, numberOfSteps);
    ORVAN_SCRIPTING_FIELD(bar, onChange);
    ORVAN_SCRIPTING_STATIC_FIELD(bar, current);
    ORVAN_SCRIPTING_METHOD(bar, get_cachedTransform);
    ORVAN_SCRIPTING_METHOD(bar, get_cachedCamera);
    ORVAN_SCRIPTING_METHOD(bar, get_foregroundWidget);
    ORVAN_SCRIPTING_METHOD(bar, set_foregroundWidget);
    ORVAN_SCRIPTING_METHOD(bar, get_backgroundWidget);
    ORVAN_SCRIPTING_METHOD(bar, set_backgroundWidget);
    ORVAN_SCRIPTING_METHOD(bar, get_fillDirection);
    ORVAN_SCRIPTING_METHOD(bar, set_fillDirection);
    ORVAN_SCRIPTING_METHOD(bar, get_value);
    ORVAN_SCRIPTING_METHOD(bar, set_value);
    ORVAN_SCRIPTING_METHOD(bar, get_alpha);
    ORVAN_SCRIPTING_METHOD(bar, set_alpha);
    ORVAN_SCRIPTING_METHOD(bar, get_isHorizontal);
    ORVAN_SCRIPTING_METHOD(bar, get_isInverted);
    ORVAN_SCRIPTING_METHOD(bar, Start);
    ORVAN_SCRIPTING_METHOD(bar, Update);
    ORVAN_SCRIPTING_METHOD(bar, OnValidate);
    ORVAN_SCRIPTING_METHOD(bar, ScreenToValue);
    ORVAN_SCRIPTING_METHOD(bar, SetThumbPosition);
    ORVAN_SCRIPTING_METHOD(bar, Upgrade);
    ORVAN_SCRIPTING_METHOD(bar, OnStart);
    ORVAN_SCRIPTING_METHOD(bar, LocalToValue);
    ORVAN_SCRIPTING_METHOD(bar, ForceUpdate);
    // The entries with a getter alone, cachedTransform, cachedCamera, isHorizontal and isInverted,
    // are read-only to scripts. The others name a setter too.
    bar.Property("cachedTransform", "get_cachedTransform")
        .Property("cachedCamera", "get_cachedCamera")
        .Property("foregroundWidget", "get_foregroundWidget", "set_foregroundWidget")
        .Property("backgroundWidget", "get_backgroundWidget", "set_backgroundWidget")
        .Property("fillDirection", "get_fillDirection", "set_fillDirection")
        .Property("value", "get_value", "set_value")
        .Property("alpha", "get_alpha", "set_alpha")
        .Property("isHorizontal", "get_isHorizontal")
        .Property("isInverted", "get_isInverted");
    // Used three times below: as the declaring class of the enum and of the delegate, and as the
    // parent of UISlider.
    const ScriptingClassPtr barClass = bar.Register();
    // CurrentProgress has internal linkage, so storing its address here is how code outside this
    // file gets to call it. The hook is set only when the value controls are registered; running
    // this again just stores the same address.
    LabelControlHooks::currentProgress = &CurrentProgress;
    Scripting::RegisterEnum<P::FillDirection>(image, "", "FillDirection", barClass);
    // The type and the field onDragFinished differ only in the first letter, so the capital in
    // this string matters.
    RegisterNestedDelegate<P::OnDragFinished>(image, "OnDragFinished", barClass);

    using S = UISlider;
    Scripting::ClassBuilder<S> slider(image, "", "UISlider", barClass);
    slider.Method<&S::Construct>(".ctor", kConstructor);
    // Saved with the slider in addition to the fields it inherits. The inherited mFG, mValue and
    // mFill are separate fields, so neither set can be dropped as a copy of the other without
    // changing what is stored.
    StoredPrivate(slider, "foreground", &S::foreground);
    StoredPrivate(slider, "rawValue", &S::rawValue);
    StoredPrivate(slider, "direction", &S::direction);
    StoredPrivate(slider, "mInverted", &S::mInverted);
    ORVAN_SCRIPTING_METHOD(slider, OnPressBackground);
    ORVAN_SCRIPTING_METHOD(slider, OnDragBackground);
    ORVAN_SCRIPTING_METHOD(slider, OnPressForeground);
    ORVAN_SCRIPTING_METHOD(slider, OnDragForeground);
    ORVAN_SCRIPTING_METHOD(slider, OnKey);
    // The macro yields the builder, so the attribute can follow and marks the accessor just added.
    // The old accessors stay registered so that scripts using sliderValue still find it, and the
    // text tells their authors what to use now.
    ORVAN_SCRIPTING_METHOD(slider, get_sliderValue).Attribute<System::ObsoleteAttribute>(kUseValue);
    ORVAN_SCRIPTING_METHOD(slider, set_sliderValue).Attribute<System::ObsoleteAttribute>(kUseValue);
    ORVAN_SCRIPTING_METHOD(slider, get_inverted).Attribute<System::ObsoleteAttribute>("Use 'fillDirection' instead");
    ORVAN_SCRIPTING_METHOD(slider, set_inverted).Attribute<System::ObsoleteAttribute>("Use 'fillDirection' instead");
    slider.Property("sliderValue", "get_sliderValue", "set_sliderValue")
        .Property("inverted", "get_inverted", "set_inverted");
    // Needed for the nested Direction enum and again as the parent of UIScrollBar.
    const ScriptingClassPtr sliderClass = slider.Register();
    Scripting::RegisterEnum<S::Direction>(image, "", "Direction", sliderClass);

    using B = UIScrollBar;
    Scripting::ClassBuilder<B> scroll(image, "", "UIScrollBar", sliderClass);
    scroll.Method<&B::Construct>(".ctor", kConstructor);
    // Private to scripts but saved. Scripts get at the size of the bar through the barSize
    // property, whose accessors are registered below.
    StoredPrivate(scroll, "mSize", &B::mSize);
    StoredPrivate(scroll, "mScroll", &B::mScroll);
    StoredPrivate(scroll, "mDir", &B::mDir);
    ORVAN_SCRIPTING_METHOD(scroll, get_barSize);
    ORVAN_SCRIPTING_METHOD(scroll, set_barSize);
    ORVAN_SCRIPTING_METHOD(scroll, get_scrollValue).Attribute<System::ObsoleteAttribute>(kUseValue);
    ORVAN_SCRIPTING_METHOD(scroll, set_scrollValue).Attribute<System::ObsoleteAttribute>(kUseValue);
    scroll.Property("barSize", "get_barSize", "set_barSize").Property("scrollValue", "get_scrollValue", "set_scrollValue");
    // The returned class is not kept, because nothing here is nested in UIScrollBar or derived
    // from it.
    scroll.Register();
}

// Registers the toggle and two components that go with it. All three derive from MonoBehaviour and
// none refers to another, so only the Validate delegate depends on the order, as it needs the
// finished toggle class.
void RegisterToggleClasses(ScriptingImagePtr image)
{
    using T = UIToggle;
    Scripting::ClassBuilder<T> toggle(image, "", "UIToggle", MonoBehaviour::s_ScriptingClass);
    toggle.Method<&T::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(toggle, group);
    ORVAN_SCRIPTING_FIELD(toggle, activeSprite);
    ORVAN_SCRIPTING_FIELD(toggle, activeAnimation);
    ORVAN_SCRIPTING_FIELD(toggle, startsActive);
    ORVAN_SCRIPTING_FIELD(toggle, instantTween);
    ORVAN_SCRIPTING_FIELD(toggle, optionCanBeNone);
    ORVAN_SCRIPTING_FIELD(toggle, onChange);
    ORVAN_SCRIPTING_FIELD(toggle, validator);
    // Stored next to the public activeSprite, activeAnimation and startsActive above. They are
    // fields with values of their own and not second names for the public ones, so both sets take
    // a place in scene data.
    StoredPrivate(toggle, "checkSprite", &T::checkSprite);
    StoredPrivate(toggle, "checkAnimation", &T::checkAnimation);
    StoredPrivate(toggle, "eventReceiver", &T::eventReceiver);
    StoredPrivate(toggle, "functionName", &T::functionName);
    StoredPrivate(toggle, "startsChecked", &T::startsChecked);
    // Whether a toggle is on at the moment is not saved. What scene data keeps is startsActive,
    // along with the private startsChecked.
    toggle.Field("mIsActive", &T::mIsActive, kPrivateRunTime);
    toggle.Field("mStarted", &T::mStarted, kPrivateRunTime);
    // One list and one current toggle for the whole class, whatever the group of a toggle. They
    // are statics, so they are not saved.
    ORVAN_SCRIPTING_STATIC_FIELD(toggle, list);
    ORVAN_SCRIPTING_STATIC_FIELD(toggle, current);
    ORVAN_SCRIPTING_METHOD(toggle, get_value);
    ORVAN_SCRIPTING_METHOD(toggle, set_value);
    ORVAN_SCRIPTING_METHOD(toggle, get_isChecked).Attribute<System::ObsoleteAttribute>(kUseValue);
    ORVAN_SCRIPTING_METHOD(toggle, set_isChecked).Attribute<System::ObsoleteAttribute>(kUseValue);
    // Belongs to the class and not to one toggle, so scripts can ask for the active toggle without
    // holding any toggle themselves.
    ORVAN_SCRIPTING_STATIC_METHOD(toggle, GetActiveToggle);
    ORVAN_SCRIPTING_METHOD(toggle, Set);
    ORVAN_SCRIPTING_METHOD(toggle, OnEnable);
    ORVAN_SCRIPTING_METHOD(toggle, OnDisable);
    ORVAN_SCRIPTING_METHOD(toggle, Start);
    ORVAN_SCRIPTING_METHOD(toggle, OnClick);
    // Both properties are offered side by side. The accessors of isChecked carry the obsolete mark
    // set above, while those of value do not.
    toggle.Property("value", "get_value", "set_value").Property("isChecked", "get_isChecked", "set_isChecked");
    const ScriptingClassPtr toggleClass = toggle.Register();
    RegisterNestedDelegate<T::Validate>(image, "Validate", toggleClass);

    using C = UIToggledComponents;
    // Has the same four stored fields, in the same order, as UIToggledObjects below. The two
    // classes share no base of their own, so a change to the fields of one does not reach the
    // other.
    Scripting::ClassBuilder<C> components(image, "", "UIToggledComponents", MonoBehaviour::s_ScriptingClass);
    components.Method<&C::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(components, activate);
    ORVAN_SCRIPTING_FIELD(components, deactivate);
    StoredPrivate(components, "target", &C::target);
    StoredPrivate(components, "inverse", &C::inverse);
    ORVAN_SCRIPTING_METHOD(components, Awake);
    ORVAN_SCRIPTING_METHOD(components, Toggle);
    components.Register();

    using O = UIToggledObjects;
    Scripting::ClassBuilder<O> objects(image, "", "UIToggledObjects", MonoBehaviour::s_ScriptingClass);
    objects.Method<&O::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(objects, activate);
    ORVAN_SCRIPTING_FIELD(objects, deactivate);
    StoredPrivate(objects, "target", &O::target);
    StoredPrivate(objects, "inverse", &O::inverse);
    ORVAN_SCRIPTING_METHOD(objects, Awake);
    ORVAN_SCRIPTING_METHOD(objects, Toggle);
    // The one method that UIToggledComponents has no entry for; the rest of the two lists is
    // alike.
    ORVAN_SCRIPTING_METHOD(objects, Set);
    objects.Register();
}

void RegisterPlayerClasses(ScriptingImagePtr image)
{
    // These three enums are given no declaring class, so scripts use them by their bare names. The
    // enums elsewhere in this file are nested and get the class of their owner instead.
    Scripting::RegisterEnum<ActivationRule>(image, "", "ActivationRule", nullptr);
    Scripting::RegisterEnum<DeactivationRule>(image, "", "DeactivationRule", nullptr);
    Scripting::RegisterEnum<PlayTrigger>(image, "", "PlayTrigger", nullptr);

    using A = ActiveAnimation;
    Scripting::ClassBuilder<A> active(image, "", "ActiveAnimation", MonoBehaviour::s_ScriptingClass);
    active.Method<&A::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(active, finishedEvents);
    ORVAN_SCRIPTING_FIELD(active, messageTarget);
    ORVAN_SCRIPTING_FIELD(active, finishedMessage);
    // Saved, like animator a few lines on. The three fields between them are run-time only, so in
    // the stored order animator follows directly after legacyAnimation.
    StoredPrivate(active, "legacyAnimation", &A::legacyAnimation);
    active.Field("lastDirection", &A::lastDirection, kPrivateRunTime);
    active.Field("deactivateDirection", &A::deactivateDirection, kPrivateRunTime);
    active.Field("notifyPending", &A::notifyPending, kPrivateRunTime);
    StoredPrivate(active, "animator", &A::animator);
    active.Field("stateName", &A::stateName, kPrivateRunTime);
    ORVAN_SCRIPTING_STATIC_FIELD(active, current);
    ORVAN_SCRIPTING_METHOD(active, get_animatorTime);
    ORVAN_SCRIPTING_METHOD(active, get_isPlaying);
    ORVAN_SCRIPTING_METHOD(active, Finish);
    ORVAN_SCRIPTING_METHOD(active, Rewind);
    ORVAN_SCRIPTING_METHOD(active, Start);
    ORVAN_SCRIPTING_METHOD(active, Update);
    // The cast fixes which Play is meant by its signature: a string and a direction, with no
    // result. The short macro form gives only a name and could not say this. Scripts see just this
    // form, whatever other overloads the C++ class has.
    active.Method<static_cast<void (A::*)(A::StringRef, PlayDirection)>(&A::Play)>("Play");
    active.Property("animatorTime", "get_animatorTime").Property("isPlaying", "get_isPlaying");
    active.Register();

    using P = UIPlayAnimation;
    // Much of this list returns in UIPlayTween, but the two classes are registered apart and
    // differ in places. OnDrop is registered only here, and Update only there.
    Scripting::ClassBuilder<P> anim(image, "", "UIPlayAnimation", MonoBehaviour::s_ScriptingClass);
    anim.Method<&P::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(anim, target);
    ORVAN_SCRIPTING_FIELD(anim, animator);
    ORVAN_SCRIPTING_FIELD(anim, clipName);
    ORVAN_SCRIPTING_FIELD(anim, trigger);
    ORVAN_SCRIPTING_FIELD(anim, playDirection);
    ORVAN_SCRIPTING_FIELD(anim, resetOnPlay);
    ORVAN_SCRIPTING_FIELD(anim, clearSelection);
    ORVAN_SCRIPTING_FIELD(anim, ifDisabledOnPlay);
    ORVAN_SCRIPTING_FIELD(anim, disableWhenFinished);
    ORVAN_SCRIPTING_FIELD(anim, onFinished);
    // Private to scripts but saved, in contrast to the three run-time fields that follow.
    StoredPrivate(anim, "eventReceiver", &P::eventReceiver);
    StoredPrivate(anim, "callWhenFinished", &P::callWhenFinished);
    anim.Field("mStarted", &P::mStarted, kPrivateRunTime);
    anim.Field("mActivated", &P::mActivated, kPrivateRunTime);
    anim.Field("dragHighlight", &P::dragHighlight, kPrivateRunTime);
    ORVAN_SCRIPTING_STATIC_FIELD(anim, current);
    ORVAN_SCRIPTING_METHOD(anim, get_dualState);
    ORVAN_SCRIPTING_METHOD(anim, Awake);
    ORVAN_SCRIPTING_METHOD(anim, Start);
    ORVAN_SCRIPTING_METHOD(anim, OnEnable);
    ORVAN_SCRIPTING_METHOD(anim, OnDisable);
    ORVAN_SCRIPTING_METHOD(anim, OnHover);
    ORVAN_SCRIPTING_METHOD(anim, OnPress);
    ORVAN_SCRIPTING_METHOD(anim, OnClick);
    ORVAN_SCRIPTING_METHOD(anim, OnDoubleClick);
    ORVAN_SCRIPTING_METHOD(anim, OnSelect);
    ORVAN_SCRIPTING_METHOD(anim, OnToggle);
    ORVAN_SCRIPTING_METHOD(anim, OnDragOver);
    ORVAN_SCRIPTING_METHOD(anim, OnDragOut);
    ORVAN_SCRIPTING_METHOD(anim, OnDrop);
    ORVAN_SCRIPTING_METHOD(anim, OnFinished);
    // Picks the form with two bool parameters, for the same reason as in ActiveAnimation. If the
    // C++ signature changes, this cast stops compiling, which is a reminder that scripts calling
    // Play are affected too.
    anim.Method<static_cast<void (P::*)(bool, bool)>(&P::Play)>("Play");
    // No setter is given, so scripts can read dualState but not assign it.
    anim.Property("dualState", "get_dualState");
    anim.Register();

    using T = UIPlayTween;
    Scripting::ClassBuilder<T> tween(image, "", "UIPlayTween", MonoBehaviour::s_ScriptingClass);
    tween.Method<&T::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(tween, tweenTarget);
    ORVAN_SCRIPTING_FIELD(tween, tweenGroup);
    ORVAN_SCRIPTING_FIELD(tween, trigger);
    ORVAN_SCRIPTING_FIELD(tween, playDirection);
    ORVAN_SCRIPTING_FIELD(tween, resetOnPlay);
    ORVAN_SCRIPTING_FIELD(tween, resetIfDisabled);
    ORVAN_SCRIPTING_FIELD(tween, ifDisabledOnPlay);
    ORVAN_SCRIPTING_FIELD(tween, disableWhenFinished);
    ORVAN_SCRIPTING_FIELD(tween, includeChildren);
    ORVAN_SCRIPTING_FIELD(tween, onFinished);
    StoredPrivate(tween, "eventReceiver", &T::eventReceiver);
    StoredPrivate(tween, "callWhenFinished", &T::callWhenFinished);
    // The tweens are not saved, so the list has to be filled again after a load. The three flags
    // below it are lost in the same way.
    tween.Field("mTweens", &T::mTweens, kPrivateRunTime);
    tween.Field("mStarted", &T::mStarted, kPrivateRunTime);
    tween.Field("mActive", &T::mActive, kPrivateRunTime);
    tween.Field("mActivated", &T::mActivated, kPrivateRunTime);
    ORVAN_SCRIPTING_STATIC_FIELD(tween, current);
    ORVAN_SCRIPTING_METHOD(tween, get_dualState);
    ORVAN_SCRIPTING_METHOD(tween, Awake);
    ORVAN_SCRIPTING_METHOD(tween, Start);
    ORVAN_SCRIPTING_METHOD(tween, OnEnable);
    ORVAN_SCRIPTING_METHOD(tween, OnDisable);
    ORVAN_SCRIPTING_METHOD(tween, Update);
    ORVAN_SCRIPTING_METHOD(tween, OnHover);
    ORVAN_SCRIPTING_METHOD(tween, OnDragOver);
    ORVAN_SCRIPTING_METHOD(tween, OnDragOut);
    ORVAN_SCRIPTING_METHOD(tween, OnPress);
    ORVAN_SCRIPTING_METHOD(tween, OnClick);
    ORVAN_SCRIPTING_METHOD(tween, OnDoubleClick);
    ORVAN_SCRIPTING_METHOD(tween, OnSelect);
    ORVAN_SCRIPTING_METHOD(tween, OnToggle);
    // The macro form is enough here because no overload has to be chosen. Adding a second Play to
    // the C++ class would call for a cast, as in UIPlayAnimation.
    ORVAN_SCRIPTING_METHOD(tween, Play);
    ORVAN_SCRIPTING_METHOD(tween, OnFinished);
    tween.Property("dualState", "get_dualState");
    tween.Register();

    using S = UIPlaySound;
    Scripting::ClassBuilder<S> sound(image, "", "UIPlaySound", MonoBehaviour::s_ScriptingClass);
    sound.Method<&S::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(sound, audioClip);
    ORVAN_SCRIPTING_FIELD(sound, trigger);
    ORVAN_SCRIPTING_FIELD(sound, volume);
    ORVAN_SCRIPTING_FIELD(sound, pitch);
    // Run-time only, so the saved part of this component is the clip, the trigger, the volume and
    // the pitch.
    sound.Field("mIsOver", &S::mIsOver, kPrivateRunTime);
    ORVAN_SCRIPTING_METHOD(sound, get_canPlay);
    ORVAN_SCRIPTING_METHOD(sound, Play);
    ORVAN_SCRIPTING_METHOD(sound, OnEnable);
    ORVAN_SCRIPTING_METHOD(sound, OnDisable);
    ORVAN_SCRIPTING_METHOD(sound, OnHover);
    ORVAN_SCRIPTING_METHOD(sound, OnPress);
    ORVAN_SCRIPTING_METHOD(sound, OnClick);
    ORVAN_SCRIPTING_METHOD(sound, OnSelect);
    sound.Property("canPlay", "get_canPlay");
    const ScriptingClassPtr soundClass = sound.Register();
    // This enum is nested in UIPlaySound and is a different type from the free-standing
    // PlayTrigger registered at the top of this function, so the members of one cannot stand in
    // for those of the other.
    Scripting::RegisterEnum<S::Trigger>(image, "", "Trigger", soundClass);
}
