// The mixer's rows on the screen, added to the chain from their prefabs as
// the user adds them: their start in the state a preset gave them, the
// switch, the bindings of every control, the meters, raising by the header
// and removal by collapse, with injected touches where a finger acts.

#include "App/Scripts/Effects/DelayEffect.h"
#include "App/Scripts/Effects/FilterEffects.h"
#include "App/Scripts/Effects/LevelEffects.h"
#include "App/Scripts/Effects/MixerSlots.h"
#include "App/Scripts/Effects/SpaceEffects.h"
#include "App/Scripts/Effects/Tests/MixerTestSupport.h"
#include "App/UIToolkit/Interaction/TweenBase.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Transform.h"

#include <functional>
#include <tuple>
#include <string>
#include <vector>

using namespace MixerTests;
using namespace AppScripts;

namespace
{
    // These numbers are the kinds handed to AddSlot. The tests downcast the returned row without a
    // check, so a number and the row class used with it have to change together.
    constexpr std::int32_t kGain = 0;
    constexpr std::int32_t kBassBoost = 1;
    constexpr std::int32_t kEqualizer = 2;
    constexpr std::int32_t kDelay = 3;
    constexpr std::int32_t kCompressor = 4;
    constexpr std::int32_t kWidener = 5;
    constexpr std::int32_t kReverb = 6;
    // The one kind here whose row still has a null GetEffect after its start, so tests that reach
    // into an effect must leave it out.
    constexpr std::int32_t kMeterOnly = 7;

    class RowTest : public MixerTest
    {
    protected:
        // Two frames run after the screen is built, so a test body adds its rows to a screen that
        // has already been through its first frames.
        RowTest() : screen(Screen()) { Frames(2); }

        // A row of that kind added as the add picker adds it; the next frame
        // starts it.
        template <class T>
        Ref<T> Add(std::int32_t kind)
        {
            // The cast below is static, so T must be the row class of this kind or a base such as
            // EffectRow. The row has not started when it is returned: fields the start reads can
            // still be set, but GetEffect gives null until a frame has run.
            Ref<EffectRow> row = screen.chain->AddSlot(kind);
            EXPECT_NE(row, nullptr) << kind;
            return Ref<T>(static_cast<T*>(row.Get()));
        }

        static std::string Sprite(const Ref<EffectRow>& row)
        {
            return Scripting::ToUTF8(row->toggleButton->get_normalSpriteName());
        }

        // Constructed before the constructor body runs its frames and destroyed before the
        // MixerTest base, so the base outlives the screen.
        MixerScreen screen;
    };

    // An unchecked downcast: the caller has to know the effect's class from the kind of row it
    // came from.
    template <class T>
    Ref<T> As(const Ref<AudioEffect>& effect)
    {
        return Ref<T>(static_cast<T*>(effect.Get()));
    }
}

TEST_F(RowTest, ARowStartsInTheStateItWasGivenAndItsSwitchFlipsIt)
{
    // Two rows of one kind with opposite states show that the start reads the row's own flag and
    // not something shared by the kind.
    Ref<MixerSlotBassBoost> off = Add<MixerSlotBassBoost>(kBassBoost);
    Ref<MixerSlotBassBoost> on = Add<MixerSlotBassBoost>(kBassBoost);
    // What the presets screen does before the rows start.
    off->on = false;
    // Has to be written before the next frame, because the start takes the effect's state and the
    // sprite from this flag.
    on->on = true;
    EXPECT_EQ(off->GetEffect(), nullptr) << "the effect comes with the start";
    Frames(1);

    ASSERT_NE(off->GetEffect(), nullptr);
    EXPECT_FALSE(off->GetEffect()->IsEnabled());
    EXPECT_EQ(Sprite(off), EffectRow::kOffSprite);
    ASSERT_NE(on->GetEffect(), nullptr);
    EXPECT_TRUE(on->GetEffect()->IsEnabled());
    EXPECT_TRUE(on->GetEffect()->IsTransitioning()) << "a row that starts on fades its effect in";
    EXPECT_EQ(Sprite(on), EffectRow::kOnSprite);
    EXPECT_FALSE(on->raised);
    // The count is 2 because both rows log the same text, once per row.
    EXPECT_EQ(Logged("MixerSlotBassBoost row started"), 2);

    // Stretched across the container, the margins inside.
    Ref<UIWidget> frame = on->GetComponent<UIWidget>();
    // Relative 0 and 1 tie the two sides to opposite edges of the container, and the offsets +5
    // and -5 both point inwards. A container 400 wide would thus leave a row 390 wide.
    EXPECT_EQ(frame->leftAnchor->target, screen.container->get_transform());
    EXPECT_EQ(frame->leftAnchor->relative, 0.0f);
    EXPECT_EQ(frame->leftAnchor->absolute, 5);
    EXPECT_EQ(frame->rightAnchor->target, screen.container->get_transform());
    EXPECT_EQ(frame->rightAnchor->relative, 1.0f);
    EXPECT_EQ(frame->rightAnchor->absolute, -5);

    // The first flip goes through an injected touch on the button and the second calls Toggle
    // directly. Both must carry the effect and the sprite along with the flag.
    Tap(off->toggleButton->get_gameObject());
    EXPECT_TRUE(off->on);
    EXPECT_TRUE(off->GetEffect()->IsEnabled());
    EXPECT_EQ(Sprite(off), EffectRow::kOnSprite);
    off->Toggle();
    EXPECT_FALSE(off->GetEffect()->IsEnabled());
    EXPECT_EQ(Sprite(off), EffectRow::kOffSprite);
}

