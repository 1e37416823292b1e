/*
 * Runs audio through an ordered list of effect rows and keeps the on-screen list, output knobs and
 * meters in step with it. The main thread builds a new row array for each change and publishes it
 * whole; the audio callback takes that array once per block, lets each row's effect process the
 * samples in turn, then applies the output gains and stores the meter values. The ready flag gates
 * the live callback only, so offline rendering through ProcessBuffer runs regardless of it. Layout
 * records a scroll position that the next Update applies.
 */
#include "App/Scripts/Effects/EffectChain.h"

#include "App/Scripts/Analytics/EventManager.h"
#include "App/Scripts/Effects/FlushToZero.h"
#include "App/Scripts/Effects/SharedField.h"
#include "App/Scripts/RotaryKnob.h"
#include "App/Scripts/UIChoiceWindow.h"
#include "App/UIToolkit/Interaction/TweenBase.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ManagedArithmetic.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/Transform.h"

#include <cmath>
#include <limits>
#include <string>

namespace AppScripts
{
    using OrvanEngine::Object;
    using Scripting::ArrayRef;
    using Scripting::Ref;

    // ---- EffectRow ----

    namespace
    {
        // Uses the engine's own object test instead of comparing the reference with null.
        bool Exists(const Ref<Object>& object)
        {
            return Object::op_Implicit(object);
        }

        // The name comes from the object's scripting class at run time, so the log line tells
        // which kind of row wrote it.
        void LogRow(const EffectRow* row, const char* text)
        {
            const std::string line = std::string(ScriptingClassGetName(row->GetScriptingClass())) + text;
            OrvanEngine::Debug::Log(line.c_str());
        }
    }

    // Setup comes before the effect is looked up, so an effect it puts in place is switched to the
    // row's on state at once. A row without an effect still gets its handlers, sprite and anchors.
    void EffectRow::Start()
    {
        const Ref<EffectRow> self(this);
        EventDelegate::Add(toggleButton->clickEvents, EventDelegate::MakeHandler<&EffectRow::Toggle>(self));
        EventDelegate::Add(removeButton->clickEvents, EventDelegate::MakeHandler<&EffectRow::RemoveAnimated>(self));
        EventDelegate::Add(headerTrigger->onChange, EventDelegate::MakeHandler<&EffectRow::UpdateDepth>(self));
        Setup();
        // A row that starts on fades its effect in.
        if (Ref<AudioEffect> made = GetEffect(); made != nullptr)
            made->SetEnabled(on);
        ShowState();
        Ref<UIWidget> widget = GetComponent<UIWidget>();
        Ref<OrvanEngine::Transform> parent = get_transform()->get_parent();
        // The left edge sits at 0 of the parent's width plus the margin and the right edge at 1
        // minus the margin, so the row follows the container's width.
        widget->leftAnchor->Set(parent, 0.0f, static_cast<float>(kSideMargin));
        widget->rightAnchor->Set(parent, 1.0f, static_cast<float>(-kSideMargin));
        widget->ResetAnchors();
        raised = false;
        LogRow(this, kStartedLog);
    }

    void EffectRow::Update()
    {
        UpdateMeter();
    }

    // Does nothing here; Start then goes on with whatever effect the row holds, or none.
    void EffectRow::Setup() {}

    void EffectRow::UpdateMeter() {}

    // The flag flips even when the row has no effect, so the button sprite still follows the
    // press.
    void EffectRow::Toggle()
    {
        on = !on;
        if (Ref<AudioEffect> made = GetEffect(); made != nullptr)
            made->SetEnabled(on);
        ShowState();
    }

    void EffectRow::RemoveAnimated()
    {
        // Appended, not added: every press queues one more removal, and the
        // chain ignores a row it no longer holds.
        Ref<TweenBase> tween = GetComponent<TweenBase>();
        const Ref<OrvanEngine::MonoBehaviour> self(this);
        // The handler is bound by method name, so this string has to change together with the name
        // of Remove. The row leaves the chain only when the reversed tween has finished.
        tween->onFinished->Add(EventDelegate::New(self, Scripting::NewString("Remove")));
        tween->PlayReverse();
    }

