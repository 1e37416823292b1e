/*
 * Turns the size, format and sample settings of a render texture into device surfaces and makes
 * those surfaces the current drawing target. Setters and loading change the fields while no
 * surfaces exist; Create checks them against the device, makes the surfaces and registers them, so
 * that a surface leads back to its texture. SetActive creates on demand and passes on to
 * SetActiveMRT, which resolves targets being left before it binds the new ones. Release drops the
 * surfaces but keeps the fields, so Create can run again. FinishLoad links textures into a global
 * list that ReleaseAll walks.
 */
#include "Runtime/Textures/RenderTexture.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Image/GraphicsHelper.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTextureGrab.h"

#include <algorithm>
#include <bit>
#include <string>

namespace
{
// Indexed by colour format. A format added to the enum needs an entry here too: a missing one
// would be zero-filled and its memory counted as 0 bytes.
constexpr int kRenderTextureFormatBytes[kRenderTextureFormatCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16,
                                                                      8, 4, 4, 2, 1, 16, 8, 4, 4, 4, 4};
// Indexed by depth format: 0 has no depth buffer, 1 is 16 bit and 2 takes four bytes per pixel.
constexpr int kDepthFormatBytes[3] = {0, 2, 4};
constexpr int kMaxDepthFormat = 2;

// Colour surface flags.
constexpr std::uint32_t kSurfaceMipMaps = 1u << 1;
constexpr std::uint32_t kSurfaceSRGB = 1u << 2;
constexpr std::uint32_t kSurfaceRandomWrite = 1u << 4;
// Used in the depth flags as well. Create sets it on the colour surface of a depth-only texture
// and on the depth surface of a texture whose depth format is 0, because both surfaces must exist
// for Create to succeed.
constexpr std::uint32_t kSurfacePlaceholder = 1u << 6;
constexpr std::uint32_t kSurfaceGenerateMips = 1u << 7;
constexpr std::uint32_t kSurfaceVRUsage = 1u << 10;
// Depth surface flags.
constexpr std::uint32_t kSurfaceShadowMap = 1u << 3;
constexpr std::uint32_t kSurfaceDepthOption = 1u << 5;
// Surface option of discardable textures, and the mask it is set under.
constexpr std::uint32_t kSurfaceOptionDiscardable = 2;
constexpr std::uint32_t kSurfaceOptionMask = ~3u;
constexpr std::uint8_t kLoadActionDontCare = 2;

// Head of an intrusive list linked through the textures themselves; JoinList adds at the front.
RenderTexture* s_AllRenderTextures = nullptr;

bool IsPowerOfTwo(int value)
{
    return value > 0 && std::has_single_bit(static_cast<unsigned>(value));
}

bool IsGLESRenderer(int renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

void LogError(const std::string& message, int instanceID)
{
    ReportLogEntry(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

void LogWarning(const std::string& message, int instanceID)
{
    ReportLogEntry(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, instanceID);
}

// Turns the two symbolic default formats into what the device prefers. The field keeps the
// symbolic value, and Create resolves it each time it makes surfaces.
int ResolveFormat(const GfxDevice& device, int format)
{
    if (format == kRTFormatDefaultHDR)
        return device.GetDefaultHDRRTFormat();
    if (format == kRTFormatDefault)
        return device.GetDefaultRTFormat();
    return format;
}

bool IsNativeDepthFormat(int format, const GraphicsCaps& caps)
{
    // Without the matching capability these formats count as ordinary colour formats, so Create
    // then makes a real colour surface and the memory sums use the colour table.
    return (format == kRTFormatDepth && caps.hasNativeDepthTexture) ||
           (format == kRTFormatShadowMap && caps.hasNativeShadowMap);
}

int ColorBytesPerPixel(int format, const GraphicsCaps& caps)
{
    // A native depth texture has no colour storage, so its bytes come from the depth format alone.
    // The range test keeps the table index valid.
    if (format < 0 || format >= kRenderTextureFormatCount || IsNativeDepthFormat(format, caps))
        return 0;
    return kRenderTextureFormatBytes[format];
}

bool AreMipmapsAllowed(bool mipMap, int dimension, const GraphicsCaps& caps)
{
    return mipMap && caps.hasMipMappedRenderTexture &&
           !(dimension == kRTDimensionCube && !caps.hasCubeRenderTextureMips) &&
           !(dimension == kRTDimension3D && !caps.has3DRenderTextureMips);
}

// Halves the sample count until both the colour and the depth format take
// it, giving up after a halving from 3 or less.
int ChooseSampleCount(int samples, bool sRGB, int format, int depthFormat, const GraphicsCaps& caps)
{
    // With 8 asked for and only 2 taken by both masks, this goes 8, 4, 2 and stops there. If 2
    // fails as well, the halving gives 1, which is accepted without a look at the masks.
    samples = std::clamp(samples, 1, 8);
    if (!caps.hasMultiSampleRT)
        return 1;
    const unsigned colorMask = caps.renderTextureSampleMasks[sRGB ? 1 : 0][std::clamp(format, 0, 22)];
    const unsigned depthMask = caps.depthSampleMasks[std::clamp(depthFormat, 0, kMaxDepthFormat)];
    while ((colorMask & SampleCountBit(samples)) == 0 || (depthMask & SampleCountBit(samples)) == 0)
    {
        const bool last = samples <= 3;
        samples /= 2;
        if (last)
            break;
    }
    return std::max(samples, 1);
}

void DestroySurface(GfxDevice& device, RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    RenderSurfaceHandle handle{surface};
    device.DestroyRenderSurface(handle);
    surface = nullptr;
}

// Falls from the most to the least specific source: the rectangle of a camera that is rendering
// now, then the whole screen, then the size of the back buffer surface, and an empty rectangle
// when there is none of these.
RectInt BackBufferViewport(GfxDevice& device)
{
    RenderCamera* camera = GetRenderManager().GetCurrentRenderCamera();
    if (camera != nullptr && camera->IsRendering())
        return RoundRectToPixels(camera->GetPixelRect());
    if (ScreenManager* screen = GetScreenManager())
        return RectInt{0, 0, screen->GetWidth(), screen->GetHeight()};
    const RenderSurfaceBase* backBuffer = device.GetBackBufferColorSurface();
    return backBuffer != nullptr ? RectInt{0, 0, backBuffer->width, backBuffer->height} : RectInt{};
}
} // namespace

RenderTexture::RenderTexture(MemoryLabel label) : Texture(label)
{
    if (GfxDevice* device = GetGfxDevice())
        m_SecondaryTextureID = device->CreateTextureID();
}

// The id goes in CleanupBeforeDestroy; one never registered still has it.
RenderTexture::~RenderTexture()
{
    if (m_SecondaryTextureID == 0)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->FreeTextureID(m_SecondaryTextureID);
}

void RenderTexture::JoinList()
{
    // Linking a texture twice would break the list: if it were the head already, its next pointer
    // would lead to itself and ReleaseAll would not end.
    if (m_InList)
        return;
    m_ListNext = s_AllRenderTextures;
    if (s_AllRenderTextures != nullptr)
        s_AllRenderTextures->m_ListPrevious = this;
    s_AllRenderTextures = this;
    m_InList = true;
}

void RenderTexture::LeaveList()
{
    if (!m_InList)
        return;
    // No previous entry means this is the head, so the head pointer moves on instead. Clearing the
    // links and the flag afterwards lets JoinList take the texture again.
    if (m_ListPrevious != nullptr)
        m_ListPrevious->m_ListNext = m_ListNext;
    else
        s_AllRenderTextures = m_ListNext;
    if (m_ListNext != nullptr)
        m_ListNext->m_ListPrevious = m_ListPrevious;
    m_ListPrevious = m_ListNext = nullptr;
    m_InList = false;
}

void RenderTexture::CleanupBeforeDestroy()
{
    // The cameras are told first, while the texture still has its surfaces. Release comes before
    // the secondary id is given back, since the depth surface may be bound to that id.
    if (RenderManager* cameras = GetRenderManagerPtr())
        cameras->OnRenderTextureDestroyed(this);
    Release();
    LeaveList();
    UnregisterTextureID(m_SecondaryTextureID, this);
    // The device's ids are the main thread's; the destructor may run on the
    // batch deleter's.
    if (GfxDevice* device = GetGfxDevice())
        device->FreeTextureID(m_SecondaryTextureID);
    // Zero tells the destructor that nothing is left to free; otherwise the id would be freed
    // twice.
    m_SecondaryTextureID = 0;
    Super::CleanupBeforeDestroy();
}

int RenderTexture::GetImageCount() const
{
    if (m_Dimension == kRTDimension3D || m_Dimension == kRTDimension2DArray)
        return m_VolumeDepth;
    return m_Dimension == kRTDimensionCube ? 6 : 1;
}

bool RenderTexture::IsDepthOnly() const
{
    return IsNativeDepthFormat(m_ColorFormat, GetGraphicsCaps());
}

std::int64_t RenderTexture::CalculateMemorySize() const
{
    // A full mip chain adds 1/4 + 1/16 + ... of the base level, about a third. A 256x256 2D
    // texture with 4 colour bytes has 262144 bytes, 349525 with mips; depth format 2 adds 262144,
    // and the sum is then multiplied by the sample count. Depth is counted once, whatever the
    // number of faces or slices.
    const GraphicsCaps& caps = GetGraphicsCaps();
    const std::int64_t pixels = std::int64_t(m_Width) * m_Height;
    std::int64_t color = ColorBytesPerPixel(m_ColorFormat, caps) * pixels;
    if (m_Dimension == kRTDimension3D || m_Dimension == kRTDimension2DArray)
        color *= m_VolumeDepth;
    else if (m_Dimension == kRTDimensionCube)
        color *= 6;
    if (m_MipMap && caps.hasMipMappedRenderTexture)
        color += color / 3;
    const std::int64_t depth = kDepthFormatBytes[std::clamp(m_DepthFormat, 0, kMaxDepthFormat)] * pixels;
    return std::int64_t(m_AntiAliasing) * (color + depth);
}

std::int64_t RenderTexture::EstimateMemorySize(int width, int height, int colorFormat, int depthFormat, bool cube)
{
    // Works from bare numbers before a texture exists. Mips and samples are left out, so the
    // result can be lower than CalculateMemorySize for the texture made later. The 64-bit cast
    // comes before the multiplication, which keeps large sizes from overflowing int.
    const std::int64_t pixels = std::int64_t(width) * height;
    std::int64_t color = ColorBytesPerPixel(colorFormat, GetGraphicsCaps()) * pixels;
    if (cube)
        color *= 6;
    return color + kDepthFormatBytes[std::clamp(depthFormat, 0, kMaxDepthFormat)] * pixels;
}

std::size_t RenderTexture::GetMemoryFootprint() const
{
    return std::size_t(CalculateMemorySize());
}

void RenderTexture::UpdateTexelSizeAndMipCount()
{
    // A zero side keeps the former texel size instead of dividing by zero.
    if (m_Width != 0 && m_Height != 0)
    {
        m_TexelSizeX = 1.0f / float(m_Width);
        m_TexelSizeY = 1.0f / float(m_Height);
    }
    // The longer side decides: 256 has a bit width of 9, so 9 levels from 256 down to 1. This
    // follows the wish in m_MipMap alone; Create sets the count back to 1 when it had to drop the
    // mips.
    m_MipCount = m_MipMap ? std::bit_width(unsigned(std::max({m_Width, m_Height, 1}))) : 1;
}

void RenderTexture::FinishLoad(AwakeFromLoadMode mode)
{
    // Brings loaded values into ranges that the later code relies on. The sample count is only
    // clamped, so a 3 stays 3 here and is settled by ChooseSampleCount in Create.
    Super::FinishLoad(mode);
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    m_AntiAliasing = std::clamp(m_AntiAliasing, 1, 8);
    const bool depthFormat = m_ColorFormat == kRTFormatDepth || m_ColorFormat == kRTFormatShadowMap;
    if (depthFormat)
        m_MipMap = false;
    // Must come before the power-of-two test, which would otherwise judge a height that is about
    // to be replaced. A 256x100 cube becomes 256x256 and keeps its wrap mode.
    if (m_Dimension == kRTDimensionCube)
        m_Height = m_Width;
    if ((!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)) && m_TextureSettings.m_WrapMode == 0)
        m_TextureSettings.m_WrapMode = 1;
    if (depthFormat)
        m_TextureSettings.m_WrapMode = 1;
    JoinList();
    UpdateTexelSizeAndMipCount();
}

void RenderTexture::ApplySettings()
{
    // Without surfaces there is nothing to set up, and the call has no effect. Changed settings
    // are not lost, since Create ends by calling this method.
    if (!IsCreated())
        return;
    const bool depthFormat = m_ColorFormat == kRTFormatDepth || m_ColorFormat == kRTFormatShadowMap;
    // These changes are written back into the stored settings, so the former anisotropy does not
    // return when the texture is later released and created in another form.
    if (depthFormat || m_DepthTextureRegistered || m_VRUsage != 0)
        m_TextureSettings.m_Aniso = 0;
    m_TextureSettings.LimitFilterForRenderTextureFormat(m_ColorFormat);
    const bool nonPowerOfTwo = !IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height);
    ApplySettingsForID(m_TextureID, HasMipMap(), nonPowerOfTwo);
    // The depth buffer is then sampled under its own id, which needs the same filter and wrap
    // state as the main one.
    if (m_DepthTextureRegistered)
        ApplySettingsForID(m_SecondaryTextureID, HasMipMap(), nonPowerOfTwo);
}

bool RenderTexture::Create()
{
    GfxDevice* devicePointer = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (devicePointer == nullptr || !caps.hasRenderToTexture)
        return false;
    // Lets callers ask again at no cost. To get surfaces with other settings, Release has to come
    // first.
    if (IsCreated())
        return true;
    GfxDevice& device = *devicePointer;
    DestroySurfaces();

    const int id = GetInstanceID();
    if (m_Width < 1 || m_Height < 1)
    {
        LogError("RenderTexture.Create failed: width & height must be larger than 0", id);
        return false;
    }
    if (m_Dimension == kRTDimensionCube &&
        (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height) || m_Width != m_Height))
    {
        LogError("RenderTexture.Create failed: cube maps must be power of two and width must match height", id);
        return false;
    }
    // An oversized power-of-two texture is shrunk rather than refused. If 8192x2048 is too large
    // but 4096x1024 fits, it ends up as 4096x1024. The smaller size is stored in the fields and
    // stays after Release. Other sizes fail, as halving them would not keep their proportions
    // exactly.
    if (!device.IsRenderTargetConfigValid(m_Width, m_Height, m_ColorFormat, m_DepthFormat))
    {
        if (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height))
        {
            LogError("RenderTexture.Create failed: requested size is too large.", id);
            return false;
        }
        // The loop below does not go under 4 pixels a side, so a limit below 4 could not be met
        // and the loop would not end.
        if (caps.maxRenderTextureSize <= 3)
        {
            LogError(Format("RenderTexture.Create failed: maxRenderTextureSize(%d) is too small",
                            caps.maxRenderTextureSize),
                     id);
            return false;
        }
        do
        {
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        } while (!device.IsRenderTargetConfigValid(m_Width, m_Height, m_ColorFormat, m_DepthFormat));
    }
    // The range is tested first because the format then serves as an index into the capability
    // tables, here and in the random write check.
    if (m_ColorFormat < 0 || m_ColorFormat >= kRenderTextureFormatCount ||
        !caps.supportsRenderTextureFormat[m_ColorFormat])
    {
        LogError(Format("RenderTexture.Create failed: format unsupported - %d.", m_ColorFormat), id);
        return false;
    }
    if (IsGLESRenderer(device.GetRenderer()) && m_RandomWrite && !caps.supportsRandomWriteFormat[m_ColorFormat])
    {
        LogError(Format("RenderTexture.Create failed: format unsupported for random writes - %d.", m_ColorFormat),
                 id);
        return false;
    }
    const bool powerOfTwo = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    if (!powerOfTwo && caps.npotRT == 0)
    {
        LogError("RenderTexture.Create failed: non-power-of-two sizes not supported.", id);
        return false;
    }
    if (m_Dimension == kRTDimensionCube &&
        (!caps.hasCubeRenderTexture || m_ColorFormat == kRTFormatDepth || m_ColorFormat == kRTFormatShadowMap))
    {
        LogError("RenderTexture.Create failed: cubemap not supported.", id);
        return false;
    }
    if (m_Dimension == kRTDimension3D && !(caps.has3DTexture && caps.has3DRenderTexture))
    {
        LogError("RenderTexture.Create failed: volume texture not supported.", id);
        return false;
    }
    if (m_Dimension == kRTDimension2DArray && !caps.has2DArrayTexture)
    {
        LogError("RenderTexture.Create failed: 2DArray textures are not supported.", id);
        return false;
    }
    const bool depthOnly = IsDepthOnly();
    // Such a texture is nothing but its depth buffer, so depth format 0 would leave it without
    // contents. This must happen before the sample count is chosen, which looks up the mask of the
    // depth format.
    if (depthOnly && m_DepthFormat == 0)
    {
        LogWarning("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing "
                   "to a 16 bit depth buffer.",
                   id);
        m_DepthFormat = 1;
    }
    // Mips need the wish, the capability for this dimension and power-of-two sides. They are
    // dropped again below when more than one sample remains, so useMips and not m_MipMap tells
    // what the surfaces really have.
    bool useMips = AreMipmapsAllowed(m_MipMap, m_Dimension, caps) && powerOfTwo;
    const int format = ResolveFormat(device, m_ColorFormat);
    int samples = ChooseSampleCount(m_AntiAliasing, m_SRGB, format, m_DepthFormat, caps);
    if (m_Dimension != kRTDimension2D)
        samples = 1;
    if (samples > 1)
        useMips = false;

    // The main texture id, the one that shaders sample, goes to one surface. With one sample that
    // is the colour surface, or the depth surface of a depth-only texture. A multisampled colour
    // texture on a device that needs a resolve surface gives the id to that surface, and the
    // multisampled one has no id. Where no resolve surface is needed, the colour surface keeps it.
    TextureID colorID = m_TextureID;
    TextureID resolveID = 0;
    bool makeResolve = false;
    TextureID depthID = 0;
    m_DepthTextureRegistered = false;
    if (depthOnly)
    {
        colorID = 0;
        depthID = samples == 1 ? m_TextureID : 0;
    }
    else if (samples > 1 && caps.needsResolveSurface)
    {
        colorID = 0;
        resolveID = m_TextureID;
        makeResolve = true;
    }
    // Makes the depth buffer of an ordinary 2D colour texture readable under the secondary id.
    // Depth-only textures are left out because their depth is already the main texture.
    if (!depthOnly && samples == 1 && m_Dimension == kRTDimension2D && m_DepthFormat != 0 &&
        caps.hasRenderTextureDepthSampling && !caps.renderTextureDepthSamplingOptOut)
    {
        depthID = m_SecondaryTextureID;
        m_DepthTextureRegistered = true;
    }

    std::uint32_t colorFlags = 0;
    if (useMips)
        colorFlags |= kSurfaceMipMaps;
    if (m_SRGB)
        colorFlags |= kSurfaceSRGB;
    if (m_RandomWrite)
        colorFlags |= kSurfaceRandomWrite;
    if (depthOnly || (samples == 1 && colorID == 0))
        colorFlags |= kSurfacePlaceholder;
    if (m_GenerateMips)
        colorFlags |= kSurfaceGenerateMips;
    if (m_VRUsage != 0)
        colorFlags |= kSurfaceVRUsage;
    m_ColorSurface = device.CreateRenderColorSurface(colorID, m_Width, m_Height, samples, m_VolumeDepth,
                                                     m_Dimension, format, colorFlags);
    // One sample whatever the colour surface has: this is the target that
    // ResolveAntiAliasedSurface averages into. Size, format and flags match, as a resolve needs.
    if (makeResolve)
        m_ResolveSurface = device.CreateRenderColorSurface(resolveID, m_Width, m_Height, 1, m_VolumeDepth,
                                                           m_Dimension, format, colorFlags);

    std::uint32_t depthFlags = 0;
    if (m_ColorFormat == kRTFormatShadowMap)
    {
        depthFlags |= kSurfaceShadowMap;
        m_ShadowSamplingMode = 0;
    }
    if (m_DepthOption)
        depthFlags |= kSurfaceDepthOption;
    if (depthID == 0 && m_DepthFormat == 0)
        depthFlags |= kSurfacePlaceholder;
    m_DepthSurface =
        device.CreateRenderDepthSurface(depthID, m_Width, m_Height, samples, m_Dimension, m_DepthFormat, depthFlags);

    if (m_ColorSurface == nullptr || m_DepthSurface == nullptr)
    {
        LogError("RenderTexture.Create failed", id);
        DestroySurfaces();
        return false;
    }

    // The amount is remembered so that DestroySurfaces takes off exactly what was added here, even
    // if the fields would give another sum by then.
    m_AccountedMemory = CalculateMemorySize();
    device.GetFrameStats().renderTextureBytes += m_AccountedMemory;
    RegisterTextureID(m_TextureID, this);
    if (m_DepthTextureRegistered)
        RegisterTextureID(m_SecondaryTextureID, this);
    if (m_Discardable)
    {
        device.SetSurfaceFlags(m_ColorSurface, kSurfaceOptionDiscardable, kSurfaceOptionMask);
        device.SetSurfaceFlags(m_DepthSurface, kSurfaceOptionDiscardable, kSurfaceOptionMask);
    }
    device.SetRenderSurfaceName(m_ColorSurface, GetName());
    device.SetRenderSurfaceName(m_DepthSurface, GetName());
    // This is what lets GetActive and the resolve step in SetActiveMRT find the texture from a
    // bound surface.
    RegisterRenderSurface(m_ColorSurface, this);
    RegisterRenderSurface(m_DepthSurface, this);
    m_ColorSpace = m_SRGB ? 1 : 0;
    UpdateTexelSizeAndMipCount();
    // Undoes the count taken from m_MipMap. SetActiveMRT clamps mip levels by this number, so a
    // count above what the surfaces hold would let it bind a level that does not exist.
    if (!useMips)
        m_MipCount = 1;
    ApplySettings();
    return true;
}

