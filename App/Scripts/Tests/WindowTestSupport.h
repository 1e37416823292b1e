#pragma once
// What the tests of the back-key stack, the windows and the file browser
// share: a scene with physics (buttons are hit through their colliders) and
// fingers, the engine log captured, the back key held through the input
// manager, and the engine's scene switching and platform answered by
// stand-ins. A scene load takes effect as the engine's does: the objects of
// the scene the test built are destroyed before the next frame and the
// active build index changes; an unknown name is logged and loads nothing.

#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Tests/Support/UiTestScene.h"
#include "Tests/Support/UiTouchScript.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace WindowTests
{
    using Scripting::Ref;
    using GameObjectRef = Ref<OrvanEngine::GameObject>;

    // The build's scenes by index; the active one starts as 1, the main
    // scene.
    struct SceneList
    {
        std::vector<std::string> names{"Start", "Main", "Presets", "Settings"};
        std::int32_t active = 1;
        // The build indexes loaded so far, in order.
        std::vector<std::int32_t> loads;
        // Objects of the active scene, destroyed by a load.
        std::vector<GameObjectRef> objects;
        // Builds the scene of that index once the old one is gone.
        std::function<void(std::int32_t)> build;
    };
    SceneList& Scenes();

    // Application.platform's answer: 8 (the device player) unless a test
    // changes it.
    void SetPlatform(std::int32_t platform);

    class WindowTest : public testing::Test
    {
    protected:
        WindowTest();
        ~WindowTest() override;

        // A w x h quad widget centred at (x, y) in UI units under parent.
        Ref<UIWidget> Quad(const char* name, float x, float y, std::int32_t w, std::int32_t h, GameObjectRef parent,
                           std::int32_t depth = 10);
        // A button: a w x h quad centred at (x, y) in UI units under parent
        // (the panel by default), with a collider of its size.
        Ref<UIButton> Button(const char* name, float x, float y, std::int32_t w = 100, std::int32_t h = 60,
                             GameObjectRef parent = nullptr, std::int32_t depth = 10);
        // An object for a window under the panel, with the opening animation
        // a prefab gives it: a scale tween over kOpenSeconds.
        GameObjectRef WindowObject(const char* name);
        // A screen of the main scene with its back-key component, started.
        void MainScreen();
        // A scene object the next scene load destroys.
        GameObjectRef SceneObject(const char* name);

        void Tap(GameObjectRef go);
        // Frames until the tweens of an opening or closing are over.
        void Settle();
        void SetBackKey(bool held);
        // Count of log lines that contain text.
        int Logged(const char* text) const;
        bool QuitRequested() const;

        static constexpr float kOpenSeconds = 0.25f;

        UiTestScene scene;
        UiTouchScript fingers;
        ScopedLogCapture log;
    };
}
