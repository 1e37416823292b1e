/*
 * Works out a scale factor and a reference pixels per unit for a root canvas and writes both to
 * it. OnEnable looks up the canvas and runs Handle, which Update then repeats, so changed settings
 * or a resized screen take effect at the next update. Handle picks one handler by render mode and
 * scale mode, and each handler ends in the two setters. The setters compare with the value this
 * component last wrote, not with what the canvas holds. OnDisable sends 1 and 100 through the same
 * setters.
 */
#include "Scripts/EngineUI/UI/CanvasScaler.h"

#include "Scripts/EngineApi/Core/Display.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <cmath>

namespace OrvanEngine::UI
{
    void CanvasScaler::Construct()
    {
        m_UiScaleMode = ScaleMode::ConstantPixelSize;
        m_ReferencePixelsPerUnit = 100.0f;
        m_ScaleFactor = 1.0f;
        m_ReferenceResolution = Vector2(800.0f, 600.0f);
        m_ScreenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
        m_MatchWidthOrHeight = 0.0f;
        m_PhysicalUnit = Unit::Points;
        m_FallbackScreenDPI = 96.0f;
        m_DefaultSpriteDPI = 96.0f;
        m_DynamicPixelsPerUnit = 1.0f;
        // The remembered values start at 1 and 100, the pair OnDisable goes back to. A first pass
        // that computes the same pair therefore writes nothing to the canvas.
        m_PrevScaleFactor = 1.0f;
        m_PrevReferencePixelsPerUnit = 100.0f;
    }

    // HandleScaleWithScreenSize divides by both components, so neither may be 0. Plain 0 becomes
    // 0.00001, and -0.000001 becomes -0.00001.
    void CanvasScaler::set_referenceResolution(Vector2 value)
    {
        constexpr float kMinimum = 0.00001f;
        if (value.x > -kMinimum && value.x < kMinimum)
            value.x = (value.x < 0.0f ? -1.0f : 1.0f) * kMinimum;
        if (value.y > -kMinimum && value.y < kMinimum)
            value.y = (value.y < 0.0f ? -1.0f : 1.0f) * kMinimum;
        m_ReferenceResolution = value;
    }

    void CanvasScaler::OnEnable()
    {
        UIBehaviour::OnEnable();
        // The lookup must come before Handle, which does nothing without a live canvas. It is not
        // repeated until the next enable.
        m_Canvas = GetComponent<Canvas>();
        Handle();
    }

    void CanvasScaler::OnDisable()
    {
        // Going through the setters also brings the remembered values back to 1 and 100, so the
        // next enable compares against what was really written. If they never moved from there,
        // both calls return before they touch m_Canvas.
        SetScaleFactor(1.0f);
        SetReferencePixelsPerUnit(100.0f);
        UIBehaviour::OnDisable();
    }

    void CanvasScaler::Handle()
    {
        // The alive test comes first, as the root query needs a canvas to ask. Nested canvases are
        // left alone.
        if (!OrvanEngine::Object::IsAlive(m_Canvas.Get()) || !m_Canvas->get_isRootCanvas())
            return;
        // A world space canvas ignores m_UiScaleMode altogether.
        if (m_Canvas->get_renderMode() == RenderMode::WorldSpace)
        {
            HandleWorldCanvas();
            return;
        }
        switch (m_UiScaleMode)
        {
        case ScaleMode::ConstantPixelSize:
            HandleConstantPixelSize();
            break;
        case ScaleMode::ScaleWithScreenSize:
            HandleScaleWithScreenSize();
            break;
        case ScaleMode::ConstantPhysicalSize:
            HandleConstantPhysicalSize();
            break;
        }
    }

    void CanvasScaler::HandleWorldCanvas()
    {
        SetScaleFactor(m_DynamicPixelsPerUnit);
        SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
    }

    void CanvasScaler::HandleConstantPixelSize()
    {
        SetScaleFactor(m_ScaleFactor);
        SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
    }