// Each control reaches its own setter with its value unconverted: every
// control gets a different value, and the effect must hold what the setter
// makes of exactly that value.
TEST_F(RowTest, EveryControlDrivesItsOwnSetter)
{
    using Fields = std::vector<float>;
    // One control test per kind. After the row has started, move sets the controls, read collects
    // the resulting fields from the row's effect, and expected calls the setters on a fresh effect
    // that belongs to no row. The two lists must agree in length, order and value.
    struct Case
    {
        const char* name;
        std::int32_t kind;
        // Takes the base row so that all kinds fit one table; the lambda casts to the class that
        // matches its kind.
        std::function<void(const Ref<EffectRow>&)> move;
        std::function<Fields(const Ref<AudioEffect>&)> read;
        std::function<Fields()> expected;
    };
    // Different values within a case expose crossed bindings. If the compressor's threshold and
    // ratio knobs were swapped, the row's effect would hold what SetThreshold makes of 0.4 while
    // the expected list holds what it makes of 0.2.
    const Case kCases[] = {
        {"gain", kGain,
         [](const Ref<EffectRow>& r) { static_cast<MixerSlotGain*>(r.Get())->gainKnob->SetValue(0.2f); },
         [](const Ref<AudioEffect>& e) { return Fields{As<GainEffect>(e)->gain}; },
         [] {
             Ref<GainEffect> e = GainEffect::New();
             e->SetGain(0.2f);
             return Fields{e->gain};
         }},
        {"bass boost", kBassBoost,
         [](const Ref<EffectRow>& r) {
             auto* row = static_cast<MixerSlotBassBoost*>(r.Get());
             row->boostKnob->SetValue(0.2f);
             row->frequencyKnob->SetValue(0.4f);
         },
         [](const Ref<AudioEffect>& e) {
             return Fields{As<BassBoostEffect>(e)->boost, As<BassBoostEffect>(e)->cutoff};
         },
         [] {
             Ref<BassBoostEffect> e = BassBoostEffect::New();
             e->SetBoost(0.2f);
             e->SetFrequency(0.4f);
             return Fields{e->boost, e->cutoff};
         }},
        {"equalizer slider 2", kEqualizer,
         [](const Ref<EffectRow>& r) { static_cast<MixerSlotEqualizer*>(r.Get())->bandSliders[2]->set_value(0.8f); },
         [](const Ref<AudioEffect>& e) {
             Ref<EqualizerEffect> eq = As<EqualizerEffect>(e);
             // The band count leads the list, so a row that builds its equalizer with other than 8
             // bands fails here as well. Reading all gains also catches a slider that moves a
             // neighbouring band.
             Fields f{float(eq->bandCount)};
             for (std::int32_t i = 0; i < eq->bandCount; ++i)
                 f.push_back(eq->gains[i]);
             return f;
         },
         [] {
             Ref<EqualizerEffect> eq = EqualizerEffect::New(8);
             eq->SetBandGain(2, 0.8f);
             Fields f{8.0f};
             for (std::int32_t i = 0; i < 8; ++i)
                 f.push_back(eq->gains[i]);
             return f;
         }},
        {"delay", kDelay,
         [](const Ref<EffectRow>& r) {
             auto* row = static_cast<MixerSlotDelay*>(r.Get());
             row->mixKnob->SetValue(0.2f);
             row->feedbackKnob->SetValue(0.4f);
             row->timeKnob->SetValue(0.6f);
         },
         [](const Ref<AudioEffect>& e) {
             Ref<DelayEffect> d = As<DelayEffect>(e);
             // Including maxSeconds pins the length the row gives its delay: it must equal the 2
             // seconds used for the expected effect.
             return Fields{d->maxSeconds, d->mix, d->feedback, float(d->delaySamples)};
         },
         [] {
             Ref<DelayEffect> d = DelayEffect::New(2.0f);
             d->SetMix(0.2f);
             d->SetFeedback(0.4f);
             d->SetDelay(0.6f);
             return Fields{d->maxSeconds, d->mix, d->feedback, float(d->delaySamples)};
         }},
        {"compressor", kCompressor,
         [](const Ref<EffectRow>& r) {
             auto* row = static_cast<MixerSlotCompressor*>(r.Get());
             row->thresholdKnob->SetValue(0.2f);
             row->ratioKnob->SetValue(0.4f);
             row->makeupKnob->SetValue(0.6f);
             row->attackKnob->SetValue(0.8f);
             row->releaseKnob->SetValue(0.9f);
         },
         [](const Ref<AudioEffect>& e) {
             Ref<CompressorEffect> c = As<CompressorEffect>(e);
             // The ratio knob is checked through slope, the field in which SetRatio leaves its
             // result.
             return Fields{c->threshold, c->slope, c->makeup, c->attack, c->release};
         },
         [] {
             Ref<CompressorEffect> c = CompressorEffect::New();
             c->SetThreshold(0.2f);
             c->SetRatio(0.4f);
             c->SetMakeup(0.6f);
             c->SetAttack(0.8f);
             c->SetRelease(0.9f);
             return Fields{c->threshold, c->slope, c->makeup, c->attack, c->release};
         }},
        {"stereo widener", kWidener,
         [](const Ref<EffectRow>& r) {
             auto* row = static_cast<MixerSlotStereoWidener*>(r.Get());
             row->mixKnob->SetValue(0.2f);
             row->leftToRightKnob->SetValue(0.4f);
             row->rightToLeftKnob->SetValue(0.6f);
         },
         [](const Ref<AudioEffect>& e) {
             Ref<StereoWidenerEffect> w = As<StereoWidenerEffect>(e);
             return Fields{w->mix, float(w->leftToRightDelay), float(w->rightToLeftDelay)};
         },
         [] {
             Ref<StereoWidenerEffect> w = StereoWidenerEffect::New();
             w->SetMix(0.2f);
             // Channel 0 sets leftToRightDelay and channel 1 rightToLeftDelay, so the knobs must
             // keep this order.
             w->SetDelay(0, 0.4f);
             w->SetDelay(1, 0.6f);
             return Fields{w->mix, float(w->leftToRightDelay), float(w->rightToLeftDelay)};
         }},
        {"reverb", kReverb,
         [](const Ref<EffectRow>& r) {
             auto* row = static_cast<MixerSlotReverb*>(r.Get());
             row->mixKnob->SetValue(0.2f);
             row->feedbackKnob->SetValue(0.4f);
         },
         [](const Ref<AudioEffect>& e) {
             Ref<ReverbEffect> v = As<ReverbEffect>(e);
             // Mix is read from the first line and feedback from the last, which samples both ends
             // of the eight. The lines hold scaled values, for instance a mix of 0.5 for
             // SetMix(1), hence the comparison with another reverb and not with the knob values.
             return Fields{float(v->lineCount), v->lines[0]->mix, v->lines[7]->feedback};
         },
         [] {
             Ref<ReverbEffect> v = ReverbEffect::New(8);
             v->SetMix(0.2f);
             v->SetFeedback(0.4f);
             return Fields{8.0f, v->lines[0]->mix, v->lines[7]->feedback};
         }},
    };
    for (const Case& c : kCases)
    {
        Ref<EffectRow> row = Add<EffectRow>(c.kind);
        // The effect exists only once this frame has started the row, so the controls are moved
        // after it.
        Frames(1);
        ASSERT_NE(row->GetEffect(), nullptr) << c.name;
        c.move(row);
        // Exact float equality holds because both sides pass the same literals through the same
        // setters; a conversion in between would show up here.
        EXPECT_EQ(c.read(row->GetEffect()), c.expected()) << c.name;
    }

    // The meter-only row shows its knob and makes no effect.
    Ref<EffectRow> meterOnly = Add<EffectRow>(kMeterOnly);
    // Without this frame the null below would prove nothing, since a row of any kind has no effect
    // before its start.
    Frames(1);
    EXPECT_EQ(meterOnly->GetEffect(), nullptr);
}

