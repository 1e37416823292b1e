#include "Scripts/EngineApi/GUI/Tests/GUITestNatives.h"

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Threads/WallClock.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/GUIUtility.h"

#include <gtest/gtest.h>

#include <deque>

namespace GUITestNatives
{
    namespace
    {
        State s_State;
        // Records never move, so their addresses serve as native pointers.
        std::deque<EventRecord> s_Records;

        EventRecord& Record(ScriptingObjectPtr self) { return *static_cast<EventRecord*>(GetCachedPtrFromScriptingObject(self)); }
        ::GUIStyle& Style(std::intptr_t style) { return *reinterpret_cast<::GUIStyle*>(style); }

        void EventInit(ScriptingObjectPtr self, std::int32_t display)
        {
            s_Records.emplace_back();
            s_Records.back().displayIndex = display;
            SetCachedPtrOnScriptingObject(self, &s_Records.back());
        }
        void EventCleanup(ScriptingObjectPtr self) { SetCachedPtrOnScriptingObject(self, nullptr); }
        std::int32_t EventType(ScriptingObjectPtr self) { return Record(self).type; }
        std::int32_t EventTypeForControl(ScriptingObjectPtr self, std::int32_t) { return Record(self).type; }
        void MousePosition(ScriptingObjectPtr self, OrvanEngine::Vector2* result) { *result = Record(self).mouse; }
        std::int32_t Modifiers(ScriptingObjectPtr self) { return Record(self).modifiers; }
        char16_t Character(ScriptingObjectPtr self) { return Record(self).character; }
        std::int32_t KeyCode(ScriptingObjectPtr self) { return Record(self).keyCode; }
        ScriptingStringPtr CommandName(ScriptingObjectPtr self) { return NewScriptingString(Record(self).commandName.c_str()); }
        void SetDisplayIndex(ScriptingObjectPtr self, std::int32_t display) { Record(self).displayIndex = display; }
        void Use(ScriptingObjectPtr self) { Record(self).type = 12; }
        void SetNativeEvent(std::intptr_t record) { s_State.currentNativeEvent = reinterpret_cast<EventRecord*>(record); }

        std::int32_t GetHotControl() { return s_State.hotControl; }
        void SetHotControl(std::int32_t id) { s_State.hotControl = id; }
        void SetChanged(std::int32_t) { ++s_State.changedSets; }
        std::int32_t UsePageScrollbars() { return s_State.pageScrollbars ? 1 : 0; }
        void RepaintWindow() { ++s_State.repaintRequests; }

        float FixedWidth(ScriptingObjectPtr self)
        {
            return static_cast<::GUIStyle*>(GetCachedPtrFromScriptingObject(self))->m_FixedWidth;
        }
        float FixedHeight(ScriptingObjectPtr self)
        {
            return static_cast<::GUIStyle*>(GetCachedPtrFromScriptingObject(self))->m_FixedHeight;
        }
        void OffsetPtr(ScriptingObjectPtr self, std::int32_t index, std::intptr_t* result)
        {
            auto* style = static_cast<::GUIStyle*>(GetCachedPtrFromScriptingObject(self));
            ::RectOffset* offsets[] = {&style->m_Border, &style->m_Margin, &style->m_Padding, &style->m_Overflow};
            *result = reinterpret_cast<std::intptr_t>(offsets[index]);
        }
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
            RegisterEngineInternalCalls();
            Fake("OrvanEngine.Event::Init", &EventInit);
            Fake("OrvanEngine.Event::Cleanup", &EventCleanup);
            Fake("OrvanEngine.Event::get_rawType", &EventType);
            Fake("OrvanEngine.Event::get_type", &EventType);
            Fake("OrvanEngine.Event::GetTypeForControl", &EventTypeForControl);
            Fake("OrvanEngine.Event::Internal_GetMousePosition", &MousePosition);
            Fake("OrvanEngine.Event::get_modifiers", &Modifiers);
            Fake("OrvanEngine.Event::get_character", &Character);
            Fake("OrvanEngine.Event::get_keyCode", &KeyCode);
            Fake("OrvanEngine.Event::get_commandName", &CommandName);
            Fake("OrvanEngine.Event::set_displayIndex", &SetDisplayIndex);
            Fake("OrvanEngine.Event::Use", &Use);
            Fake("OrvanEngine.Event::Internal_SetNativeEvent", &SetNativeEvent);
            Fake("OrvanEngine.GUIUtility::Internal_GetHotControl", &GetHotControl);
            Fake("OrvanEngine.GUIUtility::Internal_SetHotControl", &SetHotControl);
            Fake("OrvanEngine.GUI::set_changed", &SetChanged);
            Fake("OrvanEngine.GUI::get_usePageScrollbars", &UsePageScrollbars);
            Fake("OrvanEngine.GUI::InternalRepaintEditorWindow", &RepaintWindow);
            Fake("OrvanEngine.GUIStyle::get_fixedWidth", &FixedWidth);
            Fake("OrvanEngine.GUIStyle::get_fixedHeight", &FixedHeight);
            Fake("OrvanEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr", &OffsetPtr);
            Fake("OrvanEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", &Draw);
        }

        class GUIEnvironment : public testing::Environment
        {
        public:
            void SetUp() override
            {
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
    }

    EventRecord& RecordOf(const void* scriptEvent)
    {
        return Record(const_cast<ScriptingObjectPtr>(static_cast<const System::Object*>(scriptEvent)));
    }
}
