// Pixel access of 2D textures and cube map faces.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImagePixels.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <string>

namespace
{
// Checks and carries out pixel reads and writes on one image of the texture's shared pixel record,
// and copies pixels back from the device into it. The entry points test for pixel data, image
// index and mip level before handing raw pointers or an ImageReference to the image helpers.
// Writes go through GetWriteImageReference, or through UnshareTextureData followed by direct
// addressing; reads use the record as it stands. Failures are mostly logged against the texture
// and end the call without raising, while CheckReadableForScripts raises a managed exception
// instead.
constexpr const char* kNotReadableMessage =
    "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
    "readable in the Texture Import Settings.";
constexpr const char* kUnsupportedFormatMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

// Ties the entry to the object by its instance ID. The file and line recorded are those of this
// helper, not of the caller, so the message text has to tell the operations apart.
void LogPixelError(const std::string& message, const Object* object)
{
    ReportLogEntry(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, object->GetInstanceID());
}

// What GetPixelBilinear returns when it cannot sample.
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// The renderers whose read-back fills one-channel targets.
bool ReadsBackAlpha8(int renderer)
{
    return renderer == 8 || renderer == 11 || renderer == 16;
}
} // namespace

// Tests whether pixels are held, not the readable flag: a texture marked unreadable still passes
// while its record exists. The flag only picks the message when there is no record. Callers may
// dereference m_SharedPixelData only after this returns true.
bool Texture2D::CheckPixelAccess() const
{
    const SharedTextureData* record = m_SharedPixelData;
    if (record != nullptr && record->GetWidth() != 0 && record->GetHeight() != 0)
        return true;
    std::string message;
    if (record != nullptr)
        message = Format("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), record->GetWidth(),
                         record->GetHeight());
    else if (m_IsReadable)
        message = Format("Texture '%s' has no data", GetName());
    else
        message = Format(kNotReadableMessage, GetName());
    // Reported through the once-only variant, since per-pixel callers such as SetPixel come
    // through here on each call.
    ReportLogEntryOnce(message.c_str(), kLogModeError, GetInstanceID());
    return false;
}

// Looks only at the flag, so it complements CheckPixelAccess, which looks only at the data;
// passing one says nothing about the other.
void Texture2D::CheckReadableForScripts() const
{
    if (!m_IsReadable)
        RaiseOrvanException(kNotReadableMessage, GetName());
}

// Writes to mip level 0 alone; the smaller levels keep their old contents until they are rebuilt.
void Texture2D::SetPixel(int imageIndex, int x, int y, const ColorRGBAf& color)
{
    if (!CheckPixelAccess())
        return;
    const int imageCount = m_SharedPixelData->GetImageCount();
    if (imageIndex < 0 || imageIndex >= imageCount)
    {
        LogPixelError(Format("SetPixel called on an undefined image (valid values are 0 - %d", imageCount - 1), this);
        return;
    }
    ImageReference image;
    if (!GetWriteImageReference(&image, imageIndex, 0))
    {
        // A compressed format gets the message listing usable formats, because single pixels
        // cannot be addressed in block-compressed data.
        LogPixelError(IsCompressedTextureFormat(GetEffectiveFormat()) ? kUnsupportedFormatMessage
                                                                      : "Unable to retrieve image reference",
                      this);
        return;
    }
    SetImagePixelAt(image, x, y, m_TextureSettings.m_WrapMode != 0, color);
}

namespace
{
// The checks SetPixels and GetPixels share; the record exists afterwards.
bool CheckBlockAccess(const Texture2D& texture, const SharedTextureData* record, int mipLevel, int imageIndex,
                      const char* operation)
{
    if (!texture.CheckPixelAccess())
        return false;
    // The texture's mip count and the levels present in the record can differ, so the smaller one
    // bounds the access: with 10 levels declared and 7 held, levels 0 to 6 are accepted. The lower
    // bound of 1 keeps level 0 reachable even if a count is 0.
    const int mipCount = std::max(1, std::min(texture.GetMipmapCount(), record->GetLevelsHeld()));
    if (mipLevel < 0 || mipLevel >= mipCount)
    {
        LogPixelError("Invalid mip level", &texture);
        return false;
    }
    if (imageIndex < 0 || imageIndex >= record->GetImageCount())
    {
        LogPixelError(Format("%s called on an undefined image (valid values are 0 - %d", operation,
                             record->GetImageCount() - 1),
                      &texture);
        return false;
    }
    return true;
}
} // namespace

