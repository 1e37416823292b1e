/*
 * Runs a drop-down list: it holds the item texts and the chosen one, builds the open list from
 * widgets on demand, and reports changes. Show creates a sibling object with a background, a
 * highlight and one label per item, lays it out, then animates it; mChild exists just while the
 * list counts as open. Hover moves the highlight, while a press or the arrow keys go through
 * Select, which stores the item and calls TriggerCallbacks. Close forgets the widgets at once,
 * even if they are still fading. Older font, scale and label settings are converted in OnEnable
 * and Start before they are used.
 */
#include "App/UIToolkit/Interaction/UIPopupList.h"

#include "App/UIToolkit/Interaction/EventRelays.h"
#include "App/UIToolkit/Interaction/Localization.h"
#include "App/UIToolkit/Interaction/Players.h"
#include "App/UIToolkit/Interaction/Tweens.h"
#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Interaction/UIKeyNavigation.h"
#include "App/UIToolkit/Text/UIFont.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/LoomMath.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIAtlas.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Physics/Colliders.h"
#include "Scripts/EngineApi/Text/Font.h"

#include <algorithm>
#include <string>

using Scripting::Ref;
using Scripting::StringRef;
using namespace OrvanEngine;

namespace
{
    bool Exists(const Ref<OrvanEngine::Object>& object) { return OrvanEngine::Object::op_Implicit(object); }
    bool IsEmpty(const StringRef& s) { return s == nullptr || s->GetLength() == 0; }
    bool SameText(const StringRef& a, const StringRef& b) { return System::String::Equals(a.Get(), b.Get()); }

    // Finds the first match, so with duplicate texts the later ones can't be told apart by value.
    // Gives -1 when the text is absent.
    std::int32_t IndexOf(const Ref<UIPopupList::ItemList>& items, const StringRef& item)
    {
        for (std::int32_t i = 0; i < items->Count(); ++i)
            if (SameText((*items)[i], item))
                return i;
        return -1;
    }

    template <class T>
    void EaseOut(const Ref<T>& tween)
    {
        // Begin's result is tested here so that callers can pass it straight in.
        if (tween != nullptr)
            tween->method = TweenBase::Method::EaseOut;
    }

    constexpr std::int32_t kEscape = 27;
    constexpr std::int32_t kUpArrow = 273;
    constexpr std::int32_t kDownArrow = 274;
}

// ---- State ----

void UIPopupList::Construct()
{
    fontSize = 16;
    alignment = LoomText::Alignment::Left;
    items = Scripting::NewList<StringRef>();
    itemData = Scripting::NewList<Ref<System::Object>>();
    margin = Vector2(4.0f, 4.0f);
    textColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    backgroundColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    highlightColor = Color(225.0f / 255.0f, 200.0f / 255.0f, 150.0f / 255.0f, 1.0f);
    isAnimated = true;
    onChange = Scripting::NewList<Ref<EventDelegate>>();
    mLabelList = Scripting::NewList<Ref<UILabel>>();
    functionName = Scripting::NewString(kDefaultFunctionName);
}

// Setting the same text again still runs the callbacks, as no comparison is made. Null clears the
// choice silently.
void UIPopupList::set_value(StringRef value)
{
    mSelectedItem = value;
    if (value != nullptr)
        TriggerCallbacks();
}

Ref<System::Object> UIPopupList::get_data()
{
    const std::int32_t index = IndexOf(items, mSelectedItem);
    // itemData can be shorter than items, because it is not serialized while the texts are, so the
    // index is checked against its own count.
    return index >= 0 && index < itemData->Count() ? (*itemData)[index] : nullptr;
}

Ref<OrvanEngine::Object> UIPopupList::get_ambigFont()
{
    if (Exists(trueTypeFont))
        return trueTypeFont;
    if (Exists(bitmapFont))
        return bitmapFont;
    return font;
}

void UIPopupList::set_ambigFont(Ref<OrvanEngine::Object> value)
{
    // At most one of the two fonts is kept: setting one kind clears the other, and the old `font`
    // field is dropped either way. A value of neither kind leaves both as they are.
    if (Ref<Font> engineFont = Scripting::As<Font>(value); engineFont != nullptr)
    {
        trueTypeFont = engineFont;
        bitmapFont = nullptr;
    }
    else if (Ref<UIFont> uiFont = Scripting::As<UIFont>(value); uiFont != nullptr)
    {
        bitmapFont = uiFont;
        trueTypeFont = nullptr;
    }
    font = nullptr;
}

bool UIPopupList::get_isOpen() { return Exists(mChild); }

bool UIPopupList::get_isValid() { return Exists(bitmapFont) || Exists(trueTypeFont); }

// Size and scale belong together, and their product is the line height. A bitmap font with default
// size 20 and fontSize 30 gives size 20 and scale 1.5, so 30 units; a TrueType font gives size 30
// and scale 1.
std::int32_t UIPopupList::get_activeFontSize()
{
    return Exists(trueTypeFont) || !Exists(bitmapFont) ? fontSize : bitmapFont->get_defaultSize();
}