TEST_F(RowTest, MetersFollowTheLevelWhileOnAndDecayWhileOff)
{
    // Describes a meter as a recurrence: next computes the alpha a frame should leave from the
    // alpha before it, and the test follows that prediction alongside the real meter.
    struct Case
    {
        const char* name;
        std::int32_t kind;
        bool on;
        // Runs before each frame; may set the effect's state.
        std::function<void(const Ref<EffectRow>&)> prepare;
        std::function<Ref<UIAnchoredRect>(const Ref<EffectRow>&)> meter;
        // The alpha after each of the frames, from the one before.
        std::function<float(const Ref<EffectRow>&, float)> next;
    };
    // The off rows fade by their own factors: from 0.5, the bass boost goes to 0.485 and the gain
    // to 0.495 after one frame. The bass boost's knob is held at 1 to show that it does not feed
    // the meter while the row is off.
    const Case kCases[] = {
        {"bass boost off, its knob up", kBassBoost, false,
         [](const Ref<EffectRow>& r) { static_cast<MixerSlotBassBoost*>(r.Get())->boostKnob->SetValue(1.0f); },
         [](const Ref<EffectRow>& r) { return static_cast<MixerSlotBassBoost*>(r.Get())->meter; },
         [](const Ref<EffectRow>&, float a) { return 0.97f * a; }},
        {"gain off", kGain, false, [](const Ref<EffectRow>&) {},
         [](const Ref<EffectRow>& r) { return static_cast<MixerSlotGain*>(r.Get())->meter; },
         [](const Ref<EffectRow>&, float a) { return 0.99f * a; }},
        {"gain on glides to its level and half its knob", kGain, true,
         [](const Ref<EffectRow>& r) {
             // Written again before each frame, so the prediction and the frame start from the
             // same level whatever the previous frame did to it.
             As<GainEffect>(r->GetEffect())->level = 0.2f;
             static_cast<MixerSlotGain*>(r.Get())->gainKnob->SetValue(0.6f);
         },
         [](const Ref<EffectRow>& r) { return static_cast<MixerSlotGain*>(r.Get())->meter; },
         [](const Ref<EffectRow>& r, float a) {
             // Keep the shape of this expression. The result is compared to the bit, and an
             // equivalent form such as a + 0.15 * (target - a) can round differently.
             return 0.85f * a + 0.15f * (As<GainEffect>(r->GetEffect())->GetLevel() + 0.5f * 0.6f);
         }},
        {"compressor on shows the reduction as it is", kCompressor, true,
         [](const Ref<EffectRow>& r) { As<CompressorEffect>(r->GetEffect())->envelope = 0.3f; },
         [](const Ref<EffectRow>& r) { return static_cast<MixerSlotCompressor*>(r.Get())->meter; },
         [](const Ref<EffectRow>& r, float) { return As<CompressorEffect>(r->GetEffect())->GetReduction(); }},
        {"meter only on with its knob at 1", kMeterOnly, true,
         [](const Ref<EffectRow>& r) { static_cast<MixerSlotMeterOnly*>(r.Get())->knob->SetValue(1.0f); },
         [](const Ref<EffectRow>& r) { return static_cast<MixerSlotMeterOnly*>(r.Get())->meter; },
         [](const Ref<EffectRow>&, float a) { return 0.8f * a + 0.2f; }},
    };
    for (const Case& c : kCases)
    {
        Ref<EffectRow> row = Add<EffectRow>(c.kind);
        // Set between adding and starting the row, as the start reads it.
        row->on = c.on;
        Frames(1);
        const Ref<UIAnchoredRect> meter = c.meter(row);
        // Set after the start frame, which may have moved the meter already, so that the meter and
        // the prediction begin at the same value.
        meter->set_alpha(0.5f);
        float expected = 0.5f;
        for (int frame = 0; frame < 40; ++frame)
        {
            // The order matters: prepare fixes the state, next predicts from it, and then the
            // frame runs on that same state.
            c.prepare(row);
            expected = c.next(row, expected);
            Frames(1);
            // To the bit: the same float steps in the same order.
            ASSERT_EQ(meter->get_alpha(), expected) << c.name << ", frame " << frame;
        }
        // The distance to 1 shrinks by 0.8 a frame, so 40 frames take it from 0.5 to about
        // 0.00007, well inside the tolerance of 0.001.
        if (c.kind == kMeterOnly)
        {
            EXPECT_NEAR(meter->get_alpha(), 1.0f, 1e-3f) << c.name << " converges to its knob";
        }
    }
}

