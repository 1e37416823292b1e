/*
 * Holds pending input events in a deque, oldest at the front: QueueEvent filters and appends,
 * GetNextEvent pops, and index access lets a reader inspect or drop events in the middle. The
 * single queue lives in a static holder, and GetGUIEventManager hands out what that holder
 * currently has.
 */
#include "Runtime/Objects/GUIEventManager.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Utilities/InitCleanup.h"

namespace
{
StaticObjectHolder<GUIEventManager> s_GUIEventManager(kMemInput, 16);
const int s_GUIEventManagerSetUp =
    s_GUIEventManager.SetUp("", "GUIEventManager", StaticObjectMode::BuildOnInit, 0);
} // namespace

void GUIEventManager::QueueEvent(const InputEvent& event)
{
    if (event.type == InputEvent::kIgnore || event.type == InputEvent::kIgnoredByQueue)
        return;
    m_Events.push_back(event);
}

bool GUIEventManager::GetNextEvent(InputEvent& out)
{
    if (m_Events.empty())
        return false;
    out = m_Events.front();
    m_Events.pop_front();
    return true;
}

// The reference survives events pushed at the back, but erasing from the middle of the deque
// invalidates it.
InputEvent& GUIEventManager::GetEventAt(int index)
{
    ASSERT(index >= 0 && index < GetEventCount(), "GUIEventManager: event index out of range");
    return m_Events[static_cast<std::size_t>(index)];
}

void GUIEventManager::RemoveEventAt(int index)
{
    ASSERT(index >= 0 && index < GetEventCount(), "GUIEventManager: event index out of range");
    if (index < 0 || index >= GetEventCount())
        return;
    m_Events.erase(m_Events.begin() + index);
}

const InputEvent* GUIEventManager::FindLastEventForDisplay(int displayIndex) const
{
    // Walks from the back, so with events for displays 0, 1, 0 queued, display 0 yields the third
    // one.
    for (auto it = m_Events.rbegin(); it != m_Events.rend(); ++it)
        if (it->displayIndex == displayIndex)
            return &*it;
    return nullptr;
}

void GUIEventManager::Clear()
{
    m_Events.clear();
}

GUIEventManager* GetGUIEventManager()
{
    return s_GUIEventManager.Get();
}
