/*
 * Loads run synchronously: each is recorded first, then the delegate, if set, hears the start and
 * the outcome before the call returns. The pending failure belongs to one view, while the user
 * agent override is shared by all views under a lock.
 */
#include "Platform/Host/UIWebView.h"

#include "Platform/Device/DeviceFacts.h"

#include <mutex>

namespace
{
    std::mutex s_UserAgentLock;
    std::optional<std::string> s_UserAgent;

    std::string DeviceUserAgent()
    {
        const DeviceFacts facts = DeviceCurrentFacts();
        std::string version = facts.systemVersion;
        // The system version 10.3.1 becomes 10_3_1.
        for (char& c : version)
            if (c == '.')
                c = '_';
        const bool pad = facts.idiom == DeviceIdiom::Pad;
        return std::string("Mozilla/5.0 (") + (pad ? "iPad; CPU OS " : "iPhone; CPU iPhone OS ") + version +
               " like Mac OS X) AppleWebKit/603.1.30 (KHTML, like Gecko) Mobile/14E277";
    }
}

std::string UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) const
{
    if (script.find("navigator.userAgent") == std::string::npos)
        return std::string();
    {
        // The override is copied out under the lock, which is released before the device's facts
        // are read.
        std::lock_guard lock(s_UserAgentLock);
        if (s_UserAgent)
            return *s_UserAgent;
    }
    return DeviceUserAgent();
}

void UIWebView::setUserAgent(std::optional<std::string> userAgent)
{
    std::lock_guard lock(s_UserAgentLock);
    s_UserAgent = std::move(userAgent);
}

void UIWebView::loadRequest(const NSURLRequest& request)
{
    m_Loads.push_back(Load{request.URL().UTF8String().value_or(std::string()), std::nullopt});
    if (delegate == nullptr)
    {
        // With no delegate to tell, this request still uses up the failure.
        m_PendingFailure.reset();
        return;
    }
    delegate->webViewDidStartLoad(*this);
    if (m_PendingFailure)
    {
        const NSError error{NSString(u"NSURLErrorDomain"), NSURLErrorCannotFindHost,
                            NSString::stringWithUTF8Bytes(*m_PendingFailure).value_or(NSString())};
        // Cleared after the error is built but before the callback, so a request the delegate
        // starts there does not fail too.
        m_PendingFailure.reset();
        delegate->webViewDidFailLoadWithError(*this, error);
        return;
    }
    delegate->webViewDidFinishLoad(*this);
}

void UIWebView::loadHTMLString(const std::string& html)
{
    // A pending failure stays set here, waiting for the next loadRequest.
    m_Loads.push_back(Load{std::string(), html});
    if (delegate != nullptr)
    {
        delegate->webViewDidStartLoad(*this);
        delegate->webViewDidFinishLoad(*this);
    }
}
