#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/ClassList.h"

#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"

// Built on first use and kept for the life of the process, so the records outlast a stop and are
// cleared by the next start.
std::vector<FinishLoadCall>& GetFinishLoadCalls()
{
    static std::vector<FinishLoadCall> s_Calls;
    return s_Calls;
}

std::function<void(Object&)>& GetFinishLoadHook()
{
    static std::function<void(Object&)> s_Hook;
    return s_Hook;
}

namespace
{
// Read by the first StartObjectModel overload while it registers classes. Outside a call that
// changes them they are StandIn, which is what a start without these choices gets.
ShaderClasses s_ShaderClasses = ShaderClasses::StandIn;
CameraClasses s_CameraClasses = CameraClasses::StandIn;
CanvasClasses s_CanvasClasses = CanvasClasses::StandIn;
} // namespace

void StartObjectModel(const std::function<void()>& registerHandlers, CoreClasses coreClasses,
                      ScriptBehaviours scriptBehaviours, TextureClasses textureClasses,
                      PhysicsClasses physicsClasses)
{
    // Drops what an earlier test recorded, and its hook, before new objects can be loaded.
    GetFinishLoadCalls().clear();
    GetFinishLoadHook() = nullptr;

    CreateObjectRegistry();
    CreateEventManager();

    if (coreClasses == CoreClasses::StandIns)
    {
        // Register only hands over a callback, and that callback ensures the base class is
        // registered before its own. The order of these calls therefore need not follow the class
        // tree.
        StandInGameObject::Register();
        StandInComponent::Register();
        StandInTransform::Register();
        StandInRectTransform::Register();
    }
    if (s_CameraClasses == CameraClasses::StandIn)
        StandInCamera::Register();
    if (s_ShaderClasses == ShaderClasses::StandIn)
        StandInMaterial::Register();
    if (textureClasses == TextureClasses::StandIn)
        StandInTexture2D::Register();
    StandInMesh::Register();
    // The same switch decides Material above and Shader here, so the two are replaced together and
    // never mixed.
    if (s_ShaderClasses == ShaderClasses::StandIn)
        StandInShader::Register();
    StandInRigidbody2D::Register();
    if (physicsClasses == PhysicsClasses::StandIn)
        StandInRigidbody::Register();
    StandInBoxCollider2D::Register();
    if (physicsClasses == PhysicsClasses::StandIn)
        StandInBoxCollider::Register();
    StandInTagManager::Register();
    StandInAnimator::Register();
    // The engine's cameras come with the engine's render settings.
    if (s_CameraClasses == CameraClasses::StandIn)
        StandInRenderSettings::Register();
    if (scriptBehaviours == ScriptBehaviours::StandIn)
        StandInMonoBehaviour::Register();
    if (s_CanvasClasses == CanvasClasses::StandIn)
        StandInCanvas::Register();

    // Handlers are registered between these two steps, when the classes have been started but the
    // set-up is not finished. An empty function is skipped, since calling it would throw.
    StartObjectModelClasses();
    if (registerHandlers)
        registerHandlers();
    FinishObjectModelClasses();
}

void StartObjectModel(const std::function<void()>& registerHandlers, CoreClasses coreClasses,
                      TextureClasses textureClasses)
{
    StartObjectModel(registerHandlers, coreClasses, ScriptBehaviours::StandIn, textureClasses);
}

void StartObjectModel(const std::function<void()>& registerHandlers, CoreClasses coreClasses,
                      ScriptBehaviours scriptBehaviours, PhysicsClasses physicsClasses)
{
    StartObjectModel(registerHandlers, coreClasses, scriptBehaviours, TextureClasses::StandIn, physicsClasses);
}

void StartObjectModel(const std::function<void()>& registerHandlers, CoreClasses coreClasses,
                      ShaderClasses shaderClasses)
{
    // The shader argument in fifth place selects the overload that sets the shader switch, not the
    // one that takes physics classes.
    StartObjectModel(registerHandlers, coreClasses, ScriptBehaviours::StandIn, TextureClasses::StandIn,
                     shaderClasses);
}