RenderTexture* RenderTexture::CreateIfNeeded()
{
    if (!GetGraphicsCaps().hasRenderToTexture)
        return nullptr;
    if (IsCreated())
        return this;
    return Create() ? this : nullptr;
}

void RenderTexture::Release()
{
    // Destroying a bound surface would leave the device drawing into freed storage, so the back
    // buffer is bound first. The caller is told with an error, as its next draws go somewhere else
    // than it meant.
    if (m_ColorSurface != nullptr && GetActive(0) == this)
    {
        LogError("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        SetActive(nullptr, 0, -1, 0, 0);
    }
    DestroySurfaces();
}

void RenderTexture::DestroySurfaces()
{
    if (!IsCreated())
        return;
    // Cameras drawing into these surfaces fall back before they go.
    if (RenderManager* cameras = GetRenderManagerPtr())
    {
        for (const RenderSurfaceBase* surface : {m_ColorSurface, m_DepthSurface})
        {
            if (surface != nullptr)
                cameras->OnRenderBufferReleased(surface, this);
        }
    }
    // Done before the device test, so the lookup forgets the surfaces even when there is no device
    // left to destroy them.
    UnregisterRenderSurface(m_ColorSurface);
    UnregisterRenderSurface(m_DepthSurface);
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    device->GetFrameStats().renderTextureBytes -= m_AccountedMemory;
    m_AccountedMemory = 0;
    DestroySurface(*device, m_ColorSurface);
    DestroySurface(*device, m_ResolveSurface);
    DestroySurface(*device, m_DepthSurface);
}

bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice,
                              std::uint32_t flags)
{
    // Binding a texture is enough to create it. If that fails, texture becomes null and the back
    // buffer is bound instead; the result is still true, so it does not report the failure.
    if (texture != nullptr)
        texture = texture->CreateIfNeeded();
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (texture != nullptr)
    {
        // The first colour surface of a multisampled texture is the multisampled one: drawing goes
        // there, and the resolve surface is filled when the texture is left.
        color = texture->m_ColorSurface;
        depth = texture->m_DepthSurface;
        if (!texture->HasMipMap())
            mipLevel = 0;
    }
    else
    {
        mipLevel = 0;
    }
    return SetActiveMRT(1, &color, depth, &texture, mipLevel, cubeFace, depthSlice, flags);
}

