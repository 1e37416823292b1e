#pragma once
// Texture: the abstract base of every texture asset (class id 27, under
// NamedObject). It owns the sampling settings and the device texture id,
// taken from the current graphics device when the object is constructed (0
// when there is no device), the fixed order of the texture operations that
// the concrete textures fill in, and the process-wide map from uploaded
// texture ids back to their textures (not the device's TextureIdMap, which
// maps ids to device records).
//
// The whole-population operations live here too: re-applying every
// texture's settings, the reload after a master texture limit change and
// after the device lost its resources.
//
// Main thread, like every object; the id counter itself is atomic.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Textures/GLTextureSettings.h"

#include <cstdint>

class ImageReference;
class SharedTextureData;

class Texture : public NamedObject
{
    ORVAN_OBJECT_CLASS(Texture, NamedObject, 27, "Texture", true)
    ORVAN_DECLARE_SERIALIZE(Texture)

public:
    // Leaves the id map, frees the id on the device and sets it to 0.
    void CleanupBeforeDestroy() override;
    // Clamps the sampling settings.
    void CheckConsistency() override;
    // Usage mode and stored colour space back to 0.
    void Reset() override;

    // Texture operations, in their fixed order.
    virtual void ApplySettings();
    virtual TextureID GetTextureID() const { return m_TextureID; }
    virtual int GetGPUWidth() const { return GetDataWidth(); }
    virtual int GetGPUHeight() const { return GetDataHeight(); }
    virtual bool HasSecondaryTextureID() const { return false; }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int GetMipmapCount() const { return m_MipCount; }
    virtual int GetShadowSamplingMode() const { return 2; }
    virtual bool CanUseNonPowerOfTwoSize() const { return false; }
    virtual bool IsUploadable() const { return true; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetImageCount() const { return 1; }
    // 2 for 2D, 3 for 3D, 4 for cube, 5 for a 2D array.
    virtual int GetDimension() const = 0;
    virtual void UnloadFromGfxDevice(bool force) = 0;
    virtual void UploadToGfxDevice() = 0;
    virtual bool ExtractImage(ImageReference* destination, int blitMode, bool fitMipToDestination,
                              int imageIndex) const = 0;

    // Each setter stores and applies only a changed value.
    void SetFilterMode(int mode);
    void SetAnisoLevel(int level);
    void SetWrapMode(int mode);
    void SetUsageMode(int mode);
    void SetStoredColorSpace(int colorSpace);
    void SetStoredColorSpaceNoApply(int colorSpace) { m_ColorSpace = colorSpace; }
    // Takes effect with the next ApplySettings.
    void SetMipBiasNoApply(float bias) { m_TextureSettings.m_MipBias = bias; }

    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    int GetUsageMode() const { return m_LightmapFormat; }
    int GetStoredColorSpace() const { return m_ColorSpace; }
    // The stored colour space in a linear project, else 0: what the device
    // is told.
    int GetActiveTextureColorSpace() const;
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }

    // A persistent texture whose file can still produce it.
    bool IsReloadableFromDisk() const;
    // Brings back from its file a texture whose pixels were dropped after
    // upload; false (nothing done) when pixelData is present or the texture
    // is readable.
    bool ReloadFromDiskIfNeeded(const SharedTextureData* pixelData, bool isReadable);

    // The id-to-texture map of uploaded ids. Registering an id already
    // present keeps the first texture.
    static void RegisterTextureID(TextureID id, Texture* texture);
    static void UnregisterTextureID(TextureID id, const Texture* texture);
    static Texture* FindTextureByID(TextureID id);

protected:
    explicit Texture(MemoryLabel label);
    ~Texture() override = default;

    // Sends the settings for one id (the main one or a texture's second).
    void ApplySettingsForID(TextureID id, bool hasMipMap, bool isNonPowerOfTwo) const;

    GLTextureSettings m_TextureSettings;
    TextureID m_TextureID = 0;
    SharedTextureData* m_SharedPixelData = nullptr;
    std::int32_t m_LightmapFormat = 0;
    std::int32_t m_ColorSpace = 0;
    std::int32_t m_Reserved = 0;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    std::int32_t m_MipCount = 1;
};

// Every live texture re-applies its settings (the anisotropy limits changed).
void ApplySettingsToAllTextures();
// The walk after a master texture limit change: every uploadable texture
// that is not procedural is unloaded and uploaded at the new limit.
void ReloadTexturesForMasterTextureLimit();
// The same walk after the device lost its resources.
void ReloadAllTextures(bool unload, bool reload, bool force);

// Sprites regenerate their texture coordinates after a texture reload (GPU
// sizes may have changed); sprites install the refresh when they exist.
using SpriteRefreshFunction = void (*)();
void SetSpriteRenderDataRefresh(SpriteRefreshFunction refresh);

// Enters Texture and Texture2D into the class registration table.
void RegisterTexturesClasses();
