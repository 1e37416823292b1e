#pragma once
// The rendering views. OrvanRenderingView is a view whose backing layer
// follows the rendering API chosen at launch; external displays use it as
// it is. OrvanView, the main view the engine draws into, reports its size
// and content orientation to the screen manager, decides when the main
// display's surface must be re-created and re-creates it. Main thread.

#include "Platform/GLES/CAEAGLLayer.h"
#include "Platform/Host/UIView.h"
#include "Platform/Metal/MetalObject.h"

#include <cstdint>
#include <memory>

class CAMetalLayer;

class OrvanRenderingView : public UIView
{
public:
    using UIView::UIView;

    // Called once at launch, before any view exists: the layer class the
    // API needs ("CAEAGLLayer" for OpenGL ES, "CAMetalLayer" for Metal).
    static void InitializeForAPI(int api);
    // Null until InitializeForAPI ran.
    static const char* layerClass();

    // The OpenGL ES layer backing the view, made on first use; its drawable
    // is the view's bounds at its content scale.
    CAEAGLLayer& glLayer();
    // The Metal layer backing the view, made on first use.
    CAMetalLayer& metalLayer();

private:
    std::unique_ptr<CAEAGLLayer> m_GLLayer;
    MTLRef<CAMetalLayer> m_MetalLayer;
};

// A subview that follows the main view's layout.
class OrvanViewLayoutListener
{
public:
    virtual ~OrvanViewLayoutListener() = default;
    virtual void onOrvanUpdateViewLayout() = 0;
};

class OrvanView : public OrvanRenderingView
{
public:
    // initWithFrame: and initWithFrame:scaleFactor:
    explicit OrvanView(CGRect frame, double scaleFactor = 1.0);
    // The main screen's bounds at its ScreenScale.
    static std::shared_ptr<OrvanView> initFromMainScreen();

    void onUpdateSurfaceSize(CGSize size);
    void layoutSubviews() override;
    // Values above 4 count as portrait.
    void willRotateToOrientation(long toOrientation, long fromOrientation);
    void didRotate();
    void recreateGLESSurfaceIfNeeded();
    void recreateGLESSurface();

    // Handed to the touch input with the event's full set.
    void touchesBegan(const std::vector<const UITouch*>& touches, const UIEvent& event) override;
    void touchesMoved(const std::vector<const UITouch*>& touches, const UIEvent& event) override;
    void touchesEnded(const std::vector<const UITouch*>& touches, const UIEvent& event) override;
    void touchesCancelled(const std::vector<const UITouch*>& touches, const UIEvent& event) override;

    int contentOrientation() const { return _curOrientation; }
    bool needsRecreation() const { return _recreateView; }

private:
    void initImpl(double scaleFactor);

    CGSize _surfaceSize;
    std::int32_t _curOrientation = 0;
    bool _recreateView = false;
};
