#pragma once
// What the music-library script tests share: the platform the engine
// answers (a stand-in internal call, the device player unless a test says
// otherwise), and a fixture with a scene, the audio module, the script
// assembly, a generated library in a temporary app home, the plug-in reset
// and a scripted picker on a recording root view.

#include "Platform/MediaLibrary/MediaPicker.h"
#include "Platform/MediaLibrary/Tests/MediaLibraryTestSupport.h"
#include "Platform/Services/ViewPresentation.h"
#include "Runtime/Audio/Tests/AudioScriptTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace MediaScriptTests
{
    void SetPlatform(std::int32_t platform);
}

class MediaScriptTest : public AudioScriptTest, protected MediaLibraryFolder
{
protected:
    using Message = std::pair<std::string, std::string>;

    void SetUp() override;
    void TearDown() override;

    // The plug-in's messages queued so far, as method and text, left queued.
    static std::vector<Message> QueuedMessages();
    // Turns the main run loop until that many messages are queued (exports
    // answer through a hop to the main queue).
    static void RunUntilMessages(std::size_t count);
    // The engine's once-a-frame delivery of the queued messages.
    static void DeliverMessages();
    std::string Documents(const std::string& name) const { return (m_Home / "Documents" / name).string(); }

    std::filesystem::path m_Home;
    RecordingPresenter m_Root;
    std::shared_ptr<ScriptedPickerDriver> m_Picker = std::make_shared<ScriptedPickerDriver>();
};
