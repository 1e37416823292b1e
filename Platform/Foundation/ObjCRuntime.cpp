#include "Platform/Foundation/ObjCRuntime.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct objc_method
{
    std::string name;
    std::string types;
    IMP imp = nullptr;
};

struct objc_class
{
    std::string name;
    Class superclass = nullptr;
    Class metaclass = nullptr;  // null on a metaclass
    bool isMeta = false;
    bool registered = false;
    // Methods stay where they are for the process's life: Method handles are
    // plain pointers held by callers.
    std::map<std::string, std::unique_ptr<objc_method>, std::less<>> methods;
};

namespace
{
std::mutex& RuntimeLock()
{
    static std::mutex lock;
    return lock;
}

struct Registry
{
    std::map<std::string, Class, std::less<>> classes;
    // Every class ever made, also the disposed ones: a disposed class only
    // leaves the name table, so a stale handle never points at freed memory.
    std::vector<std::unique_ptr<objc_class>> storage;
};

Class MakeClass(Registry& registry, Class superclass, const char* name)
{
    auto cls = std::make_unique<objc_class>();
    auto meta = std::make_unique<objc_class>();
    cls->name = name;
    meta->name = name;
    meta->isMeta = true;
    cls->superclass = superclass;
    // The root's metaclass inherits from the root class itself, as on the
    // device: class operations fall back to the root's instance operations.
    meta->superclass = superclass != nullptr ? superclass->metaclass : cls.get();
    cls->metaclass = meta.get();
    Class result = cls.get();
    registry.storage.push_back(std::move(cls));
    registry.storage.push_back(std::move(meta));
    return result;
}

// Caller holds the lock.
Registry& GetRegistry()
{
    static Registry* const registry = [] {
        auto* made = new Registry();
        Class root = MakeClass(*made, nullptr, "NSObject");
        root->registered = true;
        made->classes.emplace("NSObject", root);
        return made;
    }();
    return *registry;
}

Method FindMethod(Class cls, SEL name)
{
    if (name == nullptr)
        return nullptr;
    for (Class current = cls; current != nullptr; current = current->superclass)
    {
        auto found = current->methods.find(std::string_view(name));
        if (found != current->methods.end())
            return found->second.get();
    }
    return nullptr;
}
}  // namespace

Class NSObjectClass()
{
    std::lock_guard<std::mutex> guard(RuntimeLock());
    return GetRegistry().classes.find("NSObject")->second;
}

Class objc_getClass(const char* name)
{
    if (name == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(RuntimeLock());
    Registry& registry = GetRegistry();
    auto found = registry.classes.find(std::string_view(name));
    return found != registry.classes.end() ? found->second : nullptr;
}

Class objc_getMetaClass(const char* name)
{
    Class cls = objc_getClass(name);
    return cls != nullptr ? cls->metaclass : nullptr;
}

Class objc_allocateClassPair(Class superclass, const char* name, std::size_t extraBytes)
{
    (void)extraBytes;
    if (name == nullptr || (superclass != nullptr && superclass->isMeta))
        return nullptr;
    std::lock_guard<std::mutex> guard(RuntimeLock());
    Registry& registry = GetRegistry();
    if (registry.classes.count(std::string_view(name)) != 0)
        return nullptr;
    return MakeClass(registry, superclass, name);
}

void objc_registerClassPair(Class cls)
{
    if (cls == nullptr || cls->isMeta)
        return;
    std::lock_guard<std::mutex> guard(RuntimeLock());
    Registry& registry = GetRegistry();
    if (cls->registered || registry.classes.count(cls->name) != 0)
        return;
    cls->registered = true;
    registry.classes.emplace(cls->name, cls);
}

void objc_disposeClassPair(Class cls)
{
    if (cls == nullptr || cls->isMeta)
        return;
    std::lock_guard<std::mutex> guard(RuntimeLock());
    Registry& registry = GetRegistry();
    auto found = registry.classes.find(cls->name);
    if (found != registry.classes.end() && found->second == cls && cls->superclass != nullptr)
        registry.classes.erase(found);
    cls->registered = false;
}

const char* class_getName(Class cls)
{
    return cls != nullptr ? cls->name.c_str() : "nil";
}

Class class_getSuperclass(Class cls)
{
    return cls != nullptr ? cls->superclass : nullptr;
}

bool class_isMetaClass(Class cls)
{
    return cls != nullptr && cls->isMeta;
}

Class object_getClass(Class cls)
{
    return cls != nullptr ? cls->metaclass : nullptr;
}

Method class_getInstanceMethod(Class cls, SEL name)
{
    std::lock_guard<std::mutex> guard(RuntimeLock());
    return FindMethod(cls, name);
}

Method class_getClassMethod(Class cls, SEL name)
{
    if (cls == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(RuntimeLock());
    return FindMethod(cls->isMeta ? cls : cls->metaclass, name);
}

bool class_addMethod(Class cls, SEL name, IMP imp, const char* types)
{
    if (cls == nullptr || name == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(RuntimeLock());
    if (cls->methods.count(std::string_view(name)) != 0)
        return false;
    auto method = std::make_unique<objc_method>();
    method->name = name;
    method->types = types != nullptr ? types : "";
    method->imp = imp;
    cls->methods.emplace(method->name, std::move(method));
    return true;
}

IMP class_replaceMethod(Class cls, SEL name, IMP imp, const char* types)
{
    if (cls == nullptr || name == nullptr)
        return nullptr;
    {
        std::lock_guard<std::mutex> guard(RuntimeLock());
        auto found = cls->methods.find(std::string_view(name));
        if (found != cls->methods.end())
        {
            IMP previous = found->second->imp;
            found->second->imp = imp;
            return previous;
        }
    }
    class_addMethod(cls, name, imp, types);
    return nullptr;
}

bool class_respondsToSelector(Class cls, SEL name)
{
    return class_getInstanceMethod(cls, name) != nullptr;
}

SEL method_getName(Method method)
{
    return method != nullptr ? method->name.c_str() : nullptr;
}

IMP method_getImplementation(Method method)
{
    if (method == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(RuntimeLock());
    return method->imp;
}

const char* method_getTypeEncoding(Method method)
{
    return method != nullptr ? method->types.c_str() : nullptr;
}

IMP method_setImplementation(Method method, IMP imp)
{
    if (method == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(RuntimeLock());
    IMP previous = method->imp;
    method->imp = imp;
    return previous;
}

void method_exchangeImplementations(Method first, Method second)
{
    if (first == nullptr || second == nullptr)
        return;
    std::lock_guard<std::mutex> guard(RuntimeLock());
    std::swap(first->imp, second->imp);
}

bool NSObject::isKindOfClass(Class cls) const
{
    if (cls == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(RuntimeLock());
    for (Class current = m_Class; current != nullptr; current = current->superclass)
    {
        if (current == cls)
            return true;
    }
    return false;
}
