#include "Scripts/EngineUI/UI/DefaultControls.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineUI/UI/Dropdown.h"
#include "Scripts/EngineUI/UI/InputField.h"
#include "Scripts/EngineUI/UI/Masking.h"
#include "Scripts/EngineUI/UI/RawImage.h"
#include "Scripts/EngineUI/UI/ScrollRect.h"
#include "Scripts/EngineUI/UI/Slider.h"
#include "Scripts/EngineUI/UI/UIRegistration.h"

namespace OrvanEngine::UI
{
    namespace
    {
        bool Alive(const OrvanEngine::Object* object) { return OrvanEngine::Object::IsAlive(object); }

        // The objects' names by role; the shared ones serve several roles.
        constexpr const char* kPanelName = "Panel";
        constexpr const char* kButtonName = "Button";
        constexpr const char* kTextName = "Caption";
        constexpr const char* kTextRootName = "Text";
        constexpr const char* kImageName = "Image";
        constexpr const char* kRawImageName = "Raw Image";
        constexpr const char* kSliderName = "Slider";
        constexpr const char* kTrackName = "Track";
        constexpr const char* kFillZoneName = "Fill Zone";
        constexpr const char* kFillName = "Fill Bar";
        constexpr const char* kKnobZoneName = "Knob Zone";
        constexpr const char* kKnobName = "Knob";
        constexpr const char* kScrollbarName = "Scrollbar";
        constexpr const char* kSlideZoneName = "Slide Zone";
        constexpr const char* kToggleName = "Toggle";
        constexpr const char* kTickName = "Tick";
        constexpr const char* kTitleName = "Title";
        constexpr const char* kInputFieldName = "Input Field";
        constexpr const char* kHintName = "Hint";
        constexpr const char* kDropdownName = "Dropdown";
        constexpr const char* kChevronName = "Chevron";
        constexpr const char* kListTemplateName = "List Template";
        constexpr const char* kViewName = "View";
        constexpr const char* kRowsName = "Rows";
        constexpr const char* kRowName = "Row";
        constexpr const char* kRowBackName = "Row Back";
        constexpr const char* kRowTickName = "Row Tick";
        constexpr const char* kRowTitleName = "Row Title";
        constexpr const char* kScrollAreaName = "Scroll Area";
        constexpr const char* kHorizontalBarName = "Horizontal Bar";
        constexpr const char* kVerticalBarName = "Vertical Bar";
        constexpr const char* kDefaultSentence = "Type your words here.";
        constexpr const char* kHintSentence = "Tap to write...";
        constexpr const char* kOptionTexts[] = {"First choice", "Second choice", "Third choice"};

        // A graphic draws through the canvas renderer beside it.
        template <class T>
        Scripting::Ref<T> AddGraphic(const Scripting::Ref<GameObject>& object)
        {
            if (!Alive(object->GetComponent<CanvasRenderer>().Get()))
                object->AddComponent<CanvasRenderer>();
            return object->AddComponent<T>();
        }

        Scripting::Ref<RectTransform> RectOf(const Scripting::Ref<GameObject>& object)
        {
            return object->GetComponent<RectTransform>();
        }
        Scripting::Ref<GameObject> Child(const char* name, const Scripting::Ref<GameObject>& parent)
        {
            return DefaultControls::CreateUIObject(Scripting::NewString(name), parent);
        }
        void FullStretch(const Scripting::Ref<RectTransform>& rect)
        {
            rect->set_anchorMin(Vector2(0.0f, 0.0f));
            rect->set_anchorMax(Vector2(1.0f, 1.0f));
            rect->set_sizeDelta(Vector2(0.0f, 0.0f));
        }
        Scripting::Ref<Image> SlicedImage(const Scripting::Ref<GameObject>& object, const Scripting::Ref<Sprite>& sprite, Color color)
        {
            const Scripting::Ref<Image> image = AddGraphic<Image>(object);
            image->set_sprite(sprite);
            image->set_type(Image::Type::Sliced);
            image->set_color(color);
            return image;
        }
    }

    // ---- Helpers ----

    Scripting::Ref<GameObject> DefaultControls::CreateUIElementRoot(Scripting::StringRef name, Vector2 size)
    {
        const Scripting::Ref<GameObject> child = GameObject::New(name);
        child->AddComponent<RectTransform>()->set_sizeDelta(size);
        return child;
    }

