#pragma once
// The two pre-allocated managed float arrays through which audio callbacks
// hand sample blocks to script code: one for the script filters (the DSP
// array, a mixer block in the widest channel layout), one for the PCM
// readers of script-made clips (4096 floats). A request of the shared
// length gets the shared array; any other length a fresh array holding a
// copy of the shared array's first elements.
//
// The library mixes stereo while the DSP array is sized for the widest
// input layout, so a stereo block would never match it: Init also keeps a
// stereo DSP array (buffer length x output channels), which stereo blocks
// get instead. Init frees the handles of the arrays it replaces.
//
// Owned by the audio manager (made on first request). Callers hold the
// matching mutex around the getter and the whole use of the array: script
// filters (mixer thread) the DSP mutex, PCM readers the PCM mutex. Init runs
// on the main thread holding both (DSP first). With audio disabled, without
// a library system or without a script runtime, the arrays stay null.

#include "Runtime/Core/Threads/Mutex.h"

#include <cstdint>

namespace System
{
class Array;
}

class ScriptSampleBuffers
{
public:
    ScriptSampleBuffers();
    ~ScriptSampleBuffers();
    ScriptSampleBuffers(const ScriptSampleBuffers&) = delete;
    ScriptSampleBuffers& operator=(const ScriptSampleBuffers&) = delete;

    void Init();
    // Caller holds GetPCMMutex.
    System::Array* GetPCMArray(std::int32_t length);
    // Caller holds GetDSPMutex.
    System::Array* GetDSPArray(std::int32_t length);

    Mutex& GetDSPMutex() { return m_DSPMutex; }
    Mutex& GetPCMMutex() { return m_PCMMutex; }
    std::int32_t GetPCMLength() const { return m_PCMLength; }
    std::int32_t GetDSPLength() const { return m_DSPLength; }
    std::int32_t GetStereoDSPLength() const { return m_StereoDSPLength; }

private:
    void FreeArrays();

    System::Array* m_PCMArray = nullptr;
    std::uint32_t m_PCMHandle = 0;
    std::int32_t m_PCMLength = 0;
    System::Array* m_DSPArray = nullptr;
    std::uint32_t m_DSPHandle = 0;
    std::int32_t m_DSPLength = 0;
    System::Array* m_StereoDSPArray = nullptr;
    std::uint32_t m_StereoDSPHandle = 0;
    std::int32_t m_StereoDSPLength = 0;
    Mutex m_DSPMutex;
    Mutex m_PCMMutex;
};
