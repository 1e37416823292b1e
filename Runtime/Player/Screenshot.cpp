/*
 * Takes a screenshot of the finished frame and stores it as a PNG. A request only records a path
 * and a size factor; a later call on the capture side reads the pixels, clears the request and
 * hands the image to a writer thread. A factor below 2 reads the screen once. A factor n of 2 or
 * more renders the view n x n times, each time shifted by a fraction of a pixel, and interleaves
 * the results into an image n times as wide and high. Camera and texture settings changed for this
 * are put back afterwards.
 */
#include "Runtime/Player/Screenshot.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"
#include "Runtime/Textures/GLTextureSettings.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageDecoder.h"
#include "Runtime/Textures/Texture.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
// A result beyond this is refused: n x n tiles of the screen grow without
// bound, and the image must still fit one allocation and the PNG encoder.
constexpr std::int64_t kMaxScreenshotBytes = std::int64_t(1) << 30;

// There is room for one pending request, and a null path means there is none.
struct ScreenshotRequest
{
    char* path = nullptr;  // malloc'ed; freed by the capture
    int sizeFactor = 0;
};
ScreenshotRequest s_Request;

// Carries everything the writer thread needs, so that thread never touches s_Request.
struct ScreenshotSaveJob
{
    std::string path;
    std::unique_ptr<Image> image;
};

// Holds an id, not a pointer: the camera is looked up again before each use, as rendering tiles
// may run code that destroys it.
struct SavedCameraState
{
    std::int32_t instanceID;
    Rectf viewport;
};

struct SavedTextureState
{
    std::int32_t instanceID;
    float mipBias;
};

// The one writer thread object, created on first use and reused for each screenshot.
Thread& ScreenshotWriter()
{
    static Thread writer;
    return writer;
}

void LogScreenshotError(const char* message)
{
    ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, 0);
}

// Takes ownership of the job at once, so the image and path are freed on every way out.
void* ScreenshotWriterMain(void* userData)
{
    std::unique_ptr<ScreenshotSaveJob> job(static_cast<ScreenshotSaveJob*>(userData));
    Image& image = *job->image;
    // The file has no alpha: the frame's alpha is whatever the blending left.
    image.ReformatImage(image.GetWidth(), image.GetHeight(), TextureFormat::RGB24, ImageBlitMode::Copy);
    if (!WriteImageToPNGFile(image, job->path.c_str()))
        LogScreenshotError("Failed to store screen shot");
    return nullptr;
}

// Gives null when the object is gone or is not a T, which callers treat as "skip it".
template <class T>
T* Resolve(std::int32_t instanceID)
{
    return dynamic_cast<T*>(DereferenceInstanceID(instanceID));
}

// Every tile renders the whole view moved by a fraction of a pixel.
void ShiftProjection(Camera& camera, float fx, float fy)
{
    // Starts from the unshifted matrix each time; otherwise the shifts of successive tiles would
    // add up.
    camera.ResetProjectionMatrix();
    const Rectf pixels = camera.GetPixelRect();
    Matrix4x4f projection = camera.GetProjectionMatrix();
    // Converts pixels to clip space, which is 2 units wide: on a 1000 pixel wide view, a shift of
    // -0.5 pixel becomes -0.001.
    const float dx = fx / (0.5f * pixels.width);
    const float dy = fy / (0.5f * pixels.height);
    if (camera.GetOrthographic())
    {
        // Without perspective the shift goes into the translation. In the other branch it goes
        // into the factors of view depth, which the perspective division turns into the same
        // constant shift; as w is the negated depth, the sign is reversed.
        projection[12] -= dx;
        projection[13] -= dy;
    }
    else
    {
        projection[8] += dx;
        projection[9] += dy;
    }
    camera.SetProjectionMatrix(projection);
}

