/*
 * Holds one main screen and a list of connected ones in function-local statics, built on first
 * use. Connecting or disconnecting changes the list first and then posts the notification, so an
 * observer that asks for screens() sees the new state. Replacing the main screen or resetting
 * posts nothing.
 */
#include "Platform/Host/UIScreen.h"

#include "Platform/Foundation/NSNotificationCenter.h"

#include <algorithm>

const char UIScreenDidConnectNotification[] = "UIScreenDidConnectNotification";
const char UIScreenDidDisconnectNotification[] = "UIScreenDidDisconnectNotification";

namespace
{
constexpr CGSize kDefaultMainScreen{375.0, 667.0};
constexpr double kDefaultScale = 2.0;

std::shared_ptr<UIScreen>& MainScreenSlot()
{
    static std::shared_ptr<UIScreen> screen = std::make_shared<UIScreen>(kDefaultMainScreen, kDefaultScale, kDefaultScale);
    return screen;
}

std::vector<std::shared_ptr<UIScreen>>& ConnectedScreens()
{
    static std::vector<std::shared_ptr<UIScreen>> screens;
    return screens;
}
} // namespace

UIScreen::UIScreen(CGSize points, double scale, double nativeScale)
    : m_Points(points), m_Scale(scale), m_NativeScale(nativeScale)
{
    // Modes are in pixels: 375 x 667 points at scale 2 give 750 x 1334. The native scale takes no
    // part.
    m_PreferredMode.size = CGSize{points.width * scale, points.height * scale};
    m_CurrentMode = m_PreferredMode;
}

UIScreen& UIScreen::mainScreen()
{
    return *MainScreenSlot();
}

const std::shared_ptr<UIScreen>& UIScreen::mainScreenPointer()
{
    return MainScreenSlot();
}

std::vector<std::shared_ptr<UIScreen>> UIScreen::screens()
{
    std::vector<std::shared_ptr<UIScreen>> all{MainScreenSlot()};
    all.insert(all.end(), ConnectedScreens().begin(), ConnectedScreens().end());
    return all;
}

void UIScreen::configureMainScreen(CGSize points, double scale, double nativeScale)
{
    // A new object takes the slot, so a holder of the old pointer keeps the old screen, and a
    // plain reference from mainScreen() lasts only as long as such a holder.
    MainScreenSlot() = std::make_shared<UIScreen>(points, scale, nativeScale);
}

std::shared_ptr<UIScreen> UIScreen::connectScreen(CGSize points, double scale)
{
    auto screen = std::make_shared<UIScreen>(points, scale, scale);
    ConnectedScreens().push_back(screen);
    NSNotificationCenter::defaultCenter().postNotification(UIScreenDidConnectNotification, screen.get());
    return screen;
}

void UIScreen::disconnectScreen(const std::shared_ptr<UIScreen>& screen)
{
    auto& connected = ConnectedScreens();
    auto found = std::find(connected.begin(), connected.end(), screen);
    // A main, unknown or already disconnected screen is not in the list, and then nothing is
    // posted.
    if (found == connected.end())
        return;
    connected.erase(found);
    NSNotificationCenter::defaultCenter().postNotification(UIScreenDidDisconnectNotification, screen.get());
}

void UIScreen::resetScreens()
{
    ConnectedScreens().clear();
    configureMainScreen(kDefaultMainScreen, kDefaultScale, kDefaultScale);
}

UIDevice& UIDevice::currentDevice()
{
    static UIDevice device;
    return device;
}
