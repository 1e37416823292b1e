/*
 * Builds the fixtures and helpers that the audio tests stand on: a manager placed in its global
 * slot over the capture output, and above it a scene with clips, sources and a listener. The
 * scene's set-up makes the file system, runs the base set-up, then writes rate and block length
 * before Start finishes the manager's load. Samples become WAV bytes, then a temporary file, then
 * a clip over it, and the file's path is kept until tear-down.
 */
#include "Runtime/Audio/Tests/AudioTestSupport.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

void AudioManagerTest::StartModel()
{
    StartObjectModel();
}

void AudioManagerTest::SetUp()
{
    StartModel();
    // The capture output is chosen and the fake drivers are cleared before the manager is
    // produced, so nothing set by an earlier test in the process reaches it.
    AudioKit::PlatformOutputSettings settings;
    settings.outputType = AudioKit::OUTPUTTYPE_CAPTURE;
    AudioKit::SetPlatformOutput(settings);
    AudioKit::ClearPlatformFakeDrivers();
    m_Manager = static_cast<AudioManager*>(ProduceObjectOfClass(AudioManager::kClassID, kMemManager));
    ASSERT_NE(m_Manager, nullptr);
    m_Manager->Reset();
    SetGlobalManager(ManagerContext::kAudioManager, m_Manager);
}

// Leaves the new manager unstarted: a test can still change its settings and then has to call
// Start itself.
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
    // Default settings go back in, so the capture choice does not leak into the next test.
    AudioKit::SetPlatformOutput(AudioKit::PlatformOutputSettings());
}

void AudioManagerTest::Start()
{
    m_Manager->FinishLoad(AwakeFromLoadMode::Default);
}

void AudioManagerTest::Advance(unsigned frames)
{
    // A failed ASSERT leaves only this function; the calling test goes on with its next line.
    ASSERT_NE(System(), nullptr);
    ASSERT_NE(System()->getOutputHandle(), nullptr);
    ASSERT_EQ(System()->getOutputHandle()->advance(frames), AudioKit::OK);
}

std::vector<std::uint8_t> MakeWavBytes(const std::vector<std::int16_t>& samples, unsigned rate, unsigned channels)
{
    // Counts interleaved samples, not frames: 480 samples take 960 data bytes, so the whole file
    // has 1004.
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out(44 + dataBytes);
    std::size_t at = 0;
    // Writes the low byte first whatever the host's byte order: 48000 in four bytes becomes 80 BB
    // 00 00.
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[at++] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            out[at++] = static_cast<std::uint8_t>(t[i]);
    };
    tag("RIFF");
    // The RIFF size leaves out its own eight-byte chunk head, hence 36 of the 44 header bytes plus
    // the data.
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(channels, 2);
    put(rate, 4);
    // Bytes per second, then bytes per frame: stereo at 48000 gives 192000 and 4.
    put(rate * 2 * channels, 4);
    put(2 * channels, 2);
    put(16, 2);
    tag("data");
    put(dataBytes, 4);
    for (std::int16_t s : samples)
        put(static_cast<std::uint16_t>(s), 2);
    return out;
}

void AudioSceneTest::SetUp()
{
    CreateFileSystem();
    AudioManagerTest::SetUp();
    m_Manager->SetSampleRate(OutputRate());
    m_Manager->SetDSPBufferSize(BlockFrames());
    Start();
    ASSERT_NE(GetSoundManager(), nullptr);
}

void AudioSceneTest::TearDown()
{
    AudioManagerTest::TearDown();
    DestroyFileSystem();
    // The files go last, after the objects and the file system that may still have them open.
    for (const std::string& path : m_TempFiles)
        std::remove(path.c_str());
}

std::string AudioSceneTest::WriteTempFile(const char* name, const std::vector<std::uint8_t>& bytes)
{
    // Test processes run side by side: each names its files by its own id.
    const std::string path =
        (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name)).string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anyone gets the path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    m_TempFiles.push_back(path);
    return path;
}

AudioClip* AudioSceneTest::MakeClip(const std::string& path, std::uint64_t offset, std::uint64_t size, int rate,
                                    int channels, unsigned frames)
{
    AudioClip* clip = ProduceObject<AudioClip>();
    StreamedResource resource;
    resource.m_Source = path.c_str();
    resource.m_Offset = offset;
    resource.m_Size = size;
    clip->SetResource(resource);
    // The length is in seconds, 4800 frames at 48000 being 0.1; without the casts the integer
    // division would give 0.
    clip->SetFormat(rate, channels, 16, static_cast<float>(frames) / static_cast<float>(rate));
    clip->SetLoadSettings(0, true, false, 0);
    return clip;
}

AudioClip* AudioSceneTest::MakeWavClip(const std::vector<std::int16_t>& samples, int rate)
{
    const std::vector<std::uint8_t> bytes = MakeWavBytes(samples, static_cast<unsigned>(rate));
    // Every written file lengthens m_TempFiles, so its size gives each clip of a test a new name.
    const std::string name = "orvan_audio_clip_" + std::to_string(m_TempFiles.size()) + ".wav";
    const std::string path = WriteTempFile(name.c_str(), bytes);
    return MakeClip(path, 0, bytes.size(), rate, 1, static_cast<unsigned>(samples.size()));
}

AudioSource& AudioSceneTest::MakeSource(float x, float y, float z)
{
    GameObject& gameObject = CreateGameObjectWithHideFlags("Source", false, 0, {"Transform"});
    gameObject.QueryTransform()->SetPosition(Vector3f(x, y, z));
    AudioSource* source = static_cast<AudioSource*>(AddComponent(gameObject, AudioSource::kClassID));
    source->Reset();
    // Turned off before Activate, so that activation does not start the source.
    source->SetPlayOnAwake(false);
    gameObject.Activate();
    return *source;
}

AudioListener& AudioSceneTest::MakeListener(float x, float y, float z)
{
    GameObject& gameObject = CreateGameObject("Listener", {"Transform"});
    gameObject.QueryTransform()->SetPosition(Vector3f(x, y, z));
    return *static_cast<AudioListener*>(AddComponent(gameObject, AudioListener::kClassID));
}

void AudioSceneTest::AudioUpdate()
{
    m_Manager->Update();
    GetSoundManager()->Update();
}
