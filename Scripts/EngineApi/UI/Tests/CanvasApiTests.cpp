// The canvas script classes over stand-in natives registered after the
// engine's own when the script runtime starts: the notification native code
// sends by name, the raycast filter, SetMaterial with a texture and the
// order of the vertex-stream calls.

#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Scripts/EngineApi/UI/Canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    // State and call log behind the fake natives. There is one record for all objects, because the
    // fakes ignore which object they are called on; a test with two renderers would see them share
    // a count.
    struct Natives
    {
        std::int32_t materialCount = 0;
        bool blocksRaycasts = true;
        std::vector<std::string> calls;
    };
    Natives s_Natives;

    std::int32_t GetMaterialCount(ScriptingObjectPtr) { return s_Natives.materialCount; }
    // Stores the count as well as logging it, so a later get_materialCount sees the change, as it
    // would on a real renderer.
    void SetMaterialCount(ScriptingObjectPtr, std::int32_t count)
    {
        s_Natives.materialCount = count;
        s_Natives.calls.push_back("count " + std::to_string(count));
    }
    void SetMaterial(ScriptingObjectPtr, ScriptingObjectPtr, std::int32_t index)
    {
        s_Natives.calls.push_back("material " + std::to_string(index));
    }
    // Null is logged apart from a real texture, so a test can tell that a null reference passes
    // through the wrapper.
    void SetTexture(ScriptingObjectPtr, ScriptingObjectPtr texture)
    {
        s_Natives.calls.push_back(texture == nullptr ? "texture null" : "texture");
    }
    std::int32_t BlocksRaycasts(ScriptingObjectPtr) { return s_Natives.blocksRaycasts ? 1 : 0; }
    // Logs the call without looking at the lists, so the tests do not notice attribute lists
    // passed in the wrong order.
    void Split(ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr,
               ScriptingObjectPtr, ScriptingObjectPtr)
    {
        s_Natives.calls.push_back("split");
    }
    // The null check shows that the index list arrives as the second argument.
    void SplitIndices(ScriptingObjectPtr, ScriptingObjectPtr indices)
    {
        s_Natives.calls.push_back(indices == nullptr ? "indices null" : "indices");
    }
    void Create(ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr,
                ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr indices)
    {
        s_Natives.calls.push_back(indices == nullptr ? "create without indices" : "create");
    }

    template <class F>
    void Fake(const char* name, F* function)
    {
        // The cast drops the function's type, so nothing checks a fake against its wrapper.
        // Parameters and return type have to be kept equal by hand, for example a 32-bit integer
        // for a boolean getter.
        RegisterInternalCall(name, reinterpret_cast<InternalCallFunction>(function));
    }

    void RegisterNatives()
    {
        // The engine's entries go in first so that the fakes registered afterwards take their
        // names over. In the opposite order the wrappers would reach the real natives.
        RegisterEngineInternalCalls();
        Fake("OrvanEngine.CanvasRenderer::get_materialCount", &GetMaterialCount);
        Fake("OrvanEngine.CanvasRenderer::set_materialCount", &SetMaterialCount);
        Fake("OrvanEngine.CanvasRenderer::SetMaterial", &SetMaterial);
        Fake("OrvanEngine.CanvasRenderer::SetTexture", &SetTexture);
        Fake("OrvanEngine.CanvasRenderer::SplitUIVertexStreamsInternal", &Split);
        Fake("OrvanEngine.CanvasRenderer::SplitIndiciesStreamsInternal", &SplitIndices);
        Fake("OrvanEngine.CanvasRenderer::CreateUIVertexStreamInternal", &Create);
        Fake("OrvanEngine.CanvasGroup::get_blocksRaycasts", &BlocksRaycasts);
    }

    // Starts the script runtime once before the first test and shuts it down after the last, so
    // all tests share one runtime and one set of class statics.
    class CanvasEnvironment : public testing::Environment
    {
    public:
        void SetUp() override
        {
            // Has to be set before the runtime starts, because start-up is when the registration
            // function is used.
            SetScriptingInternalCallRegistration(&RegisterNatives);
            static const char* const kArguments[] = {"EngineApiUITests"};
            // The data paths are relative, so the test program depends on its working directory.
            // The 1 is the number of entries in kArguments.
            ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArguments));
            ASSERT_NE(LoadScriptingAssembly("OrvanEngine.dll"), nullptr);
        }
        void TearDown() override { CleanupScriptingRuntime(); }
    };

    // This initialiser runs before main, in time for the test run. GoogleTest takes ownership of
    // the environment and deletes it.
    testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new CanvasEnvironment);

    template <class T>
    Ref<T> MakeComponent()
    {
        Ref<T> component(static_cast<T*>(NewScriptingObject(T::s_ScriptingClass)));
        // A non-zero pointer with no native object behind it. The fakes never follow it, so
        // components made here should be used only with internal calls that are faked.
        component->m_NativePointer.m_Value = 0x1000;
        return component;
    }

    // The handlers are plain functions without captured state, so they record their calls in this
    // shared list.
    std::vector<std::string> s_Sent;
    void First() { s_Sent.push_back("first"); }
    void Second() { s_Sent.push_back("second"); }

    class CanvasApiTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // Back to the defaults: no material slots, raycasts blocked, an empty log.
            s_Natives = Natives{};
            s_Sent.clear();
        }
        // The handler list is a class static and outlives the test; left in place, its handlers
        // would also run in later tests.
        void TearDown() override { Canvas::ResetStatics(); }
    };
}

