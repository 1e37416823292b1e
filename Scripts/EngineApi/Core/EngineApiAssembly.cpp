// "OrvanEngine.dll": the engine's script-facing API, registered when the
// scripting manager first opens the assembly.

#include "Platform/ManagedRuntime/ScriptingAssemblyList.h"
#include "Scripts/EngineApi/Analytics/AnalyticsApi.h"
#include "Scripts/EngineApi/Android/AndroidJavaBridge.h"
#include "Scripts/EngineApi/Animation/AnimationRegistration.h"
#include "Scripts/EngineApi/Core/EngineCoreClasses.h"
#include "Scripts/EngineApi/Events/Events.h"
#include "Scripts/EngineApi/Math/MathRegistration.h"
#include "Scripts/EngineApi/Physics/PhysicsRegistration.h"
#include "Scripts/EngineApi/Networking/NetworkApi.h"
#include "Scripts/EngineApi/Web/WebRequestApi.h"
#include "Scripts/EngineApi/Rendering/RenderingRegistration.h"
#include "Scripts/EngineApi/GUI/GUIRegistration.h"
#include "Scripts/EngineApi/Text/TextRegistration.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineApi/SocialPlatforms/SocialResults.h"
#include "Scripts/EngineApi/iOS/iOSApi.h"
#include "Scripts/IMGUI/IMGUIRegistration.h"

void RegisterEngineApiAssembly(ScriptingImagePtr image)
{
    RegisterEngineApiMathClasses(image);
    RegisterEngineCoreClasses(image);
    RegisterEngineServiceClasses(image);
    OrvanEngine::Events::RegisterEventClasses(image);
    RegisterEngineApiPhysicsClasses(image);
    RegisterEngineApiAnimationClasses(image);
    OrvanEngine::RegisterWebRequestClasses(image);
    OrvanEngine::RegisterNetworkClasses(image);
    OrvanEngine::RegisterAnalyticsClasses(image);
    OrvanEngine::RegisterAndroidJavaBridgeClasses(image);
    RegisterEngineApiRenderingClasses(image);
    RegisterEngineApiTextClasses(image);
    OrvanEngine::RegisterCanvasClasses(image);
    RegisterIMGUIScriptClasses(image);
    RegisterEngineApiGUIClasses(image);
    OrvanEngine::iOS::RegisterIOSClasses(image);
    OrvanEngine::SocialPlatforms::RegisterSocialResultClasses(image);
}
