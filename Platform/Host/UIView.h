#pragma once
// Stand-in for the device's view tree: views with bounds, centre, transform,
// content scale, subviews and hidden state; windows on a screen with a root
// view controller; images from files, image views and the activity
// indicator. A size change marks a view for layout; the host's layout pass
// (UIWindow::layoutVisibleWindows, once per screen refresh) runs
// layoutSubviews on the marked views, parents first. Views are shared
// objects (a superview holds its subviews). Main thread.

#include "Platform/Host/UIGeometry.h"

#include <memory>
#include <string>
#include <vector>

class UIScreen;
class UIViewController;

enum UIViewAutoresizing
{
    UIViewAutoresizingFlexibleWidth = 2,
    UIViewAutoresizingFlexibleHeight = 16,
};

// A finger on the screen, as the host injects it. A touch is one object for
// its whole life: the host updates it in place from event to event.
enum UITouchPhase
{
    UITouchPhaseBegan,
    UITouchPhaseMoved,
    UITouchPhaseStationary,
    UITouchPhaseEnded,
    UITouchPhaseCancelled,
};

enum UITouchType
{
    UITouchTypeDirect,
    UITouchTypeIndirect,
    UITouchTypeStylus,
};

class UIView;

struct UITouch : std::enable_shared_from_this<UITouch>
{
    // In the touch's view's points (and in any view's, see locationInView).
    CGPoint location;
    CGPoint previousLocation;
    // The stylus's finer readings; the plain ones when not set.
    CGPoint preciseLocation;
    CGPoint precisePreviousLocation;
    int phase = UITouchPhaseBegan;
    int tapCount = 1;
    double timestamp = 0.0;
    int type = UITouchTypeDirect;
    double force = 0.0;
    double maximumPossibleForce = 0.0;
    double majorRadius = 0.0;
    double majorRadiusTolerance = 0.0;
    double altitudeAngle = 0.0;
    double azimuthAngle = 0.0;
    // The view the touch began in; null reads as the receiving view's own.
    UIView* view = nullptr;

    // The location moved into another view's points (frame origins up to the
    // common window; transforms other than translation are not followed).
    CGPoint locationInView(const UIView* other) const;
    CGPoint previousLocationInView(const UIView* other) const;
    CGPoint preciseLocationInView(const UIView* other) const;
    CGPoint precisePreviousLocationInView(const UIView* other) const;
};

// The event a touch notification comes with: every touch it holds.
struct UIEvent
{
    std::vector<const UITouch*> allTouches;
};

// The device's trait collection as far as touches ask it.
enum UIForceTouchCapability
{
    UIForceTouchCapabilityUnknown = 0,
    UIForceTouchCapabilityUnavailable = 1,
    UIForceTouchCapabilityAvailable = 2,
};

// A colour in the device's RGB space, components from 0 to 1.
struct UIColor
{
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 0.0;
    bool operator==(const UIColor&) const = default;
    static UIColor clearColor() { return UIColor{}; }
    static UIColor blackColor() { return UIColor{0.0, 0.0, 0.0, 1.0}; }
};

class UIView : public std::enable_shared_from_this<UIView>
{
public:
    explicit UIView(CGRect frame = {});
    virtual ~UIView();
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    CGRect bounds() const { return m_Bounds; }
    void setBounds(CGRect bounds);
    // The bounds' extent under the transform, around the centre.
    CGRect frame() const;
    void setFrame(CGRect frame);
    CGPoint center() const { return m_Center; }
    void setCenter(CGPoint center) { m_Center = center; }
    const CGAffineTransform& transform() const { return m_Transform; }
    void setTransform(const CGAffineTransform& transform) { m_Transform = transform; }
    double contentScaleFactor() const { return m_ContentScaleFactor; }
    void setContentScaleFactor(double scale) { m_ContentScaleFactor = scale; }
    bool isHidden() const { return m_Hidden; }
    void setHidden(bool hidden) { m_Hidden = hidden; }
    int autoresizingMask() const { return m_AutoresizingMask; }
    void setAutoresizingMask(int mask) { m_AutoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_AutoresizesSubviews; }
    void setAutoresizesSubviews(bool value) { m_AutoresizesSubviews = value; }
    // Clear by default.
    UIColor backgroundColor;

    // Touch and accessibility switches, kept as set.
    bool multipleTouchEnabled = false;
    bool exclusiveTouch = false;
    bool isAccessibilityElement = false;
    unsigned long accessibilityTraits = 0;
    // The trait collection's force-touch capability.
    int forceTouchCapability = UIForceTouchCapabilityUnavailable;

