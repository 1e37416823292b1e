/*
 * Describes the physics script types to the scripting runtime so that scripts can find them by
 * name. Each type gets its own block, where a ClassBuilder collects fields, methods and properties
 * and Register then creates the class. The class pointer Register returns is kept only where later
 * types need it as a parent or declaring class. The order matters throughout: a base is registered
 * before its derived classes, value types and enums before the classes whose signatures use them,
 * and Physics2D's static data is filled last.
 */
#include "Scripts/EngineApi/Physics/PhysicsRegistration.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/NestedEnumerators.h"
#include "Scripts/EngineApi/Physics/CollisionRecords.h"
#include "Scripts/EngineApi/Physics/PhysicsQueries.h"

namespace
{
    using namespace OrvanEngine;
    using Scripting::ClassBuilder;
    using Scripting::ClassKind;

    constexpr char kNamespace[] = "OrvanEngine";
    // Flags for the query methods that are registered by hand. Public and static are separate
    // bits, so they are combined with a bitwise or.
    constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
    // Used for Collision's GetEnumerator, the one method here that is registered as virtual.
    constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;

    // Registers parents before children: Collider must exist before the box, sphere and character
    // controller classes, and Collider2D before BoxCollider2D, because each child is given its
    // parent's class pointer.
    void RegisterComponents(ScriptingImagePtr image)
    {
        // Read at call time and not cached earlier, so the core registration has to have set it
        // before this runs.
        const ScriptingClassPtr component = Component::s_ScriptingClass;
        {
            // The braces around each builder end its lifetime right after Register and let the
            // next block reuse the name.
            ClassBuilder<Rigidbody> builder(image, kNamespace, "Rigidbody", component);
            ORVAN_SCRIPTING_METHOD(builder, set_useGravity);
            ORVAN_SCRIPTING_METHOD(builder, set_isKinematic);
            // An empty getter name makes a write-only property. Scripts can set useGravity and
            // isKinematic through these, but no getter is registered for either.
            builder.Property("useGravity", "", "set_useGravity").Property("isKinematic", "", "set_isKinematic");
            builder.Register();
        }
        // A class with no members to expose needs no builder block. The result is dropped because
        // nothing here derives from Rigidbody2D.
        Scripting::RegisterClass<Rigidbody2D>(image, kNamespace, "Rigidbody2D", component);
        // Declared outside the block because the derived colliders below need the class after the
        // builder is gone.
        ScriptingClassPtr collider;
        {
            ClassBuilder<Collider> builder(image, kNamespace, "Collider", component);
            ORVAN_SCRIPTING_METHOD(builder, get_enabled);
            ORVAN_SCRIPTING_METHOD(builder, set_enabled);
            ORVAN_SCRIPTING_METHOD(builder, get_attachedRigidbody);
            ORVAN_SCRIPTING_METHOD(builder, set_isTrigger);
            // Shows the three forms a property can take: enabled has both accessors,
            // attachedRigidbody leaves the setter out and is read-only, and isTrigger has an empty
            // getter and is write-only.
            builder.Property("enabled", "get_enabled", "set_enabled")
                .Property("attachedRigidbody", "get_attachedRigidbody")
                .Property("isTrigger", "", "set_isTrigger");
            collider = builder.Register();
        }
        {
            ClassBuilder<BoxCollider> builder(image, kNamespace, "BoxCollider", collider);
            ORVAN_SCRIPTING_METHOD(builder, get_center);
            ORVAN_SCRIPTING_METHOD(builder, set_center);
            ORVAN_SCRIPTING_METHOD(builder, set_size);
            builder.Property("center", "get_center", "set_center").Property("size", "", "set_size");
            builder.Register();
        }
        {
            ClassBuilder<SphereCollider> builder(image, kNamespace, "SphereCollider", collider);
            ORVAN_SCRIPTING_METHOD(builder, set_radius);
            builder.Property("radius", "", "set_radius");
            builder.Register();
        }
        // Derives from the 3D Collider, so a CharacterController can stand wherever a Collider
        // reference is expected.
        Scripting::RegisterClass<CharacterController>(image, kNamespace, "CharacterController", collider);
        ScriptingClassPtr collider2D;
        {
            // Derives from Behaviour, whereas the 3D Collider derives from Component. The 3D class
            // registers its own enabled accessors; this one registers none.
            ClassBuilder<Collider2D> builder(image, kNamespace, "Collider2D", Behaviour::s_ScriptingClass);
            ORVAN_SCRIPTING_METHOD(builder, set_isTrigger);
            ORVAN_SCRIPTING_METHOD(builder, set_offset);
            ORVAN_SCRIPTING_METHOD(builder, get_attachedRigidbody);
            builder.Property("isTrigger", "", "set_isTrigger")
                .Property("offset", "", "set_offset")
                .Property("attachedRigidbody", "get_attachedRigidbody");
            collider2D = builder.Register();
        }
        {
            ClassBuilder<BoxCollider2D> builder(image, kNamespace, "BoxCollider2D", collider2D);
            ORVAN_SCRIPTING_METHOD(builder, set_size);
            builder.Property("size", "", "set_size");
            builder.Register();
        }
    }

