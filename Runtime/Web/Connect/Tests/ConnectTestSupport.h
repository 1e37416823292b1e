#pragma once
// Shared pieces of the connect tests: a calendar clock and a monotonic clock
// the test sets, fresh preferences, and a recorder of session broadcasts.

#include "Runtime/Core/Threads/WallClock.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Platform/iOS/Preferences.h"
#include "Runtime/Web/Connect/OrvanConnectService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ConnectTests
{
struct SessionBroadcast
{
    int state;
    std::uint64_t sessionId;
    std::uint64_t elapsedMs;
    friend bool operator==(const SessionBroadcast&, const SessionBroadcast&) = default;
};

class ConnectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        DeleteAllPreferences();
        SetWallClockSource(&ReadWall, this);
        sMonotonic = 123456789;
        OrvanEngine::Connect::OrvanConnectService::SetMonotonicSource(&ReadMonotonic);
        GlobalCallbacks::Get().sessionStateChanged.Register(&Record, this);
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().sessionStateChanged.Unregister(&Record);
        OrvanEngine::Connect::OrvanConnectService::SetMonotonicSource(nullptr);
        SetWallClockSource(nullptr, nullptr);
        DeleteAllPreferences();
    }

    static constexpr std::uint64_t Minutes(std::uint64_t m) { return m * 60 * 1000; }

    std::uint64_t m_NowMs = 1700000000000ull;
    std::vector<SessionBroadcast> m_Broadcasts;
    static inline std::uint64_t sMonotonic = 0;

private:
    static std::uint64_t ReadWall(void* self) { return static_cast<ConnectTest*>(self)->m_NowMs; }
    static std::uint64_t ReadMonotonic() { return sMonotonic; }
    static void Record(void* self, int state, unsigned long long id, unsigned long long elapsed)
    {
        static_cast<ConnectTest*>(self)->m_Broadcasts.push_back({state, id, elapsed});
    }
};
} // namespace ConnectTests
