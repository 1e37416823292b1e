#include "Runtime/Audio/Tests/AudioTestSupport.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

void AudioManagerTest::SetUp()
{
    StartObjectModel();
    AudioKit::PlatformOutputSettings settings;
    settings.outputType = AudioKit::OUTPUTTYPE_CAPTURE;
    AudioKit::SetPlatformOutput(settings);
    AudioKit::ClearPlatformFakeDrivers();
    m_Manager = static_cast<AudioManager*>(ProduceObjectOfClass(AudioManager::kClassID, kMemManager));
    ASSERT_NE(m_Manager, nullptr);
    m_Manager->Reset();
    SetGlobalManager(ManagerContext::kAudioManager, m_Manager);
}

void AudioManagerTest::RecreateManager()
{
    DestroyObjectHighLevel(m_Manager);
    m_Manager = static_cast<AudioManager*>(ProduceObjectOfClass(AudioManager::kClassID, kMemManager));
    ASSERT_NE(m_Manager, nullptr);
    m_Manager->Reset();
    SetGlobalManager(ManagerContext::kAudioManager, m_Manager);
}

void AudioManagerTest::TearDown()
{
    StopObjectModel();
    AudioKit::ClearPlatformFakeDrivers();
    AudioKit::SetPlatformOutput(AudioKit::PlatformOutputSettings());
}

void AudioManagerTest::Start()
{
    m_Manager->FinishLoad(AwakeFromLoadMode::Default);
}

void AudioManagerTest::Advance(unsigned frames)
{
    ASSERT_NE(System(), nullptr);
    ASSERT_NE(System()->getOutputHandle(), nullptr);
    ASSERT_EQ(System()->getOutputHandle()->advance(frames), AudioKit::OK);
}
