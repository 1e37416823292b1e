#pragma once
// The base of every drawable toolkit element: a colour, a pivot, a size in
// whole pixels, a depth and an optional aspect lock on top of the anchored
// rectangle. A plain widget fills nothing; it serves as an invisible
// rectangle for layout, anchoring and hit areas. Main thread only.

#include "App/UIToolkit/Widgets/UIAnchoredRect.h"
#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "App/UIToolkit/Widgets/UIWidgetGeometry.h"
#include "Scripts/EngineApi/Math/Bounds.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Matrix4x4.h"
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

    // Whether a world point counts as a hit on the widget; the event camera
    // asks it after its own hit test.
    class HitCheck final : public Scripting::Delegate<bool(Vector3)>
    {
        ORVAN_SCRIPTING_CLASS(HitCheck)
    };

    // Called when the widget moved in its panel.
    class OnDimensionsChanged final : public Scripting::Delegate<void()>
    {
        ORVAN_SCRIPTING_CLASS(OnDimensionsChanged)
    };

    template <class T>
    using List = Scripting::Ref<FastList<T>>;

    // Called by the drawing subclasses right after they filled; the index
    // is where the vertices they expose begin in the lists.
    class OnPostFillCallback final
        : public Scripting::Delegate<void(Scripting::Ref<UIWidget>, std::int32_t, List<Vector3>, List<Vector2>,
                                          List<OrvanEngine::Color32>)>
    {
        ORVAN_SCRIPTING_CLASS(OnPostFillCallback)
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
    // Sizes are in pixels now; kept for old callers.
    static constexpr char kRelativeSizeDeprecation[] =
        "There is no relative scale anymore. Widgets now have width and height instead";
    Vector2 get_relativeSize() { return Vector2(1.0f, 1.0f); }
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
    // Re-registers with the panel so it re-inserts the widget in order.
    void set_depth(std::int32_t value);
    // Depth plus the panel's depth in thousands; creates the panel link.
    std::int32_t get_raycastDepth();

    // Drawing resources; a plain widget has none.
    virtual Scripting::Ref<OrvanEngine::Material> get_material() { return nullptr; }
    virtual void set_material(Scripting::Ref<OrvanEngine::Material> value);
    virtual Scripting::Ref<OrvanEngine::Texture> get_mainTexture();
    virtual void set_mainTexture(Scripting::Ref<OrvanEngine::Texture> value);
    virtual Scripting::Ref<OrvanEngine::Shader> get_shader();
    virtual void set_shader(Scripting::Ref<OrvanEngine::Shader> value);

    // While one is open, the texture and shader getters above answer for the
    // material they were last asked about without asking the engine again: a
    // panel writing its draw calls asks every widget, and runs of widgets
    // share one material. Whoever opens it calls Forget before running
    // anything that may change or destroy a material. Main thread only.
    class MaterialLookupScope
    {
    public:
        MaterialLookupScope();
        ~MaterialLookupScope();
        MaterialLookupScope(const MaterialLookupScope&) = delete;
        MaterialLookupScope& operator=(const MaterialLookupScope&) = delete;
        static void Forget();
    };
    // Writes the widget's quads in its own space.
    virtual void OnFill(List<Vector3> verts, List<Vector2> uvs, List<OrvanEngine::Color32> cols);
    Scripting::Ref<UIDrawCall::OnRenderCallback> get_onRender() { return mOnRender; }
    void set_onRender(Scripting::Ref<UIDrawCall::OnRenderCallback> value);

    // Panel membership.
    Scripting::Ref<UIPanel> CreatePanel();
    void RemoveFromPanel();
    void CheckLayer();
    void ParentHasChanged() override;

    // Change recording, visibility and alpha.
    void SetDirty();
    void Invalidate(bool includeChildren) override;
    bool UpdateVisibility(bool visibleByAlpha, bool visibleByPanel);
    bool get_isVisible();
    // Inline: panels ask every widget on each rebuild.
    bool get_hasVertices() { return geometry != nullptr && geometry->get_hasVertices(); }
    float CalculateCumulativeAlpha(std::int32_t frame);
    void UpdateFinalAlpha(std::int32_t frame);
    float CalculateFinalAlpha(std::int32_t frame) override;

    // The two steps the panel runs every frame.
    bool UpdateTransform(std::int32_t frame);
    bool UpdateGeometry(std::int32_t frame);
    void WriteToBuffers(List<Vector3> v, List<Vector2> u, List<OrvanEngine::Color32> c, List<Vector3> n,
                        List<OrvanEngine::Vector4> t);

    // Lower depth first, then by material.
    static std::int32_t PanelCompareFunc(Scripting::Ref<UIWidget> a, Scripting::Ref<UIWidget> b);
    // Panels' order first.
    static std::int32_t FullCompareFunc(Scripting::Ref<UIWidget> a, Scripting::Ref<UIWidget> b);

    // Engine messages and hooks.
    void Awake();
    void OnInit() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDisable() override;
    void OnDestroy();
    void OnApplicationPause(bool paused);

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
    // The rectangle in local space, or in relativeParent's.
    OrvanEngine::Bounds CalculateBounds();
    OrvanEngine::Bounds CalculateBounds(Scripting::Ref<OrvanEngine::Transform> relativeParent);

    // Hit area: a box, 3D or 2D, on the widget's object.
    bool get_hasBoxCollider();
    // Fits the box to the widget while the widget is active.
    void ResizeCollider();

    bool get_isAnchoredHorizontally() override;
    bool get_isAnchoredVertically() override;
    void OnAnchor() override;
    // A rectangle in the parent's local space.
    void SetRect(float x, float y, float width, float height) override;
    virtual void MarkAsChanged();
    virtual void MakePixelPerfect();
    // Old scenes sized widgets through their scale.
    virtual void UpgradeFromLegacyScale();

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
    Scripting::Ref<HitCheck> hitCheck;

    Scripting::Ref<OnDimensionsChanged> onChange;
    Scripting::Ref<OnPostFillCallback> onPostFill;
    Scripting::Ref<UIDrawCall::OnRenderCallback> mOnRender;

    // Run time.
    // In the order the fields are registered: scripts see the object's layout through them.
    Scripting::Ref<UIPanel> panel;
    Scripting::Ref<UIWidgetGeometry> geometry;
    OrvanEngine::Matrix4x4 localToPanel;
    Scripting::Ref<UIDrawCall> drawCall;
    Vector3 mOldV0;
    Vector3 mOldV1;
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

private:
    OrvanEngine::Matrix4x4 PanelMatrix();
};