TEST_F(CanvasApiTest, WillRenderCanvasesCallsEachHandlerInOrderWhenNativeCodeAsksByName)
{
    const ScriptingMethodPtr send = ScriptingFindMethod(Canvas::s_ScriptingClass, "SendWillRenderCanvases", 0);
    ASSERT_NE(send, nullptr);
    ScriptingExceptionPtr exception = nullptr;
    // With no handler added, both the call by name and ForceUpdateCanvases take the null branch
    // and must send nothing.
    InvokeScriptingMethod(send, nullptr, nullptr, &exception);
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(exception, nullptr);
    EXPECT_TRUE(s_Sent.empty());

    const auto first = Scripting::NewStaticDelegate<Canvas::WillRenderCanvases, &First>();
    const auto second = Scripting::NewStaticDelegate<Canvas::WillRenderCanvases, &Second>();
    Canvas::add_willRenderCanvases(first);
    Canvas::add_willRenderCanvases(second);
    // The same delegate is added twice on purpose: the list keeps duplicates, so "first" is
    // expected at both ends.
    Canvas::add_willRenderCanvases(first);
    InvokeScriptingMethod(send, nullptr, nullptr, &exception);
    EXPECT_EQ(s_Sent, (std::vector<std::string>{"first", "second", "first"}));

    // Removing takes one occurrence: the last.
    s_Sent.clear();
    Canvas::remove_willRenderCanvases(first);
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(s_Sent, (std::vector<std::string>{"first", "second"}));
}

TEST_F(CanvasApiTest, SetMaterialWithATextureGivesAtLeastOneSlot)
{
    const Ref<CanvasRenderer> renderer = MakeComponent<CanvasRenderer>();
    struct Case
    {
        std::int32_t before, after;
    };
    // Without slots the count rises from 0 to 1; with three it stays at 3, where a plain
    // assignment of 1 would lose two.
    for (const Case c : {Case{0, 1}, Case{3, 3}})
    {
        s_Natives.materialCount = c.before;
        s_Natives.calls.clear();
        // The typed null references select the texture overload.
        renderer->SetMaterial(Ref<Material>(nullptr), Ref<Texture>(nullptr));
        EXPECT_EQ(s_Natives.materialCount, c.after);
        // The full log also fixes the order: count, then material slot 0, then texture. "count 3"
        // appears even though nothing changes.
        EXPECT_EQ(s_Natives.calls, (std::vector<std::string>{"count " + std::to_string(c.after), "material 0",
                                                               "texture null"}));
    }
}

TEST_F(CanvasApiTest, VertexStreamHelpersSplitCreateAndAdd)
{
    const auto vertices = Scripting::NewList<UIVertex>();
    const auto positions = Scripting::NewList<Vector3>();
    const auto colors = Scripting::NewList<Color32>();
    const auto uvs = Scripting::NewList<Vector2>();
    const auto normals = Scripting::NewList<Vector3>();
    const auto tangents = Scripting::NewList<Vector4>();
    const auto indices = Scripting::NewList<std::int32_t>();
    CanvasRenderer::SplitUIVertexStreams(vertices, positions, colors, uvs, uvs, normals, tangents, indices);
    CanvasRenderer::CreateUIVertexStream(vertices, positions, colors, uvs, uvs, normals, tangents, indices);
    CanvasRenderer::AddUIVertexStream(vertices, positions, colors, uvs, uvs, normals, tangents);
    // "split" and "indices" come from the first helper, "create" from the second and the last
    // "split" from AddUIVertexStream, which asks for no indices.
    EXPECT_EQ(s_Natives.calls, (std::vector<std::string>{"split", "indices", "create", "split"}));
}

TEST_F(CanvasApiTest, CanvasGroupFiltersRaycastsByItsBlockingFlagAlone)
{
    const Ref<CanvasGroup> group = MakeComponent<CanvasGroup>();
    // A point far outside any screen and a null camera still pass while the flag is set.
    EXPECT_TRUE(group->IsRaycastLocationValid(Vector2(-1e9f, 3.0f), nullptr));
    // The same group then refuses a point, which shows that the flag is read on each call and not
    // remembered.
    s_Natives.blocksRaycasts = false;
    EXPECT_FALSE(group->IsRaycastLocationValid(Vector2(0.0f, 0.0f), nullptr));
}
