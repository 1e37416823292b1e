/*
 * Checks that the event queue hands out events in arrival order, finds and removes them by
 * position and keeps its own copies of command names. Most tests use the key code as a serial
 * number, so a lost, doubled or misplaced event shows by its number. The last test needs no queue
 * and looks at building, copying and assigning single events.
 */
#include "Runtime/Objects/GUIEventManager.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The key code is cut to 16 bits, so it only works as a serial number below 65536; the largest
// used here is 449.
InputEvent MakeEvent(int type, int keyCode, int display = 0, const char* command = nullptr)
{
    InputEvent event;
    event.type = type;
    event.keyCode = static_cast<std::uint16_t>(keyCode);
    event.displayIndex = display;
    event.SetCommandName(command);
    return event;
}

constexpr int kKeyDown = 4;

TEST(GUIEventManagerTest, EmptyAndIgnoredEventsAreNotQueued)
{
    GUIEventManager queue;
    queue.QueueEvent(MakeEvent(InputEvent::kIgnore, 1));
    queue.QueueEvent(MakeEvent(InputEvent::kIgnoredByQueue, 2));
    EXPECT_EQ(queue.GetEventCount(), 0);

    // Marker values, to show that a failed pop leaves the caller's event untouched.
    InputEvent out = MakeEvent(kKeyDown, 77);
    EXPECT_FALSE(queue.GetNextEvent(out));
    EXPECT_EQ(out.keyCode, 77);
    EXPECT_EQ(out.type, kKeyDown);
}

TEST(GUIEventManagerTest, EventsComeOutInArrivalOrderAcrossManyBlocks)
{
    GUIEventManager queue;
    for (int i = 0; i < 300; ++i)
        queue.QueueEvent(MakeEvent(kKeyDown, i));
    // Interleave pops and pushes so the front moves across block boundaries.
    InputEvent out;
    for (int i = 0; i < 150; ++i)
    {
        ASSERT_TRUE(queue.GetNextEvent(out));
        EXPECT_EQ(out.keyCode, i);
        queue.QueueEvent(MakeEvent(kKeyDown, 300 + i));
    }
    // Each round above took one event and added one, so 300 remain, numbered 150 to 449.
    for (int i = 150; i < 450; ++i)
    {
        ASSERT_TRUE(queue.GetNextEvent(out));
        EXPECT_EQ(out.keyCode, i);
    }
    EXPECT_FALSE(queue.GetNextEvent(out));
}

TEST(GUIEventManagerTest, RemovingFromHighestIndexDownKeepsTheOthersInOrder)
{
    GUIEventManager queue;
    for (int i = 0; i < 7; ++i)
        queue.QueueEvent(MakeEvent(kKeyDown, i));
    // Going from high to low keeps the smaller index valid. With 2 removed first, index 5 would
    // hold event 6 and the wrong one would go.
    queue.RemoveEventAt(5);
    queue.RemoveEventAt(2);
    const int expected[] = {0, 1, 3, 4, 6};
    ASSERT_EQ(queue.GetEventCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(queue.GetEventAt(i).keyCode, expected[i]) << i;
}

TEST(GUIEventManagerTest, FindLastEventForDisplaySearchesFromTheBack)
{
    GUIEventManager queue;
    queue.QueueEvent(MakeEvent(kKeyDown, 1, 1));
    queue.QueueEvent(MakeEvent(kKeyDown, 2, 0));
    queue.QueueEvent(MakeEvent(kKeyDown, 3, 1));
    queue.QueueEvent(MakeEvent(kKeyDown, 4, 0));
    // Events 1 and 3 both belong to display 1. A search from the front would return 1.
    ASSERT_NE(queue.FindLastEventForDisplay(1), nullptr);
    EXPECT_EQ(queue.FindLastEventForDisplay(1)->keyCode, 3);
    EXPECT_EQ(queue.FindLastEventForDisplay(2), nullptr);

    queue.Clear();
    EXPECT_EQ(queue.GetEventCount(), 0);
    EXPECT_EQ(queue.FindLastEventForDisplay(0), nullptr);
}

TEST(GUIEventManagerTest, QueueOwnsCopiesOfCommandNames)
{
    GUIEventManager queue;
    {
        // The source is renamed after queuing and then destroyed, so "Copy" can only come from
        // storage that the queue owns.
        InputEvent source = MakeEvent(kKeyDown, 9, 0, "Copy");
        queue.QueueEvent(source);
        source.SetCommandName("Paste");
    }
    // Already holds a name, which the pop has to replace.
    InputEvent out = MakeEvent(kKeyDown, 0, 0, "Old");
    ASSERT_TRUE(queue.GetNextEvent(out));
    EXPECT_STREQ(out.GetCommandName(), "Copy");

    InputEvent copy(out);
    out.SetCommandName(nullptr);
    EXPECT_STREQ(copy.GetCommandName(), "Copy");
    EXPECT_EQ(out.GetCommandName(), nullptr);
}
TEST(InputEventTest, ADisplaysEmptyEventAndCopiesOfEveryField)
{
    const InputEvent empty(3);
    EXPECT_EQ(empty.type, InputEvent::kIgnore);
    EXPECT_EQ(empty.displayIndex, 3);
    EXPECT_EQ(empty.modifiers, 0);
    EXPECT_EQ(empty.clickCount, 0);
    EXPECT_EQ(empty.pressure, 0.0f);
    EXPECT_EQ(empty.GetCommandName(), nullptr);
    // Copying has to cope with a null command name as well.
    const InputEvent copiedEmpty(empty);
    EXPECT_EQ(copiedEmpty.GetCommandName(), nullptr);

    InputEvent source(1);
    source.type = InputEvent::kMouseDrag;
    source.button = 1;
    source.clickCount = 2;
    source.pressure = 0.5f;
    source.character = 'a';
    source.SetCommandName("Copy");
    InputEvent target(0);
    target.SetCommandName("Old");
    target = source;
    EXPECT_EQ(target.button, 1);
    EXPECT_EQ(target.clickCount, 2);
    EXPECT_EQ(target.pressure, 0.5f);
    EXPECT_EQ(target.character, 'a');
    EXPECT_EQ(target.displayIndex, 1);
    EXPECT_STREQ(target.GetCommandName(), "Copy");
    // Compares addresses, not text. If both events shared one buffer, renaming or destroying one
    // would leave the other with a dangling name.
    EXPECT_NE(target.GetCommandName(), source.GetCommandName());
}
} // namespace
