#include "Pods/AdMediation/RBSizer.h"

#include "Platform/Foundation/NSLog.h"

#include <cmath>

RBSizer& RBSizer::shared()
{
    static RBSizer sizer;
    return sizer;
}

std::int64_t RBSizer::viewPositionForPointsXY(std::string_view horizontal, std::string_view vertical) const
{
    int column = -1;
    if (horizontal == "left")
        column = 0;
    else if (horizontal == "center")
        column = 1;
    else if (horizontal == "right")
        column = 2;
    int row = -1;
    if (vertical == "top")
        row = 0;
    else if (vertical == "center")
        row = 1;
    else if (vertical == "bottom")
        row = 2;
    if (column < 0 || row < 0)
        return 7;
    return row * 3 + column;
}

CGPoint RBSizer::viewPointForPosition(std::int64_t position, CGSize parent, CGSize view) const
{
    if (position < 0 || position > 8)
    {
        NSLog("Invalid position point %li", long(position));
        return CGPoint{};
    }
    const double left = 0.0;
    const double middleX = parent.width * 0.5 - view.width * 0.5;
    const double right = parent.width - view.width;
    const double top = 0.0;
    const double middleY = parent.height * 0.5 - view.height * 0.5;
    const double bottom = parent.height - view.height;
    const double xs[3] = {left, middleX, right};
    const double ys[3] = {top, middleY, bottom};
    return CGPoint{xs[position % 3], ys[position / 3]};
}

CGSize RBSizer::crossButtonSizeWithFactor(double factor, CGSize parent, CGSize image, bool forLowerParentSize) const
{
    const double side = forLowerParentSize && parent.height > parent.width ? factor * parent.width
                                                                           : factor * parent.height;
    return CGSize{std::trunc(image.width / (image.height / side)), std::trunc(side)};
}

bool RBSizer::isChangedWidthSizeFrom(CGSize from, CGSize to) const
{
    return std::trunc(from.width) != std::trunc(to.width) || std::trunc(from.height) != std::trunc(to.height);
}

CGSize RBSizer::p_toCropBigSideOf(CGSize size, CGSize target) const
{
    if (size.width > target.width)
        return CGSize{target.width, size.height * (target.width / size.width)};
    if (size.height > target.height)
        return CGSize{size.width * (target.height / size.height), target.height};
    return size;
}

void RBSizer::centerPointForSize(CGSize size, CGSize target,
                                 const std::function<void(double, double, double, double)>& onResult) const
{
    CGSize fitted = size;
    if (size.width > target.width && size.height > target.height)
        fitted = p_toCropBigSideOf(CGSize{target.width, size.height * (target.width / size.width)}, target);
    else if (size.width > target.width || size.height > target.height)
        fitted = p_toCropBigSideOf(size, target);
    if (onResult)
        onResult((target.width - fitted.width) * 0.5, (target.height - fitted.height) * 0.5, fitted.width, fitted.height);
}
