/*
 * Turns a batch of rows into view callbacks in three passes: update every touch object, notify the
 * views phase by phase, then erase the finished touches. Because the updates come first, a view
 * called for one phase already sees the new values of all the other touches in the batch.
 */
#include "Platform/Host/TouchScript.h"

#include <utility>

void TouchScript::deliver(const std::vector<TouchRow>& rows)
{
    // Borrowed pointers: the rows belong to the caller and the touches to m_Live, so both must
    // stay in place until the last view has been called.
    std::vector<std::pair<const TouchRow*, const UITouch*>> changed;
    for (const TouchRow& row : rows)
    {
        // Indexing inserts a null entry for a new id, and the reference lets the new touch be
        // stored straight into the map.
        std::shared_ptr<UITouch>& touch = m_Live[row.id];
        if (touch == nullptr)
            touch = std::make_shared<UITouch>();
        touch->location = touch->preciseLocation = row.location;
        touch->previousLocation = touch->precisePreviousLocation = row.previousLocation;
        touch->phase = row.phase;
        touch->timestamp = row.timestamp;
        touch->tapCount = row.tapCount;
        touch->type = row.type;
        touch->force = row.force;
        touch->maximumPossibleForce = row.maximumPossibleForce;
        touch->majorRadius = row.majorRadius;
        touch->majorRadiusTolerance = row.majorRadiusTolerance;
        touch->view = row.view;
        changed.emplace_back(&row, touch.get());
    }

    // Includes live touches that have no row in this batch, and those ending in it, since they are
    // erased only afterwards.
    UIEvent event;
    for (const auto& [id, touch] : m_Live)
        event.allTouches.push_back(touch.get());

    for (int phase : {UITouchPhaseBegan, UITouchPhaseMoved, UITouchPhaseEnded, UITouchPhaseCancelled})
    {
        // One notification per view, its touches in row order.
        std::vector<UIView*> views;
        // A row without a view notifies nobody, yet its touch is still tracked and listed in the
        // event.
        for (const auto& [row, touch] : changed)
            if (row->phase == phase && row->view != nullptr)
            {
                bool seen = false;
                for (UIView* view : views)
                    seen = seen || view == row->view;
                if (!seen)
                    views.push_back(row->view);
            }
        for (UIView* view : views)
        {
            std::vector<const UITouch*> touches;
            for (const auto& [row, touch] : changed)
                if (row->phase == phase && row->view == view)
                    touches.push_back(touch);
            switch (phase)
            {
                case UITouchPhaseBegan:
                    view->touchesBegan(touches, event);
                    break;
                case UITouchPhaseMoved:
                    view->touchesMoved(touches, event);
                    break;
                case UITouchPhaseEnded:
                    view->touchesEnded(touches, event);
                    break;
                default:
                    view->touchesCancelled(touches, event);
                    break;
            }
        }
    }

    // Erasing comes last so that ended touches stay valid during the callbacks. A later row with
    // the same id then starts a new object.
    for (const TouchRow& row : rows)
        if (row.phase == UITouchPhaseEnded || row.phase == UITouchPhaseCancelled)
            m_Live.erase(row.id);
}

void TouchScript::forget(int id)
{
    m_Live.erase(id);
}

const UITouch* TouchScript::touch(int id) const
{
    const auto found = m_Live.find(id);
    return found != m_Live.end() ? found->second.get() : nullptr;
}