    // The chain drops the row from its list before the effect reference is cleared. When a second
    // queued removal arrives, the effect is already null and RemoveSlot finds no such row, so
    // little more than the log line is repeated.
    void EffectRow::Remove()
    {
        on = false;
        if (Ref<AudioEffect> made = GetEffect(); made != nullptr)
            made->SetEnabled(false);
        chain->RemoveSlot(this);
        SetEffect(nullptr);
        LogRow(this, kRemovedLog);
    }

    // The shift is relative, so widgets keep their order among themselves, and raising followed by
    // lowering restores the old depths. Two calls in a row with the same header value would shift
    // twice.
    void EffectRow::UpdateDepth()
    {
        raised = headerTrigger->get_value();
        const std::int32_t step = raised ? kRaisedDepth : -kRaisedDepth;
        const Scripting::ArrayRef<Ref<UIWidget>> widgets = GetComponentsInChildren<UIWidget>(false);
        for (std::int32_t i = 0; i < widgets.Length(); ++i)
            widgets[i]->set_depth(widgets[i]->get_depth() + step);
    }

    void EffectRow::SetChain(Ref<EffectChain> value)
    {
        chain = value;
    }

    // Pairs with the publishing store in SetEffect, because the mixer thread reads the same field
    // while the main thread may replace it.
    Ref<AudioEffect> EffectRow::GetEffect() const
    {
        return AcquireField(effect);
    }

    // Only the first row hangs from the top edge of its target (relative 1), which is the content
    // widget; later rows hang from the bottom edge (relative 0) of the row before. A null target
    // detaches the row vertically.
    void EffectRow::AnchorBelow(Ref<OrvanEngine::Transform> target, bool first)
    {
        Ref<UIWidget> widget = GetComponent<UIWidget>();
        if (!Exists(widget))
            return;
        if (target == nullptr)
        {
            widget->topAnchor->target = nullptr;
            widget->bottomAnchor->target = nullptr;
            return;
        }
        widget->topAnchor->Set(target, first ? 1.0f : 0.0f, 0.0f);
        widget->ResetAnchors();
    }

    // A row without a widget counts as 0, so Layout can add up the rows without testing each one.
    std::int32_t EffectRow::GetHeight()
    {
        Ref<UIWidget> widget = GetComponent<UIWidget>();
        return Exists(widget) ? widget->get_height() : 0;
    }

    // Null is a valid value: ProcessFrames skips a row that holds no effect.
    void EffectRow::SetEffect(Ref<AudioEffect> made)
    {
        PublishField(effect, made);
    }

    void EffectRow::ShowState()
    {
        toggleButton->set_normalSpriteName(Scripting::NewString(on ? kOnSprite : kOffSprite));
    }

    // ---- EffectChain: start-up ----

    void EffectChain::Construct()
    {
        leftGain = 1.0f;
        rightGain = 1.0f;
        meterSmoothing = 0.5f;
        // Makes the first SetBypass call return without effect, whichever value it carries.
        ignoreNextBypass = true;
    }

    void EffectChain::Awake()
    {
        outputSampleRate = OrvanEngine::AudioSettings::get_outputSampleRate();
    }

    void EffectChain::Start()
    {
        // An array that is already in place is kept; a null one becomes empty, which ProcessFrames
        // can walk.
        if (rows.IsNull())
            Publish(ArrayRef<Ref<EffectRow>>::New(0));
        if (Exists(rowContainer))
        {
            Ref<UIPanel> clip = rowContainer->GetComponent<UIPanel>();
            if (Exists(clip))
            {
                const OrvanEngine::Vector2 view = clip->GetViewSize();
                const OrvanEngine::Vector2 softness = clip->get_clipSoftness();
                // The softness is taken off at the top and the bottom: a view 600 high with a
                // softness of 10 gives a minimum of 580.
                minContentHeight = Scripting::ConvertToInt32(view.y) - 2 * Scripting::ConvertToInt32(softness.y);
            }
            if (Exists(content))
                content->set_height(minContentHeight);
            Ref<UIScrollView> scroll = rowContainer->GetComponent<UIScrollView>();
            if (Exists(scroll))
                scroll->ResetPosition();
        }
        if (Exists(footer))
        {
            Ref<UIButton> button = footer->GetComponent<UIButton>();
            if (Exists(button))
                EventDelegate::Add(button->clickEvents,
                                   EventDelegate::MakeHandler<&EffectChain::ShowAddPicker>(Ref<EffectChain>(this)));
        }
        // Both channels start at gain 1 whatever the knobs show; the first knob change computes
        // them anew.
        StoreField(leftGain, 1.0f);
        StoreField(rightGain, 1.0f);
        // Both knobs share one handler, since each gain depends on power and balance together.
        for (const Ref<RotaryKnob>& knob : {powerKnob, balanceKnob})
            if (Exists(knob))
                EventDelegate::Add(knob->onChange,
                                   EventDelegate::MakeHandler<&EffectChain::ApplyOutputKnobs>(Ref<EffectChain>(this)));
        // Set after the rows and gains are in place, because from here on OnAudioFilterRead
        // processes its buffers.
        StoreField(ready, true);
        // A chain made as a plain object, for offline rendering, has no
        // object to schedule on and no screen to scroll.
        if (Object::IsAlive(this))
            Invoke(Scripting::NewString(kStartOperation), kStartDelaySeconds);
    }

