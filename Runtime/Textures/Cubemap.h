#pragma once
// Cubemap: a Texture2D whose pixel record holds six square faces (image
// index 0-5, each with the full mip chain), uploaded as one cube texture.
// Everything else (pixel access with the face as image index, apply, the
// serialized 2D fields) is the 2D texture's. The source textures the faces
// were made from are kept for reference only.

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

#include <vector>

class Cubemap : public Texture2D
{
    ORVAN_OBJECT_CLASS(Cubemap, Texture2D, 89, "Cubemap", false)
    ORVAN_DECLARE_SERIALIZE(Cubemap)

public:
    int GetImageCount() const override { return 6; }
    int GetDimension() const override { return 4; }

    // Square power-of-two faces only; always six images.
    bool InitTexture(int width, int height, TextureFormat format, int flags, int imageCount, int mipCount,
                     void* nativeTexture) override;
    void UploadTexture(bool full) override;
    void PrepareAsyncUploadRequest(AsyncUploadRequest& request) override;
    void RebuildMipMap() override;

    std::vector<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

protected:
    explicit Cubemap(MemoryLabel label);
    ~Cubemap() override = default;

private:
    friend struct ObjectClass<Cubemap>;

    std::vector<PPtr<Texture2D>> m_SourceTextures;
};

// The streamed cube map's upload: the six faces of one chain each.
bool UploadCubemapData(TextureID texture, const std::uint8_t* data, std::uint32_t totalSize, std::uint32_t faceSize,
                       int faceSide, TextureFormat format, int mipCount, std::uint32_t uploadFlags, int colorSpace,
                       GfxDevice& device);

void RegisterCubemapClass();
