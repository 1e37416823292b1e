/*
 * Declares a script-visible dropdown, the option records it offers and the component that gathers
 * the parts of one row in the open list. The options sit in a wrapper object held by m_Options,
 * and the getter hands out the inner list itself. Click and submit lead to Show, cancel leads to
 * Hide, and the blocker, list and items have virtual create and destroy methods that a subclass
 * can replace. Scripts see these members through RegisterDropdownClasses, which binds them by
 * name, so a renamed member has to be changed there as well.
 */
#pragma once
// The engine UI's dropdown ("OrvanEngine.UI.dll"): a selectable showing the
// chosen option that, clicked or submitted, clones its checked template into
// a list of toggles on a sorting canvas above everything, stacked in option
// order and flipped to stay inside the canvas, behind a transparent blocker
// that closes it; the list fades in and out on unscaled time and is
// destroyed after its fade on real time. Main thread only.

#include "Scripts/EngineUI/UI/Text.h"
#include "Scripts/EngineUI/UI/Toggle.h"
#include "Scripts/EngineUI/UI/TweenRunner.h"

namespace OrvanEngine::UI
{
    // One choice: a text, an image or both, and either may be null. It has no link back to a
    // dropdown, so its setters just store and cause no redraw by themselves.
    class OptionData final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(OptionData)
    public:
        static Scripting::Ref<OptionData> New(Scripting::StringRef text = nullptr, Scripting::Ref<Sprite> image = nullptr);
        // The Construct overloads are what scripts reach as constructors. Each writes just the
        // fields it is given and leaves the others as the new object had them.
        void Construct() {}
        void Construct(Scripting::StringRef text) { m_Text = text; }
        void Construct(Scripting::Ref<Sprite> image) { m_Image = image; }
        void Construct(Scripting::StringRef text, Scripting::Ref<Sprite> image)
        {
            m_Text = text;
            m_Image = image;
        }
        Scripting::StringRef get_text() const { return m_Text; }
        void set_text(Scripting::StringRef value) { m_Text = value; }
        Scripting::Ref<Sprite> get_image() const { return m_Image; }
        void set_image(Scripting::Ref<Sprite> value) { m_Image = value; }