    // Layout cannot move the bar itself, it only leaves a request. The view is reset first and the
    // bar set after it, and the request is dropped even when there is no scroll view.
    void EffectChain::Update()
    {
        if (scrollPending)
        {
            Ref<UIScrollView> scroll = Exists(rowContainer) ? rowContainer->GetComponent<UIScrollView>() : nullptr;
            if (Exists(scroll))
            {
                scroll->ResetPosition();
                if (Exists(scroll->verticalScrollBar))
                    scroll->verticalScrollBar->set_value(pendingScroll);
            }
            scrollPending = false;
        }
        UpdateMeterBars();
    }

    // When the source is not playing, both stored meters are set to 0 and the bars sink to it
    // through the smoothing instead of dropping at once.
    void EffectChain::UpdateMeterBars()
    {
        Ref<OrvanEngine::AudioSource> source = GetComponent<OrvanEngine::AudioSource>();
        float current = 0.0f;
        if (Exists(source) && source->get_isPlaying())
        {
            current = LoadField(leftMeter);
        }
        else
        {
            StoreField(leftMeter, 0.0f);
            StoreField(rightMeter, 0.0f);
        }
        const float k = meterSmoothing;
        // Exponential smoothing: with k = 0.5 and a steady input of 1, the bar goes 0.5, 0.75,
        // 0.875. The step is taken once per Update, so its speed follows the frame rate.
        leftShown = k * leftShown + (1.0f - k) * current;
        if (Exists(leftMeterBar))
            leftMeterBar->set_value(leftShown);
        rightShown = k * rightShown + (1.0f - k) * LoadField(rightMeter);
        if (Exists(rightMeterBar))
            rightMeterBar->set_value(rightShown);
    }

    void EffectChain::ApplyOutputKnobs()
    {
        SetOutput(powerKnob->GetValue(), balanceKnob->GetValue());
    }

    // ---- Processing ----

    namespace
    {
        // A value that is not finite is written as 0; true when one was.
        bool ZeroNonFinite(float& left, float& right)
        {
            // Each channel is judged alone: a pair of NaN and 0.3 becomes 0 and 0.3, and the
            // result is true.
            const bool badLeft = !std::isfinite(left);
            const bool badRight = !std::isfinite(right);
            if (badLeft)
                left = 0.0f;
            if (badRight)
                right = 0.0f;
            return badLeft || badRight;
        }
    }

    // A single frame takes the block path with a count of 1, so both entry points share the same
    // handling of bad values.
    void EffectChain::ProcessFrame(float& left, float& right)
    {
        float pair[2] = {left, right};
        ProcessFrames(pair, 1);
        left = pair[0];
        right = pair[1];
    }

