/*
 * Keeps one selected string in mSelectedItem and offers it as value, with selection as a second
 * name that goes through the same getter and setter. The public methods fall into calls for other
 * code, messages sent to the component and handlers for the item labels. Disabling the component
 * and clicking an item both end in Close, so taking down an open list has one entry point. The
 * fields mix saved settings with state that matters at run time, and the section comments between
 * them tell which is which.
 */
#pragma once
// The toolkit's drop-down list: item texts with optional user data and the
// selected item. Opening builds a temporary child beside the list (a
// background, a highlight and one label per item), placed above or below
// the list inside its panel; an item is picked by pointer or keys, the
// change events run under UIPopupList::current, and closing fades the child
// away. A list without atlas, font or items does not open. Main thread only.

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "App/UIToolkit/Text/LoomText.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Math/CharacterInfo.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

// Forward declarations are enough because these types appear below just as the target of a Ref. A
// source file that calls their members has to include the real headers.
class UIAtlas;
class UIFont;
class UILabel;
class UIPanel;
class UISprite;
class UIWidget;
namespace OrvanEngine
{
    class Font;
}

class UIPopupList : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIPopupList)
public:
    using StringRef = Scripting::StringRef;
    using GameObjectRef = Scripting::Ref<OrvanEngine::GameObject>;
    using ItemList = System::Collections::Generic::List<StringRef>;
    using DataList = System::Collections::Generic::List<Scripting::Ref<System::Object>>;
    using LabelList = System::Collections::Generic::List<Scripting::Ref<UILabel>>;

    // The numbers are written out because the position field is stored: renumbering or reordering
    // them would give saved lists a different placement.
    enum class Position : std::int32_t
    {
        Auto = 0,
        Above = 1,
        Below = 2,
    };
    // Stored through openOn, so these values must stay fixed for the same reason as those of
    // Position.
    enum class OpenOn : std::int32_t
    {
        ClickOrTap = 0,
        RightClick = 1,
        DoubleClick = 2,
        Manual = 3,
    };
    // Carries a single string argument and returns nothing, so a handler of this type is not told
    // which list called it.
    class LegacyEvent final : public Scripting::Delegate<void(StringRef)>
    {
        ORVAN_SCRIPTING_CLASS(LegacyEvent)
    };

    static constexpr float kAnimationSeconds = 0.15f;
    static constexpr float kHighlightSeconds = 0.1f;
    static constexpr char kChildName[] = "Drop-down List";
    static constexpr char kDefaultFunctionName[] = "OnSelectionChange";
    // This text and the next must stay equal to the names of the public coroutine methods, since
    // starting and stopping go by name. Renaming a method without its string still compiles.
    static constexpr char kFollowRoutine[] = "FollowHighlight";
    static constexpr char kCloseRoutine[] = "CloseWhenDeselected";
    static constexpr char kUseValue[] = "Use 'value' instead";
    static constexpr char kUseOnChange[] =
        "Use EventDelegate.Add(popup.onChange, YourCallback) instead, and UIPopupList.current.value to determine "
        "the state";
    static constexpr std::int32_t kRightMouseButton = -2;

    void Construct();

    StringRef get_value() { return mSelectedItem; }
    void set_value(StringRef value);
    StringRef get_selection() { return get_value(); }
    void set_selection(StringRef value) { set_value(value); }
    Scripting::Ref<System::Object> get_data();
    Scripting::Ref<LegacyEvent> get_onSelectionChange() { return mLegacyEvent; }
    // Replaces the whole delegate. A caller that wants to keep the handlers already there must
    // combine them with its own before assigning.
    void set_onSelectionChange(Scripting::Ref<LegacyEvent> value) { mLegacyEvent = value; }
    // Typed as the general Object so that one property is wide enough for either bitmapFont or
    // trueTypeFont.
    Scripting::Ref<OrvanEngine::Object> get_ambigFont();
    void set_ambigFont(Scripting::Ref<OrvanEngine::Object> value);
    bool get_isOpen();
    bool get_isValid();
    std::int32_t get_activeFontSize();
    float get_activeFontScale();
    bool get_handleEvents();
    void set_handleEvents(bool value);

    void Clear();
    // Uses the two-argument form with null data, so items with and without data are added along
    // the same path.
    void AddItem(StringRef text) { AddItem(text, nullptr); }
    void AddItem(StringRef text, Scripting::Ref<System::Object> data);
    void Show();
    void Close();
    void TriggerCallbacks();

    // Messages.
    void OnClick();
    void OnDoubleClick();
    void OnSelect(bool isSelected);
    void OnKey(OrvanEngine::KeyCode key);
    void OnLocalize();
    void OnEnable();
    void OnValidate();
    void Start();
    void OnDisable() { Close(); }

    // Item handlers, on each item label's listener.
    void OnItemHover(GameObjectRef go, bool isOver);
    void OnItemPress(GameObjectRef go, bool isPressed);
    // The clicked object is ignored and nothing is selected here; the click just ends the list.
    void OnItemClick(GameObjectRef) { Close(); }

    // The two coroutines, started and stopped by name.
    Scripting::Ref<System::Object> FollowHighlight();
    Scripting::Ref<System::Object> CloseWhenDeselected();

    // The static outlives any one list, so it is cleared here rather than left pointing at a list
    // from earlier use.
    static void ResetStatics() { current = nullptr; }

    // Stored.
    Scripting::Ref<UIAtlas> atlas;
    Scripting::Ref<UIFont> bitmapFont;
    Scripting::Ref<OrvanEngine::Font> trueTypeFont;
    std::int32_t fontSize;
    OrvanEngine::FontStyle fontStyle;
    StringRef backgroundSprite;
    StringRef highlightSprite;
    Position position;
    LoomText::Alignment alignment;
    Scripting::Ref<ItemList> items;
    Scripting::Ref<DataList> itemData;
    OrvanEngine::Vector2 margin;
    OrvanEngine::Color textColor;
    OrvanEngine::Color backgroundColor;
    OrvanEngine::Color highlightColor;
    bool isAnimated;
    bool isLocalized;
    OpenOn openOn;
    EventDelegate::ListRef onChange;
    StringRef mSelectedItem;
    // Run-time.
    Scripting::Ref<UIPanel> mPanel;
    GameObjectRef mChild;
    Scripting::Ref<UISprite> mBackground;
    Scripting::Ref<UISprite> mHighlight;
    Scripting::Ref<UILabel> mHighlightedLabel;
    Scripting::Ref<LabelList> mLabelList;
    float mBgBorder;
    // Stored, older forms.
    GameObjectRef eventReceiver;
    StringRef functionName;
    float textScale;
    Scripting::Ref<UIFont> font;
    Scripting::Ref<UILabel> textLabel;
    // Run-time.
    Scripting::Ref<LegacyEvent> mLegacyEvent;
    // Stored.
    bool mUseDynamicFont;
    // Run-time.
    bool mTweening;

    // One slot shared by all lists, not one per instance. Code that reads it outside a change
    // event must expect null.
    inline static Scripting::Ref<UIPopupList> current;

private:
    void Highlight(Scripting::Ref<UILabel> label, bool instant);
    OrvanEngine::Vector3 GetHighlightPosition();
    void Select(Scripting::Ref<UILabel> label, bool instant);
    void AnimateColor(Scripting::Ref<UIWidget> widget);
    void AnimatePosition(Scripting::Ref<UIWidget> widget, bool placeAbove, float bottom);
    void AnimateScale(Scripting::Ref<UIWidget> widget, bool placeAbove);
    void Animate(Scripting::Ref<UIWidget> widget, bool placeAbove, float bottom);
    Scripting::Enumerator FollowHighlightRoutine();
    Scripting::Enumerator CloseWhenDeselectedRoutine();
};

void RegisterPopupListClasses(ScriptingImagePtr image);
