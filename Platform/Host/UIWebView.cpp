#include "Platform/Host/UIWebView.h"

#include <mutex>

namespace
{
std::mutex g_UserAgentLock;
// The mobile browser's user agent of the simulated device.
std::string g_UserAgent = "Mozilla/5.0 (iPhone; CPU iPhone OS 10_3 like Mac OS X) Mobile/14E277";
}  // namespace

void UIWebViewSetUserAgent(std::string userAgent)
{
    std::lock_guard<std::mutex> guard(g_UserAgentLock);
    g_UserAgent = std::move(userAgent);
}

std::string UIWebViewUserAgent()
{
    std::lock_guard<std::mutex> guard(g_UserAgentLock);
    return g_UserAgent;
}

std::string UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) const
{
    if (script.find("navigator.userAgent") == std::string::npos)
        return std::string();
    return UIWebViewUserAgent();
}

void UIWebView::loadRequest(const NSURLRequest& request)
{
    m_Loads.push_back(Load{request.URL().UTF8String().value_or(std::string()), std::nullopt});
    if (delegate == nullptr)
    {
        m_PendingFailure.reset();
        return;
    }
    delegate->webViewDidStartLoad(*this);
    if (m_PendingFailure)
    {
        const NSError error{NSString(u"NSURLErrorDomain"), NSURLErrorCannotFindHost,
                            NSString::stringWithUTF8Bytes(*m_PendingFailure).value_or(NSString())};
        m_PendingFailure.reset();
        delegate->webViewDidFailLoadWithError(*this, error);
        return;
    }
    delegate->webViewDidFinishLoad(*this);
}

void UIWebView::loadHTMLString(const std::string& html)
{
    m_Loads.push_back(Load{std::string(), html});
    if (delegate != nullptr)
    {
        delegate->webViewDidStartLoad(*this);
        delegate->webViewDidFinishLoad(*this);
    }
}
