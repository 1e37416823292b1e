/*
 * Runs the back key through a class-wide list of delegates whose last element is the current
 * answer. Start rebuilds the list in the main scene and wires the buttons, Update polls the key,
 * and Back invokes the last handler, which is expected to call Pop itself. The busy flag links
 * Back, Update and the scheduled EndBlock: Back raises it, and EndBlock lowers it after the delay.
 * List and flag are static, so they carry over from one scene's component to the next.
 */
#include "App/Scripts/BackKeyStack.h"

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Core/SceneManagement.h"

#include <algorithm>
#include <string>

namespace AppScripts
{
    using OrvanEngine::Debug;
    using OrvanEngine::Object;
    using Scripting::Ref;

    namespace
    {
        // The class's fixed texts.
        constexpr char kPushed[] = "BackKeyStack: pushed, handlers ";
        constexpr char kPopped[] = "BackKeyStack: popped, handlers ";
        constexpr char kPopEmpty[] = "BackKeyStack: pop on an empty stack";
        constexpr char kPopNoStack[] = "BackKeyStack: pop before the stack exists";
        constexpr char kBack[] = "BackKeyStack: back, handlers left ";
        constexpr char kBackFailed[] = "BackKeyStack: back found nothing to run, quitting";
        constexpr char kQuitting[] = "BackKeyStack: quitting";
        constexpr char kEndBlock[] = "EndBlock";

        void LogWithCount(const char* text, std::int32_t count)
        {
            Debug::Log(Scripting::NewString(text + std::to_string(count)));
        }

        bool Raised(const ThrownScriptingException& thrown, ScriptingClassPtr klass)
        {
            return Scripting::IsInstanceOf(thrown.GetException(), klass);
        }
    }

    void BackKeyStack::Start()
    {
        if (OrvanEngine::Application::get_loadedLevel() == kMainSceneIndex)
        {
            // Clearing drops handlers left over from earlier scenes, so the quit handler pushed
            // below is the bottom entry and the count restarts at 1.
            if (handlers == nullptr)
                handlers = Scripting::NewList<HandlerRef>();
            else
                handlers->Clear();
            if (quitHandler == nullptr)
                quitHandler = Scripting::NewStaticDelegate<CloseHandler, &BackKeyStack::QuitApp>();
            Push(quitHandler);
        }
        // A back action that left its scene took its scheduled unblock along
        // (a destroyed component's invokes never run): without this the back
        // key would stay blocked in every later scene.
        if (busy)
            Invoke(Scripting::NewString(kEndBlock), kBlockSeconds);

        if (Object::op_Implicit(backButton))
            EventDelegate::Add(backButton->clickEvents,
                               EventDelegate::MakeHandler<&BackKeyStack::Back>(Ref<BackKeyStack>(this)));
        const std::int32_t buttons = sceneButtons == nullptr ? 0 : sceneButtons.Length();
        const std::int32_t names = sceneNames == nullptr ? 0 : sceneNames.Length();
        // Only complete pairs are wired: with 3 buttons and 2 names, the third button gets no
        // handler.
        for (std::int32_t i = 0; i < std::min(buttons, names); ++i)
        {
            const Ref<UIButton> button = sceneButtons[i];
            const Ref<System::String> name = sceneNames[i];
            if (!Object::op_Implicit(button) || name == nullptr || name->GetLength() == 0)
                continue;
            EventDelegate::Add(button->clickEvents,
                               Scripting::NewClosureDelegate<EventDelegate::Handler>([name] { OpenScene(name); }));
        }
    }

    void BackKeyStack::Update()
    {
        // GetKey stays true for as long as the key is down, so busy is what keeps a held key from
        // running Back on every frame.
        if (OrvanEngine::Input::GetKey(OrvanEngine::KeyCode::Escape) && !busy)
            Back();
    }

    void BackKeyStack::Back()
    {
        try
        {
            // Logs the count expected once the handler has popped itself: 3 handlers log 2. The
            // line sits inside the try because a stack not yet made raises here, which leads to
            // the quit below.
            LogWithCount(kBack, handlers->Count() - 1);
            // Raised before the handler runs, so it is already set if the handler loads another
            // scene; Start there sees it and schedules the unblock anew.
            busy = true;
            // The handler removes itself; Back leaves the stack alone.
            const HandlerRef top = (*handlers)[handlers->Count() - 1];
            top->Invoke();
            Invoke(Scripting::NewString(kEndBlock), kBlockSeconds);
        }
        catch (const ThrownScriptingException&)
        {
            Debug::LogWarning(Scripting::NewString(kBackFailed));
            OrvanEngine::Application::Quit();
        }
    }

    void BackKeyStack::Push(HandlerRef handler)
    {
        if (handlers == nullptr)
            handlers = Scripting::NewList<HandlerRef>();
        handlers->Add(handler);
        LogWithCount(kPushed, handlers->Count());
    }

    void BackKeyStack::Pop()
    {
        try
        {
            handlers->RemoveAt(handlers->Count() - 1);
            LogWithCount(kPopped, handlers->Count());
        }
        catch (const ThrownScriptingException& thrown)
        {
            // The kind of exception tells the cases apart: an index out of range is reported as an
            // empty stack, a null reference as a stack not yet made. Any other exception goes on
            // to the caller.
            if (Raised(thrown, System::IndexOutOfRangeException::s_ScriptingClass))
                Debug::LogWarning(Scripting::NewString(kPopEmpty));
            else if (Raised(thrown, System::NullReferenceException::s_ScriptingClass))
                Debug::LogWarning(Scripting::NewString(kPopNoStack));
            else
                throw;
        }
    }

    void BackKeyStack::Unblock()
    {
        busy = false;
    }

    void BackKeyStack::OpenScene(Ref<System::String> name)
    {
        using OrvanEngine::SceneManagement::SceneManager;
        // Read before the load and captured by value, because by the time the handler runs the
        // loaded level is a different one.
        const std::int32_t cameFrom = OrvanEngine::Application::get_loadedLevel();
        Push(Scripting::NewClosureDelegate<CloseHandler>([cameFrom] {
            // Pops before loading, so the entry is gone when the earlier scene starts and pushes
            // its own handlers.
            Pop();
            SceneManager::LoadScene(cameFrom);
        }));
        SceneManager::LoadScene(name);
    }

    void BackKeyStack::QuitApp()
    {
        Debug::Log(Scripting::NewString(kQuitting));
        OrvanEngine::Application::Quit();
    }

    std::int32_t BackKeyStack::GetCount()
    {
        return handlers == nullptr ? 0 : handlers->Count();
    }

    void BackKeyStack::ResetStatics()
    {
        // With the list gone, GetCount gives 0 and the next Push, or the main scene's Start, makes
        // a new one.
        handlers = nullptr;
        busy = false;
        quitHandler = nullptr;
    }
}
