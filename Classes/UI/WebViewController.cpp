/*
 * Lays a web page and a close button over the key window and gives control back to the player on
 * closing. The constructor builds both views, load() puts them on the window and starts the
 * request, and action() takes them off and calls the stored pause setter.
 */
#include "Classes/UI/WebViewController.h"

#include "Platform/Host/UIApplication.h"
#include "Runtime/Player/PlayerLoop.h"

#include <string>

namespace
{
// UIButtonTypeRoundedRect.
constexpr long kRoundedRectButton = 1;

NSString Text(const std::string& utf8)
{
    // Bytes that do not convert give an empty string.
    return NSString::stringWithUTF8Bytes(utf8).value_or(NSString());
}
} // namespace

WebViewController::WebViewController(PauseStateSetter setPauseState)
    : m_SetPauseState(setPauseState ? std::move(setPauseState) : PauseStateSetter(SetPlayerPauseState))
{
    // The web view covers y 16 to 448 and the button 448 to 480, so they meet without overlapping.
    m_webView = std::make_shared<UIWebView>(CGRectMake(0, 16, 320, 432));
    const float white[4] = {1, 1, 1, 1};
    std::copy(white, white + 4, m_webView->backgroundColor);
    m_webView->scalesPageToFit = true;
    m_webView->delegate = this;

    m_closeButton = std::make_shared<UIButton>(kRoundedRectButton, CGRectMake(0, 448, 320, 32));
    m_closeButton->setTitle("Close", UIControlStateNormal);
    m_closeButton->addTarget([this](UIButton& sender) { action(sender); }, UIControlEventTouchUpInside);
}

WebViewController::~WebViewController()
{
    // The web view is shared through webView() and may outlive this object, so it must not keep a
    // delegate pointer to it.
    m_webView->delegate = nullptr;
    m_webView->removeFromSuperview();
    m_closeButton->removeFromSuperview();
}

void WebViewController::load(const char* url)
{
    if (UIWindow* window = UIWindow::keyWindow())
    {
        window->addSubview(m_webView);
        window->addSubview(m_closeButton);
    }
    UIApplication::sharedApplication().setStatusBarHidden(false);
    m_webView->loadRequest(NSMutableURLRequest::requestWithURL(Text(url != nullptr ? url : "")));
}

void WebViewController::action(UIButton&)
{
    // The views are only detached, so load() can show them again.
    m_webView->removeFromSuperview();
    m_closeButton->removeFromSuperview();
    UIApplication::sharedApplication().setStatusBarHidden(true);
    m_SetPauseState(kPlayerRunning, true);
}

void WebViewController::webViewDidFailLoadWithError(UIWebView& webView, const NSError& error)
{
    const std::string description = error.localizedDescription.UTF8String().value_or(std::string());
    webView.loadHTMLString("<html><center><font size=+5 color='red'>An error occurred:<br>" + description +
                           "</font></center></html>");
}

void OpenURL(const char* url)
{
    if (url != nullptr)
        UIApplication::sharedApplication().openURL(url);
}
