#pragma once
// The GUI's script classes over the engine's own internal calls: a headless
// scene (object model, managers, the script runtime started once per test
// program) with display 0's GUI context pointed at an event of the test.
// Raised answers the class and message of the managed exception a call
// raised.

#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Objects/InputEvent.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class IMGUIScriptTest : public testing::Test
{
protected:
    void SetUp() override
    {
        UiTestScene::Options options;
        options.createHierarchy = false;
        m_Scene = std::make_unique<UiTestScene>(options);
        CreateGUIContext(0);
        m_Context = GetGUIContext(0);
        SetNativeEvent(*m_Context, &m_Event);
        m_Context->clipStack.Begin(m_Event);
    }
    void TearDown() override
    {
        DestroyGUIContext(0);
        DestroyGlobalControlState();
        m_Scene.reset();
    }

    static std::string Raised(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const ThrownScriptingException& thrown)
        {
            const std::string name = ScriptingClassGetName(GetScriptingObjectClass(thrown.GetException()));
            const auto message = thrown.GetException()->GetMessage();
            return name + ": " + (message != nullptr ? ScriptingStringToUTF8(message.Get()) : std::string());
        }
        return "<nothing raised>";
    }

    std::unique_ptr<UiTestScene> m_Scene;
    DisplayGUIContext* m_Context = nullptr;
    InputEvent m_Event;
};
