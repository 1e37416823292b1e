// The start-up components' classes: the bootstrap, the quality choice with
// its steps, keeping awake, and the language choice.

#include "App/Scripts/AppBootstrap.h"
#include "App/Scripts/AppUiHelpers.h"
#include "App/Scripts/LanguageSetup.h"
#include "App/Scripts/QualitySetup.h"
#include "App/Scripts/ScreenHelpers.h"
#include "App/Scripts/StartScreens.h"
#include "App/Scripts/Tutorial.h"
#include "App/Scripts/Ads/RBScriptLogger.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "App/Scripts/RegistrationFlags.h"

namespace AppScripts
{
    namespace
    {
        using namespace AppScripts::Registration;

        // AppBootstrap goes through one builder: fields, class-wide state, methods, then
        // Register(). The ORVAN_SCRIPTING_ macros take just the member's name, so an entry is
        // written out by hand where it passes a flag or a name that differs from the member's.
        void RegisterBootstrap(ScriptingImagePtr image)
        {
            using C = AppBootstrap;
            Scripting::ClassBuilder<C> b(image, kNamespace, "AppBootstrap", Behaviour());
            // Construct is entered as ".ctor" with kConstructor: the scripting name differs from
            // the C++ member's, so the one-name method macro does not fit here.
            b.Method<&C::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_FIELD(b, startLog);
            ORVAN_SCRIPTING_FIELD(b, switchA);
            ORVAN_SCRIPTING_FIELD(b, switchB);
            ORVAN_SCRIPTING_FIELD(b, switchC);
            ORVAN_SCRIPTING_FIELD(b, switchD);
            ORVAN_SCRIPTING_FIELD(b, switchE);
            ORVAN_SCRIPTING_FIELD(b, switchF);
            ORVAN_SCRIPTING_FIELD(b, switchG);
            ORVAN_SCRIPTING_FIELD(b, switchH);
            ORVAN_SCRIPTING_FIELD(b, count);
            ORVAN_SCRIPTING_FIELD(b, seconds);
            ORVAN_SCRIPTING_FIELD(b, switchI);
            ORVAN_SCRIPTING_FIELD(b, resourceNames);
            ORVAN_SCRIPTING_FIELD(b, spawnD);
            ORVAN_SCRIPTING_FIELD(b, spawnA);
            ORVAN_SCRIPTING_FIELD(b, spawnB);
            ORVAN_SCRIPTING_FIELD(b, spawnC);
            b.Field("logger", &C::logger, kRunTime);
            b.Field("firstService", &C::firstService, kRunTime);
            b.StaticField("instance", &C::instance, kClassWide);
            b.StaticField("started", &C::started, kClassWide);
            b.StaticField("readyRaised", &C::readyRaised, kClassWide);
            b.StaticField("OnReady", &C::OnReady, kClassWide);
            b.StaticField("serviceIndex", &C::serviceIndex, kClassWide);
            ORVAN_SCRIPTING_METHOD(b, Awake);
            ORVAN_SCRIPTING_METHOD(b, Start);
            ORVAN_SCRIPTING_STATIC_METHOD(b, WhenReady);
            // The two accessors are static because the OnReady event they serve is itself a static
            // field, entered above as class-wide.
            ORVAN_SCRIPTING_STATIC_METHOD(b, add_OnReady);
            ORVAN_SCRIPTING_STATIC_METHOD(b, remove_OnReady);
            ORVAN_SCRIPTING_METHOD(b, ReadSettingsFile);
            ORVAN_SCRIPTING_METHOD(b, ApplySettings);
            ORVAN_SCRIPTING_METHOD(b, SetSwitchB);
            ORVAN_SCRIPTING_METHOD(b, ClearSwitchB);
            ORVAN_SCRIPTING_METHOD(b, SaveSwitchC);
            ORVAN_SCRIPTING_METHOD(b, SaveSwitchD);
            ORVAN_SCRIPTING_STATIC_METHOD(b, SubscribeClientEvents);
            ORVAN_SCRIPTING_STATIC_METHOD(b, ForwardClientEvent);
            ORVAN_SCRIPTING_METHOD(b, OnClientReady);
            ORVAN_SCRIPTING_METHOD(b, OnNoticeA);
            ORVAN_SCRIPTING_METHOD(b, OnNoticeB);
            // The class pointer is kept because ReadyHandler is nested: DeclaringType needs the
            // finished outer class, so AppBootstrap has to be registered before its handler.
            const ScriptingClassPtr bootstrap = b.Register();
            Scripting::ClassBuilder<C::ReadyHandler>(image, kNamespace, "ReadyHandler",
                                                     System::MulticastDelegate::s_ScriptingClass)
                .DeclaringType(bootstrap)
                .Register();
        }