    // count may be at most AudioEffect::kBlockFrames, the size of the buffers an effect such as
    // DelayEffect keeps on its stack. pairs holds 2 * count interleaved values and is changed in
    // place.
    void EffectChain::ProcessFrames(float* pairs, std::int32_t count)
    {
        // Taken once, so a list published during the call does not change the rows this block runs
        // through.
        const ArrayRef<Ref<EffectRow>> list = AcquireField(rows);
        if (list.IsNull())
            return;
        // One NaN kept in a filter state or a delay line would silence every
        // later frame: the input is made finite, so a non-finite value after
        // an effect is that effect's own, and it starts over from silence
        // (each effect's ProcessBlock sees to that frame by frame).
        for (std::int32_t i = 0; i < count; ++i)
            ZeroNonFinite(pairs[2 * i], pairs[2 * i + 1]);
        const std::int32_t rowCount = list.Length();
        Ref<EffectRow>* row = list.Data();
        for (std::int32_t i = 0; i < rowCount; ++i)
        {
            EffectRow* holder = row[i].Get();
            if (holder == nullptr)
                continue;
            AudioEffect* effect = AcquireField(holder->effect).Get();
            if (effect == nullptr)
                continue;
            // Each effect gets the output of the row before it, so the order of the rows shapes
            // the sound.
            effect->ProcessBlock(pairs, count);
        }
    }

    // Works in place on interleaved samples and gives back the sums of squares after the gains.
    // The gains are read once, so they hold for the whole buffer.
    void EffectChain::ProcessSamples(float* data, std::int32_t length, std::int32_t channels, float* leftSum,
                                     float* rightSum)
    {
        const float gainLeft = LoadField(leftGain);
        const float gainRight = LoadField(rightGain);
        float sumLeft = 0.0f;
        float sumRight = 0.0f;
        // Frames of channels samples; with more than one, i + 1 < length: a
        // tail shorter than a pair is left alone.
        const std::int32_t frames =
            channels == 1 ? length : (channels > 1 && length >= 2 ? (length - 2) / channels + 1 : 0);
        constexpr std::int32_t kBlock = AudioEffect::kBlockFrames;
        float pairs[2 * kBlock];
        for (std::int32_t first = 0; first < frames; first += kBlock)
        {
            const std::int32_t count = frames - first < kBlock ? frames - first : kBlock;
            if (channels == 1)
            {
                float* mono = data + first;
                // Effects work on pairs, so a mono sample feeds both sides and the two results are
                // averaged afterwards.
                for (std::int32_t i = 0; i < count; ++i)
                    pairs[2 * i] = pairs[2 * i + 1] = mono[i];
                ProcessFrames(pairs, count);
                for (std::int32_t i = 0; i < count; ++i)
                {
                    float left = pairs[2 * i] * gainLeft;
                    float right = pairs[2 * i + 1] * gainRight;
                    // The output gains can carry a finite value past the
                    // float range; the device never receives what is not finite.
                    ZeroNonFinite(left, right);
                    mono[i] = (left + right) * 0.5f;
                    // A second check is needed because the sum of two finite values can itself
                    // overflow before it is halved.
                    if (!std::isfinite(mono[i]))
                        mono[i] = 0.0f;
                    sumLeft += left * left;
                    sumRight += right * right;
                }
                continue;
            }
            float* frame = data + std::ptrdiff_t(first) * channels;
            // Stereo runs in place; wider frames lend their first two.
            float* run = channels == 2 ? frame : pairs;
            if (channels != 2)
                for (std::int32_t i = 0; i < count; ++i)
                {
                    pairs[2 * i] = frame[std::ptrdiff_t(i) * channels];
                    pairs[2 * i + 1] = frame[std::ptrdiff_t(i) * channels + 1];
                }
            ProcessFrames(run, count);
            for (std::int32_t i = 0; i < count; ++i)
            {
                // For stereo, out and run are the same memory, and each value is read before it is
                // overwritten. In wider frames the channels past the second keep their input.
                float* out = frame + std::ptrdiff_t(i) * channels;
                out[0] = run[2 * i] * gainLeft;
                out[1] = run[2 * i + 1] * gainRight;
                ZeroNonFinite(out[0], out[1]);
                sumLeft += out[0] * out[0];
                sumRight += out[1] * out[1];
            }
        }
        // Either pointer may be null, as in ProcessBuffer, which has no use for the sums.
        if (leftSum != nullptr)
            *leftSum = sumLeft;
        if (rightSum != nullptr)
            *rightSum = sumRight;
    }

