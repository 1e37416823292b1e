/*
 * Opens a list of options over the canvas, lets the user pick one and keeps the caption in step
 * with the chosen value. Opening checks and prepares the template on first need, builds a list
 * with one toggle per option, then puts a full-canvas blocker beneath it that closes the list when
 * clicked. A picked toggle is turned back into an option index, which goes through the value
 * setter and then closes the list. Closing fades the list before destroying it, and m_Dropdown
 * stays set until then, so the control cannot open again during the fade.
 */
#include "Scripts/EngineUI/UI/Dropdown.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/YieldInstructions.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/EventSystems/EventSystem.h"
#include "Scripts/EngineUI/EventSystems/GraphicRaycaster.h"
#include "Scripts/EngineUI/UI/UICollections.h"

#include <string>

namespace OrvanEngine::UI
{
    namespace
    {
        // Tests the engine object behind a reference as well as the reference itself. Engine
        // objects are tested with this throughout, while plain records and strings are compared
        // with nullptr.
        bool Alive(const OrvanEngine::Object* object) { return OrvanEngine::Object::IsAlive(object); }
        Scripting::Ref<RectTransform> RectOf(const Scripting::Ref<Component>& component)
        {
            return CastAs<RectTransform>(component->get_transform());
        }
        Scripting::Ref<RectTransform> RectOf(const Scripting::Ref<GameObject>& object)
        {
            return CastAs<RectTransform>(object->get_transform());
        }
        // Axis 0 is x and any other value is y, matching the axis number that Show passes to
        // FlipLayoutOnAxis.
        float At(const Vector2& v, std::int32_t axis) { return axis == 0 ? v.x : v.y; }
        float At(const Vector3& v, std::int32_t axis) { return axis == 0 ? v.x : v.y; }

        template <class T>
        Scripting::Ref<T> GetOrAdd(const Scripting::Ref<GameObject>& object)
        {
            // A component already on the object is reused, so a template that brings its own
            // Canvas or CanvasGroup does not get a second one.
            Scripting::Ref<T> component = object->GetComponent<T>();
            if (!Alive(component.Get()))
                component = object->AddComponent<T>();
            return component;
        }
    }

    // ---- Records ----

    Scripting::Ref<OptionData> OptionData::New(Scripting::StringRef text, Scripting::Ref<Sprite> image)
    {
        Scripting::Ref<OptionData> data(static_cast<OptionData*>(NewScriptingObject(s_ScriptingClass)));
        data->Construct(text, image);
        return data;
    }

    Scripting::Ref<OptionDataList> OptionDataList::New()
    {
        Scripting::Ref<OptionDataList> list(static_cast<OptionDataList*>(NewScriptingObject(s_ScriptingClass)));
        list->Construct();
        return list;
    }

    // ---- Item ----

    void DropdownItem::OnPointerEnter(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        (void)eventData;
        // Hovering moves the event system's selection to this row, so pointer and keyboard
        // navigation act on the same item. With no current event system nothing is selected.
        const Scripting::Ref<EventSystems::EventSystem> system = EventSystems::EventSystem::get_current();
        if (Alive(system.Get()))
            system->SetSelectedGameObject(get_gameObject());
    }

    void DropdownItem::OnCancel(Scripting::Ref<EventSystems::BaseEventData> eventData)
    {
        (void)eventData;
        // The owner is found by walking up the hierarchy. This works because Show parents the list
        // to the template's parent, which must therefore lie at or below the dropdown.
        const Scripting::Ref<Dropdown> dropdown = GetComponentInParent<Dropdown>();
        if (Alive(dropdown.Get()))
            dropdown->Hide();
    }

    // ---- Dropdown ----

    void Dropdown::Construct()
    {
        m_Value = 0;
        m_Options = OptionDataList::New();
        m_OnValueChanged = DropdownEvent::New();
        m_Items = Scripting::NewList<Scripting::Ref<DropdownItem>>();
        // One blank option is created by the first dropdown and shared by all of them.
        // RefreshShownValue shows it when there are no options, so it must stay blank.
        if (s_NoOptionData == nullptr)
            s_NoOptionData = OptionData::New();
        Selectable::Construct();
    }

