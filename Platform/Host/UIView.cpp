/*
 * Keeps the view tree, the windows, the first responder and the presentation of controllers, with
 * file-level variables for what the whole application shares. A parent owns its subviews through
 * shared pointers while the link back is a raw pointer, so removal and destruction must clear it;
 * presented and presenting controllers are tied the same way. A subview's place in the list is its
 * depth, the last being in front, which both bringing to front and hit testing rely on. Layout
 * runs from the visible windows down, and touch positions are converted by walking up the
 * superview chain.
 */
#include "Platform/Host/UIView.h"

#include "Platform/Host/UIApplication.h"
#include "Platform/Host/UIViewController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

namespace
{
bool s_AnimationsEnabled = true;
std::vector<UIWindow*> s_Windows;
UIWindow* s_KeyWindow = nullptr;
int s_RotationAttempts = 0;
int s_TransactionDepth = 0;
int s_TransactionCommits = 0;

std::set<std::string>& NamedImages()
{
    static std::set<std::string> names;
    return names;
}
} // namespace

UIView::UIView(CGRect frame)
    : m_Bounds(CGRectMake(0.0, 0.0, frame.size.width, frame.size.height)),
      m_Center{frame.origin.x + frame.size.width * 0.5, frame.origin.y + frame.size.height * 0.5}
{
}

namespace
{
UIView* s_FirstResponder = nullptr;
} // namespace

UIView::~UIView()
{
    // Both links to this view are raw pointers, so they are cleared here; a subview held elsewhere
    // may outlive its parent. No resign callback runs for a destroyed first responder.
    if (s_FirstResponder == this)
        s_FirstResponder = nullptr;
    for (const auto& subview : m_Subviews)
        subview->m_Superview = nullptr;
}

void UIView::setBounds(CGRect bounds)
{
    // Only a new size asks for layout; a moved bounds origin, as in scrolling, does not.
    if (!(bounds.size == m_Bounds.size))
        m_NeedsLayout = true;
    m_Bounds = bounds;
}

CGRect UIView::frame() const
{
    // The centre stays put and the transform's linear part gives the size: 100 x 50 bounds under a
    // quarter turn (a 0, b 1, c -1, d 0) make a 50 x 100 frame.
    const double width = std::fabs(m_Bounds.size.width * m_Transform.a + m_Bounds.size.height * m_Transform.c);
    const double height = std::fabs(m_Bounds.size.width * m_Transform.b + m_Bounds.size.height * m_Transform.d);
    return CGRectMake(m_Center.x - width * 0.5, m_Center.y - height * 0.5, width, height);
}

void UIView::setFrame(CGRect frame)
{
    m_Center = CGPoint{frame.origin.x + frame.size.width * 0.5, frame.origin.y + frame.size.height * 0.5};
    setBounds(CGRectMake(m_Bounds.origin.x, m_Bounds.origin.y, frame.size.width, frame.size.height));
}

void UIView::addSubview(const std::shared_ptr<UIView>& view)
{
    if (view == nullptr || view.get() == this)
        return;
    const std::shared_ptr<UIView> keep = view;
    // Removing first keeps a view from being in two lists; adding it again to the same parent
    // moves it to the front.
    view->removeFromSuperview();
    view->m_Superview = this;
    m_Subviews.push_back(view);
}

void UIView::removeFromSuperview()
{
    UIView* parent = m_Superview;
    if (parent == nullptr)
        return;
    // The erase below may drop the last reference and destroy this view, so its own member is
    // cleared first and none is touched afterwards.
    m_Superview = nullptr;
    auto& siblings = parent->m_Subviews;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [this](const std::shared_ptr<UIView>& v) { return v.get() == this; }),
                   siblings.end());
}

