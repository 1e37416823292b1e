/*
 * Answers frame queries and view additions from the app controller's current root view, looked up
 * on each call.
 */
#include "Classes/UI/RootViewPresenter.h"

#include "Classes/OrvanAppController.h"
#include "Platform/Host/UIView.h"

CGRect RootViewPresenter::viewFrame() const
{
    const std::shared_ptr<UIView>& root = m_Controller.rootView();
    return root != nullptr ? root->frame() : CGRect{};
}

void RootViewPresenter::addSubview(const CGRect& frame)
{
    if (const std::shared_ptr<UIView>& root = m_Controller.rootView())
        root->addSubview(std::make_shared<UIView>(frame));
    // Recorded even when there is no root view, so the record holds the requested frame either
    // way.
    RecordingPresenter::addSubview(frame);
}

ViewPresenter* GetAppRootViewPresenter()
{
    OrvanAppController* controller = GetAppController();
    return controller != nullptr ? controller->rootViewPresenter() : nullptr;
}
