#pragma once
// The root view as native plug-ins present on it (the music library's
// picker, share sheets, document menus): its frame is the app controller's
// root view's, and views added to it go into that view. The headless host
// shows no modal controller, so presentations, dismissals and menus are
// recorded in order, as RecordingPresenter keeps them. Owned by the app
// controller; main thread.

#include "Platform/Services/ViewPresentation.h"

class OrvanAppController;

class RootViewPresenter final : public RecordingPresenter
{
public:
    explicit RootViewPresenter(const OrvanAppController& controller) : m_Controller(controller) {}

    // The root view's frame; empty while there is none.
    CGRect viewFrame() const override;
    void addSubview(const CGRect& frame) override;

private:
    const OrvanAppController& m_Controller;
};

// The lookup the shell installs at launch: the running app controller's
// presenter, null while it has no root view controller.
ViewPresenter* GetAppRootViewPresenter();
