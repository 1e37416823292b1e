/*
 * Starts the scripting runtime once for the whole test program and gives tests a fresh GUI state
 * through Reset. Two internal calls, for drawing and for repaint requests, are replaced by
 * functions that record into one shared State, whose clockMs also serves as the wall clock. After
 * Reset has built the display contexts, RecordOf and Refresh let tests edit an event's native
 * record and hand it to its display.
 */
#include "Scripts/EngineApi/GUI/Tests/GUITestNatives.h"

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Threads/WallClock.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/GUIUtility.h"

#include <gtest/gtest.h>


namespace GUITestNatives
{
    namespace
    {
        State s_State;

        ::GUIStyle& Style(std::intptr_t style) { return *reinterpret_cast<::GUIStyle*>(style); }

        void RepaintWindow() { ++s_State.repaintRequests; }
        void Draw(std::intptr_t style, OrvanEngine::Rect*, ScriptingObjectPtr, std::int32_t, std::int32_t)
        {
            s_State.drawn.push_back(&Style(style));
        }

        std::uint64_t Clock(void*) { return s_State.clockMs; }

        template <class F>
        void Fake(const char* name, F* function)
        {
            RegisterInternalCall(name, reinterpret_cast<InternalCallFunction>(function));
        }

        void RegisterNatives()
        {
            // The engine's calls go in first, so that the two fakes after them can take over their
            // names.
            RegisterEngineInternalCalls();
            Fake("OrvanEngine.GUI::InternalRepaintEditorWindow", &RepaintWindow);
            Fake("OrvanEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", &Draw);
        }

        class GUIEnvironment : public testing::Environment
        {
        public:
            void SetUp() override
            {
                // Must be set before the runtime starts, so the fakes are in place when script
                // code first runs.
                SetScriptingInternalCallRegistration(&RegisterNatives);
                static const char* const kArguments[] = {"EngineApiGUITests"};
                ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArguments));
                ASSERT_NE(LoadScriptingAssembly("OrvanEngine.dll"), nullptr);
            }
            void TearDown() override
            {
                SetWallClockSource(nullptr, nullptr);
                CleanupScriptingRuntime();
            }
        };

        // Registered during static initialisation, before the tests run; GoogleTest takes
        // ownership and deletes the environment.
        testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new GUIEnvironment);
    }

    State& Get() { return s_State; }

    void Reset()
    {
        s_State = State{};
        SetWallClockSource(&Clock, nullptr);
        OrvanEngine::Event::ResetStatics();
        OrvanEngine::GUI::ResetStatics();
        OrvanEngine::GUIControlStateCache::ResetStatics();
        for (int display = 0; display < kGUIDisplayCount; ++display)
            DestroyGUIContext(display);
        DestroyGlobalControlState();
        for (int display = 0; display < kGUIDisplayCount; ++display)
            CreateGUIContext(display);
    }

    InputEvent& RecordOf(const void* scriptEvent)
    {
        auto* wrapper = const_cast<ScriptingObjectPtr>(static_cast<const System::Object*>(scriptEvent));
        // The reference is valid only while the event lives, since its finaliser frees the record.
        return *static_cast<InputEvent*>(GetCachedPtrFromScriptingObject(wrapper));
    }

    void Refresh(InputEvent& record)
    {
        // The record's displayIndex picks the context, so it must be set before this call.
        DisplayGUIContext& context = *GetGUIContext(record.displayIndex);
        SetNativeEvent(context, &record);
        context.clipStack.Begin(record);
    }
}
