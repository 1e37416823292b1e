#include "Classes/UI/OrvanViewControllerBase.h"

#include "Classes/OrvanAppController.h"
#include "Classes/ShellEngine.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrientationSupport.h"
#include "Platform/Foundation/NSBundle.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"

#include <optional>

const char kOrvanViewDidLayoutSubviews[] = "kOrvanViewDidLayoutSubviews";
const char kOrvanViewDidDisappear[] = "kOrvanViewDidDisappear";
const char kOrvanViewWillDisappear[] = "kOrvanViewWillDisappear";
const char kOrvanViewDidAppear[] = "kOrvanViewDidAppear";
const char kOrvanViewWillAppear[] = "kOrvanViewWillAppear";
const char kOrvanInterfaceWillChangeOrientation[] = "kOrvanInterfaceWillChangeOrientation";
const char kOrvanInterfaceDidChangeOrientation[] = "kOrvanInterfaceDidChangeOrientation";

namespace
{
std::optional<bool> s_StatusBarHidden;
std::optional<int> s_StatusBarStyle;

bool UseOSAutorotation()
{
    return GetShellEngine().getUseOSAutorotation() != 0;
}
} // namespace

void PostViewControllerNotification(const char* name)
{
    NSNotificationCenter::defaultCenter().postNotification(name, GetRootViewController());
}

void ResetViewControllerInfoCache()
{
    s_StatusBarHidden.reset();
    s_StatusBarStyle.reset();
}

OrvanViewControllerBase::OrvanViewControllerBase() : m_SizeTransitionInstalled(GetShellFlags().isOS8OrLater)
{
}

bool OrvanViewControllerBase::prefersStatusBarHidden() const
{
    if (!s_StatusBarHidden)
    {
        const auto value = NSBundle::mainBundle().infoDictionaryValue("UIStatusBarHidden");
        s_StatusBarHidden = value ? value->boolValue() : true;
    }
    return *s_StatusBarHidden;
}

int OrvanViewControllerBase::preferredStatusBarStyle() const
{
    if (!s_StatusBarStyle)
    {
        const auto style = NSBundle::mainBundle().objectForInfoDictionaryKey("UIStatusBarStyle");
        const bool light =
            style && (*style == "UIStatusBarStyleBlackOpaque" || *style == "UIStatusBarStyleBlackTranslucent");
        s_StatusBarStyle = light ? 1 : 0;
    }
    return *s_StatusBarStyle;
}

void OrvanViewControllerBase::viewDidLayoutSubviews()
{
    UIViewController::viewDidLayoutSubviews();
    PostViewControllerNotification(kOrvanViewDidLayoutSubviews);
}

void OrvanViewControllerBase::viewDidDisappear(bool animated)
{
    UIViewController::viewDidDisappear(animated);
    PostViewControllerNotification(kOrvanViewDidDisappear);
}

void OrvanViewControllerBase::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    PostViewControllerNotification(kOrvanViewWillDisappear);
}

void OrvanViewControllerBase::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    PostViewControllerNotification(kOrvanViewDidAppear);
}

void OrvanViewControllerBase::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    PostViewControllerNotification(kOrvanViewWillAppear);
}

void OrvanViewControllerBase::willRotateToInterfaceOrientation(long orientation, double duration)
{
    if (!m_SizeTransitionInstalled)
    {
        UIView::setAnimationsEnabled(UseOSAutorotation());
        if (OrvanAppController* controller = GetAppController())
            controller->interfaceWillChangeOrientationTo(ConvertToIosScreenOrientation(orientation));
        KeyboardDelegate::StartReorientation();
        PostViewControllerNotification(kOrvanInterfaceWillChangeOrientation);
    }
    UIViewController::willRotateToInterfaceOrientation(orientation, duration);
}

void OrvanViewControllerBase::didRotateFromInterfaceOrientation(long fromOrientation)
{
    if (!m_SizeTransitionInstalled)
    {
        if (view() != nullptr)
            view()->layoutSubviews();
        if (OrvanAppController* controller = GetAppController())
            controller->interfaceDidChangeOrientationFrom(ConvertToIosScreenOrientation(fromOrientation));
        KeyboardDelegate::FinishReorientation();
        UIView::setAnimationsEnabled(true);
        PostViewControllerNotification(kOrvanInterfaceDidChangeOrientation);
    }
    UIViewController::didRotateFromInterfaceOrientation(fromOrientation);
}

