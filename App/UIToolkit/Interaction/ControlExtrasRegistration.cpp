// The button effects, the image button, key navigation and key binding as
// scripts see them. The field order is the stored order of scene data.

#include "App/UIToolkit/Interaction/UIButtonEffects.h"
#include "App/UIToolkit/Interaction/UIImageButton.h"
#include "App/UIToolkit/Interaction/UIInput.h"
#include "App/UIToolkit/Interaction/UIKeyNavigation.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "App/UIToolkit/Widgets/UITexture.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Scripts/EngineApi/Core/Transform.h"

using namespace OrvanEngine;

namespace
{
    // Describes these C++ controls to the scripting runtime, so that scripts and scene data can
    // reach their members by name. Each component goes through a ClassBuilder in the same steps: a
    // parent class, the menu text, the constructor, then fields and methods, and last Register.
    // The class that Register returns is passed on wherever an enum, a delegate or a subclass
    // refers to it, and this fixes the order of the calls. The two functions at the end are the
    // way in from outside, since the rest has internal linkage. Nothing is remembered here between
    // calls.
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
    // The second flag keeps a field out of scene data while the runtime still knows it by name.
    // Use the pair only for values that may be lost between saving and loading; a non-public field
    // that has to be saved needs SerializeField, as mValue of UIInput has.
    constexpr std::uint32_t kPrivateRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;

    // Marks the class as a whole, unlike Attribute further down, which marks the member added just
    // before it.
    template <class T>
    void Menu(Scripting::ClassBuilder<T>& builder, const char* text)
    {
        // The template keyword is needed because the builder's type depends on T; without it the
        // compiler would read the angle bracket as a less-than sign.
        builder.template ClassAttribute<ComponentMenuAttribute>(Scripting::NewString(text));
    }

    // Adds the six messages that the offset, rotation and scale effects have in common. T must
    // have an accessible, unambiguous member for each of them, or the call does not compile. The
    // strings are what the runtime knows the methods by, so renaming a C++ method must not change
    // the string beside it.
    template <class T>
    void MotionMessages(Scripting::ClassBuilder<T>& b)
    {
        b.template Method<&T::Start>("Start");
        b.template Method<&T::OnEnable>("OnEnable");
        b.template Method<&T::OnDisable>("OnDisable");
        b.template Method<&T::OnHover>("OnHover");
        b.template Method<&T::OnPress>("OnPress");
        b.template Method<&T::OnSelect>("OnSelect");
    }

