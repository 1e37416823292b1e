#pragma once
// RenderTexture (class id 84): the texture cameras, image effects and shadow
// maps render into. Its pixels live only on the device, in render surfaces
// made on demand (colour, a resolve surface for multisampling, depth);
// while any exists the texture is "created" and most settings are frozen.
// Making render textures the current target (SetActive), resolving,
// discarding and grabbing live here, with the memory accounting and the
// serialized form. Every render texture is in one process-wide list.
//
// Main thread only. With threaded rendering the device calls are recorded.

#include "Runtime/Textures/Texture.h"

#include <cstdint>

class ShaderPropertySheet;

constexpr int kRTFormatDepth = 1;
constexpr int kRTFormatShadowMap = 3;
constexpr int kRTFormatDefault = 7;
constexpr int kRTFormatDefaultHDR = 9;
constexpr int kRTDimension2D = 2;
constexpr int kRTDimension3D = 3;
constexpr int kRTDimensionCube = 4;
constexpr int kRTDimension2DArray = 5;

// SetActive flags: bit 0 keeps the viewport, bit 1 resolves every outgoing
// target, bit 2 the colour contents need not be loaded, bit 3 nor the depth.
constexpr std::uint32_t kRTActivateKeepViewport = 1u << 0;
constexpr std::uint32_t kRTActivateResolveAll = 1u << 1;
constexpr std::uint32_t kRTActivateDontLoadColor = 1u << 2;
constexpr std::uint32_t kRTActivateDontLoadDepth = 1u << 3;

class RenderTexture : public Texture
{
    ORVAN_OBJECT_CLASS(RenderTexture, Texture, 84, "RenderTexture", false)
    ORVAN_DECLARE_SERIALIZE(RenderTexture)

public:
    void CleanupBeforeDestroy() override;
    void FinishLoad(AwakeFromLoadMode mode) override;
    std::size_t GetMemoryFootprint() const override;

    void ApplySettings() override;
    bool HasSecondaryTextureID() const override { return m_DepthTextureRegistered; }
    int GetShadowSamplingMode() const override { return m_ShadowSamplingMode; }
    bool CanUseNonPowerOfTwoSize() const override { return true; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetImageCount() const override;
    int GetDimension() const override { return m_Dimension; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageReference*, int, bool, int) const override { return false; }

    bool Create();
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    // This texture, created; null without render texture support or when
    // creation failed.
    RenderTexture* CreateIfNeeded();
    void Release();
    void DestroySurfaces();

    static bool SetActive(RenderTexture* texture, int mipLevel = 0, int cubeFace = -1, int depthSlice = 0,
                          std::uint32_t flags = 0);
    static bool SetActiveMRT(int count, RenderSurfaceBase** colorSurfaces, RenderSurfaceBase* depthSurface,
                             RenderTexture** textures, int mipLevel, int cubeFace, int depthSlice,
                             std::uint32_t flags);
    static RenderTexture* GetActive(int index = 0);
    // The back buffer becomes active, then every render texture lets its
    // surfaces go.
    static void ReleaseAll();

    void ResolveAntiAliasedSurface();
    void DiscardContents(bool color, bool depth);
    void DiscardContents();
    // With a null texture, the back-buffer surfaces.
    static void DiscardContents(RenderTexture* texture, bool color, bool depth);
    void ResolveOrGrab(int x, int y, int width, int height);
    void ClipRectToTexture(int& x, int& y, int& width, int& height) const;
    void SetTexelSizeFlip(bool positive);
    // Sampling back to the defaults with clamping and no anisotropy, applied.
    void ResetSettingsForReuse();

    void SetWidth(int width);
    void SetHeight(int height);
    void SetAntiAliasing(int antiAliasing);
    void SetDepthFormat(int depthFormat);
    void SetColorFormat(int colorFormat);
    void SetDimension(int dimension);
    void SetMipMap(bool mipMap);
    void SetGenerateMips(bool generateMips);
    void SetSRGB(bool sRGB);
    void SetVRUsage(int usage);
    void SetShadowSamplingMode(int mode) { m_ShadowSamplingMode = mode; }
    void SetVolumeDepth(int depth) { m_VolumeDepth = depth; }
    void SetRandomWrite(bool randomWrite) { m_RandomWrite = randomWrite; }
    void SetDiscardable(bool discardable) { m_Discardable = discardable; }
    void SetDepthOption(bool depthOption) { m_DepthOption = depthOption; }
    void SetFlipOnActivate(bool flip) { m_FlipOnActivate = flip; }

    int GetAntiAliasing() const { return m_AntiAliasing; }
    int GetDepthFormat() const { return m_DepthFormat; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetVRUsage() const { return m_VRUsage; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGB() const { return m_SRGB; }
    bool IsDiscardable() const { return m_Discardable; }
    bool GetDepthOption() const { return m_DepthOption; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTextureID; }
    std::int64_t GetAccountedMemory() const { return m_AccountedMemory; }
    RenderSurfaceBase* GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceBase* GetResolveSurface() const { return m_ResolveSurface; }
    RenderSurfaceBase* GetDepthSurface() const { return m_DepthSurface; }
    // The surface holding single-sampled colour: the resolve surface when
    // there is one.
    RenderSurfaceBase* GetReadableColorSurface() const
    {
        return m_ResolveSurface != nullptr ? m_ResolveSurface : m_ColorSurface;
    }

    // Runtime memory size of the current settings (64 bits: large
    // multisampled targets overflow 32).
    std::int64_t CalculateMemorySize() const;
    // The same for a single-sampled target without mips that does not exist
    // yet.
    static std::int64_t EstimateMemorySize(int width, int height, int colorFormat, int depthFormat, bool cube);

protected:
    explicit RenderTexture(MemoryLabel label);
    ~RenderTexture() override;

private:
    friend struct ObjectClass<RenderTexture>;

    bool IsDepthOnly() const;
    void JoinList();
    void LeaveList();
    void UpdateTexelSizeAndMipCount();
    // Logs the refusal on a created texture; true when the caller may go on.
    bool CheckNotCreated(const char* what) const;

    std::int32_t m_Width = 256;
    std::int32_t m_Height = 256;
    std::int32_t m_AntiAliasing = 1;
    std::int32_t m_VolumeDepth = 1;
    std::int32_t m_ColorFormat = 0;
    std::int32_t m_DepthFormat = 2;
    std::int32_t m_Dimension = kRTDimension2D;
    std::int32_t m_ShadowSamplingMode = 2;
    std::int32_t m_VRUsage = 0;
    bool m_MipMap = false;
    bool m_GenerateMips = true;
    bool m_SRGB = false;
    bool m_RandomWrite = false;
    bool m_Discardable = false;
    bool m_DepthOption = false;
    bool m_FlipOnActivate = true;
    bool m_DepthTextureRegistered = false;
    bool m_InList = false;
    TextureID m_SecondaryTextureID = 0;
    RenderSurfaceBase* m_ColorSurface = nullptr;
    RenderSurfaceBase* m_ResolveSurface = nullptr;
    RenderSurfaceBase* m_DepthSurface = nullptr;
    std::int64_t m_AccountedMemory = 0;
    RenderTexture* m_ListPrevious = nullptr;
    RenderTexture* m_ListNext = nullptr;
};

// Binds a texture on a sheet with scale (1, 1) and offset (0, 0).
void SetTextureScaleOffsetProperty(ShaderPropertySheet& sheet, std::int32_t name, Texture* texture);

void RegisterRenderTextureClass();