    void CanvasScaler::HandleScaleWithScreenSize()
    {
        Vector2 screenSize{float(Screen::get_width()), float(Screen::get_height())};
        const std::int32_t displayIndex = m_Canvas->get_targetDisplay();
        const auto displays = Display::get_displays();
        // Display 0, a missing display list and an index past its end all keep the size taken from
        // Screen.
        if (displayIndex > 0 && !displays.IsNull() && displayIndex < displays.Length())
            screenSize = Vector2(float(displays[displayIndex]->get_renderingWidth()),
                                 float(displays[displayIndex]->get_renderingHeight()));
        const float rx = screenSize.x / m_ReferenceResolution.x;
        const float ry = screenSize.y / m_ReferenceResolution.y;
        float scaleFactor = 0.0f;
        switch (m_ScreenMatchMode)
        {
        case ScreenMatchMode::MatchWidthOrHeight:
        {
            // The ratios are averaged as powers of two, so doubling one side and halving the other
            // cancel out. With rx = 2, ry = 0.5 and a match of 0.5, the logarithms 1 and -1
            // average to 0 and the scale is 1; a plain average would give 1.25.
            const float logWidth = std::log(rx) / std::log(2.0f);
            const float logHeight = std::log(ry) / std::log(2.0f);
            // Limited to 0 (width alone) through 1 (height alone) here, because the property
            // setter stores the value as given.
            const float t = m_MatchWidthOrHeight < 0.0f ? 0.0f : (m_MatchWidthOrHeight > 1.0f ? 1.0f : m_MatchWidthOrHeight);
            const float logWeightedAverage = logWidth + (logHeight - logWidth) * t;
            scaleFactor = std::pow(2.0f, logWeightedAverage);
            break;
        }
        // For a 1600 by 900 screen and an 800 by 600 reference the ratios are 2 and 1.5. Expand
        // takes 1.5, which leaves room for at least the whole reference area; Shrink takes 2,
        // which never shows more than it.
        case ScreenMatchMode::Expand:
            scaleFactor = std::min(rx, ry);
            break;
        case ScreenMatchMode::Shrink:
            scaleFactor = std::max(rx, ry);
            break;
        }
        SetScaleFactor(scaleFactor);
        SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
    }

    // targetDpi is the number of units in an inch, so dpi / targetDpi is the number of pixels in
    // one unit. At 144 dpi with points the scale is 144 / 72 = 2, and with the default settings
    // the reference pixels per unit is 100 * 72 / 96 = 75.
    void CanvasScaler::HandleConstantPhysicalSize()
    {
        const float currentDpi = Screen::get_dpi();
        // A reported dpi of 0 counts as unknown; the default fallback of 96 then gives 96 / 72 =
        // 1.33 for points.
        const float dpi = currentDpi == 0.0f ? m_FallbackScreenDPI : currentDpi;
        float targetDpi = 1.0f;
        switch (m_PhysicalUnit)
        {
        case Unit::Centimeters:
            targetDpi = 2.54f;
            break;
        case Unit::Millimeters:
            targetDpi = 25.4f;
            break;
        case Unit::Inches:
            targetDpi = 1.0f;
            break;
        case Unit::Points:
            targetDpi = 72.0f;
            break;
        case Unit::Picas:
            targetDpi = 6.0f;
            break;
        }
        SetScaleFactor(dpi / targetDpi);
        SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit * targetDpi / m_DefaultSpriteDPI);
    }

    void CanvasScaler::SetScaleFactor(float scaleFactor)
    {
        // An unknown match mode gives 0 and a zero-size screen no number:
        // neither is a scale a canvas can lay out with.
        if (!std::isfinite(scaleFactor) || !(scaleFactor > 0.0f))
            return;
        // Exact comparison is enough: unchanged inputs compute the same float again. A value
        // written to the canvas by other code goes unnoticed until the computed scale changes.
        if (scaleFactor == m_PrevScaleFactor)
            return;
        m_Canvas->set_scaleFactor(scaleFactor);
        m_PrevScaleFactor = scaleFactor;
    }

    void CanvasScaler::SetReferencePixelsPerUnit(float referencePixelsPerUnit)
    {
        if (referencePixelsPerUnit == m_PrevReferencePixelsPerUnit)
            return;
        m_Canvas->set_referencePixelsPerUnit(referencePixelsPerUnit);
        m_PrevReferencePixelsPerUnit = referencePixelsPerUnit;
    }
}
