#pragma once
// Texture: the abstract base of every texture asset (class id 27, under
// NamedObject). It owns the sampling settings and the device texture id,
// taken from the current graphics device when the object is constructed (0
// when there is no device), and the fixed order of the texture operations
// that the concrete textures fill in. The base keeps what those classes
// share; the pixel-holding classes build on it.
//
// Main thread, like every object; the id counter itself is atomic.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Textures/GLTextureSettings.h"

#include <cstdint>

class ImageReference;

class Texture : public NamedObject
{
    ORVAN_OBJECT_CLASS(Texture, NamedObject, 27, "Texture", true)
    ORVAN_DECLARE_SERIALIZE(Texture)

public:
    // Frees the id on the device and sets it to 0.
    void CleanupBeforeDestroy() override;
    // Clamps the sampling settings.
    void CheckConsistency() override;
    // Usage mode and stored colour space back to 0.
    void Reset() override;

    // Texture operations, in their fixed order.
    virtual void ApplySettings() {}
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

    int GetUsageMode() const { return m_LightmapFormat; }
    int GetStoredColorSpace() const { return m_ColorSpace; }

protected:
    explicit Texture(MemoryLabel label);
    ~Texture() override = default;

    GLTextureSettings m_TextureSettings;
    TextureID m_TextureID = 0;
    void* m_SharedPixelData = nullptr;
    std::int32_t m_LightmapFormat = 0;
    std::int32_t m_ColorSpace = 0;
    std::int32_t m_Reserved = 0;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    std::int32_t m_MipCount = 1;
};

// Enters Texture into the class registration table.
void RegisterTexturesClasses();
