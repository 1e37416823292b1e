/*
 * Keeps a framework flag and a list of connected controllers that the scripting functions change
 * and the queries read. The two are independent: connecting a controller does not set the flag,
 * and the list is answered whatever the flag says. No lock is taken.
 */
#include "Platform/Device/GameController.h"

namespace
{
bool s_FrameworkPresent = false;
std::vector<std::shared_ptr<GCController>> s_Controllers;
} // namespace

const std::vector<std::shared_ptr<GCController>>& GCController::controllers()
{
    // A reference to the live list: connecting can invalidate iterators into it, and reset empties
    // it.
    return s_Controllers;
}

bool GameControllerFrameworkAvailable()
{
    return s_FrameworkPresent;
}

void FakeGameControllers::setFrameworkPresent(bool present)
{
    s_FrameworkPresent = present;
}

std::shared_ptr<GCController> FakeGameControllers::connectExtended()
{
    auto controller = std::make_shared<GCController>();
    // Only the extended profile is filled; the standard one stays empty although the extended type
    // derives from it.
    controller->extendedGamepad.emplace();
    s_Controllers.push_back(controller);
    return controller;
}

std::shared_ptr<GCController> FakeGameControllers::connectStandard()
{
    auto controller = std::make_shared<GCController>();
    controller->gamepad.emplace();
    s_Controllers.push_back(controller);
    return controller;
}

void FakeGameControllers::pressPause(std::size_t index)
{
    // An index past the end or a controller without a handler is ignored.
    if (index < s_Controllers.size() && s_Controllers[index]->controllerPausedHandler)
        s_Controllers[index]->controllerPausedHandler(*s_Controllers[index]);
}

void FakeGameControllers::reset()
{
    s_FrameworkPresent = false;
    // A controller lives on while a caller still holds its pointer.
    s_Controllers.clear();
}
