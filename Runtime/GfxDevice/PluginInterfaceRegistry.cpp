/*
 * Puts plain functions around one process-wide registry, so that plug-ins reach it through two
 * function pointers and never hold the object itself. Each wrapper asks the holder for the
 * registry at every call, because the pointer is null before the holder builds it and after it is
 * freed.
 */
#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"

#include "Runtime/Core/Utilities/InitCleanup.h"

namespace
{
constinit StaticObjectHolder<PluginInterfaceRegistry> s_Registry(kMemPermanent);
[[maybe_unused]] int s_RegistrySetUp =
    s_Registry.SetUp("", "PluginInterfaceRegistry", StaticObjectMode::BuildOnInit, -1);

void* GetInterfaceFromRegistry(PluginInterfaceGUID guid)
{
    const PluginInterfaceRegistry* registry = s_Registry.Get();
    return registry != nullptr ? registry->GetInterface(guid) : nullptr;
}

void RegisterInterfaceInRegistry(PluginInterfaceGUID guid, void* pointer)
{
    if (PluginInterfaceRegistry* registry = s_Registry.Get())
        registry->RegisterInterface(guid, pointer);
}

constinit PluginInterfaces s_PluginInterfaces = {&GetInterfaceFromRegistry, &RegisterInterfaceInRegistry};
} // namespace

void* PluginInterfaceRegistry::GetInterface(const PluginInterfaceGUID& guid) const
{
    const auto found = m_Interfaces.find(guid);
    return found != m_Interfaces.end() ? found->second : nullptr;
}

void PluginInterfaceRegistry::RegisterInterface(const PluginInterfaceGUID& guid, void* pointer)
{
    // emplace leaves an existing entry untouched, so a pointer already handed out for an
    // identifier is not replaced.
    m_Interfaces.emplace(guid, pointer);
}

PluginInterfaces& GetPluginInterfaces()
{
    return s_PluginInterfaces;
}