bool RenderTexture::SetActiveMRT(int count, RenderSurfaceBase** colorSurfaces, RenderSurfaceBase* depthSurface,
                                 RenderTexture** textures, int mipLevel, int cubeFace, int depthSlice,
                                 std::uint32_t flags)
{
    GfxDevice* devicePointer = GetGfxDevice();
    if (devicePointer == nullptr)
        return true;
    GfxDevice& device = *devicePointer;
    count = std::clamp(count, 1, kMaxColorRenderTargets);
    RenderSurfaceBase* colors[kMaxColorRenderTargets] = {};
    RenderTexture* firstTexture = textures != nullptr ? textures[0] : nullptr;
    // A device that cannot render to textures gets the back buffer, whatever was asked for.
    if (!GetGraphicsCaps().hasRenderToTexture)
    {
        count = 1;
        depthSurface = nullptr;
        firstTexture = nullptr;
    }
    else
    {
        for (int i = 0; i < count; ++i)
            colors[i] = colorSurfaces[i];
    }
    // Null stands for the back buffer, so callers can pass null surfaces to return to the screen.
    for (int i = 0; i < count; ++i)
    {
        if (colors[i] == nullptr)
            colors[i] = device.GetBackBufferColorSurface();
    }
    if (depthSurface == nullptr)
        depthSurface = device.GetBackBufferDepthSurface();
    // The back buffer has no texture, so the viewport, mip clamp and projection flip below must
    // not follow one.
    if (colors[0] != nullptr && colors[0]->backBuffer != 0)
        firstTexture = nullptr;

    // Contents that need not be loaded; the setup takes the pending actions.
    for (int i = 0; i < count; ++i)
    {
        if ((flags & kRTActivateDontLoadColor) != 0 && colors[i] != nullptr)
            colors[i]->loadAction = kLoadActionDontCare;
    }
    if ((flags & kRTActivateDontLoadDepth) != 0 && depthSurface != nullptr)
        depthSurface->loadAction = kLoadActionDontCare;

    const int mipCount = firstTexture != nullptr ? firstTexture->GetMipmapCount() : 1;
    // The mip count is at least 1 here, so the level ends in 0 to count - 1: level 12 of a texture
    // with 9 levels becomes 8.
    mipLevel = std::clamp(mipLevel, 0, std::max(mipCount - 1, 0));

    std::uint32_t setupFlags = 0;
    if ((flags & kRTActivateDontLoadColor) != 0)
        setupFlags |= 1u << 0;
    if ((flags & kRTActivateDontLoadDepth) != 0)
        setupFlags |= 1u << 1;
    if ((flags & kRTActivateResolveAll) != 0)
        setupFlags |= 1u << 3;
    setupFlags |= flags & (3u << 4);

    // Multisampled targets are resolved when they stop being targets, so that sampling them later
    // shows what was drawn. This must precede SetRenderTargets, after which the device would
    // report the new surfaces as active. A surface that stays bound is skipped unless resolving
    // everything was asked for, and bit 5 leaves out the whole step.
    if ((setupFlags & (1u << 5)) == 0)
    {
        const int activeCount = device.GetActiveRenderTargetCount();
        for (int i = 0; i < activeCount; ++i)
        {
            RenderSurfaceBase* active = device.GetActiveRenderColorSurface(i);
            if (active == nullptr)
                continue;
            const bool staying = std::find(colors, colors + count, active) != colors + count;
            if (staying && (setupFlags & (1u << 3)) == 0)
                continue;
            RenderTexture* owner = FindRenderTextureForSurface(active);
            if (owner != nullptr && owner->m_AntiAliasing >= 2)
                owner->ResolveAntiAliasedSurface();
        }
    }

    SetRenderTargets(device, count, colors, depthSurface, mipLevel, cubeFace, depthSlice, setupFlags);

    if ((flags & kRTActivateKeepViewport) == 0)
    {
        // The viewport shrinks with the level: 256x4 at level 3 gives 32x1, the height being kept
        // at 1 where the shift yields 0.
        if (firstTexture != nullptr)
            device.SetViewport(RectInt{0, 0, std::max(firstTexture->m_Width >> mipLevel, 1),
                                       std::max(firstTexture->m_Height >> mipLevel, 1)});
        else
            device.SetViewport(BackBufferViewport(device));
    }
    device.SetInvertProjectionMatrix(firstTexture != nullptr && firstTexture->m_FlipOnActivate &&
                                     !GetGraphicsCaps().rendersTopDown);
    return true;
}

