// "Assembly-CSharp.dll": the app's scripts, registered when the scripting
// manager first opens the assembly.

#include "App/Scripts/Ads/AdRegistration.h"
#include "App/Scripts/AppBootstrap.h"
#include "App/Scripts/AppUiHelpers.h"
#include "App/Scripts/Tutorial.h"
#include "App/Scripts/UILinksMenu.h"
#include "App/Scripts/Analytics/EventManager.h"
#include "App/Scripts/Effects/EffectsRegistration.h"
#include "App/Scripts/MediaRegistration.h"
#include "App/Scripts/PlayerRegistration.h"
#include "App/Scripts/PresetScreen.h"
#include "App/Scripts/RotaryKnob.h"
#include "App/Scripts/SmallControllers.h"
#include "App/Scripts/WindowRegistration.h"
#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Text/TextAssetReader.h"
#include "App/UIToolkit/Widgets/WidgetsRegistration.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingAssemblyList.h"

void RegisterAssemblyCSharp(ScriptingImagePtr image)
{
    // The app's classes derive from the engine API's.
    LoadScriptingAssembly("OrvanEngine.dll");
    LoadScriptingAssembly("OrvanEngine.UI.dll");
    RegisterToolkitWidgetClasses(image);
    RegisterToolkitTextClasses(image);
    RegisterToolkitInteractionClasses(image);
    AppScripts::Corvalin::RegisterAnalyticsClasses(image);
    AdScripts::RegisterAdClasses(image);
    // The start-up hands its settings to the ad and analytics classes.
    AppScripts::RegisterStartupClasses(image);
    // The rows' fields name the knob.
    AppScripts::RegisterKnobClasses(image);
    AppScripts::RegisterEffectClasses(image);
    AppScripts::RegisterMediaClasses(image);
    AppScripts::RegisterWindowClasses(image);
    // The presets screen reads the rows' controls and the progress nudge.
    AppScripts::RegisterPresetClasses(image);
    AppScripts::RegisterPlayerClasses(image);
    AppScripts::RegisterUiHelperClasses(image);
    AppScripts::RegisterLinksMenuClasses(image);
    // The controllers' fields name the chain, the dialog and the loading bar.
    AppScripts::RegisterSmallControllerClasses(image);
    AppScripts::RegisterTutorialClasses(image);
}
