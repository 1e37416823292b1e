/*
 * Hands the caller's image to five registration calls in a fixed order, styles first and the
 * layout utility last, and keeps no state of its own.
 */
#include "Scripts/IMGUI/IMGUIRegistration.h"

#include "Scripts/IMGUI/GUILayoutItems.h"
#include "Scripts/IMGUI/GUILayoutUtility.h"
#include "Scripts/IMGUI/GUISkin.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/GUIUtility.h"

void RegisterIMGUIScriptClasses(ScriptingImagePtr image)
{
    OrvanEngine::RegisterGUIStyleClasses(image);
    OrvanEngine::RegisterGUISkinClasses(image);
    OrvanEngine::RegisterGUIUtilityClasses(image);
    OrvanEngine::RegisterGUILayoutItemClasses(image);
    OrvanEngine::RegisterGUILayoutUtilityClasses(image);
}
