#pragma once
// The app's one answer to the device's back key ("Assembly-CSharp.dll"): a
// class-wide stack of close handlers. Every window pushes its close handler
// when it opens and pops when it closes; the back key (Escape, 27) or a back
// button runs the handler on top, and the handler under everything, pushed
// when the main scene (build index 1) starts, quits the app. A back action
// blocks further back keys for half a second, so a held key gives one action
// per half second. The component also wires its screen's scene buttons: each
// opens a scene and pushes a handler that comes back to the scene it left.
//
// Pop on an empty stack only warns. A back action over an empty stack, or a
// handler that throws, logs a warning and quits; the block then stays. The
// stack outlives scenes; ResetStatics forgets it with the quit handler. Main
// thread.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

class UIButton;

namespace AppScripts
{
    class BackKeyStack final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(BackKeyStack)
    public:
        // Closes what it was pushed for and, as a rule, pops itself.
        class CloseHandler final : public Scripting::Delegate<void()>
        {
            ORVAN_SCRIPTING_CLASS(CloseHandler)
        };
        using HandlerRef = Scripting::Ref<CloseHandler>;
        using HandlerList = System::Collections::Generic::List<HandlerRef>;

        // The device's back key.
        static constexpr std::int32_t kBackKeyCode = 27;
        // The app's main scene, whose start rebuilds the stack.
        static constexpr std::int32_t kMainSceneIndex = 1;
        static constexpr float kBlockSeconds = 0.5f;

        // Engine messages.
        void Start();
        void Update();

        void Back();
        static void Push(HandlerRef handler);
        static void Pop();
        static void Unblock();
        static void OpenScene(Scripting::Ref<System::String> name);
        static void QuitApp();
        // What Back schedules by name (Invoke runs the component's own
        // methods): Unblock.
        void EndBlock() { Unblock(); }

        // The handlers on the stack; 0 before the stack exists.
        static std::int32_t GetCount();
        static void ResetStatics();

        // Stored.
        Scripting::Ref<UIButton> backButton;
        // Parallel arrays; an empty name leaves its button unwired.
        Scripting::ArrayRef<Scripting::Ref<UIButton>> sceneButtons;
        Scripting::ArrayRef<Scripting::Ref<System::String>> sceneNames;

        // Class-wide: the stack (its last element is the top), the half
        // second block, and the handler that quits, made once.
        inline static Scripting::Ref<HandlerList> handlers;
        inline static Scripting::Bool busy;
        inline static HandlerRef quitHandler;
    };
}
