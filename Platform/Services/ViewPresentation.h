#pragma once
// Stand-in for modal presentation on the app's root view: what native
// plug-ins present (pickers, share sheets, menus) goes to a presenter, and the
// headless host has no screen, so the presenter a host or test installs
// records each presentation, dismissal and added view in order. The root view
// itself belongs to the application shell, which answers it through the
// lookup installed with SetRootViewPresenterLookup; without one (or when it
// answers null) there is no root view. Main thread.

#include "Platform/Host/UIGeometry.h"

#include <functional>
#include <string>
#include <vector>

// What is presented: its kind (the controller's class name) and its items
// (a picker's prompt, a share sheet's activity items, a menu's file URL).
struct PresentedController
{
    std::string kind;
    std::vector<std::string> items;
};

class ViewPresenter
{
public:
    virtual ~ViewPresenter() = default;
    // The root view's frame.
    virtual CGRect viewFrame() const = 0;
    // addSubview: of a plain view with that frame.
    virtual void addSubview(const CGRect& frame) = 0;
    // presentViewController:animated:completion: on the root view controller.
    virtual void presentViewController(const PresentedController& controller, bool animated) = 0;
    // dismissViewControllerAnimated:completion:
    virtual void dismissViewController(bool animated) = 0;
    // A document interaction options menu from a rectangle in the root view.
    virtual void presentOptionsMenu(const std::string& fileURL, const CGRect& fromRect, bool animated) = 0;
};

// Records every call as one line ("present KIND item...", "dismiss",
// "subview X Y W H", "menu URL X Y W H"; "animated" or "still" last).
class RecordingPresenter : public ViewPresenter
{
public:
    explicit RecordingPresenter(CGRect frame = CGRectMake(0.0, 0.0, 375.0, 667.0)) : m_Frame(frame) {}

    CGRect viewFrame() const override { return m_Frame; }
    void addSubview(const CGRect& frame) override;
    void presentViewController(const PresentedController& controller, bool animated) override;
    void dismissViewController(bool animated) override;
    void presentOptionsMenu(const std::string& fileURL, const CGRect& fromRect, bool animated) override;

    const std::vector<std::string>& log() const { return m_Log; }
    const std::vector<CGRect>& subviews() const { return m_Subviews; }
    const std::vector<PresentedController>& presented() const { return m_Presented; }
    // Presented and not yet dismissed.
    bool isPresenting() const { return m_Depth > 0; }

private:
    CGRect m_Frame;
    std::vector<std::string> m_Log;
    std::vector<CGRect> m_Subviews;
    std::vector<PresentedController> m_Presented;
    int m_Depth = 0;
};

using RootViewPresenterLookup = std::function<ViewPresenter*()>;
void SetRootViewPresenterLookup(RootViewPresenterLookup lookup);
// The root view's presenter, or null when the shell has no root view.
ViewPresenter* GetRootViewPresenter();
