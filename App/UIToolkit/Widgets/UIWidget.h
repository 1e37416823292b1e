#pragma once
// The base of every drawable toolkit element: a colour, a pivot, a size in
// whole pixels, a depth and an optional aspect lock on top of the anchored
// rectangle. A plain widget fills nothing; it serves as an invisible
// rectangle for layout, anchoring and hit areas. Main thread only.

#include "App/UIToolkit/Widgets/UIAnchoredRect.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

class UIPanel;

class UIWidget : public UIAnchoredRect
{
    ORVAN_SCRIPTING_CLASS(UIWidget)
public:
    using Vector2 = OrvanEngine::Vector2;
    using Vector4 = OrvanEngine::Vector4;

    // x offsets left 0, centre 0.5, right 1; y offsets top 1, middle 0.5,
    // bottom 0.
    enum class Pivot : std::int32_t
    {
        TopLeft = 0,
        Top = 1,
        TopRight = 2,
        Left = 3,
        Center = 4,
        Right = 5,
        BottomLeft = 6,
        Bottom = 7,
        BottomRight = 8,
    };

    enum class AspectRatioSource : std::int32_t
    {
        Free = 0,
        BasedOnWidth = 1,
        BasedOnHeight = 2,
    };

    // The field initialisers.
    void Construct();

    // Colour and alpha.
    OrvanEngine::Color get_color() { return mColor; }
    void set_color(OrvanEngine::Color value);
    float get_alpha() override { return mColor.a; }
    void set_alpha(float value) override;

    // Size.
    std::int32_t get_width() { return mWidth; }
    void set_width(std::int32_t value);
    std::int32_t get_height() { return mHeight; }
    void set_height(std::int32_t value);
    void SetDimensions(std::int32_t w, std::int32_t h);
    virtual Vector2 get_localSize();
    virtual std::int32_t get_minWidth() { return 2; }
    virtual std::int32_t get_minHeight() { return 2; }

    // Pivot and depth.
    Pivot get_pivot() { return mPivot; }
    // Keeps the rectangle where it is on screen.
    void set_pivot(Pivot value);
    Pivot get_rawPivot() { return mPivot; }
    void set_rawPivot(Pivot value);
    Vector2 get_pivotOffset();
    std::int32_t get_depth() { return mDepth; }

    // Shape; localCorners and worldCorners share one buffer.
    Corners get_localCorners() override;
    Corners get_worldCorners() override;
    Vector3 get_localCenter();
    Vector3 get_worldCenter();
    // Left, bottom, right, top.
    virtual Vector4 get_drawingDimensions();
    Vector4 get_drawRegion() { return mDrawRegion; }
    void set_drawRegion(Vector4 value);
    Corners GetSides(Scripting::Ref<OrvanEngine::Transform> relativeTo) override;

    bool get_isAnchoredHorizontally() override;
    bool get_isAnchoredVertically() override;
    void OnAnchor() override;
    // A rectangle in the parent's local space.
    void SetRect(float x, float y, float width, float height) override;
    virtual void MarkAsChanged();
    virtual void MakePixelPerfect();

    // Settings.
    OrvanEngine::Color mColor;
    Pivot mPivot;
    std::int32_t mWidth;
    std::int32_t mHeight;
    std::int32_t mDepth;
    bool autoResizeBoxCollider;
    bool hideIfOffScreen;
    AspectRatioSource keepAspectRatio;
    float aspectRatio;

    // Run time.
    Scripting::Ref<UIPanel> panel;
    bool fillGeometry;
    bool playMode;
    Vector4 mDrawRegion;
    bool isVisibleByAlpha;
    bool isVisibleByPanel;
    bool isInFront;
    float lastAlpha;
    bool moved;
    Corners mCorners;
    std::int32_t alphaFrameID;
    std::int32_t matrixFrame;
};