    void Dropdown::set_template(Scripting::Ref<RectTransform> value)
    {
        m_Template = value;
        RefreshShownValue();
    }

    void Dropdown::set_captionText(Scripting::Ref<Text> value)
    {
        // The refresh gives the newly assigned label the current option's text at once; the label
        // it replaces keeps its last text.
        m_CaptionText = value;
        RefreshShownValue();
    }

    void Dropdown::set_captionImage(Scripting::Ref<Image> value)
    {
        m_CaptionImage = value;
        RefreshShownValue();
    }

    void Dropdown::set_itemText(Scripting::Ref<Text> value)
    {
        m_ItemText = value;
        RefreshShownValue();
    }

    void Dropdown::set_itemImage(Scripting::Ref<Image> value)
    {
        m_ItemImage = value;
        RefreshShownValue();
    }

    void Dropdown::set_options(Scripting::Ref<OptionDataList::Options> value)
    {
        // The caller's list is stored by reference, not copied. Adding to it directly later does
        // not update the caption until RefreshShownValue runs.
        m_Options->m_Options = value;
        RefreshShownValue();
    }

    // Stores a new selection and notifies listeners. With an empty list there is no valid index,
    // so the call changes nothing and raises no event.
    void Dropdown::set_value(std::int32_t value)
    {
        const Scripting::Ref<OptionDataList::Options> options = get_options();
        if (value == m_Value || options->Count() == 0)
            return;
        // Out-of-range values are pulled to the nearest option: with three options, 7 becomes 2
        // and -4 becomes 0. The caption is updated before the event, so listeners see the new
        // value and caption together.
        m_Value = Mathf::Clamp(value, 0, options->Count() - 1);
        RefreshShownValue();
        m_OnValueChanged->Invoke(m_Value);
    }

    void Dropdown::AddOptions(Scripting::Ref<OptionDataList::Options> options)
    {
        // Options are appended to the existing ones, and the caption is refreshed once after the
        // loop rather than per option.
        for (std::int32_t i = 0; i < options->Count(); ++i)
            get_options()->Add((*options)[i]);
        RefreshShownValue();
    }

    void Dropdown::AddOptions(Scripting::Ref<System::Collections::Generic::List<Scripting::StringRef>> options)
    {
        // Each string becomes an option with no sprite, which switches the caption image off when
        // that option is shown.
        for (std::int32_t i = 0; i < options->Count(); ++i)
            get_options()->Add(OptionData::New((*options)[i], nullptr));
        RefreshShownValue();
    }

    void Dropdown::AddOptions(Scripting::Ref<System::Collections::Generic::List<Scripting::Ref<Sprite>>> options)
    {
        // Each sprite becomes an option with null text, which RefreshShownValue shows as an empty
        // caption.
        for (std::int32_t i = 0; i < options->Count(); ++i)
            get_options()->Add(OptionData::New(nullptr, (*options)[i]));
        RefreshShownValue();
    }

    void Dropdown::ClearOptions()
    {
        // m_Value is left as it is. The caption goes blank because an empty list falls back to the
        // shared blank option.
        get_options()->Clear();
        RefreshShownValue();
    }

    void Dropdown::RefreshShownValue()
    {
        const Scripting::Ref<OptionDataList::Options> options = get_options();
        Scripting::Ref<OptionData> data = s_NoOptionData;
        // The index is clamped for display only. If m_Value is 4 and the list is replaced by one
        // with two options, the caption shows option 1 while m_Value stays 4.
        if (options->Count() > 0)
            data = (*options)[Mathf::Clamp(m_Value, 0, options->Count() - 1)];
        if (Alive(m_CaptionText.Get()))
            m_CaptionText->set_text(data->m_Text != nullptr ? data->m_Text : Scripting::NewString(""));
        if (Alive(m_CaptionImage.Get()))
        {
            // An option without a sprite disables the image, so no empty graphic is left beside
            // the caption. A later option with a sprite enables it again.
            m_CaptionImage->set_sprite(data->m_Image);
            m_CaptionImage->set_enabled(m_CaptionImage->get_sprite() != nullptr);
        }
    }

