#pragma once
// Reveals the text of the UILabel beside it character by character at a set
// rate on the unscaled clock, pausing after line breaks and sentence ends,
// skipping the label's in-text codes whole, optionally fading each new run
// in and keeping the label at the size of the whole text. When all is shown
// its finished events run under TypewriterEffect::current. Without a UILabel
// on its object it stays inactive and touches nothing. Main thread only.

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "App/UIToolkit/Widgets/FastList.h"
#include "Platform/ManagedRuntime/ManagedString.h"

#include <cstdint>

class UILabel;
class UIScrollView;

class TypewriterEffect : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(TypewriterEffect)
public:
    // A run of characters still fading in; copied by value.
    struct FadingRun
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        std::int32_t index;
        Scripting::StringRef text;
        float alpha;

        bool operator==(const FadingRun& other) const
        {
            return index == other.index && alpha == other.alpha && text.Get() == other.text.Get();
        }
    };

    static constexpr char kMenu[] = "Loom/Interaction/Typewriter Effect";
    // An alpha code of 0: what follows it is drawn fully transparent.
    static constexpr char kTransparentCode[] = "[00]";

    void Construct();

    bool get_isActive() { return active; }
    void Finish();
    void Restart();

    void OnEnable();
    void Update();

    static void ResetStatics() { current = nullptr; }

    // Stored.
    std::int32_t charactersPerSecond;
    float fadeDuration;
    float punctuationDelay;
    float lineBreakDelay;
    Scripting::Ref<UIScrollView> scrollView;
    bool reserveFullSize;
    EventDelegate::ListRef finishedEvents;
    // Run-time.
    Scripting::Ref<UILabel> label;
    Scripting::StringRef fullText;
    std::int32_t revealedLength;
    float nextCharTime;
    bool restartPending;
    bool active;
    Scripting::Ref<FastList<FadingRun>> fades;

    inline static Scripting::Ref<TypewriterEffect> current;

private:
    bool HasLabel();
    void RunFinishedEvents();
    // The first length characters, then with reserveFullSize the rest made
    // transparent.
    Scripting::StringRef Shown(std::int32_t length);
    void Refresh();
};

void RegisterTypewriterClasses(ScriptingImagePtr image);
