#pragma once
// Test support for code that needs the object model running: start-up and
// shutdown in the engine's order, and stand-in classes that take the place
// of engine classes whose folders are not built, with the registered name,
// base and class id of the real ones, so that the class tree stays exactly
// the engine's.

#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

// Every Object::FinishLoad of a stand-in, in call order.
struct FinishLoadCall
{
    int instanceID;
    int classID;
    AwakeFromLoadMode mode;
};
std::vector<FinishLoadCall>& GetFinishLoadCalls();
// Runs inside every stand-in's FinishLoad after it is recorded (null: none).
std::function<void(Object&)>& GetFinishLoadHook();

// An engine class of the given id, built on the C++ base that its real class
// has; nothing else of the real class.
template <int ClassIDValue, class CppBase = Object>
class StandIn : public CppBase
{
public:
    static constexpr int kClassID = ClassIDValue;

    int GetClassID() const override { return ClassIDValue; }

    void FinishLoad(AwakeFromLoadMode mode) override
    {
        GetFinishLoadCalls().push_back(FinishLoadCall{this->GetInstanceID(), ClassIDValue, mode});
        if (GetFinishLoadHook())
            GetFinishLoadHook()(*this);
    }

    static Object* Produce(MemoryLabel label, ObjectCreationMode)
    {
        void* memory = LabelledNew(sizeof(StandIn), label, 16, "", 0);
        return memory != nullptr ? new (memory) StandIn(label) : nullptr;
    }

    // Registers the stand-in under the engine class's description.
    static void RegisterRTTI()
    {
        static RTTI s_RTTI = {};
        const SystemClassDescription* description = FindSystemClassDescription(ClassIDValue);
        EnsureClassRTTIRegistered(description->baseClassID);
        ::RegisterRTTI(ClassIDValue, &s_RTTI, FindRTTIByClassID(description->baseClassID), description->className,
                       static_cast<int>(sizeof(StandIn)), description->isAbstract ? nullptr : &Produce,
                       description->isAbstract);
    }

    static void Register() { RegisterClassCallbacks(ClassIDValue, &RegisterRTTI, nullptr, nullptr, nullptr); }

protected:
    explicit StandIn(MemoryLabel label) : CppBase(label) {}
    ~StandIn() override = default;
};

using StandInGameObject = StandIn<1>;
using StandInComponent = StandIn<2>;
using StandInTransform = StandIn<4>;
using StandInCamera = StandIn<20, Orvan::Component>;
using StandInMaterial = StandIn<21, NamedObject>;
using StandInTexture2D = StandIn<28, NamedObject>;
using StandInMesh = StandIn<43, NamedObject>;
using StandInShader = StandIn<48, NamedObject>;
using StandInRigidbody2D = StandIn<50>;
using StandInRigidbody = StandIn<54>;
using StandInBoxCollider2D = StandIn<61>;
using StandInBoxCollider = StandIn<65>;
using StandInTagManager = StandIn<78, GlobalGameManager>;
using StandInAnimator = StandIn<95>;
using StandInRenderSettings = StandIn<104, LevelGameManager>;
using StandInMonoBehaviour = StandIn<114>;
using StandInCanvas = StandIn<223>;
using StandInRectTransform = StandIn<224>;

// Which classes take the ids of GameObject (1), Component (2), Transform (4)
// and RectTransform (224).
enum class CoreClasses
{
    Engine,   // the real classes
    StandIns, // recording stand-ins, for tests of the queues that wake them
};

// Which class takes the id of script behaviours (114).
enum class ScriptBehaviours
{
    StandIn, // a recording stand-in
    Engine,  // the scripting bridge's own class
};

// Which class takes the id of Texture2D (28).
enum class TextureClasses
{
    StandIn,  // the recording stand-in
    Engine,   // the real texture, for tests of textures
};

// The engine's start-up of the object model, with the stand-ins registered
// first; registerHandlers runs where the classes' start-up callbacks would
// register their message handlers.
enum class PhysicsClasses
{
    StandIn, // recording stand-ins of the rigid body and the box collider
    Engine,  // the physics module's own classes
};

void StartObjectModel(const std::function<void()>& registerHandlers = nullptr,
                      CoreClasses coreClasses = CoreClasses::Engine,
                      ScriptBehaviours scriptBehaviours = ScriptBehaviours::StandIn,
                      TextureClasses textureClasses = TextureClasses::StandIn,
                      PhysicsClasses physicsClasses = PhysicsClasses::StandIn);
void StartObjectModel(const std::function<void()>& registerHandlers, CoreClasses coreClasses,
                      TextureClasses textureClasses);
void StartObjectModel(const std::function<void()>& registerHandlers, CoreClasses coreClasses,
                      ScriptBehaviours scriptBehaviours, PhysicsClasses physicsClasses);
// Which classes take the ids of Shader (48) and Material (21).
enum class ShaderClasses
{
    StandIn, // the recording stand-in
    Engine,  // the shader asset and the material, for tests of shaders
};
void StartObjectModel(const std::function<void()>& registerHandlers, CoreClasses coreClasses,
                      ShaderClasses shaderClasses);
// Which class takes the id of Camera (20).
enum class CameraClasses
{
    StandIn, // the recording stand-in
    Engine,  // the camera component, for tests of cameras
};
void StartObjectModel(const std::function<void()>& registerHandlers, CoreClasses coreClasses,
                      CameraClasses cameraClasses);
void StartObjectModel(const std::function<void()>& registerHandlers, CoreClasses coreClasses,
                      ScriptBehaviours scriptBehaviours, TextureClasses textureClasses, ShaderClasses shaderClasses,
                      CameraClasses cameraClasses);
// Which class takes the id of Canvas (223).
enum class CanvasClasses
{
    StandIn, // the recording stand-in
    Engine,  // the canvas system's classes, for tests of canvases
};
void StartObjectModel(const std::function<void()>& registerHandlers, CoreClasses coreClasses,
                      CameraClasses cameraClasses, CanvasClasses canvasClasses);
void StartObjectModel(const std::function<void()>& registerHandlers, CoreClasses coreClasses,
                      ScriptBehaviours scriptBehaviours, TextureClasses textureClasses, ShaderClasses shaderClasses);
// The camera, the shader and material, and the texture classes at once.
void StartObjectModel(const std::function<void()>& registerHandlers, CoreClasses coreClasses,
                      CameraClasses cameraClasses, ShaderClasses shaderClasses, TextureClasses textureClasses);
// Destroys every remaining object, then the engine's shutdown steps.
void StopObjectModel();

// A fixture that runs the object model for each test.
class ObjectModelTest : public testing::Test
{
protected:
    void SetUp() override { StartObjectModel(); }
    void TearDown() override { StopObjectModel(); }
};

// Produces a run-time object of the class id; for ids whose class may be
// either the engine's or a stand-in.
inline Object* ProduceObjectOfClass(int classID, MemoryLabel label = kMemBaseObject)
{
    return Produce(classID, 0, label, ObjectCreationMode::Default);
}

// Produces a run-time object of the class and casts it.
template <class T>
T* ProduceObject(MemoryLabel label = kMemBaseObject)
{
    return static_cast<T*>(Produce(T::kClassID, 0, label, ObjectCreationMode::Default));
}