    void Dropdown::Awake()
    {
        // The runner needs this behaviour as its host before any fade starts, so it is set up
        // here, ahead of the first Show.
        m_AlphaTweenRunner = AlphaRunner::New();
        m_AlphaTweenRunner->Init(Scripting::Ref<MonoBehaviour>(this));
        if (Alive(m_CaptionImage.Get()))
            m_CaptionImage->set_enabled(m_CaptionImage->get_sprite() != nullptr);
        // The template is only a pattern for the list and stays hidden outside SetupTemplate and
        // Show.
        if (Alive(m_Template.Get()))
            m_Template->get_gameObject()->SetActive(false);
    }

    // Removes the list and the blocker at once, with no fade. Hide is not used because it would
    // also select this control, which is just being disabled.
    void Dropdown::OnDisable()
    {
        // A list left behind by a disabled dropdown could never be hidden
        // by its delayed destruction, and would keep it from opening again.
        DestroyListNow();
        if (Alive(m_Blocker.Get()))
            DestroyBlocker(m_Blocker);
        m_Blocker = nullptr;
        Selectable::OnDisable();
    }

    // Checks the template and adds what Show needs to it. The result is kept in validTemplate:
    // success spares later calls the work, while a failure is logged and the checks run again at
    // the next Show.
    void Dropdown::SetupTemplate()
    {
        validTemplate = false;
        if (!Alive(m_Template.Get()))
        {
            Debug::LogError(Scripting::NewString("The dropdown template is not assigned. The template needs to be assigned "
                                                 "and must have a child GameObject with a Toggle component serving as the "
                                                 "item."),
                            Scripting::Ref<OrvanEngine::Object>(this));
            return;
        }
        const Scripting::Ref<GameObject> templateObject = m_Template->get_gameObject();
        // The template is active only while it is inspected and equipped; both exits below switch
        // it off again.
        templateObject->SetActive(true);
        const Scripting::Ref<Toggle> itemToggle = m_Template->GetComponentInChildren<Toggle>();
        validTemplate = true;
        const char* problem = nullptr;
        // The order matters, since the later tests dereference the toggle that this one proves
        // alive. The toggle may not sit on the template itself, because Show treats the item's
        // parent as the content that holds the rows. Item text and image are optional, but if set
        // they must lie within the item.
        if (!Alive(itemToggle.Get()) || OrvanEngine::Object::CompareEngineObjects(itemToggle->get_transform().Get(),
                                                                                   m_Template.Get()))
            problem = "The dropdown template is not valid. The template must have a child GameObject with a Toggle "
                      "component serving as the item.";
        else if (!Alive(CastAs<RectTransform>(itemToggle->get_transform()->get_parent()).Get()))
            problem = "The dropdown template is not valid. The child GameObject with a Toggle component (the item) must "
                      "have a RectTransform on its parent.";
        else if (Alive(m_ItemText.Get()) && !m_ItemText->get_transform()->IsChildOf(itemToggle->get_transform()))
            problem = "The dropdown template is not valid. The Item Text must be on the item GameObject or children of "
                      "it.";
        else if (Alive(m_ItemImage.Get()) && !m_ItemImage->get_transform()->IsChildOf(itemToggle->get_transform()))
            problem = "The dropdown template is not valid. The Item Image must be on the item GameObject or children of "
                      "it.";
        if (problem != nullptr)
        {
            validTemplate = false;
            Debug::LogError(Scripting::NewString(problem), Scripting::Ref<OrvanEngine::Object>(m_Template));
            templateObject->SetActive(false);
            return;
        }
        // This component marks the item: Show searches the list for it, and AddItem fills in the
        // text, image and toggle it refers to.
        const Scripting::Ref<DropdownItem> item = itemToggle->get_gameObject()->AddComponent<DropdownItem>();
        item->m_Text = m_ItemText;
        item->m_Image = m_ItemImage;
        item->m_Toggle = itemToggle;
        item->m_RectTransform = RectOf(Scripting::Ref<Component>(itemToggle));
        // The list gets its own canvas with a high sorting order so that it draws over the rest of
        // the UI. CreateBlocker derives its order from this canvas, the raycaster lets the
        // separate canvas receive pointer input, and the fade drives the alpha of the CanvasGroup.
        const Scripting::Ref<Canvas> popupCanvas = GetOrAdd<Canvas>(templateObject);
        popupCanvas->set_overrideSorting(true);
        popupCanvas->set_sortingOrder(30000);
        GetOrAdd<GraphicRaycaster>(templateObject);
        GetOrAdd<CanvasGroup>(templateObject);
        templateObject->SetActive(false);
        validTemplate = true;
    }

