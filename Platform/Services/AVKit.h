#pragma once
// Stand-in for the AVKit framework, which the shell opens at run time: its
// bundle at "/System/Library/Frameworks/AVKit.framework" and its player view
// controller, a full-screen controller showing a player. The framework is
// absent by default (loading the bundle fails and no class is found), as a
// framework the shell must do without; InstallAVKit puts it in place. A
// loaded bundle registers the class "AVPlayerViewController" with the
// object runtime, whose supportedInterfaceOrientations operation the
// controller answers through, so that a replaced implementation answers.
// Main thread.

#include "Platform/Foundation/ObjCRuntime.h"
#include "Platform/Host/UIViewController.h"
#include "Platform/Services/AVPlayer.h"

#include <memory>
#include <string>

extern const char kAVKitBundlePath[];

// Stand-in control: whether the framework is installed.
void InstallAVKit(bool installed);
// [[NSBundle bundleWithPath:path] load]: true when the framework is
// installed at that path; the class is registered from then on.
bool LoadAVKitBundle(const std::string& path);
// [bundle unload]: the class leaves the runtime.
void UnloadAVKitBundle();

class AVPlayerViewController final : public UIViewController, public NSObject
{
public:
    // alloc/init of the class the runtime has under the name; null while
    // the bundle is not loaded.
    static std::shared_ptr<AVPlayerViewController> playerViewController();

    const std::shared_ptr<AVPlayer>& player() const { return m_Player; }
    void setPlayer(std::shared_ptr<AVPlayer> player) { m_Player = std::move(player); }
    bool showsPlaybackControls = true;
    std::string videoGravity = AVLayerVideoGravityResizeAspect;

    // The implementation the runtime has for the class's
    // supportedInterfaceOrientations (every orientation by default).
    unsigned long supportedInterfaceOrientations() const override;

    // Stand-in control: the user taps Done, which dismisses the controller.
    void scriptDoneTapped() { dismissViewControllerAnimated(true); }

private:
    explicit AVPlayerViewController(Class cls);
    std::shared_ptr<AVPlayer> m_Player;
};
