#pragma once
// The records native physics fills before it sends a collision message:
// OrvanEngine.Collision with its ContactPoint array (3D),
// OrvanEngine.Collision2D with its ContactPoint2D array, and
// OrvanEngine.ControllerColliderHit. Their fields are written by native code
// in the order declared here; scripts only read them. The members that name
// an object fall back from the rigid body to the collider when the body is
// null or destroyed. A null collider makes those members raise
// System.NullReferenceException. Main thread only.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Scripts/EngineApi/Physics/Colliders.h"

#include <cstdint>

namespace OrvanEngine
{
    // One contact of a 3D collision, colliders by instance id.
    struct ContactPoint
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        Vector3 m_Point;
        Vector3 m_Normal;
        std::int32_t m_ThisColliderInstanceID;
        std::int32_t m_OtherColliderInstanceID;
        float m_Separation;
    };

    // One contact of a 2D collision.
    struct ContactPoint2D
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        Vector2 m_Point;
        Vector2 m_Normal;
        Scripting::Ref<Collider2D> m_Collider;
        Scripting::Ref<Collider2D> m_OtherCollider;
    };

    class Collision : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Collision)
    public:
        static constexpr const char* kImpactForceSumDeprecation = "Use Collision.relativeVelocity instead.";
        static constexpr const char* kFrictionForceSumDeprecation = "Will always return zero.";
        static constexpr const char* kOtherDeprecation =
            "Please use Collision.rigidbody, Collision.transform or Collision.collider instead";

        // Walks the contact array from before its first element.
        class Enumerator : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(Enumerator)
        public:
            static Scripting::Ref<Enumerator> New(Scripting::ArrayRef<ContactPoint> contacts);
            bool MoveNext();
            // Raises System.InvalidOperationException before the first move
            // and after the last.
            Scripting::Ref<System::Object> get_Current();
            void Reset() { m_Index = -1; }

            Scripting::ArrayRef<ContactPoint> m_Array;
            std::int32_t m_Index;
        };

        Vector3 get_relativeVelocity() const { return m_RelativeVelocity; }
        Scripting::Ref<Rigidbody> get_rigidbody() const { return m_Rigidbody; }
        Scripting::Ref<Collider> get_collider() const { return m_Collider; }
        Scripting::Ref<Transform> get_transform();
        Scripting::Ref<GameObject> get_gameObject();
        Scripting::ArrayRef<ContactPoint> get_contacts() const { return m_Contacts; }
        // A null contact array raises System.NullReferenceException.
        Scripting::Ref<Enumerator> GetEnumerator();
        Vector3 get_impulse() const { return m_Impulse; }
        Vector3 get_impactForceSum() const { return m_RelativeVelocity; }
        Vector3 get_frictionForceSum() const { return Vector3::get_zero(); }
        Scripting::Ref<Component> get_other();

        Vector3 m_Impulse;
        Vector3 m_RelativeVelocity;
        Scripting::Ref<Rigidbody> m_Rigidbody;
        Scripting::Ref<Collider> m_Collider;
        Scripting::ArrayRef<ContactPoint> m_Contacts;
    };

    class Collision2D : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Collision2D)
    public:
        bool get_enabled() const { return m_Enabled; }
        Scripting::Ref<Rigidbody2D> get_rigidbody() const { return m_Rigidbody; }
        Scripting::Ref<Collider2D> get_collider() const { return m_Collider; }
        Scripting::ArrayRef<ContactPoint2D> get_contacts() const { return m_Contacts; }
        Vector2 get_relativeVelocity() const { return m_RelativeVelocity; }
        Scripting::Ref<Transform> get_transform();
        Scripting::Ref<GameObject> get_gameObject();

        Scripting::Ref<Rigidbody2D> m_Rigidbody;
        Scripting::Ref<Collider2D> m_Collider;
        Scripting::ArrayRef<ContactPoint2D> m_Contacts;
        Vector2 m_RelativeVelocity;
        Scripting::Bool m_Enabled;
    };

    class ControllerColliderHit : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(ControllerColliderHit)
    public:
        Scripting::Ref<CharacterController> get_controller() const { return m_Controller; }
        Scripting::Ref<Collider> get_collider() const { return m_Collider; }
        Scripting::Ref<Rigidbody> get_rigidbody() { return m_Collider->get_attachedRigidbody(); }
        Scripting::Ref<GameObject> get_gameObject() { return m_Collider->get_gameObject(); }
        Scripting::Ref<Transform> get_transform() { return m_Collider->get_transform(); }
        Vector3 get_point() const { return m_Point; }
        Vector3 get_normal() const { return m_Normal; }
        Vector3 get_moveDirection() const { return m_MoveDirection; }
        float get_moveLength() const { return m_MoveLength; }
        bool get_push() const { return m_Push != 0; }
        void set_push(bool value) { m_Push = value ? 1 : 0; }

        Scripting::Ref<CharacterController> m_Controller;
        Scripting::Ref<Collider> m_Collider;
        Vector3 m_Point;
        Vector3 m_Normal;
        Vector3 m_MoveDirection;
        float m_MoveLength;
        std::int32_t m_Push;
    };
}