    // Registers the data objects that carry contact details to scripts. The contact values come
    // first, since a Collision holds an array of ContactPoint. The value types take no parent,
    // while the message objects derive from the corlib object class.
    void RegisterRecords(ScriptingImagePtr image)
    {
        const ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
        {
            ClassBuilder<ContactPoint> builder(image, kNamespace, "ContactPoint", nullptr, ClassKind::ValueType);
            // A ContactPoint names its colliders by integer instance ID and otherwise holds only
            // vectors and a float, so there is no object reference in it for the runtime to
            // follow. Adding a reference member would make this line false.
            builder.HasReferences(false);
            ORVAN_SCRIPTING_FIELD(builder, m_Point);
            ORVAN_SCRIPTING_FIELD(builder, m_Normal);
            ORVAN_SCRIPTING_FIELD(builder, m_ThisColliderInstanceID);
            ORVAN_SCRIPTING_FIELD(builder, m_OtherColliderInstanceID);
            ORVAN_SCRIPTING_FIELD(builder, m_Separation);
            builder.Register();
        }
        {
            ClassBuilder<ContactPoint2D> builder(image, kNamespace, "ContactPoint2D", nullptr, ClassKind::ValueType);
            ORVAN_SCRIPTING_FIELD(builder, m_Point);
            ORVAN_SCRIPTING_FIELD(builder, m_Normal);
            ORVAN_SCRIPTING_FIELD(builder, m_Collider);
            ORVAN_SCRIPTING_FIELD(builder, m_OtherCollider);
            builder.Register();
        }
        // Kept for the nested enumerator, which is registered after Collision and names it as its
        // declaring class.
        ScriptingClassPtr collision;
        {
            ClassBuilder<Collision> builder(image, kNamespace, "Collision", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Impulse);
            ORVAN_SCRIPTING_FIELD(builder, m_RelativeVelocity);
            ORVAN_SCRIPTING_FIELD(builder, m_Rigidbody);
            ORVAN_SCRIPTING_FIELD(builder, m_Collider);
            ORVAN_SCRIPTING_FIELD(builder, m_Contacts);
            ORVAN_SCRIPTING_METHOD(builder, get_relativeVelocity);
            ORVAN_SCRIPTING_METHOD(builder, get_rigidbody);
            ORVAN_SCRIPTING_METHOD(builder, get_collider);
            ORVAN_SCRIPTING_METHOD(builder, get_transform);
            ORVAN_SCRIPTING_METHOD(builder, get_gameObject);
            ORVAN_SCRIPTING_METHOD(builder, get_contacts);
            // Written out in place of the macro so that the method can carry the virtual flag.
            builder.Method<&Collision::GetEnumerator>("GetEnumerator", kVirtual).ReturnsEnumerator();
            ORVAN_SCRIPTING_METHOD(builder, get_impulse);
            // The macro call yields the method's builder, so the attribute can be chained onto it.
            // The obsolete members remain registered and callable; the attribute carries the
            // deprecation text held in Collision.
            ORVAN_SCRIPTING_METHOD(builder, get_impactForceSum)
                .Attribute<System::ObsoleteAttribute>(Collision::kImpactForceSumDeprecation);
            ORVAN_SCRIPTING_METHOD(builder, get_frictionForceSum)
                .Attribute<System::ObsoleteAttribute>(Collision::kFrictionForceSumDeprecation);
            ORVAN_SCRIPTING_METHOD(builder, get_other)
                .Attribute<System::ObsoleteAttribute>(Collision::kOtherDeprecation);
            // Properties refer to their accessors by the names registered above, so renaming an
            // accessor means changing the string here as well. Every property of Collision is
            // read-only.
            builder.Property("relativeVelocity", "get_relativeVelocity")
                .Property("rigidbody", "get_rigidbody")
                .Property("collider", "get_collider")
                .Property("transform", "get_transform")
                .Property("gameObject", "get_gameObject")
                .Property("contacts", "get_contacts")
                .Property("impulse", "get_impulse")
                .Property("impactForceSum", "get_impactForceSum")
                .Property("frictionForceSum", "get_frictionForceSum")
                .Property("other", "get_other");
            collision = builder.Register();
        }
        // The callback adds the enumerator's two state fields, the array being walked and the
        // position in it. They are spelled out by hand because they need the private flag.
        RegisterNestedEnumerator<Collision::Enumerator>(image, kNamespace, collision, [](auto& builder) {
            builder.Field("m_Array", &Collision::Enumerator::m_Array, kFieldAttributePrivate);
            builder.Field("m_Index", &Collision::Enumerator::m_Index, kFieldAttributePrivate);
        });
        {
            // All properties of this class are read-only, enabled among them: a script can look at
            // the state but cannot change it through the record.
            ClassBuilder<Collision2D> builder(image, kNamespace, "Collision2D", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Rigidbody);
            ORVAN_SCRIPTING_FIELD(builder, m_Collider);
            ORVAN_SCRIPTING_FIELD(builder, m_Contacts);
            ORVAN_SCRIPTING_FIELD(builder, m_RelativeVelocity);
            ORVAN_SCRIPTING_FIELD(builder, m_Enabled);
            ORVAN_SCRIPTING_METHOD(builder, get_enabled);
            ORVAN_SCRIPTING_METHOD(builder, get_rigidbody);
            ORVAN_SCRIPTING_METHOD(builder, get_collider);
            ORVAN_SCRIPTING_METHOD(builder, get_contacts);
            ORVAN_SCRIPTING_METHOD(builder, get_relativeVelocity);
            ORVAN_SCRIPTING_METHOD(builder, get_transform);
            ORVAN_SCRIPTING_METHOD(builder, get_gameObject);
            builder.Property("enabled", "get_enabled")
                .Property("rigidbody", "get_rigidbody")
                .Property("collider", "get_collider")
                .Property("contacts", "get_contacts")
                .Property("relativeVelocity", "get_relativeVelocity")
                .Property("transform", "get_transform")
                .Property("gameObject", "get_gameObject");
            builder.Register();
        }
        {
            ClassBuilder<ControllerColliderHit> builder(image, kNamespace, "ControllerColliderHit", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Controller);
            ORVAN_SCRIPTING_FIELD(builder, m_Collider);
            ORVAN_SCRIPTING_FIELD(builder, m_Point);
            ORVAN_SCRIPTING_FIELD(builder, m_Normal);
            ORVAN_SCRIPTING_FIELD(builder, m_MoveDirection);
            ORVAN_SCRIPTING_FIELD(builder, m_MoveLength);
            // Held as an integer word, 0 or 1, although the accessors get_push and set_push deal
            // in bool. The field's width is part of the record's layout, so it should not be
            // narrowed to bool.
            ORVAN_SCRIPTING_FIELD(builder, m_Push);
            ORVAN_SCRIPTING_METHOD(builder, get_controller);
            ORVAN_SCRIPTING_METHOD(builder, get_collider);
            ORVAN_SCRIPTING_METHOD(builder, get_rigidbody);
            ORVAN_SCRIPTING_METHOD(builder, get_gameObject);
            ORVAN_SCRIPTING_METHOD(builder, get_transform);
            ORVAN_SCRIPTING_METHOD(builder, get_point);
            ORVAN_SCRIPTING_METHOD(builder, get_normal);
            ORVAN_SCRIPTING_METHOD(builder, get_moveDirection);
            ORVAN_SCRIPTING_METHOD(builder, get_moveLength);
            ORVAN_SCRIPTING_METHOD(builder, get_push);
            // The one setter among the records. It is also named in the property list below, which
            // makes push readable and writable.
            ORVAN_SCRIPTING_METHOD(builder, set_push);
            builder.Property("controller", "get_controller")
                .Property("collider", "get_collider")
                .Property("rigidbody", "get_rigidbody")
                .Property("gameObject", "get_gameObject")
                .Property("transform", "get_transform")
                .Property("point", "get_point")
                .Property("normal", "get_normal")
                .Property("moveDirection", "get_moveDirection")
                .Property("moveLength", "get_moveLength")
                .Property("push", "get_push", "set_push");
            builder.Register();
        }
    }

