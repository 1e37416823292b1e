/*
 * Describes the ad scripts' C++ classes to the scripting runtime, so that script code can find
 * their fields, methods, delegates and enums by name. RegisterAdClasses runs the group functions
 * in a fixed order; they fill ClassBuilder objects and finish them with Register, whose returned
 * class serves as parent, declaring type or interface for later ones. Members with a single
 * meaning mostly go through the macros, while constructors, overloads and members that need
 * attributes are spelled out. ResetAdStatics stands apart and calls the classes' own resets for
 * their C++ statics.
 */
#include "App/Scripts/Ads/AdRegistration.h"

#include "App/Scripts/Ads/RBAdConfig.h"
#include "App/Scripts/Ads/RBAnalyticsLog.h"
#include "App/Scripts/Ads/RBButtonEventBinder.h"
#include "App/Scripts/Ads/RBDebugConsole.h"
#include "App/Scripts/Ads/RBAdTestMenu.h"
#include "App/Scripts/Ads/RBFileStore.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/Scripts/Ads/RBAdEvents.h"
#include "App/Scripts/Ads/RBAdManager.h"
#include "App/Scripts/Ads/RBAdPlatform.h"
#include "App/Scripts/Ads/RBJson.h"
#include "App/Scripts/Ads/RBJsonNode.h"
#include "App/Scripts/Ads/RBScriptLogger.h"
#include "App/Scripts/Ads/RBWebClient.h"
#include "Scripts/EngineApi/Core/SystemClasses.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/EngineApi/Core/WWW.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"

namespace AdScripts
{
    namespace
    {
        // Shared by the class, enum and delegate registrations below, so a change here moves them
        // together. Names in it must not clash, except for nested types, which are told apart by
        // their declaring type.
        constexpr char kNamespace[] = "";
        // Needed where a static method is given through Method<> directly; the static macros used
        // elsewhere take no attributes.
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        // A constructor is an ordinary C++ member named Construct, registered as ".ctor". The
        // special-name bit marks it as a name with a meaning to the runtime, and without the
        // static bit it stays an instance method.
        constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
        constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
        // Built on kVirtual because an abstract method has to be virtual as well.
        constexpr std::uint32_t kAbstract = kVirtual | kMethodAttributeAbstract;
        // Holds only the private bit. That the field is static comes from registering it with
        // StaticField, not from this value.
        constexpr std::uint32_t kClassWide = kFieldAttributePrivate;
        // For instance fields whose values belong to the running object: private, and left out of
        // what is serialized with it.
        constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;

        // Base class of the plain classes below. It is read from the core library's class table on
        // each call, so that table must be filled before registration begins.
        ScriptingClassPtr Object()
        {
            return GetScriptingCorlibClasses().m_Object;
        }

        // Registers the helpers the ad classes lean on: logging, file storage, button bindings and
        // JSON text. The separate blocks let C and b be reused, and they end each builder's life
        // before the next one starts.
        void RegisterLoggerAndJson(ScriptingImagePtr image)
        {
            {
                using C = RBScriptLogger;
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBScriptLogger", Object());
                ORVAN_SCRIPTING_FIELD(b, prefix);
                ORVAN_SCRIPTING_FIELD(b, lastMessage);
                // Spelled out to pass kClassWide, which the static field macro has no argument
                // for. Scripts have get_defaultLogger, registered below, to read it.
                b.StaticField("defaultLogger", &C::defaultLogger, kClassWide);
                // Construct is overloaded, so its bare address is ambiguous. The cast names one
                // signature exactly; if that overload is changed or removed, this line stops
                // compiling instead of binding to another one.
                b.Method<static_cast<void (C::*)()>(&C::Construct)>(".ctor", kConstructor);
                b.Method<static_cast<void (C::*)(Scripting::StringRef)>(&C::Construct)>(".ctor", kConstructor);
                ORVAN_SCRIPTING_STATIC_METHOD(b, Create);
                ORVAN_SCRIPTING_METHOD(b, Log);
                ORVAN_SCRIPTING_METHOD(b, LogWarning);
                ORVAN_SCRIPTING_METHOD(b, LogError);
                ORVAN_SCRIPTING_METHOD(b, LogException);
                ORVAN_SCRIPTING_METHOD(b, CaptureLogMessage);
                ORVAN_SCRIPTING_METHOD(b, TrimCapturedLogs);
                ORVAN_SCRIPTING_METHOD(b, CountRepeats);
                ORVAN_SCRIPTING_METHOD(b, UpdateCollapsedLogs);
                ORVAN_SCRIPTING_METHOD(b, CopyRepeatCounts);
                ORVAN_SCRIPTING_STATIC_METHOD(b, get_defaultLogger);
                b.Register();
            }
            {
                using C = RBAnalyticsLog;
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBAnalyticsLog", Object());
                ORVAN_SCRIPTING_STATIC_FIELD(b, logger);
                ORVAN_SCRIPTING_STATIC_METHOD(b, Log);
                b.Register();
            }
            {
                using C = RBFileStore;
                // The parent is read from a static of MonoBehaviour at this moment, so the
                // engine's own classes must have been registered before this function runs.
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBFileStore", OrvanEngine::MonoBehaviour::s_ScriptingClass);
                ORVAN_SCRIPTING_STATIC_FIELD(b, instance);
                ORVAN_SCRIPTING_STATIC_FIELD(b, logger);
                ORVAN_SCRIPTING_METHOD(b, Awake);
                ORVAN_SCRIPTING_STATIC_METHOD(b, WriteTextFile);
                ORVAN_SCRIPTING_STATIC_METHOD(b, DeleteFile);
                b.Register();
            }
            {
                using C = RBButtonEventBinding;
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBButtonEventBinding", Object());
                // The one class here marked serializable. The public bit is passed along with it,
                // since both go into the same value.
                b.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
                ORVAN_SCRIPTING_FIELD(b, eventName);
                ORVAN_SCRIPTING_FIELD(b, button);
                b.Method<&C::Construct>(".ctor", kConstructor);
                b.Register();
            }
            {
                using C = RBButtonEventBinder;
                // A list type is registered after its element class throughout these functions.
                // This one follows RBButtonEventBinding and precedes the binder, whose bindings
                // field is described next.
                Scripting::RegisterListClass<Scripting::Ref<RBButtonEventBinding>>();
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBButtonEventBinder", OrvanEngine::MonoBehaviour::s_ScriptingClass);
                ORVAN_SCRIPTING_FIELD(b, bindings);
                b.Method<&C::Construct>(".ctor", kConstructor);
                ORVAN_SCRIPTING_METHOD(b, Start);
                b.Register();
            }
            // An enum needs no builder: one call takes the C++ type and the script name.
            Scripting::RegisterEnum<RBJsonToken>(image, kNamespace, "RBJsonToken");
            {
                using C = RBJson;
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBJson", Object());
                b.Method<&C::Construct>(".ctor", kConstructor);
                // Deserialize is a static C++ function, so the cast uses a plain function pointer
                // and not a member pointer. Both overloads share one script name and differ by the
                // extra Bool reference, through which this one can give a second result.
                b.Method<static_cast<Scripting::Ref<System::Object> (*)(Scripting::StringRef, Scripting::Bool&)>(
                    &C::Deserialize)>("Deserialize", kStatic);
                b.Method<static_cast<Scripting::Ref<System::Object> (*)(Scripting::StringRef)>(&C::Deserialize)>(
                    "Deserialize", kStatic);
                ORVAN_SCRIPTING_STATIC_METHOD(b, Serialize);
                ORVAN_SCRIPTING_STATIC_METHOD(b, PrettyPrint);
                b.Register();
            }
        }