    // Builds and opens the list. The steps depend on each other: measure the template item, add
    // the rows, size the content, fit the list to the canvas, place the rows, and only then hide
    // the templates and add the blocker.
    void Dropdown::Show()
    {
        // m_Dropdown is still alive while an earlier list fades out, so a call during that time
        // does nothing.
        if (!IsActive() || !IsInteractable() || Alive(m_Dropdown.Get()))
            return;
        if (!validTemplate)
        {
            SetupTemplate();
            if (!validTemplate)
                return;
        }
        // The nearest canvas hosts the blocker and bounds the list.
        const Scripting::ArrayRef<Scripting::Ref<Canvas>> canvases = get_gameObject()->GetComponentsInParent<Canvas>(false);
        if (canvases.IsNull() || canvases.Length() == 0)
            return;
        const Scripting::Ref<Canvas> rootCanvas = canvases[0];

        const Scripting::Ref<GameObject> templateObject = m_Template->get_gameObject();
        templateObject->SetActive(true);
        m_Dropdown = CreateDropdownList(templateObject);
        m_Dropdown->set_name(Scripting::NewString(kListName));
        m_Dropdown->SetActive(true);
        const Scripting::Ref<RectTransform> dropdownRect = RectOf(m_Dropdown);
        // Passing false keeps the local layout values, so the list takes the position the template
        // has under the same parent.
        dropdownRect->SetParent(m_Template->get_parent(), false);

        const Scripting::Ref<DropdownItem> itemTemplate = m_Dropdown->GetComponentInChildren<DropdownItem>();
        const Scripting::Ref<GameObject> content = itemTemplate->get_rectTransform()->get_parent()->get_gameObject();
        const Scripting::Ref<RectTransform> contentRect = RectOf(content);
        itemTemplate->get_rectTransform()->get_gameObject()->SetActive(true);
        const Rect contentBounds = contentRect->get_rect();
        const Rect itemBounds = itemTemplate->get_rectTransform()->get_rect();
        const Vector3 itemLocal = itemTemplate->get_rectTransform()->get_localPosition();
        const Vector2 local(itemLocal.x, itemLocal.y);
        // These are the gaps between the item's edges and the content's edges, measured in the
        // content's space. For content spanning y -28 to 0 and an item spanning -10 to 10 placed
        // at y -14, offsetMin.y is 4 and offsetMax.y is -4: a margin of 4 below and above.
        const Vector2 offsetMin = itemBounds.get_min() - contentBounds.get_min() + local;
        const Vector2 offsetMax = itemBounds.get_max() - contentBounds.get_max() + local;
        const Vector2 itemSize = itemBounds.get_size();

        m_Items->Clear();
        Scripting::Ref<Toggle> previous;
        const Scripting::Ref<OptionDataList::Options> options = get_options();
        for (std::int32_t i = 0; i < options->Count(); ++i)
        {
            const Scripting::Ref<DropdownItem> item = AddItem((*options)[i], m_Value == i, itemTemplate, m_Items);
            if (!Alive(item.Get()))
                continue;
            const Scripting::Ref<Toggle> toggle = item->m_Toggle;
            // The state is set before the listener is added. Otherwise marking the current option
            // would count as a pick and close the list while it is being built.
            toggle->set_isOn(m_Value == i);
            Dropdown* const self = this;
            // The closure captures plain pointers, which keep nothing alive. The toggle's own
            // event runs the closure, and the dropdown must outlive the list.
            Toggle* const raw = toggle.Get();
            toggle->get_onValueChanged()->AddListener(Scripting::NewClosureDelegate<OrvanAction<bool>>(
                [self, raw](bool) { self->OnSelectItem(Scripting::Ref<Toggle>(raw)); }));
            if (toggle->get_isOn())
                toggle->Select();
            if (previous != nullptr)
            {
                // Links each row to the one before it. The settings are copied, edited and written
                // back, so a middle row keeps the up link from its own pass when the next pass
                // adds its down link. The first row gets no up link and the last no down link.
                Navigation previousNavigation = previous->get_navigation();
                Navigation toggleNavigation = toggle->get_navigation();
                previousNavigation.m_Mode = Navigation::Mode::Explicit;
                toggleNavigation.m_Mode = Navigation::Mode::Explicit;
                previousNavigation.m_SelectOnDown = Scripting::Ref<Selectable>(toggle);
                previousNavigation.m_SelectOnRight = Scripting::Ref<Selectable>(toggle);
                toggleNavigation.m_SelectOnLeft = Scripting::Ref<Selectable>(previous);
                toggleNavigation.m_SelectOnUp = Scripting::Ref<Selectable>(previous);
                previous->set_navigation(previousNavigation);
                toggle->set_navigation(toggleNavigation);
            }
            previous = toggle;
        }

        Vector2 sizeDelta = contentRect->get_sizeDelta();
        // Row heights plus both margins. With the numbers above and three options this is 20 * 3 +
        // 4 + 4 = 68.
        sizeDelta.y = itemSize.y * float(m_Items->Count()) + offsetMin.y - offsetMax.y;
        contentRect->set_sizeDelta(sizeDelta);
        // A short list shrinks to its content: a list 150 high around content of 68 loses 82.
        // Longer content leaves the list at the template's height.
        const float extraSpace = dropdownRect->get_rect().height - contentRect->get_rect().height;
        if (extraSpace > 0.0f)
        {
            const Vector2 listSize = dropdownRect->get_sizeDelta();
            dropdownRect->set_sizeDelta(Vector2(listSize.x, listSize.y - extraSpace));
        }

        // A list that would leave the canvas opens the other way.
        auto corners = Scripting::ArrayRef<Vector3>::New(4);
        // The corners are read after the shrinking above, because a list that was too tall only at
        // the template's height should not flip.
        dropdownRect->GetWorldCorners(corners);
        const Scripting::Ref<RectTransform> rootCanvasRect = RectOf(Scripting::Ref<Component>(rootCanvas));
        const Rect rootRect = rootCanvasRect->get_rect();
        for (std::int32_t axis = 0; axis < 2; ++axis)
        {
            bool outside = false;
            for (std::int32_t i = 0; i < 4; ++i)
            {
                // Corners are brought into the canvas's own space so that they can be compared
                // with its rect. One corner outside is enough, and each axis is judged alone: a
                // list running off the bottom flips vertically but not sideways.
                const Vector3 corner = rootCanvasRect->InverseTransformPoint(corners[i]);
                if (At(corner, axis) < At(rootRect.get_min(), axis) || At(corner, axis) > At(rootRect.get_max(), axis))
                {
                    outside = true;
                    break;
                }
            }
            if (outside)
                RectTransformUtility::FlipLayoutOnAxis(dropdownRect, axis, false, false);
        }

        const std::int32_t count = m_Items->Count();
        for (std::int32_t i = 0; i < count; ++i)
        {
            const Scripting::Ref<RectTransform> itemRect = (*m_Items)[i]->m_RectTransform;
            // Rows are anchored to the bottom edge of the content and keep the template's
            // horizontal anchors, so the heights below are measured upwards from that edge.
            itemRect->set_anchorMin(Vector2(itemRect->get_anchorMin().x, 0.0f));
            itemRect->set_anchorMax(Vector2(itemRect->get_anchorMax().x, 0.0f));
            // Counting from the bottom puts option 0 on top. With three rows of 20, a margin of 4
            // and a pivot of 0.5, the first row sits at 4 + 40 + 10 = 54 and the last at 4 + 0 +
            // 10 = 14.
            itemRect->set_anchoredPosition(Vector2(itemRect->get_anchoredPosition().x,
                                                   offsetMin.y + itemSize.y * float(count - 1 - i) +
                                                       itemSize.y * itemRect->get_pivot().y));
            itemRect->set_sizeDelta(Vector2(itemRect->get_sizeDelta().x, itemSize.y));
        }

        AlphaFadeList(kFadeDuration, 0.0f, 1.0f);
        templateObject->SetActive(false);
        // The item template is hidden but stays a child of the content, and OnSelectItem allows
        // for it when it turns a child position into an option index.
        itemTemplate->get_gameObject()->SetActive(false);
        m_Blocker = CreateBlocker(rootCanvas);
    }