float UIPopupList::get_activeFontScale()
{
    if (Exists(trueTypeFont) || !Exists(bitmapFont))
        return 1.0f;
    return float(fontSize) / float(bitmapFont->get_defaultSize());
}

// The list takes arrow keys itself unless an enabled UIKeyNavigation on the same object wants
// them. Show and Close switch that component off and on through the setter, so the arrows move
// within the list while it is open and between controls otherwise.
bool UIPopupList::get_handleEvents()
{
    const Ref<UIKeyNavigation> keys = GetComponent<UIKeyNavigation>();
    return !Exists(keys) || !keys->get_enabled();
}

void UIPopupList::set_handleEvents(bool value)
{
    const Ref<UIKeyNavigation> keys = GetComponent<UIKeyNavigation>();
    if (Exists(keys))
        keys->set_enabled(!value);
}

void UIPopupList::Clear()
{
    items->Clear();
    itemData->Clear();
}

// Adds to both lists, even for null data, to keep text and data at the same index.
void UIPopupList::AddItem(StringRef text, Ref<System::Object> data)
{
    items->Add(text);
    itemData->Add(data);
}

void UIPopupList::TriggerCallbacks()
{
    // A callback that sets this list's value would otherwise start the callbacks again without
    // end.
    if (current.Get() == this)
        return;
    // Puts the previous `current` back on leaving, also by an exception, so a list changed from
    // another list's callback does not lose the outer one. It must copy `current` before the
    // assignment below.
    struct Restore
    {
        Ref<UIPopupList> value;
        ~Restore() { current = value; }
    } restore{current};
    current = this;
    if (mLegacyEvent != nullptr)
        mLegacyEvent->Invoke(mSelectedItem);
    // The message to eventReceiver is a fallback for lists without a valid onChange handler;
    // mLegacyEvent runs in either case.
    if (EventDelegate::IsValid(onChange))
        EventDelegate::Execute(onChange);
    else if (Exists(eventReceiver) && !IsEmpty(functionName))
        eventReceiver->SendMessage(functionName, Ref<System::Object>(mSelectedItem.Get()),
                                   SendMessageOptions::DontRequireReceiver);
}

// ---- Messages ----

void UIPopupList::OnClick()
{
    if (openOn == OpenOn::ClickOrTap || (openOn == OpenOn::RightClick && UICamera::activePointerId == kRightMouseButton))
        Show();
}

void UIPopupList::OnDoubleClick()
{
    if (openOn == OpenOn::DoubleClick)
        Show();
}

void UIPopupList::OnSelect(bool isSelected)
{
    // Losing the selection closes the list. A list opened by hand without being selected gets no
    // such message and relies on the close routine instead.
    if (!isSelected)
        Close();
}

void UIPopupList::OnLocalize()
{
    // The value is unchanged, but labels showing it must fetch the text again in the new language.
    if (isLocalized)
        TriggerCallbacks();
}

void UIPopupList::OnKey(KeyCode key)
{
    if (!get_enabled() || !LoomTools::GetActive(get_gameObject()) || !get_handleEvents())
        return;
    // Stays -1 when no label is highlighted or the list is closed, since Close empties mLabelList.
    std::int32_t index = -1;
    for (std::int32_t i = 0; i < mLabelList->Count() && index == -1; ++i)
        if ((*mLabelList)[i] == mHighlightedLabel)
            index = i;
    switch (static_cast<std::int32_t>(key))
    {
    case kEscape:
        Close();
        break;
    case kDownArrow:
    {
        // No highlight counts as standing on the first entry, so Down goes to entry 1. On the last
        // entry nothing happens: the list does not wrap round.
        const std::int32_t next = index == -1 ? 1 : index + 1;
        if (next < mLabelList->Count())
            Select((*mLabelList)[next], false);
        break;
    }
    case kUpArrow:
        if (index > 0)
            Select((*mLabelList)[index - 1], false);
        break;
    default:
        break;
    }
}

void UIPopupList::Start()
{
    if (Exists(textLabel))
    {
        // The old label link becomes an ordinary change handler. It is cleared afterwards so that
        // it is not added a second time.
        EventDelegate::Add(onChange, EventDelegate::MakeHandler<&UILabel::ShowCurrentSelection>(textLabel));
        textLabel = nullptr;
    }
    if (!Application::get_isPlaying())
        return;
    // A stored choice is kept; otherwise the first item becomes the value. With no items, or a
    // null first one, the method ends without running callbacks.
    if (IsEmpty(mSelectedItem))
    {
        if (items->Count() == 0 || (*items)[0] == nullptr)
            return;
        mSelectedItem = (*items)[0];
    }
    // Gives the handlers the starting value, including the label handler added above.
    TriggerCallbacks();
}

