#pragma once
// One platform background task: keeps the app running in the background
// while an upload is in flight. Ended by endTask, by its expiry, or when the
// object goes. Any thread.

#include <atomic>
#include <functional>
#include <memory>

class QNiOSBackgroundTask
{
public:
    // The identifier of a task that has ended.
    static constexpr unsigned long kEnded = 1;

    static std::shared_ptr<QNiOSBackgroundTask> backgroundTask();
    // Runs the task on the global queue of default priority.
    void startTask(std::function<void()> task);
    void endTask();
    unsigned long taskIdentifier() const { return m_TaskIdentifier.load(); }

    ~QNiOSBackgroundTask();
    QNiOSBackgroundTask() = default;

private:
    std::atomic<unsigned long> m_PlatformTask{0};
    std::atomic<unsigned long> m_TaskIdentifier{0};
};
