#pragma once
// Stand-in for key-value observing, as the players use it: an observable
// object keeps observers by key path with their options and context, and
// tells them of each change on the changing thread, in the order they were
// added. With the initial option an observer is told at once, as it is
// added. An observer removed while the observers are being told is not told
// any more. Observers are not owned; each must be removed before it goes.
// Thread: that of the observed object.

#include <string>
#include <vector>

enum NSKeyValueObservingOptions : unsigned
{
    NSKeyValueObservingOptionNew = 1,
    NSKeyValueObservingOptionOld = 2,
    NSKeyValueObservingOptionInitial = 4,
};

// The change dictionary's new value: an object (null for NSNull) or a number.
struct NSKeyValueChange
{
    const void* newObject = nullptr;
    long long newNumber = 0;
};

class NSKeyValueObserver
{
public:
    virtual ~NSKeyValueObserver() = default;
    virtual void observeValueForKeyPath(const std::string& keyPath, const void* object, const NSKeyValueChange& change,
                                        void* context) = 0;
};

class NSKeyValueObservable
{
public:
    virtual ~NSKeyValueObservable() = default;

    // addObserver:forKeyPath:options:context:
    void addObserver(NSKeyValueObserver* observer, const std::string& keyPath, unsigned options, void* context);
    // removeObserver:forKeyPath: the observer's registrations for that path;
    // nothing when there are none.
    void removeObserver(NSKeyValueObserver* observer, const std::string& keyPath);
    // How many registrations there are for the path (tests).
    std::size_t observationCount(const std::string& keyPath) const;

protected:
    // The value the path has now, for the change record.
    virtual NSKeyValueChange currentValueForKeyPath(const std::string& keyPath) const = 0;
    // Tells every observer of the key of its new value.
    void didChangeValueForKey(const std::string& key);

private:
    struct Registration
    {
        NSKeyValueObserver* observer;
        std::string keyPath;
        unsigned options;
        void* context;
        unsigned long serial;
    };
    std::vector<Registration> m_Registrations;
    unsigned long m_NextSerial = 0;
};
