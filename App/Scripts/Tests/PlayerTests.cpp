// The player screen on a headless UI scene with audio, the music library
// behind the plug-in and a scripted picker: picks exported, kept and
// loaded into rows, failed imports on the loading window, browsed files,
// play, pause and seek through the play-state preference, and the track
// list's selection, removal and add button.

#include "App/Scripts/Tests/PlayerTestSupport.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace PlayerTests;
using namespace AppScripts;
using OrvanEngine::Object;
using Scripting::NewString;
using Scripting::ToUTF8;

namespace
{
    namespace fs = std::filesystem;

    std::string Text(const Ref<UILabel>& label) { return ToUTF8(label->get_text()); }

    std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string SelectSprite(const Ref<TrackRow>& row) { return ToUTF8(row->selectButton->get_normalSpriteName()); }
}

TEST(PlayerTextTest, TimesAndTitlesTakeTheirFixedForms)
{
    struct Case
    {
        float seconds;
        const char* expected;
    };
    constexpr Case kCases[] = {
        {59.9f, "00:59"},
        {3600.0f, "1:00:00"},
        {3725.5f, "1:02:05"},
        {0.0f, "00:00"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ToUTF8(PlayerController::formatTime(c.seconds)), c.expected) << c.seconds;

    EXPECT_EQ(ToUTF8(PlayerController::sanitizeTitle(NewString("AC/DC:  Back\tin (Black)"))), "ACDC Back in Black");
    EXPECT_EQ(ToUTF8(PlayerController::sanitizeTitle(NewString("Qu\"ote\\ |||line\nbreak"))), "Quote line break");
}

TEST_F(PlayerTest, APickedMp3IsCopiedKeptLoadedAsTheFirstRowAndPlaysWhenSelected)
{
    Screen(0);
    Frames(1);
    EXPECT_TRUE(screen.playToggle->get_value()) << "the paused look at start";
    Pick({"Rock/tone.mp3"});
    EXPECT_TRUE(Object::op_Implicit(LoadingWindow()));
    EXPECT_EQ(screen.controller->pendingLoads, 1);
    AwaitPluginAnswer();
    Frames(4);

    ASSERT_EQ(RowTitles(), std::vector<std::string>{"Quote line break"});
    const Ref<TrackRow> row = Row(0);
    EXPECT_EQ(ToUTF8(row->get_gameObject()->get_name()), "TrackRow0");
    EXPECT_EQ(Text(row->durationLabel), "00:02");
    // The export moved to a name of its own; the copy is the song's bytes.
    EXPECT_EQ(Imports(), std::vector<std::string>{"imported-track-1.mp3"});
    EXPECT_EQ(ToUTF8(row->path), Documents("imported-track-1.mp3"));
    EXPECT_EQ(Bytes(ToUTF8(row->path)), Bytes(Song("Rock/tone.mp3")));
    EXPECT_FALSE(fs::exists(Documents(PlayerController::kRawExportName)));
    EXPECT_EQ(ToUTF8(row->clip->get_name()), "Quote line break");
    EXPECT_EQ(UnloadRequests(), 1);
    EXPECT_EQ(screen.controller->pendingLoads, 0);
    Settle();
    EXPECT_FALSE(Object::op_Implicit(LoadingWindow()));

    Tap(row->selectButton->get_gameObject());
    EXPECT_EQ(PlayState(), 1);
    Frames(1);
    EXPECT_EQ(screen.source->get_clip(), row->clip);
    EXPECT_TRUE(screen.source->get_isPlaying());
    EXPECT_FALSE(screen.playToggle->get_value()) << "the playing look";
    EXPECT_EQ(SelectSprite(row), TrackRow::kSelectedSprite);
    EXPECT_EQ(Text(screen.durationLabel), "00:02");
}