void UIPopupList::OnEnable()
{
    if (EventDelegate::IsValid(onChange))
    {
        eventReceiver = nullptr;
        functionName = nullptr;
    }
    // Moves the old single font field into the pair used now. A dynamic font is replaced by the
    // engine font it wraps, while a plain one is taken over only if no bitmap font is set.
    if (Exists(font))
    {
        if (font->get_isDynamic())
        {
            trueTypeFont = font->get_dynamicFont();
            fontStyle = font->get_dynamicFontStyle();
            mUseDynamicFont = true;
        }
        else if (!Exists(bitmapFont))
        {
            bitmapFont = font;
            mUseDynamicFont = false;
        }
        font = nullptr;
    }
    // An old relative scale becomes a size in units: a default size of 20 with scale 0.8 gives 16.
    // It needs the bitmap font filled in above, and has to run before the next step, which may
    // clear that font. Zero then marks it as converted.
    if (textScale != 0.0f)
    {
        fontSize = Exists(bitmapFont) ? Mathf::RoundToInt(float(bitmapFont->get_defaultSize()) * textScale) : 16;
        textScale = 0.0f;
    }
    if (!Exists(trueTypeFont) && Exists(bitmapFont) && bitmapFont->get_isDynamic())
    {
        trueTypeFont = bitmapFont->get_dynamicFont();
        bitmapFont = nullptr;
    }
}

void UIPopupList::OnValidate()
{
    const Ref<Font> engineFont = trueTypeFont;
    const Ref<UIFont> uiFont = bitmapFont;
    bitmapFont = nullptr;
    trueTypeFont = nullptr;
    // Both fonts can be set after an edit, and mUseDynamicFont tells which was in use before. If
    // it was the UIFont, the engine font is the new one and wins; if it was the engine font, the
    // UIFont wins. With one font set there is nothing to decide.
    if (Exists(engineFont) && (!Exists(uiFont) || !mUseDynamicFont))
    {
        trueTypeFont = engineFont;
        mUseDynamicFont = true;
    }
    else if (Exists(uiFont))
    {
        if (uiFont->get_isDynamic())
        {
            // A dynamic UIFont is unwrapped into its engine font, style and size, so bitmapFont
            // holds just the non-dynamic kind here.
            trueTypeFont = uiFont->get_dynamicFont();
            fontStyle = uiFont->get_dynamicFontStyle();
            fontSize = uiFont->get_defaultSize();
            mUseDynamicFont = true;
        }
        else
        {
            bitmapFont = uiFont;
            mUseDynamicFont = false;
        }
    }
    else
    {
        trueTypeFont = engineFont;
        mUseDynamicFont = true;
    }
}

// ---- Items ----

void UIPopupList::OnItemHover(GameObjectRef go, bool isOver)
{
    // Hovering moves the highlight but leaves the value alone, and moving off a label keeps the
    // last highlight.
    if (isOver && Exists(go))
        Highlight(go->GetComponent<UILabel>(), false);
}

void UIPopupList::OnItemPress(GameObjectRef go, bool isPressed)
{
    // The value changes on the press, before any click arrives, and the highlight jumps there
    // without a tween.
    if (isPressed && Exists(go))
        Select(go->GetComponent<UILabel>(), true);
}

void UIPopupList::Select(Ref<UILabel> label, bool instant)
{
    Highlight(label, instant);
    const Ref<UIEventListener> listener = Exists(label) ? label->GetComponent<UIEventListener>() : nullptr;
    // Show put the item's raw text in the listener's parameter. The label's own text can't serve,
    // as it may be a translation.
    const StringRef text = Exists(listener) ? Scripting::As<System::String>(listener->parameter) : nullptr;
    if (text != nullptr)
    {
        mSelectedItem = text;
        TriggerCallbacks();
    }
    else
    {
        // An entry without text clears the choice, and no callbacks run for it.
        mSelectedItem = nullptr;
    }
    // Sounds set to play on click sit on the list's own object, which an item press does not
    // click, so they are played from here.
    const auto sounds = GetComponents<UIPlaySound>();
    for (std::int32_t i = 0; i < sounds.Length(); ++i)
        if (sounds[i]->trigger == UIPlaySound::Trigger::OnClick)
            LoomTools::PlaySound(sounds[i]->audioClip, sounds[i]->volume, 1.0f);
}

void UIPopupList::Highlight(Ref<UILabel> label, bool instant)
{
    // Close sets mHighlight to null, so late hover events after closing end here.
    if (!Exists(mHighlight))
        return;
    // Stored before the sprite check because OnKey finds its place in the list by this label.
    mHighlightedLabel = label;
    if (mHighlight->GetAtlasSprite() == nullptr)
        return;
    const Vector3 target = GetHighlightPosition();
    if (instant || !isAnimated)
    {
        mHighlight->get_transform()->set_localPosition(target);
        return;
    }
    EaseOut(TweenPosition::Begin(mHighlight->get_gameObject(), kHighlightSeconds, target));
    // One follower routine is enough: it reads the highlighted label anew each frame, so a further
    // move during the tween needs no second one.
    if (!mTweening)
    {
        mTweening = true;
        StartCoroutine(Scripting::NewString(kFollowRoutine));
    }
}