    // Covers the whole canvas with an invisible button that closes the list. m_Dropdown must
    // already be set, because the sorting values are read from its canvas.
    Scripting::Ref<GameObject> Dropdown::CreateBlocker(Scripting::Ref<Canvas> rootCanvas)
    {
        const Scripting::Ref<GameObject> blocker = GameObject::New(Scripting::NewString(kBlockerName));
        const Scripting::Ref<RectTransform> blockerRect = blocker->AddComponent<RectTransform>();
        blockerRect->SetParent(rootCanvas->get_transform(), false);
        // Anchors at opposite corners with a zero size delta stretch the blocker to the canvas and
        // keep it stretched if the canvas is resized.
        blockerRect->set_anchorMin(Vector2(0.0f, 0.0f));
        blockerRect->set_anchorMax(Vector2(1.0f, 1.0f));
        blockerRect->set_sizeDelta(Vector2(0.0f, 0.0f));
        const Scripting::Ref<Canvas> blockerCanvas = blocker->AddComponent<Canvas>();
        blockerCanvas->set_overrideSorting(true);
        const Scripting::Ref<Canvas> listCanvas = m_Dropdown->GetComponent<Canvas>();
        blockerCanvas->set_sortingLayerID(listCanvas->get_sortingLayerID());
        // One step below the list: with the order 30000 from SetupTemplate the blocker gets 29999,
        // so clicks on rows reach the list and clicks elsewhere reach the blocker.
        blockerCanvas->set_sortingOrder(listCanvas->get_sortingOrder() - 1);
        blocker->AddComponent<GraphicRaycaster>();
        blocker->AddComponent<CanvasRenderer>();
        // The fully transparent image draws nothing visible but gives the raycaster a graphic to
        // hit.
        blocker->AddComponent<Image>()->set_color(Color(0.0f, 0.0f, 0.0f, 0.0f));
        const Scripting::Ref<Button> button = blocker->AddComponent<Button>();
        button->get_onClick()->AddListener(
            Scripting::NewDelegate<OrvanAction<>, &Dropdown::Hide>(Scripting::Ref<Dropdown>(this)));
        return blocker;
    }

