#pragma once
// Stand-in for the device's web view: it renders nothing; it records every
// request and HTML text it is asked to load, tells its delegate that a load
// started and finished, and fails the next load with an error text when the
// host asks it to (failNextLoad). Main thread; setUserAgent any thread.

#include "Platform/Foundation/NSURLConnection.h"
#include "Platform/Host/UIView.h"

#include <optional>
#include <string>
#include <vector>

class UIWebView;

class UIWebViewDelegate
{
public:
    virtual ~UIWebViewDelegate() = default;
    virtual void webViewDidStartLoad(UIWebView&) {}
    virtual void webViewDidFinishLoad(UIWebView&) {}
    virtual void webViewDidFailLoadWithError(UIWebView&, const NSError&) {}
};

class UIWebView : public UIView
{
public:
    explicit UIWebView(CGRect frame = {}) : UIView(frame) {}

    // One entry per load: the request's URL, or the HTML text.
    struct Load
    {
        std::string url;
        std::optional<std::string> html;
    };

    // Not retained, as on the device.
    UIWebViewDelegate* delegate = nullptr;
    bool scalesPageToFit = false;
    // As an RGBA quadruple; white is (1, 1, 1, 1).
    float backgroundColor[4] = {0, 0, 0, 0};

    void loadRequest(const NSURLRequest& request);
    // loadHTMLString:baseURL: with no base URL.
    void loadHTMLString(const std::string& html);

    const std::vector<Load>& loads() const { return m_Loads; }

    // stringByEvaluatingJavaScriptFromString: no script runs here; a script
    // that reads navigator.userAgent answers the host's user agent, any
    // other the empty text.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script) const;
    // Host control: the user agent web views report; nothing returns to the
    // one made from the device's facts (model kind and system version).
    static void setUserAgent(std::optional<std::string> userAgent);
    // Host control: the next request load fails with this text.
    void failNextLoad(std::string localizedDescription) { m_PendingFailure = std::move(localizedDescription); }

private:
    std::vector<Load> m_Loads;
    std::optional<std::string> m_PendingFailure;
};
