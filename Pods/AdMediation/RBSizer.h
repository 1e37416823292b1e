#pragma once
// Places ad views at one of nine anchor positions of their parent and sizes
// close buttons and images. An unknown anchor pair is 7 (centre, bottom); an
// unknown position logs and places at the origin. One shared instance; any
// thread.

#include "Platform/Host/UIGeometry.h"

#include <cstdint>
#include <functional>
#include <string_view>

class RBSizer
{
public:
    static RBSizer& shared();

    std::int64_t viewPositionForPointsXY(std::string_view horizontal, std::string_view vertical) const;
    CGPoint viewPointForPosition(std::int64_t position, CGSize parentSize, CGSize viewSize) const;
    // Sides cut toward zero to whole numbers.
    CGSize crossButtonSizeWithFactor(double factor, CGSize parentSize, CGSize imageSize, bool forLowerParentSize) const;
    bool isChangedWidthSizeFrom(CGSize from, CGSize to) const;
    // Calls onResult once with (x, y, width, height): the size fitted into
    // the target and centred in it.
    void centerPointForSize(CGSize size, CGSize target,
                            const std::function<void(double, double, double, double)>& onResult) const;
    // Fits one side at most: the width when it is too wide, else the height.
    CGSize p_toCropBigSideOf(CGSize size, CGSize target) const;

private:
    RBSizer() = default;
};
