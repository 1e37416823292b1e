/*
 * Checks the order in which an object's listeners are called and what happens when a listener
 * changes the list in the middle of an invocation. Each entry pairs the function OnEvent with a
 * Listener as its user data, so a call leads back to that record, which logs "name:code" and then
 * removes or adds entries on the sender it was called for. The fixture supplies one sender, the
 * listeners a, b and c, and the entry count from before the test, so that an entry left behind
 * shows as a difference.
 */
#include "Runtime/Objects/EventManager.h"

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

#include <string>
#include <vector>

namespace
{
// A listener that records its calls and may act on the list from inside.
struct Listener
{
    std::string name;
    std::vector<std::string>* log = nullptr;
    // Removals run before the addition, and both run after the call is logged, so a listener that
    // removes itself still appears in the log for that call.
    std::vector<Listener*> toRemove;
    Listener* toAdd = nullptr;
};

void OnEvent(void* userData, Object* sender, int eventCode)
{
    Listener& listener = *static_cast<Listener*>(userData);
    listener.log->push_back(listener.name + ":" + std::to_string(eventCode));
    for (Listener* other : listener.toRemove)
        GetEventManager().RemoveEvent(sender, &OnEvent, other);
    if (listener.toAdd != nullptr)
        GetEventManager().AddEvent(sender, &OnEvent, listener.toAdd);
}

class EventManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        object = ProduceObject<EditorExtension>();
        // Entries hold the addresses of these elements. All three are pushed before the first Add,
        // because growing the vector later could move them and leave the entries dangling.
        for (const char* name : {"a", "b", "c"})
            listeners.push_back(Listener{name, &calls});
        // The count covers the whole manager, not one object, so tests compare with this starting
        // value and not with zero.
        baseEntries = GetEventManager().GetLiveEntryCount();
    }

    void Add(Listener& listener) { GetEventManager().AddEvent(object, &OnEvent, &listener); }

    Object* object = nullptr;
    std::vector<std::string> calls;
    std::vector<Listener> listeners;
    int baseEntries = 0;
};
} // namespace

TEST_F(EventManagerTest, ListenersAreCalledNewestFirstAndRemovedOneMatchAtATime)
{
    EventManager& events = GetEventManager();
    events.InvokeEvent(object, 1); // no listeners: nothing happens
    Add(listeners[0]);
    Add(listeners[1]);
    Add(listeners[0]); // the same pair twice makes two entries
    EXPECT_TRUE(events.HasEvent(object, &OnEvent, &listeners[1]));
    EXPECT_FALSE(events.HasEvent(object, &OnEvent, &listeners[2]));

    events.InvokeEvent(object, 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:3", "b:3", "a:3"}));

    calls.clear();
    // Only one of the two entries for a goes, and it is the newest. From a, b, a this leaves a, b,
    // called as "b:0", "a:0"; dropping the oldest would have given "a:0", "b:0".
    events.RemoveEvent(object, &OnEvent, &listeners[0]);
    events.RemoveEvent(object, &OnEvent, &listeners[2]); // no match: nothing changes
    events.InvokeEvent(object, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"b:0", "a:0"}));
    EXPECT_EQ(events.GetLiveEntryCount(), baseEntries + 2);

    events.RemoveAllEvents(object);
    EXPECT_EQ(object->GetEventList(), nullptr);
    EXPECT_EQ(events.GetLiveEntryCount(), baseEntries);
}

TEST_F(EventManagerTest, ListenersRemovedDuringAnInvocationAreNotCalledAndFreedAfterIt)
{
    struct Case
    {
        const char* name;
        int remover;              // listener whose callback removes
        std::vector<int> removed; // listeners it removes
        // Calls of the first invocation. A listener that has already run stays in it: when a, the
        // last to run, removes c, all three are logged and only the entry count drops.
        std::vector<std::string> expected;
    };
    // Added a, b, c: called c, b, a.
    const Case cases[] = {
        {"removes itself", 2, {2}, {"c:1", "b:1", "a:1"}},
        {"removes a later one", 2, {1}, {"c:1", "a:1"}},
        {"removes its neighbour and the last", 2, {1, 0}, {"c:1"}},
        {"removes an earlier one", 0, {2}, {"c:1", "b:1", "a:1"}},
    };
    for (const Case& c : cases)
    {
        calls.clear();
        for (Listener& listener : listeners)
        {
            listener.toRemove.clear();
            Add(listener);
        }
        for (int removed : c.removed)
            listeners[c.remover].toRemove.push_back(&listeners[removed]);

        GetEventManager().InvokeEvent(object, 1);
        EXPECT_EQ(calls, c.expected) << c.name;
        EXPECT_EQ(GetEventManager().GetLiveEntryCount(), baseEntries + 3 - int(c.removed.size())) << c.name;

        // A second invocation calls only the listeners still registered.
        calls.clear();
        // The second invocation should only show what is registered, so no callback may change the
        // list during it.
        for (Listener& listener : listeners)
            listener.toRemove.clear();
        GetEventManager().InvokeEvent(object, 2);
        EXPECT_EQ(calls.size(), 3 - c.removed.size()) << c.name;
        GetEventManager().RemoveAllEvents(object);
        EXPECT_EQ(GetEventManager().GetLiveEntryCount(), baseEntries) << c.name;
    }
}

TEST_F(EventManagerTest, ListenersAddedDuringAnInvocationWaitForTheNextOne)
{
    Add(listeners[0]);
    listeners[0].toAdd = &listeners[1];
    GetEventManager().InvokeEvent(object, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:1"}));
    // Otherwise a would register b a second time during the next invocation.
    listeners[0].toAdd = nullptr;
    GetEventManager().InvokeEvent(object, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:1", "b:2", "a:2"}));
}

TEST_F(EventManagerTest, LongListsAreWalkedCompletely)
{
    // More listeners than the invocation keeps on its stack.
    std::vector<Listener> many(40);
    for (std::size_t i = 0; i < many.size(); ++i)
    {
        // The vector already has its full size, so assigning in place keeps the address passed to
        // Add valid.
        many[i] = Listener{std::to_string(i), &calls};
        Add(many[i]);
    }
    // Listener 39 is called first and removes 0, which would be called last, so the removal must
    // hold across the whole walk: 40 - 1 = 39 calls, from "39:4" to "1:4".
    many[39].toRemove = {&many[0]};
    GetEventManager().InvokeEvent(object, 4);
    ASSERT_EQ(calls.size(), 39u);
    EXPECT_EQ(calls.front(), "39:4");
    EXPECT_EQ(calls.back(), "1:4");
    // The entries point into many, which ends with this test, so they are removed while it still
    // exists.
    GetEventManager().RemoveAllEvents(object);
}
