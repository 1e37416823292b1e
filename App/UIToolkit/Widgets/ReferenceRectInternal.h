#pragma once
// The rectangle that the stretch and the anchor components fit to: a target
// widget's bounds, a target panel's clip region (the screen, scaled through
// the root, for an unclipped panel), any other target's widget bounds, or a
// camera's pixel rectangle. Not for use outside this folder.

#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Rect.h"

class UIPanel;
class UIRoot;

namespace ScreenHelpers
{
    enum class ReferenceKind
    {
        None,
        Widget,
        Panel,
        Bounds,
        Camera,
    };

    struct Reference
    {
        ReferenceKind kind = ReferenceKind::None;
        OrvanEngine::Rect rect;
        // The target's panel, when the rectangle came from it.
        Scripting::Ref<UIPanel> panel;
    };

    // The first rule that applies, in the order above. Bounds are taken in
    // base's parent space (base's own space when it has none); widget
    // bounds of a widget without such a parent are its local corners.
    Reference FindReference(Scripting::Ref<OrvanEngine::GameObject> target, Scripting::Ref<OrvanEngine::Transform> base,
                            Scripting::Ref<OrvanEngine::Camera> camera, Scripting::Ref<UIRoot> root);
}
