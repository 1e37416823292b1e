/*
 * Passes one script image in turn to the functions that register the event, slider and text editor
 * classes.
 */
#include "Scripts/EngineApi/GUI/GUIRegistration.h"

#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/EngineApi/GUI/SliderHandler.h"
#include "Scripts/EngineApi/GUI/TextEditor.h"

void RegisterEngineApiGUIClasses(ScriptingImagePtr image)
{
    OrvanEngine::RegisterEventClass(image);
    OrvanEngine::RegisterSliderClasses(image);
    OrvanEngine::RegisterTextEditorClass(image);
}