void UIView::bringSubviewToFront(const UIView* view)
{
    auto found = std::find_if(m_Subviews.begin(), m_Subviews.end(),
                              [view](const std::shared_ptr<UIView>& v) { return v.get() == view; });
    if (found == m_Subviews.end())
        return;
    std::shared_ptr<UIView> moved = *found;
    m_Subviews.erase(found);
    m_Subviews.push_back(std::move(moved));
}

void UIView::layoutIfNeeded()
{
    if (m_NeedsLayout)
    {
        // Cleared before the call, so a setNeedsLayout made inside layoutSubviews holds for the
        // next pass.
        m_NeedsLayout = false;
        layoutSubviews();
    }
    // Layout may change the list; walk a copy.
    const std::vector<std::shared_ptr<UIView>> children = m_Subviews;
    for (const auto& child : children)
        child->layoutIfNeeded();
}

std::shared_ptr<UIView> UIView::snapshotViewAfterScreenUpdates(bool)
{
    return std::make_shared<UIView>(CGRectMake(0.0, 0.0, m_Bounds.size.width, m_Bounds.size.height));
}

void UIView::setAnimationsEnabled(bool enabled)
{
    s_AnimationsEnabled = enabled;
}

bool UIView::areAnimationsEnabled()
{
    return s_AnimationsEnabled;
}

UIWindow::UIWindow(CGRect frame) : UIView(frame)
{
    setHidden(true);
    s_Windows.push_back(this);
}

UIWindow::~UIWindow()
{
    s_Windows.erase(std::remove(s_Windows.begin(), s_Windows.end(), this), s_Windows.end());
    if (s_KeyWindow == this)
        s_KeyWindow = nullptr;
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller)
{
    if (controller == m_RootViewController)
        return;
    // Moved out but kept alive, so the old controller can still get viewDidDisappear at the end;
    // until the new one is stored, the root is null.
    std::shared_ptr<UIViewController> old = std::move(m_RootViewController);
    if (old != nullptr)
        old->viewWillDisappear(false);
    if (controller != nullptr)
        controller->viewWillAppear(false);
    m_RootViewController = std::move(controller);
    if (m_RootViewController != nullptr && m_RootViewController->view() != nullptr)
    {
        const std::shared_ptr<UIView>& view = m_RootViewController->view();
        if (view->superview() != this)
            addSubview(view);
        // The interface turns to an orientation the controller supports, and
        // its view takes the window's bounds in that orientation.
        UIApplication& application = UIApplication::sharedApplication();
        long orientation = application.statusBarOrientation();
        const unsigned long supported = m_RootViewController->supportedInterfaceOrientations();
        // Bit n of the mask stands for orientation n. With mask 24 (bits 3 and 4) and orientation
        // 1, 24 & 2 is zero, so the loop settles on 3, the lowest supported. An empty mask leaves
        // the orientation alone.
        if (supported != 0 && (supported & (1ul << orientation)) == 0)
        {
            for (long candidate = 1; candidate <= 4; ++candidate)
                if ((supported & (1ul << candidate)) != 0)
                {
                    orientation = candidate;
                    break;
                }
            application.setStatusBarOrientation(orientation);
        }
        const CGSize size = bounds().size;
        const bool landscape = orientation == 3 || orientation == 4;
        // The window's own bounds are not turned, so sides are picked by length: a 375 x 667
        // window gives the view 667 x 375 in landscape.
        const double longSide = std::max(size.width, size.height);
        const double shortSide = std::min(size.width, size.height);
        view->setBounds(landscape ? CGRectMake(0.0, 0.0, longSide, shortSide)
                                  : CGRectMake(0.0, 0.0, shortSide, longSide));
        // setBounds marks layout only when the size changes, so it is asked for here in either
        // case.
        view->setNeedsLayout();
    }
    if (old != nullptr)
        old->viewDidDisappear(false);
    if (m_RootViewController != nullptr)
        m_RootViewController->viewDidAppear(false);
}

void UIWindow::makeKeyAndVisible()
{
    setHidden(false);
    s_KeyWindow = this;
}

