#pragma once
// OrvanEngine.Transform: the script handle of a scene object's placement
// and place in the hierarchy. It keeps nothing of its own: every value
// lives in the native transform and travels through an internal call, a
// value by the address of a local copy. A null or destroyed transform makes
// every call raise System.NullReferenceException. Main thread only.

#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Core/ValueInternalCalls.h"
#include "Scripts/EngineApi/Math/Quaternion.h"

#include <cstdint>

namespace OrvanEngine
{
    class Transform : public Component
    {
        ORVAN_SCRIPTING_CLASS(Transform)
    public:
        // Walks the children by index, reading the count on every step, so
        // children added or removed meanwhile shift what later steps see.
        class Enumerator : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(Enumerator)
        public:
            static Scripting::Ref<Enumerator> New(Scripting::Ref<Transform> outer);
            bool MoveNext();
            // Raises OrvanException "Transform child out of bounds" before
            // the first MoveNext and past the end.
            Scripting::Ref<System::Object> get_Current();
            void Reset() { currentIndex = -1; }

            Scripting::Ref<Transform> outer;
            std::int32_t currentIndex;
        };

        // The placement scripts read and write every frame is defined here,
        // so that a script's access costs the internal call alone.
        Vector3 get_position() { return ReadThroughLocal<Vector3>(s_GetPosition, this); }
        void set_position(Vector3 value) { WriteThroughLocal(s_SetPosition, this, value); }
        Vector3 get_localPosition() { return ReadThroughLocal<Vector3>(s_GetLocalPosition, this); }
        void set_localPosition(Vector3 value) { WriteThroughLocal(s_SetLocalPosition, this, value); }
        Quaternion get_rotation() { return ReadThroughLocal<Quaternion>(s_GetRotation, this); }
        void set_rotation(Quaternion value) { WriteThroughLocal(s_SetRotation, this, value); }
        Quaternion get_localRotation() { return ReadThroughLocal<Quaternion>(s_GetLocalRotation, this); }
        void set_localRotation(Quaternion value) { WriteThroughLocal(s_SetLocalRotation, this, value); }
        Vector3 get_localScale();
        void set_localScale(Vector3 value);
        Vector3 get_lossyScale();
        Matrix4x4 get_worldToLocalMatrix();
        Matrix4x4 get_localToWorldMatrix();
        // The world rotation applied to (0, 0, 1).
        Vector3 get_forward();

        Vector3 TransformDirection(Vector3 direction);
        Vector3 InverseTransformDirection(Vector3 direction);
        Vector3 TransformPoint(Vector3 position);
        Vector3 TransformPoint(float x, float y, float z);
        Vector3 InverseTransformPoint(Vector3 position);

        Scripting::Ref<Transform> get_parent();
        // Keeps the world values; a RectTransform is warned on every
        // assignment that its layout is better kept with SetParent(p, false).
        void set_parent(Scripting::Ref<Transform> parent);
        void SetParent(Scripting::Ref<Transform> parent) { SetParent(parent, true); }
        // Refused without effect under this transform or one of its
        // descendants.
        void SetParent(Scripting::Ref<Transform> parent, bool worldPositionStays);
        std::int32_t get_childCount();
        Scripting::Ref<Transform> GetChild(std::int32_t index);
        void SetAsFirstSibling();
        // A "/"-separated path of child names; null when nothing matches.
        Scripting::Ref<Transform> Find(Scripting::Ref<System::String> name);
        Scripting::Ref<Transform> FindChild(Scripting::Ref<System::String> name) { return Find(name); }
        bool IsChildOf(Scripting::Ref<Transform> parent);
        bool get_hasChanged();
        void set_hasChanged(bool value);
        Scripting::Ref<Enumerator> GetEnumerator() { return Enumerator::New(this); }

        // Registers Transform with its enumerator, then RectTransform,
        // RectTransformUtility and RectOffset.
        static void RegisterClasses(ScriptingImagePtr image, ScriptingClassPtr component);

    private:
        // The placement's internal calls, bound to their table entries in
        // Transform.cpp while compiling, so this header needs no table.
        static InternalCallSite& s_GetPosition;
        static InternalCallSite& s_SetPosition;
        static InternalCallSite& s_GetLocalPosition;
        static InternalCallSite& s_SetLocalPosition;
        static InternalCallSite& s_GetRotation;
        static InternalCallSite& s_SetRotation;
        static InternalCallSite& s_GetLocalRotation;
        static InternalCallSite& s_SetLocalRotation;
    };
}
