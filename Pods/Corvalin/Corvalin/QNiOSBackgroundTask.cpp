#include "Pods/Corvalin/Corvalin/QNiOSBackgroundTask.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Host/UIApplication.h"

std::shared_ptr<QNiOSBackgroundTask> QNiOSBackgroundTask::backgroundTask()
{
    auto task = std::make_shared<QNiOSBackgroundTask>();
    // The expiry handler may come after the object is gone.
    std::weak_ptr<QNiOSBackgroundTask> weak = task;
    const unsigned long platform = UIApplication::sharedApplication().beginBackgroundTaskWithExpirationHandler([weak] {
        if (std::shared_ptr<QNiOSBackgroundTask> alive = weak.lock())
            alive->endTask();
    });
    task->m_PlatformTask.store(platform);
    task->m_TaskIdentifier.store(platform);
    return task;
}

void QNiOSBackgroundTask::startTask(std::function<void()> task)
{
    if (task)
        dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0).async(std::move(task));
}

void QNiOSBackgroundTask::endTask()
{
    const unsigned long platform = m_PlatformTask.exchange(0);
    if (platform != 0)
        UIApplication::sharedApplication().endBackgroundTask(platform);
    m_TaskIdentifier.store(kEnded);
}

QNiOSBackgroundTask::~QNiOSBackgroundTask()
{
    if (m_TaskIdentifier.load() != kEnded)
        endTask();
}
