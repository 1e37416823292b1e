#pragma once
// The loader thread of non-blocking opens: one thread per system, started
// by the first such open and stopped by System::close. Jobs run in the
// order they came; a sound is handed to the loader with its open state at
// loading and is published ready (or error) under the loader's lock, so a
// release that races the end of its open either cancels it or finds it
// final. A cancelled open stops reading at its next piece and the loader
// frees the sound.

#include "Platform/Audio/Sound.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace AudioKit
{
class SoundLoader
{
public:
    explicit SoundLoader(System* system);
    // Stops the thread: queued opens fail with 79, the running one finishes.
    ~SoundLoader();

    // Copies what the open needs (name or memory, the creation record).
    void Push(Sound* sound, const char* nameOrData, MODE mode, const CREATESOUNDEXINFO* exinfo);
    // True when the open runs now: it is cancelled and the loader frees the
    // sound. False when it was queued (taken out) or is already final.
    bool Cancel(Sound* sound);
    // Returns once no open is queued or running.
    void WaitIdle();

private:
    struct Job
    {
        Sound* sound = nullptr;
        std::string name;
        std::vector<std::uint8_t> memory;
        MODE mode = 0;
        bool hasInfo = false;
        CREATESOUNDEXINFO info = {};
    };

    void Run();

    System* m_System;
    std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::deque<Job> m_Queue;
    Sound* m_Running = nullptr;
    bool m_Stop = false;
    std::thread m_Thread;
};
} // namespace AudioKit