void StartObjectModel(const std::function<void()>& registerHandlers, CoreClasses coreClasses,
                      ScriptBehaviours scriptBehaviours, TextureClasses textureClasses, ShaderClasses shaderClasses)
{
    s_ShaderClasses = shaderClasses;
    // The shader choice is left out of this call on purpose: it travels in the switch, and passing
    // it on would select this same overload again.
    StartObjectModel(registerHandlers, coreClasses, scriptBehaviours, textureClasses);
    s_ShaderClasses = ShaderClasses::StandIn;
}

void StartObjectModel(const std::function<void()>& registerHandlers, CoreClasses coreClasses,
                      CameraClasses cameraClasses)
{
    s_CameraClasses = cameraClasses;
    StartObjectModel(registerHandlers, coreClasses);
    s_CameraClasses = CameraClasses::StandIn;
}

void StartObjectModel(const std::function<void()>& registerHandlers, CoreClasses coreClasses,
                      ScriptBehaviours scriptBehaviours, TextureClasses textureClasses, ShaderClasses shaderClasses,
                      CameraClasses cameraClasses)
{
    s_CameraClasses = cameraClasses;
    StartObjectModel(registerHandlers, coreClasses, scriptBehaviours, textureClasses, shaderClasses);
    s_CameraClasses = CameraClasses::StandIn;
}

void StartObjectModel(const std::function<void()>& registerHandlers, CoreClasses coreClasses,
                      CameraClasses cameraClasses, CanvasClasses canvasClasses)
{
    s_CanvasClasses = canvasClasses;
    // The switches nest: the inner call sets and resets the camera switch, and the canvas switch
    // stays set around it.
    StartObjectModel(registerHandlers, coreClasses, cameraClasses);
    s_CanvasClasses = CanvasClasses::StandIn;
}

void StartObjectModel(const std::function<void()>& registerHandlers, CoreClasses coreClasses,
                      CameraClasses cameraClasses, ShaderClasses shaderClasses, TextureClasses textureClasses)
{
    s_CameraClasses = cameraClasses;
    StartObjectModel(registerHandlers, coreClasses, ScriptBehaviours::StandIn, textureClasses, shaderClasses);
    s_CameraClasses = CameraClasses::StandIn;
}

void StartObjectModel(const std::function<void()>& registerHandlers, CoreClasses coreClasses,
                      CameraClasses cameraClasses, CanvasClasses canvasClasses, ShaderClasses shaderClasses,
                      TextureClasses textureClasses)
{
    // All three switches are set here and the first overload is called directly, so no inner
    // overload resets one of them before the classes are registered.
    s_ShaderClasses = shaderClasses;
    s_CameraClasses = cameraClasses;
    s_CanvasClasses = canvasClasses;
    StartObjectModel(registerHandlers, coreClasses, ScriptBehaviours::StandIn, textureClasses);
    s_ShaderClasses = ShaderClasses::StandIn;
    s_CameraClasses = CameraClasses::StandIn;
    s_CanvasClasses = CanvasClasses::StandIn;
}

void StopObjectModel()
{
    // Dropped first, because a hook may refer to locals of a test that has already ended.
    GetFinishLoadHook() = nullptr;
    dynamic_array<Object*> remaining(kMemTempAlloc);
    // Object is the root class, so this collects all that is left. The list is gathered before
    // anything is destroyed, and ordering by instance id makes the sequence repeatable.
    FindObjectsOfClassID(Object::kClassID, remaining, ObjectOrder::ByInstanceID);
    for (Object* object : remaining)
        DestroyObjectHighLevel(object);
    // Empties the slots so that no pointer from this run is seen after the next start.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetGlobalManager(slot, nullptr);

    // Roughly the start in reverse: class clean-ups run while the event manager and the registry
    // still exist, and the registry, created first, goes last.
    CallClassCleanups();
    DestroyMessageHandlerTable();
    DestroyEventManager();
    DestroyObjectRegistry();
}