    // Every class gets a block of its own, so the short names C and b can be used again and one
    // builder is gone before the next is made. The blocks do not depend on each other, as all five
    // classes derive straight from MonoBehaviour.
    void RegisterEffects(ScriptingImagePtr image)
    {
        {
            using C = UIButtonOffset;
            Scripting::ClassBuilder<C> b(image, "", "UIButtonOffset", MonoBehaviour::s_ScriptingClass);
            Menu(b, "Loom/Interaction/Button Offset");
            // The runtime has a fixed name for an instance constructor, and the special-name flag
            // belongs with it. C++ gives no way to take the address of a constructor, so the
            // ordinary member Construct is bound in its place.
            b.Method<&C::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_FIELD(b, motionTarget);
            ORVAN_SCRIPTING_FIELD(b, hoverOffset);
            ORVAN_SCRIPTING_FIELD(b, pressedOffset);
            ORVAN_SCRIPTING_FIELD(b, transitionDuration);
            // Spelled out in full because the macro form has no room for attribute flags. With
            // these two fields kept out, the saved part of the effect is just the four entries
            // above, from motionTarget to transitionDuration.
            b.Field("restPosition", &C::restPosition, kPrivateRunTime);
            b.Field("started", &C::started, kPrivateRunTime);
            MotionMessages(b);
            b.Register();
        }
        {
            using C = UIButtonRotation;
            Scripting::ClassBuilder<C> b(image, "", "UIButtonRotation", MonoBehaviour::s_ScriptingClass);
            Menu(b, "Loom/Interaction/Button Rotation");
            b.Method<&C::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_FIELD(b, motionTarget);
            ORVAN_SCRIPTING_FIELD(b, hoverAngles);
            ORVAN_SCRIPTING_FIELD(b, pressedAngles);
            ORVAN_SCRIPTING_FIELD(b, transitionDuration);
            b.Field("restRotation", &C::restRotation, kPrivateRunTime);
            // Each effect has its own started field. There is no common base below MonoBehaviour
            // in the script view that could hold it once for all of them.
            b.Field("started", &C::started, kPrivateRunTime);
            MotionMessages(b);
            b.Register();
        }
        {
            using C = UIButtonScale;
            Scripting::ClassBuilder<C> b(image, "", "UIButtonScale", MonoBehaviour::s_ScriptingClass);
            Menu(b, "Loom/Interaction/Button Scale");
            b.Method<&C::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_FIELD(b, motionTarget);
            ORVAN_SCRIPTING_FIELD(b, hoverScale);
            ORVAN_SCRIPTING_FIELD(b, pressedScale);
            ORVAN_SCRIPTING_FIELD(b, transitionDuration);
            b.Field("restScale", &C::restScale, kPrivateRunTime);
            b.Field("started", &C::started, kPrivateRunTime);
            MotionMessages(b);
            b.Register();
        }
        {
            using C = UIButtonActivate;
            Scripting::ClassBuilder<C> b(image, "", "UIButtonActivate", MonoBehaviour::s_ScriptingClass);
            Menu(b, "Loom/Interaction/Button Activate");
            b.Method<&C::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_FIELD(b, activationTarget);
            ORVAN_SCRIPTING_FIELD(b, activeValue);
            // The click is the one message this effect answers, so MotionMessages is not used, and
            // no run-time field is registered.
            ORVAN_SCRIPTING_METHOD(b, OnClick);
            b.Register();
        }
        {
            using C = UIButtonMessage;
            Scripting::ClassBuilder<C> b(image, "", "UIButtonMessage", MonoBehaviour::s_ScriptingClass);
            Menu(b, "Loom/Interaction/Button Message (Legacy)");
            b.Method<&C::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_FIELD(b, messageTarget);
            ORVAN_SCRIPTING_FIELD(b, messageName);
            ORVAN_SCRIPTING_FIELD(b, trigger);
            ORVAN_SCRIPTING_FIELD(b, sendToChildren);
            b.Field("started", &C::started, kPrivateRunTime);
            // Listed by hand because the set differs from MotionMessages: there is no OnDisable,
            // while OnClick, OnDoubleClick and SendMessageNow are added.
            ORVAN_SCRIPTING_METHOD(b, Start);
            ORVAN_SCRIPTING_METHOD(b, OnEnable);
            ORVAN_SCRIPTING_METHOD(b, OnHover);
            ORVAN_SCRIPTING_METHOD(b, OnPress);
            ORVAN_SCRIPTING_METHOD(b, OnSelect);
            ORVAN_SCRIPTING_METHOD(b, OnClick);
            ORVAN_SCRIPTING_METHOD(b, OnDoubleClick);
            ORVAN_SCRIPTING_METHOD(b, SendMessageNow);
            // Kept because the enum below is nested in this class. The short name Trigger is not
            // unique, since UIPlaySound nests an enum of the same name, and the declaring class is
            // what tells the two apart.
            const ScriptingClassPtr klass = b.Register();
            Scripting::RegisterEnum<C::Trigger>(image, "", "Trigger", klass);
        }
    }

    // The image button registers public fields only. Its isEnabled state is offered as a property
    // through a getter and a setter, and no field of that name is registered.
    void RegisterImageButton(ScriptingImagePtr image)
    {
        using C = UIImageButton;
        Scripting::ClassBuilder<C> b(image, "", "UIImageButton", MonoBehaviour::s_ScriptingClass);
        Menu(b, "Loom/UI/Image Button");
        b.Method<&C::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(b, target);
        ORVAN_SCRIPTING_FIELD(b, normalSprite);
        ORVAN_SCRIPTING_FIELD(b, hoverSprite);
        ORVAN_SCRIPTING_FIELD(b, pressedSprite);
        ORVAN_SCRIPTING_FIELD(b, disabledSprite);
        ORVAN_SCRIPTING_FIELD(b, pixelSnap);
        ORVAN_SCRIPTING_METHOD(b, get_isEnabled);
        ORVAN_SCRIPTING_METHOD(b, set_isEnabled);
        // A property finds its accessors by their names as text. The compiler cannot check these
        // strings, so renaming an accessor means changing it here as well as in the lines above.
        b.Property("isEnabled", "get_isEnabled", "set_isEnabled");
        ORVAN_SCRIPTING_METHOD(b, UpdateImage);
        ORVAN_SCRIPTING_METHOD(b, SetSprite);
        ORVAN_SCRIPTING_METHOD(b, OnEnable);
        ORVAN_SCRIPTING_METHOD(b, OnValidate);
        ORVAN_SCRIPTING_METHOD(b, OnHover);
        ORVAN_SCRIPTING_METHOD(b, OnPress);
        b.Register();
    }

