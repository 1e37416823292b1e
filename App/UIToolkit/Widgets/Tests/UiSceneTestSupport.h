#pragma once
// What the scene tests share: the one-shot plays the audio source was asked
// for (the scene runs no audio system, so the call is recorded instead),
// and a small script component that counts the messages it receives.

#include "App/UIToolkit/Widgets/UIAnchoredRect.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Vectors.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace UiSceneTests
{
    struct OneShot
    {
        std::int32_t sourceInstanceID;
        std::int32_t clipInstanceID;
        float volumeScale;
    };
    std::vector<OneShot>& RecordedOneShots();
    // The debug lines asked of the engine (the scene draws none).
    struct DrawnLine
    {
        OrvanEngine::Vector3 start;
        OrvanEngine::Vector3 end;
        OrvanEngine::Color color;
    };
    std::vector<DrawnLine>& RecordedLines();
    // A new shader of that name with a main texture, as scripts see it;
    // findable ones are known to Shader.Find by that name.
    Scripting::Ref<OrvanEngine::Shader> NewShader(const std::string& name, bool findable = false);
    // A material over a new shader of its own, as scripts see it.
    Scripting::Ref<OrvanEngine::Material> NewMaterial();
    // An empty clip of the engine, as scripts see it.
    Scripting::Ref<OrvanEngine::AudioClip> NewClip();

    // Counts the messages sent to it by name.
    class Receiver : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(Receiver)
    public:
        void OnPing() { ++pings; }
        void OnPingWith(Scripting::Ref<System::Object> argument)
        {
            ++pings;
            lastArgument = argument;
        }
        // Reached only by name, through reflection.
        void HiddenStep() { ++steps; }

        std::int32_t pings;
        std::int32_t steps;
        Scripting::Ref<System::Object> lastArgument;
    };

    // The smallest concrete anchored rectangle: it counts how often it is
    // anchored and updated.
    class Probe : public UIAnchoredRect
    {
        ORVAN_SCRIPTING_CLASS(Probe)
    public:
        void OnAnchor() override { ++anchors; }
        void OnUpdate() override { ++updates; }

        std::int32_t anchors;
        std::int32_t updates;
    };

    // Registers the test classes once, in an image of their own.
    void RegisterTestScripts();
}
