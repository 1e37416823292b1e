/*
 * Keeps one optional carrier behind a mutex; readers get their own copy, and setting nullopt goes
 * back to no provider.
 */
#include "Platform/Device/CoreTelephony.h"

#include <mutex>

namespace
{
std::mutex g_Lock;
std::optional<CTCarrier> g_Carrier;
}  // namespace

std::optional<CTCarrier> CTTelephonySubscriberCellularProvider()
{
    std::lock_guard<std::mutex> guard(g_Lock);
    return g_Carrier;
}

void CTTelephonySetSubscriberCellularProvider(std::optional<CTCarrier> carrier)
{
    std::lock_guard<std::mutex> guard(g_Lock);
    g_Carrier = std::move(carrier);
}
