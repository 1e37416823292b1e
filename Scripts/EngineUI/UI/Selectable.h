#pragma once
// The base of the engine UI's interactive controls ("OrvanEngine.UI.dll"):
// the registry of enabled selectables for navigation, interactability with
// the canvas groups above, the visual states driven by pointer and
// selection events, their transitions (tint, sprite swap, animator trigger)
// and directional navigation; and Button, which raises its click event on a
// left click or a submit. Main thread only.

#include "Scripts/EngineApi/Animation/AnimationApi.h"
#include "Scripts/EngineUI/EventSystems/EventData.h"
#include "Scripts/EngineUI/UI/Image.h"

namespace OrvanEngine::UI
{
    class Selectable;

    struct Navigation
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        enum class Mode : std::int32_t
        {
            None = 0,
            Horizontal = 1,
            Vertical = 2,
            Automatic = 3,
            Explicit = 4,
        };

        static Navigation get_defaultNavigation();
        bool operator==(const Navigation& other) const;

        Mode m_Mode;
        Scripting::Ref<Selectable> m_SelectOnUp;
        Scripting::Ref<Selectable> m_SelectOnDown;
        Scripting::Ref<Selectable> m_SelectOnLeft;
        Scripting::Ref<Selectable> m_SelectOnRight;
    };

    struct ColorBlock
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        static ColorBlock get_defaultColorBlock();
        // Colours by colour equality, the two numbers exactly.
        bool operator==(const ColorBlock& other) const;

        Color m_NormalColor;
        Color m_HighlightedColor;
        Color m_PressedColor;
        Color m_DisabledColor;
        float m_ColorMultiplier;
        float m_FadeDuration;
    };

    struct SpriteState
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        bool operator==(const SpriteState& other) const;

        Scripting::Ref<Sprite> m_HighlightedSprite;
        Scripting::Ref<Sprite> m_PressedSprite;
        Scripting::Ref<Sprite> m_DisabledSprite;
    };

    class AnimationTriggers final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(AnimationTriggers)
    public:
        static Scripting::Ref<AnimationTriggers> New();
        void Construct();

        Scripting::StringRef m_NormalTrigger;
        Scripting::StringRef m_HighlightedTrigger;
        Scripting::StringRef m_PressedTrigger;
        Scripting::StringRef m_DisabledTrigger;
    };

    class Selectable : public EventSystems::UIBehaviour
    {
        ORVAN_SCRIPTING_CLASS(Selectable)
    public:
        using SelectableList = System::Collections::Generic::List<Scripting::Ref<Selectable>>;
        using GroupList = System::Collections::Generic::List<Scripting::Ref<CanvasGroup>>;

        enum class Transition : std::int32_t
        {
            None = 0,
            ColorTint = 1,
            SpriteSwap = 2,
            Animation = 3,
        };
        enum class SelectionState : std::int32_t
        {
            Normal = 0,
            Highlighted = 1,
            Pressed = 2,
            Disabled = 3,
        };

        void Construct();

        static Scripting::Ref<SelectableList> get_allSelectables();
        Navigation get_navigation() const { return m_Navigation; }
        void set_navigation(Navigation value);
        Transition get_transition() const { return m_Transition; }
        void set_transition(Transition value);
        ColorBlock get_colors() const { return m_Colors; }
        void set_colors(ColorBlock value);
        SpriteState get_spriteState() const { return m_SpriteState; }
        void set_spriteState(SpriteState value);
        Scripting::Ref<AnimationTriggers> get_animationTriggers() const { return m_AnimationTriggers; }
        void set_animationTriggers(Scripting::Ref<AnimationTriggers> value);
        Scripting::Ref<Graphic> get_targetGraphic() const { return m_TargetGraphic; }
        void set_targetGraphic(Scripting::Ref<Graphic> value);
        bool get_interactable() const { return m_Interactable; }
        void set_interactable(bool value);
        Scripting::Ref<Image> get_image() const;
        void set_image(Scripting::Ref<Image> value) { m_TargetGraphic = Scripting::Ref<Graphic>(value); }
        Scripting::Ref<Animator> get_animator() { return GetComponent<Animator>(); }
        SelectionState get_currentSelectionState() const { return m_CurrentSelectionState; }

        virtual bool IsInteractable() { return m_GroupsAllowInteraction && m_Interactable; }
        virtual void ClearStateInstantly();
        virtual void ApplyTransition(SelectionState state, bool instant);
        virtual Scripting::Ref<Selectable> FindSelectableLeft();
        virtual Scripting::Ref<Selectable> FindSelectableRight();
        virtual Scripting::Ref<Selectable> FindSelectableUp();
        virtual Scripting::Ref<Selectable> FindSelectableDown();
        // The best scored neighbour along the world direction.
        Scripting::Ref<Selectable> FindSelectableInDirection(Vector3 dir);
        static Vector3 PointOnRectEdge(Scripting::Ref<RectTransform> rect, Vector2 dir);
        void Select();

        virtual void OnMove(Scripting::Ref<EventSystems::AxisEventData> eventData);
        virtual void OnPointerDown(Scripting::Ref<EventSystems::PointerEventData> eventData);
        virtual void OnPointerUp(Scripting::Ref<EventSystems::PointerEventData> eventData);
        virtual void OnPointerEnter(Scripting::Ref<EventSystems::PointerEventData> eventData);
        virtual void OnPointerExit(Scripting::Ref<EventSystems::PointerEventData> eventData);
        virtual void OnSelect(Scripting::Ref<EventSystems::BaseEventData> eventData);
        virtual void OnDeselect(Scripting::Ref<EventSystems::BaseEventData> eventData);

        bool IsPressed();
        bool IsHighlighted(Scripting::Ref<EventSystems::BaseEventData> eventData);
        void ApplyCurrentState(bool instant);

        void Awake() override;
        void OnCanvasGroupChanged() override;
        void OnDidApplyAnimationProperties() override { ApplyCurrentState(false); }
        void OnEnable() override;
        void OnDisable() override;

        bool get_isPointerInside() const { return isPointerInside; }
        void set_isPointerInside(bool value) { isPointerInside = value; }
        bool get_isPointerDown() const { return isPointerDown; }
        void set_isPointerDown(bool value) { isPointerDown = value; }
        bool get_hasSelection() const { return hasSelection; }
        void set_hasSelection(bool value) { hasSelection = value; }

        static void ResetStatics() { s_List = nullptr; }

        Navigation m_Navigation;
        Transition m_Transition;
        ColorBlock m_Colors;
        SpriteState m_SpriteState;
        Scripting::Ref<AnimationTriggers> m_AnimationTriggers;
        Scripting::Bool m_Interactable;
        Scripting::Ref<Graphic> m_TargetGraphic;
        Scripting::Bool m_GroupsAllowInteraction;
        SelectionState m_CurrentSelectionState;
        Scripting::Ref<GroupList> m_CanvasGroupCache;
        Scripting::Bool isPointerInside;
        Scripting::Bool isPointerDown;
        Scripting::Bool hasSelection;

        inline static Scripting::Ref<SelectableList> s_List;

    protected:
        void MoveSelectionTo(const Scripting::Ref<EventSystems::AxisEventData>& eventData,
                             const Scripting::Ref<Selectable>& selectable);
        void RefreshState(const Scripting::Ref<EventSystems::BaseEventData>& eventData);
        void OnPropertyChanged() { ApplyCurrentState(false); }

    private:
        void StartColorFade(Color color, bool instant);
        void SwapSprite(const Scripting::Ref<Sprite>& sprite);
        void FireAnimationTrigger(const Scripting::StringRef& trigger);
        void RecomputeSelectionState(const Scripting::Ref<EventSystems::BaseEventData>& eventData);
    };

    class Button : public Selectable
    {
        ORVAN_SCRIPTING_CLASS(Button)
    public:
        class ButtonClickedEvent final : public Events::OrvanEvent<>
        {
            ORVAN_SCRIPTING_CLASS(ButtonClickedEvent)
        public:
            static Scripting::Ref<ButtonClickedEvent> New() { return NewOf<ButtonClickedEvent>(s_ScriptingClass); }
        };

        void Construct();

        Scripting::Ref<ButtonClickedEvent> get_onClick() const { return m_OnClick; }
        void set_onClick(Scripting::Ref<ButtonClickedEvent> value) { m_OnClick = value; }
        virtual void OnPointerClick(Scripting::Ref<EventSystems::PointerEventData> eventData);
        virtual void OnSubmit(Scripting::Ref<EventSystems::BaseEventData> eventData);

        Scripting::Ref<ButtonClickedEvent> m_OnClick;

    private:
        void Press();
    };

    void RegisterSelectableClasses(ScriptingImagePtr image);
}
