/*
 * Gives the app a set of static interface helpers, a factory that assembles toolkit objects, two
 * small panel behaviours and an immediate-mode popup, then registers them with the scripting
 * runtime. The factory's create methods share one path: make a named child, attach a widget or
 * sprite, take its depth from the parent's widget and tie it to the parent. createSlider is built
 * from those same methods and ends in makeClickable, which hands click tracking and colours to
 * AppUiUtility. The factory's atlas and font therefore have to be set before it builds anything
 * that shows them. Popup lists keep their own open state and selection, but coordinate through two
 * static fields.
 */
#include "App/Scripts/AppUiHelpers.h"

#include "App/Scripts/Ads/AdText.h"
#include "App/Scripts/Analytics/EventManager.h"
#include "App/Scripts/Analytics/LegacyEventManager.h"
#include "App/Scripts/ButtonClickAnalytics.h"
#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Interaction/UIPopupList.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/UIAtlas.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "App/UIToolkit/Widgets/UIStretch.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/EngineApi/Physics/Colliders.h"
#include "Scripts/IMGUI/GUISkin.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/GUIUtility.h"

namespace AppScripts
{
    using AdScripts::Text;
    using AdScripts::Units;
    using OrvanEngine::GameObject;
    using OrvanEngine::Transform;
    using OrvanEngine::Vector3;
    using Scripting::Ref;
    using Scripting::StringRef;

    namespace
    {
        // Takes both letter cases, so 'c' and 'C' both give 12. Any other character gives -1,
        // which no digit can produce, so callers need only test for a negative result.
        int HexDigit(char16_t c)
        {
            if (c >= u'0' && c <= u'9')
                return c - u'0';
            if (c >= u'a' && c <= u'f')
                return c - u'a' + 10;
            if (c >= u'A' && c <= u'F')
                return c - u'A' + 10;
            return -1;
        }

        // Quotes the text as it stands after the prefix was stripped, so "#12" is reported as
        // "12". It must not return, since colorFromHex goes on to index the text right after
        // calling it.
        [[noreturn]] void BadHex(const std::u16string& text)
        {
            const std::string message = "Not a colour in hex digits: " + Scripting::ToUTF8(Text(text));
            ThrowScriptingException(NewScriptingException(System::ArgumentException::s_ScriptingClass, message.c_str()));
        }
    }

    // ---- AppUiUtility ----

    OrvanEngine::Color AppUiUtility::colorFromHex(StringRef hex)
    {
        std::u16string text = Units(hex);
        const std::u16string prefix(kHexPrefix);
        // Removes the prefix wherever it occurs, not just at the front. The search resumes at the
        // same index because erasing moves the next character into that place, so "##FF8000" loses
        // both marks.
        for (std::size_t at = text.find(prefix); at != std::u16string::npos; at = text.find(prefix, at))
            text.erase(at, prefix.size());
        // Has to come before the loop, which reads indexes 0 to 5 without a check of its own. An
        // empty text ends here too.
        if (text.size() < 6)
            BadHex(text);
        float channels[3];
        for (int i = 0; i < 3; ++i)
        {
            // Channel i takes the characters 2i and 2i + 1, so green (i = 1) reads indexes 2 and
            // 3.
            const int high = HexDigit(text[std::size_t(2 * i)]);
            const int low = HexDigit(text[std::size_t(2 * i + 1)]);
            if (high < 0 || low < 0)
                BadHex(text);
            // Two digits give 0 to 255, scaled to 0 to 1. For "FF8000" red is 15 * 16 + 15 = 255,
            // which gives 1.0, green is 8 * 16 + 0 = 128, about 0.502, and blue is 0.
            channels[i] = float(high * 16 + low) / 255.0f;
        }
        // Alpha is fixed at 1 and characters after the sixth are not looked at: "FF800040" gives
        // the same opaque colour as "FF8000".
        return OrvanEngine::Color(channels[0], channels[1], channels[2], 1.0f);
    }