        // Registers the JSON tree node, then the enum and the callback delegates nested in it.
        // Most of its length is overloads: scripts can reach just those listed here, so a new C++
        // overload needs a line of its own.
        void RegisterJsonNode(ScriptingImagePtr image)
        {
            using C = RBJsonNode;
            using StringRef = Scripting::StringRef;
            using NodeRef = C::NodeRef;
            Scripting::ClassBuilder<C> b(image, kNamespace, "RBJsonNode", Object());
            // No subclass is registered for the separate kinds of value. Kind, children, names,
            // text, number and flag are all fields of this one class.
            ORVAN_SCRIPTING_FIELD(b, kind);
            ORVAN_SCRIPTING_FIELD(b, items);
            ORVAN_SCRIPTING_FIELD(b, names);
            ORVAN_SCRIPTING_FIELD(b, text);
            ORVAN_SCRIPTING_FIELD(b, number);
            ORVAN_SCRIPTING_FIELD(b, flag);
            // The logger and the whitespace set belong to the class and not to a node, so they add
            // nothing to the size of a node.
            b.StaticField("logger", &C::logger, kClassWide);
            b.StaticField("whitespace", &C::whitespace, kClassWide);
            // Nine constructors share the name ".ctor" and are told apart by parameter types.
            // Because the casts match exactly, the bool and float forms cannot be mixed up here by
            // an implicit conversion.
            b.Method<static_cast<void (C::*)()>(&C::Construct)>(".ctor", kConstructor);
            b.Method<static_cast<void (C::*)(C::Kind)>(&C::Construct)>(".ctor", kConstructor);
            b.Method<static_cast<void (C::*)(bool)>(&C::Construct)>(".ctor", kConstructor);
            b.Method<static_cast<void (C::*)(float)>(&C::Construct)>(".ctor", kConstructor);
            b.Method<static_cast<void (C::*)(Scripting::Ref<C::TextMap>)>(&C::Construct)>(".ctor", kConstructor);
            b.Method<static_cast<void (C::*)(Scripting::Ref<C::NodeMap>)>(&C::Construct)>(".ctor", kConstructor);
            b.Method<static_cast<void (C::*)(Scripting::ArrayRef<NodeRef>)>(&C::Construct)>(".ctor", kConstructor);
            b.Method<static_cast<void (C::*)(C::Fill)>(&C::Construct)>(".ctor", kConstructor);
            // The one constructor with two parameters. Its flag keeps it distinct from the forms
            // above, none of which takes a text.
            b.Method<static_cast<void (C::*)(StringRef, bool)>(&C::Construct)>(".ctor", kConstructor);
            ORVAN_SCRIPTING_STATIC_METHOD(b, Parse);
            ORVAN_SCRIPTING_STATIC_METHOD(b, MakeNull);
            ORVAN_SCRIPTING_STATIC_METHOD(b, MakeObject);
            ORVAN_SCRIPTING_STATIC_METHOD(b, MakeArray);
            ORVAN_SCRIPTING_STATIC_METHOD(b, MakeText);
            ORVAN_SCRIPTING_METHOD(b, IsContainer);
            ORVAN_SCRIPTING_METHOD(b, Count);
            ORVAN_SCRIPTING_METHOD(b, AsFloat);
            ORVAN_SCRIPTING_METHOD(b, IsNullKind);
            ORVAN_SCRIPTING_METHOD(b, IsTextKind);
            ORVAN_SCRIPTING_METHOD(b, IsNumberKind);
            ORVAN_SCRIPTING_METHOD(b, IsObjectKind);
            ORVAN_SCRIPTING_METHOD(b, IsArrayKind);
            ORVAN_SCRIPTING_METHOD(b, IsBoolKind);
            ORVAN_SCRIPTING_STATIC_METHOD(b, IsPresent);
            ORVAN_SCRIPTING_METHOD(b, HasMember);
            ORVAN_SCRIPTING_METHOD(b, HasAllMembers);
            ORVAN_SCRIPTING_METHOD(b, Member);
            ORVAN_SCRIPTING_METHOD(b, Item);
            // get_Item and set_Item are the names .NET gives to indexer accessors. There are two
            // pairs, one by member name and one by position, so the parameter type decides which
            // is meant.
            b.Method<static_cast<NodeRef (C::*)(StringRef) const>(&C::get_Item)>("get_Item");
            b.Method<static_cast<void (C::*)(StringRef, NodeRef)>(&C::set_Item)>("set_Item");
            b.Method<static_cast<NodeRef (C::*)(std::int32_t) const>(&C::get_Item)>("get_Item");
            b.Method<static_cast<void (C::*)(std::int32_t, NodeRef)>(&C::set_Item)>("set_Item");
            // Append and AddMember accept the same six value types: node, bool, float, integer,
            // text and fill callback. AddMember differs by the name in front. Keep the two groups
            // in step when a type is added.
            b.Method<static_cast<void (C::*)(NodeRef)>(&C::Append)>("Append");
            b.Method<static_cast<void (C::*)(bool)>(&C::Append)>("Append");
            b.Method<static_cast<void (C::*)(float)>(&C::Append)>("Append");
            b.Method<static_cast<void (C::*)(std::int32_t)>(&C::Append)>("Append");
            b.Method<static_cast<void (C::*)(StringRef)>(&C::Append)>("Append");
            b.Method<static_cast<void (C::*)(C::Fill)>(&C::Append)>("Append");
            b.Method<static_cast<void (C::*)(StringRef, NodeRef)>(&C::AddMember)>("AddMember");
            b.Method<static_cast<void (C::*)(StringRef, bool)>(&C::AddMember)>("AddMember");
            b.Method<static_cast<void (C::*)(StringRef, float)>(&C::AddMember)>("AddMember");
            b.Method<static_cast<void (C::*)(StringRef, std::int32_t)>(&C::AddMember)>("AddMember");
            b.Method<static_cast<void (C::*)(StringRef, StringRef)>(&C::AddMember)>("AddMember");
            b.Method<static_cast<void (C::*)(StringRef, C::Fill)>(&C::AddMember)>("AddMember");
            // ReplaceMember has four forms, with neither text nor fill callback among them, so
            // such a value has to be passed as a node.
            b.Method<static_cast<void (C::*)(StringRef, NodeRef)>(&C::ReplaceMember)>("ReplaceMember");
            b.Method<static_cast<void (C::*)(StringRef, bool)>(&C::ReplaceMember)>("ReplaceMember");
            b.Method<static_cast<void (C::*)(StringRef, float)>(&C::ReplaceMember)>("ReplaceMember");
            b.Method<static_cast<void (C::*)(StringRef, std::int32_t)>(&C::ReplaceMember)>("ReplaceMember");
            ORVAN_SCRIPTING_METHOD(b, DeleteMember);
            ORVAN_SCRIPTING_METHOD(b, TakeOver);
            ORVAN_SCRIPTING_METHOD(b, Reset);
            ORVAN_SCRIPTING_METHOD(b, Merge);
            // Ten TryRead forms: five result types, each with two ways to deal with an absent
            // member. These first five take a Missing argument, the next five a fallback value of
            // the result's type, in the same order of types.
            b.Method<static_cast<bool (C::*)(StringRef, Scripting::Bool&, C::Missing) const>(&C::TryRead)>("TryRead");
            b.Method<static_cast<bool (C::*)(StringRef, float&, C::Missing) const>(&C::TryRead)>("TryRead");
            b.Method<static_cast<bool (C::*)(StringRef, std::int32_t&, C::Missing) const>(&C::TryRead)>("TryRead");
            b.Method<static_cast<bool (C::*)(StringRef, std::uint32_t&, C::Missing) const>(&C::TryRead)>("TryRead");
            b.Method<static_cast<bool (C::*)(StringRef, StringRef&, C::Missing) const>(&C::TryRead)>("TryRead");
            // The result is a Scripting::Bool reference while the fallback is a plain bool. The
            // cast has to repeat both exactly or it finds no overload.
            b.Method<static_cast<bool (C::*)(StringRef, Scripting::Bool&, bool) const>(&C::TryRead)>("TryRead");
            b.Method<static_cast<bool (C::*)(StringRef, float&, float) const>(&C::TryRead)>("TryRead");
            b.Method<static_cast<bool (C::*)(StringRef, std::int32_t&, std::int32_t) const>(&C::TryRead)>("TryRead");
            b.Method<static_cast<bool (C::*)(StringRef, std::uint32_t&, std::uint32_t) const>(&C::TryRead)>("TryRead");
            b.Method<static_cast<bool (C::*)(StringRef, StringRef&, StringRef) const>(&C::TryRead)>("TryRead");
            ORVAN_SCRIPTING_METHOD(b, VisitMember);
            b.Method<static_cast<StringRef (C::*)(std::int32_t, bool) const>(&C::ToText)>("ToText");
            b.Method<static_cast<StringRef (C::*)(bool) const>(&C::ToText)>("ToText");
            b.Method<static_cast<StringRef (C::*)() const>(&C::ToText)>("ToText");
            // The form without arguments is registered a second time under the name ToString. With
            // the virtual bit it can override Object's method, so code that only knows the node as
            // an object gets the same text as from ToText.
            b.Method<static_cast<StringRef (C::*)() const>(&C::ToText)>("ToString", kVirtual);
            ORVAN_SCRIPTING_METHOD(b, Clone);
            ORVAN_SCRIPTING_METHOD(b, ToTextMap);
            ORVAN_SCRIPTING_STATIC_METHOD(b, ToForm);
            // The class is kept because the types nested in it need their declaring type, so they
            // can be registered only after the node itself.
            const ScriptingClassPtr node = b.Register();
            // Kind is a very general name; with the node passed as its declaring type it does not
            // occupy the shared namespace.
            Scripting::RegisterEnum<C::Kind>(image, kNamespace, "Kind", node);
            // The three delegates are built and registered in one expression, as there are no
            // fields or methods to describe. Their parent must be MulticastDelegate for the
            // runtime to treat them as delegates.
            Scripting::ClassBuilder<C::FillCallback>(image, kNamespace, "FillCallback",
                                                     System::MulticastDelegate::s_ScriptingClass)
                .DeclaringType(node)
                .Register();
            Scripting::ClassBuilder<C::MissingCallback>(image, kNamespace, "MissingCallback",
                                                        System::MulticastDelegate::s_ScriptingClass)
                .DeclaringType(node)
                .Register();
            Scripting::ClassBuilder<C::FoundCallback>(image, kNamespace, "FoundCallback",
                                                      System::MulticastDelegate::s_ScriptingClass)
                .DeclaringType(node)
                .Register();
        }

