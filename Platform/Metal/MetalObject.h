#pragma once
// Stand-in for the platform's GPU interface: the reference-counted objects,
// their autorelease pools and the descriptor classes looked up by name.
//
// An object starts with one reference, owned by whoever made it (the "new"
// and "make" operations). Autorelease hands the reference to the innermost
// pool of the calling thread, which drops it when the pool ends; an object
// autoreleased with no pool open leaks, with a warning, as on the platform. Reference counts are atomic; pools are per thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class MTLObject
{
public:
    MTLObject() = default;
    MTLObject(const MTLObject&) = delete;
    MTLObject& operator=(const MTLObject&) = delete;

    MTLObject* retain()
    {
        m_References.fetch_add(1, std::memory_order_relaxed);
        return this;
    }
    void release();
    MTLObject* autorelease();
    std::int32_t retainCount() const { return m_References.load(std::memory_order_relaxed); }

    // The label debuggers show; empty by default.
    void setLabel(std::string label) { m_Label = std::move(label); }
    const std::string& label() const { return m_Label; }

protected:
    virtual ~MTLObject() = default;

private:
    std::atomic<std::int32_t> m_References{1};
    std::string m_Label;
};

// Retains for as long as it lives; null stays null.
template <typename T>
class MTLRef
{
public:
    MTLRef() = default;
    // Takes over the reference a "new" operation gave.
    static MTLRef Adopt(T* object)
    {
        MTLRef ref;
        ref.m_Object = object;
        return ref;
    }
    MTLRef(T* object) : m_Object(object)
    {
        if (m_Object != nullptr)
            m_Object->retain();
    }
    MTLRef(const MTLRef& other) : MTLRef(other.m_Object) {}
    MTLRef(MTLRef&& other) noexcept : m_Object(other.m_Object) { other.m_Object = nullptr; }
    MTLRef& operator=(MTLRef other) noexcept
    {
        std::swap(m_Object, other.m_Object);
        return *this;
    }
    ~MTLRef()
    {
        if (m_Object != nullptr)
            m_Object->release();
    }
    T* get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }

private:
    T* m_Object = nullptr;
};

// One pool on the calling thread for the run of body: what body autoreleases
// is released when it returns.
void RunInAutoreleasePool(const std::function<void()>& body);
// The same pool for a scope: what is autoreleased while it lives is released
// when it ends. Scopes nest and end in reverse order on their thread.
class MTLAutoreleasePoolScope
{
public:
    MTLAutoreleasePoolScope();
    ~MTLAutoreleasePoolScope();
    MTLAutoreleasePoolScope(const MTLAutoreleasePoolScope&) = delete;
    MTLAutoreleasePoolScope& operator=(const MTLAutoreleasePoolScope&) = delete;
};
// Objects waiting in the calling thread's pools (tests).
int GetAutoreleasedCount();

// The descriptor classes, looked up by name as the device does at creation.
// A class object makes fresh descriptors of its kind; null for unknown names.
class MTLDescriptorClass
{
public:
    explicit MTLDescriptorClass(const char* name) : m_Name(name) {}
    const char* name() const { return m_Name; }

private:
    const char* m_Name;
};
const MTLDescriptorClass* MTLClassNamed(const char* name);