RenderTexture* RenderTexture::GetActive(int index)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return nullptr;
    // A colour surface at this index settles the answer. The depth surface is consulted only when
    // there is no colour surface there.
    if (RenderSurfaceBase* color = device->GetActiveRenderColorSurface(index))
        return FindRenderTextureForSurface(color);
    if (RenderSurfaceBase* depth = device->GetActiveRenderDepthSurface())
        return FindRenderTextureForSurface(depth);
    return nullptr;
}

void RenderTexture::ReleaseAll()
{
    // Binding the back buffer first keeps Release from finding an active texture and logging an
    // error.
    if (GetGfxDevice() != nullptr)
        SetActive(nullptr, 0, -1, 0, 0);
    // Release leaves the list links alone, so the next pointer is still valid after the call. The
    // textures stay listed and can be created again.
    for (RenderTexture* texture = s_AllRenderTextures; texture != nullptr; texture = texture->m_ListNext)
        texture->Release();
}

void RenderTexture::ResolveAntiAliasedSurface()
{
    GfxDevice* device = GetGfxDevice();
    // Without a resolve surface this does nothing, which covers single-sampled textures and
    // devices that need no separate surface.
    if (m_ResolveSurface != nullptr && device != nullptr)
        device->ResolveColorSurface(m_ColorSurface, m_ResolveSurface);
}

