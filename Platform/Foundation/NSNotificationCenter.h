#pragma once
// Stand-in for Foundation's notification centre: observers register a block
// under a notification name and receive every post of that name, in the
// order they registered, on the posting thread. The user info is a
// dictionary of texts. Main thread, as the shell uses it.

#include "Platform/Foundation/NSDictionary.h"

#include <functional>
#include <string>
#include <vector>

struct NSNotification
{
    std::string name;
    const void* object = nullptr;
    NSMutableDictionary userInfo;
};

class NSNotificationCenter
{
public:
    using Block = std::function<void(const NSNotification&)>;

    static NSNotificationCenter& defaultCenter();

    // addObserver:selector:name:object: observer identifies the registration
    // for removeObserver; one observer may register several names.
    void addObserver(const void* observer, const std::string& name, Block block);
    // Every registration of the observer.
    void removeObserver(const void* observer);
    void postNotification(const std::string& name, const void* object, const NSMutableDictionary& userInfo = {});

private:
    struct Registration
    {
        const void* observer;
        std::string name;
        Block block;
    };
    std::vector<Registration> m_Registrations;
};