// Shifts the sprite left and up by its border, so that the frame lies around the text. With
// borders left 4 and top 6, pixel size 1 and a label at (8, -4, -1), the result is (4, 2, 0). The
// added 1 in z undoes the labels' -1.
Vector3 UIPopupList::GetHighlightPosition()
{
    if (!Exists(mHighlightedLabel) || !Exists(mHighlight))
        return Vector3(0.0f, 0.0f, 0.0f);
    const Ref<UISpriteRecord> sprite = mHighlight->GetAtlasSprite();
    if (sprite == nullptr)
        return Vector3(0.0f, 0.0f, 0.0f);
    const float pixelSize = Exists(atlas) ? atlas->get_pixelSize() : 1.0f;
    const Vector3 offset(-float(sprite->borderLeft) * pixelSize, float(sprite->borderTop) * pixelSize, 1.0f);
    const Vector3 at = mHighlightedLabel->get_transform()->get_localPosition();
    return Vector3(at.x + offset.x, at.y + offset.y, at.z + offset.z);
}

Ref<System::Object> UIPopupList::FollowHighlight() { return FollowHighlightRoutine(); }

Ref<System::Object> UIPopupList::CloseWhenDeselected() { return CloseWhenDeselectedRoutine(); }

Scripting::Enumerator UIPopupList::FollowHighlightRoutine()
{
    const Ref<UIPopupList> self(this);
    if (Exists(self->mHighlight) && Exists(self->mHighlightedLabel))
    {
        const Ref<TweenPosition> tween = self->mHighlight->GetComponent<TweenPosition>();
        // The labels themselves may still be sliding while the list opens, so the tween's end
        // point is refreshed each frame until the tween is disabled or destroyed.
        while (Exists(tween) && tween->get_enabled())
        {
            tween->to = self->GetHighlightPosition();
            co_yield nullptr;
        }
    }
    // Lets the next animated highlight start a new follower.
    self->mTweening = false;
}

Scripting::Enumerator UIPopupList::CloseWhenDeselectedRoutine()
{
    const Ref<UIPopupList> self(this);
    // Remembers what was selected when the list opened and waits, frame by frame, for it to
    // change.
    const GameObjectRef selected = UICamera::get_selectionTarget();
    for (;;)
    {
        co_yield nullptr;
        if (UICamera::get_selectionTarget() != selected)
        {
            self->Close();
            break;
        }
    }
}

// ---- Opening and closing ----

