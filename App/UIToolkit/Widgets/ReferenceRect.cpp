/*
 * Picks one rectangle source by testing the target first and the camera last, and tags the result
 * with the source that supplied it. Each branch for a live target returns, so the camera counts
 * only when the target is missing. Nothing is kept between calls.
 */
#include "App/UIToolkit/Widgets/ReferenceRectInternal.h"

#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

using namespace OrvanEngine;
using Scripting::Ref;

namespace ScreenHelpers
{
    namespace
    {
        bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }

        // Flattens the box to x and y, anchored at its minimum corner; depth is dropped.
        Rect FromBounds(const Bounds& b)
        {
            const Vector3 min = b.get_min();
            const Vector3 size = b.get_size();
            return Rect(min.x, min.y, size.x, size.y);
        }
    }

    Reference FindReference(Ref<GameObject> target, Ref<Transform> base, Ref<Camera> camera, Ref<UIRoot> root)
    {
        Reference ref;
        if (Exists(target))
        {
            const Ref<Transform> parent = Exists(base) ? base->get_parent() : nullptr;
            const Ref<UIWidget> widget = target->GetComponent<UIWidget>();
            // Tested before the panel, so an object carrying both yields its widget bounds and
            // leaves ref.panel empty.
            if (Exists(widget))
            {
                ref.kind = ReferenceKind::Widget;
                ref.rect = FromBounds(widget->CalculateBounds(parent));
                return ref;
            }
            const Ref<UIPanel> panel = target->GetComponent<UIPanel>();
            if (Exists(panel))
            {
                ref.kind = ReferenceKind::Panel;
                ref.panel = panel;
                if (panel->get_clipping() == std::int32_t(UIDrawCall::Clipping::None))
                {
                    const float width = float(Screen::get_width());
                    const float height = float(Screen::get_height());
                    // Half the root's units per screen pixel: a 1920 x 1080 screen with an active
                    // height of 720 gives 1/3, so x runs from -640 to 640 and y from -360 to 360.
                    // Without a root the rectangle stays in pixels.
                    const float ratio = Exists(root) ? float(root->get_activeHeight()) / height * 0.5f : 0.5f;
                    ref.rect = Rect::MinMaxRect(-width * ratio, -height * ratio, width * ratio, height * ratio);
                }
                else
                {
                    const Vector4 c = panel->get_finalClipRegion();
                    // The region holds centre and size, Rect wants the minimum corner: (10, 20,
                    // 200, 100) becomes (-90, -30, 200, 100).
                    ref.rect = Rect(c.x - c.z * 0.5f, c.y - c.w * 0.5f, c.z, c.w);
                }
                return ref;
            }
            ref.kind = ReferenceKind::Bounds;
            ref.rect = FromBounds(LoomMath::RelativeWidgetBounds(Exists(parent) ? parent : base, target->get_transform()));
            return ref;
        }
        if (Exists(camera))
        {
            ref.kind = ReferenceKind::Camera;
            ref.rect = camera->get_pixelRect();
        }
        // With neither source alive, kind is still None.
        return ref;
    }
}
