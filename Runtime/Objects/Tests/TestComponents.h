#pragma once
// Test-only component classes under the class ids of engine components whose
// folders are not built yet (Camera, FlareLayer, AudioSource, Canvas,
// Light), recording forms of the engine's MeshFilter, MeshRenderer and
// SpriteRenderer, plus a script behaviour (class 114) for tests that
// install their own script seam. Each records its FinishLoad, Deactivate,
// WillDestroyComponent and CleanupBeforeDestroy calls in one shared log and
// runs an optional hook after recording, so tests can assert order and act
// from inside a callback.
//
// The registry keeps the engine's class tree (names, bases, derivation);
// InstallTestComponentFactories only gives those classes a factory that
// makes these C++ classes. Call it after StartObjectModel (each start-up
// registers the classes afresh, without the factories).

#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Mono/Forward.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Component.h"

#include <functional>
#include <new>
#include <vector>

enum class ComponentEventKind : int
{
    FinishLoad = 0,
    Deactivate = 1,
    WillDestroy = 2,
    // CleanupBeforeDestroy: the object is being unregistered.
    Cleanup = 3,
};

struct ComponentEvent
{
    int instanceID;
    int classID;
    ComponentEventKind kind;
    int mode; // FinishLoad or Deactivate mode; 0 otherwise
};

std::vector<ComponentEvent>& GetComponentEvents();
// Runs after each recorded event (null: none). Reset by
// InstallTestComponentFactories.
std::function<void(Orvan::Component&, ComponentEventKind, int mode)>& GetComponentEventHook();

// The behaviour part of the test behaviours: nothing joins an update list.
class TestBehaviourBase : public Behaviour
{
public:
    void AddToManager() override {}
    void RemoveFromManager() override {}

protected:
    explicit TestBehaviourBase(MemoryLabel label) : Behaviour(label) {}
    ~TestBehaviourBase() override = default;
};

template <int ClassIDValue, class CppBase>
class TestComponent : public CppBase
{
public:
    static constexpr int kClassID = ClassIDValue;

    int GetClassID() const override { return ClassIDValue; }

    void FinishLoad(AwakeFromLoadMode mode) override
    {
        CppBase::FinishLoad(mode);
        Record(ComponentEventKind::FinishLoad, static_cast<int>(mode));
    }
    void Deactivate(DeactivateMode mode) override
    {
        CppBase::Deactivate(mode);
        Record(ComponentEventKind::Deactivate, static_cast<int>(mode));
    }
    void WillDestroyComponent() override
    {
        CppBase::WillDestroyComponent();
        Record(ComponentEventKind::WillDestroy, 0);
    }
    // Recorded before the base's clean-up, while the instance id is valid.
    void CleanupBeforeDestroy() override
    {
        Record(ComponentEventKind::Cleanup, 0);
        CppBase::CleanupBeforeDestroy();
    }

    static Object* Produce(MemoryLabel label, ObjectCreationMode)
    {
        void* memory = LabelledNew(sizeof(TestComponent), label, 16, "", 0);
        return memory != nullptr ? new (memory) TestComponent(label) : nullptr;
    }

    // Gives the registered class this factory.
    static void InstallFactory()
    {
        RTTI* record = FindRTTIByClassID(ClassIDValue);
        if (record == nullptr)
            return;
        record->factory = &Produce;
        record->size = static_cast<int>(sizeof(TestComponent));
    }

protected:
    explicit TestComponent(MemoryLabel label) : CppBase(label) {}
    ~TestComponent() override = default;

    void Record(ComponentEventKind kind, int mode)
    {
        GetComponentEvents().push_back(ComponentEvent{this->GetInstanceID(), ClassIDValue, kind, mode});
        if (GetComponentEventHook())
            GetComponentEventHook()(*this, kind, mode);
    }
};

using TestCamera = TestComponent<20, TestBehaviourBase>;
using TestFlareLayer = TestComponent<124, TestBehaviourBase>;
// The engine's own classes, recording: one class serves each id.
using TestMeshFilter = TestComponent<33, MeshFilter>;
using TestMeshRenderer = TestComponent<23, MeshRenderer>;
using TestSpriteRenderer = TestComponent<212, SpriteRenderer>;
using TestCanvas = TestComponent<223, TestBehaviourBase>;
// A plain recording behaviour; Light (108) needs only a Transform.
using TestRecorder = TestComponent<108, TestBehaviourBase>;

// A script behaviour: the script class the test seam bound it to, and
// whether its destruction has begun.
class TestScriptBehaviour : public TestComponent<114, TestBehaviourBase>
{
public:
    ScriptingClassPtr scriptClass = nullptr;
    bool willDestroyRan = false;

    void WillDestroyComponent() override
    {
        willDestroyRan = true;
        TestComponent::WillDestroyComponent();
    }

    static Object* Produce(MemoryLabel label, ObjectCreationMode)
    {
        void* memory = LabelledNew(sizeof(TestScriptBehaviour), label, 16, "", 0);
        return memory != nullptr ? new (memory) TestScriptBehaviour(label) : nullptr;
    }

protected:
    explicit TestScriptBehaviour(MemoryLabel label) : TestComponent(label) {}
    ~TestScriptBehaviour() override = default;
};

// Installs the factories of every class above, the script behaviour's
// included, and clears the event log and hook.
void InstallTestComponentFactories();