// An empty block returns before the checks, so it neither logs nor unshares the record.
void Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, std::int64_t colorCount,
                          const ColorRGBAf* colors, int mipLevel, int imageIndex)
{
    if (blockWidth == 0 || blockHeight == 0)
        return;
    if (!CheckBlockAccess(*this, m_SharedPixelData, mipLevel, imageIndex, "SetPixels"))
        return;
    // Must come before the level address is computed: unsharing may replace m_SharedPixelData, and
    // a pointer taken earlier would then point into the record others still hold.
    UnshareTextureData();
    std::uint8_t* level = m_SharedPixelData->GetImageData(imageIndex) + m_SharedPixelData->GetMipOffset(mipLevel);
    // Each side halves per level but stops at 1: level 7 of a 256x64 texture is 2x1, since 64 >> 7
    // gives 0.
    SetImagePixels(level, std::max(1, m_Width >> mipLevel), std::max(1, m_Height >> mipLevel), GetEffectiveFormat(),
                   x, y, blockWidth, blockHeight, colorCount, colors);
}

// Returns true for an empty block without touching colors or needing pixel data; false means a
// check failed or GetImagePixels refused.
bool Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight, int mipLevel, ColorRGBAf* colors,
                          int imageIndex) const
{
    if (blockWidth == 0 || blockHeight == 0)
        return true;
    if (!CheckBlockAccess(*this, m_SharedPixelData, mipLevel, imageIndex, "GetPixels"))
        return false;
    const std::int64_t offset = m_SharedPixelData->GetMipOffset(mipLevel);
    const std::uint8_t* level = m_SharedPixelData->GetImageData(imageIndex) + offset;
    // Bytes from the start of this level to the end of the image, passed on as the limit for the
    // read. Clamping at 0 matters because a negative difference cast to size_t would become a huge
    // limit.
    const std::int64_t available = m_SharedPixelData->GetImageSize() - offset;
    return GetImagePixels(level, static_cast<std::size_t>(std::max<std::int64_t>(available, 0)),
                          std::max(1, m_Width >> mipLevel), std::max(1, m_Height >> mipLevel), GetEffectiveFormat(), x,
                          y, blockWidth, blockHeight, colors);
}

// Samples level 0 of the chosen image.
ColorRGBAf Texture2D::GetPixelBilinear(int imageIndex, float u, float v) const
{
    if (!CheckPixelAccess())
        return kWhite;
    const int imageCount = m_SharedPixelData->GetImageCount();
    if (imageIndex < 0 || imageIndex >= imageCount)
    {
        LogPixelError(Format("GetPixelBilinear called on an undefined image (valid values are 0 - %d", imageCount - 1),
                      this);
        return kWhite;
    }
    return GetImagePixelBilinear(m_SharedPixelData->GetImageData(imageIndex),
                                 static_cast<std::size_t>(m_SharedPixelData->GetImageSize()), m_Width, m_Height,
                                 GetEffectiveFormat(), m_TextureSettings.m_WrapMode != 0, u, v);
}

// Fills one level of image 0 and reports failure only by returning false, without a log entry of
// its own. The count must match the level exactly: level 1 of a 64x32 texture takes 32 * 16 = 512
// colors.
bool Texture2D::SetPixelsFromColor32(int mipLevel, const ColorRGBA32* colors, std::int64_t colorCount)
{
    ImageReference level;
    if (!GetWriteImageReference(&level, 0, mipLevel))
        return false;
    if (colorCount != std::int64_t(level.GetWidth()) * level.GetHeight())
        return false;
    // Wraps the caller's array as a tightly packed RGBA32 image, 4 bytes per pixel, so that the
    // blit can convert to the texture's format. The const_cast is there because ImageReference
    // takes a mutable pointer; the array serves only as the source.
    const ImageReference source(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, TextureFormat::RGBA32,
                                const_cast<ColorRGBA32*>(colors));
    level.BlitImage(source, ImageBlitMode::Copy);
    return true;
}

