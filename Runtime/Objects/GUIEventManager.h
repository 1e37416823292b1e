#pragma once
// GUIEventManager: the first-in, first-out queue of input events waiting for
// the immediate-mode GUI. The platform's input layer queues events, the GUI
// hands them to the scripts and removes the ones it used, scripts pop the
// rest, and the frame loop empties the queue at the end of every frame.
//
// The queue owns its events (copies, with their command names). It is a
// process-wide runtime static built by the init/cleanup table under the
// label Input.
//
// Main thread only; no locks. GetEventAt and RemoveEventAt take an index
// below the count (debug builds assert).

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Objects/InputEvent.h"

#include <deque>

class GUIEventManager
{
public:
    GUIEventManager() = default;
    GUIEventManager(const GUIEventManager&) = delete;
    GUIEventManager& operator=(const GUIEventManager&) = delete;

    // Appends a copy; the empty event (type 11) and type 16 are not queued.
    void QueueEvent(const InputEvent& event);
    // False on an empty queue (out untouched); otherwise moves the front
    // event into out and removes it.
    bool GetNextEvent(InputEvent& out);
    int GetEventCount() const { return static_cast<int>(m_Events.size()); }
    InputEvent& GetEventAt(int index);
    // Keeps the order of the others.
    void RemoveEventAt(int index);
    // The newest queued event of that display, or null.
    const InputEvent* FindLastEventForDisplay(int displayIndex) const;
    void Clear();

private:
    std::deque<InputEvent, LabelledStlAllocator<InputEvent, kMemInput>> m_Events;
};

// The queue built at start-up; null before the init callbacks ran and after
// the cleanup callbacks.
GUIEventManager* GetGUIEventManager();
