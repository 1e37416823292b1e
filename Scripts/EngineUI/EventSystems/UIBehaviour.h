#pragma once
// The base of every engine UI component ("OrvanEngine.UI.dll", namespace
// OrvanEngine.EventSystems): the engine's messages as virtual hooks that do
// nothing here. Main thread only.

#include "Scripts/EngineApi/Core/EngineObjects.h"

namespace OrvanEngine::EventSystems
{
    class UIBehaviour : public MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(UIBehaviour)
    public:
        virtual void Awake() {}
        virtual void OnEnable() {}
        virtual void Start() {}
        virtual void OnDisable() {}
        virtual void OnDestroy() {}
        virtual bool IsActive() { return get_isActiveAndEnabled(); }
        virtual void OnRectTransformDimensionsChange() {}
        virtual void OnBeforeTransformParentChanged() {}
        virtual void OnTransformParentChanged() {}
        virtual void OnDidApplyAnimationProperties() {}
        virtual void OnCanvasGroupChanged() {}
        virtual void OnCanvasHierarchyChanged() {}
        // The script object outlived its engine object.
        bool IsDestroyed() { return !OrvanEngine::Object::IsAlive(this); }
    };
}
