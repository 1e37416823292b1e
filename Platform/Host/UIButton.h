#pragma once
// Stand-in for the device's button: its type, a title per control state,
// background colour and target-action pairs per control event. The host (or
// a test) presses it with sendActionsForControlEvents. Main thread.

#include "Platform/Host/UIView.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

enum UIControlEvents : unsigned long
{
    UIControlEventTouchUpInside = 64,
};

enum UIControlState : unsigned long
{
    UIControlStateNormal = 0,
};

class UIButton : public UIView
{
public:
    // buttonWithType: then setFrame:.
    UIButton(long buttonType, CGRect frame) : UIView(frame), m_ButtonType(buttonType) {}

    long buttonType() const { return m_ButtonType; }
    void setTitle(const std::string& title, unsigned long state) { m_Titles[state] = title; }
    // Empty when no title was set for the state.
    std::string titleForState(unsigned long state) const;
    // As an RGBA quadruple; clear is (0, 0, 0, 0).
    float backgroundColor[4] = {0, 0, 0, 0};

    // addTarget:action:forControlEvents: the target and its action as one
    // callable, which receives the sender.
    void addTarget(std::function<void(UIButton& sender)> action, unsigned long controlEvents);
    void sendActionsForControlEvents(unsigned long controlEvents);

private:
    long m_ButtonType;
    std::map<unsigned long, std::string> m_Titles;
    std::vector<std::pair<unsigned long, std::function<void(UIButton&)>>> m_Actions;
};