    // Sets the object first and then goes down depth-first through its children, so each
    // descendant gets the flag itself and its own earlier setting is lost. The child count is read
    // again on each pass.
    void AppUiUtility::setActiveRecursively(Ref<GameObject> object, bool active)
    {
        object->SetActive(active);
        const Ref<Transform> transform = object->get_transform();
        for (std::int32_t i = 0; i < transform->get_childCount(); ++i)
            setActiveRecursively(transform->GetChild(i)->get_gameObject(), active);
    }

    // The position is copied into a local, so changing the component alone moves nothing; it is
    // the write back that does. The other two components go back as they were read. setPositionY
    // and setPositionZ work the same way.
    void AppUiUtility::setPositionX(Ref<Transform> transform, float value)
    {
        Vector3 p = transform->get_position();
        p.x = value;
        transform->set_position(p);
    }

    void AppUiUtility::setPositionY(Ref<Transform> transform, float value)
    {
        Vector3 p = transform->get_position();
        p.y = value;
        transform->set_position(p);
    }

    void AppUiUtility::setPositionZ(Ref<Transform> transform, float value)
    {
        Vector3 p = transform->get_position();
        p.z = value;
        transform->set_position(p);
    }

    float AppUiUtility::positionX(Ref<Transform> transform) { return transform->get_position().x; }
    float AppUiUtility::positionY(Ref<Transform> transform) { return transform->get_position().y; }
    float AppUiUtility::positionZ(Ref<Transform> transform) { return transform->get_position().z; }

    // Makes the four states look alike, so the button no longer changes tint between them. The
    // normal colour goes through its setter while the other three are plain fields. Repeating the
    // call gives the same result, which suits the click handler in makeClickable.
    void AppUiUtility::whitenButton(Ref<UIButtonColor> colors)
    {
        const OrvanEngine::Color white(1.0f, 1.0f, 1.0f, 1.0f);
        colors->set_normalColor(white);
        colors->hoverColor = white;
        colors->pressedColor = white;
        colors->disabledColor = white;
    }

    // Ties the button's clicks to the given name. makeClickable calls it once, directly after
    // adding the button.
    void AppUiUtility::trackClicks(Ref<UIButton> button, StringRef name)
    {
        BindButtonClickEvent(button, name);
    }

    // Takes no argument, so every call makes the same report, and it goes through
    // LegacyEventManager rather than the EventManager that ToggleTweenPanel uses.
    void AppUiUtility::analyticsPing()
    {
        LegacyEventManager::InAppShopButtonClick();
    }

    // ---- UiFactory ----

    // The tracking handler is added once, with the button: adding one more
    // at every click would send the n-th click's event n times.
    void UiFactory::makeClickable(Ref<GameObject> object)
    {
        // An object that already has a box collider keeps it untouched, with its size and without
        // automatic resizing being turned on.
        if (object->GetComponent<OrvanEngine::BoxCollider>() == nullptr)
        {
            const Ref<OrvanEngine::BoxCollider> collider = object->AddComponent<OrvanEngine::BoxCollider>();
            // The new collider takes the widget's size with no depth: a 120 by 40 widget gives
            // (120, 40, 0). An object without a widget keeps the collider's default size.
            if (const Ref<UIWidget> widget = object->GetComponent<UIWidget>(); widget != nullptr)
            {
                widget->autoResizeBoxCollider = true;
                collider->set_size(Vector3(float(widget->get_width()), float(widget->get_height()), 0.0f));
            }
        }
        // Added without looking for an existing button, so call this once per object.
        const Ref<UIButton> button = object->AddComponent<UIButton>();
        // Read once here: tracking and the log line keep this name even if the object is renamed
        // later.
        const StringRef name = object->get_name();
        AppUiUtility::trackClicks(button, name);
        const Ref<GameObject> target = object;
        // The handler holds the object and looks up its colour component at each click, so one
        // added or removed after this call is still dealt with correctly. Without one, only the
        // log line is written.
        EventDelegate::Add(button->clickEvents, Scripting::NewClosureDelegate<EventDelegate::Handler>([target, name] {
                               if (const Ref<UIButtonColor> colors = target->GetComponent<UIButtonColor>(); colors != nullptr)
                                   AppUiUtility::whitenButton(colors);
                               OrvanEngine::Debug::Log(Ref<System::Object>(Text(Units(name) + kClickedText)));
                           }));
    }