void RenderTexture::DiscardContents(RenderTexture* texture, bool color, bool depth)
{
    // Null means the back buffer, in line with SetActive.
    if (texture != nullptr)
    {
        texture->DiscardContents(color, depth);
        return;
    }
    GfxDevice* devicePointer = GetGfxDevice();
    if (devicePointer == nullptr)
        return;
    GfxDevice& device = *devicePointer;
    RenderSurfaceHandle colorHandle{device.GetBackBufferColorSurface()};
    RenderSurfaceHandle depthHandle{device.GetBackBufferDepthSurface()};
    if (color)
        device.DiscardContents(colorHandle);
    if (depth)
        device.DiscardContents(depthHandle);
}

void RenderTexture::DiscardContents(bool color, bool depth)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    if (color)
    {
        // Both colour surfaces are dropped, since the resolve surface may hold a copy of the same
        // picture.
        RenderSurfaceHandle colorHandle{m_ColorSurface};
        if (colorHandle.IsValid())
            device->DiscardContents(colorHandle);
        RenderSurfaceHandle resolveHandle{m_ResolveSurface};
        if (resolveHandle.IsValid())
            device->DiscardContents(resolveHandle);
    }
    RenderSurfaceHandle depthHandle{m_DepthSurface};
    if (depth && depthHandle.IsValid())
        device->DiscardContents(depthHandle);
}