// Copies a rectangle of the current render target into level 0. The destination corner must lie
// inside the texture, while the rectangle's size may overshoot and is clipped.
void Texture2D::ReadPixels(int imageIndex, int sourceX, int sourceY, int width, int height, int destinationX,
                           int destinationY, std::uint32_t flags)
{
    if (destinationX < 0 || destinationY < 0 || destinationX >= m_Width || destinationY >= m_Height)
    {
        LogPixelError("Trying to read pixels out of bounds", this);
        return;
    }
    if (width < 0 || height < 0)
    {
        LogPixelError("Negative read pixels rectangle width|height", this);
        return;
    }
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // Outside a frame, a missing color surface or the back buffer logs an error, but the call
    // still goes on to the read-back.
    if (!device->GetState().insideFrame)
    {
        const RenderSurfaceBase* color = device->GetActiveRenderColorSurface(0);
        if (color == nullptr || color->backBuffer != 0)
            LogPixelError("ReadPixels was called to read pixels from system frame buffer, while not inside drawing "
                          "frame.",
                          this);
    }
    // Uses GetImageCount rather than the record's own count, because CheckPixelAccess has not run
    // here and the record may be null.
    const int imageCount = GetImageCount();
    if (imageIndex < 0 || imageIndex >= imageCount)
    {
        LogPixelError(Format("ReadPixels called on undefined image %d (valid values are 0 - %d", imageIndex,
                             imageCount - 1),
                      this);
        return;
    }
    const TextureFormat format = GetEffectiveFormat();
    const bool formatReadable = format == TextureFormat::RGB24 || format == TextureFormat::ARGB32 ||
                                format == TextureFormat::ARGBFloat || format == TextureFormat::RGBAHalf ||
                                format == TextureFormat::RGBAFloat ||
                                (format == TextureFormat::Alpha8 && ReadsBackAlpha8(device->GetRenderer()));
    if (!formatReadable)
    {
        LogPixelError("Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat, ARGBFloat or "
                      "RGBAHalf",
                      this);
        return;
    }
    ImageReference image;
    if (!GetWriteImageReference(&image, imageIndex, 0))
    {
        LogPixelError("Unable to retrieve image reference", this);
        return;
    }
    // A negative source corner moves to 0 and the size shrinks by the same amount: sourceX -10
    // with width 64 becomes 0 with width 54.
    if (sourceX < 0)
    {
        width += sourceX;
        sourceX = 0;
    }
    if (sourceY < 0)
    {
        height += sourceY;
        sourceY = 0;
    }
    // The earlier bounds check keeps both differences positive. Continuing with width 54,
    // destinationX 100 in a 128-wide texture leaves 28.
    width = std::min(width, m_Width - destinationX);
    height = std::min(height, m_Height - destinationY);
    // Clipping a source that started far enough below 0 can leave a zero or negative size, which
    // must not reach the device.
    if (width <= 0 || height <= 0)
        return;
    device->ReadbackImage(image, sourceX, sourceY, width, height, destinationX, destinationY);
    // Flips only the rectangle just written, so pixels around it stay put; this has to precede the
    // mip rebuild, which derives from level 0. Flags 0x0101 ask for both steps, 0x0100 for the
    // rebuild alone.
    if ((flags & 0xFFu) != 0)
    {
        ImageReference written = image.GetSubImage(destinationX, destinationY, width, height);
        written.FlipVertically();
    }
    if ((flags & 0xFF00u) != 0 && ((m_CreationFlags & kTextureCreateMipChain) != 0 || HasMipMap()))
        RebuildMipMap();
}