void OrvanViewControllerBase::viewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* coordinator)
{
    if (m_SizeTransitionInstalled)
    {
        const int from = ConvertToIosScreenOrientation(interfaceOrientation());
        const int to = OrientationAfterTransform(from, coordinator != nullptr ? coordinator->targetTransform()
                                                                              : CGAffineTransform{});
        if ((supportedInterfaceOrientations() & (1ul << to)) != 0)
        {
            UIView::setAnimationsEnabled(UseOSAutorotation());
            KeyboardDelegate::StartReorientation();
            if (OrvanAppController* controller = GetAppController())
                controller->interfaceWillChangeOrientationTo(to);
            if (coordinator != nullptr)
                coordinator->animateAlongsideTransition([this, from] {
                    if (view() != nullptr)
                        view()->layoutSubviews();
                    if (OrvanAppController* controller = GetAppController())
                        controller->interfaceDidChangeOrientationFrom(from);
                    KeyboardDelegate::FinishReorientation();
                    UIView::setAnimationsEnabled(true);
                });
        }
    }
    UIViewController::viewWillTransitionToSize(size, coordinator);
}

unsigned long OrvanDefaultViewController::supportedInterfaceOrientations() const
{
    if (!IsAutorotationRequested())
        ShellAssertionFailure("OrvanDefaultViewController should be used only if orvan is set to autorotate");
    // The screen manager's allowed bits: 1 portrait, 2 upside down, 4 landscape
    // left, 8 landscape right.
    static const int kAllowedBit[5] = {0, 1, 2, 8, 4};
    const ScreenManager* screen = GetScreenManager();
    const int allowed = screen != nullptr ? screen->GetAllowedOrientations() : 0;
    unsigned long mask = 0;
    for (int orientation = 1; orientation <= 4; ++orientation)
        if ((allowed & kAllowedBit[orientation]) != 0)
            mask |= 1ul << orientation;
    return mask;
}

void OrvanLockedViewController::viewWillAppear(bool animated)
{
    if (OrvanAppController* controller = GetAppController())
        controller->updateAppOrientation(m_Orientation);
    OrvanViewControllerBase::viewWillAppear(animated);
}

namespace
{
void Subscribe(const ViewControllerListener* listener, const ViewControllerListener::Listener& member,
               const char* name)
{
    if (member)
        NSNotificationCenter::defaultCenter().addObserver(listener, name, member);
}
} // namespace

void RegisterViewControllerListener(const ViewControllerListener* listener)
{
    if (listener == nullptr)
        return;
    Subscribe(listener, listener->viewDidLayoutSubviews, kOrvanViewDidLayoutSubviews);
    Subscribe(listener, listener->viewDidDisappear, kOrvanViewDidDisappear);
    Subscribe(listener, listener->viewWillDisappear, kOrvanViewWillDisappear);
    Subscribe(listener, listener->viewDidAppear, kOrvanViewDidAppear);
    Subscribe(listener, listener->viewWillAppear, kOrvanViewWillAppear);
    Subscribe(listener, listener->interfaceWillChangeOrientation, kOrvanInterfaceWillChangeOrientation);
    Subscribe(listener, listener->interfaceDidChangeOrientation, kOrvanInterfaceDidChangeOrientation);
}

void UnregisterViewControllerListener(const ViewControllerListener* listener)
{
    NSNotificationCenter::defaultCenter().removeObserver(listener);
}

void AttemptRotationToDeviceOrientation()
{
    UIViewController::attemptRotationToDeviceOrientation();
}

void ObjCSetKnownInstanceMethod(Class cls, SEL selector, IMP implementation)
{
    Method method = class_getInstanceMethod(cls, selector);
    if (method == nullptr)
    {
        ShellAssertionFailure("m");
        return;
    }
    // Added when the method is inherited, replaced when the class has its own.
    class_replaceMethod(cls, selector, implementation, method_getTypeEncoding(method));
}