        // Three classes, each in its own block so that the names C and b can be used again.
        // QualityStep and its list class come first, ahead of QualitySetup.
        void RegisterQuality(ScriptingImagePtr image)
        {
            {
                using C = QualityStep;
                // The base is the core library's Object and not Behaviour(): a step is a plain
                // data object of three fields, not a component that can sit on a game object.
                Scripting::ClassBuilder<C> b(image, kNamespace, "QualityStep", GetScriptingCorlibClasses().m_Object);
                ORVAN_SCRIPTING_FIELD(b, threshold);
                ORVAN_SCRIPTING_FIELD(b, qualityLevel);
                ORVAN_SCRIPTING_FIELD(b, textureLimit);
                b.Register();
                // The list's element type is the class registered just above, so this call stays
                // behind b.Register().
                Scripting::RegisterListClass<Scripting::Ref<QualityStep>>();
            }
            {
                using C = QualitySetup;
                Scripting::ClassBuilder<C> b(image, kNamespace, "QualitySetup", Behaviour());
                b.Method<&C::Construct>(".ctor", kConstructor);
                ORVAN_SCRIPTING_FIELD(b, keepTextureLimit);
                b.Field("steps", &C::steps, kRunTime);
                b.Field("report", &C::report, kRunTime);
                b.StaticField("created", &C::created, kClassWide);
                b.StaticField("keepTextureLimitGiven", &C::keepTextureLimitGiven, kClassWide);
                b.StaticField("handedKeepTextureLimit", &C::handedKeepTextureLimit, kClassWide);
                ORVAN_SCRIPTING_METHOD(b, Awake);
                ORVAN_SCRIPTING_METHOD(b, OnGUI);
                ORVAN_SCRIPTING_METHOD(b, LoadSteps);
                ORVAN_SCRIPTING_METHOD(b, Choose);
                b.Register();
            }
            {
                // This block has no alias C, so Start is bound by its qualified name. KeepAwake
                // has no ".ctor" entry and no fields to describe, unlike QualitySetup.
                Scripting::ClassBuilder<KeepAwake> b(image, kNamespace, "KeepAwake", Behaviour());
                b.Method<&KeepAwake::Start>("Start");
                b.Register();
            }
        }

        // All four fields are entered with kRunTime, so none goes through the field macro. The
        // method macro takes the member's own spelling, which is why chooseLanguage and
        // indexOfName keep their small first letter here.
        void RegisterLanguage(ScriptingImagePtr image)
        {
            using C = LanguageSetup;
            Scripting::ClassBuilder<C> b(image, kNamespace, "LanguageSetup", Behaviour());
            b.Method<&C::Construct>(".ctor", kConstructor);
            b.Field("availableLanguages", &C::availableLanguages, kRunTime);
            b.Field("offeredLanguages", &C::offeredLanguages, kRunTime);
            b.Field("languageNames", &C::languageNames, kRunTime);
            b.Field("systemLanguages", &C::systemLanguages, kRunTime);
            ORVAN_SCRIPTING_METHOD(b, Start);
            ORVAN_SCRIPTING_METHOD(b, chooseLanguage);
            ORVAN_SCRIPTING_METHOD(b, indexOfName);
            b.Register();
        }
    }

    // Enters the classes of one image, this file's three groups first. The last two calls must
    // keep their order: ConnectionCheck holds a Ref<SlidePanel>, so the start screens come after
    // the helpers.
    void RegisterStartupClasses(ScriptingImagePtr image)
    {
        RegisterBootstrap(image);
        RegisterQuality(image);
        RegisterLanguage(image);
        // The connection check's fields name the slide panel.
        RegisterScreenHelperClasses(image);
        RegisterStartScreenClasses(image);
    }

    // C++ statics outlive the scripting objects they refer to, so state from one run would reach
    // the next without this. A class that gains static state needs its own reset called here;
    // StartScreenMessage has just constants and so no line.
    void ResetStartupStatics()
    {
        AppBootstrap::ResetStatics();
        QualitySetup::ResetStatics();
        // Puts skipped back to false and drops the OnSkip handlers. A skip recorded but not yet
        // read would otherwise be reported to the next main scene by ConsumeSkip.
        LoadingScreen::ResetStatics();
        // Sets OnCheck to null, so handlers of components from before the reset are not called by
        // a later check, and the next add_OnCheck starts a new chain.
        ConnectionCheck::ClearCheckEvent();
        GuiPopupList::ResetStatics();
        TutorialController::ResetStatics();
    }
}
