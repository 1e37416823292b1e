// Activation and deactivation of the application controller.
#include "Classes/OrvanAppController.h"

#include "Classes/ShellEngine.h"
#include "Classes/ShellFlags.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/Host/UIView.h"

#include <cstdio>

namespace
{
// Set once startOrvan has been scheduled by the first activation.
bool s_StartScheduled = false;
} // namespace

void ResetStartScheduled()
{
    s_StartScheduled = false;
}

void OrvanAppController::removeSnapshotView()
{
    MainRunLoop::main().dispatchAsync([this] {
        if (_snapshotView != nullptr)
            _snapshotView->removeFromSuperview();
        _snapshotView.reset();
    });
}

void OrvanAppController::applicationDidBecomeActive(UIApplication&)
{
    LogShellLine("-> applicationDidBecomeActive()");
    removeSnapshotView();
    ShellFlags& flags = GetShellFlags();
    const ShellEngine& engine = GetShellEngine();
    if (flags.appReady)
    {
        if (engine.isPlayerPaused() && !flags.wasPausedExternally)
        {
            engine.notifyApplicationDidBecomeActive();
            engine.setPlayerPause(false);
        }
        engine.setApplicationFocus(true);
    }
    else if (!s_StartScheduled)
    {
        // The second half runs on the next turn of the run loop, once.
        s_StartScheduled = true;
        MainRunLoop::main().dispatchAsync([this] { startOrvan(); });
    }
    flags.didResignActive = false;
}

void OrvanAppController::applicationWillResignActive(UIApplication&)
{
    LogShellLine("-> applicationWillResignActive()");
    ShellFlags& flags = GetShellFlags();
    const ShellEngine& engine = GetShellEngine();
    if (flags.appReady)
    {
        engine.setApplicationFocus(false);
        flags.wasPausedExternally = engine.isPlayerPaused();
        // 0 and 1 pause; compared unsigned, -1 and every larger value keep running.
        if (!flags.wasPausedExternally && unsigned(engine.getAppInBackgroundBehavior()) <= 1u)
        {
            engine.notifyApplicationWillResignActive();
            // One more frame, in which scripts receive the pause message.
            repaint();
            engine.setPlayerPause(true);
            MainRunLoop::main().dispatchAsync([this] {
                if (!GetShellFlags().didResignActive)
                    return;
                _snapshotView = createSnapshotView();
                if (_snapshotView != nullptr && _rootView != nullptr)
                    _rootView->addSubview(_snapshotView);
            });
        }
    }
    flags.didResignActive = true;
}
