/*
 * Types out a label's text from a copy taken when a run starts. Enabling or Restart marks a run as
 * pending, and the next Update reads the label, then advances an index through the copy as the
 * clock passes each due time. Without fading the label gets the revealed prefix directly; with
 * fading, new characters enter a list of runs and the label text is rebuilt from that list on each
 * Update until it is empty. The finished events run when nothing is left to type or fade, or early
 * through Finish.
 */
#include "App/UIToolkit/Interaction/TypewriterEffect.h"

#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Interaction/UnscaledClock.h"
#include "App/UIToolkit/Text/LoomText.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"

#include <algorithm>
#include <string>
#include <string_view>

using Scripting::Ref;
using Scripting::StringRef;

namespace
{
    bool Exists(const Ref<OrvanEngine::Object>& object) { return OrvanEngine::Object::op_Implicit(object); }

    // The view does not own its characters, so the string must outlive it. A null string gives an
    // empty view.
    std::u16string_view View(const StringRef& s)
    {
        return s == nullptr ? std::u16string_view() : std::u16string_view(s->GetChars(), std::size_t(s->GetLength()));
    }

    // Widens each char to one UTF-16 unit, which is right for ASCII input and would garble
    // multi-byte text.
    std::u16string Units(const char* ascii) { return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii)); }

    bool EndsSentence(char16_t c) { return c == u'.' || c == u'!' || c == u'?'; }
}

void TypewriterEffect::Construct()
{
    charactersPerSecond = 20;
    finishedEvents = Scripting::NewList<Ref<EventDelegate>>();
    fullText = Scripting::NewString("");
    restartPending = true;
    fades = FastList<FadingRun>::New();
}

bool TypewriterEffect::HasLabel() { return Exists(GetComponent<UILabel>()); }

void TypewriterEffect::OnEnable()
{
    restartPending = true;
    active = HasLabel();
}

// `current` is set just for the length of the handlers. The local object's destructor clears it on
// the way out, even if a handler throws.
void TypewriterEffect::RunFinishedEvents()
{
    current = this;
    struct Clear
    {
        ~Clear() { current = nullptr; }
    } clear;
    EventDelegate::Execute(finishedEvents);
}

// `length` must lie between 0 and the length of fullText, or substr throws. With reserveFullSize,
// "abc" at length 1 becomes "a[00]bc": the hidden rest still takes up room in the layout.
StringRef TypewriterEffect::Shown(std::int32_t length)
{
    const std::u16string_view all = View(fullText);
    std::u16string text(all.substr(0, std::size_t(length)));
    if (reserveFullSize)
    {
        text += Units(kTransparentCode);
        text += all.substr(std::size_t(length));
    }
    return Scripting::NewString(std::u16string_view(text));
}

void TypewriterEffect::Refresh()
{
    if (Exists(scrollView))
        scrollView->RecalculateScrollbars();
}

void TypewriterEffect::Finish()
{
    if (!active)
        return;
    // Cleared before the events run, so a handler that calls Finish again returns at once instead
    // of running them a second time.
    active = false;
    // While a restart is pending the label has not been read yet, so fullText is empty or belongs
    // to an earlier run and must not be written to the label.
    if (!restartPending)
    {
        revealedLength = fullText->GetLength();
        fades->Clear();
        if (Exists(label))
            label->set_text(fullText);
    }
    if (reserveFullSize)
        Refresh();
    RunFinishedEvents();
}

void TypewriterEffect::Restart()
{
    // Ends a run in progress first, which runs its finished events and puts the whole text back.
    // Without that, the Update below would read a half-typed label as the new full text.
    Finish();
    restartPending = true;
    active = HasLabel();
    revealedLength = 0;
    // Zero means that no character is scheduled yet, so the first one is due at once.
    nextCharTime = 0.0f;
    Update();
}