bool UIWindow::isKeyWindow() const
{
    return s_KeyWindow == this;
}

void UIWindow::layoutVisibleWindows()
{
    // Layout may create windows, which would disturb a walk over the live list; a copy leaves them
    // for the next call.
    const std::vector<UIWindow*> windows = s_Windows;
    for (UIWindow* window : windows)
        if (!window->isHidden())
            window->layoutIfNeeded();
}

UIWindow* UIWindow::keyWindow()
{
    return s_KeyWindow;
}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name)
{
    return NamedImages().count(name) != 0 ? std::make_shared<UIImage>(name) : nullptr;
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) ? std::make_shared<UIImage>(path) : nullptr;
}

void UIImage::addNamedImage(const std::string& name)
{
    NamedImages().insert(name);
}

void UIImage::clearNamedImages()
{
    NamedImages().clear();
}

void UIViewControllerTransitionCoordinator::complete()
{
    // The list is taken out first, so a completion added by a running block waits for the next
    // call instead of changing the list under the loop.
    std::vector<std::function<void()>> blocks = std::move(m_Completions);
    m_Completions.clear();
    for (auto& block : blocks)
        if (block)
            block();
}

UIViewController::~UIViewController()
{
    if (m_Presented != nullptr)
        m_Presented->m_Presenting = nullptr;
}

void UIViewController::presentViewController(std::shared_ptr<UIViewController> controller)
{
    if (m_Presented != nullptr)
        m_Presented->m_Presenting = nullptr;
    m_Presented = std::move(controller);
    if (m_Presented != nullptr)
        m_Presented->m_Presenting = this;
}

void UIViewController::dismissViewControllerAnimated(bool)
{
    // A controller that presents another dismisses that one; otherwise it is dismissed itself by
    // its presenter. If A presents B and B presents C, the call on B or on C removes C.
    UIViewController* presenter = m_Presented != nullptr ? this : m_Presenting;
    if (presenter == nullptr || presenter->m_Presented == nullptr || presenter->m_Presented->m_BeingDismissed)
        return;
    // The dismissed controller lives until its dismissal has run.
    std::shared_ptr<UIViewController> dismissed = presenter->m_Presented;
    // The delegate may call dismiss again from within its callback; the flag makes that call
    // return at once.
    dismissed->m_BeingDismissed = true;
    if (dismissed->transitioningDelegate != nullptr)
        dismissed->transitioningDelegate->animationControllerForDismissedController(*dismissed);
    dismissed->m_BeingDismissed = false;
    // The delegate may have presented another controller meanwhile, which then stays.
    if (presenter->m_Presented == dismissed)
    {
        presenter->m_Presented.reset();
        dismissed->m_Presenting = nullptr;
    }
}

long UIViewController::interfaceOrientation() const
{
    return UIApplication::sharedApplication().statusBarOrientation();
}

void UIViewController::viewWillAppear(bool) {}
void UIViewController::viewDidAppear(bool) {}
void UIViewController::viewWillDisappear(bool) {}
void UIViewController::viewDidDisappear(bool) {}

void UIViewController::willRotateToInterfaceOrientation(long, double)
{
    // An override that does not call the base leaves the count as it was, so the count tells
    // whether the call was passed on.
    ++m_BaseRotationCalls;
}

void UIViewController::didRotateFromInterfaceOrientation(long)
{
    ++m_BaseRotationCalls;
}

void UIViewController::viewWillTransitionToSize(CGSize, UIViewControllerTransitionCoordinator*)
{
    ++m_BaseRotationCalls;
}

void UIViewController::attemptRotationToDeviceOrientation()
{
    ++s_RotationAttempts;
}

int UIViewController::rotationAttempts()
{
    return s_RotationAttempts;
}

void CATransaction::begin()
{
    ++s_TransactionDepth;
}

void CATransaction::commit()
{
    // A commit without a begin still counts as a commit, but the depth stays at zero.
    if (s_TransactionDepth > 0)
        --s_TransactionDepth;
    ++s_TransactionCommits;
}

