/*
 * Keeps a list of blocks tagged with an observer and a name, and runs the matching ones before
 * postNotification returns. The observer pointer is only compared, never followed.
 */
#include "Platform/Foundation/NSNotificationCenter.h"

#include <algorithm>

NSNotificationCenter& NSNotificationCenter::defaultCenter()
{
    static NSNotificationCenter center;
    return center;
}

void NSNotificationCenter::addObserver(const void* observer, const std::string& name, Block block)
{
    // Calling an empty std::function throws, so such a block is dropped here rather than failing
    // in a later post.
    if (block)
        m_Registrations.push_back({observer, name, std::move(block)});
}

void NSNotificationCenter::removeObserver(const void* observer)
{
    m_Registrations.erase(std::remove_if(m_Registrations.begin(), m_Registrations.end(),
                                         [observer](const Registration& r) { return r.observer == observer; }),
                          m_Registrations.end());
}

void NSNotificationCenter::postNotification(const std::string& name, const void* object,
                                            const NSMutableDictionary& userInfo)
{
    const NSNotification notification{name, object, userInfo};
    // An observer may register or remove during the post: walk a copy.
    const std::vector<Registration> registrations = m_Registrations;
    // Blocks removed during the post still run from the copy, and ones added wait for the next
    // post.
    for (const Registration& registration : registrations)
        if (registration.name == name)
            registration.block(notification);
}