        Scripting::StringRef m_Text;
        Scripting::Ref<Sprite> m_Image;
    };

    // Puts the list behind one serializable object, so that the dropdown can store its options as
    // a single field.
    class OptionDataList final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(OptionDataList)
    public:
        using Options = System::Collections::Generic::List<Scripting::Ref<OptionData>>;
        static Scripting::Ref<OptionDataList> New();
        // Starts with an empty list rather than null, so options can be added straight after
        // construction.
        void Construct() { m_Options = Scripting::NewList<Scripting::Ref<OptionData>>(); }
        // Hands out the stored list, not a copy: adding to the result changes this object's
        // options.
        Scripting::Ref<Options> get_options() const { return m_Options; }
        // Keeps a reference to the caller's list, so later changes made by the caller show up here
        // too. Null is stored as it is.
        void set_options(Scripting::Ref<Options> value) { m_Options = value; }

        Scripting::Ref<Options> m_Options;
    };

    // Carries references to the parts of one row. They are plain fields that whoever builds the
    // item must fill; no getter searches for a missing component.
    class DropdownItem : public MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(DropdownItem)
    public:
        Scripting::Ref<Text> get_text() const { return m_Text; }
        void set_text(Scripting::Ref<Text> value) { m_Text = value; }
        Scripting::Ref<Image> get_image() const { return m_Image; }
        void set_image(Scripting::Ref<Image> value) { m_Image = value; }
        Scripting::Ref<RectTransform> get_rectTransform() const { return m_RectTransform; }
        void set_rectTransform(Scripting::Ref<RectTransform> value) { m_RectTransform = value; }
        Scripting::Ref<Toggle> get_toggle() const { return m_Toggle; }
        void set_toggle(Scripting::Ref<Toggle> value) { m_Toggle = value; }

        // This and OnCancel are registered by name next to the pointer-enter and cancel handler
        // interfaces, so a change of name or signature must be matched there.
        virtual void OnPointerEnter(Scripting::Ref<EventSystems::PointerEventData> eventData);
        virtual void OnCancel(Scripting::Ref<EventSystems::BaseEventData> eventData);

        Scripting::Ref<Text> m_Text;
        Scripting::Ref<Image> m_Image;
        Scripting::Ref<RectTransform> m_RectTransform;
        Scripting::Ref<Toggle> m_Toggle;
    };

    class Dropdown : public Selectable
    {
        ORVAN_SCRIPTING_CLASS(Dropdown)
    public:
        // A named, non-generic subclass of the int32 event, which lets it be registered as a class
        // nested in Dropdown.
        class DropdownEvent final : public Events::OrvanEvent<std::int32_t>
        {
            ORVAN_SCRIPTING_CLASS(DropdownEvent)
        public:
            // Passes its own class, so that the created object is a DropdownEvent to scripts and
            // not merely the base event.
            static Scripting::Ref<DropdownEvent> New() { return NewOf<DropdownEvent>(s_ScriptingClass); }
        };
        using ItemList = System::Collections::Generic::List<Scripting::Ref<DropdownItem>>;
        using AlphaRunner = CoroutineTween::TweenRunner<CoroutineTween::FloatTween>;

        static constexpr const char* kListName = "Dropdown List";
        static constexpr const char* kBlockerName = "Blocker";
        static constexpr const char* kItemPrefix = "Item ";
        static constexpr const char* kItemSeparator = ": ";
        static constexpr float kFadeDuration = 0.15f;

        void Construct();

        Scripting::Ref<RectTransform> get_template() const { return m_Template; }
        void set_template(Scripting::Ref<RectTransform> value);
        Scripting::Ref<Text> get_captionText() const { return m_CaptionText; }
        void set_captionText(Scripting::Ref<Text> value);
        Scripting::Ref<Image> get_captionImage() const { return m_CaptionImage; }
        void set_captionImage(Scripting::Ref<Image> value);
        Scripting::Ref<Text> get_itemText() const { return m_ItemText; }
        void set_itemText(Scripting::Ref<Text> value);
        Scripting::Ref<Image> get_itemImage() const { return m_ItemImage; }
        void set_itemImage(Scripting::Ref<Image> value);
        // Reads through the wrapper without a null test, so m_Options must already be set. The
        // result is the live list.
        Scripting::Ref<OptionDataList::Options> get_options() const { return m_Options->m_Options; }
        void set_options(Scripting::Ref<OptionDataList::Options> value);
        Scripting::Ref<DropdownEvent> get_onValueChanged() const { return m_OnValueChanged; }
        // Swaps the whole event object; listeners added to the previous one stay with that one.
        void set_onValueChanged(Scripting::Ref<DropdownEvent> value) { m_OnValueChanged = value; }
        std::int32_t get_value() const { return m_Value; }
        void set_value(std::int32_t value);

        // The overloads differ in what the list holds: finished options, texts or sprites.
        void AddOptions(Scripting::Ref<OptionDataList::Options> options);
        void AddOptions(Scripting::Ref<System::Collections::Generic::List<Scripting::StringRef>> options);
        void AddOptions(Scripting::Ref<System::Collections::Generic::List<Scripting::Ref<Sprite>>> options);
        void ClearOptions();
        void RefreshShownValue();
        void Show();
        void Hide();

        void Awake() override;
        void OnDisable() override;
        // Click and submit behave alike: the event data is ignored and the list is opened.
        virtual void OnPointerClick(Scripting::Ref<EventSystems::PointerEventData>) { Show(); }
        virtual void OnSubmit(Scripting::Ref<EventSystems::BaseEventData>) { Show(); }
        virtual void OnCancel(Scripting::Ref<EventSystems::BaseEventData>) { Hide(); }

        // The create and destroy methods come in pairs. The default list and item are clones made
        // by Instantiate, so a subclass that supplies objects in another way, from a pool for
        // example, should override both halves of a pair.
        virtual Scripting::Ref<GameObject> CreateBlocker(Scripting::Ref<Canvas> rootCanvas);
        virtual void DestroyBlocker(Scripting::Ref<GameObject> blocker) { OrvanEngine::Object::Destroy(blocker); }
        virtual Scripting::Ref<GameObject> CreateDropdownList(Scripting::Ref<GameObject> templateObject)
        {
            return OrvanEngine::Object::Instantiate(templateObject);
        }
        virtual void DestroyDropdownList(Scripting::Ref<GameObject> dropdownList) { OrvanEngine::Object::Destroy(dropdownList); }
        // Clones from the item component and returns the DropdownItem of the clone, so the caller
        // needs no lookup.
        virtual Scripting::Ref<DropdownItem> CreateItem(Scripting::Ref<DropdownItem> itemTemplate)
        {
            return OrvanEngine::Object::Instantiate(itemTemplate);
        }
        // Does nothing by default, unlike the other two destroy methods. It gives a subclass with
        // its own CreateItem the place to take its items back.
        virtual void DestroyItem(Scripting::Ref<DropdownItem> item) { (void)item; }

        void SetupTemplate();
        Scripting::Ref<DropdownItem> AddItem(const Scripting::Ref<OptionData>& data, bool selected,
                                             const Scripting::Ref<DropdownItem>& itemTemplate,
                                             const Scripting::Ref<ItemList>& items);
        void AlphaFadeList(float duration, float alpha);
        void AlphaFadeList(float duration, float start, float end);
        void SetAlpha(float alpha);
        void OnSelectItem(Scripting::Ref<Toggle> toggle);
        Scripting::Enumerator DelayedDestroyDropdownList(float delay);
        // Destroys the list and its items now (the delayed destruction's
        // work).
        void DestroyListNow();

        Scripting::Ref<RectTransform> m_Template;
        Scripting::Ref<Text> m_CaptionText;
        Scripting::Ref<Image> m_CaptionImage;
        Scripting::Ref<Text> m_ItemText;
        Scripting::Ref<Image> m_ItemImage;
        std::int32_t m_Value;
        Scripting::Ref<OptionDataList> m_Options;
        Scripting::Ref<DropdownEvent> m_OnValueChanged;
        Scripting::Ref<GameObject> m_Dropdown;
        Scripting::Ref<GameObject> m_Blocker;
        Scripting::Ref<ItemList> m_Items;
        Scripting::Ref<AlphaRunner> m_AlphaTweenRunner;
        Scripting::Bool validTemplate;

        // One object for all dropdowns, so it outlives any single one until ResetStatics drops it,
        // which ResetEngineUIStatics does along with the other UI statics.
        inline static Scripting::Ref<OptionData> s_NoOptionData;
        static void ResetStatics() { s_NoOptionData = nullptr; }
    };

    // The base classes, Selectable among them, must be registered before this is called.
    void RegisterDropdownClasses(ScriptingImagePtr image);
}
