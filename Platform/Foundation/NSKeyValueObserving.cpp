/*
 * Calls observers synchronously from a vector of registrations. A subclass supplies the value
 * through currentValueForKeyPath and calls didChangeValueForKey once it has changed; serials let
 * that loop find registrations again if the vector changes meanwhile.
 */
#include "Platform/Foundation/NSKeyValueObserving.h"

#include <algorithm>

void NSKeyValueObservable::addObserver(NSKeyValueObserver* observer, const std::string& keyPath, unsigned options,
                                       void* context)
{
    if (observer == nullptr)
        return;
    // The registration is stored before the initial call, so an observer can already remove itself
    // from inside it.
    m_Registrations.push_back({observer, keyPath, options, context, m_NextSerial++});
    if ((options & NSKeyValueObservingOptionInitial) != 0)
        observer->observeValueForKeyPath(keyPath, this, currentValueForKeyPath(keyPath), context);
}

void NSKeyValueObservable::removeObserver(NSKeyValueObserver* observer, const std::string& keyPath)
{
    std::erase_if(m_Registrations,
                  [&](const Registration& r) { return r.observer == observer && r.keyPath == keyPath; });
}

std::size_t NSKeyValueObservable::observationCount(const std::string& keyPath) const
{
    return std::size_t(std::count_if(m_Registrations.begin(), m_Registrations.end(),
                                     [&](const Registration& r) { return r.keyPath == keyPath; }));
}

void NSKeyValueObservable::didChangeValueForKey(const std::string& key)
{
    // An observer may add or remove observers while it is told: the ones to
    // tell are fixed first, and each is looked up again before its call.
    std::vector<unsigned long> serials;
    for (const Registration& r : m_Registrations)
        if (r.keyPath == key)
            serials.push_back(r.serial);
    // Read once, so one round hands the same value to its observers.
    const NSKeyValueChange change = currentValueForKeyPath(key);
    for (unsigned long serial : serials)
    {
        // With serials 0, 1 and 2, if observer 0 removes 1, the search for 1 fails and 2 is still
        // told.
        auto it = std::find_if(m_Registrations.begin(), m_Registrations.end(),
                               [&](const Registration& r) { return r.serial == serial; });
        if (it == m_Registrations.end())
            continue;
        // A copy, because the call may grow or shrink the vector and leave the iterator dangling.
        const Registration registration = *it;
        registration.observer->observeValueForKeyPath(key, this, change, registration.context);
    }
}
