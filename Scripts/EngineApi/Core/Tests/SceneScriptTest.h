#pragma once
// A fixture that runs the object model with a loaded MonoManager over the
// real "OrvanEngine.dll", so scene objects get the engine API's own wrapper
// classes and script code reaches the real internal calls.

#include "Platform/ManagedRuntime/ManagedRef.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

class MonoManager;

// Keeps a fake native for this test program: registered after the engine's
// own bindings when the runtime starts, so it replaces the real one.
bool AddInternalCallFake(const char* name, void (*function)());

class SceneScriptTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The wrapper of the game object's transform, as its script class.
    template <class T>
    static Scripting::Ref<T> Wrap(GameObject& gameObject)
    {
        return Scripting::Ref<T>(static_cast<T*>(gameObject.QueryTransform()->GetCachedScriptingObject()));
    }

    MonoManager* m_Manager = nullptr;
};

// "Class: message" of the managed exception the call raised, or
// "<nothing raised>".
std::string Raised(const std::function<void()>& call);
