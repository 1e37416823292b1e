/*
 * Stores titles by state and runs the actions whose event mask shares a bit with the events sent,
 * in the order they were added.
 */
#include "Platform/Host/UIButton.h"

std::string UIButton::titleForState(unsigned long state) const
{
    const auto found = m_Titles.find(state);
    return found != m_Titles.end() ? found->second : std::string();
}

void UIButton::addTarget(std::function<void(UIButton& sender)> action, unsigned long controlEvents)
{
    m_Actions.emplace_back(controlEvents, std::move(action));
}

void UIButton::sendActionsForControlEvents(unsigned long controlEvents)
{
    // Copied: an action may release the button's owner.
    const auto actions = m_Actions;
    // Holds the button itself through the remaining actions; it is empty when no shared_ptr owns
    // the button.
    std::shared_ptr<UIView> keepAlive = weak_from_this().lock();
    for (const auto& [events, action] : actions)
        if ((events & controlEvents) != 0 && action)
            action(*this);
}
