#include "App/UIToolkit/Widgets/LoomTools.h"

#include "Scripts/EngineApi/Core/Application.h"

using OrvanEngine::GameObject;
using EngineObject = OrvanEngine::Object;
using Scripting::Ref;

void LoomTools::SetActiveState(Ref<GameObject> go, bool state)
{
    if (EngineObject::op_Implicit(Ref<EngineObject>(go.Get())))
        go->SetActive(state);
}

void LoomTools::DestroyImmediateInEditor(Ref<EngineObject> obj)
{
    if (!EngineObject::op_Implicit(obj))
        return;
    if (OrvanEngine::Application::get_isEditor())
        EngineObject::DestroyImmediate(obj);
    else
        EngineObject::Destroy(obj);
}