    // Adds a new popup list on each call and gives it the factory's atlas and font before the
    // entries, which go in by array order, duplicates included.
    void UiFactory::setupPopupList(Ref<GameObject> object, Scripting::ArrayRef<StringRef> items)
    {
        const Ref<UIPopupList> list = object->AddComponent<UIPopupList>();
        list->atlas = atlas;
        list->bitmapFont = font;
        for (std::int32_t i = 0; i < items.Length(); ++i)
            list->AddItem(items[i]);
    }

    // Only stores the four numbers; no collider is changed here. The component is reused if
    // present, so a second call overwrites the first values.
    void UiFactory::setColliderValues(Ref<GameObject> object, float x, float y, float width, float height)
    {
        const Ref<ColliderValues> values = LoomTools::GetOrAddComponent<ColliderValues>(object);
        values->x = x;
        values->y = y;
        values->width = width;
        values->height = height;
    }

    namespace
    {
        // Gives null both for a null parent and for a parent without a widget, so callers need one
        // test before they read its depth or size.
        Ref<UIWidget> ParentWidget(const Ref<GameObject>& parent)
        {
            return parent != nullptr ? parent->GetComponent<UIWidget>() : nullptr;
        }

        // Reuses a stretch component that is already there, so a repeated call changes its
        // container instead of adding a second one.
        void Stretch(const Ref<GameObject>& child, const Ref<GameObject>& parent)
        {
            LoomTools::GetOrAddComponent<UIStretch>(child)->container = parent;
        }

        Ref<GameObject> Child(const Ref<GameObject>& parent, const StringRef& name)
        {
            const Ref<GameObject> child = LoomTools::AddChild(parent);
            child->set_name(name);
            return child;
        }
    }

    // The child is attached to its parent before setupLabel runs, because setupLabel finds the
    // parent through the transform and takes depth and anchor from it.
    Ref<GameObject> UiFactory::createLabel(Ref<GameObject> parent, StringRef name, StringRef text)
    {
        const Ref<GameObject> child = Child(parent, name);
        setupLabel(child, text);
        return child;
    }

    // Also works on an object made elsewhere, and a label it already has is reused. Depth and
    // anchor depend on different things: any parent gives an anchor, but only a parent with a
    // widget gives a depth. Under a widget at depth 3 the label gets 4.
    void UiFactory::setupLabel(Ref<GameObject> object, StringRef text)
    {
        const Ref<UILabel> label = LoomTools::GetOrAddComponent<UILabel>(object);
        label->set_bitmapFont(font);
        label->set_text(text);
        const Ref<OrvanEngine::Transform> parent = object->get_transform()->get_parent();
        const Ref<UIWidget> above = parent != nullptr ? ParentWidget(parent->get_gameObject()) : nullptr;
        if (above != nullptr)
            label->set_depth(above->get_depth() + 1);
        if (parent != nullptr)
            label->SetAnchor(parent->get_gameObject());
        // Goes together with the large font size set next: text too big for the label is shrunk to
        // fit rather than spilling out.
        label->set_overflowMethod(UILabel::Overflow::ShrinkContent);
        label->set_fontSize(100);
    }

    // Copies the parent widget's size at this moment, so a 640 by 80 parent gives a 640 by 80
    // child. A parent without a widget gives 100 by 100.
    Ref<GameObject> UiFactory::createWidget(Ref<GameObject> parent, StringRef name)
    {
        const Ref<UIWidget> above = ParentWidget(parent);
        return createWidget(parent, name, above != nullptr ? above->get_width() : 100, above != nullptr ? above->get_height() : 100);
    }