void RenderTexture::DiscardContents()
{
    if (IsCreated())
        DiscardContents(true, true);
}

void RenderTexture::ClipRectToTexture(int& x, int& y, int& width, int& height) const
{
    // A negative origin is moved to 0 and the part cut off is taken from the size: x = -10 with
    // width 100 becomes x = 0 with width 90.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
}

void RenderTexture::ResolveOrGrab(int x, int y, int width, int height)
{
    if (CreateIfNeeded() == nullptr)
        return;
    GfxDevice& device = *GetGfxDevice();
    ClipRectToTexture(x, y, width, height);
    // The grab must land in the surface that carries the main texture id. For a multisampled
    // texture with a resolve surface that is the resolve surface; a grab into the other one would
    // not show when sampling.
    RenderSurfaceHandle color{m_AntiAliasing >= 2 && m_ResolveSurface != nullptr ? m_ResolveSurface
                                                                                  : m_ColorSurface};
    RenderSurfaceHandle depth{m_DepthSurface};
    device.GrabIntoRenderTexture(color, depth, x, y, width, height);
    ++device.GetFrameStats().counters.grabs;
}

void RenderTexture::SetTexelSizeFlip(bool positive)
{
    // The sign of the vertical texel size tells shaders which way up the image is. At height 512
    // it becomes 1/512 or -1/512. Where rendering runs top down no flip is needed and the value
    // stays, and UpdateTexelSizeAndMipCount makes it positive again on creation.
    if (GetGraphicsCaps().rendersTopDown || m_Height == 0)
        return;
    const float magnitude = 1.0f / float(m_Height);
    m_TexelSizeY = positive ? magnitude : -magnitude;
}