    Scripting::Ref<GameObject> DefaultControls::CreateUIObject(Scripting::StringRef name, Scripting::Ref<GameObject> parent)
    {
        const Scripting::Ref<GameObject> go = GameObject::New(name);
        go->AddComponent<RectTransform>();
        SetParentAndAlign(go, parent);
        return go;
    }

    void DefaultControls::SetParentAndAlign(Scripting::Ref<GameObject> child, Scripting::Ref<GameObject> parent)
    {
        if (!Alive(parent.Get()))
            return;
        child->get_transform()->SetParent(parent->get_transform(), false);
        SetLayerRecursively(child, parent->get_layer());
    }

    void DefaultControls::SetLayerRecursively(Scripting::Ref<GameObject> go, std::int32_t layer)
    {
        go->set_layer(layer);
        const Scripting::Ref<Transform> t = go->get_transform();
        for (std::int32_t i = 0; i < t->get_childCount(); ++i)
            SetLayerRecursively(t->GetChild(i)->get_gameObject(), layer);
    }

    void DefaultControls::SetDefaultTextValues(Scripting::Ref<Text> lbl)
    {
        lbl->set_color(s_TextColor);
        lbl->AssignDefaultFont();
    }

    void DefaultControls::SetDefaultColorTransitionValues(Scripting::Ref<Selectable> slider)
    {
        ColorBlock colors = slider->get_colors();
        colors.m_HighlightedColor = Color(0.882f, 0.882f, 0.882f, 1.0f);
        colors.m_PressedColor = Color(0.698f, 0.698f, 0.698f, 1.0f);
        colors.m_DisabledColor = Color(0.521f, 0.521f, 0.521f, 1.0f);
        slider->set_colors(colors);
    }

    // ---- Factories ----

    Scripting::Ref<GameObject> DefaultControls::CreatePanel(Resources resources)
    {
        const Scripting::Ref<GameObject> panelRoot = CreateUIElementRoot(Scripting::NewString(kPanelName), s_ThickElementSize);
        const Scripting::Ref<RectTransform> rect = RectOf(panelRoot);
        FullStretch(rect);
        rect->set_anchoredPosition(Vector2(0.0f, 0.0f));
        SlicedImage(panelRoot, resources.background, s_PanelColor);
        return panelRoot;
    }

    Scripting::Ref<GameObject> DefaultControls::CreateButton(Resources resources)
    {
        const Scripting::Ref<GameObject> buttonRoot = CreateUIElementRoot(Scripting::NewString(kButtonName), s_ThickElementSize);
        const Scripting::Ref<GameObject> childText = Child(kTextName, buttonRoot);
        SlicedImage(buttonRoot, resources.standard, s_DefaultSelectableColor);
        const Scripting::Ref<Button> bt = buttonRoot->AddComponent<Button>();
        SetDefaultColorTransitionValues(Scripting::Ref<Selectable>(bt));
        const Scripting::Ref<Text> text = AddGraphic<Text>(childText);
        text->set_text(buttonRoot->get_name());
        text->set_alignment(TextAnchor(4));
        SetDefaultTextValues(text);
        FullStretch(RectOf(childText));
        return buttonRoot;
    }

    Scripting::Ref<GameObject> DefaultControls::CreateText(Resources resources)
    {
        (void)resources;
        const Scripting::Ref<GameObject> go = CreateUIElementRoot(Scripting::NewString(kTextRootName), s_ThickElementSize);
        const Scripting::Ref<Text> lbl = AddGraphic<Text>(go);
        lbl->set_text(Scripting::NewString(kDefaultSentence));
        SetDefaultTextValues(lbl);
        return go;
    }

    Scripting::Ref<GameObject> DefaultControls::CreateImage(Resources resources)
    {
        (void)resources;
        const Scripting::Ref<GameObject> go = CreateUIElementRoot(Scripting::NewString(kImageName), s_ImageElementSize);
        AddGraphic<Image>(go);
        return go;
    }

    Scripting::Ref<GameObject> DefaultControls::CreateRawImage(Resources resources)
    {
        (void)resources;
        const Scripting::Ref<GameObject> go = CreateUIElementRoot(Scripting::NewString(kRawImageName), s_ImageElementSize);
        AddGraphic<RawImage>(go);
        return go;
    }

