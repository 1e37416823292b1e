/*
 * Keeps preallocated managed float arrays ready for audio callbacks, so a block of a usual size
 * costs no allocation. Init sizes the arrays from the library's mixer settings and holds each
 * through a GC handle, and the getters choose by length between a shared array and a fresh copy.
 * FreeArrays serves both Init and the destructor.
 */
#include "Runtime/Audio/ScriptSampleBuffers.h"

#include "Platform/Audio/AudioSystem.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Audio/AudioManager.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr std::int32_t kPCMLength = 4096;

ScriptingArrayPtr NewFloatArray(std::int32_t length)
{
    return NewScriptingArray(GetScriptingCorlibClasses().m_Single, sizeof(float), length);
}

// The shared array when the length matches, else a fresh one starting with
// a copy of the shared array's first elements.
ScriptingArrayPtr SharedOrFresh(ScriptingArrayPtr shared, std::int32_t length)
{
    // A shared array of 4096 asked for 1000 gives a new array with the first 1000 values; asked
    // for 6000, it copies 4096 and leaves the rest as allocated.
    if (shared != nullptr && GetScriptingArrayLength(shared) == length)
        return shared;
    ScriptingArrayPtr fresh = NewFloatArray(length);
    if (fresh == nullptr || shared == nullptr)
        return fresh;
    const std::int32_t count = std::min(length, GetScriptingArrayLength(shared));
    if (count > 0)
        std::memcpy(ScriptingArrayElementAddress(fresh, 0, sizeof(float)),
                    ScriptingArrayElementAddress(shared, 0, sizeof(float)), sizeof(float) * count);
    return fresh;
}
} // namespace

ScriptSampleBuffers::ScriptSampleBuffers()
{
    Init();
}

ScriptSampleBuffers::~ScriptSampleBuffers()
{
    FreeArrays();
}

void ScriptSampleBuffers::FreeArrays()
{
    FreeGCHandle(m_PCMHandle);
    FreeGCHandle(m_DSPHandle);
    FreeGCHandle(m_StereoDSPHandle);
    m_PCMHandle = m_DSPHandle = m_StereoDSPHandle = 0;
    m_PCMArray = m_DSPArray = m_StereoDSPArray = nullptr;
}

void ScriptSampleBuffers::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return;
    AudioKit::System* system = manager->GetFMODSystem();
    if (system == nullptr || !IsScriptingRuntimeInitialized())
        return;
    Mutex::AutoLock dspLock(m_DSPMutex);
    Mutex::AutoLock pcmLock(m_PCMMutex);

    // The zeros stand if a query writes nothing, which gives empty arrays instead of a random
    // size.
    unsigned bufferLength = 0;
    int outputChannels = 0;
    int maxInputChannels = 0;
    system->getDSPBufferSize(&bufferLength, nullptr);
    system->getSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr, nullptr);

    // The replaced arrays' handles go, so each Init does not pin another set.
    FreeArrays();
    m_PCMLength = kPCMLength;
    m_PCMArray = NewFloatArray(m_PCMLength);
    m_PCMHandle = NewGCHandle(m_PCMArray);
    // With a buffer of 1024, 2 outputs and 8 inputs this is 1024 x 8 = 8192, and the stereo array
    // below gets 1024 x 2 = 2048.
    m_DSPLength = static_cast<std::int32_t>(bufferLength) * std::max(outputChannels, maxInputChannels);
    m_DSPArray = NewFloatArray(m_DSPLength);
    m_DSPHandle = NewGCHandle(m_DSPArray);
    m_StereoDSPLength = static_cast<std::int32_t>(bufferLength) * outputChannels;
    m_StereoDSPArray = NewFloatArray(m_StereoDSPLength);
    m_StereoDSPHandle = NewGCHandle(m_StereoDSPArray);
}

System::Array* ScriptSampleBuffers::GetPCMArray(std::int32_t length)
{
    return SharedOrFresh(m_PCMArray, length);
}

System::Array* ScriptSampleBuffers::GetDSPArray(std::int32_t length)
{
    // When both lengths are equal the DSP array wins, so such a block has one shared array, not
    // two.
    if (m_StereoDSPArray != nullptr && length == m_StereoDSPLength && length != m_DSPLength)
        return m_StereoDSPArray;
    return SharedOrFresh(m_DSPArray, length);
}