void RenderTile(GfxDevice& device)
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    CallCanvasUpdateHooks();
    if (hooks.CanvasPrepareRender != nullptr)
        hooks.CanvasPrepareRender();
    if (hooks.CanvasPrepareRender2 != nullptr)
        hooks.CanvasPrepareRender2();
    GetRenderManager().RenderCameras(0);
    // The IMGUI overlay is drawn with sRGB writing off. The former state returns before the canvas
    // overlays, which need the same state as the cameras had.
    const bool sRGB = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    if (hooks.IMGUIRenderOverlay != nullptr)
        hooks.IMGUIRenderOverlay(0);
    device.SetSRGBWrite(sRGB);
    if (hooks.CanvasRenderOverlays != nullptr)
        hooks.CanvasRenderOverlays(0);
}

// Both images are checked before any state is changed, so the early return has nothing to restore.
std::unique_ptr<Image> CaptureTiled(GfxDevice& device, const RectInt& rect, int n)
{
    auto result = std::make_unique<Image>(rect.width * n, rect.height * n, TextureFormat::RGBA32);
    Image tile(rect.width, rect.height, TextureFormat::RGBA32);
    if (!result->IsValid() || !tile.IsValid())
        return nullptr;
    const bool sRGB = device.GetSRGBWrite();

    dynamic_array<SavedCameraState> cameras(kMemDynamicArray);
    for (std::int32_t id : GetRenderManager().GetOnscreenCameras())
        if (Camera* camera = Resolve<Camera>(id))
            cameras.push_back(SavedCameraState{id, camera->GetNormalizedViewportRect()});

    dynamic_array<Object*> found(kMemTempAlloc);
    FindObjectsOfClassID(Texture::kClassID, found, ObjectOrder::MapOrder);
    int minAniso = 0, maxAniso = 0;
    GetUserAnisoLimits(minAniso, maxAniso);
    // Lower and upper limit are both 16, which leaves no range between them; the old pair is put
    // back after the last tile.
    SetUserAnisoLimits(16, 16);
    // Sharper mips: the tiles together sample n times finer than the screen.
    const float bias = -1.0f - std::log2(float(n));
    dynamic_array<SavedTextureState> textures(kMemTempAlloc);
    for (Object* object : found)
    {
        Texture& texture = static_cast<Texture&>(*object);
        // The bias is saved for every texture, though only those with mip maps and dimension 2 are
        // changed. For n = 4 the added bias is -1 - 2 = -3.
        textures.push_back(SavedTextureState{texture.GetInstanceID(), texture.GetSettings().m_MipBias});
        if (texture.HasMipMap() && texture.GetDimension() == 2)
            texture.SetMipBiasNoApply(texture.GetSettings().m_MipBias + bias);
        // Applied to the unbiased textures as well, since the anisotropy limits changed for them
        // too.
        texture.ApplySettings();
    }

    const std::size_t pixel = 4;
    for (int ty = 0; ty < n; ++ty)
    {
        for (int tx = 0; tx < n; ++tx)
        {
            // The offsets start at half a pixel to the left and step by 1/n: for n = 4 they are
            // -0.5, -0.25, 0 and 0.25.
            const float fx = float(tx) / float(n) - 0.5f;
            const float fy = float(ty) / float(n) - 0.5f;
            for (const SavedCameraState& saved : cameras)
                if (Camera* camera = Resolve<Camera>(saved.instanceID))
                    ShiftProjection(*camera, fx, fy);
            RenderTile(device);
            device.CaptureScreenshot(rect.x, rect.y, rect.width, rect.height, tile.GetImageData());
            for (int j = 0; j < rect.height; ++j)
            {
                const std::uint8_t* source = tile.GetRowPtr(j);
                // Each tile fills every n-th row and column. With n = 2, tile tx = 1, ty = 0 puts
                // its pixel k = 5, j = 3 at column 11, row 6.
                std::uint8_t* row = result->GetRowPtr(j * n + ty);
                for (int k = 0; k < rect.width; ++k)
                    std::memcpy(row + (std::size_t(k) * n + tx) * pixel, source + std::size_t(k) * pixel, pixel);
            }
        }
    }

    // The limits go back before the textures are applied again, so that ApplySettings works with
    // the old limits.
    SetUserAnisoLimits(minAniso, maxAniso);
    for (const SavedTextureState& saved : textures)
        if (Texture* texture = Resolve<Texture>(saved.instanceID))
        {
            texture->SetMipBiasNoApply(saved.mipBias);
            texture->ApplySettings();
        }
    for (const SavedCameraState& saved : cameras)
        if (Camera* camera = Resolve<Camera>(saved.instanceID))
        {
            camera->SetNormalizedViewportRect(saved.viewport);
            camera->ResetProjectionMatrix();
        }
    device.SetSRGBWrite(sRGB);
    return result;
}

