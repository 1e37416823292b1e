#pragma once
// Audio scenes with scripts: the running audio library on the capture
// output, the audio module registered, and a MonoManager over the engine's
// own "OrvanEngine.dll", so script components and the audio classes' script
// wrappers are the real ones.

#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Platform/ManagedRuntime/Forward.h"

class MonoBehaviour;
class GameObject;
class MonoManager;

class AudioScriptTest : public AudioSceneTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    void StartModel() override;

    // Adds a script component of the class to the game object.
    static MonoBehaviour* AddScript(GameObject& gameObject, ScriptingClassPtr scriptClass);

    MonoManager* m_Mono = nullptr;
};