    namespace
    {
        // 5 log10(sqrt(2 sum / n) + 1), each step in float as the managed
        // library rounds it; an empty buffer reads 0.
        float MeterValue(float sum, std::int32_t length)
        {
            if (length <= 0)
                return 0.0f;
            // Finite samples can still square past the float range: the
            // meter then reads its top, never infinity.
            float meanSquare = 2.0f * sum / static_cast<float>(length);
            if (!std::isfinite(meanSquare))
                meanSquare = std::numeric_limits<float>::max();
            const float root = static_cast<float>(std::sqrt(static_cast<double>(meanSquare)));
            return 5.0f * static_cast<float>(std::log10(static_cast<double>(root + 1.0f)));
        }
    }

    // The meters are cleared first, so they read 0 while the chain is not ready. In that case the
    // buffer also passes through unchanged.
    void EffectChain::OnAudioFilterRead(ArrayRef<float> data, std::int32_t channels)
    {
        StoreField(leftMeter, 0.0f);
        StoreField(rightMeter, 0.0f);
        if (!IsReady() || data.IsNull())
            return;
        FlushToZeroScope flush;
        const std::int32_t length = data.Length();
        float sumLeft = 0.0f;
        float sumRight = 0.0f;
        ProcessSamples(data.Data(), length, channels, &sumLeft, &sumRight);
        StoreField(leftMeter, MeterValue(sumLeft, length));
        StoreField(rightMeter, MeterValue(sumRight, length));
    }

    void EffectChain::ProcessBuffer(ArrayRef<float> data)
    {
        ProcessBuffer(data, 2);
    }

    // The offline path checks neither the ready flag nor the list for readiness and leaves the
    // meters alone. Declared first, the flush scope lasts until processing is done.
    void EffectChain::ProcessBuffer(ArrayRef<float> data, std::int32_t channels)
    {
        FlushToZeroScope flush;
        ProcessSamples(data.Data(), data.Length(), channels, nullptr, nullptr);
    }

    // Renders through the same rows as live playback, after stopping the source. The source's clip
    // stays as it is and the result is a new clip of equal length, so an echo still ringing at the
    // last frame is cut there.
    Ref<OrvanEngine::AudioClip> EffectChain::RenderClip()
    {
        Ref<OrvanEngine::AudioSource> source = GetComponent<OrvanEngine::AudioSource>();
        if (source->get_isPlaying())
            source->Stop();
        Ref<OrvanEngine::AudioClip> clip = source->get_clip();
        const std::int32_t frames = clip->get_samples();
        const std::int32_t channels = clip->get_channels();
        Ref<OrvanEngine::AudioClip> rendered =
            OrvanEngine::AudioClip::Create(clip->get_name(), frames, channels, clip->get_frequency(), false);
        ArrayRef<float> data = ArrayRef<float>::New(static_cast<std::intptr_t>(channels) * frames);
        clip->GetData(data, 0);
        ProcessBuffer(data, channels);
        rendered->SetData(data, 0);
        return rendered;
    }

    void EffectChain::SetOutput(float power, float balance)
    {
        // Defaults: power 0.5 (gain 1), balance 0.5 (centred).
        const float p = AcceptControl(power, "EffectChain.SetOutput power") ? Clamp01(power) : 0.5f;
        const float g = PowerCurve(20.0f, p, 3.472136f);
        float gainLeft = g;
        float gainRight = g;
        // Maps balance 0..1 to -1..1. Balance 0.75 gives b = 0.5, which halves the left gain and
        // leaves the right at g; 0.25 does the reverse. The favoured side is not raised above g.
        const float b = 2.0f * (AcceptControl(balance, "EffectChain.SetOutput balance") ? Clamp01(balance) : 0.5f) - 1.0f;
        if (b > 0.0f)
            gainLeft = (1.0f - b) * g;
        else
            gainRight = (1.0f + b) * g;
        StoreField(leftGain, gainLeft);
        StoreField(rightGain, gainRight);
    }

    // ---- Rows ----

    void EffectChain::Publish(ArrayRef<Ref<EffectRow>> list)
    {
        // The array must be filled before it comes here and not written afterwards, since the
        // mixer thread may be reading it from this moment.
        PublishField(rows, list);
    }