int CATransaction::depth()
{
    return s_TransactionDepth;
}

int CATransaction::commits()
{
    return s_TransactionCommits;
}

void CATransaction::reset()
{
    s_TransactionDepth = 0;
    s_TransactionCommits = 0;
}

void ResetViewControllerStandIn()
{
    s_RotationAttempts = 0;
    CATransaction::reset();
    s_AnimationsEnabled = true;
}

namespace
{
// A point of the view in its window's points: each frame origin up the
// superview chain, less each bounds origin.
CGPoint ToWindow(const UIView* view, CGPoint point)
{
    // Take a view framed at (10, 20) with its bounds at zero, in a top view framed at (0, 100)
    // whose bounds start at (0, 30): the point (5, 5) becomes (15, 25) and then (15, 95).
    for (const UIView* v = view; v != nullptr; v = v->superview())
    {
        point.x += v->frame().origin.x - v->bounds().origin.x;
        point.y += v->frame().origin.y - v->bounds().origin.y;
    }
    return point;
}

CGPoint Between(const UIView* from, const UIView* to, CGPoint point)
{
    if (from == nullptr || to == nullptr || from == to)
        return point;
    const CGPoint inWindow = ToWindow(from, point);
    const CGPoint origin = ToWindow(to, CGPoint{0.0, 0.0});
    return CGPoint{inWindow.x - origin.x, inWindow.y - origin.y};
}
} // namespace

CGPoint UITouch::locationInView(const UIView* other) const
{
    return Between(view, other, location);
}

CGPoint UITouch::previousLocationInView(const UIView* other) const
{
    return Between(view, other, previousLocation);
}

CGPoint UITouch::preciseLocationInView(const UIView* other) const
{
    return Between(view, other, preciseLocation);
}

CGPoint UITouch::precisePreviousLocationInView(const UIView* other) const
{
    return Between(view, other, precisePreviousLocation);
}

bool UIView::becomeFirstResponder()
{
    if (s_FirstResponder == this)
        return true;
    // Asked before the current responder resigns, so a refusal leaves that one in place.
    if (!canBecomeFirstResponder())
        return false;
    if (s_FirstResponder != nullptr)
        s_FirstResponder->resignFirstResponder();
    s_FirstResponder = this;
    didBecomeFirstResponder();
    return true;
}

bool UIView::resignFirstResponder()
{
    if (s_FirstResponder != this)
        return false;
    // Cleared before the callback, which therefore already sees no first responder.
    s_FirstResponder = nullptr;
    didResignFirstResponder();
    return true;
}

bool UIView::isFirstResponder() const
{
    return s_FirstResponder == this;
}

UIView* UIView::currentFirstResponder()
{
    return s_FirstResponder;
}

CGRect UIView::convertRectFromWindow(CGRect rect) const
{
    const CGPoint origin = ToWindow(this, CGPoint{0.0, 0.0});
    rect.origin.x -= origin.x;
    rect.origin.y -= origin.y;
    return rect;
}

UIView* UIView::hitTest(CGPoint point)
{
    const CGRect b = m_Bounds;
    // The point is in this view's own coordinates; left and top edges belong to it, right and
    // bottom do not. A miss here also rules out subviews that reach beyond the bounds.
    if (m_Hidden || point.x < b.origin.x || point.y < b.origin.y || point.x >= b.origin.x + b.size.width ||
        point.y >= b.origin.y + b.size.height)
        return nullptr;
    for (auto it = m_Subviews.rbegin(); it != m_Subviews.rend(); ++it)
    {
        const UIView& sub = **it;
        const CGPoint inSub{point.x - sub.frame().origin.x + sub.bounds().origin.x,
                            point.y - sub.frame().origin.y + sub.bounds().origin.y};
        if (UIView* hit = (*it)->hitTest(inSub))
            return hit;
    }
    return this;
}
