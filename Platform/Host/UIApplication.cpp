/*
 * Keeps the table of delegate factories and the background tasks behind the application object. A
 * factory has to be registered under a name before makeDelegate can find it.
 */
#include "Platform/Host/UIApplication.h"

namespace
{
std::map<std::string, UIApplicationDelegateFactory>& DelegateClasses()
{
    // Built on first use, so registering works even from another file's static initialiser.
    static std::map<std::string, UIApplicationDelegateFactory> classes;
    return classes;
}
} // namespace

UIApplication& UIApplication::sharedApplication()
{
    static UIApplication application;
    return application;
}

bool UIApplication::makeDelegate(const std::string& className)
{
    // Dropped before the lookup, so a failed call leaves no delegate rather than the previous one.
    m_Delegate.reset();
    auto found = DelegateClasses().find(className);
    if (found == DelegateClasses().end() || !found->second)
        return false;
    m_Delegate = found->second();
    return m_Delegate != nullptr;
}

void UIApplication::resetDelegate()
{
    m_Delegate.reset();
}

void RegisterApplicationDelegateClass(const std::string& className, UIApplicationDelegateFactory factory)
{
    DelegateClasses()[className] = std::move(factory);
}

unsigned long UIApplication::beginBackgroundTaskWithExpirationHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_TaskLock);
    // Counting starts at 1, which keeps 0 free for UIBackgroundTaskInvalid.
    const unsigned long identifier = m_NextTask++;
    m_Tasks.emplace(identifier, std::move(handler));
    return identifier;
}

void UIApplication::endBackgroundTask(unsigned long identifier)
{
    std::lock_guard lock(m_TaskLock);
    m_Tasks.erase(identifier);
}

std::size_t UIApplication::runningBackgroundTaskCount() const
{
    std::lock_guard lock(m_TaskLock);
    return m_Tasks.size();
}

void UIApplication::expireBackgroundTasks()
{
    // Expiring removes nothing itself: a task counts as running until endBackgroundTask, and a
    // second call would run its handler again.
    std::map<unsigned long, std::function<void()>> tasks;
    {
        std::lock_guard lock(m_TaskLock);
        tasks = m_Tasks;
    }
    // A handler ends its task, which takes the lock.
    for (auto& [identifier, handler] : tasks)
        if (handler)
            handler();
}