void UIPopupList::Show()
{
    // An open list also lands here, so a second click on the control closes it.
    if (!get_enabled() || !LoomTools::GetActive(get_gameObject()) || Exists(mChild) || !Exists(atlas) ||
        !get_isValid() || items->Count() == 0)
    {
        Close();
        return;
    }
    mLabelList->Clear();
    const Ref<Transform> own = get_transform();
    if (!Exists(mPanel))
    {
        mPanel = UIPanel::Find(own);
        if (!Exists(mPanel))
            return;
    }
    // From here the arrow keys belong to the list, until Close hands them back.
    set_handleEvents(true);

    const Ref<Transform> parent = own->get_parent();
    mChild = GameObject::New(Scripting::NewString(kChildName));
    mChild->set_layer(get_gameObject()->get_layer());
    const Ref<Transform> child = mChild->get_transform();
    // The list hangs beside this object, not under it, so positions below are in the parent's
    // space and the list's own scale does not affect them.
    child->set_parent(parent);

    Vector3 boxMin;
    Vector3 boxMax;
    // Opened by hand while something else is selected, the list appears at the pointer. Both box
    // corners are that one point, so the control's width sets no minimum later.
    if (openOn == OpenOn::Manual && UICamera::get_selectionTarget() != get_gameObject())
    {
        // Ends a watcher left from an earlier opening; otherwise its older remembered selection
        // could close this list straight away.
        StopCoroutine(Scripting::NewString(kCloseRoutine));
        const Vector2 screen = UICamera::lastPointerPosition;
        Vector3 point = mPanel->get_anchorCamera()->ScreenToWorldPoint(Vector3(screen.x, screen.y, 0.0f));
        if (Exists(parent))
            point = parent->InverseTransformPoint(point);
        boxMin = point;
        boxMax = point;
        child->set_localPosition(point);
        StartCoroutine(Scripting::NewString(kCloseRoutine));
    }
    else
    {
        // The box around this control's widgets. The list starts at its lower left corner and
        // grows downwards.
        const Bounds bounds = LoomMath::RelativeWidgetBounds(parent, own, false, true);
        boxMin = bounds.get_min();
        boxMax = bounds.get_max();
        child->set_localPosition(boxMin);
    }
    child->set_localRotation(Quaternion::get_identity());
    child->set_localScale(Vector3(1.0f, 1.0f, 1.0f));

    mBackground = LoomTools::AddSpriteChild(mChild, atlas, backgroundSprite);
    mBackground->set_pivot(UIWidget::Pivot::TopLeft);
    mBackground->set_depth(LoomTools::NextWidgetDepth(mPanel->get_gameObject()));
    mBackground->set_color(backgroundColor);
    const Vector4 border = mBackground->get_border();
    // Kept for AnimateScale, which runs without the sprite's border at hand.
    mBgBorder = border.y;
    // Raised by the border so that the rows start at y = 0 and the frame lies outside them.
    mBackground->get_transform()->set_localPosition(Vector3(0.0f, border.y, 0.0f));

    mHighlight = LoomTools::AddSpriteChild(mChild, atlas, highlightSprite);
    mHighlight->set_pivot(UIWidget::Pivot::TopLeft);
    mHighlight->set_color(highlightColor);
    const Ref<UISpriteRecord> highlightRecord = mHighlight->GetAtlasSprite();
    if (highlightRecord == nullptr)
        return;

    const float lineHeight = float(get_activeFontSize()) * get_activeFontScale();
    const float inset = border.x + margin.x;
    float x = 0.0f;
    // y runs downwards from here: one margin, then one line and one margin per item. With margin 4
    // and line height 16, three items sit at -4, -24 and -44, and y ends at -64.
    float y = -margin.y;
    // A choice that is no longer among the items is dropped without callbacks, and the first label
    // gets the highlight instead.
    if (IndexOf(items, mSelectedItem) < 0)
        mSelectedItem = nullptr;

    const Ref<UIPopupList> self(this);
    for (std::int32_t i = 0; i < items->Count(); ++i)
    {
        const StringRef item = (*items)[i];
        const Ref<UILabel> label = LoomTools::AddWidgetChild<UILabel>(mChild);
        label->get_gameObject()->set_name(Scripting::NewString(std::to_string(i)));
        label->set_pivot(UIWidget::Pivot::TopLeft);
        if (Exists(trueTypeFont))
            label->set_engineFont(trueTypeFont);
        else
            label->set_bitmapFont(bitmapFont);
        label->set_fontSize(fontSize);
        label->set_fontStyle(fontStyle);
        label->set_text(isLocalized ? Localization::Get(item) : item);
        label->set_color(textColor);
        // The -1 in z puts the labels in front of the highlight.
        label->get_transform()->set_localPosition(Vector3(inset - label->get_pivotOffset().x, y, -1.0f));
        // Free size for now, so that the printed width read below is the natural one. The common
        // width is set once the widest label is known.
        label->set_overflowMethod(UILabel::Overflow::ResizeFreely);
        label->set_alignment(alignment);
        x = std::max(x, label->get_printedSize().x);

        const Ref<UIEventListener> listener = UIEventListener::Get(label->get_gameObject());
        listener->onHover = Scripting::NewDelegate<UIEventListener::BoolDelegate, &UIPopupList::OnItemHover>(self);
        listener->onPress = Scripting::NewDelegate<UIEventListener::BoolDelegate, &UIPopupList::OnItemPress>(self);
        listener->onClick = Scripting::NewDelegate<UIEventListener::VoidDelegate, &UIPopupList::OnItemClick>(self);
        listener->parameter = Ref<System::Object>(item.Get());

        // Must follow the label's placing, because the highlight takes its position from the
        // label.
        if (SameText(item, mSelectedItem) || (i == 0 && IsEmpty(mSelectedItem)))
            Highlight(label, true);
        mLabelList->Add(label);
        y -= lineHeight + margin.y;
    }

    // Makes the list at least as wide as the control when the font scale is 1. For a box 200 wide
    // and an inset of 10, x is at least 180, and the two insets added later bring it back to 200.
    x = std::max(x, (boxMax.x - boxMin.x) * get_activeFontScale() - inset * 2.0f);
    // Hit boxes are one margin taller than a line, so neighbours meet without a gap. With line
    // height 16 and margin 4, each box covers +2 to -18 around its label, and the next label, 20
    // lower, starts at -18.
    const Vector3 hitCentre(x * 0.5f, -lineHeight * 0.5f, 0.0f);
    const Vector3 hitSize(x, lineHeight + margin.y, 1.0f);
    for (std::int32_t i = 0; i < mLabelList->Count(); ++i)
    {
        const Ref<UILabel> label = (*mLabelList)[i];
        LoomTools::AddWidgetCollider(label->get_gameObject());
        // The boxes get a hand-made size here, which the label's later change of width should not
        // replace.
        label->autoResizeBoxCollider = false;
        if (const Ref<BoxCollider> box = label->GetComponent<BoxCollider>(); Exists(box))
        {
            // Keeps the collider's own z and moves just x and y.
            box->set_center(Vector3(hitCentre.x, hitCentre.y, box->get_center().z));
            box->set_size(hitSize);
        }
        else if (const Ref<BoxCollider2D> box2D = label->GetComponent<BoxCollider2D>(); Exists(box2D))
        {
            box2D->set_offset(Vector2(hitCentre.x, hitCentre.y));
            box2D->set_size(Vector2(hitSize.x, hitSize.y));
        }
    }

    // Taken before the insets are added: labels get the text width, the background the full width.
    const std::int32_t labelWidth = Mathf::RoundToInt(x);
    x += inset * 2.0f;
    y -= border.y;
    mBackground->set_width(Mathf::RoundToInt(x));
    // Continuing the example with a border of 6, y is now -70 and the height 6 + 70 = 76: two
    // borders, the first margin and three rows of 20.
    mBackground->set_height(Mathf::RoundToInt(border.y - y));
    for (std::int32_t i = 0; i < mLabelList->Count(); ++i)
    {
        const Ref<UILabel> label = (*mLabelList)[i];
        label->set_overflowMethod(UILabel::Overflow::ShrinkContent);
        label->set_width(labelWidth);
    }
    const float pixels = 2.0f * atlas->get_pixelSize();
    // Text width plus the border on both sides, matching the shift made in GetHighlightPosition.
    mHighlight->set_width(Mathf::RoundToInt(x - inset * 2.0f + pixels * float(highlightRecord->borderLeft)));
    mHighlight->set_height(Mathf::RoundToInt(lineHeight + pixels * float(highlightRecord->borderTop)));

    bool placeAbove = position == Position::Above;
    if (position == Position::Auto)
    {
        const GameObjectRef selected = UICamera::get_selectionTarget();
        const std::int32_t layer = (Exists(selected) ? selected : get_gameObject())->get_layer();
        const Ref<UICamera> eventCamera = UICamera::FindEventCameraForLayer(layer);
        // A control in the lower half of the view opens upwards. Without an event camera the list
        // opens below.
        if (Exists(eventCamera))
            placeAbove = eventCamera->get_ownCamera()->WorldToViewportPoint(own->get_position()).y < 0.5f;
    }

    // Has to come after the layout, since the tweens take the present position, colour and size as
    // their end values.
    if (isAnimated)
    {
        // Where the lowest row lies, -54 in the example. Rows slide out from there when the list
        // opens upwards, and from 0 when it opens downwards.
        const float bottom = y + lineHeight;
        Animate(mHighlight, placeAbove, bottom);
        for (std::int32_t i = 0; i < mLabelList->Count(); ++i)
            Animate((*mLabelList)[i], placeAbove, bottom);
        AnimateColor(mBackground);
        AnimateScale(mBackground, placeAbove);
    }

    // Lifts the list so that its lower frame border overlaps the control's top edge. In the
    // example it starts 64 above that edge and reaches 70 down, an overlap of 6, the same as when
    // it opens below.
    if (placeAbove)
        child->set_localPosition(Vector3(boxMin.x, boxMax.y - y - border.y, boxMin.z));

    const Vector3 low = child->get_localPosition();
    const Vector3 high(low.x + float(mBackground->get_width()), low.y - float(mBackground->get_height()), low.z);
    // Comes last because it needs the final size and the choice between above and below.
    const Vector3 offset = mPanel->CalculateConstrainOffset(Vector2(low.x, low.y), Vector2(high.x, high.y));
    child->set_localPosition(Vector3(low.x + offset.x, low.y + offset.y, low.z + offset.z));
}

