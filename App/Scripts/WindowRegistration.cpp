#include "App/Scripts/WindowRegistration.h"

#include "App/Scripts/BackKeyStack.h"
#include "App/Scripts/SettingsResetNotice.h"
#include "App/Scripts/SmallComponents.h"
#include "App/Scripts/UIChoiceWindow.h"
#include "App/Scripts/UIConfirmDialog.h"
#include "App/Scripts/UIFileBrowser.h"
#include "App/Scripts/UILoadingBarWindow.h"
#include "App/Scripts/UIMessageWindow.h"
#include "App/Scripts/UIProgressWindow.h"
#include "App/Scripts/UISizeLimitWindow.h"
#include "App/UIToolkit/Interaction/TweenBase.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/UIGrid.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "App/Scripts/RegistrationFlags.h"

namespace AppScripts
{
    namespace
    {
        using namespace AppScripts::Registration;

        // The run-time flag and the operations every window has.
        template <class C>
        void WindowMembers(Scripting::ClassBuilder<C>& b)
        {
            b.Field("closing", &C::closing, kRunTime);
            b.template Method<&C::Start>("Start");
            b.template Method<&C::Close>("Close");
            b.template Method<&C::DestroyWindow>("DestroyWindow");
        }

        // The Close forwarders of the windows the user closes.
        template <class C>
        void Closers(Scripting::ClassBuilder<C>& b)
        {
            b.template Method<&C::OnCloseButton>("OnCloseButton");
            b.template Method<&C::OnBackground>("OnBackground");
            b.template Method<&C::OnBack>("OnBack");
        }

        template <class C>
        Scripting::ClassBuilder<C> Window(ScriptingImagePtr image, const char* name)
        {
            return Scripting::ClassBuilder<C>(image, kNamespace, name, OrvanEngine::MonoBehaviour::s_ScriptingClass);
        }

        void RegisterBackKey(ScriptingImagePtr image)
        {
            using C = BackKeyStack;
            Scripting::ClassBuilder<C> b(image, kNamespace, "BackKeyStack", OrvanEngine::MonoBehaviour::s_ScriptingClass);
            ORVAN_SCRIPTING_FIELD(b, backButton);
            ORVAN_SCRIPTING_FIELD(b, sceneButtons);
            ORVAN_SCRIPTING_FIELD(b, sceneNames);
            b.StaticField("handlers", &C::handlers, kClassWide);
            b.StaticField("busy", &C::busy, kClassWide);
            b.StaticField("quitHandler", &C::quitHandler, kClassWide);
            ORVAN_SCRIPTING_METHOD(b, Start);
            ORVAN_SCRIPTING_METHOD(b, Update);
            ORVAN_SCRIPTING_METHOD(b, Back);
            ORVAN_SCRIPTING_METHOD(b, EndBlock);
            ORVAN_SCRIPTING_STATIC_METHOD(b, Push);
            ORVAN_SCRIPTING_STATIC_METHOD(b, Pop);
            ORVAN_SCRIPTING_STATIC_METHOD(b, Unblock);
            ORVAN_SCRIPTING_STATIC_METHOD(b, OpenScene);
            ORVAN_SCRIPTING_STATIC_METHOD(b, QuitApp);
            const ScriptingClassPtr stack = b.Register();

            Scripting::ClassBuilder<C::CloseHandler> handler(image, kNamespace, "CloseHandler",
                                                             System::MulticastDelegate::s_ScriptingClass);
            handler.DeclaringType(stack).Register();
        }

        void RegisterChoiceWindow(ScriptingImagePtr image)
        {
            using C = UIChoiceWindow;
            auto b = Window<C>(image, "UIChoiceWindow");
            b.Method<&C::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_FIELD(b, choiceButtons);
            ORVAN_SCRIPTING_FIELD(b, closeButton);
            ORVAN_SCRIPTING_FIELD(b, backgroundButton);
            ORVAN_SCRIPTING_FIELD(b, onChoose);
            ORVAN_SCRIPTING_FIELD(b, chosenIndex);
            WindowMembers(b);
            Closers(b);
            ORVAN_SCRIPTING_METHOD(b, Choose);
            b.Register();
        }

