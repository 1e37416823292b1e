#pragma once
// The scale of a root canvas ("OrvanEngine.UI.dll"): a constant pixel
// size, a size matched to a reference resolution, or a constant physical
// size from the screen's dots per inch; written to the canvas only when it
// changes. Main thread only.

#include "Scripts/EngineApi/Math/Vectors.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/EventSystems/UIBehaviour.h"

namespace OrvanEngine::UI
{
    class CanvasScaler : public EventSystems::UIBehaviour
    {
        ORVAN_SCRIPTING_CLASS(CanvasScaler)
    public:
        enum class ScaleMode : std::int32_t
        {
            ConstantPixelSize = 0,
            ScaleWithScreenSize = 1,
            ConstantPhysicalSize = 2,
        };
        enum class ScreenMatchMode : std::int32_t
        {
            MatchWidthOrHeight = 0,
            Expand = 1,
            Shrink = 2,
        };
        enum class Unit : std::int32_t
        {
            Centimeters = 0,
            Millimeters = 1,
            Inches = 2,
            Points = 3,
            Picas = 4,
        };

        void Construct();

        ScaleMode get_uiScaleMode() const { return m_UiScaleMode; }
        void set_uiScaleMode(ScaleMode value) { m_UiScaleMode = value; }
        float get_referencePixelsPerUnit() const { return m_ReferencePixelsPerUnit; }
        void set_referencePixelsPerUnit(float value) { m_ReferencePixelsPerUnit = value; }
        float get_scaleFactor() const { return m_ScaleFactor; }
        // At least 0.01.
        void set_scaleFactor(float value) { m_ScaleFactor = value > 0.01f ? value : 0.01f; }
        Vector2 get_referenceResolution() const { return m_ReferenceResolution; }
        // A component within 0.00001 of 0 becomes 0.00001 with its sign.
        void set_referenceResolution(Vector2 value);
        ScreenMatchMode get_screenMatchMode() const { return m_ScreenMatchMode; }
        void set_screenMatchMode(ScreenMatchMode value) { m_ScreenMatchMode = value; }
        float get_matchWidthOrHeight() const { return m_MatchWidthOrHeight; }
        void set_matchWidthOrHeight(float value) { m_MatchWidthOrHeight = value; }
        Unit get_physicalUnit() const { return m_PhysicalUnit; }
        void set_physicalUnit(Unit value) { m_PhysicalUnit = value; }
        float get_fallbackScreenDPI() const { return m_FallbackScreenDPI; }
        void set_fallbackScreenDPI(float value) { m_FallbackScreenDPI = value; }
        float get_defaultSpriteDPI() const { return m_DefaultSpriteDPI; }
        void set_defaultSpriteDPI(float value) { m_DefaultSpriteDPI = value; }
        float get_dynamicPixelsPerUnit() const { return m_DynamicPixelsPerUnit; }
        void set_dynamicPixelsPerUnit(float value) { m_DynamicPixelsPerUnit = value; }

        void OnEnable() override;
        void OnDisable() override;
        void Update() { Handle(); }
        virtual void Handle();
        virtual void HandleWorldCanvas();
        virtual void HandleConstantPixelSize();
        virtual void HandleScaleWithScreenSize();
        virtual void HandleConstantPhysicalSize();
        // Written only when it differs from the last value written; a scale
        // that is not a positive number is never written.
        void SetScaleFactor(float scaleFactor);
        void SetReferencePixelsPerUnit(float referencePixelsPerUnit);

        ScaleMode m_UiScaleMode;
        float m_ReferencePixelsPerUnit;
        float m_ScaleFactor;
        Vector2 m_ReferenceResolution;
        ScreenMatchMode m_ScreenMatchMode;
        float m_MatchWidthOrHeight;
        Unit m_PhysicalUnit;
        float m_FallbackScreenDPI;
        float m_DefaultSpriteDPI;
        float m_DynamicPixelsPerUnit;
        Scripting::Ref<Canvas> m_Canvas;
        float m_PrevScaleFactor;
        float m_PrevReferencePixelsPerUnit;
    };

    void RegisterCanvasScaler(ScriptingImagePtr image);
}
