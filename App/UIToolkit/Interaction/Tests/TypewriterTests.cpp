// The typewriter effect on the scene's clock: the reveal rate, codes shown
// whole, pauses after sentence ends, fading runs, the reserved size, Finish
// and Restart, and an object without a label.

#include "App/UIToolkit/Interaction/Tests/HandlerScripts.h"
#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "App/UIToolkit/Interaction/TypewriterEffect.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "Tests/Support/TestBitmapFont.h"

#include <cstring>

using namespace InteractionTests;

namespace
{
    // Ten milliseconds is short beside the 50 to 100 ms between characters in the timing tests, so
    // a reveal can be placed to within about a frame.
    constexpr double kFrame = 0.01;

    // Fixture for the typewriter. Type builds a label with an effect, Run steps frames and notes
    // when text appears, and Shown and Finished report the label's text and the number of finish
    // events.
    class TypewriterTest : public EventCameraTest
    {
    protected:
        void SetUp() override { HandlerBase::Calls().clear(); }

        // A label showing text, and an effect beside it that starts on the
        // next frame.
        Ref<TypewriterEffect> Type(const char* text, std::int32_t perSecond, float punctuation = 0.0f)
        {
            label = LoomTools::AddWidgetChild<UILabel>(scene.panel->get_gameObject(), 1);
            label->set_bitmapFont(TestBitmapFont::NewBlockFont("block"));
            label->set_overflowMethod(UILabel::Overflow::ResizeFreely);
            label->set_text(Scripting::NewString(text));
            GameObjectRef go = label->get_gameObject();
            // The object is inactive while the effect is added and set up, so the effect is first
            // enabled with its rate, delay and handler in place.
            go->SetActive(false);
            Ref<TypewriterEffect> effect = go->AddComponent<TypewriterEffect>();
            effect->charactersPerSecond = perSecond;
            effect->punctuationDelay = punctuation;
            Ref<HandlerScript> handler = go->AddComponent<HandlerScript>();
            EventDelegate::Add(effect->finishedEvents, EventDelegate::New(handler, Scripting::NewString("Count")));
            go->SetActive(true);
            return effect;
        }

        // The frame at which each revealed length was first shown, until the
        // effect ends or limit frames have run.
        std::vector<int> Run(const Ref<TypewriterEffect>& effect, int limit = 1000)
        {
            std::vector<int> frames;
            for (int frame = 0; frame < limit && effect->get_isActive(); ++frame)
            {
                scene.StepFrame(kFrame);
                // One frame can reveal several characters, for instance a code together with the
                // letter after it. Each gets an entry with the same frame number, so the index in
                // frames always matches a revealed length.
                while (std::int32_t(frames.size()) < effect->revealedLength)
                    frames.push_back(frame);
            }
            return frames;
        }

        std::string Shown() const { return Scripting::ToUTF8(label->get_text()); }
        // Counts logged calls, which equals the finish events because Count is the one handler
        // these tests register.
        static std::size_t Finished() { return HandlerBase::Calls().size(); }

        Ref<UILabel> label;
    };
}

TEST_F(TypewriterTest, FortyCharactersAtTwentyASecondTakeTwoSeconds)
{
    const std::string text(40, 'x');
    // At 20 a second characters are 0.05 s apart, so the 39 gaps between the first and the last
    // take 1.95 s. The check allows one and a half frames of rounding.
    Ref<TypewriterEffect> effect = Type(text.c_str(), 20);
    const std::vector<int> frames = Run(effect);
    ASSERT_EQ(frames.size(), 40u);
    // Forty twentieths of a second: the last character shows 39 of them
    // after the first.
    EXPECT_NEAR(double(frames.back() - frames.front()) * kFrame, 39.0 / 20.0, 1.5 * kFrame);
    EXPECT_EQ(Finished(), 1u);
    EXPECT_EQ(Shown(), text);
    EXPECT_FALSE(effect->get_isActive());
}

TEST_F(TypewriterTest, AColourCodeShowsWithTheNextCharacter)
{
    Ref<TypewriterEffect> effect = Type("[ff0000]re[-]d", 10);
    scene.StepFrame(kFrame);
    EXPECT_EQ(Shown(), "[ff0000]r");
    // revealedLength counts the characters of the source text: eight for "[ff0000]" and one for
    // the letter. A code shown in part would appear on the label as plain text.
    EXPECT_EQ(effect->revealedLength, 9);
    Run(effect);
    EXPECT_EQ(Shown(), "[ff0000]re[-]d");
    EXPECT_EQ(Finished(), 1u);
}

