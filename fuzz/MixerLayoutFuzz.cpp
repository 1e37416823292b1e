// Arbitrary bytes as a mixer's layout record: checked, and when the check
// passes, made into a runtime on a running audio library (capture output),
// updated, rendered for a block and released. Nothing may read or write
// outside the record or the runtime's blocks, nor allocate from an
// unchecked count.
//
// Layout of an input: byte 0 holds the options (bit 0 enables suspension,
// bits 1-3 the start snapshot); the record follows.

#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/AudioSystem.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Mixer/AudioMixerLayout.h"
#include "Runtime/Audio/Mixer/AudioMixerRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/ManagerContext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
AudioManager* s_Manager = nullptr;

class FuzzMixer final : public IAudioMixer
{
public:
    FuzzMixer(const void* record, std::size_t size, std::uint8_t options)
        : m_Record(record), m_Size(size), m_Options(options)
    {
    }
    void* AllocateRuntimeMemory(std::size_t size, std::size_t alignment) override
    {
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void FreeRuntimeMemory(void* block) override { std::free(block); }
    const void* LoadLayout(std::size_t& size) override
    {
        size = m_Size;
        return m_Record;
    }
    const AudioMixerGroupLink* GetOutputGroup() const override { return nullptr; }
    const char* GetMixerName() const override { return "Fuzz"; }
    int GetStartSnapshot() const override { return (m_Options >> 1) & 7; }
    bool GetEnableSuspend() const override { return (m_Options & 1) != 0; }
    float GetSuspendThresholdDb() const override { return -60.0f; }

private:
    const void* m_Record;
    std::size_t m_Size;
    std::uint8_t m_Options;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    // Bad records are reported; the console would only slow fuzzing.
    SetConsoleStream(nullptr);
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    AudioKit::PlatformOutputSettings settings;
    settings.outputType = AudioKit::OUTPUTTYPE_CAPTURE;
    AudioKit::SetPlatformOutput(settings);
    s_Manager = static_cast<AudioManager*>(Produce(AudioManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
    s_Manager->Reset();
    s_Manager->SetDSPBufferSize(256);
    SetGlobalManager(ManagerContext::kAudioManager, s_Manager);
    s_Manager->FinishLoad(AwakeFromLoadMode::Default);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 1 || s_Manager->GetFMODSystem() == nullptr)
        return 0;
    // The record in a block of its own size, aligned as records are.
    std::vector<std::uint64_t> words((size - 1 + 7) / 8);
    if (size > 1)
        std::memcpy(words.data(), bytes + 1, size - 1);
    (void)CheckMixerLayout(words.data(), size - 1);
    FuzzMixer mixer(words.empty() ? nullptr : words.data(), size - 1, bytes[0]);
    if (mixer.EnsureRuntime())
    {
        mixer.UpdateMixer(0.02f);
        mixer.WakeMixerChain();
        (void)s_Manager->GetFMODSystem()->getOutputHandle()->advance(256);
        mixer.ReleaseRuntime();
    }
    return 0;
}
