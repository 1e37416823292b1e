// The script runtime for the toolkit's scene tests, started once over the
// engine's real objects, with the audio source's one-shot play recorded.

#include "App/UIToolkit/Widgets/Tests/UiSceneTestSupport.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/SolidQuadWidget.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

namespace UiSceneTests
{
    // The list lives as long as the process and is shared by the tests. It is handed out by
    // reference, so a test that counts plays can clear it first.
    std::vector<OneShot>& RecordedOneShots()
    {
        static std::vector<OneShot> s_Plays;
        return s_Plays;
    }

    std::vector<DrawnLine>& RecordedLines()
    {
        static std::vector<DrawnLine> s_Lines;
        return s_Lines;
    }

    // Builds the engine's own shader object from source text, then returns the script object that
    // belongs to its instance ID.
    Scripting::Ref<OrvanEngine::Shader> NewShader(const std::string& name, bool findable)
    {
        auto* shader = static_cast<::Shader*>(Produce(::Shader::kClassID, 0, kMemShader, ObjectCreationMode::Default));
        // The name goes into the source unescaped, so it must not hold a quote. The programs are
        // placeholders; the one property is the main texture.
        const bool built = shader->SetScriptAndRebuild(
            "Shader \"" + name + "\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} } SubShader { Pass { "
            "Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } } } }");
        // A failed build marks the test as failed but does not stop it, so the caller still gets a
        // shader object back.
        EXPECT_TRUE(built);
        if (findable)
            GetScriptMapper()->AddShader(shader, name);
        // The casts are unchecked and rely on the object having been produced with the shader
        // class ID above.
        return Scripting::Ref<OrvanEngine::Shader>(static_cast<OrvanEngine::Shader*>(
            static_cast<System::Object*>(InstanceIDToScriptingObject(shader->GetInstanceID()))));
    }

    // Repeated calls give separate shaders of the same name. They are not added to the script
    // mapper, so the equal names do not meet there.
    Scripting::Ref<OrvanEngine::Material> NewMaterial() { return OrvanEngine::Material::New(NewShader("Test/Solid")); }

    Scripting::Ref<OrvanEngine::AudioClip> NewClip()
    {
        Object* clip = Produce(AudioClip::kClassID, 0, kMemAudio, ObjectCreationMode::Default);
        return Scripting::Ref<OrvanEngine::AudioClip>(static_cast<OrvanEngine::AudioClip*>(
            static_cast<System::Object*>(InstanceIDToScriptingObject(clip->GetInstanceID()))));
    }

    void RegisterTestScripts()
    {
        // The initialiser of a local static runs once, so further calls do nothing and the classes
        // are not registered twice.
        static const bool s_Done = [] {
            const ScriptingImagePtr image = CreateScriptingImage("UiSceneScripts.dll");
            Scripting::ClassBuilder<Receiver> builder(image, "UiSceneScripts", "Receiver",
                                                      OrvanEngine::MonoBehaviour::s_ScriptingClass);
            ORVAN_SCRIPTING_FIELD(builder, pings);
            ORVAN_SCRIPTING_FIELD(builder, steps);
            ORVAN_SCRIPTING_FIELD(builder, lastArgument);
            ORVAN_SCRIPTING_METHOD(builder, OnPing);
            ORVAN_SCRIPTING_METHOD(builder, OnPingWith);
            // The method is public in C++ but registered as private, so scripts see it as a
            // private method and reach it through reflection by this name.
            builder.template Method<&Receiver::HiddenStep>("HiddenStep", kMethodAttributePrivate);
            builder.Register();
            SolidQuadWidget::Register(image);

            Scripting::ClassBuilder<Probe> probe(image, "UiSceneScripts", "Probe", UIAnchoredRect::s_ScriptingClass);
            // Probe has no construction code of its own, so its constructor is bound to the base
            // class's and the inherited fields get their usual start values. OnAnchor and OnUpdate
            // need no entry here to count, as they override C++ virtuals.
            probe.Method<&UIAnchoredRect::Construct>(".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
            ORVAN_SCRIPTING_FIELD(probe, anchors);
            ORVAN_SCRIPTING_FIELD(probe, updates);
            probe.Register();
            return true;
        }();
        (void)s_Done;
    }
}

namespace
{
    // Takes the place of the engine's play call. It keeps instance IDs instead of references, so a
    // record does not keep the source or the clip alive.
    void RecordOneShot(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale)
    {
        UiSceneTests::RecordedOneShots().push_back(
            {GetInstanceIDFromScriptingWrapper(self), GetInstanceIDFromScriptingWrapper(clip), volumeScale});
    }

    // Vectors and colour arrive as pointers and are copied into the record. The last two arguments
    // are ignored.
    void RecordLine(OrvanEngine::Vector3* start, OrvanEngine::Vector3* end, OrvanEngine::Color* color, float,
                    std::int32_t)
    {
        UiSceneTests::RecordedLines().push_back({*start, *end, *color});
    }

    // The scene never loads another one, and runs no scene manager to ask.
    void KeepAcrossLoads(ScriptingObjectPtr) {}

    class UiSceneEnvironment : public testing::Environment
    {
    public:
        void SetUp() override
        {
            // The casts drop the function types, so the compiler cannot check them: each function
            // must match the parameters of the call it replaces. A failed start returns from SetUp
            // before any class is registered.
            ASSERT_TRUE(UiTestScene::StartRuntime(
                "UIToolkitSceneTests",
                {{"OrvanEngine.AudioSource::PlayOneShot", reinterpret_cast<InternalCallFunction>(&RecordOneShot)},
                 {"OrvanEngine.Object::DontDestroyOnLoad", reinterpret_cast<InternalCallFunction>(&KeepAcrossLoads)},
                 {"OrvanEngine.Debug::INTERNAL_CALL_DrawLine", reinterpret_cast<InternalCallFunction>(&RecordLine)}}));
            UiSceneTests::RegisterTestScripts();
        }
        void TearDown() override { UiTestScene::StopRuntime(); }
    };

    // Created during static initialisation, so it is known before the tests run. GoogleTest takes
    // ownership and deletes it.
    testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new UiSceneEnvironment);
}