        // The windows only their openers close.
        void RegisterOpenerClosedWindows(ScriptingImagePtr image)
        {
            {
                using C = UIConfirmDialog;
                auto b = Window<C>(image, "UIConfirmDialog");
                ORVAN_SCRIPTING_FIELD(b, firstButton);
                ORVAN_SCRIPTING_FIELD(b, secondButton);
                ORVAN_SCRIPTING_FIELD(b, checkBox);
                ORVAN_SCRIPTING_FIELD(b, background);
                WindowMembers(b);
                b.StaticField("ignoreBack", &C::ignoreBack, kClassWide);
                ORVAN_SCRIPTING_METHOD(b, OnButton);
                b.Register();
            }
            {
                using C = UIProgressWindow;
                auto b = Window<C>(image, "UIProgressWindow");
                b.Method<&C::Construct>(".ctor", kConstructor);
                ORVAN_SCRIPTING_FIELD(b, content);
                ORVAN_SCRIPTING_FIELD(b, background);
                ORVAN_SCRIPTING_FIELD(b, label);
                ORVAN_SCRIPTING_FIELD(b, onAction);
                ORVAN_SCRIPTING_FIELD(b, onClosed);
                WindowMembers(b);
                b.StaticField("ignoreBack", &C::ignoreBack, kClassWide);
                ORVAN_SCRIPTING_METHOD(b, OnButton);
                ORVAN_SCRIPTING_METHOD(b, SetText);
                ORVAN_SCRIPTING_METHOD(b, ScheduleClose);
                ORVAN_SCRIPTING_METHOD(b, RunAction);
                b.Register();
            }
            {
                using C = UILoadingBarWindow;
                auto b = Window<C>(image, "UILoadingBarWindow");
                ORVAN_SCRIPTING_FIELD(b, label);
                ORVAN_SCRIPTING_FIELD(b, animation);
                ORVAN_SCRIPTING_FIELD(b, background);
                ORVAN_SCRIPTING_FIELD(b, indicator);
                ORVAN_SCRIPTING_FIELD(b, bar);
                ORVAN_SCRIPTING_FIELD(b, barWidth);
                WindowMembers(b);
                b.StaticField("ignoreBack", &C::ignoreBack, kClassWide);
                ORVAN_SCRIPTING_METHOD(b, OnButton);
                ORVAN_SCRIPTING_METHOD(b, SetText);
                ORVAN_SCRIPTING_METHOD(b, SetSpeed);
                ORVAN_SCRIPTING_METHOD(b, HideIndicator);
                ORVAN_SCRIPTING_METHOD(b, Finish);
                b.Register();
            }
        }

        void RegisterUserClosedWindows(ScriptingImagePtr image)
        {
            {
                using C = UISizeLimitWindow;
                auto b = Window<C>(image, "UISizeLimitWindow");
                ORVAN_SCRIPTING_FIELD(b, confirmButton);
                ORVAN_SCRIPTING_FIELD(b, closeButton);
                ORVAN_SCRIPTING_FIELD(b, backgroundButton);
                ORVAN_SCRIPTING_FIELD(b, valueLabel);
                ORVAN_SCRIPTING_FIELD(b, limitLabel);
                WindowMembers(b);
                Closers(b);
                ORVAN_SCRIPTING_METHOD(b, OnConfirm);
                ORVAN_SCRIPTING_METHOD(b, SetValues);
                b.Register();
            }
            {
                using C = UIMessageWindow;
                auto b = Window<C>(image, "UIMessageWindow");
                ORVAN_SCRIPTING_FIELD(b, label);
                ORVAN_SCRIPTING_FIELD(b, closeButton);
                ORVAN_SCRIPTING_FIELD(b, backgroundButton);
                WindowMembers(b);
                Closers(b);
                ORVAN_SCRIPTING_METHOD(b, SetText);
                b.Register();
            }
            {
                using C = UIFileBrowser;
                auto b = Window<C>(image, "UIFileBrowser");
                b.Method<&C::Construct>(".ctor", kConstructor);
                ORVAN_SCRIPTING_FIELD(b, grid);
                ORVAN_SCRIPTING_FIELD(b, itemPrefab);
                ORVAN_SCRIPTING_FIELD(b, header);
                ORVAN_SCRIPTING_FIELD(b, closeButton);
                ORVAN_SCRIPTING_FIELD(b, backgroundButton);
                ORVAN_SCRIPTING_FIELD(b, onChoose);
                ORVAN_SCRIPTING_FIELD(b, chosenPath);
                b.Field("scrollView", &C::scrollView, kRunTime);
                b.Field("repositionState", &C::repositionState, kRunTime);
                WindowMembers(b);
                Closers(b);
                ORVAN_SCRIPTING_METHOD(b, Update);
                ORVAN_SCRIPTING_METHOD(b, Populate);
                ORVAN_SCRIPTING_STATIC_METHOD(b, TopFolder);
                ORVAN_SCRIPTING_STATIC_METHOD(b, ParentPath);
                ORVAN_SCRIPTING_STATIC_METHOD(b, FileName);
                ORVAN_SCRIPTING_STATIC_METHOD(b, LastThree);
                ORVAN_SCRIPTING_METHOD(b, ClearItems);
                b.Register();
            }
        }

