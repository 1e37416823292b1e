#pragma once
// Stand-in for the device's view controllers: the view, the interface
// orientation (the application's status-bar orientation, as a controller of
// a full-screen window reads it), supported orientations, the appearance and
// rotation calls, presented controllers, the size-transition coordinator with
// its target transform and completion blocks; and CATransaction, whose
// begin/commit only count. Main thread.

#include "Platform/Host/UIView.h"

#include <functional>
#include <memory>
#include <vector>

// The size-transition coordinator the host hands to
// viewWillTransitionToSize; the host runs the completion blocks when the
// rotation ends (complete()).
class UIViewControllerTransitionCoordinator
{
public:
    explicit UIViewControllerTransitionCoordinator(const CGAffineTransform& target) : m_Target(target) {}
    const CGAffineTransform& targetTransform() const { return m_Target; }
    // animateAlongsideTransition:nil completion:
    void animateAlongsideTransition(std::function<void()> completion) { m_Completions.push_back(std::move(completion)); }
    void complete();

private:
    CGAffineTransform m_Target;
    std::vector<std::function<void()>> m_Completions;
};

class UIViewController;

// Asked for the animations of a presented controller's transitions; null
// answers the system's own.
class UIViewControllerTransitioningDelegate
{
public:
    virtual ~UIViewControllerTransitioningDelegate() = default;
    virtual const void* animationControllerForDismissedController(UIViewController& /*dismissed*/) { return nullptr; }
};

class UIViewController
{
public:
    UIViewController() = default;
    virtual ~UIViewController();
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    const std::shared_ptr<UIView>& view() const { return m_View; }
    void setView(std::shared_ptr<UIView> view) { m_View = std::move(view); }
    bool wantsFullScreenLayout = false;

    // The status-bar orientation of the application, as a raw value.
    virtual long interfaceOrientation() const;
    // A mask of 1 << orientation; all four by default.
    virtual unsigned long supportedInterfaceOrientations() const { return 30; }
    virtual bool shouldAutorotate() const { return true; }
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual int preferredStatusBarStyle() const { return 0; }

    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    virtual void viewDidLayoutSubviews() {}
    // Rotation before the size-transition system, then the transition.
    virtual void willRotateToInterfaceOrientation(long orientation, double duration);
    virtual void didRotateFromInterfaceOrientation(long fromOrientation);
    virtual void viewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* coordinator);

    const std::shared_ptr<UIViewController>& presentedViewController() const { return m_Presented; }
    // The controller that presented this one; null when none did.
    UIViewController* presentingViewController() const { return m_Presenting; }
    // presentViewController:animated:completion: at once (the host has no
    // transitions to wait for).
    void presentViewController(std::shared_ptr<UIViewController> controller);
    // dismissViewControllerAnimated:completion: on the presented controller
    // this one presented, or on this one when it presented none and was
    // presented; its transitioning delegate is asked first, while the
    // controller is being dismissed.
    void dismissViewControllerAnimated(bool animated);
    bool isBeingPresented() const { return false; }
    bool isBeingDismissed() const { return m_BeingDismissed; }
    // Not owned.
    UIViewControllerTransitioningDelegate* transitioningDelegate = nullptr;

    // [UIViewController attemptRotationToDeviceOrientation]; the host counts
    // the requests.
    static void attemptRotationToDeviceOrientation();
    static int rotationAttempts();

    // The base class's own calls, counted for tests of subclasses that must
    // end in them.
    int baseRotationCalls() const { return m_BaseRotationCalls; }

private:
    std::shared_ptr<UIView> m_View;
    std::shared_ptr<UIViewController> m_Presented;
    UIViewController* m_Presenting = nullptr;
    bool m_BeingDismissed = false;
    int m_BaseRotationCalls = 0;
};

// Groups view changes; only counted here.
class CATransaction
{
public:
    static void begin();
    static void commit();
    static int depth();
    static int commits();
    static void reset();
};

// Host control: back to no rotation attempts.
void ResetViewControllerStandIn();