    // Rows can still be null before Start, which counts as an empty chain.
    std::int32_t EffectChain::GetSlotCount() const
    {
        return rows.IsNull() ? 0 : rows.Length();
    }

    // Has no range test of its own: callers pass 0 to GetSlotCount() - 1.
    Ref<EffectRow> EffectChain::GetSlot(std::int32_t index) const
    {
        return rows[index];
    }

    // Returns null when kind has no living prefab or when the clone carries no row; the list is
    // unchanged in both cases.
    Ref<EffectRow> EffectChain::AddSlot(std::int32_t kind)
    {
        if (rowPrefabs.IsNull() || kind < 0 || kind >= kKindCount || kind >= rowPrefabs.Length() ||
            !Object::IsAlive(rowPrefabs[kind].Get()))
            return nullptr;
        StoreField(ready, false);
        Ref<OrvanEngine::GameObject> clone = LoomTools::AddChild(rowContainer, rowPrefabs[kind]);
        Ref<EffectRow> row = Exists(clone) ? clone->GetComponent<EffectRow>() : nullptr;
        if (!Object::IsAlive(row.Get()))
        {
            StoreField(ready, true);
            return nullptr;
        }
        const std::int32_t count = GetSlotCount();
        // The published array is copied instead of extended: with 2 rows, a new array of 3 takes
        // both and the new row goes to index 2.
        ArrayRef<Ref<EffectRow>> list = ArrayRef<Ref<EffectRow>>::New(count + 1);
        for (std::int32_t i = 0; i < count; ++i)
            list[i] = rows[i];
        list[count] = row;
        // The new row may have no effect yet, as its Start has not necessarily run; the mixer
        // skips it until then.
        Publish(list);
        StoreField(ready, true);
        row->SetChain(this);
        if (count == 0)
            row->AnchorBelow(Exists(content) ? content->get_transform() : nullptr, true);
        else
            row->AnchorBelow(list[count - 1]->get_transform(), false);
        // Comes after the row is in the list, because Layout adds up the heights of all listed
        // rows and hangs the footer under the last one.
        Layout(kAddedScroll);
        return row;
    }

    void EffectChain::RemoveSlot(Ref<EffectRow> row)
    {
        const std::int32_t count = GetSlotCount();
        std::int32_t index = -1;
        for (std::int32_t i = 0; i < count && index < 0; ++i)
            if (rows[i] == row)
                index = i;
        // A row that is not in the list leaves everything untouched, which makes repeated removals
        // harmless.
        if (index < 0)
            return;
        StoreField(ready, false);
        ArrayRef<Ref<EffectRow>> list = ArrayRef<Ref<EffectRow>>::New(count - 1);
        for (std::int32_t i = 0, j = 0; i < count; ++i)
            if (i != index)
                list[j++] = rows[i];
        Publish(list);
        // Taking B out of A, B, C leaves C at index 1, and it is hung below A at index 0. Removing
        // the last row moves only the footer, which Layout does.
        if (index < count - 1)
        {
            if (index == 0)
                list[0]->AnchorBelow(Exists(content) ? content->get_transform() : nullptr, true);
            else
                list[index]->AnchorBelow(list[index - 1]->get_transform(), false);
        }
        Layout(CurrentScroll());
        StoreField(ready, true);
        // Destroyed last, when the published list and the anchors no longer refer to it.
        if (Object::IsAlive(row.Get()))
            Object::Destroy(row->get_gameObject());
    }

    void EffectChain::ClearSlots()
    {
        // Keeps the rows reachable after the empty list replaces them, so their objects can still
        // be destroyed.
        const ArrayRef<Ref<EffectRow>> old = rows;
        // The mixer thread stops seeing the rows before they go.
        Publish(ArrayRef<Ref<EffectRow>>::New(0));
        const std::int32_t count = old.IsNull() ? 0 : old.Length();
        for (std::int32_t i = 0; i < count; ++i)
            if (Object::IsAlive(old[i].Get()))
                Object::Destroy(old[i]->get_gameObject());
        Layout(0.0f);
    }