TEST_F(TypewriterTest, SentenceEndsPauseAndOtherPeriodsDoNot)
{
    struct Case
    {
        const char* text;
        std::size_t pausedAfter;  // characters shown before the pause; 0: none
    };
    constexpr Case kCases[] = {
        {"Hello. World", 6},
        {"Hi! there", 3},
        {"3.5 and a.b", 0},
        {"End.", 0},  // the pause after the last character delays nothing shown
    };
    for (const Case& c : kCases)
    {
        Ref<TypewriterEffect> effect = Type(c.text, 10, 0.5f);
        // At 10 a second a normal gap is about 10 frames, and a 0.5 s pause makes it about 60. The
        // bounds of 15 and 50 separate the two with room for frame rounding.
        const std::vector<int> frames = Run(effect);
        ASSERT_EQ(frames.size(), std::strlen(c.text)) << c.text;
        for (std::size_t i = 1; i < frames.size(); ++i)
        {
            const int gap = frames[i] - frames[i - 1];
            if (i == c.pausedAfter)
                EXPECT_GT(gap, 50) << c.text << " at " << i;
            else
                EXPECT_LT(gap, 15) << c.text << " at " << i;
        }
        // Removes this case's label and effect, so that the next case runs alone in the scene.
        OrvanEngine::Object::DestroyImmediate(label->get_gameObject());
    }
}

TEST_F(TypewriterTest, FadingRunsCarryAnAlphaCodeUntilOpaque)
{
    Ref<TypewriterEffect> effect = Type("abc", 100);
    // The first frame covers 0.01 of 0.08 s, an eighth. An eighth of 255 is 31.875, which rounds
    // to 32, or 20 in hex. The effect stays active until the last run is opaque, so the final text
    // carries no codes.
    effect->fadeDuration = 0.08f;
    scene.StepFrame(kFrame);
    EXPECT_EQ(Shown(), "[20]a") << "an eighth faded in after one frame";
    Run(effect);
    EXPECT_EQ(Shown(), "abc");
    EXPECT_EQ(Finished(), 1u);
}

TEST_F(TypewriterTest, AReservedSizeKeepsTheRestTransparent)
{
    Ref<TypewriterEffect> effect = Type("abc", 10);
    // The unrevealed rest stays in the text behind a transparent code, so the label takes its full
    // size from the start and does not grow as letters appear. Finish removes the code and shows
    // the plain text.
    effect->reserveFullSize = true;
    scene.StepFrame(kFrame);
    EXPECT_EQ(Shown(), std::string("a") + TypewriterEffect::kTransparentCode + "bc");
    effect->Finish();
    EXPECT_EQ(Shown(), "abc");
    EXPECT_EQ(Finished(), 1u);
    EXPECT_FALSE(effect->get_isActive());
    effect->Finish();
    EXPECT_EQ(Finished(), 1u) << "nothing when not active";
}

TEST_F(TypewriterTest, RestartFinishesOnceThenStartsOver)
{
    Ref<TypewriterEffect> effect = Type("abcdef", 10);
    effect->charactersPerSecond = 0;
    scene.StepFrame(kFrame);
    EXPECT_EQ(effect->charactersPerSecond, 1) << "raised to 1 and stored";
    effect->charactersPerSecond = 10;
    // Restart does its work within the call, with no frame in between: it finishes the running
    // effect, which sends the first event, then starts over and shows the first letter. The run
    // that follows sends the second event.
    effect->Restart();
    EXPECT_EQ(Finished(), 1u) << "the running effect finished first";
    EXPECT_TRUE(effect->get_isActive());
    EXPECT_EQ(Shown(), "a") << "and the first step ran at once";
    Run(effect);
    EXPECT_EQ(Finished(), 2u);
}

// With no label to write to, the effect must never become active. Finish and Restart are both
// called between two frames to show that neither starts it nor sends a finish event.
TEST_F(TypewriterTest, WithoutALabelItStaysInactive)
{
    GameObjectRef go = UiTestScene::NewObject("Bare");
    Ref<TypewriterEffect> effect = go->AddComponent<TypewriterEffect>();
    Ref<HandlerScript> handler = go->AddComponent<HandlerScript>();
    EventDelegate::Add(effect->finishedEvents, EventDelegate::New(handler, Scripting::NewString("Count")));
    EXPECT_FALSE(effect->get_isActive());
    scene.StepFrame(kFrame);
    effect->Finish();
    effect->Restart();
    scene.StepFrame(kFrame);
    EXPECT_FALSE(effect->get_isActive());
    EXPECT_EQ(Finished(), 0u);
}