    Ref<GameObject> UiFactory::createWidget(Ref<GameObject> parent, StringRef name, std::int32_t width, std::int32_t height)
    {
        const Ref<GameObject> child = Child(parent, name);
        const Ref<UIWidget> widget = child->AddComponent<UIWidget>();
        widget->set_width(width);
        widget->set_height(height);
        // Same depth as the parent, not one deeper as for labels and sprites. Without a parent
        // widget the new widget keeps its default depth.
        if (const Ref<UIWidget> above = ParentWidget(parent); above != nullptr)
            widget->set_depth(above->get_depth());
        Stretch(child, parent);
        return child;
    }

    // Common body of both createSprite overloads. With sized false, width and height are ignored
    // and the atlas record's own size is used.
    Ref<GameObject> UiFactory::Sprite(Ref<GameObject> parent, StringRef name, StringRef sprite, std::int32_t width,
                                      std::int32_t height, bool sized)
    {
        const Ref<GameObject> child = Child(parent, name);
        const Ref<UISprite> widget = child->AddComponent<UISprite>();
        widget->set_atlas(atlas);
        // A factory without an atlas is treated like an atlas that lacks the sprite: the record is
        // null and only a warning follows.
        const Ref<UISpriteRecord> record = atlas != nullptr ? atlas->GetSprite(sprite) : nullptr;
        if (record != nullptr)
        {
            widget->set_spriteName(sprite);
            widget->set_width(sized ? width : record->width);
            widget->set_height(sized ? height : record->height);
        }
        else
            OrvanEngine::Debug::LogWarning(Ref<System::Object>(Text(kMissingSpriteLead + Units(name))));
        // Done for a missing sprite as well, so the caller still gets a placed child, just without
        // a sprite name or an assigned size.
        if (const Ref<UIWidget> above = ParentWidget(parent); above != nullptr)
            widget->set_depth(above->get_depth() + 1);
        Stretch(child, parent);
        return child;
    }

    Ref<GameObject> UiFactory::createSprite(Ref<GameObject> parent, StringRef name, StringRef sprite)
    {
        // The two zeros are not used as a size, because the last argument is false.
        return Sprite(parent, name, sprite, 0, 0, false);
    }

    Ref<GameObject> UiFactory::createSprite(Ref<GameObject> parent, StringRef name, StringRef sprite, std::int32_t width,
                                            std::int32_t height)
    {
        return Sprite(parent, name, sprite, width, height, true);
    }

    Ref<GameObject> UiFactory::createStretchedSprite(Ref<GameObject> parent, StringRef name, StringRef sprite,
                                                     bool horizontal, bool vertical, std::int32_t size)
    {
        const Ref<GameObject> child = createSprite(parent, name, sprite);
        // True when both flags are set and when neither is. It only warns, and the sprite is still
        // made: with neither flag it keeps its atlas size.
        if (horizontal == vertical)
            OrvanEngine::Debug::LogWarning(Ref<System::Object>(Text(kStretchBothLead + Units(name))));
        const Ref<UIWidget> widget = child->GetComponent<UIWidget>();
        if (horizontal)
        {
            widget->keepAspectRatio = UIWidget::AspectRatioSource::BasedOnWidth;
            widget->set_width(size);
        }
        // Not an else branch: with both flags set, this runs last and leaves the aspect based on
        // the height, after the width was set above.
        if (vertical)
        {
            widget->keepAspectRatio = UIWidget::AspectRatioSource::BasedOnHeight;
            widget->set_height(size);
        }
        return child;
    }

