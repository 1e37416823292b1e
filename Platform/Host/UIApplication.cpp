#include "Platform/Host/UIApplication.h"

namespace
{
std::map<std::string, UIApplicationDelegateFactory>& DelegateClasses()
{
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
