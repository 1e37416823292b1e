#pragma once
// The toolkit's container: every widget belongs to the nearest panel above
// it, and the panel turns its widgets into draw calls, clips them to a
// rectangle, fades them with its alpha and orders its draw calls against
// those of other panels. Widgets are kept in drawing order as they join, so
// nothing is sorted per frame; a changed widget dirties only its own draw
// call, and the batches are rebuilt only when depth ranges or batch keys
// change. The first panel to reach its late update in a frame updates all
// panels and hands out render queues. Main thread only.

#include "App/UIToolkit/Widgets/UIAnchoredRect.h"
#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Matrix4x4.h"
#include "Scripts/EngineApi/Math/Vectors.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <cstdint>

class UIWidget;

class UIPanel : public UIAnchoredRect
{
    ORVAN_SCRIPTING_CLASS(UIPanel)
public:
    using Vector2 = OrvanEngine::Vector2;
    using Vector4 = OrvanEngine::Vector4;

    enum class RenderQueue : std::int32_t
    {
        Automatic = 0,
        StartAt = 1,
        Explicit = 2,
    };

    class OnClippingMoved final : public Scripting::Delegate<void(Scripting::Ref<UIPanel>)>
    {
        ORVAN_SCRIPTING_CLASS(OnClippingMoved)
    };
    class OnGeometryUpdated final : public Scripting::Delegate<void()>
    {
        ORVAN_SCRIPTING_CLASS(OnGeometryUpdated)
    };

    // A widget bounds walk, as the constraining helpers receive it.
    struct Bounds
    {
        Vector3 center;
        Vector3 extents;
    };

    // The field initialisers.
    void Construct();

    // Every enabled panel, lowest depth first.
    static Scripting::Ref<FastList<Scripting::Ref<UIPanel>>> get_list();
    static std::int32_t get_nextUnusedDepth();
    // Depth, then instance id; 0 only for the same panel or a missing one.
    static std::int32_t CompareFunc(Scripting::Ref<UIPanel> a, Scripting::Ref<UIPanel> b);

    bool get_canBeAnchored() override;
    float get_alpha() override { return mAlpha; }
    void set_alpha(float value) override;
    std::int32_t get_depth() { return mDepth; }
    void set_depth(std::int32_t value);
    std::int32_t get_sortingOrder() { return mSortingOrder; }
    void set_sortingOrder(std::int32_t value);
    float get_width() { return GetViewSize().x; }
    float get_height() { return GetViewSize().y; }
    bool get_halfPixelOffset() { return mHalfPixelOffset; }
    bool get_usedForUI();
    Vector3 get_drawCallOffset();
    std::int32_t get_clipping() { return mClipping; }
    void set_clipping(std::int32_t value);
    Scripting::Ref<UIPanel> get_parentPanel() { return mParentPanel; }
    std::int32_t get_clipCount();
    // Clipping is TextureMask or SoftClip.
    bool get_hasClipping();
    bool get_hasCumulativeClipping() { return get_clipCount() != 0; }
    Vector2 get_clipOffset() { return mClipOffset; }
    void set_clipOffset(Vector2 value);
    Scripting::Ref<OrvanEngine::Texture2D> get_clipTexture() { return mClipTexture; }
    void set_clipTexture(Scripting::Ref<OrvanEngine::Texture2D> value);
    Vector4 get_baseClipRegion() { return mClipRange; }
    void set_baseClipRegion(Vector4 value);
    Vector4 get_finalClipRegion();
    Vector2 get_clipSoftness() { return mClipSoftness; }
    void set_clipSoftness(Vector2 value);
    Corners get_localCorners() override;
    Corners get_worldCorners() override;

    Corners GetSides(Scripting::Ref<OrvanEngine::Transform> relativeTo) override;
    float CalculateFinalAlpha(std::int32_t frame) override;
    void Invalidate(bool includeChildren) override;
    void OnAnchor() override;
    void SetRect(float x, float y, float width, float height) override;
    Vector2 GetViewSize();
    Vector2 GetWindowSize();

