#pragma once
// The splash shown between launch and the first rendered frame: the launch
// storyboard's nib, or a launch image chosen by idiom, screen size, scale and
// orientation; optionally a spinning activity indicator over it. The
// splash's own controller follows rotation as the information dictionary
// allows. Main thread.

#include "Classes/UI/OrvanViewControllerBase.h"
#include "Platform/Host/UIView.h"

#include <memory>
#include <string>

class UIWindow;

class SplashScreen : public UIImageView
{
public:
    explicit SplashScreen(CGRect frame) : UIImageView(nullptr, frame) {}
    static SplashScreen* Instance();

    // Reports the size to the screen manager, then shows the launch content
    // for the orientation.
    void updateOrientation(int orientation);
    void layoutSubviews() override;
    void FreeSubviews();

    const std::shared_ptr<UIImageView>& imageView() const { return m_ImageView; }
    const std::shared_ptr<UIView>& xibView() const { return m_XibView; }

private:
    std::shared_ptr<UIImageView> m_ImageView;
    std::shared_ptr<UIView> m_XibView;
};

class SplashScreenController : public OrvanViewControllerBase
{
public:
    static SplashScreenController* Instance();

    // Builds the splash and shows it on the window.
    void create(UIWindow* window);
    bool shouldAutorotate() const override { return true; }
    unsigned long supportedInterfaceOrientations() const override;

    void willRotateToInterfaceOrientation(long orientation, double duration) override;
    void didRotateFromInterfaceOrientation(long fromOrientation) override;
    void viewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* coordinator) override;
};

void ShowSplashScreen(UIWindow* window);
void HideSplashScreen();

class ActivityIndicator : public UIActivityIndicatorView
{
public:
    using UIActivityIndicatorView::UIActivityIndicatorView;
    static ActivityIndicator* Instance();
    void show(UIView* parent);
    void layoutSubviews() override;

private:
    UIView* _parent = nullptr;
};

// Shown only for a style of 0 or more and when none is shown.
void ShowActivityIndicator(UIView* parent, int style);
void HideActivityIndicator();

// The file name (without type) of the launch image for the splash state and
// orientation (exposed for tests).
std::string LaunchImageFileName(int orientation);