    Scripting::Ref<GameObject> DefaultControls::CreateSlider(Resources resources)
    {
        const Scripting::Ref<GameObject> root = CreateUIElementRoot(Scripting::NewString(kSliderName), s_ThinElementSize);
        const Scripting::Ref<GameObject> background = Child(kTrackName, root);
        const Scripting::Ref<GameObject> fillArea = Child(kFillZoneName, root);
        const Scripting::Ref<GameObject> fill = Child(kFillName, fillArea);
        const Scripting::Ref<GameObject> handleArea = Child(kKnobZoneName, root);
        const Scripting::Ref<GameObject> handle = Child(kKnobName, handleArea);

        SlicedImage(background, resources.background, s_DefaultSelectableColor);
        const Scripting::Ref<RectTransform> backgroundRect = RectOf(background);
        backgroundRect->set_anchorMin(Vector2(0.0f, 0.25f));
        backgroundRect->set_anchorMax(Vector2(1.0f, 0.75f));
        backgroundRect->set_sizeDelta(Vector2(0.0f, 0.0f));

        const Scripting::Ref<RectTransform> fillAreaRect = RectOf(fillArea);
        fillAreaRect->set_anchorMin(Vector2(0.0f, 0.25f));
        fillAreaRect->set_anchorMax(Vector2(1.0f, 0.75f));
        fillAreaRect->set_anchoredPosition(Vector2(-5.0f, 0.0f));
        fillAreaRect->set_sizeDelta(Vector2(-20.0f, 0.0f));
        SlicedImage(fill, resources.standard, s_DefaultSelectableColor);
        const Scripting::Ref<RectTransform> fillRect = RectOf(fill);
        fillRect->set_sizeDelta(Vector2(10.0f, 0.0f));

        const Scripting::Ref<RectTransform> handleAreaRect = RectOf(handleArea);
        handleAreaRect->set_sizeDelta(Vector2(-20.0f, 0.0f));
        handleAreaRect->set_anchorMin(Vector2(0.0f, 0.0f));
        handleAreaRect->set_anchorMax(Vector2(1.0f, 1.0f));
        const Scripting::Ref<Image> handleImage = AddGraphic<Image>(handle);
        handleImage->set_sprite(resources.knob);
        handleImage->set_color(s_DefaultSelectableColor);
        const Scripting::Ref<RectTransform> handleRect = RectOf(handle);
        handleRect->set_sizeDelta(Vector2(20.0f, 0.0f));

        const Scripting::Ref<Slider> slider = root->AddComponent<Slider>();
        slider->set_fillRect(fillRect);
        slider->set_handleRect(handleRect);
        slider->set_targetGraphic(Scripting::Ref<Graphic>(handleImage));
        slider->set_direction(Slider::Direction::LeftToRight);
        SetDefaultColorTransitionValues(Scripting::Ref<Selectable>(slider));
        return root;
    }

    Scripting::Ref<GameObject> DefaultControls::CreateScrollbar(Resources resources)
    {
        const Scripting::Ref<GameObject> scrollbarRoot = CreateUIElementRoot(Scripting::NewString(kScrollbarName), s_ThinElementSize);
        const Scripting::Ref<GameObject> sliderArea = Child(kSlideZoneName, scrollbarRoot);
        const Scripting::Ref<GameObject> handle = Child(kKnobName, sliderArea);
        SlicedImage(scrollbarRoot, resources.background, s_DefaultSelectableColor);
        const Scripting::Ref<Image> handleImage = SlicedImage(handle, resources.standard, s_DefaultSelectableColor);
        const Scripting::Ref<RectTransform> sliderAreaRect = RectOf(sliderArea);
        sliderAreaRect->set_sizeDelta(Vector2(-20.0f, -20.0f));
        sliderAreaRect->set_anchorMin(Vector2(0.0f, 0.0f));
        sliderAreaRect->set_anchorMax(Vector2(1.0f, 1.0f));
        const Scripting::Ref<RectTransform> handleRect = RectOf(handle);
        handleRect->set_sizeDelta(Vector2(20.0f, 20.0f));
        const Scripting::Ref<Scrollbar> scrollbar = scrollbarRoot->AddComponent<Scrollbar>();
        scrollbar->set_handleRect(handleRect);
        scrollbar->set_targetGraphic(Scripting::Ref<Graphic>(handleImage));
        SetDefaultColorTransitionValues(Scripting::Ref<Selectable>(scrollbar));
        return scrollbarRoot;
    }