    // Thumb and foreground are children of the background, which also carries the slider
    // component. Under a parent widget at depth 2 the background gets 3, the thumb 4, and the
    // foreground 4 as a sprite or 3 as a plain widget.
    Ref<UiSliderParts> UiFactory::createSlider(Ref<GameObject> parent, StringRef name, StringRef background,
                                               StringRef foreground, bool horizontal, bool vertical, std::int32_t size,
                                               float value, std::int32_t steps)
    {
        const Ref<GameObject> back = createStretchedSprite(parent, name, background, horizontal, vertical, size);
        const Ref<UIWidget> backWidget = back->GetComponent<UIWidget>();
        // Null and empty both count as no foreground. The thumb then borrows the background's
        // sprite, and the foreground becomes a plain widget, so the slider still has one to work
        // with.
        const bool named = foreground != nullptr && foreground->GetLength() > 0;
        const Ref<GameObject> thumb =
            createStretchedSprite(back, Text(kThumbName), named ? foreground : background, false, true, backWidget->get_height());
        const Ref<GameObject> front =
            named ? createSprite(back, Text(kForegroundName), foreground, backWidget->get_width(), backWidget->get_height())
                  : createWidget(back, Text(kForegroundName), backWidget->get_width(), backWidget->get_height());
        const Ref<UISlider> slider = back->AddComponent<UISlider>();
        slider->set_foregroundWidget(front->GetComponent<UIWidget>());
        slider->thumb = thumb->get_transform();
        slider->numberOfSteps = steps;
        slider->set_value(value);
        if (const Ref<OrvanEngine::Collider> own = thumb->GetComponent<OrvanEngine::Collider>(); own != nullptr)
            own->set_enabled(false);
        // The handler is added after the starting value is set, so it is not yet attached during
        // that assignment. It reads the value when it runs, not when it is made.
        const Ref<UISlider> changed = slider;
        const StringRef label = name;
        EventDelegate::Add(slider->onChange, Scripting::NewClosureDelegate<EventDelegate::Handler>([changed, label] {
                               OrvanEngine::Debug::Log(Ref<System::Object>(
                                   Text(kSliderLine + Units(label) + u" " + AdScripts::GeneralNumberText(changed->get_value(), 7))));
                           }));
        // Must come before the parts are filled in: it sees to it that the thumb has a box
        // collider, which thumbCollider then picks up.
        makeClickable(thumb);
        Ref<UiSliderParts> parts(static_cast<UiSliderParts*>(NewScriptingObject(UiSliderParts::s_ScriptingClass)));
        // This is the background's object, the one that holds the slider component.
        parts->slider = back;
        parts->thumbCollider = thumb->GetComponent<OrvanEngine::BoxCollider>();
        return parts;
    }

    // Does nothing without a drag component or a parent. Otherwise the search starts at the
    // parent, so a scroll view beside this object is found, and the result replaces any link set
    // before.
    void DragScrollLinker::Awake()
    {
        const Ref<UIDragScrollView> drag = get_gameObject()->GetComponent<UIDragScrollView>();
        const Ref<OrvanEngine::Transform> parent = get_transform()->get_parent();
        if (drag == nullptr || parent == nullptr)
            return;
        drag->scrollView = parent->GetComponentInChildren<UIScrollView>();
    }

    // ---- ToggleTweenPanel ----

    OrvanEngine::Vector4 PanelValue::ReadValue(std::int32_t) { return value; }
    // Overwrites the single stored value, so later reads for state 0 and state 1 both return it. A
    // subclass can override the pair to keep the states apart.
    void PanelValue::WriteValue(OrvanEngine::Vector4 v) { value = v; }