    void EffectChain::Layout(float scroll)
    {
        const std::int32_t count = GetSlotCount();
        std::int32_t footerHeight = 0;
        Ref<UIWidget> below = Exists(footer) ? footer->GetComponent<UIWidget>() : nullptr;
        if (Exists(below))
        {
            footerHeight = below->get_height();
            Ref<OrvanEngine::Transform> target =
                count > 0 ? rows[count - 1]->get_transform() : (Exists(content) ? content->get_transform() : nullptr);
            const float relative = count == 0 ? 1.0f : 0.0f;
            // Top and bottom are both measured from the same edge, kFooterGap and footerHeight +
            // kFooterGap below it, so the footer keeps its height. The edge is the last row's
            // bottom, or the content's top when there are no rows.
            below->topAnchor->Set(target, relative, static_cast<float>(-kFooterGap));
            below->bottomAnchor->Set(target, relative, static_cast<float>(-footerHeight - kFooterGap));
            below->ResetAnchors();
        }
        std::int32_t sum = 0;
        for (std::int32_t i = 0; i < count; ++i)
            sum += rows[i]->GetHeight();
        // Rows of 100 and 150 with a footer of 40 need 290 plus kFooterGap. Shorter content is
        // stretched to minContentHeight.
        const std::int32_t needed = sum + footerHeight + kFooterGap;
        if (Exists(content))
            content->set_height(needed > minContentHeight ? needed : minContentHeight);
        pendingScroll = scroll;
        scrollPending = true;
    }

    // Lets RemoveSlot hand the present position back to Layout, so the list stays where the user
    // had it; without a bar it is 0.
    float EffectChain::CurrentScroll()
    {
        Ref<UIScrollView> scroll = Exists(rowContainer) ? rowContainer->GetComponent<UIScrollView>() : nullptr;
        if (!Exists(scroll) || !Exists(scroll->verticalScrollBar))
            return 0.0f;
        return scroll->verticalScrollBar->get_value();
    }

    void EffectChain::ShowAddPicker()
    {
        Ref<OrvanEngine::GameObject> opened = LoomTools::AddChild(pickerParent, pickerPrefab);
        const Ref<UIChoiceWindow> picker = opened->GetComponent<UIChoiceWindow>();
        const Ref<EffectChain> self(this);
        // The window's choice is the kind: its buttons are in kind order.
        EventDelegate::Add(picker->onChoose, Scripting::NewClosureDelegate<EventDelegate::Handler>(
                                                 [self, picker] { self->AddSlot(picker->chosenIndex); }));
        // Logged when the picker opens, whether or not a row is added afterwards.
        Corvalin::EventManager::LogEvent(Scripting::NewString(kAddEffectEvent));
    }

    // Looks for the bar by name under the container's parent and does nothing if a link is absent.
    // A request left by Layout is still applied by the next Update and then decides the position.
    void EffectChain::ScrollToTop()
    {
        if (!Exists(rowContainer))
            return;
        Ref<OrvanEngine::Transform> above = rowContainer->get_transform()->get_parent();
        Ref<OrvanEngine::Transform> found = Exists(above) ? above->Find(Scripting::NewString(kScrollBarName)) : nullptr;
        Ref<UIProgressBar> bar = Exists(found) ? found->GetComponent<UIProgressBar>() : nullptr;
        if (Exists(bar))
            bar->set_value(0.0f);
    }

    void EffectChain::SetBypass(bool on)
    {
        if (ignoreNextBypass)
        {
            ignoreNextBypass = false;
            return;
        }
        // Bypass works through the ready flag: the live callback then leaves its buffer as it
        // came, and the rows keep their effects and settings.
        StoreField(ready, !on);
        OrvanEngine::Debug::Log(on ? "EffectChain bypass True" : "EffectChain bypass False");
    }

    // A callback that has already passed its ready check still finishes its buffer.
    void EffectChain::StopProcessing()
    {
        StoreField(ready, false);
    }

    bool EffectChain::IsReady() const { return LoadField(ready); }
    // These are the linear factors applied to the samples, not the knob positions.
    float EffectChain::GetLeftGain() const { return LoadField(leftGain); }
    float EffectChain::GetRightGain() const { return LoadField(rightGain); }
    // The value of the latest buffer without the smoothing the bars get.
    float EffectChain::GetLeftMeter() const { return LoadField(leftMeter); }
    float EffectChain::GetRightMeter() const { return LoadField(rightMeter); }
}