void UIPopupList::AnimateColor(Ref<UIWidget> widget)
{
    const Color target = widget->get_color();
    // The colour is read before the alpha is set to 0, so a half transparent widget fades in to
    // its own alpha and not to full.
    widget->set_color(Color(target.r, target.g, target.b, 0.0f));
    EaseOut(TweenColor::Begin(widget->get_gameObject(), kAnimationSeconds, target));
}

void UIPopupList::AnimatePosition(Ref<UIWidget> widget, bool placeAbove, float bottom)
{
    const Ref<Transform> t = widget->get_transform();
    const Vector3 target = t->get_localPosition();
    t->set_localPosition(Vector3(target.x, placeAbove ? bottom : 0.0f, target.z));
    EaseOut(TweenPosition::Begin(widget->get_gameObject(), kAnimationSeconds, target));
}

void UIPopupList::AnimateScale(Ref<UIWidget> widget, bool placeAbove)
{
    const Ref<Transform> t = widget->get_transform();
    const float lineHeight = float(get_activeFontSize()) * get_activeFontScale() + mBgBorder * 2.0f;
    // Starts at the height of a single framed line. With line height 16, border 6 and a background
    // of 76, that is 28 / 76, or about 0.37.
    t->set_localScale(Vector3(1.0f, lineHeight / float(widget->get_height()), 1.0f));
    EaseOut(TweenScale::Begin(widget->get_gameObject(), kAnimationSeconds, Vector3(1.0f, 1.0f, 1.0f)));
    // The pivot is at the top, so scaling alone would grow the background downwards. Starting 76 -
    // 28 = 48 lower and moving up at the same pace keeps its bottom edge at the control.
    if (placeAbove)
    {
        const Vector3 target = t->get_localPosition();
        t->set_localPosition(Vector3(target.x, target.y - float(widget->get_height()) + lineHeight, target.z));
        EaseOut(TweenPosition::Begin(widget->get_gameObject(), kAnimationSeconds, target));
    }
}

void UIPopupList::Animate(Ref<UIWidget> widget, bool placeAbove, float bottom)
{
    AnimateColor(widget);
    AnimatePosition(widget, placeAbove, bottom);
}

