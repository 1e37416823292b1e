#include "Pods/AdMediation/RBOrvanAdEventManager.h"

#include "Pods/AdMediation/RBOrvanAdEventManagerDefaultImpl.h"

#include <utility>

RBOrvanAdEventManager& RBOrvanAdEventManager::sharedManager()
{
    // A function-local static is made once, also under concurrent first calls.
    static RBOrvanAdEventManager manager;
    return manager;
}

RBOrvanAdEventManager::RBOrvanAdEventManager() : m_Listeners(std::make_shared<const Listeners>())
{
}

std::shared_ptr<const RBOrvanAdEventManager::Listeners> RBOrvanAdEventManager::LoadListeners() const
{
    std::lock_guard<std::mutex> guard(m_SnapshotLock);
    return m_Listeners;
}

void RBOrvanAdEventManager::StoreListeners(std::shared_ptr<const Listeners> listeners)
{
    std::shared_ptr<const Listeners> previous;
    {
        std::lock_guard<std::mutex> guard(m_SnapshotLock);
        previous = std::exchange(m_Listeners, std::move(listeners));
    }
    // The old dictionary, when this was its last holder, goes outside the
    // lock.
}

RBOrvanAdEventManager::~RBOrvanAdEventManager()
{
    StoreListeners(nullptr);
    setDelegate(nullptr);
    m_DefaultDelegate.reset();
}

std::shared_ptr<RBOrvanAdEventManagerDelegate> RBOrvanAdEventManager::delegate()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (std::shared_ptr<RBOrvanAdEventManagerDelegate> live = m_Delegate.lock())
        return live;
    m_DefaultDelegate = std::make_shared<RBOrvanAdEventManagerDefaultImpl>();
    m_Delegate = m_DefaultDelegate;
    return m_DefaultDelegate;
}

void RBOrvanAdEventManager::setDelegate(const std::shared_ptr<RBOrvanAdEventManagerDelegate>& delegate)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_Delegate = delegate;
    m_DefaultDelegate.reset();
}

std::shared_ptr<RBOrvanAdEventManagerDelegate> RBOrvanAdEventManager::defaultDelegate() const
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_DefaultDelegate;
}

void RBOrvanAdEventManager::addAdListener(const char* objectName, const char* bannerType)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (objectName == nullptr || bannerType == nullptr)
        return;
    // Made before the duplicate test: the delegate is asked for a handler on
    // every registration.
    auto executor = std::make_shared<const RBOrvanAdEventExecutor>(delegate()->eventHandler(), objectName, kOrvanMethod);
    std::shared_ptr<const Listeners> current = LoadListeners();
    auto updated = std::make_shared<Listeners>(current ? *current : Listeners());
    Executors& list = (*updated)[bannerType];
    for (const auto& existing : list)
    {
        if (existing->orvanObject() == executor->orvanObject())
            return;
    }
    list.push_back(std::move(executor));
    StoreListeners(std::move(updated));
}

void RBOrvanAdEventManager::removeAdListener(const char* objectName, const char* bannerType)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (objectName == nullptr || bannerType == nullptr)
        return;
    std::shared_ptr<const Listeners> current = LoadListeners();
    if (!current)
        return;
    auto found = current->find(std::string_view(bannerType));
    if (found == current->end() || found->second.empty())
        return;
    Executors kept;
    for (const auto& executor : found->second)
    {
        if (executor->orvanObject() != objectName)
            kept.push_back(executor);
    }
    if (kept.size() == found->second.size())
        return;
    auto updated = std::make_shared<Listeners>(*current);
    (*updated)[bannerType] = std::move(kept);
    StoreListeners(std::move(updated));
}

RBOrvanAdEventManager::Executors RBOrvanAdEventManager::adListenersAtBannerType(const char* bannerType) const
{
    if (bannerType == nullptr)
        return Executors();
    const std::shared_ptr<const Listeners> current = LoadListeners();
    if (!current)
        return Executors();
    auto found = current->find(std::string_view(bannerType));
    return found != current->end() ? found->second : Executors();
}

std::shared_ptr<const RBOrvanAdEventManager::Listeners> RBOrvanAdEventManager::listeners() const
{
    return LoadListeners();
}

void RBOrvanAdEventManager::setListeners(std::shared_ptr<const Listeners> listeners)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    StoreListeners(std::move(listeners));
}