    // Creates one row for an option and appends it to items. If no item could be created it is
    // returned without being added, and Show skips it.
    Scripting::Ref<DropdownItem> Dropdown::AddItem(const Scripting::Ref<OptionData>& data, bool selected,
                                                   const Scripting::Ref<DropdownItem>& itemTemplate,
                                                   const Scripting::Ref<ItemList>& items)
    {
        (void)selected;
        const Scripting::Ref<DropdownItem> item = CreateItem(itemTemplate);
        if (!Alive(item.Get()))
            return item;
        item->m_RectTransform->SetParent(itemTemplate->m_RectTransform->get_parent(), false);
        item->get_gameObject()->SetActive(true);
        // The count is read before the row is added, so numbering starts at 0. Options without
        // text get the number alone.
        std::string name = std::string(kItemPrefix) + std::to_string(items->Count());
        if (data->m_Text != nullptr)
            name += std::string(kItemSeparator) + Scripting::ToUTF8(data->m_Text);
        item->get_gameObject()->set_name(Scripting::NewString(name));
        // Every row starts switched off, whatever the template's state; Show then turns on the one
        // that matches m_Value.
        if (Alive(item->m_Toggle.Get()))
            item->m_Toggle->set_isOn(false);
        if (Alive(item->m_Text.Get()))
            item->m_Text->set_text(data->m_Text);
        if (Alive(item->m_Image.Get()))
        {
            item->m_Image->set_sprite(data->m_Image);
            item->m_Image->set_enabled(item->m_Image->get_sprite() != nullptr);
        }
        items->Add(item);
        return item;
    }