void UIPopupList::Close()
{
    // Calls on a closed list do nothing, which lets Show and the messages call this freely.
    if (!Exists(mChild))
        return;
    // Emptied at once, so the keys find no entries while the old list fades.
    mLabelList->Clear();
    set_handleEvents(false);
    if (isAnimated)
    {
        const auto widgets = mChild->GetComponentsInChildren<UIWidget>(true);
        for (std::int32_t i = 0; i < widgets.Length(); ++i)
        {
            const Color c = widgets[i]->get_color();
            EaseOut(TweenColor::Begin(widgets[i]->get_gameObject(), kAnimationSeconds, Color(c.r, c.g, c.b, 0.0f)));
        }
        // The fading labels stay for a while and must not take hovers or presses any more. Both 3D
        // and 2D colliders are covered, as Show allows for either kind.
        const auto colliders = mChild->GetComponentsInChildren<Collider>(true);
        for (std::int32_t i = 0; i < colliders.Length(); ++i)
            colliders[i]->set_enabled(false);
        const auto colliders2D = mChild->GetComponentsInChildren<Collider2D>(true);
        for (std::int32_t i = 0; i < colliders2D.Length(); ++i)
            colliders2D[i]->set_enabled(false);
        // Destruction waits exactly as long as the fade lasts.
        OrvanEngine::Object::Destroy(mChild, kAnimationSeconds);
    }
    else
    {
        OrvanEngine::Object::Destroy(mChild);
    }
    // Dropped without waiting for the fade, so the list counts as closed now and Show can build a
    // new one beside the old.
    mBackground = nullptr;
    mHighlight = nullptr;
    mChild = nullptr;
}

// ---- Registration ----

namespace
{
    // What a label showing the current selection asks of the list whose
    // change events run.
    bool CurrentSelection(StringRef& value, bool& localized)
    {
        // Outside a callback run there is no current list, so the outputs stay untouched and the
        // caller gets false.
        if (UIPopupList::current == nullptr)
            return false;
        value = UIPopupList::current->get_value();
        localized = UIPopupList::current->isLocalized;
        return true;
    }
}

