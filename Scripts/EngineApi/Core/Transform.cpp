#include "Scripts/EngineApi/Core/Transform.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/RectTransform.h"
#include "Scripts/EngineApi/Core/ValueInternalCalls.h"
#include "Scripts/EngineApi/Math/Matrix4x4.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#define TRANSFORM_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.Transform", method)

namespace OrvanEngine
{
    using Scripting::Ref;

    namespace
    {
        // The transforming pattern: the argument's copy and a zeroed result
        // both by address.
        template <class Site>
        Vector3 Apply(Site& site, Transform* self, Vector3 argument)
        {
            Vector3 result{};
            site.template Call<void>(static_cast<ScriptingObjectPtr>(self), &argument, &result);
            return result;
        }

        Ref<Transform> AsTransform(ScriptingObjectPtr object)
        {
            return Ref<Transform>(static_cast<Transform*>(object));
        }
    }

    Ref<Transform::Enumerator> Transform::Enumerator::New(Ref<Transform> outer)
    {
        auto* made = static_cast<Enumerator*>(NewScriptingObject(s_ScriptingClass));
        made->outer = outer;
        made->currentIndex = -1;
        return made;
    }

    bool Transform::Enumerator::MoveNext()
    {
        const std::int32_t count = outer->get_childCount();
        return ++currentIndex < count;
    }

    Ref<System::Object> Transform::Enumerator::get_Current()
    {
        return Ref<System::Object>(outer->GetChild(currentIndex).Get());
    }

    constinit InternalCallSite& Transform::s_GetPosition = TRANSFORM_ICALL("INTERNAL_get_position");
    constinit InternalCallSite& Transform::s_SetPosition = TRANSFORM_ICALL("INTERNAL_set_position");
    constinit InternalCallSite& Transform::s_GetLocalPosition = TRANSFORM_ICALL("INTERNAL_get_localPosition");
    constinit InternalCallSite& Transform::s_SetLocalPosition = TRANSFORM_ICALL("INTERNAL_set_localPosition");
    constinit InternalCallSite& Transform::s_GetRotation = TRANSFORM_ICALL("INTERNAL_get_rotation");
    constinit InternalCallSite& Transform::s_SetRotation = TRANSFORM_ICALL("INTERNAL_set_rotation");
    constinit InternalCallSite& Transform::s_GetLocalRotation = TRANSFORM_ICALL("INTERNAL_get_localRotation");
    constinit InternalCallSite& Transform::s_SetLocalRotation = TRANSFORM_ICALL("INTERNAL_set_localRotation");
    Vector3 Transform::get_localScale() { return ReadThroughLocal<Vector3>(TRANSFORM_ICALL("INTERNAL_get_localScale"), this); }
    void Transform::set_localScale(Vector3 value) { WriteThroughLocal(TRANSFORM_ICALL("INTERNAL_set_localScale"), this, value); }
    Vector3 Transform::get_lossyScale() { return ReadThroughLocal<Vector3>(TRANSFORM_ICALL("INTERNAL_get_lossyScale"), this); }
    Matrix4x4 Transform::get_worldToLocalMatrix()
    {
        return ReadThroughLocal<Matrix4x4>(TRANSFORM_ICALL("INTERNAL_get_worldToLocalMatrix"), this);
    }
    Matrix4x4 Transform::get_localToWorldMatrix()
    {
        return ReadThroughLocal<Matrix4x4>(TRANSFORM_ICALL("INTERNAL_get_localToWorldMatrix"), this);
    }

    Vector3 Transform::get_forward() { return get_rotation() * Vector3(0.0f, 0.0f, 1.0f); }

    Vector3 Transform::TransformDirection(Vector3 direction)
    {
        return Apply(TRANSFORM_ICALL("INTERNAL_CALL_TransformDirection"), this, direction);
    }
    Vector3 Transform::InverseTransformDirection(Vector3 direction)
    {
        return Apply(TRANSFORM_ICALL("INTERNAL_CALL_InverseTransformDirection"), this, direction);
    }
    Vector3 Transform::TransformPoint(Vector3 position)
    {
        return Apply(TRANSFORM_ICALL("INTERNAL_CALL_TransformPoint"), this, position);
    }
    Vector3 Transform::TransformPoint(float x, float y, float z) { return TransformPoint(Vector3(x, y, z)); }
    Vector3 Transform::InverseTransformPoint(Vector3 position)
    {
        return Apply(TRANSFORM_ICALL("INTERNAL_CALL_InverseTransformPoint"), this, position);
    }

    Ref<Transform> Transform::get_parent()
    {
        return AsTransform(TRANSFORM_ICALL("get_parentInternal").Call<ScriptingObjectPtr>(static_cast<ScriptingObjectPtr>(this)));
    }

    void Transform::set_parent(Ref<Transform> parent)
    {
        if (GetScriptingObjectClass(this) == RectTransform::s_ScriptingClass)
        {
            Debug::LogWarning(Ref<System::Object>(NewScriptingString(
                                  "Setting the parent property of a RectTransform keeps its world placement; for a UI "
                                  "element call SetParent with worldPositionStays false, which keeps its local layout "
                                  "and scale.")),
                              Ref<Object>(this));
        }
        TRANSFORM_ICALL("set_parentInternal")
            .Call<void>(static_cast<ScriptingObjectPtr>(this), static_cast<ScriptingObjectPtr>(parent.Get()));
    }

    void Transform::SetParent(Ref<Transform> parent, bool worldPositionStays)
    {
        TRANSFORM_ICALL("SetParent")
            .Call<void>(static_cast<ScriptingObjectPtr>(this), static_cast<ScriptingObjectPtr>(parent.Get()),
                        std::int32_t(worldPositionStays ? 1 : 0));
    }

    std::int32_t Transform::get_childCount()
    {
        return TRANSFORM_ICALL("get_childCount").Call<std::int32_t>(static_cast<ScriptingObjectPtr>(this));
    }

    Ref<Transform> Transform::GetChild(std::int32_t index)
    {
        return AsTransform(
            TRANSFORM_ICALL("GetChild").Call<ScriptingObjectPtr>(static_cast<ScriptingObjectPtr>(this), index));
    }

    void Transform::SetAsFirstSibling()
    {
        TRANSFORM_ICALL("SetAsFirstSibling").Call<void>(static_cast<ScriptingObjectPtr>(this));
    }

    Ref<Transform> Transform::Find(Ref<System::String> name)
    {
        return AsTransform(TRANSFORM_ICALL("Find").Call<ScriptingObjectPtr>(static_cast<ScriptingObjectPtr>(this),
                                                                            static_cast<ScriptingStringPtr>(name.Get())));
    }

    bool Transform::IsChildOf(Ref<Transform> parent)
    {
        return TRANSFORM_ICALL("IsChildOf")
                   .Call<std::int32_t>(static_cast<ScriptingObjectPtr>(this),
                                       static_cast<ScriptingObjectPtr>(parent.Get())) != 0;
    }

    bool Transform::get_hasChanged()
    {
        return TRANSFORM_ICALL("get_hasChanged").Call<std::int32_t>(static_cast<ScriptingObjectPtr>(this)) != 0;
    }

    void Transform::set_hasChanged(bool value)
    {
        TRANSFORM_ICALL("set_hasChanged").Call<void>(static_cast<ScriptingObjectPtr>(this), std::int32_t(value ? 1 : 0));
    }
}
