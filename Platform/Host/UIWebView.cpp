#include "Platform/Host/UIWebView.h"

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