    // Needs toggle, valueTarget and sizeWidget to be set, with both a box collider and a widget on
    // sizeWidget, as none of them is checked for null.
    void ToggleTweenPanel::Start()
    {
        const Ref<OrvanEngine::BoxCollider> collider = sizeWidget->GetComponent<OrvanEngine::BoxCollider>();
        const Ref<UIWidget> widget = sizeWidget->GetComponent<UIWidget>();
        const float x = get_transform()->get_localPosition().x;
        collider->set_center(Vector3(0.0f, x + float(widget->get_width()) / 2.0f, 0.0f));
        collider->set_enabled(true);
        const Ref<ToggleTweenPanel> self(this);
        EventDelegate::Add(toggle->onChange, EventDelegate::MakeHandler<&ToggleTweenPanel::onToggle>(self));
        // Puts the panel in its hidden state whatever the toggle holds. Only the first component
        // is zeroed; the other three are written back as the target gave them for state 1.
        OrvanEngine::Vector4 v = valueTarget->ReadValue(1);
        v.x = 0.0f;
        valueTarget->WriteValue(v);
    }

    // On reads state 0 and writes 1 as the first component; off reads state 1 and writes 0. The
    // other three components pass from valueSource to valueTarget unchanged.
    void ToggleTweenPanel::onToggle()
    {
        const bool on = toggle->get_value();
        OrvanEngine::Vector4 v = valueSource->ReadValue(on ? 0 : 1);
        v.x = on ? 1.0f : 0.0f;
        valueTarget->WriteValue(v);
        // Enabled for both directions, so the collider stays active while the panel is hidden. The
        // event below is also the same for on and off.
        sizeWidget->GetComponent<OrvanEngine::BoxCollider>()->set_enabled(true);
        Corvalin::EventManager::LogEvent(Scripting::NewString(kToggledEvent));
    }

    // ---- GuiPopupList ----

    Ref<GuiPopupList> GuiPopupList::New()
    {
        Ref<GuiPopupList> list(static_cast<GuiPopupList*>(NewScriptingObject(s_ScriptingClass)));
        list->Construct();
        return list;
    }

    // Entry 0 counts as selected from the start, so show returns 0 until something else is picked.
    // It is also registered as the runtime constructor, so both ways of creating a list begin
    // alike.
    void GuiPopupList::Construct()
    {
        isOpen = false;
        selected = 0;
    }

    // Styles are looked up in the current skin at each call, so a changed skin shows at the next
    // draw.
    std::int32_t GuiPopupList::show(OrvanEngine::Rect position, StringRef button,
                                    Scripting::ArrayRef<Ref<OrvanEngine::GUIContent>> list)
    {
        const Ref<OrvanEngine::GUISkin> skin = OrvanEngine::GUI::get_skin();
        return show(position, OrvanEngine::GUIContent::New(button), list,
                    skin->GetStyle(Scripting::NewString(kButtonStyle)), skin->GetStyle(Scripting::NewString(kBoxStyle)),
                    skin->GetStyle(Scripting::NewString(kListStyle)));
    }

    // Returns the index of the selected entry on every call, whether or not it has just changed,
    // so a caller that needs to know about changes has to compare it with the previous result.
    std::int32_t GuiPopupList::show(OrvanEngine::Rect position, Ref<OrvanEngine::GUIContent> button,
                                    Scripting::ArrayRef<Ref<OrvanEngine::GUIContent>> list,
                                    Ref<OrvanEngine::GUIStyle> buttonStyle, Ref<OrvanEngine::GUIStyle> boxStyle,
                                    Ref<OrvanEngine::GUIStyle> listStyle)
    {
        // The request is shared by all lists. The first show call that finds it set clears it and
        // closes its own list, so one request closes one list.
        if (closeAll)
        {
            closeAll = false;
            isOpen = false;
        }
        const std::int32_t id = OrvanEngine::GUIUtility::GetControlID(0, 2);
        // Taken before the button runs, with isOpen as it was. The release that opens the list
        // finds isOpen false and so does not close it again in the same call. A release while it
        // is open closes it at the end, even on the button, which therefore works as a switch.
        const bool done = OrvanEngine::Event::get_current()->GetTypeForControl(id) == OrvanEngine::EventType::MouseUp && isOpen;
        if (OrvanEngine::GUI::Button(position, button, buttonStyle))
        {
            // No list has been opened since start or since ResetStatics. Taking the id here keeps
            // the next test from asking for a close when there is nothing to close.
            if (openControlId == -1)
            {
                openControlId = id;
                isOpen = false;
            }
            // Another list was opened last, so a close is requested and this one becomes the
            // current list.
            if (openControlId != id)
            {
                closeAll = true;
                openControlId = id;
            }
            isOpen = true;
        }
        else if (!isOpen)
            return selected;
        if (isOpen)
        {
            // Lies directly below the button at the same width, with each row as high as the first
            // entry. A button at y 20 with height 30 and four entries of 18 gives y 50 and height
            // 72. The list needs at least one entry, since list[0] is read.
            const OrvanEngine::Rect area(position.x, position.y + position.height, position.width,
                                         listStyle->CalcHeight(list[0], 1.0f) * float(list.Length()));
            OrvanEngine::GUI::Box(area, OrvanEngine::GUIContent::get_none(), boxStyle);
            // One column, so the grid's result is directly an index into list.
            const std::int32_t chosen = OrvanEngine::GUI::SelectionGrid(area, selected, list, 1, listStyle);
            if (chosen != selected)
                selected = chosen;
        }
        // Comes after the grid, so the release that picks an entry is taken into selected before
        // the list closes.
        if (done)
            isOpen = false;
        return selected;
    }

