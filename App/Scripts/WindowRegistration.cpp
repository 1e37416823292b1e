#include "App/Scripts/WindowRegistration.h"

#include "App/Scripts/BackKeyStack.h"
#include "App/Scripts/UIChoiceWindow.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"

namespace AppScripts
{
    namespace
    {
        constexpr char kNamespace[] = "";
        constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
        constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;
        constexpr std::uint32_t kClassWide = kFieldAttributePrivate;

        // Start and the Close forwarders every window has.
        template <class C>
        void WindowMembers(Scripting::ClassBuilder<C>& b)
        {
            b.template Method<&C::Start>("Start");
            b.template Method<&C::Close>("Close");
            b.template Method<&C::DestroyWindow>("DestroyWindow");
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
            Scripting::ClassBuilder<C> b(image, kNamespace, "UIChoiceWindow", OrvanEngine::MonoBehaviour::s_ScriptingClass);
            b.Method<&C::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_FIELD(b, choiceButtons);
            ORVAN_SCRIPTING_FIELD(b, closeButton);
            ORVAN_SCRIPTING_FIELD(b, backgroundButton);
            ORVAN_SCRIPTING_FIELD(b, onChoose);
            ORVAN_SCRIPTING_FIELD(b, chosenIndex);
            b.Field("closing", &C::closing, kRunTime);
            WindowMembers(b);
            ORVAN_SCRIPTING_METHOD(b, Choose);
            ORVAN_SCRIPTING_METHOD(b, OnCloseButton);
            ORVAN_SCRIPTING_METHOD(b, OnBackground);
            ORVAN_SCRIPTING_METHOD(b, OnBack);
            b.Register();
        }
    }

    void RegisterWindowClasses(ScriptingImagePtr image)
    {
        RegisterBackKey(image);
        RegisterChoiceWindow(image);
    }
}