TEST_F(RowTest, TheHeaderRaisesEveryActiveWidgetOfTheRowAndLowersItAgain)
{
    Ref<MixerSlotGain> row = Add<MixerSlotGain>(kGain);
    // Switched off before the search below, which skips inactive children, so this widget is not
    // in the array and gets its own check at depth 3.
    Ref<UIWidget> hidden = LoomTools::AddWidgetChild<UIWidget>(row->get_gameObject(), 3);
    hidden->get_gameObject()->SetActive(false);
    Frames(1);

    const Scripting::ArrayRef<Ref<UIWidget>> widgets = row->GetComponentsInChildren<UIWidget>(false);
    // Keeps the depth loops from passing on an empty or nearly empty row.
    ASSERT_GT(widgets.Length(), 5);
    // Both taps are compared with these original depths and not with the previous step, so a
    // second raise to +40 or an incomplete lowering would fail.
    std::vector<std::int32_t> before;
    for (std::int32_t i = 0; i < widgets.Length(); ++i)
        before.push_back(widgets[i]->get_depth());

    for (const auto& [tap, raised, step] : {std::tuple{1, true, 20}, std::tuple{2, false, 0}})
    {
        Tap(row->headerTrigger->get_gameObject());
        EXPECT_EQ(bool(row->raised), raised) << "tap " << tap;
        for (std::int32_t i = 0; i < widgets.Length(); ++i)
            EXPECT_EQ(widgets[i]->get_depth(), before[std::size_t(i)] + step) << "tap " << tap << ", widget " << i;
        EXPECT_EQ(hidden->get_depth(), 3) << "an inactive child is left alone";
    }
}