// Describes the classes to the scripting runtime. An Attribute call belongs to the member added
// just before it, so SerializeField has to follow its field directly.
void RegisterPopupListClasses(ScriptingImagePtr image)
{
    using P = UIPopupList;
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
    // Private run-time fields are marked as not serialized. Private fields that are stored, such
    // as the choice and the older settings, carry SerializeField instead.
    constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;
    constexpr std::uint32_t kStoredPrivate = kFieldAttributePrivate;
    constexpr std::uint32_t kPrivateMethod = kMethodAttributePrivate;
    Scripting::ClassBuilder<P> builder(image, "", "UIPopupList", MonoBehaviour::s_ScriptingClass);
    builder.Method<&P::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(builder, atlas);
    ORVAN_SCRIPTING_FIELD(builder, bitmapFont);
    ORVAN_SCRIPTING_FIELD(builder, trueTypeFont);
    ORVAN_SCRIPTING_FIELD(builder, fontSize);
    ORVAN_SCRIPTING_FIELD(builder, fontStyle);
    ORVAN_SCRIPTING_FIELD(builder, backgroundSprite);
    ORVAN_SCRIPTING_FIELD(builder, highlightSprite);
    ORVAN_SCRIPTING_FIELD(builder, position);
    ORVAN_SCRIPTING_FIELD(builder, alignment);
    ORVAN_SCRIPTING_FIELD(builder, items);
    // Public but not serialized: data given to AddItem is not saved with the texts.
    builder.Field("itemData", &P::itemData, kFieldAttributePublic | kFieldAttributeNotSerialized);
    ORVAN_SCRIPTING_FIELD(builder, margin);
    ORVAN_SCRIPTING_FIELD(builder, textColor);
    ORVAN_SCRIPTING_FIELD(builder, backgroundColor);
    ORVAN_SCRIPTING_FIELD(builder, highlightColor);
    ORVAN_SCRIPTING_FIELD(builder, isAnimated);
    ORVAN_SCRIPTING_FIELD(builder, isLocalized);
    ORVAN_SCRIPTING_FIELD(builder, openOn);
    ORVAN_SCRIPTING_FIELD(builder, onChange);
    builder.Field("mSelectedItem", &P::mSelectedItem, kStoredPrivate);
    builder.Attribute<SerializeField>();
    builder.Field("mPanel", &P::mPanel, kRunTime);
    builder.Field("mChild", &P::mChild, kRunTime);
    builder.Field("mBackground", &P::mBackground, kRunTime);
    builder.Field("mHighlight", &P::mHighlight, kRunTime);
    builder.Field("mHighlightedLabel", &P::mHighlightedLabel, kRunTime);
    builder.Field("mLabelList", &P::mLabelList, kRunTime);
    builder.Field("mBgBorder", &P::mBgBorder, kRunTime);
    builder.Field("eventReceiver", &P::eventReceiver, kStoredPrivate);
    builder.Attribute<SerializeField>();
    builder.Field("functionName", &P::functionName, kStoredPrivate);
    builder.Attribute<SerializeField>();
    builder.Field("textScale", &P::textScale, kStoredPrivate);
    builder.Attribute<SerializeField>();
    builder.Field("font", &P::font, kStoredPrivate);
    builder.Attribute<SerializeField>();
    builder.Field("textLabel", &P::textLabel, kStoredPrivate);
    builder.Attribute<SerializeField>();
    builder.Field("mLegacyEvent", &P::mLegacyEvent, kRunTime);
    builder.Field("mUseDynamicFont", &P::mUseDynamicFont, kStoredPrivate);
    builder.Attribute<SerializeField>();
    builder.Field("mTweening", &P::mTweening, kRunTime);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, current);
    ORVAN_SCRIPTING_METHOD(builder, get_value);
    ORVAN_SCRIPTING_METHOD(builder, set_value);
    ORVAN_SCRIPTING_METHOD(builder, get_selection).Attribute<System::ObsoleteAttribute>(P::kUseValue);
    ORVAN_SCRIPTING_METHOD(builder, set_selection).Attribute<System::ObsoleteAttribute>(P::kUseValue);
    ORVAN_SCRIPTING_METHOD(builder, get_data);
    ORVAN_SCRIPTING_METHOD(builder, get_onSelectionChange).Attribute<System::ObsoleteAttribute>(P::kUseOnChange);
    ORVAN_SCRIPTING_METHOD(builder, set_onSelectionChange).Attribute<System::ObsoleteAttribute>(P::kUseOnChange);
    ORVAN_SCRIPTING_METHOD(builder, get_ambigFont);
    ORVAN_SCRIPTING_METHOD(builder, set_ambigFont);
    ORVAN_SCRIPTING_METHOD(builder, get_isOpen);
    ORVAN_SCRIPTING_METHOD(builder, get_isValid);
    ORVAN_SCRIPTING_METHOD(builder, get_activeFontSize);
    ORVAN_SCRIPTING_METHOD(builder, get_activeFontScale);
    ORVAN_SCRIPTING_METHOD(builder, get_handleEvents);
    ORVAN_SCRIPTING_METHOD(builder, set_handleEvents);
    ORVAN_SCRIPTING_METHOD(builder, Clear);
    // The cast picks one of the two AddItem overloads, as the bare name would be ambiguous.
    builder.Method<static_cast<void (P::*)(StringRef)>(&P::AddItem)>("AddItem");
    builder.Method<static_cast<void (P::*)(StringRef, Ref<System::Object>)>(&P::AddItem)>("AddItem");
    ORVAN_SCRIPTING_METHOD(builder, Show);
    ORVAN_SCRIPTING_METHOD(builder, Close);
    ORVAN_SCRIPTING_METHOD(builder, TriggerCallbacks);
    ORVAN_SCRIPTING_METHOD(builder, OnClick);
    ORVAN_SCRIPTING_METHOD(builder, OnDoubleClick);
    ORVAN_SCRIPTING_METHOD(builder, OnSelect);
    ORVAN_SCRIPTING_METHOD(builder, OnKey);
    ORVAN_SCRIPTING_METHOD(builder, OnLocalize);
    // Localisation's broadcast reaches the list under this name.
    builder.Method<&P::OnLocalize>(Localization::kChangedMessage);
    ORVAN_SCRIPTING_METHOD(builder, OnEnable);
    ORVAN_SCRIPTING_METHOD(builder, OnValidate);
    ORVAN_SCRIPTING_METHOD(builder, Start);
    ORVAN_SCRIPTING_METHOD(builder, OnDisable);
    ORVAN_SCRIPTING_METHOD(builder, OnItemHover);
    ORVAN_SCRIPTING_METHOD(builder, OnItemPress);
    ORVAN_SCRIPTING_METHOD(builder, OnItemClick);
    // StartCoroutine and StopCoroutine find the routines by these names, so the registration uses
    // the same constants as the calls.
    builder.Method<&P::FollowHighlight>(P::kFollowRoutine, kPrivateMethod).ReturnsEnumerator();
    builder.Method<&P::CloseWhenDeselected>(P::kCloseRoutine, kPrivateMethod).ReturnsEnumerator();
    builder.Property("value", "get_value", "set_value")
        .Property("selection", "get_selection", "set_selection")
        .Property("data", "get_data")
        .Property("onSelectionChange", "get_onSelectionChange", "set_onSelectionChange")
        .Property("ambigFont", "get_ambigFont", "set_ambigFont")
        .Property("isOpen", "get_isOpen")
        .Property("isValid", "get_isValid")
        .Property("activeFontSize", "get_activeFontSize")
        .Property("activeFontScale", "get_activeFontScale")
        .Property("handleEvents", "get_handleEvents", "set_handleEvents");
    // Comes before the enums and the delegate below, which need the finished class as their
    // declaring type.
    const ScriptingClassPtr klass = builder.Register();
    Scripting::RegisterEnum<P::Position>(image, "", "Position", klass);
    Scripting::RegisterEnum<P::OpenOn>(image, "", "OpenOn", klass);
    Scripting::ClassBuilder<P::LegacyEvent> legacy(image, "", "LegacyEvent", System::MulticastDelegate::s_ScriptingClass);
    legacy.DeclaringType(klass);
    legacy.Register();
    // Labels ask for the current selection through this hook. The handler that Start adds for
    // textLabel depends on it to learn the text and whether to translate it.
    LabelControlHooks::currentSelection = &CurrentSelection;
}