        // Registers the HTTP helper. Apart from Awake its methods are static, so scripts call them
        // without holding the component, while the component itself is kept in the static instance
        // field.
        void RegisterWebClient(ScriptingImagePtr image)
        {
            using C = RBWebClient;
            Scripting::ClassBuilder<C> b(image, kNamespace, "RBWebClient", OrvanEngine::MonoBehaviour::s_ScriptingClass);
            b.StaticField("instance", &C::instance, kClassWide);
            // This field and the next are private; scripts go through get_LastResponse and the
            // add_ and remove_ methods registered below.
            b.StaticField("LastResponse", &C::LastResponse, kClassWide);
            b.StaticField("ConnectionFailed", &C::ConnectionFailed, kClassWide);
            ORVAN_SCRIPTING_METHOD(b, Awake);
            ORVAN_SCRIPTING_STATIC_METHOD(b, IsInternetReachable);
            ORVAN_SCRIPTING_STATIC_METHOD(b, HttpGet);
            ORVAN_SCRIPTING_STATIC_METHOD(b, Download);
            ORVAN_SCRIPTING_STATIC_METHOD(b, CancelDownload);
            ORVAN_SCRIPTING_STATIC_METHOD(b, PostForm);
            // PostFormRoutine is marked as returning an enumerator, the form in which scripts
            // receive a coroutine. The macro has no place for that mark, so the static attribute
            // is written out too.
            b.Method<&C::PostFormRoutine>("PostFormRoutine", kStatic).ReturnsEnumerator();
            // add_ and remove_ are the .NET names for an event's accessors. No raise method is
            // registered for this event, so scripts can subscribe to it but cannot fire it by
            // name.
            ORVAN_SCRIPTING_STATIC_METHOD(b, add_ConnectionFailed);
            ORVAN_SCRIPTING_STATIC_METHOD(b, remove_ConnectionFailed);
            ORVAN_SCRIPTING_STATIC_METHOD(b, get_LastResponse);
            b.Register();
        }

