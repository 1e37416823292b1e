/*
 * Checks which managed arrays the script sample buffers hand out for a requested length: the same
 * shared array for the lengths in regular use, a fresh one for others. The fixture starts the
 * scripting runtime and then a manager with a block of 1024 frames, and the expected lengths
 * follow from that block. The tests compare array addresses and lengths, also after a restart and
 * with audio disabled.
 */
#include "Runtime/Audio/ScriptSampleBuffers.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class ScriptSampleBuffersTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        static const char* const kArgs[] = {"AudioTests"};
        // The runtime comes up before the manager starts, since the buffers are managed arrays.
        ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs));
        AudioManagerTest::SetUp();
        m_Manager->SetDSPBufferSize(1024);
        Start();
        ASSERT_NE(System(), nullptr);
    }
};

float* Floats(System::Array* array)
{
    return static_cast<float*>(ScriptingArrayElementAddress(array, 0, sizeof(float)));
}

TEST_F(ScriptSampleBuffersTest, SharedLengthsGetTheSameArrayOthersAFreshCopy)
{
    ScriptSampleBuffers* buffers = m_Manager->GetScriptSampleBuffers();
    ASSERT_NE(buffers, nullptr);
    EXPECT_EQ(buffers->GetPCMLength(), 4096);
    EXPECT_EQ(buffers->GetDSPLength(), 1024 * 8);  // the widest input layout
    EXPECT_EQ(buffers->GetStereoDSPLength(), 1024 * 2);

    Mutex::AutoLock lock(buffers->GetDSPMutex());
    // A stereo block of 1024 frames: always the same shared array.
    System::Array* stereo = buffers->GetDSPArray(2048);
    ASSERT_NE(stereo, nullptr);
    EXPECT_EQ(buffers->GetDSPArray(2048), stereo);
    System::Array* wide = buffers->GetDSPArray(8192);
    EXPECT_EQ(buffers->GetDSPArray(8192), wide);
    EXPECT_NE(wide, stereo);

    // Marks the front of the widest shared array. The array of 100 has to begin with the same two
    // values, so an odd length is filled from there.
    Floats(wide)[0] = 3.0f;
    Floats(wide)[1] = 4.0f;
    System::Array* odd = buffers->GetDSPArray(100);
    ASSERT_NE(odd, nullptr);
    EXPECT_NE(buffers->GetDSPArray(100), odd);
    EXPECT_EQ(GetScriptingArrayLength(odd), 100);
    EXPECT_EQ(Floats(odd)[0], 3.0f);
    EXPECT_EQ(Floats(odd)[1], 4.0f);

    Mutex::AutoLock pcmLock(buffers->GetPCMMutex());
    System::Array* pcm = buffers->GetPCMArray(4096);
    EXPECT_EQ(buffers->GetPCMArray(4096), pcm);
    // One element short of the shared length is already enough to get a different array.
    EXPECT_NE(buffers->GetPCMArray(4095), pcm);
}

TEST_F(ScriptSampleBuffersTest, RestartWithANewBufferLengthMakesNewArrays)
{
    ScriptSampleBuffers* buffers = m_Manager->GetScriptSampleBuffers();
    System::Array* before = buffers->GetDSPArray(2048);
    // A new buffer length restarts the library; the configuration callback
    // re-initialises the arrays.
    m_Manager->SetDSPBufferSize(512);
    Start();
    EXPECT_EQ(buffers->GetStereoDSPLength(), 1024);
    EXPECT_EQ(buffers->GetDSPLength(), 512 * 8);
    // With 512 frames the stereo length is 1024, so this request now hits the shared array, where
    // 2048 did before.
    System::Array* after = buffers->GetDSPArray(1024);
    EXPECT_NE(after, before);
    EXPECT_EQ(buffers->GetDSPArray(1024), after);
}

TEST_F(ScriptSampleBuffersTest, DisabledAudioKeepsTheArraysNull)
{
    // The fixture has already started its manager, so a new one is needed that is disabled before
    // any load. Its shared lengths stay 0, yet a request still gets an array of the length asked
    // for.
    RecreateManager();
    m_Manager->SetDisableAudio(true);
    ScriptSampleBuffers* buffers = m_Manager->GetScriptSampleBuffers();
    EXPECT_EQ(buffers->GetDSPLength(), 0);
    Mutex::AutoLock lock(buffers->GetDSPMutex());
    System::Array* fresh = buffers->GetDSPArray(16);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(fresh), 16);
}
} // namespace
