#include "Runtime/Mono/InternalCalls.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/AsyncOperation.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
    using MonoTests::Raised;

    InternalCallSite& Site(const char* className, const char* method)
    {
        InternalCallSite* found = FindEngineInternalCallSite(className, method);
        EXPECT_NE(found, nullptr) << className << "::" << method;
        return *found;
    }

    // An operation that keeps what it is told, and counts its releases.
    class RecordingOperation : public AsyncOperation
    {
    public:
        bool IsDone() const override { return true; }
        float GetProgress() const override { return 0.5f; }
        int GetPriority() const override { return m_Priority; }
        void SetPriority(int priority) override { m_Priority = priority; }
        void Release() override { ++m_Releases; }

        int m_Priority = 7;
        int m_Releases = 0;
    };

    using LoadingBindingsTest = MonoManagerTest;
}

TEST_F(LoadingBindingsTest, TextStopsAtTheFirstNulAndBytesKeepEverything)
{
    auto* asset = static_cast<TextAsset*>(ProduceObjectOfClass(TextAsset::kClassID));
    ASSERT_NE(asset, nullptr);
    asset->StoreScriptText("ab\0cd", 5);
    const ScriptingObjectPtr wrapper = NewScriptingObjectBound(MonoTests::GetEngineObjectClass(), asset);

    EXPECT_EQ(ScriptingStringToUTF8(Site("OrvanEngine.TextAsset", "get_text").Call<ScriptingStringPtr>(wrapper)), "ab");
    const ScriptingArrayPtr bytes = Site("OrvanEngine.TextAsset", "get_bytes").Call<ScriptingArrayPtr>(wrapper);
    ASSERT_EQ(GetScriptingArrayLength(bytes), 5);
    EXPECT_EQ(static_cast<const char*>(ScriptingArrayElementAddress(bytes, 4, 1))[0], 'd');
    DestroyObject(asset);
}

TEST_F(LoadingBindingsTest, OperationsForwardAndNegativePrioritiesBecomeZero)
{
    RecordingOperation operation;
    const ScriptingObjectPtr handle = NewScriptingObject(MonoTests::GetEngineObjectClass());
    SetCachedPtrOnScriptingObject(handle, &operation);
    const char* kOperation = "OrvanEngine.AsyncOperation";

    EXPECT_EQ(Site(kOperation, "get_isDone").Call<std::int32_t>(handle), 1);
    EXPECT_EQ(Site(kOperation, "get_progress").Call<float>(handle), 0.5f);
    {
        ScopedLogCapture capture;
        Site(kOperation, "set_priority").Call<void>(handle, std::int32_t(-3));
        EXPECT_TRUE(capture.Contains("Priority can't be set to negative value"));
    }
    EXPECT_EQ(Site(kOperation, "get_priority").Call<std::int32_t>(handle), 0);
    Site(kOperation, "set_priority").Call<void>(handle, std::int32_t(4));
    EXPECT_EQ(operation.m_Priority, 4);

    Site(kOperation, "InternalDestroy").Call<void>(handle);
    EXPECT_EQ(operation.m_Releases, 1);
    // The reference went with the first destroy.
    EXPECT_EQ(Raised([&] { Site(kOperation, "InternalDestroy").Call<void>(handle); }), "NullReferenceException: GetRef");
    EXPECT_EQ(operation.m_Releases, 1);
}
