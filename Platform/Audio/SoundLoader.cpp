/*
 * Runs sound opens one at a time on a worker thread fed by a locked queue. Push copies a request
 * into a job and wakes Run, which opens the sound with the lock released and takes it again to
 * publish the result. The lock guards the queue, the running sound and the stop flag, so Cancel
 * can tell a waiting open from a running one.
 */
#include "Platform/Audio/SoundLoader.h"

#include "Platform/Audio/AudioSystem.h"

#include <algorithm>

namespace AudioKit
{
// The thread is the last member declared, so the lock, conditions and queue exist before Run uses
// them.
SoundLoader::SoundLoader(System* system) : m_System(system), m_Thread([this] { Run(); }) {}

SoundLoader::~SoundLoader()
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Stop = true;
        // Emptying the queue here is what lets Run return: it exits only when woken with no jobs
        // left.
        for (Job& job : m_Queue)
            job.sound->FinishOpen(ERR_UNINITIALIZED);
        m_Queue.clear();
    }
    m_Wake.notify_all();
    m_Thread.join();
}

void SoundLoader::Push(Sound* sound, const char* nameOrData, MODE mode, const CREATESOUNDEXINFO* exinfo)
{
    Job job;
    job.sound = sound;
    job.mode = mode;
    if (exinfo != nullptr)
    {
        job.hasInfo = true;
        job.info = *exinfo;
    }
    // A memory open takes its size from the record, so exinfo must not be null in this mode.
    if ((mode & MODE_OPENMEMORY) != 0)
        job.memory.assign(reinterpret_cast<const std::uint8_t*>(nameOrData),
                          reinterpret_cast<const std::uint8_t*>(nameOrData) + exinfo->length);
    else if ((mode & MODE_OPENUSER) == 0 && nameOrData != nullptr)
        job.name = nameOrData;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Queue.push_back(std::move(job));
    }
    m_Wake.notify_one();
}

bool SoundLoader::Cancel(Sound* sound)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Running == sound)
    {
        sound->m_CancelOpen.store(true, std::memory_order_relaxed);
        return true;
    }
    m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(), [sound](const Job& job) { return job.sound == sound; }),
                  m_Queue.end());
    // Another open may still be running; WaitIdle checks that itself after waking.
    if (m_Queue.empty())
        m_Idle.notify_all();
    return false;
}

void SoundLoader::WaitIdle()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Idle.wait(lock, [this] { return m_Queue.empty() && m_Running == nullptr; });
}

void SoundLoader::Run()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    for (;;)
    {
        m_Wake.wait(lock, [this] { return m_Stop || !m_Queue.empty(); });
        if (m_Queue.empty())
            return;
        Job job = std::move(m_Queue.front());
        m_Queue.pop_front();
        Sound* sound = job.sound;
        m_Running = sound;
        lock.unlock();

        const char* source = (job.mode & MODE_OPENMEMORY) != 0 ? reinterpret_cast<const char*>(job.memory.data())
                             : job.name.empty()                  ? nullptr
                                                                 : job.name.c_str();
        const CREATESOUNDEXINFO* info = job.hasInfo ? &job.info : nullptr;
        RESULT result = m_System->OpenSound(sound, source, job.mode, info, &sound->m_CancelOpen);
        // A cancel overrides a successful open, which also skips the first stream read.
        if (sound->m_CancelOpen.load(std::memory_order_relaxed))
            result = ERR_FILE_BAD;
        if (result == OK)
            sound->PullStream();
        if (info != nullptr && info->nonblockcallback != nullptr && !sound->m_CancelOpen.load(std::memory_order_relaxed))
            info->nonblockcallback(sound, result);

        lock.lock();
        m_Running = nullptr;
        // This read is final: Cancel sets the flag only under this lock while m_Running is the
        // sound, and m_Running is now null.
        const bool cancelled = sound->m_CancelOpen.load(std::memory_order_relaxed);
        if (!cancelled)
            sound->FinishOpen(result);
        if (m_Queue.empty())
            m_Idle.notify_all();
        if (cancelled)
        {
            lock.unlock();
            m_System->DiscardSound(sound);
            lock.lock();
        }
    }
}
} // namespace AudioKit
