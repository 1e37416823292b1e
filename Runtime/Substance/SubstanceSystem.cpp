#include "Runtime/Substance/SubstanceSystem.h"

void SubstanceSystem::Update(bool flag)
{
    (void)flag;
    m_PendingLoads.store(0);
}

namespace
{
// Acquire pairs with the release store in SetSubstanceSystem: the loading
// thread reads it while the main thread installs a test system.
std::atomic<SubstanceSystem*> s_System{nullptr};
} // namespace

SubstanceSystem* GetSubstanceSystem()
{
    return s_System.load(std::memory_order_acquire);
}

void SetSubstanceSystem(SubstanceSystem* system)
{
    s_System.store(system, std::memory_order_release);
}
