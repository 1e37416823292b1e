/*
 * Registers the engine API's classes by handing the image to the math registration.
 */
#include "Scripts/EngineApi/EngineApiAssembly.h"

#include "Scripts/EngineApi/Math/MathRegistration.h"

void RegisterEngineApiAssembly(ScriptingImagePtr image)
{
    RegisterEngineApiMathClasses(image);
}
