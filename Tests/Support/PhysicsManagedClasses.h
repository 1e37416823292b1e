#pragma once
// Layouts of the engine's managed classes that the physics script calls
// touch (the object bases, the colliders, the rigid body, the collision
// record and the RaycastHit value), registered in "OrvanEngine.dll" for
// the tests and benchmarks until the managed library provides them. Call
// once, after the script runtime has started.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Physics/PhysicsBindings.h"

namespace PhysicsManagedClasses
{
class EngineObject : public System::Object
{
    ORVAN_SCRIPTING_CLASS(EngineObject)
public:
    void* m_CachedPtr;
};
class EngineComponent : public EngineObject
{
    ORVAN_SCRIPTING_CLASS(EngineComponent)
};
class EngineCollider : public EngineComponent
{
    ORVAN_SCRIPTING_CLASS(EngineCollider)
};
class EngineBoxCollider : public EngineCollider
{
    ORVAN_SCRIPTING_CLASS(EngineBoxCollider)
};
class EngineSphereCollider : public EngineCollider
{
    ORVAN_SCRIPTING_CLASS(EngineSphereCollider)
};
class EngineRigidbody : public EngineComponent
{
    ORVAN_SCRIPTING_CLASS(EngineRigidbody)
};
// Sized like the engine's Collision, whose fields native code fills.
class EngineCollision : public System::Object
{
    ORVAN_SCRIPTING_CLASS(EngineCollision)
public:
    ScriptingCollisionFields m_Fields;
};

inline void Register()
{
    ScriptingImagePtr image = CreateScriptingImage("OrvanEngine.dll");
    ScriptingClassPtr object;
    {
        Scripting::ClassBuilder<EngineObject> builder(image, "OrvanEngine", "Object",
                                                      GetScriptingCorlibClasses().m_Object);
        ORVAN_SCRIPTING_FIELD(builder, m_CachedPtr);
        object = builder.Register();
    }
    ScriptingClassPtr component = Scripting::RegisterClass<EngineComponent>(image, "OrvanEngine", "Component", object);
    ScriptingClassPtr collider = Scripting::RegisterClass<EngineCollider>(image, "OrvanEngine", "Collider", component);
    Scripting::RegisterClass<EngineBoxCollider>(image, "OrvanEngine", "BoxCollider", collider);
    Scripting::RegisterClass<EngineSphereCollider>(image, "OrvanEngine", "SphereCollider", collider);
    Scripting::RegisterClass<EngineRigidbody>(image, "OrvanEngine", "Rigidbody", component);
    Scripting::RegisterClass<EngineCollision>(image, "OrvanEngine", "Collision", GetScriptingCorlibClasses().m_Object);

    ScriptingClassDefinition hit;
    hit.m_Namespace = "OrvanEngine";
    hit.m_Name = "RaycastHit";
    hit.m_Parent = GetScriptingCorlibClasses().m_ValueType;
    hit.m_Kind = ScriptingTypeKind::ValueType;
    hit.m_Flags = kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeSequentialLayout;
    hit.m_InstanceSize = 2 * sizeof(void*) + sizeof(ScriptingRaycastHit);
    hit.m_ValueSize = sizeof(ScriptingRaycastHit);
    RegisterScriptingClass(image, hit);
}
} // namespace PhysicsManagedClasses
