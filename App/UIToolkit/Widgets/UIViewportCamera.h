#pragma once
// Places its camera's viewport on the screen rectangle spanned by two
// marker objects, as a source camera sees them, and keeps the orthographic
// size proportional to that rectangle's height. Main thread only.

#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

class UIViewportCamera : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIViewportCamera)
public:
    // The field initialisers.
    void Construct();

    // Engine messages.
    void Start();
    // Writes the viewport and the size only when they change.
    void LateUpdate();

    // Settings, in stored order.
    Scripting::Ref<OrvanEngine::Camera> sourceCamera;
    Scripting::Ref<OrvanEngine::Transform> topLeft;
    Scripting::Ref<OrvanEngine::Transform> bottomRight;
    float fullSize;

    // Run time.
    Scripting::Ref<OrvanEngine::Camera> mCam;
};