    // A rectangle in window points to this view's points (frame origins; no
    // rotation is followed).
    CGRect convertRectFromWindow(CGRect rect) const;
    // The deepest view that is not hidden under a point of this view's
    // points, the topmost subview first; null outside the bounds.
    UIView* hitTest(CGPoint point);

    UIView* superview() const { return m_Superview; }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return m_Subviews; }
    // Moves the view here from any other superview; it goes on top.
    void addSubview(const std::shared_ptr<UIView>& view);
    void removeFromSuperview();
    void bringSubviewToFront(const UIView* view);

    virtual void layoutSubviews() {}

    // The first responder: one view at a time receives typed text.
    virtual bool canBecomeFirstResponder() const { return false; }
    // False when the view cannot; a previous first responder resigns first.
    bool becomeFirstResponder();
    // False when the view is not the first responder.
    bool resignFirstResponder();
    bool isFirstResponder() const;
    static UIView* currentFirstResponder();
    // The touches of one notification and their event.
    virtual void touchesBegan(const std::vector<const UITouch*>&, const UIEvent&) {}
    virtual void touchesMoved(const std::vector<const UITouch*>&, const UIEvent&) {}
    virtual void touchesEnded(const std::vector<const UITouch*>&, const UIEvent&) {}
    virtual void touchesCancelled(const std::vector<const UITouch*>&, const UIEvent&) {}

protected:
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}

public:
    void setNeedsLayout() { m_NeedsLayout = true; }
    bool needsLayout() const { return m_NeedsLayout; }
    // layoutSubviews when marked, then the same for each subview.
    void layoutIfNeeded();

    // A view standing for a picture of this one.
    std::shared_ptr<UIView> snapshotViewAfterScreenUpdates(bool afterUpdates);

    // [UIView setAnimationsEnabled:], process-wide.
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();

private:
    CGRect m_Bounds;
    CGPoint m_Center;
    CGAffineTransform m_Transform = CGAffineTransformIdentity;
    double m_ContentScaleFactor = 1.0;
    bool m_Hidden = false;
    bool m_NeedsLayout = true;
    bool m_AutoresizesSubviews = false;
    int m_AutoresizingMask = 0;
    UIView* m_Superview = nullptr;
    std::vector<std::shared_ptr<UIView>> m_Subviews;
};

class UIWindow : public UIView
{
public:
    explicit UIWindow(CGRect frame = {});
    ~UIWindow() override;

    UIScreen* screen() const { return m_Screen; }
    // Null takes the window off every screen.
    void setScreen(UIScreen* screen) { m_Screen = screen; }
    const std::shared_ptr<UIViewController>& rootViewController() const { return m_RootViewController; }
    // The new controller's view goes into the window; appearance calls go to
    // both controllers.
    void setRootViewController(std::shared_ptr<UIViewController> controller);
    void makeKeyAndVisible();
    bool isKeyWindow() const;

    // The host's layout pass over every window that is not hidden.
    static void layoutVisibleWindows();
    static UIWindow* keyWindow();

private:
    UIScreen* m_Screen = nullptr;
    std::shared_ptr<UIViewController> m_RootViewController;
};

class UIImage
{
public:
    explicit UIImage(std::string path) : m_Path(std::move(path)) {}
    // The asset catalogue's image; the host's catalogue holds only what
    // addNamedImage put there.
    static std::shared_ptr<UIImage> imageNamed(const std::string& name);
    // Null when no file is at the path.
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);
    const std::string& path() const { return m_Path; }

    // Host control.
    static void addNamedImage(const std::string& name);
    static void clearNamedImages();

private:
    std::string m_Path;
};

class UIImageView : public UIView
{
public:
    explicit UIImageView(std::shared_ptr<UIImage> image = nullptr, CGRect frame = {})
        : UIView(frame), m_Image(std::move(image))
    {
    }
    const std::shared_ptr<UIImage>& image() const { return m_Image; }
    void setImage(std::shared_ptr<UIImage> image) { m_Image = std::move(image); }

private:
    std::shared_ptr<UIImage> m_Image;
};

class UIActivityIndicatorView : public UIView
{
public:
    explicit UIActivityIndicatorView(int style) : m_Style(style) {}
    int activityIndicatorViewStyle() const { return m_Style; }
    void startAnimating() { m_Animating = true; }
    void stopAnimating() { m_Animating = false; }
    bool isAnimating() const { return m_Animating; }

private:
    int m_Style;
    bool m_Animating = false;
};