    // Registers the hit values and the interaction enum ahead of Physics and Physics2D, because
    // the query signatures name those types as parameters and results.
    void RegisterQueries(ScriptingImagePtr image)
    {
        const ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
        Scripting::RegisterEnum<QueryTriggerInteraction>(image, kNamespace, "QueryTriggerInteraction");
        {
            // Only the fields are registered. The C++ getters such as get_point are ordinary
            // inline functions and do not appear among the class's methods. Unlike ContactPoint,
            // this value holds a real collider reference, so it does not declare itself free of
            // references.
            ClassBuilder<RaycastHit> builder(image, kNamespace, "RaycastHit", nullptr, ClassKind::ValueType);
            ORVAN_SCRIPTING_FIELD(builder, m_Point);
            ORVAN_SCRIPTING_FIELD(builder, m_Normal);
            ORVAN_SCRIPTING_FIELD(builder, m_TriangleIndex);
            ORVAN_SCRIPTING_FIELD(builder, m_Distance);
            ORVAN_SCRIPTING_FIELD(builder, m_Barycentric);
            ORVAN_SCRIPTING_FIELD(builder, m_Collider);
            builder.Register();
        }
        {
            // Fields again without methods. As in the 3D hit, the order follows the struct, which
            // has to match the native record.
            ClassBuilder<RaycastHit2D> builder(image, kNamespace, "RaycastHit2D", nullptr, ClassKind::ValueType);
            ORVAN_SCRIPTING_FIELD(builder, m_Centroid);
            ORVAN_SCRIPTING_FIELD(builder, m_Point);
            ORVAN_SCRIPTING_FIELD(builder, m_Normal);
            ORVAN_SCRIPTING_FIELD(builder, m_Distance);
            ORVAN_SCRIPTING_FIELD(builder, m_Fraction);
            ORVAN_SCRIPTING_FIELD(builder, m_Collider);
            builder.Register();
        }
        {
            ClassBuilder<Physics> builder(image, kNamespace, "Physics", object);
            using Hits = Physics::HitArray;
            using Interaction = QueryTriggerInteraction;
            // The overloads share one name, so the address alone is ambiguous and the cast picks a
            // signature. Raycast ends up with three entries, taking 6, 4 and 5 parameters in the
            // order they are registered here.
            builder.Method<static_cast<bool (*)(Vector3, Vector3, RaycastHit&, float, std::int32_t, Interaction)>(
                &Physics::Raycast)>("Raycast", kStatic);
            builder.Method<static_cast<bool (*)(Ray, RaycastHit&, float, std::int32_t)>(&Physics::Raycast)>("Raycast",
                                                                                                          kStatic);
            builder.Method<static_cast<bool (*)(Ray, RaycastHit&, float, std::int32_t, Interaction)>(
                &Physics::Raycast)>("Raycast", kStatic);
            // Has a single signature, so its address needs no cast. The full Raycast form forwards
            // to it.
            builder.Method<&Physics::Internal_Raycast>("Internal_Raycast", kStatic);
            // The RaycastAll overloads take 3, 4 and 5 parameters. The shorter ones unpack the ray
            // or add UseGlobal and end in the last one.
            builder.Method<static_cast<Hits (*)(Ray, float, std::int32_t)>(&Physics::RaycastAll)>("RaycastAll", kStatic);
            builder.Method<static_cast<Hits (*)(Ray, float, std::int32_t, QueryTriggerInteraction)>(
                &Physics::RaycastAll)>("RaycastAll", kStatic);
            builder.Method<static_cast<Hits (*)(Vector3, Vector3, float, std::int32_t, QueryTriggerInteraction)>(
                &Physics::RaycastAll)>("RaycastAll", kStatic);
            builder.Flags(kTypeAttributePublic | kTypeAttributeSealed);
            builder.Register();
        }
        {
            ClassBuilder<Physics2D> builder(image, kNamespace, "Physics2D", object);
            // Hands the runtime the address of the C++ static, so both sides share one variable.
            // It needs registering before StaticConstructor stores a list in it.
            builder.StaticField("m_LastDisabledRigidbody2D", &Physics2D::m_LastDisabledRigidbody2D,
                                kFieldAttributePrivate);
            // The four-parameter form leaves depth unlimited; the six-parameter form below takes
            // the range from the caller.
            builder.Method<static_cast<RaycastHit2D (*)(Vector2, Vector2, float, std::int32_t)>(&Physics2D::Raycast)>(
                "Raycast", kStatic);
            builder.Method<static_cast<RaycastHit2D (*)(Vector2, Vector2, float, std::int32_t, float, float)>(
                &Physics2D::Raycast)>("Raycast", kStatic);
            // Returns nothing; the hit comes back through the last parameter, at index 6 counting
            // from zero.
            builder.Method<&Physics2D::Internal_Raycast>("Internal_Raycast", kStatic);
            // These three have no overloads, so the macro can take their addresses without a cast.
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetRayIntersectionAll);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, OverlapPoint);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, OverlapPointAll);
            builder.Flags(kTypeAttributePublic | kTypeAttributeSealed);
            builder.Register();
            // Called directly, once the class and its static field are registered. The list it
            // creates holds Rigidbody2D wrappers, whose class RegisterComponents has already
            // registered.
            Physics2D::StaticConstructor();
        }
    }
}

// The three steps are not interchangeable. Records and hits refer to collider and body wrappers,
// so the components go first, and the queries close the sequence because they also run Physics2D's
// static set-up.
void RegisterEngineApiPhysicsClasses(ScriptingImagePtr image)
{
    RegisterComponents(image);
    RegisterRecords(image);
    RegisterQueries(image);
}
