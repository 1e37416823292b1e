#pragma once
// A web page over the application: a web view and a close button laid over
// the key window. Closing removes both and resumes the player. Also URL
// opening, which hands a URL to the system. Main thread.

#include "Platform/Host/UIButton.h"
#include "Platform/Host/UIViewController.h"
#include "Platform/Host/UIWebView.h"

#include <cstdint>
#include <functional>
#include <memory>

class WebViewController : public UIViewController, public UIWebViewDelegate
{
public:
    // How closing resumes the player; the engine's pause state by default.
    using PauseStateSetter = std::function<void(std::int32_t state, bool notify)>;

    explicit WebViewController(PauseStateSetter setPauseState = {});
    ~WebViewController() override;

    // load: the views go over the key window (nothing is shown without
    // one), the status bar shows, the page loads.
    void load(const char* url);
    // action: the close button's.
    void action(UIButton& sender);

    void webViewDidFailLoadWithError(UIWebView& webView, const NSError& error) override;

    const std::shared_ptr<UIWebView>& webView() const { return m_webView; }
    const std::shared_ptr<UIButton>& closeButton() const { return m_closeButton; }

private:
    std::shared_ptr<UIWebView> m_webView;
    std::shared_ptr<UIButton> m_closeButton;
    PauseStateSetter m_SetPauseState;
};

// Hands the URL (UTF-8) to the system; null is ignored.
void OpenURL(const char* url);
