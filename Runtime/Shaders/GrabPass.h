#pragma once
// Grab passes: copying the current render target into a texture that later
// passes read. The default grab texture ("_GrabTexture") is copied at every
// grab pass; a named one once per camera. Render loops that collect draws
// first prepare one grab record per texture (PrepareGrabPass) and copy at
// draw time (ApplyDeferredGrab); immediate drawing copies at once.
//
// Cameras and render textures are reached through GrabPassHost, which the
// camera and render-texture code installs; without a host nothing is
// grabbed and preparation fails.
//
// Thread contract: main thread.

#include "Runtime/Core/Containers/LabelledContainers.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class ShaderPropertySheet;
class Texture;
struct ShaderPassContext;
namespace Quillmark
{
class Pass;
}

class GrabPassHost
{
public:
    virtual ~GrabPassHost() = default;
    // Whether the render manager has a current camera.
    virtual bool HasCurrentCamera() const = 0;
    // The active render texture's (0, 0, width, height), else the current
    // camera's pixel rectangle rounded to pixels.
    virtual RectInt GetGrabRectangle() const = 0;
    // The current camera's render rectangle, rounded.
    virtual RectInt GetRenderRectangle() const = 0;
    virtual bool IsCameraHDR() const = 0;
    // A temporary render texture (no depth, anti-aliasing 1) named
    // "GrabPass Temp", created, texel size flipped, bilinear, and when grab
    // is given filled from that rectangle of the current target; null when
    // none could be made.
    virtual Texture* AcquireGrabTexture(int width, int height, int format, const RectInt* grab) = 0;
    virtual void ReleaseGrabTexture(Texture* texture) = 0;
    // The colour surface (the resolve surface when anti-aliased), or null.
    virtual RenderSurfaceBase* GetColorSurface(Texture* texture) const = 0;
    virtual TextureID GetTextureID(const Texture* texture) const = 0;
    virtual int GetWidth(const Texture* texture) const = 0;
    virtual int GetHeight(const Texture* texture) const = 0;
};

void SetGrabPassHost(GrabPassHost* host);

struct GrabRecord
{
    ShaderPropertySheet* sheet = nullptr;
    RenderSurfaceBase* surface = nullptr;
    RectInt rect;
    // Bit 0 the default grab texture, bit 1 already grabbed.
    std::uint32_t flags = 0;
};

// One record per grabbed texture of a camera, owned by the render loop.
struct GrabRecordMap
{
    LabelledMap<std::int32_t, GrabRecord*> records;
};

constexpr std::uint32_t kGrabRecordDefault = 1u << 0;
constexpr std::uint32_t kGrabRecordGrabbed = 1u << 1;

// The grab texture of id; reused is set when a named texture was already
// made for this camera.
Texture* GetGrabTexture(std::int32_t id, bool isDefault, bool grabNow, bool& reused);
bool PrepareGrabPass(GrabRecordMap& records, const Quillmark::Pass& pass);
void ApplyImmediateGrab(std::int32_t grabName, ShaderPassContext& context);
void ApplyDeferredGrab(std::int32_t grabName, ShaderPassContext& context, GrabRecordMap& records);
// When a camera has finished rendering: every grab texture back to the pool.
void ReleaseGrabTextures();
// At graphics shutdown, when the pool goes away with the device.
void ForgetGrabTextures();
void DestroyGrabRecordMap(GrabRecordMap* records);
