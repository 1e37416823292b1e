/*
 * Supplies the grab pass code with source rectangles and temporary render textures through one
 * static host object. The rectangle queries read the active render texture or the current camera,
 * acquiring takes a pool buffer and can fill it at once, and releasing gives it back to that pool.
 * The host holds no state of its own, so its answers follow whatever is active at the time of the
 * call.
 */
#include "Runtime/Textures/RenderTextureGrab.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
constexpr int kBilinearFilter = 1;

// The cast is unchecked: it relies on the grab code passing back only textures that came from
// AcquireGrabTexture.
RenderTexture* AsRenderTexture(const Texture* texture)
{
    return static_cast<RenderTexture*>(const_cast<Texture*>(texture));
}

class RenderTextureGrabHost final : public GrabPassHost
{
public:
    bool HasCurrentCamera() const override { return GetRenderManager().GetCurrentRenderCamera() != nullptr; }

    RectInt GetGrabRectangle() const override
    {
        // An active render texture wins over the camera and counts with its full size, so the
        // camera's pixel rectangle matters only when rendering to the back buffer.
        if (const RenderTexture* active = RenderTexture::GetActive())
            return RectInt{0, 0, active->GetDataWidth(), active->GetDataHeight()};
        const RenderCamera* camera = GetRenderManager().GetCurrentRenderCamera();
        return camera != nullptr ? RoundRectToPixels(camera->GetPixelRect()) : RectInt{};
    }

    RectInt GetRenderRectangle() const override
    {
        const RenderCamera* camera = GetRenderManager().GetCurrentRenderCamera();
        return camera != nullptr ? RoundRectToPixels(camera->GetRenderRectangle()) : RectInt{};
    }

    bool IsCameraHDR() const override
    {
        const RenderCamera* camera = GetRenderManager().GetCurrentRenderCamera();
        return camera != nullptr && camera->IsHDR();
    }

    Texture* AcquireGrabTexture(int width, int height, int format, const RectInt* grab) override
    {
        RenderBufferManager* pool = GetRenderBufferManager();
        if (pool == nullptr)
            return nullptr;
        RenderTexture* texture = pool->GetTempBuffer(width, height, 0, format, 0, 0, 0, 1);
        if (texture == nullptr)
            return nullptr;
        texture->SetName("GrabPass Temp");
        texture->Create();
        texture->SetTexelSizeFlip(true);
        // With a null grab nothing is copied here, and the caller gets the buffer with whatever it
        // holds.
        if (grab != nullptr)
            texture->ResolveOrGrab(grab->x, grab->y, grab->width, grab->height);
        texture->SetFilterMode(kBilinearFilter);
        return texture;
    }

    void ReleaseGrabTexture(Texture* texture) override
    {
        // Once the pool is gone there is nothing to return the texture to, so the call does
        // nothing.
        if (RenderBufferManager* pool = GetRenderBufferManager())
            pool->ReleaseTempBuffer(AsRenderTexture(texture));
    }

    RenderSurfaceBase* GetColorSurface(Texture* texture) const override
    {
        return AsRenderTexture(texture)->GetReadableColorSurface();
    }
    TextureID GetTextureID(const Texture* texture) const override { return texture->GetTextureID(); }
    int GetWidth(const Texture* texture) const override { return texture->GetDataWidth(); }
    int GetHeight(const Texture* texture) const override { return texture->GetDataHeight(); }
};

RenderTextureGrabHost s_Host;
} // namespace

void InstallRenderTextureGrabHost()
{
    SetGrabPassHost(&s_Host);
}

void UninstallRenderTextureGrabHost()
{
    ForgetGrabTextures();
    SetGrabPassHost(nullptr);
}
