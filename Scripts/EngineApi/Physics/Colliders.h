#pragma once
// The script classes of the physics components ("OrvanEngine.dll"): the 3D
// and 2D colliders with their box forms, and the rigid bodies and character
// controller they name. Each wrapper member is one internal call into the
// physics module; a value is passed through the address of a local copy.
// A null or destroyed receiver raises System.NullReferenceException (from
// the native side). Main thread only.

#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Vectors.h"

namespace OrvanEngine
{
    class Rigidbody : public Component
    {
        ORVAN_SCRIPTING_CLASS(Rigidbody)
    public:
        void set_useGravity(bool value);
        void set_isKinematic(bool value);
    };

    class Rigidbody2D : public Component
    {
        ORVAN_SCRIPTING_CLASS(Rigidbody2D)
    };

    class Collider : public Component
    {
        ORVAN_SCRIPTING_CLASS(Collider)
    public:
        bool get_enabled();
        void set_enabled(bool value);
        // The body the collider moves with, or null.
        Scripting::Ref<Rigidbody> get_attachedRigidbody();
        void set_isTrigger(bool value);
    };

    class BoxCollider : public Collider
    {
        ORVAN_SCRIPTING_CLASS(BoxCollider)
    public:
        Vector3 get_center();
        void set_center(Vector3 value);
        void set_size(Vector3 value);
    };

    class SphereCollider : public Collider
    {
        ORVAN_SCRIPTING_CLASS(SphereCollider)
    public:
        void set_radius(float value);
    };

    class CharacterController : public Collider
    {
        ORVAN_SCRIPTING_CLASS(CharacterController)
    };

    class Collider2D : public Behaviour
    {
        ORVAN_SCRIPTING_CLASS(Collider2D)
    public:
        void set_isTrigger(bool value);
        void set_offset(Vector2 value);
        // The 2D body the collider moves with, or null.
        Scripting::Ref<Rigidbody2D> get_attachedRigidbody();
    };

    class BoxCollider2D : public Collider2D
    {
        ORVAN_SCRIPTING_CLASS(BoxCollider2D)
    public:
        void set_size(Vector2 value);
    };
}