std::unique_ptr<Image> Capture(int n)
{
    GfxDevice* device = GetGfxDevice();
    const ScreenManager* screen = GetScreenManager();
    if (device == nullptr || screen == nullptr)
        return nullptr;
    const RectInt rect = RoundRectToPixels(Rectf(0.0f, 0.0f, float(screen->GetWidth()), float(screen->GetHeight())));
    if (rect.width <= 0 || rect.height <= 0)
        return nullptr;
    const std::int64_t factor = n < 2 ? 1 : n;
    // The product is taken in 64 bits, as it can exceed an int. At 1920 x 1080 a factor of 11
    // needs 1,003,622,400 bytes and passes; 12 needs 1,194,393,600 and is refused.
    if (std::int64_t(rect.width) * factor * std::int64_t(rect.height) * factor * 4 > kMaxScreenshotBytes)
        return nullptr;
    if (n >= 2)
        return CaptureTiled(*device, rect, n);
    auto image = std::make_unique<Image>(rect.width, rect.height, TextureFormat::RGBA32);
    if (!image->IsValid() || !device->CaptureScreenshot(rect.x, rect.y, rect.width, rect.height, image->GetImageData()))
        return nullptr;
    return image;
}
} // namespace

// Keeps its own copy of the path. A second request before the capture replaces the first.
bool RequestScreenshot(const char* path, int sizeFactor)
{
    if (path == nullptr || *path == '\0')
        return false;
    std::free(s_Request.path);
    // If the copy fails the path is null, so no request is pending and the caller gets false.
    s_Request.path = strdup(path);
    s_Request.sizeFactor = sizeFactor;
    return s_Request.path != nullptr;
}

bool IsScreenshotRequested()
{
    return s_Request.path != nullptr;
}

void CaptureRequestedScreenshot()
{
    if (s_Request.path == nullptr)
        return;
    std::unique_ptr<Image> image = Capture(s_Request.sizeFactor);
    if (image != nullptr)
    {
        auto job = std::make_unique<ScreenshotSaveJob>();
        job->path = s_Request.path;
        job->image = std::move(image);
        Thread& writer = ScreenshotWriter();
        // The thread object can run one job at a time, so a previous save must end first. The
        // writer never checks for a quit signal, so its file is still written in full.
        writer.WaitForExit(ThreadQuitMode::SignalQuit);
        // Once the thread has started it owns the job, and release keeps this side from freeing it
        // too. If the start fails, the job is freed here.
        if (writer.Run(&ScreenshotWriterMain, job.get(), 0, -1))
            job.release();
        else
            LogScreenshotError("Failed to store screen shot");
    }
    else
    {
        LogScreenshotError("Failed to capture screen shot");
    }
    // Cleared after a failure as well, so a capture that cannot work is not tried again on the
    // next call.
    std::free(s_Request.path);
    s_Request.path = nullptr;
}

// Blocks until a save in progress has ended, so that its file is complete on return.
void WaitForScreenshotWriter()
{
    ScreenshotWriter().WaitForExit(ThreadQuitMode::SignalQuit);
}