        void RegisterSmallComponents(ScriptingImagePtr image)
        {
            const ScriptingClassPtr behaviour = OrvanEngine::MonoBehaviour::s_ScriptingClass;
            {
                Scripting::ClassBuilder<ClickRelay> b(image, kNamespace, "ClickRelay", behaviour);
                b.Method<&ClickRelay::Construct>(".ctor", kConstructor);
                ORVAN_SCRIPTING_FIELD(b, onClick);
                ORVAN_SCRIPTING_METHOD(b, OnClick);
                b.Register();
            }
            {
                Scripting::ClassBuilder<DelayedProgressReset> b(image, kNamespace, "DelayedProgressReset", behaviour);
                ORVAN_SCRIPTING_METHOD(b, Start);
                ORVAN_SCRIPTING_METHOD(b, ResetBar);
                ORVAN_SCRIPTING_METHOD(b, Update);
                b.Register();
            }
            {
                Scripting::ClassBuilder<ProgressNudge> b(image, kNamespace, "ProgressNudge", behaviour);
                b.Method<&ProgressNudge::Construct>(".ctor", kConstructor);
                ORVAN_SCRIPTING_FIELD(b, bar);
                ORVAN_SCRIPTING_FIELD(b, value);
                ORVAN_SCRIPTING_METHOD(b, Start);
                ORVAN_SCRIPTING_METHOD(b, Restore);
                ORVAN_SCRIPTING_METHOD(b, RestoreAndLog);
                b.Register();
            }
            {
                Scripting::ClassBuilder<AssetPreferenceProbe> b(image, kNamespace, "AssetPreferenceProbe", behaviour);
                ORVAN_SCRIPTING_METHOD(b, Start);
                ORVAN_SCRIPTING_METHOD(b, Store);
                b.Register();
            }
            Scripting::ClassBuilder<ScreenMarker>(image, kNamespace, "ScreenMarker", behaviour).Register();
            {
                using C = SettingsResetNotice;
                Scripting::ClassBuilder<C> b(image, kNamespace, "SettingsResetNotice", behaviour);
                ORVAN_SCRIPTING_FIELD(b, windowParent);
                ORVAN_SCRIPTING_FIELD(b, messageWindowPrefab);
                b.Field("messageWindow", &C::messageWindow, kRunTime);
                ORVAN_SCRIPTING_METHOD(b, Start);
                b.Register();
            }
        }
    }

    void RegisterWindowClasses(ScriptingImagePtr image)
    {
        RegisterBackKey(image);
        RegisterChoiceWindow(image);
        RegisterOpenerClosedWindows(image);
        RegisterUserClosedWindows(image);
        RegisterSmallComponents(image);
    }

    void ResetWindowStatics()
    {
        BackKeyStack::ResetStatics();
        UIConfirmDialog::ResetStatics();
        UIProgressWindow::ResetStatics();
        UILoadingBarWindow::ResetStatics();
    }
}
