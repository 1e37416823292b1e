#include "App/Scripts/Ads/AdRegistration.h"

#include "App/Scripts/Ads/RBAdConfig.h"
#include "App/Scripts/Ads/RBAdEvents.h"
#include "App/Scripts/Ads/RBAdManager.h"
#include "App/Scripts/Ads/RBAdPlatform.h"
#include "App/Scripts/Ads/RBJson.h"
#include "App/Scripts/Ads/RBJsonNode.h"
#include "App/Scripts/Ads/RBScriptLogger.h"
#include "App/Scripts/Ads/RBWebClient.h"
#include "Scripts/EngineApi/Core/WWW.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"

namespace AdScripts
{
    namespace
    {
        constexpr char kNamespace[] = "";
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
        constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
        constexpr std::uint32_t kAbstract = kVirtual | kMethodAttributeAbstract;
        constexpr std::uint32_t kClassWide = kFieldAttributePrivate;
        constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;

        ScriptingClassPtr Object()
        {
            return GetScriptingCorlibClasses().m_Object;
        }

        void RegisterLoggerAndJson(ScriptingImagePtr image)
        {
            {
                using C = RBScriptLogger;
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBScriptLogger", Object());
                ORVAN_SCRIPTING_FIELD(b, prefix);
                ORVAN_SCRIPTING_FIELD(b, lastMessage);
                b.StaticField("defaultLogger", &C::defaultLogger, kClassWide);
                b.Method<static_cast<void (C::*)()>(&C::Construct)>(".ctor", kConstructor);
                b.Method<static_cast<void (C::*)(Scripting::StringRef)>(&C::Construct)>(".ctor", kConstructor);
                ORVAN_SCRIPTING_STATIC_METHOD(b, Create);
                ORVAN_SCRIPTING_METHOD(b, Log);
                ORVAN_SCRIPTING_METHOD(b, LogWarning);
                ORVAN_SCRIPTING_METHOD(b, LogError);
                ORVAN_SCRIPTING_METHOD(b, LogException);
                ORVAN_SCRIPTING_STATIC_METHOD(b, get_defaultLogger);
                b.Register();
            }
            Scripting::RegisterEnum<RBJsonToken>(image, kNamespace, "RBJsonToken");
            {
                using C = RBJson;
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBJson", Object());
                b.Method<&C::Construct>(".ctor", kConstructor);
                b.Method<static_cast<Scripting::Ref<System::Object> (*)(Scripting::StringRef, Scripting::Bool&)>(
                    &C::Deserialize)>("Deserialize", kStatic);
                b.Method<static_cast<Scripting::Ref<System::Object> (*)(Scripting::StringRef)>(&C::Deserialize)>(
                    "Deserialize", kStatic);
                ORVAN_SCRIPTING_STATIC_METHOD(b, Serialize);
                ORVAN_SCRIPTING_STATIC_METHOD(b, PrettyPrint);
                b.Register();
            }
        }

