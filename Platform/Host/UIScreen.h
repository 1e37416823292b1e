#pragma once
// Stand-in for the device's screens and the device object. The main screen
// always exists; the host configures its size in points, its scale and its
// native scale, and connects or disconnects a second screen, posting
// "UIScreenDidConnectNotification" and "UIScreenDidDisconnectNotification"
// with the screen as object. Screens are shared objects: a holder keeps a
// disconnected screen alive. Main thread.

#include "Platform/Host/UIGeometry.h"

#include <memory>
#include <string>
#include <vector>

extern const char UIScreenDidConnectNotification[];
extern const char UIScreenDidDisconnectNotification[];

struct UIScreenMode
{
    CGSize size; // pixels
};

class UIScreen
{
public:
    UIScreen(CGSize points, double scale, double nativeScale);

    static UIScreen& mainScreen();
    static const std::shared_ptr<UIScreen>& mainScreenPointer();
    // The main screen first, then the connected ones in connection order.
    static std::vector<std::shared_ptr<UIScreen>> screens();

    CGRect bounds() const { return CGRectMake(0.0, 0.0, m_Points.width, m_Points.height); }
    double scale() const { return m_Scale; }
    // Whether the screen answers nativeScale (newer systems).
    bool respondsToNativeScale() const { return m_AnswersNativeScale; }
    double nativeScale() const { return m_NativeScale; }
    const UIScreenMode& currentMode() const { return m_CurrentMode; }
    void setCurrentMode(const UIScreenMode& mode) { m_CurrentMode = mode; }
    const UIScreenMode& preferredMode() const { return m_PreferredMode; }
    int overscanCompensation() const { return m_OverscanCompensation; }
    void setOverscanCompensation(int value) { m_OverscanCompensation = value; }

    // Host control.
    static void configureMainScreen(CGSize points, double scale, double nativeScale);
    void setAnswersNativeScale(bool answers) { m_AnswersNativeScale = answers; }
    static std::shared_ptr<UIScreen> connectScreen(CGSize points, double scale);
    static void disconnectScreen(const std::shared_ptr<UIScreen>& screen);
    // Back to one 375 x 667 main screen at scale 2 with nothing connected.
    static void resetScreens();

private:
    CGSize m_Points;
    double m_Scale;
    double m_NativeScale;
    bool m_AnswersNativeScale = true;
    UIScreenMode m_PreferredMode;
    UIScreenMode m_CurrentMode;
    int m_OverscanCompensation = 0;
};

enum UIUserInterfaceIdiom
{
    UIUserInterfaceIdiomPhone = 0,
    UIUserInterfaceIdiomPad = 1,
    UIUserInterfaceIdiomTV = 2,
};

// The device object: interface idiom and orientation notifications.
class UIDevice
{
public:
    static UIDevice& currentDevice();

    bool respondsToUserInterfaceIdiom() const { return m_AnswersIdiom; }
    int userInterfaceIdiom() const { return m_Idiom; }
    bool isGeneratingDeviceOrientationNotifications() const { return m_GeneratingOrientation; }
    void beginGeneratingDeviceOrientationNotifications() { m_GeneratingOrientation = true; }
    void endGeneratingDeviceOrientationNotifications() { m_GeneratingOrientation = false; }

    // Host control.
    void setUserInterfaceIdiom(int idiom, bool answers = true)
    {
        m_Idiom = idiom;
        m_AnswersIdiom = answers;
    }
    void reset() { *this = UIDevice(); }

private:
    int m_Idiom = UIUserInterfaceIdiomPhone;
    bool m_AnswersIdiom = true;
    bool m_GeneratingOrientation = false;
};
