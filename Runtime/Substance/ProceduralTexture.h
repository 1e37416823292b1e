#pragma once
// ProceduralTexture: a texture that holds one output of a procedural
// material (class id 186, under Texture). Its pixels come from baked data
// stored with it, from an image the procedural-material service computed,
// or, until either exists, from a one-pixel placeholder. It keeps the
// output's description for linking and computation.
//
// Baked data shorter than the mip chain its parameters describe is treated
// as absent (logged, placeholder). Main thread; images computed elsewhere
// arrive through the service's main-thread step.

#include "Runtime/Substance/ProceduralMaterialData.h"
#include "Runtime/Textures/Texture.h"

#include <cstdint>
#include <vector>

class ProceduralMaterial;
struct SubstanceOutputImage;

// What a device texture holds or baked data describes; format 62 marks that
// there is nothing.
struct TextureParameters
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t mipLevels = 0;
    std::int32_t textureFormat = 62;

    static const char* GetTypeString() { return "TextureParameters"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class ProceduralTexture : public Texture
{
    ORVAN_OBJECT_CLASS(ProceduralTexture, Texture, 186, "ProceduralTexture", false)
    ORVAN_DECLARE_SERIALIZE(ProceduralTexture)

public:
    // Deletes the device texture, then the texture base's clean-up.
    void CleanupBeforeDestroy() override;
    // Binds the description to this texture and uploads baked data or the
    // placeholder.
    void FinishLoad(AwakeFromLoadMode mode) override;
    void FinishLoadThreaded() override { UpdateFormat(); }

    bool HasMipMap() const override { return m_Uploaded.mipLevels != 1; }
    int GetMipmapCount() const override { return m_Uploaded.mipLevels; }
    int GetGPUWidth() const override { return m_Uploaded.width; }
    int GetGPUHeight() const override { return m_Uploaded.height; }
    int GetDataWidth() const override { return m_Uploaded.width; }
    int GetDataHeight() const override { return m_Uploaded.height; }
    int GetDimension() const override { return 2; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override { ReloadToDevice(); }
    // The pixel read-back behind GetPixels32: only RAW outputs of readable
    // materials, from their CPU copy; otherwise a warning naming the cause,
    // then "Texture data not accessible.", and false.
    bool ExtractImage(ImageReference* destination, int blitMode, bool fitMipToDestination,
                      int imageIndex) const override;

    // The description's texture format from Format; usage mode 3 becomes 4.
    void UpdateFormat();
    // Uploads a computed image; the caller keeps and frees its pixels.
    void UploadSubstanceOutput(SubstanceOutputImage& image);
    // A new texture owned by material that stands in for source once it has
    // pixels (its first upload rebinds material's properties to it).
    static ProceduralTexture* CreateCopy(ProceduralTexture& source, ProceduralMaterial* material);
    void DeleteDeviceTexture();
    // After the quality level changed: baked data again (from the file when
    // it was emptied by the upload).
    void ReloadToDevice();
    void ResetUploadedParameters() { m_Uploaded = TextureParameters(); }
    void UploadBakedData();
    void UploadPlaceholder();
    void RebindToMaterial();

    ProceduralOutputDesc& GetOutputDesc() { return m_Desc; }
    const ProceduralOutputDesc& GetOutputDesc() const { return m_Desc; }
    int GetUploadState() const { return m_Desc.uploadState; }
    const TextureParameters& GetUploadedParameters() const { return m_Uploaded; }
    ProceduralMaterial* GetOwningMaterial() const { return m_OwningMaterial; }
    void SetOwningMaterial(ProceduralMaterial* material) { m_OwningMaterial = material; }
    std::int32_t GetSubstanceMaterialID() const { return m_SubstanceMaterial; }
    void SetSubstanceMaterialID(std::int32_t instanceID) { m_SubstanceMaterial = instanceID; }
    TextureID GetReplacedTextureID() const { return m_ReplacedTextureID; }

    // Baked pixels (tools and tests; also the CPU copy of readable RAW
    // outputs).
    const std::vector<std::uint8_t>& GetBakedData() const { return m_BakedData; }
    const TextureParameters& GetBakedParameters() const { return m_BakedParameters; }
    void SetBakedData(std::vector<std::uint8_t> data, const TextureParameters& parameters);

protected:
    explicit ProceduralTexture(MemoryLabel label);
    ~ProceduralTexture() override = default;

private:
    // Baked data that covers the whole chain its parameters describe; short
    // data is logged once per upload attempt.
    bool HasCompleteBakedData() const;
    void ApplyDeviceSettings(bool hasMipMap, int colorSpace, int width, int height);
    // The chain to the device under this texture's id, registered as ours.
    void UploadPixels(const std::uint8_t* data, std::int64_t size, const TextureParameters& shape,
                      std::uint32_t uploadFlags);

    std::int32_t m_SubstanceMaterial = 0;
    ProceduralMaterial* m_OwningMaterial = nullptr;
    TextureParameters m_Uploaded;
    std::vector<std::uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;
    TextureID m_ReplacedTextureID = 0;
    ProceduralOutputDesc m_Desc;
};

// Engine texture format of a stored Format (0 to 3) and of a kit output
// format; -1 for a kit format outside the table.
int ProceduralFormatToTextureFormat(int format);
int SubstanceKitFormatToTextureFormat(int kitFormat);

void RegisterProceduralTextureClass();
