#pragma once
// The registry of script listeners of native ad events: per ad kind (banner
// type) the executors of the script objects registered for it, in the order
// registered, one per object name. Registration and removal take one
// recursive lock; readers take a snapshot without it, so an event source
// walks a stable list while others register. A kind's list stays once made,
// even when emptied. The delegate, which gives every new executor its
// handler, is held weakly; while no live one is set, reading it makes and
// keeps a default one. One shared manager for the process; any thread.

#include "Pods/AdMediation/RBOrvanAdEventExecutor.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RBOrvanAdEventManagerDelegate
{
public:
    virtual ~RBOrvanAdEventManagerDelegate() = default;
    virtual std::shared_ptr<RBOrvanAdEventHandler> eventHandler() = 0;
};

class RBOrvanAdEventManager
{
public:
    using Executors = std::vector<std::shared_ptr<const RBOrvanAdEventExecutor>>;
    using Listeners = std::map<std::string, Executors, std::less<>>;

    // The method every executor made here calls.
    static constexpr const char* kOrvanMethod = "onAdEvent";

    static RBOrvanAdEventManager& sharedManager();

    // init: no listeners, no delegate.
    RBOrvanAdEventManager();
    ~RBOrvanAdEventManager();
    RBOrvanAdEventManager(const RBOrvanAdEventManager&) = delete;
    RBOrvanAdEventManager& operator=(const RBOrvanAdEventManager&) = delete;

    std::shared_ptr<RBOrvanAdEventManagerDelegate> delegate();
    void setDelegate(const std::shared_ptr<RBOrvanAdEventManagerDelegate>& delegate);
    // The delegate the manager made for itself; null while another is set.
    std::shared_ptr<RBOrvanAdEventManagerDelegate> defaultDelegate() const;
    bool hasDefaultDelegate() const { return defaultDelegate() != nullptr; }

    // A null name or type changes nothing.
    void addAdListener(const char* objectName, const char* bannerType);
    void removeAdListener(const char* objectName, const char* bannerType);
    // A snapshot; empty for a null type or one never registered.
    Executors adListenersAtBannerType(const char* bannerType) const;

    // The whole dictionary, as a snapshot, and its replacement.
    std::shared_ptr<const Listeners> listeners() const;
    void setListeners(std::shared_ptr<const Listeners> listeners);

private:
    mutable std::recursive_mutex m_Lock;
    std::shared_ptr<RBOrvanAdEventManagerDelegate> m_DefaultDelegate;
    std::weak_ptr<RBOrvanAdEventManagerDelegate> m_Delegate;
    std::shared_ptr<const Listeners> LoadListeners() const;
    void StoreListeners(std::shared_ptr<const Listeners> listeners);

    // Replaced whole under m_Lock and published for readers that do not take
    // it: a reader only copies the pointer, under m_SnapshotLock (held for
    // that copy alone, never while calling out), and keeps the dictionary
    // it loaded alive.
    mutable std::mutex m_SnapshotLock;
    std::shared_ptr<const Listeners> m_Listeners;
};
