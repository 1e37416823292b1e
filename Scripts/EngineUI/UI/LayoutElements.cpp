#include "Scripts/EngineUI/UI/LayoutElements.h"

#include "Scripts/EngineUI/UI/LayoutRebuilder.h"

#include <cmath>

namespace OrvanEngine::UI
{
    namespace
    {
        bool Alive(const OrvanEngine::Object* object) { return OrvanEngine::Object::IsAlive(object); }
        constexpr std::int32_t kDrivenSizeDeltaX = 0x1000;
        constexpr std::int32_t kDrivenSizeDeltaY = 0x2000;
        constexpr std::int32_t kDrivenPlacement = 0x3F06;
    }

    // ---- Layout element ----

    void LayoutElement::Construct()
    {
        m_MinWidth = m_MinHeight = m_PreferredWidth = m_PreferredHeight = m_FlexibleWidth = m_FlexibleHeight = -1.0f;
    }

    void LayoutElement::set_ignoreLayout(bool value)
    {
        if (bool(m_IgnoreLayout) == value)
            return;
        m_IgnoreLayout = value;
        SetDirty();
    }

    void LayoutElement::Set(float& current, float value)
    {
        if (current == value)
            return;
        current = value;
        SetDirty();
    }

    void LayoutElement::SetDirty()
    {
        if (!IsActive())
            return;
        LayoutRebuilder::MarkLayoutForRebuild(CastAs<RectTransform>(get_transform()));
    }

    // ---- Content size fitter ----

    void ContentSizeFitter::set_horizontalFit(FitMode value)
    {
        if (m_HorizontalFit == value)
            return;
        m_HorizontalFit = value;
        SetDirty();
    }

    void ContentSizeFitter::set_verticalFit(FitMode value)
    {
        if (m_VerticalFit == value)
            return;
        m_VerticalFit = value;
        SetDirty();
    }

    Scripting::Ref<RectTransform> ContentSizeFitter::get_rectTransform()
    {
        if (!Alive(m_Rect.Get()))
            m_Rect = GetComponent<RectTransform>();
        return m_Rect;
    }

    void ContentSizeFitter::OnDisable()
    {
        m_Tracker.Clear();
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
        UIBehaviour::OnDisable();
    }

    void ContentSizeFitter::SetDirty()
    {
        if (!IsActive())
            return;
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    }

    void ContentSizeFitter::HandleSelfFittingAlongAxis(std::int32_t axis)
    {
        const FitMode fitting = axis == 0 ? m_HorizontalFit : m_VerticalFit;
        const Scripting::Ref<RectTransform> rect = get_rectTransform();
        if (fitting == FitMode::Unconstrained)
        {
            m_Tracker.Add(Scripting::Ref<OrvanEngine::Object>(this), rect, 0);
            return;
        }
        m_Tracker.Add(Scripting::Ref<OrvanEngine::Object>(this), rect, axis == 0 ? kDrivenSizeDeltaX : kDrivenSizeDeltaY);
        const float size = fitting == FitMode::MinSize ? LayoutUtility::GetMinSize(rect, axis)
                                                       : LayoutUtility::GetPreferredSize(rect, axis);
        rect->SetSizeWithCurrentAnchors(RectTransform::Axis(axis), size);
    }

    void ContentSizeFitter::SetLayoutHorizontal()
    {
        m_Tracker.Clear();
        HandleSelfFittingAlongAxis(0);
    }

    void ContentSizeFitter::SetLayoutVertical()
    {
        HandleSelfFittingAlongAxis(1);
    }

    // ---- Aspect ratio fitter ----

    void AspectRatioFitter::Construct()
    {
        m_AspectMode = AspectMode::None;
        m_AspectRatio = 1.0f;
    }

    void AspectRatioFitter::set_aspectMode(AspectMode value)
    {
        if (m_AspectMode == value)
            return;
        m_AspectMode = value;
        SetDirty();
    }

    void AspectRatioFitter::set_aspectRatio(float value)
    {
        if (m_AspectRatio == value)
            return;
        m_AspectRatio = value;
        SetDirty();
    }

    Scripting::Ref<RectTransform> AspectRatioFitter::get_rectTransform()
    {
        if (!Alive(m_Rect.Get()))
            m_Rect = GetComponent<RectTransform>();
        return m_Rect;
    }

    void AspectRatioFitter::OnDisable()
    {
        m_Tracker.Clear();
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
        UIBehaviour::OnDisable();
    }

    Vector2 AspectRatioFitter::GetParentSize()
    {
        const Scripting::Ref<RectTransform> parent = CastAs<RectTransform>(get_rectTransform()->get_parent());
        if (!Alive(parent.Get()))
            return Vector2(0.0f, 0.0f);
        return parent->get_rect().get_size();
    }

    float AspectRatioFitter::GetSizeDeltaToProduceSize(float size, std::int32_t axis)
    {
        const Scripting::Ref<RectTransform> rect = get_rectTransform();
        const Vector2 parent = GetParentSize();
        const float spread = axis == 0 ? rect->get_anchorMax().x - rect->get_anchorMin().x
                                       : rect->get_anchorMax().y - rect->get_anchorMin().y;
        return size - (axis == 0 ? parent.x : parent.y) * spread;
    }

    void AspectRatioFitter::UpdateRect()
    {
        if (!IsActive())
            return;
        m_Tracker.Clear();
        const Scripting::Ref<RectTransform> rect = get_rectTransform();
        const float ratio = UsableRatio();
        switch (m_AspectMode)
        {
        case AspectMode::WidthControlsHeight:
            m_Tracker.Add(Scripting::Ref<OrvanEngine::Object>(this), rect, kDrivenSizeDeltaY);
            rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, rect->get_rect().width / ratio);
            break;
        case AspectMode::HeightControlsWidth:
            m_Tracker.Add(Scripting::Ref<OrvanEngine::Object>(this), rect, kDrivenSizeDeltaX);
            rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, rect->get_rect().height * ratio);
            break;
        case AspectMode::FitInParent:
        case AspectMode::EnvelopeParent:
        {
            m_Tracker.Add(Scripting::Ref<OrvanEngine::Object>(this), rect, kDrivenPlacement);
            rect->set_anchorMin(Vector2(0.0f, 0.0f));
            rect->set_anchorMax(Vector2(1.0f, 1.0f));
            rect->set_anchoredPosition(Vector2(0.0f, 0.0f));
            Vector2 sizeDelta(0.0f, 0.0f);
            const Vector2 parentSize = GetParentSize();
            const bool wide = parentSize.y * ratio < parentSize.x;
            if (wide != (m_AspectMode == AspectMode::FitInParent))
                sizeDelta.y = GetSizeDeltaToProduceSize(parentSize.x / ratio, 1);
            else
                sizeDelta.x = GetSizeDeltaToProduceSize(parentSize.y * ratio, 0);
            rect->set_sizeDelta(sizeDelta);
            break;
        }
        default:
            break;
        }
    }
}