        // Registers the remote settings in two shapes: classes with static fields that hold the
        // current values, and snapshot classes with instance fields that carry a copy to a caller.
        // The loader comes last, with the methods that parse the values and give out the
        // snapshots.
        void RegisterConfig(ScriptingImagePtr image)
        {
            {
                // A value type is given no parent here; its kind argument takes the place of one.
                // RBDebugConsoleEntry is registered in the same way.
                Scripting::ClassBuilder<RBAdStep> b(image, kNamespace, "RBAdStep", nullptr, Scripting::ClassKind::ValueType);
                // States that the struct holds no references to script objects. It must go if a
                // field with a text, list or object is ever added, or the runtime would be told
                // something untrue about the memory.
                b.HasReferences(false);
                ORVAN_SCRIPTING_FIELD(b, first);
                ORVAN_SCRIPTING_FIELD(b, second);
                ORVAN_SCRIPTING_FIELD(b, third);
                b.Register();
            }
            {
                using C = RBAdSettingsConfig;
                // Nine static fields, matched name for name by the instance fields of
                // RBAdSettingsSnapshot. A setting added to one belongs in the other too.
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBAdSettingsConfig", Object());
                ORVAN_SCRIPTING_STATIC_FIELD(b, primaryText);
                ORVAN_SCRIPTING_STATIC_FIELD(b, secondaryText);
                ORVAN_SCRIPTING_STATIC_FIELD(b, tertiaryText);
                ORVAN_SCRIPTING_STATIC_FIELD(b, textList);
                ORVAN_SCRIPTING_STATIC_FIELD(b, modeText);
                ORVAN_SCRIPTING_STATIC_FIELD(b, firstFlag);
                ORVAN_SCRIPTING_STATIC_FIELD(b, secondFlag);
                ORVAN_SCRIPTING_STATIC_FIELD(b, choice);
                ORVAN_SCRIPTING_STATIC_FIELD(b, isLoaded);
                b.Register();
            }
            {
                using C = RBAdOptionsConfig;
                // Mirrored by RBAdOptionsSnapshot with one exception: isLoaded here has no
                // counterpart there, and the snapshot has settingsLoaded instead.
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBAdOptionsConfig", Object());
                ORVAN_SCRIPTING_STATIC_FIELD(b, firstList);
                ORVAN_SCRIPTING_STATIC_FIELD(b, secondList);
                ORVAN_SCRIPTING_STATIC_FIELD(b, mode);
                ORVAN_SCRIPTING_STATIC_FIELD(b, pairFirst);
                ORVAN_SCRIPTING_STATIC_FIELD(b, pairSecond);
                ORVAN_SCRIPTING_STATIC_FIELD(b, variant);
                ORVAN_SCRIPTING_STATIC_FIELD(b, steps);
                ORVAN_SCRIPTING_STATIC_FIELD(b, disableEngineEvents);
                ORVAN_SCRIPTING_STATIC_FIELD(b, applyCrossPromoOnce);
                ORVAN_SCRIPTING_STATIC_FIELD(b, thirdFlag);
                ORVAN_SCRIPTING_STATIC_FIELD(b, isLoaded);
                b.Register();
            }
            {
                using C = RBAdSettingsSnapshot;
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBAdSettingsSnapshot", Object());
                ORVAN_SCRIPTING_FIELD(b, primaryText);
                ORVAN_SCRIPTING_FIELD(b, secondaryText);
                ORVAN_SCRIPTING_FIELD(b, tertiaryText);
                ORVAN_SCRIPTING_FIELD(b, textList);
                ORVAN_SCRIPTING_FIELD(b, modeText);
                ORVAN_SCRIPTING_FIELD(b, firstFlag);
                ORVAN_SCRIPTING_FIELD(b, secondFlag);
                ORVAN_SCRIPTING_FIELD(b, choice);
                ORVAN_SCRIPTING_FIELD(b, isLoaded);
                b.Register();
            }
            {
                using C = RBAdOptionsSnapshot;
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBAdOptionsSnapshot", Object());
                ORVAN_SCRIPTING_FIELD(b, firstList);
                ORVAN_SCRIPTING_FIELD(b, secondList);
                ORVAN_SCRIPTING_FIELD(b, mode);
                ORVAN_SCRIPTING_FIELD(b, pairFirst);
                ORVAN_SCRIPTING_FIELD(b, pairSecond);
                ORVAN_SCRIPTING_FIELD(b, variant);
                // Refers to the settings, not to the options this snapshot describes, so it must
                // not be read as RBAdOptionsConfig's isLoaded.
                ORVAN_SCRIPTING_FIELD(b, settingsLoaded);
                ORVAN_SCRIPTING_FIELD(b, steps);
                ORVAN_SCRIPTING_FIELD(b, disableEngineEvents);
                ORVAN_SCRIPTING_FIELD(b, applyCrossPromoOnce);
                ORVAN_SCRIPTING_FIELD(b, thirdFlag);
                b.Register();
            }
            {
                using C = RBAdConfigLoader;
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBAdConfigLoader", OrvanEngine::MonoBehaviour::s_ScriptingClass);
                ORVAN_SCRIPTING_STATIC_FIELD(b, logger);
                // Settings and options have separate started flags, just as they have separate
                // parse methods; isReady below is a single flag for the loader as a whole.
                ORVAN_SCRIPTING_STATIC_FIELD(b, settingsLoadStarted);
                ORVAN_SCRIPTING_STATIC_FIELD(b, optionsLoadStarted);
                ORVAN_SCRIPTING_STATIC_FIELD(b, host);
                ORVAN_SCRIPTING_STATIC_FIELD(b, isReady);
                ORVAN_SCRIPTING_STATIC_FIELD(b, firstPairChoices);
                ORVAN_SCRIPTING_STATIC_FIELD(b, secondPairChoices);
                ORVAN_SCRIPTING_STATIC_FIELD(b, settingsChoices);
                ORVAN_SCRIPTING_STATIC_FIELD(b, modes);
                ORVAN_SCRIPTING_STATIC_FIELD(b, variants);
                // Registered line by line and not as an event with a raise method: scripts get the
                // field and the two accessors, and no way to raise OnReady by name.
                ORVAN_SCRIPTING_STATIC_FIELD(b, OnReady);
                ORVAN_SCRIPTING_METHOD(b, Start);
                ORVAN_SCRIPTING_STATIC_METHOD(b, WhenReady);
                ORVAN_SCRIPTING_STATIC_METHOD(b, add_OnReady);
                ORVAN_SCRIPTING_STATIC_METHOD(b, remove_OnReady);
                ORVAN_SCRIPTING_STATIC_METHOD(b, GetSettingsSnapshot);
                ORVAN_SCRIPTING_STATIC_METHOD(b, GetOptionsSnapshot);
                ORVAN_SCRIPTING_STATIC_METHOD(b, IsAllowed);
                ORVAN_SCRIPTING_STATIC_METHOD(b, ParseSettings);
                ORVAN_SCRIPTING_STATIC_METHOD(b, ParseOptions);
                ORVAN_SCRIPTING_STATIC_METHOD(b, CheckReady);
                // Kept for ReadyHandler, which is nested in the loader and so has to follow it.
                const ScriptingClassPtr loader = b.Register();
                Scripting::ClassBuilder<C::ReadyHandler>(image, kNamespace, "ReadyHandler",
                                                         System::MulticastDelegate::s_ScriptingClass)
                    .DeclaringType(loader)
                    .Register();
            }
        }

// An event's storage and its add, remove and raise operations.
#define RB_REGISTER_EVENT(builder, Name)                                      \
    do                                                                        \
    {                                                                         \
        ORVAN_SCRIPTING_STATIC_FIELD(builder, On##Name);                      \
        ORVAN_SCRIPTING_STATIC_METHOD(builder, add_On##Name);                 \
        ORVAN_SCRIPTING_STATIC_METHOD(builder, remove_On##Name);              \
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Raise##Name);                  \
    } while (false)

        // Registers a delegate that stands on its own, with no declaring type. D selects the C++
        // type while name is what scripts see; nothing ties the two together, so the caller has to
        // keep them matching.
        template <class D>
        void RegisterDelegate(ScriptingImagePtr image, const char* name)
        {
            Scripting::ClassBuilder<D>(image, kNamespace, name, System::MulticastDelegate::s_ScriptingClass).Register();
        }

        // Registers the central ad component, then the user info classes. The manager's static
        // fields hold the state of the running ad sequence, so that state is shared by the whole
        // process and does not belong to one component instance.
        void RegisterManager(ScriptingImagePtr image)
        {
            using C = RBAdManager;
            Scripting::ClassBuilder<C> b(image, kNamespace, "RBAdManager", OrvanEngine::MonoBehaviour::s_ScriptingClass);
            b.Method<&C::Construct>(".ctor", kConstructor);
            // These five fields are registered without attributes, unlike the kRunTime group that
            // follows, so they are not excluded from serialization here.
            ORVAN_SCRIPTING_FIELD(b, debugAdapter);
            ORVAN_SCRIPTING_FIELD(b, showHistory);
            ORVAN_SCRIPTING_FIELD(b, forwardEngineEvents);
            ORVAN_SCRIPTING_FIELD(b, applyCrossPromoOnce);
            ORVAN_SCRIPTING_FIELD(b, crossPromoOnce);
            // The last seen level, time scale and orientation, the level timer and the scroll
            // position make sense only while running, so they are private and not serialized.
            b.Field("lastLevelName", &C::lastLevelName, kRunTime);
            b.Field("levelTimer", &C::levelTimer, kRunTime);
            b.Field("lastTimeScale", &C::lastTimeScale, kRunTime);
            b.Field("lastOrientation", &C::lastOrientation, kRunTime);
            b.Field("historyScroll", &C::historyScroll, kRunTime);
            ORVAN_SCRIPTING_STATIC_FIELD(b, overrides);
            ORVAN_SCRIPTING_STATIC_FIELD(b, useOverrides);
            ORVAN_SCRIPTING_STATIC_FIELD(b, title);
            ORVAN_SCRIPTING_STATIC_FIELD(b, historyText);
            ORVAN_SCRIPTING_STATIC_FIELD(b, logger);
            ORVAN_SCRIPTING_STATIC_FIELD(b, instance);
            ORVAN_SCRIPTING_STATIC_FIELD(b, isReady);
            ORVAN_SCRIPTING_STATIC_FIELD(b, sequenceItems);
            ORVAN_SCRIPTING_STATIC_FIELD(b, sequenceIndex);
            ORVAN_SCRIPTING_STATIC_FIELD(b, speedUpOnSkip);
            ORVAN_SCRIPTING_STATIC_FIELD(b, shortDelays);
            ORVAN_SCRIPTING_STATIC_FIELD(b, sequenceTime);
            ORVAN_SCRIPTING_STATIC_FIELD(b, shownToday);
            ORVAN_SCRIPTING_STATIC_FIELD(b, listenerAccepted);
            ORVAN_SCRIPTING_STATIC_FIELD(b, skipRequested);
            ORVAN_SCRIPTING_STATIC_FIELD(b, sequenceDone);
            ORVAN_SCRIPTING_STATIC_FIELD(b, waitElapsed);
            ORVAN_SCRIPTING_STATIC_FIELD(b, waitStep);
            ORVAN_SCRIPTING_STATIC_FIELD(b, waitCancelled);
            ORVAN_SCRIPTING_STATIC_FIELD(b, listenerName);
            ORVAN_SCRIPTING_STATIC_FIELD(b, testMenu);
            ORVAN_SCRIPTING_STATIC_FIELD(b, dialog);
            ORVAN_SCRIPTING_STATIC_FIELD(b, forwarders);
            ORVAN_SCRIPTING_STATIC_FIELD(b, skipHandler);
            ORVAN_SCRIPTING_STATIC_FIELD(b, noticeHandler);
            ORVAN_SCRIPTING_STATIC_FIELD(b, historyWriters);
            ORVAN_SCRIPTING_STATIC_FIELD(b, disabledWriter);
            ORVAN_SCRIPTING_STATIC_FIELD(b, rewardWriter);
            ORVAN_SCRIPTING_STATIC_FIELD(b, dialogOpener);
            ORVAN_SCRIPTING_STATIC_FIELD(b, kinds);
            ORVAN_SCRIPTING_STATIC_FIELD(b, bannerEvents);
            ORVAN_SCRIPTING_STATIC_FIELD(b, interstitialEvents);
            ORVAN_SCRIPTING_STATIC_FIELD(b, videoEvents);
            ORVAN_SCRIPTING_STATIC_FIELD(b, rewardedEvents);
            ORVAN_SCRIPTING_STATIC_FIELD(b, classReady);
            // One line stands for four registrations: OnNewScene, add_OnNewScene,
            // remove_OnNewScene and RaiseNewScene. The nine events here therefore make 36 entries,
            // and the C++ class must have all four names for an event or the line does not
            // compile.
            RB_REGISTER_EVENT(b, NewScene);
            RB_REGISTER_EVENT(b, Pause);
            RB_REGISTER_EVENT(b, Resume);
            RB_REGISTER_EVENT(b, ApplicationInactive);
            RB_REGISTER_EVENT(b, OrientationChanged);
            RB_REGISTER_EVENT(b, SkipRequest);
            RB_REGISTER_EVENT(b, SequenceFinished);
            RB_REGISTER_EVENT(b, Ready);
            RB_REGISTER_EVENT(b, SequenceNotice);
            // Written out because no raise method is registered for it; the event macro would
            // demand a RaiseSequenceItem.
            ORVAN_SCRIPTING_STATIC_FIELD(b, OnSequenceItem);
            ORVAN_SCRIPTING_STATIC_METHOD(b, add_OnSequenceItem);
            ORVAN_SCRIPTING_STATIC_METHOD(b, remove_OnSequenceItem);
            ORVAN_SCRIPTING_METHOD(b, Awake);
            ORVAN_SCRIPTING_METHOD(b, Update);
            ORVAN_SCRIPTING_METHOD(b, OnGUI);
            ORVAN_SCRIPTING_STATIC_METHOD(b, SubscribeHistory);
            ORVAN_SCRIPTING_STATIC_METHOD(b, AppendReport);
            ORVAN_SCRIPTING_STATIC_METHOD(b, MakeTexture);
            ORVAN_SCRIPTING_METHOD(b, Initialize);
            ORVAN_SCRIPTING_METHOD(b, ApplyEngineEventForwarding);
            ORVAN_SCRIPTING_METHOD(b, CheckSceneChange);
            ORVAN_SCRIPTING_METHOD(b, CheckTimeScale);
            ORVAN_SCRIPTING_METHOD(b, CheckOrientation);
            ORVAN_SCRIPTING_STATIC_METHOD(b, WhenReady);
            // Script names are case-sensitive, so the small first letter belongs to the name and
            // has to stay as it is.
            ORVAN_SCRIPTING_METHOD(b, onAdEvent);
            ORVAN_SCRIPTING_METHOD(b, OnCrossPromoMessage);
            ORVAN_SCRIPTING_METHOD(b, OnAdDisabledMessage);
            ORVAN_SCRIPTING_METHOD(b, LoadSettingsFromOptionsFile);
            ORVAN_SCRIPTING_METHOD(b, StoreEngineEventsToOptionsFile);
            ORVAN_SCRIPTING_METHOD(b, StoreCrossPromoToOptionsFile);
            ORVAN_SCRIPTING_METHOD(b, StartSequence);
            ORVAN_SCRIPTING_METHOD(b, NextSequenceStep);
            // An instance method, unlike the web client's PostFormRoutine, so it has no static
            // attribute; it is marked in the same way as returning an enumerator.
            b.Method<&C::WaitAndCall>("WaitAndCall").ReturnsEnumerator();
            ORVAN_SCRIPTING_METHOD(b, SkipSequence);
            ORVAN_SCRIPTING_STATIC_METHOD(b, ShouldRunSequence);
            ORVAN_SCRIPTING_STATIC_METHOD(b, CheckDailyGate);
            ORVAN_SCRIPTING_STATIC_METHOD(b, ShowExitOrMandatory);
            b.Register();

            // The base class for user details. It has the fields and Send, but not the three
            // setters, which are registered on the derived classes.
            Scripting::ClassBuilder<RBUserInfo> info(image, kNamespace, "RBUserInfo", Object());
            info.Field("gender", &RBUserInfo::gender);
            info.Field("birthday", &RBUserInfo::birthday);
            info.Field("maritalStatus", &RBUserInfo::maritalStatus);
            info.Field("age", &RBUserInfo::age);
            info.Method<&RBUserInfo::Send>("Send");
            // Both derived classes take this as their parent, so the base has to be registered
            // first.
            const ScriptingClassPtr userInfo = info.Register();
            {
                using U = RBSlashDateUserInfo;
                // Registers the same three setters as RBDotDateUserInfo. Neither class repeats the
                // fields or Send, which reach it through the parent.
                Scripting::ClassBuilder<U> b(image, kNamespace, "RBSlashDateUserInfo", userInfo);
                ORVAN_SCRIPTING_METHOD(b, SetGender);
                ORVAN_SCRIPTING_METHOD(b, SetBirthday);
                ORVAN_SCRIPTING_METHOD(b, SetStatus);
                b.Register();
            }
            {
                using U = RBDotDateUserInfo;
                Scripting::ClassBuilder<U> b(image, kNamespace, "RBDotDateUserInfo", userInfo);
                ORVAN_SCRIPTING_METHOD(b, SetGender);
                ORVAN_SCRIPTING_METHOD(b, SetBirthday);
                ORVAN_SCRIPTING_METHOD(b, SetStatus);
                b.Register();
            }
        }

        // Registers what is drawn on screen: the dialog, the test menu with its pages and buttons,
        // and the debug console. The order follows the dependencies: button, menu, list of
        // buttons, page, list of pages.
        void RegisterOverlays(ScriptingImagePtr image)
        {
            {
                Scripting::ClassBuilder<RBAdDialog> b(image, kNamespace, "RBAdDialog", Object());
                b.StaticField("visible", &RBAdDialog::visible, kClassWide);
                // Draw is static here, as is the visible flag, so there is one dialog state and no
                // object to create. The test menu and its pages have an instance method of the
                // same name.
                b.Method<&RBAdDialog::Draw>("Draw", kStatic);
                b.Register();
            }
            {
                using C = RBAdTestMenuButton;
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBAdTestMenuButton", Object());
                ORVAN_SCRIPTING_FIELD(b, rect);
                ORVAN_SCRIPTING_FIELD(b, title);
                ORVAN_SCRIPTING_FIELD(b, action);
                b.Register();
            }
            // Kept outside a block, because menuClass is needed as the declaring type of the page
            // below.
            Scripting::ClassBuilder<RBAdTestMenu> menu(image, kNamespace, "RBAdTestMenu", Object());
            menu.Field("rootPage", &RBAdTestMenu::rootPage);
            menu.Field("pageStack", &RBAdTestMenu::pageStack);
            menu.Method<&RBAdTestMenu::CreatePageStack>("CreatePageStack");
            menu.Method<&RBAdTestMenu::BuildMenu>("BuildMenu");
            menu.Method<&RBAdTestMenu::Draw>("Draw");
            const ScriptingClassPtr menuClass = menu.Register();
            {
                using C = RBAdTestMenuPage;
                // The button class exists by now, so a list of buttons can be registered before
                // the page that describes its fields.
                Scripting::RegisterListClass<Scripting::Ref<RBAdTestMenuButton>>();
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBAdTestMenuPage", Object());
                // Makes the page a type nested in the menu. The button class, registered above
                // without this call, stays a type of its own.
                b.DeclaringType(menuClass);
                ORVAN_SCRIPTING_FIELD(b, children);
                ORVAN_SCRIPTING_FIELD(b, buttons);
                ORVAN_SCRIPTING_FIELD(b, titleRect);
                ORVAN_SCRIPTING_FIELD(b, action);
                ORVAN_SCRIPTING_FIELD(b, title);
                ORVAN_SCRIPTING_FIELD(b, columns);
                ORVAN_SCRIPTING_FIELD(b, rows);
                ORVAN_SCRIPTING_FIELD(b, buttonWidth);
                ORVAN_SCRIPTING_FIELD(b, buttonHeight);
                b.Method<&C::Construct>(".ctor", kConstructor);
                b.Method<&C::Draw>("Draw");
                b.Register();
                // A list of pages has the page class as its element, so it can only follow the
                // page's Register, unlike the button list above.
                Scripting::RegisterListClass<Scripting::Ref<RBAdTestMenuPage>>();
            }
            {
                // A struct like RBAdStep, but without HasReferences(false): it has a message and a
                // stack trace, so the runtime must not be told that it is free of references.
                Scripting::ClassBuilder<RBDebugConsoleEntry> b(image, kNamespace, "RBDebugConsoleEntry", nullptr,
                                                               Scripting::ClassKind::ValueType);
                b.Field("type", &RBDebugConsoleEntry::type);
                b.Field("message", &RBDebugConsoleEntry::message);
                b.Field("stackTrace", &RBDebugConsoleEntry::stackTrace);
                b.Field("count", &RBDebugConsoleEntry::count);
                b.Register();
                // The element is the struct itself and not a Ref, so the list stores entries by
                // value. Changing an entry means writing the changed copy back into the list.
                Scripting::RegisterListClass<RBDebugConsoleEntry>();
            }
            {
                using C = RBDebugConsole;
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBDebugConsole", OrvanEngine::MonoBehaviour::s_ScriptingClass);
                b.Method<&C::Construct>(".ctor", kConstructor);
                // All eleven instance fields are registered as kRunTime, so nothing of the
                // console's state is serialized with the component.
                b.Field("enabled", &C::enabled, kRunTime);
                b.Field("toggleKey", &C::toggleKey, kRunTime);
                b.Field("shakeThreshold", &C::shakeThreshold, kRunTime);
                b.Field("iconAssets", &C::iconAssets, kRunTime);
                b.Field("scrollPosition", &C::scrollPosition, kRunTime);
                b.Field("visible", &C::visible, kRunTime);
                b.Field("collapsed", &C::collapsed, kRunTime);
                b.Field("showStackTraces", &C::showStackTraces, kRunTime);
                b.Field("halfSize", &C::halfSize, kRunTime);
                b.Field("titleBarRect", &C::titleBarRect, kRunTime);
                b.Field("windowRect", &C::windowRect, kRunTime);
                ORVAN_SCRIPTING_STATIC_FIELD(b, instance);
                // These three match enabled, toggleKey and shakeThreshold above by name, but are
                // static. Together with the static Configure they can be set while no console
                // object exists.
                ORVAN_SCRIPTING_STATIC_FIELD(b, configEnabled);
                ORVAN_SCRIPTING_STATIC_FIELD(b, configToggleKey);
                ORVAN_SCRIPTING_STATIC_FIELD(b, configShakeThreshold);
                ORVAN_SCRIPTING_STATIC_FIELD(b, configured);
                ORVAN_SCRIPTING_STATIC_FIELD(b, capturedLogs);
                ORVAN_SCRIPTING_STATIC_FIELD(b, collapsedLogs);
                ORVAN_SCRIPTING_STATIC_FIELD(b, icons);
                ORVAN_SCRIPTING_STATIC_FIELD(b, iconMap);
                ORVAN_SCRIPTING_STATIC_FIELD(b, clearContent);
                ORVAN_SCRIPTING_STATIC_FIELD(b, stackTraceContent);
                ORVAN_SCRIPTING_STATIC_FIELD(b, collapseContent);
                ORVAN_SCRIPTING_METHOD(b, Start);
                ORVAN_SCRIPTING_METHOD(b, Update);
                ORVAN_SCRIPTING_METHOD(b, OnGUI);
                ORVAN_SCRIPTING_METHOD(b, Initialize);
                ORVAN_SCRIPTING_METHOD(b, DrawWindow);
                ORVAN_SCRIPTING_STATIC_METHOD(b, Configure);
                b.Register();
            }
        }

        // Registers the shared delegates first, then the overlays, the manager and the four
        // classes that carry the ad events. The manager comes after the overlays, whose classes
        // its testMenu and dialog fields are named after.
        void RegisterManagerAndEvents(ScriptingImagePtr image)
        {
            RegisterDelegate<RBAdAction>(image, "RBAdAction");
            RegisterDelegate<RBAdDisabledHandler>(image, "RBAdDisabledHandler");
            RegisterDelegate<RBRewardHandler>(image, "RBRewardHandler");
            RegisterDelegate<RBSequenceItemHandler>(image, "RBSequenceItemHandler");
            RegisterOverlays(image);
            RegisterManager(image);
            {
                using C = RBBannerEvents;
                // The event classes have static members only and no constructor is registered for
                // them: they are places to subscribe, not objects to create. Three events make
                // twelve entries here, followed by six plain methods.
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBBannerEvents", Object());
                RB_REGISTER_EVENT(b, BannerLoaded);
                RB_REGISTER_EVENT(b, BannerShown);
                RB_REGISTER_EVENT(b, BannerOther);
                ORVAN_SCRIPTING_STATIC_METHOD(b, DisableAd);
                ORVAN_SCRIPTING_STATIC_METHOD(b, IsAdDisabled);
                ORVAN_SCRIPTING_STATIC_METHOD(b, GetBannerHeight);
                ORVAN_SCRIPTING_STATIC_METHOD(b, GetBannerHeightPixels);
                ORVAN_SCRIPTING_STATIC_METHOD(b, GetWidth);
                ORVAN_SCRIPTING_STATIC_METHOD(b, GetHeight);
                b.Register();
            }
            {
                using C = RBInterstitialEvents;
                // Interstitials and videos share this class with two parallel sets of events:
                // loaded, shown, closed and other. Eight events make 32 entries.
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBInterstitialEvents", Object());
                RB_REGISTER_EVENT(b, InterstitialLoaded);
                RB_REGISTER_EVENT(b, InterstitialShown);
                RB_REGISTER_EVENT(b, InterstitialClosed);
                RB_REGISTER_EVENT(b, InterstitialOther);
                RB_REGISTER_EVENT(b, VideoLoaded);
                RB_REGISTER_EVENT(b, VideoShown);
                RB_REGISTER_EVENT(b, VideoClosed);
                RB_REGISTER_EVENT(b, VideoOther);
                ORVAN_SCRIPTING_STATIC_METHOD(b, IsInterstitialLoaded);
                ORVAN_SCRIPTING_STATIC_METHOD(b, IsVideoLoaded);
                ORVAN_SCRIPTING_STATIC_METHOD(b, ShowInterstitial);
                ORVAN_SCRIPTING_STATIC_METHOD(b, ShowMandatoryInterstitial);
                b.Register();
            }
            {
                using C = RBRewardedEvents;
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBRewardedEvents", Object());
                RB_REGISTER_EVENT(b, RewardedLoaded);
                RB_REGISTER_EVENT(b, RewardedShown);
                // The plain name gives OnRewarded and RaiseRewarded. There is no closed event in
                // this class, unlike the interstitial one.
                RB_REGISTER_EVENT(b, Rewarded);
                RB_REGISTER_EVENT(b, RewardedOther);
                ORVAN_SCRIPTING_STATIC_METHOD(b, IsRewardedVideoReady);
                ORVAN_SCRIPTING_STATIC_METHOD(b, ShowRewardedVideo);
                b.Register();
            }
            {
                using C = RBCrossPromoEvents;
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBCrossPromoEvents", Object());
                RB_REGISTER_EVENT(b, OtherAdEvent);
                // OnCrossPromo and OnAdDisabled are written out, but end up with the same four
                // names the macro would give: the field, add_, remove_ and Raise.
                ORVAN_SCRIPTING_STATIC_FIELD(b, OnCrossPromo);
                ORVAN_SCRIPTING_STATIC_FIELD(b, OnAdDisabled);
                // A static field, separate from the instance field crossPromoOnce that the manager
                // registers under the same name. Setting one does not by itself set the other.
                ORVAN_SCRIPTING_STATIC_FIELD(b, crossPromoOnce);
                ORVAN_SCRIPTING_STATIC_FIELD(b, crossPromoShown);
                ORVAN_SCRIPTING_STATIC_METHOD(b, add_OnCrossPromo);
                ORVAN_SCRIPTING_STATIC_METHOD(b, remove_OnCrossPromo);
                ORVAN_SCRIPTING_STATIC_METHOD(b, add_OnAdDisabled);
                ORVAN_SCRIPTING_STATIC_METHOD(b, remove_OnAdDisabled);
                ORVAN_SCRIPTING_STATIC_METHOD(b, RaiseCrossPromo);
                ORVAN_SCRIPTING_STATIC_METHOD(b, RaiseAdDisabled);
                ORVAN_SCRIPTING_STATIC_METHOD(b, ClearCrossPromoLatch);
                ORVAN_SCRIPTING_STATIC_METHOD(b, SetCrossPromoOnce);
                b.Register();
            }
        }
#undef RB_REGISTER_EVENT

        // The interface's operations in slot order, as one list for the
        // interface (abstract) and its implementations (virtual).
        template <class C>
        void PlatformOperations(Scripting::ClassBuilder<C>& b, std::uint32_t flags)
        {
            // b depends on the template parameter, so the word template is required; without it
            // the compiler would read the < after Method as a comparison. Taking &C:: means the
            // same list binds to the interface's methods or to an adapter's own.
            b.template Method<&C::get_DebugMode>("get_DebugMode", flags);
            b.template Method<&C::set_DebugMode>("set_DebugMode", flags);
            b.template Method<&C::SetUserInfo>("SetUserInfo", flags);
            b.template Method<&C::NewSceneEvent>("NewSceneEvent", flags);
            b.template Method<&C::PauseSceneEvent>("PauseSceneEvent", flags);
            b.template Method<&C::ResumeSceneEvent>("ResumeSceneEvent", flags);
            b.template Method<&C::ApplicationInactiveEvent>("ApplicationInactiveEvent", flags);
            b.template Method<&C::OrientationChanged>("OrientationChanged", flags);
            b.template Method<&C::AddAdListener>("AddAdListener", flags);
            b.template Method<&C::RemoveAdListener>("RemoveAdListener", flags);
            b.template Method<&C::EnableCross>("EnableCross", flags);
            b.template Method<&C::CrossPromoCallback>("CrossPromoCallback", flags);
            b.template Method<&C::IsAdDisabled>("IsAdDisabled", flags);
            b.template Method<&C::DisableAd>("DisableAd", flags);
            b.template Method<&C::AdDisabledCallback>("AdDisabledCallback", flags);
            b.template Method<&C::SetInterstitialListener>("SetInterstitialListener", flags);
            b.template Method<&C::RemoveInterstitialListener>("RemoveInterstitialListener", flags);
            b.template Method<&C::IsInterstitialLoaded>("IsInterstitialLoaded", flags);
            b.template Method<&C::IsVideoLoaded>("IsVideoLoaded", flags);
            b.template Method<&C::ShowInterstitial>("ShowInterstitial", flags);
            b.template Method<&C::ShowMandatoryInterstitial>("ShowMandatoryInterstitial", flags);
            b.template Method<&C::ShowInterstitialOnExit>("ShowInterstitialOnExit", flags);
            b.template Method<&C::ShowRewardedVideo>("ShowRewardedVideo", flags);
            b.template Method<&C::IsRewardedVideoReady>("IsRewardedVideoReady", flags);
            b.template Method<&C::GetBannerWidth>("GetBannerWidth", flags);
            b.template Method<&C::GetBannerHeight>("GetBannerHeight", flags);
            // Joins the two accessors into one property. They are looked up by these texts, so the
            // texts must match the names registered at the top of the list.
            b.Property("DebugMode", "get_DebugMode", "set_DebugMode");
        }

        // Registers one adapter and returns its class so that it can serve as a parent. The type
        // decides how much is described: a full adapter gets the field and the whole operation
        // list, RBOrientationLogAdPlatform gets one override, and RBEchoAdPlatform adds no member
        // and relies on its parent.
        template <class C>
        ScriptingClassPtr RegisterAdapter(ScriptingImagePtr image, const char* name, ScriptingClassPtr parent,
                                          ScriptingClassPtr platform)
        {
            Scripting::ClassBuilder<C> b(image, kNamespace, name, parent);
            // Given for the derived adapters too, although their parent already names the same
            // interface.
            b.Interface(platform);
            // For other types the branch is discarded at compile time, so they need no adDisabled
            // member; an ordinary if would not compile for them.
            if constexpr (std::is_same_v<C, RBSimulatedAdPlatform>)
                ORVAN_SCRIPTING_FIELD(b, adDisabled);
            // The two excluded types are registered with the log adapter as parent. Repeating the
            // list for them would describe methods and a DebugMode field they already inherit.
            if constexpr (!std::is_same_v<C, RBEchoAdPlatform> && !std::is_same_v<C, RBOrientationLogAdPlatform>)
            {
                ORVAN_SCRIPTING_FIELD(b, DebugMode);
                PlatformOperations(b, kVirtual);
            }
            else if constexpr (std::is_same_v<C, RBOrientationLogAdPlatform>)
                b.template Method<&C::OrientationChanged>("OrientationChanged", kVirtual);
            return b.Register();
        }

        // Registers the ad platform interface, the six adapters that implement it and the static
        // front. The interface has to come first, since every adapter names it, and the log
        // adapter has to precede the two derived from it.
        void RegisterPlatforms(ScriptingImagePtr image)
        {
            // An interface has no base class, hence the null parent instead of Object().
            Scripting::ClassBuilder<IRBAdPlatform> interface(image, kNamespace, "IRBAdPlatform", nullptr);
            interface.Flags(kTypeAttributePublic | kTypeAttributeInterface | kTypeAttributeAbstract);
            // The same list as for the adapters, with the abstract attribute. Using one function
            // keeps the 26 methods in the same order on both sides; an operation added there
            // reaches the interface and the four full adapters at once.
            PlatformOperations(interface, kAbstract);
            const ScriptingClassPtr platform = interface.Register();

            RegisterAdapter<RBDeviceAdPlatform>(image, "RBDeviceAdPlatform", Object(), platform);
            RegisterAdapter<RBRecordingAdPlatform>(image, "RBRecordingAdPlatform", Object(), platform);
            RegisterAdapter<RBSimulatedAdPlatform>(image, "RBSimulatedAdPlatform", Object(), platform);
            // The only adapter whose class is kept, because the next two take it as their parent.
            const ScriptingClassPtr log = RegisterAdapter<RBLogAdPlatform>(image, "RBLogAdPlatform", Object(), platform);
            RegisterAdapter<RBEchoAdPlatform>(image, "RBEchoAdPlatform", log, platform);
            RegisterAdapter<RBOrientationLogAdPlatform>(image, "RBOrientationLogAdPlatform", log, platform);

            using M = RBAdMediation;
            Scripting::ClassBuilder<M> b(image, kNamespace, "RBAdMediation", Object());
            // Holds the platform in use. It is private and static, so there is one for the whole
            // process, and it is part of what ResetAdStatics resets through this class.
            b.StaticField("platform", &M::platform, kClassWide);
            // The static methods use the interface's names, with one difference: get_DebugMode and
            // set_DebugMode give way to this single setter. That makes 25 methods here against 26
            // there.
            ORVAN_SCRIPTING_STATIC_METHOD(b, SetDebugMode);
            ORVAN_SCRIPTING_STATIC_METHOD(b, SetUserInfo);
            ORVAN_SCRIPTING_STATIC_METHOD(b, NewSceneEvent);
            ORVAN_SCRIPTING_STATIC_METHOD(b, PauseSceneEvent);
            ORVAN_SCRIPTING_STATIC_METHOD(b, ResumeSceneEvent);
            ORVAN_SCRIPTING_STATIC_METHOD(b, ApplicationInactiveEvent);
            ORVAN_SCRIPTING_STATIC_METHOD(b, OrientationChanged);
            ORVAN_SCRIPTING_STATIC_METHOD(b, AddAdListener);
            ORVAN_SCRIPTING_STATIC_METHOD(b, RemoveAdListener);
            ORVAN_SCRIPTING_STATIC_METHOD(b, EnableCross);
            ORVAN_SCRIPTING_STATIC_METHOD(b, CrossPromoCallback);
            ORVAN_SCRIPTING_STATIC_METHOD(b, IsAdDisabled);
            ORVAN_SCRIPTING_STATIC_METHOD(b, DisableAd);
            ORVAN_SCRIPTING_STATIC_METHOD(b, AdDisabledCallback);
            ORVAN_SCRIPTING_STATIC_METHOD(b, SetInterstitialListener);
            ORVAN_SCRIPTING_STATIC_METHOD(b, RemoveInterstitialListener);
            ORVAN_SCRIPTING_STATIC_METHOD(b, IsInterstitialLoaded);
            ORVAN_SCRIPTING_STATIC_METHOD(b, IsVideoLoaded);
            ORVAN_SCRIPTING_STATIC_METHOD(b, ShowInterstitial);
            ORVAN_SCRIPTING_STATIC_METHOD(b, ShowMandatoryInterstitial);
            ORVAN_SCRIPTING_STATIC_METHOD(b, ShowInterstitialOnExit);
            ORVAN_SCRIPTING_STATIC_METHOD(b, ShowRewardedVideo);
            ORVAN_SCRIPTING_STATIC_METHOD(b, IsRewardedVideoReady);
            ORVAN_SCRIPTING_STATIC_METHOD(b, GetBannerWidth);
            ORVAN_SCRIPTING_STATIC_METHOD(b, GetBannerHeight);
            b.Register();
        }
    }

    // Entry point for registration. The core library's classes and the script classes of
    // MonoBehaviour and MulticastDelegate must be in place beforehand, because their pointers are
    // copied into the builders as these functions run. Within the file, a class is registered
    // before others use it as parent, interface or declaring type.
    void RegisterAdClasses(ScriptingImagePtr image)
    {
        RegisterLoggerAndJson(image);
        RegisterJsonNode(image);
        RegisterConfig(image);
        RegisterManagerAndEvents(image);
        RegisterPlatforms(image);
        RegisterWebClient(image);
    }

    // Has the classes put their C++ statics back, so that loggers, instances, event subscribers
    // and sequence state do not carry over into a new session. Nothing is found automatically: a
    // class that should take part needs its own line here.
    void ResetAdStatics()
    {
        RBDebugConsole::ResetStatics();
        RBScriptLogger::ResetStatics();
        RBJsonNode::ResetStatics();
        RBAnalyticsLog::ResetStatics();
        RBFileStore::ResetStatics();
        RBAdConfigLoader::ResetStatics();
        RBAdManager::ResetStatics();
        RBCrossPromoEvents::ResetStatics();
        RBBannerEvents::ResetStatics();
        RBInterstitialEvents::ResetStatics();
        RBRewardedEvents::ResetStatics();
        RBAdMediation::ResetStatics();
        RBWebClient::ResetStatics();
        // The native functions are held by the device adapter and are replaced by a default-made
        // set, so real or substitute entry points have to be installed again after a reset.
        RBDeviceAdPlatform::SetEntryPoints(NativeAdEntryPoints());
    }
}