        void RegisterJsonNode(ScriptingImagePtr image)
        {
            using C = RBJsonNode;
            using StringRef = Scripting::StringRef;
            using NodeRef = C::NodeRef;
            Scripting::ClassBuilder<C> b(image, kNamespace, "RBJsonNode", Object());
            ORVAN_SCRIPTING_FIELD(b, kind);
            ORVAN_SCRIPTING_FIELD(b, items);
            ORVAN_SCRIPTING_FIELD(b, names);
            ORVAN_SCRIPTING_FIELD(b, text);
            ORVAN_SCRIPTING_FIELD(b, number);
            ORVAN_SCRIPTING_FIELD(b, flag);
            b.StaticField("logger", &C::logger, kClassWide);
            b.StaticField("whitespace", &C::whitespace, kClassWide);
            b.Method<static_cast<void (C::*)()>(&C::Construct)>(".ctor", kConstructor);
            b.Method<static_cast<void (C::*)(C::Kind)>(&C::Construct)>(".ctor", kConstructor);
            b.Method<static_cast<void (C::*)(bool)>(&C::Construct)>(".ctor", kConstructor);
            b.Method<static_cast<void (C::*)(float)>(&C::Construct)>(".ctor", kConstructor);
            b.Method<static_cast<void (C::*)(Scripting::Ref<C::TextMap>)>(&C::Construct)>(".ctor", kConstructor);
            b.Method<static_cast<void (C::*)(Scripting::Ref<C::NodeMap>)>(&C::Construct)>(".ctor", kConstructor);
            b.Method<static_cast<void (C::*)(Scripting::ArrayRef<NodeRef>)>(&C::Construct)>(".ctor", kConstructor);
            b.Method<static_cast<void (C::*)(C::Fill)>(&C::Construct)>(".ctor", kConstructor);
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
            b.Method<static_cast<NodeRef (C::*)(StringRef) const>(&C::get_Item)>("get_Item");
            b.Method<static_cast<void (C::*)(StringRef, NodeRef)>(&C::set_Item)>("set_Item");
            b.Method<static_cast<NodeRef (C::*)(std::int32_t) const>(&C::get_Item)>("get_Item");
            b.Method<static_cast<void (C::*)(std::int32_t, NodeRef)>(&C::set_Item)>("set_Item");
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
            b.Method<static_cast<void (C::*)(StringRef, NodeRef)>(&C::ReplaceMember)>("ReplaceMember");
            b.Method<static_cast<void (C::*)(StringRef, bool)>(&C::ReplaceMember)>("ReplaceMember");
            b.Method<static_cast<void (C::*)(StringRef, float)>(&C::ReplaceMember)>("ReplaceMember");
            b.Method<static_cast<void (C::*)(StringRef, std::int32_t)>(&C::ReplaceMember)>("ReplaceMember");
            ORVAN_SCRIPTING_METHOD(b, DeleteMember);
            ORVAN_SCRIPTING_METHOD(b, TakeOver);
            ORVAN_SCRIPTING_METHOD(b, Reset);
            ORVAN_SCRIPTING_METHOD(b, Merge);
            b.Method<static_cast<bool (C::*)(StringRef, Scripting::Bool&, C::Missing) const>(&C::TryRead)>("TryRead");
            b.Method<static_cast<bool (C::*)(StringRef, float&, C::Missing) const>(&C::TryRead)>("TryRead");
            b.Method<static_cast<bool (C::*)(StringRef, std::int32_t&, C::Missing) const>(&C::TryRead)>("TryRead");
            b.Method<static_cast<bool (C::*)(StringRef, std::uint32_t&, C::Missing) const>(&C::TryRead)>("TryRead");
            b.Method<static_cast<bool (C::*)(StringRef, StringRef&, C::Missing) const>(&C::TryRead)>("TryRead");
            b.Method<static_cast<bool (C::*)(StringRef, Scripting::Bool&, bool) const>(&C::TryRead)>("TryRead");
            b.Method<static_cast<bool (C::*)(StringRef, float&, float) const>(&C::TryRead)>("TryRead");
            b.Method<static_cast<bool (C::*)(StringRef, std::int32_t&, std::int32_t) const>(&C::TryRead)>("TryRead");
            b.Method<static_cast<bool (C::*)(StringRef, std::uint32_t&, std::uint32_t) const>(&C::TryRead)>("TryRead");
            b.Method<static_cast<bool (C::*)(StringRef, StringRef&, StringRef) const>(&C::TryRead)>("TryRead");
            ORVAN_SCRIPTING_METHOD(b, VisitMember);
            b.Method<static_cast<StringRef (C::*)(std::int32_t, bool) const>(&C::ToText)>("ToText");
            b.Method<static_cast<StringRef (C::*)(bool) const>(&C::ToText)>("ToText");
            b.Method<static_cast<StringRef (C::*)() const>(&C::ToText)>("ToText");
            b.Method<static_cast<StringRef (C::*)() const>(&C::ToText)>("ToString", kVirtual);
            ORVAN_SCRIPTING_METHOD(b, Clone);
            ORVAN_SCRIPTING_METHOD(b, ToTextMap);
            ORVAN_SCRIPTING_STATIC_METHOD(b, ToForm);
            const ScriptingClassPtr node = b.Register();
            Scripting::RegisterEnum<C::Kind>(image, kNamespace, "Kind", node);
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

        void RegisterWebClient(ScriptingImagePtr image)
        {
            using C = RBWebClient;
            Scripting::ClassBuilder<C> b(image, kNamespace, "RBWebClient", OrvanEngine::MonoBehaviour::s_ScriptingClass);
            b.StaticField("instance", &C::instance, kClassWide);
            b.StaticField("LastResponse", &C::LastResponse, kClassWide);
            b.StaticField("ConnectionFailed", &C::ConnectionFailed, kClassWide);
            ORVAN_SCRIPTING_METHOD(b, Awake);
            ORVAN_SCRIPTING_STATIC_METHOD(b, IsInternetReachable);
            ORVAN_SCRIPTING_STATIC_METHOD(b, HttpGet);
            ORVAN_SCRIPTING_STATIC_METHOD(b, Download);
            ORVAN_SCRIPTING_STATIC_METHOD(b, CancelDownload);
            ORVAN_SCRIPTING_STATIC_METHOD(b, PostForm);
            b.Method<&C::PostFormRoutine>("PostFormRoutine", kStatic).ReturnsEnumerator();
            ORVAN_SCRIPTING_STATIC_METHOD(b, add_ConnectionFailed);
            ORVAN_SCRIPTING_STATIC_METHOD(b, remove_ConnectionFailed);
            ORVAN_SCRIPTING_STATIC_METHOD(b, get_LastResponse);
            b.Register();
        }

        void RegisterConfig(ScriptingImagePtr image)
        {
            {
                Scripting::ClassBuilder<RBAdStep> b(image, kNamespace, "RBAdStep", nullptr, Scripting::ClassKind::ValueType);
                b.HasReferences(false);
                ORVAN_SCRIPTING_FIELD(b, first);
                ORVAN_SCRIPTING_FIELD(b, second);
                ORVAN_SCRIPTING_FIELD(b, third);
                b.Register();
            }
            {
                using C = RBAdSettingsConfig;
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
                ORVAN_SCRIPTING_STATIC_FIELD(b, settingsLoadStarted);
                ORVAN_SCRIPTING_STATIC_FIELD(b, optionsLoadStarted);
                ORVAN_SCRIPTING_STATIC_FIELD(b, host);
                ORVAN_SCRIPTING_STATIC_FIELD(b, isReady);
                ORVAN_SCRIPTING_STATIC_FIELD(b, firstPairChoices);
                ORVAN_SCRIPTING_STATIC_FIELD(b, secondPairChoices);
                ORVAN_SCRIPTING_STATIC_FIELD(b, settingsChoices);
                ORVAN_SCRIPTING_STATIC_FIELD(b, modes);
                ORVAN_SCRIPTING_STATIC_FIELD(b, variants);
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
                const ScriptingClassPtr loader = b.Register();
                Scripting::ClassBuilder<C::ReadyHandler>(image, kNamespace, "ReadyHandler",
                                                         System::MulticastDelegate::s_ScriptingClass)
                    .DeclaringType(loader)
                    .Register();
            }
        }

        void RegisterManagerAndEvents(ScriptingImagePtr image)
        {
            {
                using C = RBAdManager;
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBAdManager", OrvanEngine::MonoBehaviour::s_ScriptingClass);
                b.Method<&C::Construct>(".ctor", kConstructor);
                ORVAN_SCRIPTING_FIELD(b, debugAdapter);
                ORVAN_SCRIPTING_FIELD(b, showHistory);
                ORVAN_SCRIPTING_FIELD(b, forwardEngineEvents);
                ORVAN_SCRIPTING_FIELD(b, applyCrossPromoOnce);
                ORVAN_SCRIPTING_FIELD(b, crossPromoOnce);
                b.Field("lastLevelName", &C::lastLevelName, kRunTime);
                b.Field("levelTimer", &C::levelTimer, kRunTime);
                b.Field("lastTimeScale", &C::lastTimeScale, kRunTime);
                b.Field("lastOrientation", &C::lastOrientation, kRunTime);
                b.Field("historyScroll", &C::historyScroll, kRunTime);
                b.StaticField("historyText", &C::historyText, kClassWide);
                b.StaticField("logger", &C::logger, kClassWide);
                b.StaticField("listenerName", &C::listenerName, kClassWide);
                ORVAN_SCRIPTING_METHOD(b, LoadSettingsFromOptionsFile);
                ORVAN_SCRIPTING_METHOD(b, StoreEngineEventsToOptionsFile);
                ORVAN_SCRIPTING_METHOD(b, StoreCrossPromoToOptionsFile);
                ORVAN_SCRIPTING_METHOD(b, OnCrossPromoMessage);
                ORVAN_SCRIPTING_METHOD(b, OnAdDisabledMessage);
                b.Register();
            }
            Scripting::ClassBuilder<RBAdAction>(image, kNamespace, "RBAdAction", System::MulticastDelegate::s_ScriptingClass)
                .Register();
            Scripting::ClassBuilder<RBAdDisabledHandler>(image, kNamespace, "RBAdDisabledHandler",
                                                         System::MulticastDelegate::s_ScriptingClass)
                .Register();
            {
                using C = RBCrossPromoEvents;
                Scripting::ClassBuilder<C> b(image, kNamespace, "RBCrossPromoEvents", Object());
                ORVAN_SCRIPTING_STATIC_FIELD(b, OnOtherAdEvent);
                ORVAN_SCRIPTING_STATIC_FIELD(b, OnCrossPromo);
                ORVAN_SCRIPTING_STATIC_FIELD(b, OnAdDisabled);
                ORVAN_SCRIPTING_STATIC_FIELD(b, crossPromoOnce);
                ORVAN_SCRIPTING_STATIC_FIELD(b, crossPromoShown);
                ORVAN_SCRIPTING_STATIC_METHOD(b, add_OnOtherAdEvent);
                ORVAN_SCRIPTING_STATIC_METHOD(b, remove_OnOtherAdEvent);
                ORVAN_SCRIPTING_STATIC_METHOD(b, add_OnCrossPromo);
                ORVAN_SCRIPTING_STATIC_METHOD(b, remove_OnCrossPromo);
                ORVAN_SCRIPTING_STATIC_METHOD(b, add_OnAdDisabled);
                ORVAN_SCRIPTING_STATIC_METHOD(b, remove_OnAdDisabled);
                ORVAN_SCRIPTING_STATIC_METHOD(b, RaiseOtherAdEvent);
                ORVAN_SCRIPTING_STATIC_METHOD(b, RaiseCrossPromo);
                ORVAN_SCRIPTING_STATIC_METHOD(b, RaiseAdDisabled);
                ORVAN_SCRIPTING_STATIC_METHOD(b, ClearCrossPromoLatch);
                ORVAN_SCRIPTING_STATIC_METHOD(b, SetCrossPromoOnce);
                b.Register();
            }
        }

        // The interface's operations in slot order, as one list for the
        // interface (abstract) and its implementations (virtual).
        template <class C>
        void PlatformOperations(Scripting::ClassBuilder<C>& b, std::uint32_t flags)
        {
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
            b.Property("DebugMode", "get_DebugMode", "set_DebugMode");
        }

        template <class C>
        ScriptingClassPtr RegisterAdapter(ScriptingImagePtr image, const char* name, ScriptingClassPtr parent,
                                          ScriptingClassPtr platform)
        {
            Scripting::ClassBuilder<C> b(image, kNamespace, name, parent);
            b.Interface(platform);
            if constexpr (std::is_same_v<C, RBSimulatedAdPlatform>)
                ORVAN_SCRIPTING_FIELD(b, adDisabled);
            if constexpr (!std::is_same_v<C, RBEchoAdPlatform> && !std::is_same_v<C, RBOrientationLogAdPlatform>)
            {
                ORVAN_SCRIPTING_FIELD(b, DebugMode);
                PlatformOperations(b, kVirtual);
            }
            else if constexpr (std::is_same_v<C, RBOrientationLogAdPlatform>)
                b.template Method<&C::OrientationChanged>("OrientationChanged", kVirtual);
            return b.Register();
        }

        void RegisterPlatforms(ScriptingImagePtr image)
        {
            Scripting::ClassBuilder<IRBAdPlatform> interface(image, kNamespace, "IRBAdPlatform", nullptr);
            interface.Flags(kTypeAttributePublic | kTypeAttributeInterface | kTypeAttributeAbstract);
            PlatformOperations(interface, kAbstract);
            const ScriptingClassPtr platform = interface.Register();

            RegisterAdapter<RBDeviceAdPlatform>(image, "RBDeviceAdPlatform", Object(), platform);
            RegisterAdapter<RBRecordingAdPlatform>(image, "RBRecordingAdPlatform", Object(), platform);
            RegisterAdapter<RBSimulatedAdPlatform>(image, "RBSimulatedAdPlatform", Object(), platform);
            const ScriptingClassPtr log = RegisterAdapter<RBLogAdPlatform>(image, "RBLogAdPlatform", Object(), platform);
            RegisterAdapter<RBEchoAdPlatform>(image, "RBEchoAdPlatform", log, platform);
            RegisterAdapter<RBOrientationLogAdPlatform>(image, "RBOrientationLogAdPlatform", log, platform);

            using M = RBAdMediation;
            Scripting::ClassBuilder<M> b(image, kNamespace, "RBAdMediation", Object());
            b.StaticField("platform", &M::platform, kClassWide);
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

    void RegisterAdClasses(ScriptingImagePtr image)
    {
        RegisterLoggerAndJson(image);
        RegisterJsonNode(image);
        RegisterConfig(image);
        RegisterManagerAndEvents(image);
        RegisterPlatforms(image);
        RegisterWebClient(image);
    }

    void ResetAdStatics()
    {
        RBScriptLogger::ResetStatics();
        RBJsonNode::ResetStatics();
        RBAdConfigLoader::ResetStatics();
        RBAdManager::ResetStatics();
        RBCrossPromoEvents::ResetStatics();
        RBAdMediation::ResetStatics();
        RBWebClient::ResetStatics();
        RBDeviceAdPlatform::SetEntryPoints(NativeAdEntryPoints());
    }
}