    // Registers the input field first and its nested types afterwards, because the three enums and
    // the delegate all name the finished class as the one that declares them.
    void RegisterInput(ScriptingImagePtr image)
    {
        using C = UIInput;
        Scripting::ClassBuilder<C> b(image, "", "UIInput", MonoBehaviour::s_ScriptingClass);
        Menu(b, "Loom/UI/Input Field");
        b.Method<&C::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(b, label);
        ORVAN_SCRIPTING_FIELD(b, inputType);
        ORVAN_SCRIPTING_FIELD(b, onReturnKey);
        ORVAN_SCRIPTING_FIELD(b, keyboardType);
        ORVAN_SCRIPTING_FIELD(b, hideInput);
        ORVAN_SCRIPTING_FIELD(b, selectAllTextOnFocus);
        ORVAN_SCRIPTING_FIELD(b, validation);
        ORVAN_SCRIPTING_FIELD(b, characterLimit);
        ORVAN_SCRIPTING_FIELD(b, savedAs);
        ORVAN_SCRIPTING_FIELD(b, selectOnTab);
        ORVAN_SCRIPTING_FIELD(b, activeTextColor);
        ORVAN_SCRIPTING_FIELD(b, caretColor);
        ORVAN_SCRIPTING_FIELD(b, selectionColor);
        ORVAN_SCRIPTING_FIELD(b, onSubmit);
        ORVAN_SCRIPTING_FIELD(b, onChange);
        ORVAN_SCRIPTING_FIELD(b, onValidate);
        // Family is the runtime's word for protected, so derived scripts can use the field while
        // others cannot. Since it is not public, SerializeField on the next line asks for it to be
        // saved. That call names no member and applies to the field added last, so nothing may be
        // put between the two lines.
        b.Field("mValue", &C::mValue, kFieldAttributeFamily);
        b.Attribute<SerializeField>();
        // From here to mSelectMe nothing is saved, and mValue is the last stored instance field of
        // the class. A new run-time entry can therefore go into this group without moving any
        // stored one.
        b.Field("mDefaultText", &C::mDefaultText, kPrivateRunTime);
        b.Field("mDefaultColor", &C::mDefaultColor, kPrivateRunTime);
        b.Field("mDoInit", &C::mDoInit, kPrivateRunTime);
        b.Field("mPivot", &C::mPivot, kPrivateRunTime);
        b.Field("mLoadSavedValue", &C::mLoadSavedValue, kPrivateRunTime);
        b.Field("mSelectionStart", &C::mSelectionStart, kPrivateRunTime);
        b.Field("mSelectionEnd", &C::mSelectionEnd, kPrivateRunTime);
        b.Field("mHighlight", &C::mHighlight, kPrivateRunTime);
        b.Field("mCaret", &C::mCaret, kPrivateRunTime);
        b.Field("mBlankTex", &C::mBlankTex, kPrivateRunTime);
        b.Field("mNextBlink", &C::mNextBlink, kPrivateRunTime);
        b.Field("mLastAlpha", &C::mLastAlpha, kPrivateRunTime);
        b.Field("mCached", &C::mCached, kPrivateRunTime);
        b.Field("mSelectMe", &C::mSelectMe, kPrivateRunTime);
        ORVAN_SCRIPTING_STATIC_FIELD(b, current);
        ORVAN_SCRIPTING_STATIC_FIELD(b, selection);
        // Statics belong to the class and not to an object in a scene, so plain private is enough
        // here and the not-serialized flag is left off.
        b.StaticField("mDrawStart", &C::mDrawStart, kFieldAttributePrivate);
        b.StaticField("mLastIME", &C::mLastIME, kFieldAttributePrivate);
        b.StaticField("mKeyboard", &C::mKeyboard, kFieldAttributePrivate);
        b.StaticField("mWaitForKeyboard", &C::mWaitForKeyboard, kFieldAttributePrivate);
        ORVAN_SCRIPTING_METHOD(b, Insert);
        ORVAN_SCRIPTING_METHOD(b, Cleanup);
        ORVAN_SCRIPTING_METHOD(b, get_value);
        ORVAN_SCRIPTING_METHOD(b, set_value);
        ORVAN_SCRIPTING_METHOD(b, get_isSelected);
        ORVAN_SCRIPTING_METHOD(b, set_isSelected);
        ORVAN_SCRIPTING_METHOD(b, get_defaultText);
        ORVAN_SCRIPTING_METHOD(b, set_defaultText);
        ORVAN_SCRIPTING_METHOD(b, get_inputShouldBeHidden);
        ORVAN_SCRIPTING_METHOD(b, get_cursorPosition);
        ORVAN_SCRIPTING_METHOD(b, set_cursorPosition);
        ORVAN_SCRIPTING_METHOD(b, get_selectionStart);
        ORVAN_SCRIPTING_METHOD(b, set_selectionStart);
        ORVAN_SCRIPTING_METHOD(b, get_selectionEnd);
        ORVAN_SCRIPTING_METHOD(b, set_selectionEnd);
        ORVAN_SCRIPTING_METHOD(b, get_caret);
        // Each call returns the builder, which allows the chain. An entry with a getter alone is
        // read-only to scripts; that holds for inputShouldBeHidden and caret, while the others can
        // also be set.
        b.Property("value", "get_value", "set_value")
            .Property("isSelected", "get_isSelected", "set_isSelected")
            .Property("defaultText", "get_defaultText", "set_defaultText")
            .Property("inputShouldBeHidden", "get_inputShouldBeHidden")
            .Property("cursorPosition", "get_cursorPosition", "set_cursorPosition")
            .Property("selectionStart", "get_selectionStart", "set_selectionStart")
            .Property("selectionEnd", "get_selectionEnd", "set_selectionEnd")
            .Property("caret", "get_caret");
        // Validate has two forms, so its bare name would be ambiguous as a template argument, and
        // each cast picks one by its full signature. This form takes a whole string and returns a
        // string. The next takes a string, a 32-bit integer and one UTF-16 unit, and returns one
        // unit. Both go under the same name, and scripts tell them apart by their parameters.
        b.Method<static_cast<UIInput::StringRef (C::*)(UIInput::StringRef)>(&C::Validate)>("Validate");
        b.Method<static_cast<char16_t (C::*)(UIInput::StringRef, std::int32_t, char16_t)>(&C::Validate)>("Validate");
        ORVAN_SCRIPTING_METHOD(b, DoBackspace);
        ORVAN_SCRIPTING_METHOD(b, Submit);
        ORVAN_SCRIPTING_METHOD(b, UpdateLabel);
        ORVAN_SCRIPTING_METHOD(b, RemoveFocus);
        ORVAN_SCRIPTING_METHOD(b, SaveValue);
        ORVAN_SCRIPTING_METHOD(b, LoadValue);
        ORVAN_SCRIPTING_METHOD(b, GetLeftText);
        ORVAN_SCRIPTING_METHOD(b, GetRightText);
        ORVAN_SCRIPTING_METHOD(b, GetSelection);
        ORVAN_SCRIPTING_METHOD(b, GetCharUnderMouse);
        ORVAN_SCRIPTING_METHOD(b, Start);
        ORVAN_SCRIPTING_METHOD(b, Update);
        ORVAN_SCRIPTING_METHOD(b, OnDisable);
        ORVAN_SCRIPTING_METHOD(b, OnSelect);
        ORVAN_SCRIPTING_METHOD(b, OnPress);
        ORVAN_SCRIPTING_METHOD(b, OnDrag);
        const ScriptingClassPtr klass = b.Register();
        Scripting::RegisterEnum<C::InputType>(image, "", "InputType", klass);
        Scripting::RegisterEnum<C::OnReturnKey>(image, "", "OnReturnKey", klass);
        Scripting::RegisterEnum<C::Validation>(image, "", "Validation", klass);
        // A delegate type is a class derived from MulticastDelegate, so it is made with a builder
        // and not with RegisterEnum. Its name differs from the field onValidate only in the first
        // letter: one is the type, the other a member of the input field.
        Scripting::ClassBuilder<C::OnValidate> validator(image, "", "OnValidate",
                                                         System::MulticastDelegate::s_ScriptingClass);
        // Nesting is a setting of the builder, so it has to be made before Register completes the
        // class.
        validator.DeclaringType(klass);
        validator.Register();
    }

