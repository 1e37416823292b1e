#pragma once
// What the player screen's tests share: the windows' UI scene with the
// audio system on the capture output, the music library (a generated
// folder in the scene's home) behind the plug-in with a scripted picker,
// and the player screen built as its prefabs will hold it: the controller
// on the object with the audio source (its clip the first built-in), the
// play button with its toggle, labels, slider, a clipped scroll view with
// the row grid, the add and secondary buttons, and inactive prefabs of the
// row, the loading window and the file browser.

#include "App/Scripts/PlayerController.h"
#include "App/Scripts/Tests/WindowTestSupport.h"
#include "App/Scripts/UIProgressWindow.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "Platform/MediaLibrary/MediaPicker.h"
#include "Platform/MediaLibrary/Tests/MediaLibraryTestSupport.h"
#include "Platform/Services/ViewPresentation.h"

#include <memory>
#include <string>
#include <vector>

namespace PlayerTests
{
    using namespace WindowTests;

    constexpr std::int32_t kOutputRate = 22050;
    // The scroll view's clip region; rows are as wide as it is.
    constexpr float kViewWidth = 400.0f;
    constexpr float kViewHeight = 300.0f;
    // The row prefab's size (its aspect ratio sizes the grid's cells).
    constexpr std::int32_t kRowWidth = 400;
    constexpr std::int32_t kRowHeight = 80;
    // The built-in clips' names and lengths in seconds.
    constexpr const char* kBuiltinNames[] = {"Intro", "Demo Loop"};
    constexpr float kBuiltinSeconds[] = {2.0f, 1.0f};

    // How often scripts asked the engine to release unused assets (the
    // scene has no persistent assets to release).
    int UnloadRequests();

    struct PlayerScreen
    {
        Ref<AppScripts::PlayerController> controller;
        Ref<OrvanEngine::AudioSource> source;
        Ref<UIButton> playButton;
        Ref<UIToggle> playToggle;
        Ref<UILabel> timeLabel;
        Ref<UILabel> durationLabel;
        Ref<UISlider> slider;
        Ref<UIScrollView> scrollView;
        Ref<UIButton> addButton;
        GameObjectRef prefabs;
    };

    class PlayerTest : public WindowTest, protected MediaLibraryFolder
    {
    protected:
        PlayerTest();
        ~PlayerTest() override;

        // The screen, started by the next frame; built-in clips as given.
        PlayerScreen Screen(std::int32_t builtins = 2);
        // Frames until the plug-in's answers are delivered and a load is
        // done: the main queue is turned between frames.
        void Frames(int count);
        // Opens the picker by the add button and answers it with these
        // library paths; the pick is handled, its export started.
        void Pick(const std::vector<std::string>& relativePaths);
        // Until the plug-in's answer to the export has been delivered.
        void AwaitPluginAnswer();
        // Pick, the export's answer, and the frames the load takes.
        void Import(const std::vector<std::string>& relativePaths);

        Ref<AppScripts::UIProgressWindow> LoadingWindow() const;
        std::vector<std::string> RowTitles() const;
        Ref<AppScripts::TrackRow> Row(std::int32_t index) const;
        std::string Documents(const std::string& name = "") const;
        // The app's copies of exports in the documents folder.
        std::vector<std::string> Imports() const;
        static std::int32_t PlayState();
        static void SetPlayState(std::int32_t value);

        PlayerScreen screen;
        RecordingPresenter m_Root;
        std::shared_ptr<ScriptedPickerDriver> m_Picker = std::make_shared<ScriptedPickerDriver>();
        int m_ExportAnswers = 0;
    };
}
