#pragma once
// The abstract image widget: a subclass names the texture and hands over
// two uv rectangles (the whole image and the image inside its slicing
// borders); this class turns them and the drawn rectangle into quads for
// the sprite type: one quad, a nine-cell grid, tiles, a partial fill (bars
// and radial sweeps) or a nine-cell grid whose areas are hidden, stretched
// or tiled. Fills never fail: a missing texture, a tile under two pixels or
// an unknown type adds nothing; zero borders fall back to one quad.
//
// Main thread only: every fill shares the class-wide scratch arrays.

#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Scripts/EngineApi/Math/Rect.h"

#include <cstdint>

class UISpriteBase : public UIWidget
{
    ORVAN_SCRIPTING_CLASS(UISpriteBase)
public:
    enum class Type : std::int32_t
    {
        Simple = 0,
        Sliced = 1,
        Tiled = 2,
        Filled = 3,
        Advanced = 4,
    };

    enum class FillDirection : std::int32_t
    {
        Horizontal = 0,
        Vertical = 1,
        Radial90 = 2,
        Radial180 = 3,
        Radial360 = 4,
    };

    enum class Flip : std::int32_t
    {
        Nothing = 0,
        Horizontally = 1,
        Vertically = 2,
        Both = 3,
    };

    enum class AdvancedType : std::int32_t
    {
        Invisible = 0,
        Sliced = 1,
        Tiled = 2,
    };

    using Points = Scripting::ArrayRef<Vector2>;

    void Construct();

    virtual Type get_type() { return mType; }
    virtual void set_type(Type value);
    Flip get_flip() { return mFlip; }
    void set_flip(Flip value);
    FillDirection get_fillDirection() { return mFillDirection; }
    void set_fillDirection(FillDirection value);
    float get_fillAmount() { return mFillAmount; }
    // Clamped to 0..1.
    void set_fillAmount(float value);
    bool get_invert() { return mInvert; }
    void set_invert(bool value);

    // Slicing border (left, bottom, right, top) in image pixels; none here.
    virtual Vector4 get_border() { return Vector4(0.0f, 0.0f, 0.0f, 0.0f); }
    virtual void set_border(Vector4) {}
    bool get_hasBorder();
    virtual bool get_premultipliedAlpha() { return false; }
    virtual float get_pixelSize() { return 1.0f; }
    // Sliced and advanced sprites are at least as large as their borders,
    // rounded up to an even number so a centred widget stays on pixels.
    std::int32_t get_minWidth() override;
    std::int32_t get_minHeight() override;

    // The outer uv rectangle mirrored by flip: (xMin, yMin, xMax, yMax).
    Vector4 get_drawingUVs();
    // The colour with the final alpha, premultiplied when the material
    // wants it, and in linear space when the engine renders linear.
    OrvanEngine::Color32 get_drawingColor();

    // Remembers both rectangles, then builds the quads of the current type.
    void Fill(List<Vector3> verts, List<Vector2> uvs, List<OrvanEngine::Color32> cols, OrvanEngine::Rect outer,
              OrvanEngine::Rect inner);
    static void AddQuad(List<Vector3> verts, List<Vector2> uvs, List<OrvanEngine::Color32> cols, float x0, float x1,
                        float y0, float y1, float ua, float ub, float va, float vb, OrvanEngine::Color32 colour);

    // Reshapes one quad (points in order left-bottom, left-top, right-top,
    // right-bottom) to the part swept from corner; false when none of it
    // is drawn.
    static bool RadialCut(Points xy, Points uv, float fill, bool invert, std::int32_t corner);
    static void RadialCut(Points points, float cos, float sin, bool invert, std::int32_t corner);

    static void ResetStatics();

    // Stored.
    Type mType;
    FillDirection mFillDirection;
    float mFillAmount;
    bool mInvert;
    Flip mFlip;
    // Run time: the rectangles of the last fill.
    OrvanEngine::Rect mInnerUV;
    OrvanEngine::Rect mOuterUV;
    // Stored, public.
    AdvancedType centerType;
    AdvancedType leftType;
    AdvancedType rightType;
    AdvancedType bottomType;
    AdvancedType topType;

    // Scratch quads shared by every fill.
    inline static Points tempPos;
    inline static Points tempUVs;

protected:
    void SimpleFill(List<Vector3> verts, List<Vector2> uvs, List<OrvanEngine::Color32> cols);
    void SlicedFill(List<Vector3> verts, List<Vector2> uvs, List<OrvanEngine::Color32> cols);
    void TiledFill(List<Vector3> verts, List<Vector2> uvs, List<OrvanEngine::Color32> cols);
    void FilledFill(List<Vector3> verts, List<Vector2> uvs, List<OrvanEngine::Color32> cols);
    void AdvancedFill(List<Vector3> verts, List<Vector2> uvs, List<OrvanEngine::Color32> cols);
    // Moves the drawn rectangle's edges in by the image's paddings (left, bottom, right, top
    // in pixels of a frame of frameWidth x frameHeight), swapped by the flip; simple and
    // filled types scale them to the widget and give an odd frame's extra pixel to the
    // right and top.
    void InsetByPaddings(std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t pl, std::int32_t pb,
                         std::int32_t pr, std::int32_t pt, float& x0, float& y0, float& x1, float& y1);

private:
    static void Scratch();
    // The nine-cell columns and rows of the sliced and advanced types.
    void SliceGrid(Vector4 b, Vector4 v);
    std::int32_t MinFromBorder(float near, float far);
};
