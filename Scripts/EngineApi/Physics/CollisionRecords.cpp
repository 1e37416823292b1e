/*
 * Implements the lookups and the contact enumeration of the collision records. Object lookups
 * prefer the rigid body and fall back to the collider, and the enumerator steps through the
 * contact array by index.
 */
#include "Scripts/EngineApi/Physics/CollisionRecords.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingExceptions.h"

namespace OrvanEngine
{
    using Scripting::Ref;

    namespace
    {
        // The rigid body when it is alive, else the collider.
        template <class Body, class ColliderType>
        Ref<Component> BodyOrCollider(const Ref<Body>& body, const Ref<ColliderType>& collider)
        {
            // Liveness is tested, not just null, so a body destroyed since the collision also
            // falls back. The collider is returned unchecked and may be null.
            if (Object::IsAlive(body.Get()))
                return Ref<Component>(body.Get());
            return Ref<Component>(collider.Get());
        }
    }

    Ref<Collision::Enumerator> Collision::Enumerator::New(Scripting::ArrayRef<ContactPoint> contacts)
    {
        auto* made = static_cast<Enumerator*>(NewScriptingObject(s_ScriptingClass));
        made->m_Array = contacts;
        made->m_Index = -1;
        return made;
    }

    bool Collision::Enumerator::MoveNext()
    {
        // The index stops at the length, so further calls keep returning false. With two contacts
        // it goes -1, 0, 1, 2, and the results are true, true, false.
        if (m_Index < m_Array.Length())
            ++m_Index;
        return m_Index < m_Array.Length();
    }

    Ref<System::Object> Collision::Enumerator::get_Current()
    {
        // Both bounds are tested before the element is touched, as the index is -1 before the
        // first move and equals the length after the last.
        if (m_Index < 0)
            RaiseInvalidOperationException("Enumeration has not started. Call MoveNext.");
        if (m_Index >= m_Array.Length())
            RaiseInvalidOperationException("Enumeration already finished.");
        return Ref<System::Object>(BoxScriptingValue(ContactPoint::s_ScriptingClass, &m_Array[m_Index]));
    }

    Ref<Transform> Collision::get_transform() { return BodyOrCollider(m_Rigidbody, m_Collider)->get_transform(); }
    Ref<GameObject> Collision::get_gameObject() { return BodyOrCollider(m_Rigidbody, m_Collider)->get_gameObject(); }
    Ref<Component> Collision::get_other() { return BodyOrCollider(m_Rigidbody, m_Collider); }

    Ref<Collision::Enumerator> Collision::GetEnumerator()
    {
        // Checked here so that a null array raises at this call, not later in MoveNext.
        if (m_Contacts.IsNull())
            RaiseNullReferenceExceptionForObject();
        return Enumerator::New(m_Contacts);
    }

    Ref<Transform> Collision2D::get_transform() { return BodyOrCollider(m_Rigidbody, m_Collider)->get_transform(); }
    Ref<GameObject> Collision2D::get_gameObject() { return BodyOrCollider(m_Rigidbody, m_Collider)->get_gameObject(); }
}
