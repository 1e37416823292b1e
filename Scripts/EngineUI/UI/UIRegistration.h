#pragma once
// Registration of the canvas UI's rebuild, clipping and layout classes, and
// the reset of their class-wide state.

#include "Platform/ManagedRuntime/Forward.h"

namespace OrvanEngine::UI
{
    void RegisterRebuildAndLayoutClasses(ScriptingImagePtr image);
    void ResetRebuildAndLayoutStatics();
    // The vertex helper, graphics, stencil masks and mesh effects.
    void RegisterGraphicClasses(ScriptingImagePtr image);
    void ResetGraphicStatics();
    void RegisterGraphicRaycaster(ScriptingImagePtr image);
    void RegisterRawImage(ScriptingImagePtr image);
    void RegisterImage(ScriptingImagePtr image);
    void RegisterTextClasses(ScriptingImagePtr image);
    void RegisterSelectableClasses(ScriptingImagePtr image);
    // Toggles, slider, scroll bar and scroll rect.
    void RegisterControlClasses(ScriptingImagePtr image);
    void RegisterCanvasScaler(ScriptingImagePtr image);
}
