#pragma once
// The host's fingers: scripted rows of touch readings, delivered to the views
// as the device's touch notifications. A touch id names one touch object for
// its whole life; each delivery updates the objects in place, sends one
// notification per phase (began, moved, ended, cancelled, in that order, to
// each row's view) with the event's full touch set, and lets go of the
// touches that ended or were cancelled. Main thread.

#include "Platform/Host/UIView.h"

#include <map>
#include <memory>
#include <vector>

struct TouchRow
{
    int id = 0;
    int phase = UITouchPhaseBegan;
    CGPoint location;
    CGPoint previousLocation;
    double timestamp = 0.0;
    int tapCount = 1;
    int type = UITouchTypeDirect;
    double force = 0.0;
    double maximumPossibleForce = 0.0;
    double majorRadius = 0.0;
    double majorRadiusTolerance = 0.0;
    UIView* view = nullptr;
};

class TouchScript
{
public:
    void deliver(const std::vector<TouchRow>& rows);
    // The touch stops being reported without an end (a lost touch).
    void forget(int id);
    // Null when the id is not live.
    const UITouch* touch(int id) const;
    std::size_t liveCount() const { return m_Live.size(); }

private:
    std::map<int, std::shared_ptr<UITouch>> m_Live;
};