    // Visibility tests in world space.
    bool IsVisible(Vector3 a, Vector3 b, Vector3 c, Vector3 d);
    bool IsVisible(Vector3 worldPos);
    bool IsVisible(Scripting::Ref<UIWidget> w);
    // Whether this panel's clipping reaches the widget's panel.
    bool Affects(Scripting::Ref<UIWidget> w);
    void RebuildAllDrawCalls() { mRebuild = true; }
    void SetDirty();
    // Visibility of this panel and every panel below it is re-tested.
    void InvalidateClipping();
    virtual Vector3 CalculateConstrainOffset(Vector2 min, Vector2 max);
    bool ConstrainTargetToBounds(Scripting::Ref<OrvanEngine::Transform> target, Bounds& targetBounds, bool immediate);
    // Over the widgets under target, in this panel's space.
    bool ConstrainTargetToBounds(Scripting::Ref<OrvanEngine::Transform> target, bool immediate);
    static Scripting::Ref<UIPanel> Find(Scripting::Ref<OrvanEngine::Transform> trans);
    static Scripting::Ref<UIPanel> Find(Scripting::Ref<OrvanEngine::Transform> trans, bool createIfMissing);
    static Scripting::Ref<UIPanel> Find(Scripting::Ref<OrvanEngine::Transform> trans, bool createIfMissing,
                                        std::int32_t layer);
    // Set by the panel's own lookup when it is enabled or moved.
    void SetParentPanel(Scripting::Ref<UIPanel> parent) { mParentPanel = parent; }
    void FindParent();
    void UpdateTransformMatrix();

    // Batching.
    void AddWidget(Scripting::Ref<UIWidget> w);
    void RemoveWidget(Scripting::Ref<UIWidget> w);
    void SortWidgets();
    Scripting::Ref<UIDrawCall> FindDrawCall(Scripting::Ref<UIWidget> w);
    void FillAllDrawCalls();
    bool FillDrawCall(Scripting::Ref<UIDrawCall> dc);
    void UpdateDrawCalls();
    // All panels, once per frame; the first late update of a frame runs it.
    void UpdateAll();
    void Refresh();

    // Engine messages and hooks.
    void Awake();
    void OnEnable() override;
    void OnStart() override;
    void OnInit() override;
    void OnDisable() override;
    void ParentHasChanged() override;
    void LateUpdate() { UpdateAll(); }

    // Forgets the class-wide list and buffers; for a fresh start of the
    // runtime.
    static void ResetStatics();

    // Settings.
    Scripting::Ref<OnGeometryUpdated> onGeometryUpdated;
    bool generateNormals;
    bool widgetsAreStatic;
    bool cullWhileDragging;
    bool alwaysOnScreen;
    bool anchorOffset;
    bool softBorderPadding;
    RenderQueue renderQueue;
    std::int32_t startingRenderQueue;

    // Run time.
    Scripting::Ref<FastList<Scripting::Ref<UIWidget>>> widgets;
    Scripting::Ref<FastList<Scripting::Ref<UIDrawCall>>> drawCalls;
    OrvanEngine::Matrix4x4 worldToLocal;
    // Clip centre and half size, as the materials receive them.
    Vector4 drawCallClipRange;
    Scripting::Ref<OnClippingMoved> onClipMove;

    // Stored state.
    Scripting::Ref<OrvanEngine::Texture2D> mClipTexture;
    float mAlpha;
    std::int32_t mClipping;
    Vector4 mClipRange;
    Vector2 mClipSoftness;
    std::int32_t mDepth;
    std::int32_t mSortingOrder;
    Vector2 mClipOffset;

    // Run-time state.
    bool mRebuild;
    bool mResized;
    float mCullTime;
    float mUpdateTime;
    std::int32_t mMatrixFrame;
    std::int32_t mAlphaFrameID;
    std::int32_t mLayer;
    Vector2 mMin;
    Vector2 mMax;
    bool mHalfPixelOffset;
    bool mUpdateScroll;
    Scripting::Ref<UIPanel> mParentPanel;
    Scripting::Ref<UIDrawCall::OnRenderCallback> mOnRender;
    bool mForced;

    // Springs and scroll views build on panels, so the panel reaches them
    // through these, installed by those components; absent, constraining
    // moves at once and no scroll bars are refreshed.
    // Starts a spring carrying go to a local position with a strength,
    // worldSpace off and unscaled time on; refreshScrollView also has it
    // keep the enclosing scroll view's bars in step (left as it was when
    // false).
    inline static void (*sBeginSpring)(Scripting::Ref<OrvanEngine::GameObject> go, Vector3 localPosition,
                                       float strength, bool refreshScrollView) = nullptr;
    // Disables go's spring when it has one.
    inline static void (*sStopSpring)(Scripting::Ref<OrvanEngine::GameObject> go) = nullptr;
    // Refreshes the scroll bars of the scroll view on the panel's object
    // when there is one; recalculate after the clip region moved.
    inline static void (*sScrollBars)(Scripting::Ref<OrvanEngine::GameObject> panelObject, bool recalculate) = nullptr;

    inline static Scripting::Ref<FastList<Scripting::Ref<UIPanel>>> mList;
    inline static std::int32_t mUpdateFrame = -1;
    inline static Corners mCorners;

private:
    void UpdateSelf();
    void UpdateLayers();
    void UpdateWidgets();
    void CloseDrawCall(Scripting::Ref<UIDrawCall>& dc, std::int32_t& count);
    static Corners CornerBuffer();
};
