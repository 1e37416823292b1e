/*
 * Fills the UI assembly's image with its script classes and, separately, drops the static state
 * that the C++ side of those classes keeps. A class must be registered after the class it names as
 * parent, so the sequence of calls carries meaning and a new entry belongs after its base.
 */
#include "Scripts/EngineUI/UI/EngineUIAssembly.h"

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingAssemblyList.h"
#include "Scripts/EngineUI/EventSystems/EventRegistration.h"
#include "Scripts/EngineUI/EventSystems/GraphicRaycaster.h"
#include "Scripts/EngineUI/EventSystems/InputModules.h"
#include "Scripts/EngineUI/EventSystems/PhysicsRaycasters.h"
#include "Scripts/EngineUI/UI/Dropdown.h"
#include "Scripts/EngineUI/UI/Image.h"
#include "Scripts/EngineUI/UI/InputField.h"
#include "Scripts/EngineUI/UI/Selectable.h"
#include "Scripts/EngineUI/UI/Text.h"
#include "Scripts/EngineUI/UI/TweenRunner.h"
#include "Scripts/EngineUI/UI/UICollections.h"
#include "Scripts/EngineUI/UI/UIRegistration.h"

void RegisterEngineUIAssembly(ScriptingImagePtr image)
{
    // The UI's classes derive from the engine API's.
    LoadScriptingAssembly("OrvanEngine.dll");
    OrvanEngine::UI::EngineUIGenericDefinition("OrvanEngine.UI.Collections", "IndexedSet", 1);
    OrvanEngine::UI::EngineUIGenericDefinition("OrvanEngine.UI", "ObjectPool", 1);
    OrvanEngine::UI::RegisterTweenClasses(image);
    // Comes early because later classes, the dropdown among them, pass the handler interfaces'
    // class pointers while they register.
    OrvanEngine::EventSystems::RegisterEventSystemsClasses(image);
    OrvanEngine::UI::RegisterRebuildAndLayoutClasses(image);
    OrvanEngine::UI::RegisterGraphicClasses(image);
    OrvanEngine::UI::RegisterGraphicRaycaster(image);
    OrvanEngine::UI::RegisterRawImage(image);
    OrvanEngine::UI::RegisterImage(image);
    OrvanEngine::UI::RegisterTextClasses(image);
    // Must precede the dropdown, which derives from Selectable and reads its class pointer.
    OrvanEngine::UI::RegisterSelectableClasses(image);
    OrvanEngine::UI::RegisterControlClasses(image);
    OrvanEngine::UI::RegisterInputFieldClasses(image);
    OrvanEngine::UI::RegisterDropdownClasses(image);
    OrvanEngine::EventSystems::RegisterInputModuleClasses(image);
    OrvanEngine::EventSystems::RegisterPhysicsRaycasters(image);
    OrvanEngine::UI::RegisterCanvasScaler(image);
}

namespace OrvanEngine::UI
{
    // Each class clears its own statics. One that gains a cached object has to be called from
    // here, or it keeps references from before the reset.
    void ResetEngineUIStatics()
    {
        EventSystems::ResetEventSystemsStatics();
        ResetRebuildAndLayoutStatics();
        ResetGraphicStatics();
        GraphicRaycaster::ResetStatics();
        Image::ResetStatics();
        FontUpdateTracker::ResetStatics();
        Selectable::ResetStatics();
        Dropdown::ResetStatics();
    }
}