    void Dropdown::AlphaFadeList(float duration, float alpha)
    {
        // The fade starts from the current alpha, so closing a list that has only reached 0.4
        // fades from 0.4 without a jump to full.
        const Scripting::Ref<CanvasGroup> group = m_Dropdown->GetComponent<CanvasGroup>();
        AlphaFadeList(duration, group->get_alpha(), alpha);
    }

    void Dropdown::AlphaFadeList(float duration, float start, float end)
    {
        if (end == start)
            return;
        CoroutineTween::FloatTween tween{};
        tween.set_duration(duration);
        tween.set_startValue(start);
        tween.set_targetValue(end);
        tween.AddOnChangedCallback(Scripting::NewDelegate<OrvanAction<float>, &Dropdown::SetAlpha>(Scripting::Ref<Dropdown>(this)));
        // The fade ignores the time scale, and the delayed destruction waits in real time too, so
        // both finish together even while the game is paused.
        tween.set_ignoreTimeScale(true);
        m_AlphaTweenRunner->StartTween(tween);
    }

    void Dropdown::SetAlpha(float alpha)
    {
        // A fade can still be running when the list has been destroyed, for instance by OnDisable,
        // so later steps are dropped.
        if (!Alive(m_Dropdown.Get()))
            return;
        m_Dropdown->GetComponent<CanvasGroup>()->set_alpha(alpha);
    }

    // Fades the list out and destroys it afterwards. The blocker goes at once, so the rest of the
    // UI takes input during the fade, and the selection returns to this control.
    void Dropdown::Hide()
    {
        if (Alive(m_Dropdown.Get()))
        {
            AlphaFadeList(kFadeDuration, 0.0f);
            if (IsActive())
                StartCoroutine(DelayedDestroyDropdownList(kFadeDuration));
            else
                // Without the coroutine the list would stay for good.
                DestroyListNow();
        }
        if (Alive(m_Blocker.Get()))
            DestroyBlocker(m_Blocker);
        m_Blocker = nullptr;
        Select();
    }

    Scripting::Enumerator Dropdown::DelayedDestroyDropdownList(float delay)
    {
        // This reference lives in the coroutine's frame and so stays held across the wait.
        const Scripting::Ref<Dropdown> self(this);
        co_yield WaitForSecondsRealtime::New(delay);
        self->DestroyListNow();
    }

    // Can be called with no list open: each part is tested before it is destroyed. Clearing
    // m_Dropdown is what allows Show to open a list again.
    void Dropdown::DestroyListNow()
    {
        for (std::int32_t i = 0; i < m_Items->Count(); ++i)
        {
            if (Alive((*m_Items)[i].Get()))
                DestroyItem((*m_Items)[i]);
        }
        m_Items->Clear();
        if (Alive(m_Dropdown.Get()))
            DestroyDropdownList(m_Dropdown);
        m_Dropdown = nullptr;
    }

    void Dropdown::OnSelectItem(Scripting::Ref<Toggle> toggle)
    {
        // Clicking the current option switches its toggle off. It is switched on again so the
        // click still counts as a pick: the value stays the same, no event is raised, and the list
        // closes.
        if (!toggle->get_isOn())
            toggle->set_isOn(true);
        std::int32_t selectedIndex = -1;
        const Scripting::Ref<Transform> tr = toggle->get_transform();
        const Scripting::Ref<Transform> parent = tr->get_parent();
        for (std::int32_t i = 0; i < parent->get_childCount(); ++i)
        {
            if (OrvanEngine::Object::CompareEngineObjects(parent->GetChild(i).Get(), tr.Get()))
            {
                // The hidden item template is expected to be the content's first child, so rows
                // start at child 1: a toggle at child 3 is option 2. The template itself would
                // give -1, which is ignored below.
                selectedIndex = i - 1;
                break;
            }
        }
        if (selectedIndex < 0)
            return;
        set_value(selectedIndex);
        Hide();
    }
}