TEST_F(RowTest, RemovalCollapsesThenLeavesTheChainAndASecondPressChangesNothing)
{
    // The removed row has a neighbour on either side, so the test sees both what stays in place
    // and what moves up.
    Ref<EffectRow> first = Add<EffectRow>(kGain);
    Ref<EffectRow> middle = Add<EffectRow>(kDelay);
    Ref<EffectRow> last = Add<EffectRow>(kReverb);
    Settle();
    // Held separately so the effect can still be inspected after its row has left the chain.
    Ref<AudioEffect> effect = middle->GetEffect();
    ASSERT_NE(effect, nullptr);

    // Two presses while the row collapses.
    Tap(middle->removeButton->get_gameObject());
    Tap(middle->removeButton->get_gameObject());
    EXPECT_EQ(screen.chain->GetSlotCount(), 3) << "the row stays while it collapses";
    // A y scale below 1 shows that the collapse has begun although the chain still counts three
    // rows.
    EXPECT_LT(middle->get_transform()->get_localScale().y, 1.0f);

    Settle();
    // Two removals ran for one row, yet the count falls from 3 to 2. A second removal that went by
    // position would have taken the reverb row, which has moved into index 1.
    ASSERT_EQ(screen.chain->GetSlotCount(), 2);
    EXPECT_EQ(screen.chain->GetSlot(0), first);
    EXPECT_EQ(screen.chain->GetSlot(1), last);
    EXPECT_TRUE(screen.chain->IsReady());
    EXPECT_EQ(Logged("MixerSlotDelay row removed"), 2) << "both queued removals ran";
    EXPECT_FALSE(middle->on);
    EXPECT_FALSE(effect->IsEnabled());
    // The reference still points to the managed row, so its fields can be read above, while the
    // engine object behind it is gone.
    EXPECT_FALSE(OrvanEngine::Object::IsAlive(middle.Get()));

    // The row below moved up under the first.
    Ref<UIWidget> frame = last->GetComponent<UIWidget>();
    // Relative 0 on the first row ties this top to that row's lower edge; below, relative 1 on the
    // content ties it to the upper edge.
    EXPECT_EQ(frame->topAnchor->target, first->get_transform());
    EXPECT_EQ(frame->topAnchor->relative, 0.0f);

    // Removing the first anchors the next to the content's top.
    first->Remove();
    // Remove is called directly, without the button's collapse, so a single frame is enough for
    // the anchors to be renewed.
    Frames(1);
    EXPECT_EQ(frame->topAnchor->target, screen.content->get_transform());
    EXPECT_EQ(frame->topAnchor->relative, 1.0f);
    EXPECT_EQ(screen.chain->GetSlotCount(), 1);
}