    // ---- Registration ----

    void RegisterUiHelperClasses(ScriptingImagePtr image)
    {
        // Each block below describes one class and ends with Register. The base handed to the
        // builder matches the C++ base: the corlib object class for plain objects, MonoBehaviour
        // for components.
        constexpr char kNamespace[] = "";
        constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
        // closeAll and openControlId are public in C++ but are registered with the private
        // attribute.
        constexpr std::uint32_t kClassWide = kFieldAttributePrivate;
        {
            using C = AppUiUtility;
            Scripting::ClassBuilder<C> b(image, kNamespace, "AppUiUtility", GetScriptingCorlibClasses().m_Object);
            ORVAN_SCRIPTING_STATIC_METHOD(b, colorFromHex);
            ORVAN_SCRIPTING_STATIC_METHOD(b, setActiveRecursively);
            ORVAN_SCRIPTING_STATIC_METHOD(b, setPositionX);
            ORVAN_SCRIPTING_STATIC_METHOD(b, setPositionY);
            ORVAN_SCRIPTING_STATIC_METHOD(b, setPositionZ);
            ORVAN_SCRIPTING_STATIC_METHOD(b, positionX);
            ORVAN_SCRIPTING_STATIC_METHOD(b, positionY);
            ORVAN_SCRIPTING_STATIC_METHOD(b, positionZ);
            ORVAN_SCRIPTING_STATIC_METHOD(b, whitenButton);
            ORVAN_SCRIPTING_STATIC_METHOD(b, trackClicks);
            ORVAN_SCRIPTING_STATIC_METHOD(b, analyticsPing);
            b.Register();
        }
        {
            using C = ColliderValues;
            Scripting::ClassBuilder<C> b(image, kNamespace, "ColliderValues", OrvanEngine::MonoBehaviour::s_ScriptingClass);
            ORVAN_SCRIPTING_FIELD(b, x);
            ORVAN_SCRIPTING_FIELD(b, y);
            ORVAN_SCRIPTING_FIELD(b, width);
            ORVAN_SCRIPTING_FIELD(b, height);
            b.Register();
        }
        {
            using C = UiSliderParts;
            Scripting::ClassBuilder<C> b(image, kNamespace, "UiSliderParts", GetScriptingCorlibClasses().m_Object);
            ORVAN_SCRIPTING_FIELD(b, slider);
            ORVAN_SCRIPTING_FIELD(b, thumbCollider);
            b.Register();
        }
        {
            using C = UiFactory;
            Scripting::ClassBuilder<C> b(image, kNamespace, "UiFactory", OrvanEngine::MonoBehaviour::s_ScriptingClass);
            ORVAN_SCRIPTING_FIELD(b, atlas);
            ORVAN_SCRIPTING_FIELD(b, font);
            ORVAN_SCRIPTING_METHOD(b, makeClickable);
            ORVAN_SCRIPTING_METHOD(b, createLabel);
            ORVAN_SCRIPTING_METHOD(b, setupLabel);
            // The cast picks one overload, as the bare name would be ambiguous. Both are
            // registered under the same name and differ in their parameters; createSprite below is
            // handled the same way.
            b.Method<static_cast<Ref<GameObject> (C::*)(Ref<GameObject>, StringRef)>(&C::createWidget)>("createWidget");
            b.Method<static_cast<Ref<GameObject> (C::*)(Ref<GameObject>, StringRef, std::int32_t, std::int32_t)>(
                &C::createWidget)>("createWidget");
            b.Method<static_cast<Ref<GameObject> (C::*)(Ref<GameObject>, StringRef, StringRef)>(&C::createSprite)>(
                "createSprite");
            b.Method<static_cast<Ref<GameObject> (C::*)(Ref<GameObject>, StringRef, StringRef, std::int32_t, std::int32_t)>(
                &C::createSprite)>("createSprite");
            ORVAN_SCRIPTING_METHOD(b, createStretchedSprite);
            ORVAN_SCRIPTING_METHOD(b, createSlider);
            ORVAN_SCRIPTING_METHOD(b, setupPopupList);
            ORVAN_SCRIPTING_METHOD(b, setColliderValues);
            b.Register();
        }
        {
            Scripting::ClassBuilder<DragScrollLinker> b(image, kNamespace, "DragScrollLinker",
                                                        OrvanEngine::MonoBehaviour::s_ScriptingClass);
            b.Method<&DragScrollLinker::Awake>("Awake");
            b.Register();
        }
        {
            using C = PanelValue;
            Scripting::ClassBuilder<C> b(image, kNamespace, "PanelValue", OrvanEngine::MonoBehaviour::s_ScriptingClass);
            ORVAN_SCRIPTING_FIELD(b, value);
            ORVAN_SCRIPTING_METHOD(b, ReadValue);
            ORVAN_SCRIPTING_METHOD(b, WriteValue);
            b.Register();
        }
        {
            using C = ToggleTweenPanel;
            Scripting::ClassBuilder<C> b(image, kNamespace, "ToggleTweenPanel", OrvanEngine::MonoBehaviour::s_ScriptingClass);
            ORVAN_SCRIPTING_FIELD(b, toggle);
            ORVAN_SCRIPTING_FIELD(b, valueSource);
            ORVAN_SCRIPTING_FIELD(b, valueTarget);
            ORVAN_SCRIPTING_FIELD(b, sizeWidget);
            ORVAN_SCRIPTING_METHOD(b, Start);
            ORVAN_SCRIPTING_METHOD(b, onToggle);
            b.Register();
        }
        {
            using C = IdleBehaviour;
            Scripting::ClassBuilder<C> b(image, kNamespace, "IdleBehaviour", OrvanEngine::MonoBehaviour::s_ScriptingClass);
            ORVAN_SCRIPTING_METHOD(b, Start);
            ORVAN_SCRIPTING_METHOD(b, Update);
            b.Register();
        }
        {
            using C = GuiPopupList;
            Scripting::ClassBuilder<C> b(image, kNamespace, "GuiPopupList", GetScriptingCorlibClasses().m_Object);
            ORVAN_SCRIPTING_FIELD(b, isOpen);
            ORVAN_SCRIPTING_FIELD(b, selected);
            b.StaticField("closeAll", &C::closeAll, kClassWide);
            b.StaticField("openControlId", &C::openControlId, kClassWide);
            // Registered under the runtime's constructor name, with the special-name flag that
            // goes with it.
            b.Method<&C::Construct>(".ctor", kConstructor);
            b.Register();
        }
    }
}
