/*
 * Forwards the script-side properties of colliders and rigid bodies to native physics, one
 * internal call each. The wrappers keep no state of their own: a setter hands over the receiver
 * and the value, and a getter asks the native side again each time. Bools are widened to 32-bit
 * integers, vectors go through the address of a local, and returned objects are cast to their
 * script type.
 */
#include "Scripts/EngineApi/Physics/Colliders.h"

#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/ValueInternalCalls.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"

#include <cstdint>

// These two shorten calls registered under the base collider classes. Members of a derived
// collider spell out their own class name, because the call is looked up by class and method.
#define COLLIDER_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.Collider", method)
#define COLLIDER2D_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.Collider2D", method)

namespace OrvanEngine
{
    using Scripting::Ref;
    using WrapperCalls::As;
    using WrapperCalls::Raw;

    // Native booleans cross as 32-bit words.
    void Rigidbody::set_useGravity(bool value)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Rigidbody", "set_useGravity").Call<void>(Raw(this), std::int32_t(value));
    }

    void Rigidbody::set_isKinematic(bool value)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Rigidbody", "set_isKinematic").Call<void>(Raw(this), std::int32_t(value));
    }

    // Reads a full 32-bit word and tests it against zero, so any non-zero answer counts as
    // enabled.
    bool Collider::get_enabled() { return COLLIDER_ICALL("get_enabled").Call<std::int32_t>(Raw(this)) != 0; }
    void Collider::set_enabled(bool value) { COLLIDER_ICALL("set_enabled").Call<void>(Raw(this), std::int32_t(value)); }
    Ref<Rigidbody> Collider::get_attachedRigidbody()
    {
        // The call yields an untyped object pointer; As gives it the wrapper's type.
        return As<Rigidbody>(COLLIDER_ICALL("get_attachedRigidbody").Call<ScriptingObjectPtr>(Raw(this)));
    }
    void Collider::set_isTrigger(bool value)
    {
        COLLIDER_ICALL("set_isTrigger").Call<void>(Raw(this), std::int32_t(value));
    }

    void SphereCollider::set_radius(float value)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.SphereCollider", "set_radius").Call<void>(Raw(this), value);
    }

    Vector3 BoxCollider::get_center()
    {
        // The native side writes the vector into a local whose address it is given, and the local
        // is then returned by value.
        return ReadThroughLocal<Vector3>(ORVAN_ENGINE_ICALL("OrvanEngine.BoxCollider", "INTERNAL_get_center"), this);
    }
    void BoxCollider::set_center(Vector3 value)
    {
        WriteThroughLocal(ORVAN_ENGINE_ICALL("OrvanEngine.BoxCollider", "INTERNAL_set_center"), this, value);
    }
    void BoxCollider::set_size(Vector3 value)
    {
        WriteThroughLocal(ORVAN_ENGINE_ICALL("OrvanEngine.BoxCollider", "INTERNAL_set_size"), this, value);
    }

    void Collider2D::set_isTrigger(bool value)
    {
        COLLIDER2D_ICALL("set_isTrigger").Call<void>(Raw(this), std::int32_t(value));
    }
    void Collider2D::set_offset(Vector2 value) { WriteThroughLocal(COLLIDER2D_ICALL("INTERNAL_set_offset"), this, value); }
    Ref<Rigidbody2D> Collider2D::get_attachedRigidbody()
    {
        return As<Rigidbody2D>(COLLIDER2D_ICALL("get_attachedRigidbody").Call<ScriptingObjectPtr>(Raw(this)));
    }

    void BoxCollider2D::set_size(Vector2 value)
    {
        WriteThroughLocal(ORVAN_ENGINE_ICALL("OrvanEngine.BoxCollider2D", "INTERNAL_set_size"), this, value);
    }
}
