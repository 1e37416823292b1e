/*
 * Creates and frees the two objects through which the GI kit reaches an output texture, and builds
 * the zeroed engine textures that GI texels are stored in. The updater carries the destination
 * address and row layout, and the texture object is made around it and hands it out on request, so
 * the updater comes first. Both come from GIKit::New and end in GIKit::Delete inside their own
 * Release, so neither may be touched after that call. CreateGITexture stands apart from the pair.
 */
#include "Runtime/GI/Enlighten/OrvanGPUTexture.h"

#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/GI/Enlighten/OrvanGPUTextureUpdater.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cstring>

namespace
{
constexpr int kGIHideFlags = 61;
constexpr int kUsageNormal = 0;
constexpr int kUsageRGBMLightmap = 2;
constexpr int kColorSpaceLinear = 0;
constexpr int kColorSpaceSRGB = 1;
constexpr int kFilterPoint = 0;
}  // namespace

OrvanGPUTextureUpdater::OrvanGPUTextureUpdater(int kind, int rowPitch, void* destination, int width, int height,
                                               int colorSpace, int format, int outputIndex)
    : m_Kind(kind),
      m_RowPitch(rowPitch),
      m_Width(width),
      m_Height(height),
      m_Destination(destination),
      m_ColorSpace(colorSpace),
      m_Format(format),
      m_OutputIndex(outputIndex)
{
}

void OrvanGPUTextureUpdater::Release()
{
    GIKit::Delete(this);
}

OrvanGPUTextureUpdater* CreateOrvanGPUTextureUpdater(int kind, int rowPitch, void* destination, int width, int height,
                                                     int colorSpace, int format, int outputIndex)
{
    return GIKit::New<OrvanGPUTextureUpdater>(kind, rowPitch, destination, width, height, colorSpace, format, outputIndex);
}

void OrvanGPUTexture::Release()
{
    // The updater goes first, because m_Updater lives in the memory that the Delete below gives
    // back.
    if (m_Updater != nullptr)
        m_Updater->Release();
    m_Updater = nullptr;
    GIKit::Delete(this);
}

GIKit::IGpuTextureUpdater* OrvanGPUTexture::GetUpdater()
{
    return m_Updater;
}

OrvanGPUTexture* CreateOrvanGPUTexture(OrvanGPUTextureUpdater* updater)
{
    if (updater == nullptr)
        return nullptr;
    return GIKit::New<OrvanGPUTexture>(updater);
}

Texture2D* CreateGITexture(int width, int height, int type, const char* name)
{
    auto* texture = static_cast<Texture2D*>(Produce(Texture2D::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->FinishLoad(AwakeFromLoadMode::Created);
    texture->SetHideFlags(kGIHideFlags);
    // A failed InitTexture skips just the clearing and Apply; name, usage and colour space are
    // still set and the caller still gets the texture.
    const bool initialised = texture->InitTexture(width, height, TextureFormat::RGBA32, 0, 1, -1, nullptr);
    texture->SetName(name);
    const bool rgbm = type == kGITextureEmission || type == kGITextureIrradiance;
    texture->SetUsageMode(rgbm ? kUsageRGBMLightmap : kUsageNormal);
    texture->SetStoredColorSpaceNoApply(rgbm ? kColorSpaceLinear : kColorSpaceSRGB);
    if (initialised)
    {
        // Unsharing precedes GetPixelData so that the pointer cleared below belongs to the data as
        // it stands afterwards.
        texture->UnshareTextureData();
        if (auto* pixels = const_cast<SharedTextureData*>(texture->GetPixelData()))
            std::memset(pixels->GetData(), 0, std::size_t(pixels->GetDataSize()));
        texture->Apply(false, false);
    }
    // Filtering is chosen apart from RGBM: type 2 is RGBM and point-filtered, type 3 is RGBM with
    // the default filter.
    if (type == 0 || type == kGITextureAlbedo || type == kGITextureEmission || type == kGITextureInputLighting)
        texture->SetFilterMode(kFilterPoint);
    return texture;
}
