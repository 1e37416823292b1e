#pragma once
// The layer a Metal view shows and its drawables. nextDrawable hands out a
// texture of the layer's pixel format (BGRA8, or its sRGB twin) at the
// layer's drawable size; presenting a drawable on a command buffer shows it
// once that buffer completes. There is no screen here: a shown drawable of
// the screen's layer is read as top-down RGBA8 rows into the shell's frame
// sink (PresentImageToScreen), on the device's completion thread; other
// layers' drawables are shown nowhere.
//
// Tests may ask for nil drawables (the platform answers nil when it runs
// out or times out) and for drawables without a texture.
//
// Thread contract: the layer is used on the main thread; a drawable's
// present runs on the completion thread and touches only the drawable, its
// texture and the sink delivery (which is serialised).

#include "Platform/Metal/MetalDevice.h"

#include <cstdint>

class CAMetalLayer;

class CAMetalDrawable : public MTLObject
{
public:
    // Null for a drawable made without one (tests).
    MTLTexture* texture() const { return m_Texture.get(); }
    CAMetalLayer* layer() const { return m_Layer.get(); }
    // What presentDrawable: runs when its command buffer completes: the
    // screen's layer hands the texture's picture to the frame sink. Once.
    void present();
    bool presented() const { return m_Presented.load(); }

protected:
    ~CAMetalDrawable() override;

private:
    friend class CAMetalLayer;
    CAMetalDrawable(CAMetalLayer& layer, MTLTexture* texture, int slot);
    void GiveBackTexture();

    MTLRef<CAMetalLayer> m_Layer;
    int m_Slot;
    MTLRef<MTLTexture> m_Texture;
    std::atomic<bool> m_Presented{false};
};

class CAMetalLayer : public MTLObject
{
public:
    CAMetalLayer() = default;

    void setDevice(MTLDevice* device) { m_Device = device; }
    MTLDevice* device() const { return m_Device.get(); }
    // BGRA8Unorm or BGRA8Unorm_sRGB; anything else is refused (and logged).
    void setPixelFormat(MTLPixelFormat format);
    MTLPixelFormat pixelFormat() const { return m_PixelFormat; }
    void setFramebufferOnly(bool only) { m_FramebufferOnly = only; }
    bool framebufferOnly() const { return m_FramebufferOnly; }
    void setPresentsWithTransaction(bool value) { m_PresentsWithTransaction = value; }
    bool presentsWithTransaction() const { return m_PresentsWithTransaction; }
    void setDrawsAsynchronously(bool value) { m_DrawsAsynchronously = value; }
    bool drawsAsynchronously() const { return m_DrawsAsynchronously; }
    // Red, green, blue, alpha in the device RGB space.
    void setBackgroundColor(float red, float green, float blue, float alpha);
    const float* backgroundColor() const { return m_Background; }
    // In pixels; 0 x 0 until set.
    void setDrawableSize(std::uint32_t width, std::uint32_t height);
    std::uint32_t drawableWidth() const { return m_Width; }
    std::uint32_t drawableHeight() const { return m_Height; }

    // Autoreleased; nil without a device, without a size, or on a test's
    // request. Textures come from a pool of three, in turn; a texture is
    // handed out again once its drawable was shown or dropped unshown.
    CAMetalDrawable* nextDrawable();

    // Not a platform call: the layer shows on the screen (the main view's),
    // so its presented drawables reach the frame sink.
    void setShowsOnScreen(bool shows) { m_ShowsOnScreen = shows; }
    bool showsOnScreen() const { return m_ShowsOnScreen; }

    // Test knobs: the next count calls answer nil; drawables from now on
    // carry no texture (false restores them).
    void FailNextDrawables(int count) { m_NilDrawables = count; }
    void SetDrawablesWithoutTexture(bool without) { m_WithoutTexture = without; }
    // Drawables handed out and shown so far.
    int DrawablesMade() const { return m_DrawablesMade; }
    int DrawablesPresented() const { return m_Presented.load(); }

private:
    friend class CAMetalDrawable;
    // The slot of a free texture of the layer's size and format; -1 when
    // all three are out.
    int TakeSlot();

    MTLRef<MTLDevice> m_Device;
    MTLPixelFormat m_PixelFormat = MTLPixelFormat::BGRA8Unorm;
    bool m_FramebufferOnly = true;
    bool m_PresentsWithTransaction = false;
    bool m_DrawsAsynchronously = false;
    float m_Background[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
    bool m_ShowsOnScreen = false;
    int m_NilDrawables = 0;
    bool m_WithoutTexture = false;
    int m_DrawablesMade = 0;
    std::atomic<int> m_Presented{0};
    MTLRef<MTLTexture> m_Pool[3];
    std::atomic<bool> m_SlotBusy[3] = {false, false, false};
    int m_NextSlot = 0;
};

// Blocks until every drawable presented on the system default device so
// far has been shown (a frame's picture is then in the sink).
void WaitForPresentedDrawables();
