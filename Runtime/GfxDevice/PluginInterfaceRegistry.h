#pragma once
// The interfaces the engine and native plug-ins offer each other, keyed by a
// 128-bit identifier. Plug-ins reach the process-wide registry through the
// two-function table GetPluginInterfaces hands them at load time; the first
// registration of an identifier stays, later ones are ignored. Looking up an
// unknown identifier gives null.
//
// The process-wide registry is made at start-up and freed at shutdown by the
// init/cleanup table (order -1, before the graphics interface registers);
// outside that span lookups give null and registrations are dropped.
//
// Thread contract: main thread (start-up, plug-in loading); no lock is taken.

#include "Runtime/Core/Containers/LabelledContainers.h"

#include <cstdint>

struct PluginInterfaceGUID
{
    std::uint64_t high;
    std::uint64_t low;
};

inline bool operator<(const PluginInterfaceGUID& a, const PluginInterfaceGUID& b)
{
    return a.high != b.high ? a.high < b.high : a.low < b.low;
}

// The table plug-ins receive, in this order.
struct PluginInterfaces
{
    void* (*GetInterface)(PluginInterfaceGUID guid);
    void (*RegisterInterface)(PluginInterfaceGUID guid, void* pointer);
};

class PluginInterfaceRegistry
{
public:
    void* GetInterface(const PluginInterfaceGUID& guid) const;
    void RegisterInterface(const PluginInterfaceGUID& guid, void* pointer);

private:
    LabelledMap<PluginInterfaceGUID, void*, kMemPermanent> m_Interfaces;
};

PluginInterfaces& GetPluginInterfaces();
