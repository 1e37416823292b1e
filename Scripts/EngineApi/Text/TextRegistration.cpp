/*
 * Forwards one script image to the font and then the text generator class registration.
 */
#include "Scripts/EngineApi/Text/TextRegistration.h"

#include "Scripts/EngineApi/Text/Font.h"
#include "Scripts/EngineApi/Text/TextGenerator.h"

void RegisterEngineApiTextClasses(ScriptingImagePtr image)
{
    OrvanEngine::RegisterFontClasses(image);
    OrvanEngine::RegisterTextGeneratorClasses(image);
}