    Scripting::Ref<GameObject> DefaultControls::CreateToggle(Resources resources)
    {
        const Scripting::Ref<GameObject> toggleRoot = CreateUIElementRoot(Scripting::NewString(kToggleName), s_ThinElementSize);
        const Scripting::Ref<GameObject> background = Child(kTrackName, toggleRoot);
        const Scripting::Ref<GameObject> checkmark = Child(kTickName, background);
        const Scripting::Ref<GameObject> childLabel = Child(kTitleName, toggleRoot);
        const Scripting::Ref<Toggle> toggle = toggleRoot->AddComponent<Toggle>();
        toggle->set_isOn(true);
        const Scripting::Ref<Image> bgImage = SlicedImage(background, resources.standard, s_DefaultSelectableColor);
        const Scripting::Ref<Image> checkmarkImage = AddGraphic<Image>(checkmark);
        checkmarkImage->set_sprite(resources.checkmark);
        const Scripting::Ref<Text> label = AddGraphic<Text>(childLabel);
        label->set_text(toggleRoot->get_name());
        SetDefaultTextValues(label);
        toggle->graphic = Scripting::Ref<Graphic>(checkmarkImage);
        toggle->set_targetGraphic(Scripting::Ref<Graphic>(bgImage));
        SetDefaultColorTransitionValues(Scripting::Ref<Selectable>(toggle));

        const Scripting::Ref<RectTransform> bgRect = RectOf(background);
        bgRect->set_anchorMin(Vector2(0.0f, 1.0f));
        bgRect->set_anchorMax(Vector2(0.0f, 1.0f));
        bgRect->set_anchoredPosition(Vector2(10.0f, -10.0f));
        bgRect->set_sizeDelta(Vector2(20.0f, 20.0f));
        const Scripting::Ref<RectTransform> checkmarkRect = RectOf(checkmark);
        checkmarkRect->set_anchorMin(Vector2(0.5f, 0.5f));
        checkmarkRect->set_anchorMax(Vector2(0.5f, 0.5f));
        checkmarkRect->set_anchoredPosition(Vector2(0.0f, 0.0f));
        checkmarkRect->set_sizeDelta(Vector2(20.0f, 20.0f));
        const Scripting::Ref<RectTransform> labelRect = RectOf(childLabel);
        labelRect->set_anchorMin(Vector2(0.0f, 0.0f));
        labelRect->set_anchorMax(Vector2(1.0f, 1.0f));
        labelRect->set_offsetMin(Vector2(23.0f, 1.0f));
        labelRect->set_offsetMax(Vector2(-5.0f, -2.0f));
        return toggleRoot;
    }

    Scripting::Ref<GameObject> DefaultControls::CreateInputField(Resources resources)
    {
        const Scripting::Ref<GameObject> root = CreateUIElementRoot(Scripting::NewString(kInputFieldName), s_ThickElementSize);
        const Scripting::Ref<GameObject> childPlaceholder = Child(kHintName, root);
        const Scripting::Ref<GameObject> childText = Child(kTextName, root);
        SlicedImage(root, resources.inputField, s_DefaultSelectableColor);
        const Scripting::Ref<InputField> inputField = root->AddComponent<InputField>();
        SetDefaultColorTransitionValues(Scripting::Ref<Selectable>(inputField));

        const Scripting::Ref<Text> text = AddGraphic<Text>(childText);
        text->set_text(Scripting::NewString(""));
        text->set_supportRichText(false);
        SetDefaultTextValues(text);
        const Scripting::Ref<Text> placeholder = AddGraphic<Text>(childPlaceholder);
        placeholder->set_text(Scripting::NewString(kHintSentence));
        placeholder->set_fontStyle(FontStyle(2));
        Color placeholderColor = text->get_color();
        placeholderColor.a *= 0.5f;
        placeholder->set_color(placeholderColor);

        for (const Scripting::Ref<GameObject>& child : {childText, childPlaceholder})
        {
            const Scripting::Ref<RectTransform> rect = RectOf(child);
            rect->set_anchorMin(Vector2(0.0f, 0.0f));
            rect->set_anchorMax(Vector2(1.0f, 1.0f));
            rect->set_sizeDelta(Vector2(0.0f, 0.0f));
            rect->set_offsetMin(Vector2(10.0f, 6.0f));
            rect->set_offsetMax(Vector2(-10.0f, -7.0f));
        }
        inputField->set_textComponent(text);
        inputField->set_placeholder(Scripting::Ref<Graphic>(placeholder));
        return root;
    }