    // Registers three components in one scope, so the aliases and the builders need different
    // names here, unlike in RegisterEffects.
    void RegisterNavigation(ScriptingImagePtr image)
    {
        using C = UIKeyNavigation;
        Scripting::ClassBuilder<C> b(image, "", "UIKeyNavigation", MonoBehaviour::s_ScriptingClass);
        Menu(b, "Loom/Interaction/Key Navigation");
        b.Method<&C::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(b, constraint);
        ORVAN_SCRIPTING_FIELD(b, onUp);
        ORVAN_SCRIPTING_FIELD(b, onDown);
        ORVAN_SCRIPTING_FIELD(b, onLeft);
        ORVAN_SCRIPTING_FIELD(b, onRight);
        ORVAN_SCRIPTING_FIELD(b, onClick);
        ORVAN_SCRIPTING_FIELD(b, startsSelected);
        ORVAN_SCRIPTING_STATIC_FIELD(b, list);
        ORVAN_SCRIPTING_METHOD(b, OnEnable);
        ORVAN_SCRIPTING_METHOD(b, OnDisable);
        ORVAN_SCRIPTING_METHOD(b, OnKey);
        ORVAN_SCRIPTING_METHOD(b, OnClick);
        ORVAN_SCRIPTING_METHOD(b, GetLeft);
        ORVAN_SCRIPTING_METHOD(b, GetRight);
        ORVAN_SCRIPTING_METHOD(b, GetUp);
        ORVAN_SCRIPTING_METHOD(b, GetDown);
        ORVAN_SCRIPTING_METHOD(b, Get);
        ORVAN_SCRIPTING_STATIC_METHOD(b, GetCenter);
        const ScriptingClassPtr navigation = b.Register();
        Scripting::RegisterEnum<C::Constraint>(image, "", "Constraint", navigation);

        using K = UIButtonKeys;
        // The parent is the class registered just above and not MonoBehaviour, so UIKeyNavigation
        // has to come first. Members such as onClick and OnKey are inherited from it and are not
        // listed again; only what UIButtonKeys adds is registered.
        Scripting::ClassBuilder<K> keys(image, "", "UIButtonKeys", navigation);
        Menu(keys, "Loom/Interaction/Button Keys (Legacy)");
        keys.Method<&K::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(keys, legacyClickTarget);
        ORVAN_SCRIPTING_FIELD(keys, legacyUpTarget);
        ORVAN_SCRIPTING_FIELD(keys, legacyDownTarget);
        ORVAN_SCRIPTING_FIELD(keys, legacyLeftTarget);
        ORVAN_SCRIPTING_FIELD(keys, legacyRightTarget);
        ORVAN_SCRIPTING_METHOD(keys, MigrateLegacyTargets);
        keys.Register();

        using B = UIKeyBinding;
        Scripting::ClassBuilder<B> binding(image, "", "UIKeyBinding", MonoBehaviour::s_ScriptingClass);
        Menu(binding, "Loom/Interaction/Key Binding");
        binding.Method<&B::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(binding, keyCode);
        ORVAN_SCRIPTING_FIELD(binding, modifier);
        ORVAN_SCRIPTING_FIELD(binding, action);
        // Only the key, the modifier and the action above are saved with a binding. These three
        // fields start afresh after each load.
        binding.Field("mIgnoreUp", &B::mIgnoreUp, kPrivateRunTime);
        binding.Field("mIsInput", &B::mIsInput, kPrivateRunTime);
        binding.Field("mPress", &B::mPress, kPrivateRunTime);
        ORVAN_SCRIPTING_METHOD(binding, Start);
        ORVAN_SCRIPTING_METHOD(binding, Update);
        ORVAN_SCRIPTING_METHOD(binding, OnSubmit);
        ORVAN_SCRIPTING_METHOD(binding, IsModifierActive);
        ORVAN_SCRIPTING_METHOD(binding, OnBindingPress);
        ORVAN_SCRIPTING_METHOD(binding, OnBindingClick);
        const ScriptingClassPtr bindingClass = binding.Register();
        Scripting::RegisterEnum<B::Modifier>(image, "", "Modifier", bindingClass);
        Scripting::RegisterEnum<B::Action>(image, "", "Action", bindingClass);
    }
}

// Covers the input field as well, which the name does not say. The parent classes are read while
// this runs, so the script classes of MonoBehaviour and MulticastDelegate must already be set.
void RegisterKeyNavigationClasses(ScriptingImagePtr image)
{
    RegisterInput(image);
    RegisterNavigation(image);
}

// Needs the script class of MonoBehaviour to be set beforehand, since each builder made below
// reads it as the parent.
void RegisterButtonEffectClasses(ScriptingImagePtr image)
{
    RegisterEffects(image);
    RegisterImageButton(image);
}
