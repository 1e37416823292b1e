#pragma once
// The panel's stored settings and state, and the reads its draw calls make:
// the clipping kind and softness, the chain of clipping panels above it, the
// clip range in draw-call form and the render-queue settings. The panel's
// widget list, batching and per-frame update build on these.

#include "App/UIToolkit/Widgets/UIAnchoredRect.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Vectors.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <cstdint>

class UIPanel : public UIAnchoredRect
{
    ORVAN_SCRIPTING_CLASS(UIPanel)
public:
    enum class RenderQueue : std::int32_t
    {
        Automatic = 0,
        StartAt = 1,
        Explicit = 2,
    };

    // The field initialisers.
    void Construct();

    std::int32_t get_clipCount();
    // Clipping is TextureMask or SoftClip.
    bool get_hasClipping();
    std::int32_t get_clipping() { return mClipping; }
    void set_clipping(std::int32_t value) { mClipping = value; }
    OrvanEngine::Vector2 get_clipSoftness() { return mClipSoftness; }
    void set_clipSoftness(OrvanEngine::Vector2 value) { mClipSoftness = value; }
    std::int32_t get_sortingOrder() { return mSortingOrder; }
    Scripting::Ref<UIPanel> get_parentPanel() { return mParentPanel; }
    // Set by the panel's own lookup when it is enabled or moved.
    void SetParentPanel(Scripting::Ref<UIPanel> parent) { mParentPanel = parent; }
    Scripting::Ref<OrvanEngine::Texture2D> get_clipTexture() { return mClipTexture; }

    // Settings.
    bool generateNormals;
    bool widgetsAreStatic;
    bool cullWhileDragging;
    bool alwaysOnScreen;
    bool anchorOffset;
    bool softBorderPadding;
    RenderQueue renderQueue;
    std::int32_t startingRenderQueue;
    // Run time: clip centre and half size, as the materials receive them.
    OrvanEngine::Vector4 drawCallClipRange;

    // Stored state.
    Scripting::Ref<OrvanEngine::Texture2D> mClipTexture;
    float mAlpha;
    std::int32_t mClipping;
    OrvanEngine::Vector4 mClipRange;
    OrvanEngine::Vector2 mClipSoftness;
    std::int32_t mDepth;
    std::int32_t mSortingOrder;
    OrvanEngine::Vector2 mClipOffset;

    Scripting::Ref<UIPanel> mParentPanel;
};