    Scripting::Ref<GameObject> DefaultControls::CreateDropdown(Resources resources)
    {
        const Scripting::Ref<GameObject> root = CreateUIElementRoot(Scripting::NewString(kDropdownName), s_ThickElementSize);
        const Scripting::Ref<GameObject> label = Child(kTitleName, root);
        const Scripting::Ref<GameObject> arrow = Child(kChevronName, root);
        const Scripting::Ref<GameObject> templateObject = Child(kListTemplateName, root);
        const Scripting::Ref<GameObject> viewport = Child(kViewName, templateObject);
        const Scripting::Ref<GameObject> content = Child(kRowsName, viewport);
        const Scripting::Ref<GameObject> item = Child(kRowName, content);
        const Scripting::Ref<GameObject> itemBackground = Child(kRowBackName, item);
        const Scripting::Ref<GameObject> itemCheckmark = Child(kRowTickName, item);
        const Scripting::Ref<GameObject> itemLabel = Child(kRowTitleName, item);

        // The list's bar: the scroll bar factory's, aligned to the template.
        const Scripting::Ref<GameObject> scrollbar = CreateScrollbar(resources);
        scrollbar->set_name(Scripting::NewString(kScrollbarName));
        SetParentAndAlign(scrollbar, templateObject);
        const Scripting::Ref<Scrollbar> scrollbarScrollbar = scrollbar->GetComponent<Scrollbar>();
        scrollbarScrollbar->SetDirection(Scrollbar::Direction::BottomToTop, true);
        const Scripting::Ref<RectTransform> vScrollbarRT = RectOf(scrollbar);
        vScrollbarRT->set_anchorMin(Vector2(1.0f, 0.0f));
        vScrollbarRT->set_anchorMax(Vector2(1.0f, 1.0f));
        vScrollbarRT->set_pivot(Vector2(1.0f, 1.0f));
        vScrollbarRT->set_sizeDelta(Vector2(vScrollbarRT->get_sizeDelta().x, 0.0f));

        const Scripting::Ref<Text> itemLabelText = AddGraphic<Text>(itemLabel);
        SetDefaultTextValues(itemLabelText);
        itemLabelText->set_alignment(TextAnchor(3));
        const Scripting::Ref<Image> itemBackgroundImage = AddGraphic<Image>(itemBackground);
        itemBackgroundImage->set_color(Color(245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f));
        const Scripting::Ref<Image> itemCheckmarkImage = AddGraphic<Image>(itemCheckmark);
        itemCheckmarkImage->set_sprite(resources.checkmark);
        const Scripting::Ref<Toggle> itemToggle = item->AddComponent<Toggle>();
        itemToggle->set_targetGraphic(Scripting::Ref<Graphic>(itemBackgroundImage));
        itemToggle->graphic = Scripting::Ref<Graphic>(itemCheckmarkImage);
        itemToggle->set_isOn(true);

        SlicedImage(templateObject, resources.standard, s_DefaultSelectableColor);
        const Scripting::Ref<ScrollRect> templateScrollRect = templateObject->AddComponent<ScrollRect>();
        templateScrollRect->set_content(RectOf(content));
        templateScrollRect->set_viewport(RectOf(viewport));
        templateScrollRect->set_horizontal(false);
        templateScrollRect->set_movementType(ScrollRect::MovementType::Clamped);
        templateScrollRect->set_verticalScrollbar(scrollbarScrollbar);
        templateScrollRect->set_verticalScrollbarVisibility(ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
        templateScrollRect->set_verticalScrollbarSpacing(-3.0f);

        viewport->AddComponent<Mask>()->set_showMaskGraphic(false);
        SlicedImage(viewport, resources.mask, s_DefaultSelectableColor);

        const Scripting::Ref<Text> labelText = AddGraphic<Text>(label);
        SetDefaultTextValues(labelText);
        labelText->set_alignment(TextAnchor(3));
        AddGraphic<Image>(arrow)->set_sprite(resources.dropdown);

        const Scripting::Ref<Image> backgroundImage = SlicedImage(root, resources.standard, s_DefaultSelectableColor);
        const Scripting::Ref<Dropdown> dropdown = root->AddComponent<Dropdown>();
        dropdown->set_targetGraphic(Scripting::Ref<Graphic>(backgroundImage));
        SetDefaultColorTransitionValues(Scripting::Ref<Selectable>(dropdown));
        dropdown->set_template(RectOf(templateObject));
        dropdown->set_captionText(labelText);
        dropdown->set_itemText(itemLabelText);
        itemLabelText->set_text(Scripting::NewString(kOptionTexts[0]));
        for (const char* option : kOptionTexts)
            dropdown->get_options()->Add(OptionData::New(Scripting::NewString(option), nullptr));
        dropdown->RefreshShownValue();

        const Scripting::Ref<RectTransform> labelRT = RectOf(label);
        labelRT->set_anchorMin(Vector2(0.0f, 0.0f));
        labelRT->set_anchorMax(Vector2(1.0f, 1.0f));
        labelRT->set_offsetMin(Vector2(10.0f, 6.0f));
        labelRT->set_offsetMax(Vector2(-25.0f, -7.0f));
        const Scripting::Ref<RectTransform> arrowRT = RectOf(arrow);
        arrowRT->set_anchorMin(Vector2(1.0f, 0.5f));
        arrowRT->set_anchorMax(Vector2(1.0f, 0.5f));
        arrowRT->set_sizeDelta(Vector2(20.0f, 20.0f));
        arrowRT->set_anchoredPosition(Vector2(-15.0f, 0.0f));
        const Scripting::Ref<RectTransform> templateRT = RectOf(templateObject);
        templateRT->set_anchorMin(Vector2(0.0f, 0.0f));
        templateRT->set_anchorMax(Vector2(1.0f, 0.0f));
        templateRT->set_pivot(Vector2(0.5f, 1.0f));
        templateRT->set_anchoredPosition(Vector2(0.0f, 2.0f));
        templateRT->set_sizeDelta(Vector2(0.0f, 150.0f));
        const Scripting::Ref<RectTransform> viewportRT = RectOf(viewport);
        viewportRT->set_anchorMin(Vector2(0.0f, 0.0f));
        viewportRT->set_anchorMax(Vector2(1.0f, 1.0f));
        viewportRT->set_sizeDelta(Vector2(-18.0f, 0.0f));
        viewportRT->set_pivot(Vector2(0.0f, 1.0f));
        const Scripting::Ref<RectTransform> contentRT = RectOf(content);
        contentRT->set_anchorMin(Vector2(0.0f, 1.0f));
        contentRT->set_anchorMax(Vector2(1.0f, 1.0f));
        contentRT->set_pivot(Vector2(0.5f, 1.0f));
        contentRT->set_anchoredPosition(Vector2(0.0f, 0.0f));
        contentRT->set_sizeDelta(Vector2(0.0f, 28.0f));
        const Scripting::Ref<RectTransform> itemRT = RectOf(item);
        itemRT->set_anchorMin(Vector2(0.0f, 0.5f));
        itemRT->set_anchorMax(Vector2(1.0f, 0.5f));
        itemRT->set_sizeDelta(Vector2(0.0f, 20.0f));
        const Scripting::Ref<RectTransform> itemBackgroundRT = RectOf(itemBackground);
        itemBackgroundRT->set_anchorMin(Vector2(0.0f, 0.0f));
        itemBackgroundRT->set_anchorMax(Vector2(1.0f, 1.0f));
        itemBackgroundRT->set_sizeDelta(Vector2(0.0f, 0.0f));
        const Scripting::Ref<RectTransform> itemCheckmarkRT = RectOf(itemCheckmark);
        itemCheckmarkRT->set_anchorMin(Vector2(0.0f, 0.5f));
        itemCheckmarkRT->set_anchorMax(Vector2(0.0f, 0.5f));
        itemCheckmarkRT->set_sizeDelta(Vector2(20.0f, 20.0f));
        itemCheckmarkRT->set_anchoredPosition(Vector2(10.0f, 0.0f));
        const Scripting::Ref<RectTransform> itemLabelRT = RectOf(itemLabel);
        itemLabelRT->set_anchorMin(Vector2(0.0f, 0.0f));
        itemLabelRT->set_anchorMax(Vector2(1.0f, 1.0f));
        itemLabelRT->set_offsetMin(Vector2(20.0f, 1.0f));
        itemLabelRT->set_offsetMax(Vector2(-10.0f, -2.0f));

        templateObject->SetActive(false);
        return root;
    }

    Scripting::Ref<GameObject> DefaultControls::CreateScrollView(Resources resources)
    {
        const Scripting::Ref<GameObject> root = CreateUIElementRoot(Scripting::NewString(kScrollAreaName), Vector2(200.0f, 200.0f));
        const Scripting::Ref<GameObject> viewport = Child(kViewName, root);
        const Scripting::Ref<GameObject> content = Child(kRowsName, viewport);

        const Scripting::Ref<GameObject> hScrollbar = CreateScrollbar(resources);
        hScrollbar->set_name(Scripting::NewString(kHorizontalBarName));
        SetParentAndAlign(hScrollbar, root);
        const Scripting::Ref<RectTransform> hScrollbarRT = RectOf(hScrollbar);
        hScrollbarRT->set_anchorMin(Vector2(0.0f, 0.0f));
        hScrollbarRT->set_anchorMax(Vector2(1.0f, 0.0f));
        hScrollbarRT->set_pivot(Vector2(0.0f, 0.0f));
        hScrollbarRT->set_sizeDelta(Vector2(0.0f, hScrollbarRT->get_sizeDelta().y));

        const Scripting::Ref<GameObject> vScrollbar = CreateScrollbar(resources);
        vScrollbar->set_name(Scripting::NewString(kVerticalBarName));
        SetParentAndAlign(vScrollbar, root);
        vScrollbar->GetComponent<Scrollbar>()->SetDirection(Scrollbar::Direction::BottomToTop, true);
        const Scripting::Ref<RectTransform> vScrollbarRT = RectOf(vScrollbar);
        vScrollbarRT->set_anchorMin(Vector2(1.0f, 0.0f));
        vScrollbarRT->set_anchorMax(Vector2(1.0f, 1.0f));
        vScrollbarRT->set_pivot(Vector2(1.0f, 1.0f));
        vScrollbarRT->set_sizeDelta(Vector2(vScrollbarRT->get_sizeDelta().x, 0.0f));

        const Scripting::Ref<RectTransform> viewportRT = RectOf(viewport);
        viewportRT->set_anchorMin(Vector2(0.0f, 0.0f));
        viewportRT->set_anchorMax(Vector2(1.0f, 1.0f));
        viewportRT->set_sizeDelta(Vector2(0.0f, 0.0f));
        viewportRT->set_pivot(Vector2(0.0f, 1.0f));
        const Scripting::Ref<RectTransform> contentRT = RectOf(content);
        contentRT->set_anchorMin(Vector2(0.0f, 1.0f));
        contentRT->set_anchorMax(Vector2(1.0f, 1.0f));
        contentRT->set_sizeDelta(Vector2(0.0f, 300.0f));
        contentRT->set_pivot(Vector2(0.0f, 1.0f));

        const Scripting::Ref<ScrollRect> scrollRect = root->AddComponent<ScrollRect>();
        scrollRect->set_content(contentRT);
        scrollRect->set_viewport(viewportRT);
        scrollRect->set_horizontalScrollbar(hScrollbar->GetComponent<Scrollbar>());
        scrollRect->set_verticalScrollbar(vScrollbar->GetComponent<Scrollbar>());
        scrollRect->set_horizontalScrollbarVisibility(ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
        scrollRect->set_verticalScrollbarVisibility(ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
        scrollRect->set_horizontalScrollbarSpacing(-3.0f);
        scrollRect->set_verticalScrollbarSpacing(-3.0f);
        SlicedImage(root, resources.background, s_PanelColor);
        viewport->AddComponent<Mask>()->set_showMaskGraphic(false);
        SlicedImage(viewport, resources.mask, s_DefaultSelectableColor);
        return root;
    }
}