void RenderTexture::ResetSettingsForReuse()
{
    // Gives a texture known sampling state, so that settings left by a former user do not show up
    // for the next one.
    m_TextureSettings.Reset();
    m_TextureSettings.m_WrapMode = 1;
    m_TextureSettings.m_Aniso = 0;
    ApplySettings();
}

bool RenderTexture::CheckNotCreated(const char* what) const
{
    // Guards the setters: surfaces are built from the fields once, so changing a field afterwards
    // would make it disagree with them. Setters that compare with the current value first accept
    // an unchanged value on a created texture without an error.
    if (!IsCreated())
        return true;
    LogError(Format("Setting %s of already created render texture is not supported!", what), GetInstanceID());
    return false;
}

void RenderTexture::SetWidth(int width)
{
    if (CheckNotCreated("width"))
        m_Width = width;
}

void RenderTexture::SetHeight(int height)
{
    if (CheckNotCreated("height"))
        m_Height = height;
}

void RenderTexture::SetAntiAliasing(int antiAliasing)
{
    if (antiAliasing == m_AntiAliasing || !CheckNotCreated("anti-aliasing"))
        return;
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
    {
        LogError("Invalid antiAliasing value (must be 1, 2, 4 or 8)", GetInstanceID());
        return;
    }
    m_AntiAliasing = antiAliasing;
}

void RenderTexture::SetDepthFormat(int depthFormat)
{
    if (depthFormat == m_DepthFormat || !CheckNotCreated("depth format"))
        return;
    if (depthFormat < 0 || depthFormat > kMaxDepthFormat)
    {
        LogError("Invalid DepthBufferFormat!", 0);
        return;
    }
    m_DepthFormat = depthFormat;
}

