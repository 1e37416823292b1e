#pragma once
// Keeps a UI camera orthographic, with one world unit to one screen pixel:
// its orthographic size follows the camera's pixel height times the world
// scale. A UIRoot above disables it at start and sizes the camera itself,
// so it acts only on cameras outside a root. Main thread only.

#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

class UIOrthographicCamera : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIOrthographicCamera)
public:
    // Engine messages.
    void Start();
    // Writes the size only when it is not approximately the one it has.
    void Update();

    Scripting::Ref<OrvanEngine::Camera> mCam;
    Scripting::Ref<OrvanEngine::Transform> mTrans;
};
