// Kept apart from the other preload tests: the script runtime's public
// header and the object model's headers name the managed object type
// differently, so the two are not included together.
#include "Runtime/Serialization/PreloadManager.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
class AttachmentProbe final : public PreloadManagerOperation
{
public:
    void Perform() override { m_Attached = GetCurrentScriptingThread() != nullptr; }
    bool m_Attached = false;

private:
    ~AttachmentProbe() override = default;
};

TEST(PreloadThreadDomainTest, LoadingThreadJoinsTheScriptDomainOnlyWhenTheRuntimeRuns)
{
    static const char* const kArgs[] = {"SerializationTests"};
    for (bool runtime : {false, true})
    {
        if (runtime)
        {
            ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs));
        }
        AttachmentProbe* probe = CreateAsyncOperation<AttachmentProbe>(kMemSerialization);
        PreloadManager manager;
        manager.Enqueue(probe);
        manager.StartThreadIfNeeded(0);
        // The loading thread publishes the state; spinning waits for it.
        while (probe->GetState() != PreloadOperationState::Performed)
            Thread::Sleep(0);
        EXPECT_EQ(probe->m_Attached, runtime);
        // Detaching on the way out is part of the shut-down.
        manager.Shutdown();
        EXPECT_TRUE(probe->IsDone());
        probe->Release();
        if (runtime)
            CleanupScriptingRuntime();
    }
}
} // namespace
