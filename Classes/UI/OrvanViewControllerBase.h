#pragma once
// The view controllers that hold the main view: the shared base (status bar
// answers from the information dictionary, the rotation handlers, the view
// notifications plug-ins listen to), the autorotating controller and the
// four orientation-locked ones; and listener registration for native
// plug-ins. Main thread.

#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/ObjCRuntime.h"
#include "Platform/Host/UIViewController.h"

#include <functional>

extern const char kOrvanViewDidLayoutSubviews[];
extern const char kOrvanViewDidDisappear[];
extern const char kOrvanViewWillDisappear[];
extern const char kOrvanViewDidAppear[];
extern const char kOrvanViewWillAppear[];
extern const char kOrvanInterfaceWillChangeOrientation[];
extern const char kOrvanInterfaceDidChangeOrientation[];

// Posts with the application's root view controller as object.
void PostViewControllerNotification(const char* name);

class OrvanViewControllerBase : public UIViewController
{
public:
    // Installs the rotation handlers: the size transition from OS 8,
    // otherwise the older will/did-rotate pair.
    OrvanViewControllerBase();

    bool shouldAutorotate() const override { return true; }
    bool prefersStatusBarHidden() const override;
    int preferredStatusBarStyle() const override;
    void viewDidLayoutSubviews() override;
    void viewDidDisappear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillAppear(bool animated) override;

    void willRotateToInterfaceOrientation(long orientation, double duration) override;
    void didRotateFromInterfaceOrientation(long fromOrientation) override;
    void viewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* coordinator) override;

    bool usesSizeTransition() const { return m_SizeTransitionInstalled; }

private:
    bool m_SizeTransitionInstalled = false;
};

class OrvanDefaultViewController : public OrvanViewControllerBase
{
public:
    // The orientations the engine enables for autorotation.
    unsigned long supportedInterfaceOrientations() const override;
};

// A controller locked to one orientation: it tells the application
// controller its orientation as it appears.
class OrvanLockedViewController : public OrvanViewControllerBase
{
public:
    explicit OrvanLockedViewController(int orientation) : m_Orientation(orientation) {}
    unsigned long supportedInterfaceOrientations() const override { return 1ul << m_Orientation; }
    void viewWillAppear(bool animated) override;
    int lockedOrientation() const { return m_Orientation; }

private:
    int m_Orientation;
};

class OrvanPortraitOnlyViewController : public OrvanLockedViewController
{
public:
    OrvanPortraitOnlyViewController() : OrvanLockedViewController(1) {}
};

class OrvanPortraitUpsideDownOnlyViewController : public OrvanLockedViewController
{
public:
    OrvanPortraitUpsideDownOnlyViewController() : OrvanLockedViewController(2) {}
};

class OrvanLandscapeRightOnlyViewController : public OrvanLockedViewController
{
public:
    OrvanLandscapeRightOnlyViewController() : OrvanLockedViewController(3) {}
};

class OrvanLandscapeLeftOnlyViewController : public OrvanLockedViewController
{
public:
    OrvanLandscapeLeftOnlyViewController() : OrvanLockedViewController(4) {}
};

// A plug-in's listener: each member present subscribes to its notification.
struct ViewControllerListener
{
    using Listener = std::function<void(const NSNotification&)>;
    Listener viewDidLayoutSubviews;
    Listener viewDidDisappear;
    Listener viewWillDisappear;
    Listener viewDidAppear;
    Listener viewWillAppear;
    Listener interfaceWillChangeOrientation;
    Listener interfaceDidChangeOrientation;
};
void RegisterViewControllerListener(const ViewControllerListener* listener);
// Removes the listener from all seven notifications.
void UnregisterViewControllerListener(const ViewControllerListener* listener);

// Gives the class the implementation of an operation it already answers
// (with the answering method's type encoding): added to the class, or in
// place of its own. A class that does not answer the selector is a broken
// precondition: the assertion failure "m".
void ObjCSetKnownInstanceMethod(Class cls, SEL selector, IMP implementation);

// [UIViewController attemptRotationToDeviceOrientation], for the screen
// manager.
void AttemptRotationToDeviceOrientation();
// The status-bar answers are read once; tests read them again.
void ResetViewControllerInfoCache();
