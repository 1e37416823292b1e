#pragma once
// Small helpers of the app's user interface ("Assembly-CSharp.dll").
//
// AppUiUtility: colours from hex texts, activation of a whole hierarchy,
// world position components, white button colours, click tracking and the
// analytics ping. A hex text shorter than six digits, or with other
// characters, raises System.ArgumentException.
//
// UiFactory builds toolkit parts from code with its atlas and font: clickable
// objects (a collider sized to the widget and a button whose clicks are
// tracked once each), popup lists and collider values.
//
// GuiPopupList: an immediate-mode popup list; opening one closes the one
// open before it at its next draw. Main thread only; show only inside
// OnGUI.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Rect.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

class UIAtlas;
class UIButton;
class UIButtonColor;
class UIFont;
class UIToggle;

namespace OrvanEngine
{
    class BoxCollider;
    class GUIContent;
    class GUIStyle;
    class Transform;
}

namespace AppScripts
{
    class AppUiUtility final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(AppUiUtility)
    public:
        static constexpr char16_t kHexPrefix[] = u"#";

        static OrvanEngine::Color colorFromHex(Scripting::StringRef hex);
        static void setActiveRecursively(Scripting::Ref<OrvanEngine::GameObject> object, bool active);
        static void setPositionX(Scripting::Ref<OrvanEngine::Transform> transform, float value);
        static void setPositionY(Scripting::Ref<OrvanEngine::Transform> transform, float value);
        static void setPositionZ(Scripting::Ref<OrvanEngine::Transform> transform, float value);
        static float positionX(Scripting::Ref<OrvanEngine::Transform> transform);
        static float positionY(Scripting::Ref<OrvanEngine::Transform> transform);
        static float positionZ(Scripting::Ref<OrvanEngine::Transform> transform);
        static void whitenButton(Scripting::Ref<UIButtonColor> colors);
        static void trackClicks(Scripting::Ref<UIButton> button, Scripting::StringRef name);
        static void analyticsPing();
    };

    // The four floats UiFactory::setColliderValues keeps on an object.
    class ColliderValues final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(ColliderValues)
    public:
        float x;
        float y;
        float width;
        float height;
    };

    // What UiFactory::createSlider makes: the slider's object and the
    // collider of its thumb.
    class UiSliderParts final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(UiSliderParts)
    public:
        Scripting::Ref<OrvanEngine::GameObject> slider;
        Scripting::Ref<OrvanEngine::BoxCollider> thumbCollider;
    };

    class UiFactory final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(UiFactory)
    public:
        static constexpr char16_t kClickedText[] = u" clicked";
        static constexpr char16_t kMissingSpriteLead[] = u"UiFactory: the atlas has no sprite for ";
        static constexpr char16_t kStretchBothLead[] = u"UiFactory: stretch one way only, not both or neither: ";
        static constexpr char16_t kThumbName[] = u"Thumb";
        static constexpr char16_t kForegroundName[] = u"Foreground";
        static constexpr char16_t kSliderLine[] = u"UiFactory: slider ";

        // A child with a label of the factory's font: one deeper than the
        // parent's widget, anchored to it on all four edges, size 100.
        Scripting::Ref<OrvanEngine::GameObject> createLabel(Scripting::Ref<OrvanEngine::GameObject> parent,
                                                            Scripting::StringRef name, Scripting::StringRef text);
        void setupLabel(Scripting::Ref<OrvanEngine::GameObject> object, Scripting::StringRef text);
        // A child with a plain widget at the parent's depth, sized like the
        // parent's widget or as given, stretched over the parent.
        Scripting::Ref<OrvanEngine::GameObject> createWidget(Scripting::Ref<OrvanEngine::GameObject> parent,
                                                             Scripting::StringRef name);
        Scripting::Ref<OrvanEngine::GameObject> createWidget(Scripting::Ref<OrvanEngine::GameObject> parent,
                                                             Scripting::StringRef name, std::int32_t width,
                                                             std::int32_t height);
        // A child with a sprite of the factory's atlas at its own size (or
        // as given), one deeper than the parent; a sprite the atlas lacks
        // is warned about with the object's name.
        Scripting::Ref<OrvanEngine::GameObject> createSprite(Scripting::Ref<OrvanEngine::GameObject> parent,
                                                             Scripting::StringRef name, Scripting::StringRef sprite);
        Scripting::Ref<OrvanEngine::GameObject> createSprite(Scripting::Ref<OrvanEngine::GameObject> parent,
                                                             Scripting::StringRef name, Scripting::StringRef sprite,
                                                             std::int32_t width, std::int32_t height);
        // As createSprite, keeping its aspect from the width (horizontal)
        // or the height (vertical) set to size.
        Scripting::Ref<OrvanEngine::GameObject> createStretchedSprite(Scripting::Ref<OrvanEngine::GameObject> parent,
                                                                      Scripting::StringRef name,
                                                                      Scripting::StringRef sprite, bool horizontal,
                                                                      bool vertical, std::int32_t size);

        // A slider on a stretched background sprite, with a vertical thumb
        // of the background's height and a foreground sprite (or a plain
        // widget without a name) of its size; its changes are logged.
        Scripting::Ref<UiSliderParts> createSlider(Scripting::Ref<OrvanEngine::GameObject> parent, Scripting::StringRef name,
                                                   Scripting::StringRef background, Scripting::StringRef foreground,
                                                   bool horizontal, bool vertical, std::int32_t size, float value,
                                                   std::int32_t steps);
        void makeClickable(Scripting::Ref<OrvanEngine::GameObject> object);
        void setupPopupList(Scripting::Ref<OrvanEngine::GameObject> object, Scripting::ArrayRef<Scripting::StringRef> items);
        void setColliderValues(Scripting::Ref<OrvanEngine::GameObject> object, float x, float y, float width, float height);

        Scripting::Ref<UIAtlas> atlas;
        Scripting::Ref<UIFont> font;

    private:
        Scripting::Ref<OrvanEngine::GameObject> Sprite(Scripting::Ref<OrvanEngine::GameObject> parent,
                                                       Scripting::StringRef name, Scripting::StringRef sprite,
                                                       std::int32_t width, std::int32_t height, bool sized);
    };

    // Links the drag-scroll component of its object to the first scroll
    // view among its parent's children, at wake-up.
    class DragScrollLinker final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(DragScrollLinker)
    public:
        void Awake();
    };

    // A four-component value a ToggleTweenPanel moves between its two
    // states. The scene's component decides where the value lives; this
    // one keeps it in a field and reads the same value for either state.
    class PanelValue : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(PanelValue)
    public:
        virtual OrvanEngine::Vector4 ReadValue(std::int32_t state);
        virtual void WriteValue(OrvanEngine::Vector4 value);

        OrvanEngine::Vector4 value;
    };

    // A panel that slides in and out with its toggle: the first component
    // of the written value says whether it is shown (1) or hidden (0).
    class ToggleTweenPanel final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(ToggleTweenPanel)
    public:
        static constexpr char16_t kToggledEvent[] = u"PanelToggled";

        void Start();
        void onToggle();

        Scripting::Ref<UIToggle> toggle;
        Scripting::Ref<PanelValue> valueSource;
        Scripting::Ref<PanelValue> valueTarget;
        Scripting::Ref<OrvanEngine::GameObject> sizeWidget;
    };

    // Stands in scenes where a behaviour is expected and none has work.
    class IdleBehaviour final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(IdleBehaviour)
    public:
        void Start() {}
        void Update() {}
    };

    class GuiPopupList final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(GuiPopupList)
    public:
        static constexpr char kButtonStyle[] = "button";
        static constexpr char kBoxStyle[] = "box";
        static constexpr char kListStyle[] = "label";

        static Scripting::Ref<GuiPopupList> New();
        void Construct();
        std::int32_t show(OrvanEngine::Rect position, Scripting::Ref<OrvanEngine::GUIContent> button,
                          Scripting::ArrayRef<Scripting::Ref<OrvanEngine::GUIContent>> list,
                          Scripting::Ref<OrvanEngine::GUIStyle> buttonStyle, Scripting::Ref<OrvanEngine::GUIStyle> boxStyle,
                          Scripting::Ref<OrvanEngine::GUIStyle> listStyle);
        // The content as text and the styles by our names in the skin.
        std::int32_t show(OrvanEngine::Rect position, Scripting::StringRef button,
                          Scripting::ArrayRef<Scripting::Ref<OrvanEngine::GUIContent>> list);
        static void ResetStatics()
        {
            closeAll = false;
            openControlId = -1;
        }

        Scripting::Bool isOpen;
        std::int32_t selected;

        inline static Scripting::Bool closeAll;
        inline static std::int32_t openControlId = -1;
    };

    void RegisterUiHelperClasses(ScriptingImagePtr image);
}
