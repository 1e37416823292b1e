#pragma once
// The small auto-layout components ("OrvanEngine.UI.dll"): LayoutElement
// overrides the sizes a rectangle reports (priority 1) or leaves it out of
// its group; ContentSizeFitter sizes a rectangle to its own minimum or
// preferred size per axis; AspectRatioFitter keeps a width-to-height ratio.
// Main thread only.

#include "Scripts/EngineApi/Core/Display.h"
#include "Scripts/EngineApi/Core/RectTransform.h"
#include "Scripts/EngineUI/EventSystems/UIBehaviour.h"
#include "Scripts/EngineUI/UI/UIInterfaces.h"

namespace OrvanEngine::UI
{
    class LayoutElement : public EventSystems::UIBehaviour
    {
        ORVAN_SCRIPTING_CLASS(LayoutElement)
    public:
        void Construct();

        bool get_ignoreLayout() const { return m_IgnoreLayout; }
        void set_ignoreLayout(bool value);
        float get_minWidth() const { return m_MinWidth; }
        void set_minWidth(float value) { Set(m_MinWidth, value); }
        float get_minHeight() const { return m_MinHeight; }
        void set_minHeight(float value) { Set(m_MinHeight, value); }
        float get_preferredWidth() const { return m_PreferredWidth; }
        void set_preferredWidth(float value) { Set(m_PreferredWidth, value); }
        float get_preferredHeight() const { return m_PreferredHeight; }
        void set_preferredHeight(float value) { Set(m_PreferredHeight, value); }
        float get_flexibleWidth() const { return m_FlexibleWidth; }
        void set_flexibleWidth(float value) { Set(m_FlexibleWidth, value); }
        float get_flexibleHeight() const { return m_FlexibleHeight; }
        void set_flexibleHeight(float value) { Set(m_FlexibleHeight, value); }
        std::int32_t get_layoutPriority() const { return 1; }
        void CalculateLayoutInputHorizontal() {}
        void CalculateLayoutInputVertical() {}
        void SetDirty();

        void OnEnable() override { SetDirty(); }
        void OnDisable() override { SetDirty(); }
        void OnBeforeTransformParentChanged() override { SetDirty(); }
        void OnTransformParentChanged() override { SetDirty(); }
        void OnDidApplyAnimationProperties() override { SetDirty(); }

        Scripting::Bool m_IgnoreLayout;
        float m_MinWidth;
        float m_MinHeight;
        float m_PreferredWidth;
        float m_PreferredHeight;
        float m_FlexibleWidth;
        float m_FlexibleHeight;

    private:
        void Set(float& current, float value);
    };

    class ContentSizeFitter : public EventSystems::UIBehaviour
    {
        ORVAN_SCRIPTING_CLASS(ContentSizeFitter)
    public:
        enum class FitMode : std::int32_t
        {
            Unconstrained = 0,
            MinSize = 1,
            PreferredSize = 2,
        };

        FitMode get_horizontalFit() const { return m_HorizontalFit; }
        void set_horizontalFit(FitMode value);
        FitMode get_verticalFit() const { return m_VerticalFit; }
        void set_verticalFit(FitMode value);
        Scripting::Ref<RectTransform> get_rectTransform();
        void SetLayoutHorizontal();
        void SetLayoutVertical();
        void SetDirty();

        void OnEnable() override { SetDirty(); }
        void OnDisable() override;
        void OnRectTransformDimensionsChange() override { SetDirty(); }

        FitMode m_HorizontalFit;
        FitMode m_VerticalFit;
        Scripting::Ref<RectTransform> m_Rect;
        DrivenRectTransformTracker m_Tracker;

    private:
        void HandleSelfFittingAlongAxis(std::int32_t axis);
    };

    class AspectRatioFitter : public EventSystems::UIBehaviour
    {
        ORVAN_SCRIPTING_CLASS(AspectRatioFitter)
    public:
        enum class AspectMode : std::int32_t
        {
            None = 0,
            WidthControlsHeight = 1,
            HeightControlsWidth = 2,
            FitInParent = 3,
            EnvelopeParent = 4,
        };

        void Construct();

        AspectMode get_aspectMode() const { return m_AspectMode; }
        void set_aspectMode(AspectMode value);
        float get_aspectRatio() const { return m_AspectRatio; }
        void set_aspectRatio(float value);
        Scripting::Ref<RectTransform> get_rectTransform();
        void SetLayoutHorizontal() {}
        void SetLayoutVertical() {}
        void SetDirty() { UpdateRect(); }

        void OnEnable() override { SetDirty(); }
        void OnDisable() override;
        void OnRectTransformDimensionsChange() override { UpdateRect(); }

        AspectMode m_AspectMode;
        float m_AspectRatio;
        Scripting::Ref<RectTransform> m_Rect;
        DrivenRectTransformTracker m_Tracker;

    private:
        void UpdateRect();
        // A ratio of 0 or below would make infinite or undefined sizes.
        float UsableRatio() const { return m_AspectRatio > 0.001f ? m_AspectRatio : 0.001f; }
        float GetSizeDeltaToProduceSize(float size, std::int32_t axis);
        Vector2 GetParentSize();
    };

    void RegisterLayoutElementClasses(ScriptingImagePtr image);
}