void RenderTexture::SetColorFormat(int colorFormat)
{
    if (!CheckNotCreated("color format"))
        return;
    GfxDevice* device = GetGfxDevice();
    // The default format is resolved just for the range check. The field stores the value as
    // given, so Create picks the device's default at that time.
    const int resolved =
        colorFormat == kRTFormatDefault && device != nullptr ? device->GetDefaultRTFormat() : colorFormat;
    if (resolved < 0 || resolved >= kRenderTextureFormatCount)
    {
        LogError("Invalid RenderTextureFormat!", 0);
        return;
    }
    m_ColorFormat = colorFormat;
}

void RenderTexture::SetDimension(int dimension)
{
    if (dimension == m_Dimension || !CheckNotCreated("dimension"))
        return;
    if (dimension < kRTDimension2D || dimension > kRTDimension2DArray)
    {
        LogError(Format("Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray are supported)",
                        dimension),
                 GetInstanceID());
        return;
    }
    m_Dimension = dimension;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (CheckNotCreated("mipmap mode"))
        m_MipMap = mipMap;
}

void RenderTexture::SetGenerateMips(bool generateMips)
{
    if (generateMips == m_GenerateMips || !CheckNotCreated("mipmap generation"))
        return;
    // With manual mip generation a depth buffer is refused, so the depth format has to be 0 before
    // this is switched off for a mipmapped texture.
    if (!generateMips && m_MipMap && m_DepthFormat != 0)
    {
        LogWarning("Mipmapped RenderTextures with manual mip generation can't have depth buffer", GetInstanceID());
        return;
    }
    m_GenerateMips = generateMips;
}

void RenderTexture::SetSRGB(bool sRGB)
{
    if (sRGB == m_SRGB || !CheckNotCreated("sRGB mode"))
        return;
    GfxDevice* device = GetGfxDevice();
    const int hdrFormat = device != nullptr ? device->GetDefaultHDRRTFormat() : -1;
    // Stored as true only in linear colour space and not for the device's default HDR format. The
    // colour format must therefore be set before this; a later format change does not work the
    // flag out again. Without a device, -1 stands in as a format that matches no valid one.
    m_SRGB = sRGB && GetActiveColorSpace() == kLinearColorSpace && m_ColorFormat != hdrFormat;
}

void RenderTexture::SetVRUsage(int usage)
{
    if (usage != m_VRUsage && CheckNotCreated("VR usage"))
        m_VRUsage = usage;
}

template <class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    // Reading and writing share this order, which has to stay the same for data stored without
    // names. Dimension, volume depth, random write and VR usage are not transferred here, so a
    // loaded texture has their initial values unless other code sets them.
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    // Pads after the run of flags, so that the settings that follow start at an aligned position.
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

ORVAN_IMPLEMENT_SERIALIZE(RenderTexture)

void SetTextureScaleOffsetProperty(ShaderPropertySheet& sheet, std::int32_t name, Texture* texture)
{
    // Scale 1 and offset 0 leave texture coordinates unchanged.
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    sheet.SetTextureWithScaleOffset(name, texture, scale, offset);
}

namespace
{
// Player shutdown: pooled textures go while the device still exists.
void ReleasePooledRenderTextures()
{
    if (RenderBufferManager* pool = GetRenderBufferManager())
        pool->ReleaseAll();
    ForgetGrabTextures();
}

void InitializeRenderTextureClass()
{
    // The present hooks are fetched, changed and set again, so that hooks belonging to other code
    // survive.
    GfxDeviceTextureHooks hooks = GetGfxDeviceTextureHooks();
    hooks.buildTextureLookup = &CreateRenderSurfaceRegistry;
    hooks.destroyTextureLookup = &DestroyRenderSurfaceRegistry;
    hooks.setNoActiveRenderTexture = [] { RenderTexture::SetActive(nullptr, 0, -1, 0, 0); };
    hooks.releaseAllRenderTextures = &RenderTexture::ReleaseAll;
    SetGfxDeviceTextureHooks(hooks);
    InitializeRenderBufferManager();
    InstallRenderTextureGrabHost();
    GlobalCallbacks::Get().beforeCleanupObjects.Register(&ReleasePooledRenderTextures);
}

void CleanupRenderTextureClass()
{
    // Undoes the start-up: the callback goes first and the pool is deleted after the grab host is
    // removed. The device hooks are then cleared so that the device no longer calls into this
    // class.
    GlobalCallbacks::Get().beforeCleanupObjects.Unregister(&ReleasePooledRenderTextures);
    UninstallRenderTextureGrabHost();
    CleanupRenderBufferManager();
    GfxDeviceTextureHooks hooks = GetGfxDeviceTextureHooks();
    hooks.buildTextureLookup = nullptr;
    hooks.destroyTextureLookup = nullptr;
    hooks.setNoActiveRenderTexture = nullptr;
    hooks.releaseAllRenderTextures = nullptr;
    SetGfxDeviceTextureHooks(hooks);
}
} // namespace

void RegisterRenderTextureClass()
{
    RegisterEngineClassCallbacks(RenderTexture::kClassID, &ObjectClass<RenderTexture>::RegisterRTTI,
                                 &InitializeRenderTextureClass, nullptr, &CleanupRenderTextureClass);
}
