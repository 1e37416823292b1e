/*
 * Turns each recorded call into one line of a common log, and keeps added frames and presented
 * controllers in lists beside it. A depth counter rises with a presentation and falls with a
 * dismissal; subviews and menus leave it alone. GetRootViewPresenter asks the installed lookup
 * anew on each call and keeps no result.
 */
#include "Platform/Services/ViewPresentation.h"

#include <sstream>

namespace
{
RootViewPresenterLookup s_Lookup;

std::string RectText(const CGRect& r)
{
    std::ostringstream text;
    text << r.origin.x << ' ' << r.origin.y << ' ' << r.size.width << ' ' << r.size.height;
    return text.str();
}

const char* AnimatedText(bool animated)
{
    return animated ? "animated" : "still";
}
} // namespace

void RecordingPresenter::addSubview(const CGRect& frame)
{
    m_Subviews.push_back(frame);
    m_Log.push_back("subview " + RectText(frame));
}

void RecordingPresenter::presentViewController(const PresentedController& controller, bool animated)
{
    std::string line = "present " + controller.kind;
    for (const std::string& item : controller.items)
        line += " " + item;
    m_Log.push_back(line + " " + AnimatedText(animated));
    m_Presented.push_back(controller);
    ++m_Depth;
}

void RecordingPresenter::dismissViewController(bool animated)
{
    m_Log.push_back(std::string("dismiss ") + AnimatedText(animated));
    // A dismissal with nothing presented is still logged, but the depth stays at 0, so the next
    // presentation counts as 1.
    if (m_Depth > 0)
        --m_Depth;
}

void RecordingPresenter::presentOptionsMenu(const std::string& fileURL, const CGRect& fromRect, bool animated)
{
    m_Log.push_back("menu " + fileURL + " " + RectText(fromRect) + " " + AnimatedText(animated));
}

void SetRootViewPresenterLookup(RootViewPresenterLookup lookup)
{
    s_Lookup = std::move(lookup);
}

ViewPresenter* GetRootViewPresenter()
{
    // Calling an empty std::function would throw, hence the test first.
    return s_Lookup ? s_Lookup() : nullptr;
}