void TypewriterEffect::Update()
{
    if (!active)
        return;
    if (restartPending)
    {
        revealedLength = 0;
        restartPending = false;
        label = GetComponent<UILabel>();
        // Looked up again because the label may have gone since OnEnable tested for it.
        if (!Exists(label))
        {
            active = false;
            return;
        }
        fullText = label->get_processedText();
        if (fullText == nullptr)
            fullText = Scripting::NewString("");
        fades->Clear();
        if (reserveFullSize)
            Refresh();
    }

    const std::int32_t length = fullText->GetLength();
    // A loop, so that a slow frame reveals as many characters as have fallen due.
    while (revealedLength < length && nextCharTime <= UnscaledClock::get_time())
    {
        const std::int32_t start = revealedLength;
        // Keeps the division below away from zero; the clamped rate is stored back in the field.
        charactersPerSecond = std::max(1, charactersPerSecond);
        // Codes are skipped whole, so none ever shows half-typed.
        while (revealedLength < length && LoomText::ParseCode(fullText, revealedLength))
        {
        }
        // The text ended in a code, so there is no further character to reveal or schedule.
        if (revealedLength == length)
            break;
        ++revealedLength;

        float delay = 1.0f / float(charactersPerSecond);
        // A sentence mark earns its pause only before a space, a control character or the end of
        // the text: the dot in "3.5" adds none, and in "Wait..." just the last dot does.
        const char16_t c = start < length ? fullText->GetChars()[start] : u'\n';
        if (c == u'\n')
            delay += lineBreakDelay;
        else if ((start + 1 == length || fullText->GetChars()[start + 1] <= u' ') && EndsSentence(c))
            delay += punctuationDelay;
        // Adds to the scheduled time and not to the current one, so late frames do not slow the
        // typing. At 20 characters a second each step is 0.05 s, and a frame of 0.1 s catches up
        // with about two characters.
        nextCharTime = (nextCharTime == 0.0f ? UnscaledClock::get_time() : nextCharTime) + delay;

        if (fadeDuration != 0.0f)
        {
            // The run starts before any codes just skipped, so they stay in the text together with
            // the character they precede.
            const std::u16string_view run = View(fullText).substr(std::size_t(start), std::size_t(revealedLength - start));
            fades->Add(FadingRun{start, Scripting::NewString(run), 0.0f});
        }
        else
        {
            label->set_text(Shown(revealedLength));
            if (!reserveFullSize)
                Refresh();
        }
    }

    if (fades->size != 0)
    {
        for (std::int32_t i = 0; i < fades->size;)
        {
            FadingRun run = fades->buffer[i];
            run.alpha += UnscaledClock::get_deltaTime() / fadeDuration;
            if (run.alpha < 1.0f)
            {
                // `run` is a copy, so the new alpha has to be stored back. With a fadeDuration of
                // 0.5 and a frame of 0.1 s it grows by 0.2.
                fades->buffer[i] = run;
                ++i;
            }
            else
            {
                // The next run slides into slot i, so the index stays where it is.
                fades->RemoveAt(i);
            }
        }
        if (fades->size == 0)
        {
            // The last fade is over, so the label gets its text without the alpha codes. Returning
            // here leaves the finished events to a later Update.
            label->set_text(Shown(revealedLength));
            return;
        }
        const std::u16string_view all = View(fullText);
        // Runs are added in text order and gain alpha equally, so the oldest leave first.
        // Everything before the first remaining run is therefore fully shown, and the runs follow
        // it without gaps.
        std::u16string text(all.substr(0, std::size_t(fades->buffer[0].index)));
        for (std::int32_t i = 0; i < fades->size; ++i)
        {
            text += u'[';
            text += View(LoomText::EncodeAlpha(fades->buffer[i].alpha));
            text += u']';
            text += View(fades->buffer[i].text);
        }
        if (reserveFullSize)
        {
            text += Units(kTransparentCode);
            text += all.substr(std::size_t(revealedLength));
        }
        label->set_text(Scripting::NewString(std::u16string_view(text)));
    }
    else if (revealedLength == length)
    {
        // An empty text gets here on its first Update, so its events run without any typing.
        RunFinishedEvents();
        active = false;
    }
}

void RegisterTypewriterClasses(ScriptingImagePtr image)
{
    using T = TypewriterEffect;
    // Marks the fields that hold the progress of a run, so that it is not serialized with the
    // settings.
    constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;
    Scripting::ClassBuilder<T> builder(image, "", "TypewriterEffect", OrvanEngine::MonoBehaviour::s_ScriptingClass);
    builder.ClassAttribute<OrvanEngine::ComponentMenuAttribute>(Scripting::NewString(T::kMenu));
    builder.Method<&T::Construct>(".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
    ORVAN_SCRIPTING_FIELD(builder, charactersPerSecond);
    ORVAN_SCRIPTING_FIELD(builder, fadeDuration);
    ORVAN_SCRIPTING_FIELD(builder, punctuationDelay);
    ORVAN_SCRIPTING_FIELD(builder, lineBreakDelay);
    ORVAN_SCRIPTING_FIELD(builder, scrollView);
    ORVAN_SCRIPTING_FIELD(builder, reserveFullSize);
    ORVAN_SCRIPTING_FIELD(builder, finishedEvents);
    builder.Field("label", &T::label, kRunTime);
    builder.Field("fullText", &T::fullText, kRunTime);
    builder.Field("revealedLength", &T::revealedLength, kRunTime);
    builder.Field("nextCharTime", &T::nextCharTime, kRunTime);
    builder.Field("restartPending", &T::restartPending, kRunTime);
    builder.Field("active", &T::active, kRunTime);
    builder.Field("fades", &T::fades, kRunTime);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, current);
    ORVAN_SCRIPTING_METHOD(builder, get_isActive);
    ORVAN_SCRIPTING_METHOD(builder, Finish);
    ORVAN_SCRIPTING_METHOD(builder, Restart);
    ORVAN_SCRIPTING_METHOD(builder, OnEnable);
    ORVAN_SCRIPTING_METHOD(builder, Update);
    builder.Property("isActive", "get_isActive");
    const ScriptingClassPtr klass = builder.Register();

    // Registered second because it needs the class above as its declaring type.
    Scripting::ClassBuilder<T::FadingRun> run(image, "", "FadingRun", nullptr, Scripting::ClassKind::ValueType);
    run.DeclaringType(klass);
    ORVAN_SCRIPTING_FIELD(run, index);
    ORVAN_SCRIPTING_FIELD(run, text);
    ORVAN_SCRIPTING_FIELD(run, alpha);
    run.Register();
}
