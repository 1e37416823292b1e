/*
 * Moves the pixels of a substance output onto the graphics device and keeps track of what is
 * there. Loading uploads stored baked bytes if they are complete and a one-texel placeholder
 * otherwise; a finished generation later replaces either through UploadSubstanceOutput. The upload
 * state and the device flag in m_Desc, with the shape in m_Uploaded, decide which of these steps
 * run. A copy made for a cloned material takes the source's place in that material's texture slots
 * only when its own first pixels have gone up. Script reads are served from m_BakedData, not from
 * the device.
 */
#include "Runtime/Substance/ProceduralTexture.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/SubstanceOutputImage.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture2D.h"

#include <bit>

namespace
{
constexpr int kRGBA32 = int(TextureFormat::RGBA32);
constexpr int kARGB32 = int(TextureFormat::ARGB32);

bool IsPowerOfTwo(int value)
{
    // The sign test must come first: cast to unsigned, the lowest int has exactly one bit set and
    // would pass.
    return value > 0 && std::has_single_bit(static_cast<unsigned>(value));
}

// Tries the direct owner, then the stored material id. The empty string at the end keeps the
// result valid for a %s in the log messages.
const char* MaterialName(const ProceduralTexture& texture)
{
    if (ProceduralMaterial* material = texture.GetOwningMaterial())
        return material->GetName();
    if (auto* material = ObjectCast<ProceduralMaterial>(FindObjectInIDMap(texture.GetSubstanceMaterialID())))
        return material->GetName();
    return "";
}
} // namespace

// Maps the serialized Format field. Values 1 and 3 both give RGBA32; 0 and anything unlisted fall
// to the four-channel PVRTC format.
int ProceduralFormatToTextureFormat(int format)
{
    switch (format)
    {
    case 1:
    case 3: return kRGBA32;
    case 2: return int(TextureFormat::PVRTC_RGB_4BPP);
    default: return int(TextureFormat::PVRTC_RGBA_4BPP);
    }
}

// Uses the kit's numbering, which differs from the Format field: 1 is DXT1 here but RGBA32 in
// ProceduralFormatToTextureFormat. The result -1 marks a format that UploadSubstanceOutput must
// report and replace.
int SubstanceKitFormatToTextureFormat(int kitFormat)
{
    switch (kitFormat)
    {
    case 0: return kRGBA32;
    case 1: return int(TextureFormat::DXT1);
    case 7: return int(TextureFormat::PVRTC_RGBA_4BPP);
    case 11: return int(TextureFormat::ETC1_RGB8);
    case 17: return int(TextureFormat::DXT5);
    default: return -1;
    }
}

template <class TransferFunction>
void TextureParameters::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout, so moving one changes how existing data is
    // read.
    transfer.Transfer(width, "width");
    transfer.Transfer(height, "height");
    transfer.Transfer(mipLevels, "mipLevels");
    transfer.Transfer(textureFormat, "textureFormat");
}

ProceduralTexture::ProceduralTexture(MemoryLabel label) : Texture(label)
{
}

template <class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The member is a bare instance id, so a temporary PPtr carries it through the transfer and
    // the id is copied back only when the pass may have changed it.
    PPtr<ProceduralMaterial> material(m_SubstanceMaterial);
    transfer.Transfer(material, "m_SubstanceMaterial");
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        if (transfer.IsWritingBack())
            m_SubstanceMaterial = material.GetInstanceID();
        // A remapping pass needs references only, so it leaves before the plain data.
        return;
    }
    else
    {
        if constexpr (TransferFunction::kIsReading)
            m_SubstanceMaterial = material.GetInstanceID();
        // Formats outside 0 to 3 are stored and read as 0 (compressed).
        if (m_Desc.Format < 0 || m_Desc.Format > 3)
            m_Desc.Format = 0;
        transfer.Transfer(m_Desc.m_SubstanceTextureUID, "m_SubstanceTextureUID");
        transfer.Transfer(m_Desc.Type, "Type");
        transfer.Transfer(m_Desc.AlphaSource, "AlphaSource");
        transfer.Transfer(m_Desc.m_AlphaSourceUID, "m_AlphaSourceUID");
        transfer.Transfer(m_Desc.AlphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
        transfer.Transfer(m_Desc.m_AlphaSourceIsInverted, "m_AlphaSourceIsInverted");
        // The two bools before this take one byte each; aligning here keeps the following integers
        // at the same place for reading and writing.
        transfer.Align();
        transfer.Transfer(m_Desc.m_Mipmaps, "m_Mipmaps");
        transfer.Transfer(m_Desc.Format, "Format");
        // The earlier clamp covers the value about to be written; this one covers the value just
        // read.
        if (m_Desc.Format < 0 || m_Desc.Format > 3)
            m_Desc.Format = 0;
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_BakedData, "m_BakedData");
        transfer.Align();
        transfer.Transfer(m_BakedParameters, "m_BakedParameters");
        transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    }
}

ORVAN_IMPLEMENT_SERIALIZE(ProceduralTexture)

void ProceduralTexture::CleanupBeforeDestroy()
{
    // The device texture goes first, while this object and its texture id are still intact.
    DeleteDeviceTexture();
    Super::CleanupBeforeDestroy();
}

void ProceduralTexture::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    // The id is not serialized in the description, so it is filled in after each load.
    m_Desc.textureInstanceID = GetInstanceID();
    if ((int(mode) & 2) == 0)
        (void)DereferenceInstanceID(m_SubstanceMaterial);
    // Both a width and bytes are required. UploadBakedData empties the bytes but keeps the width,
    // so a later call takes the other branch and leaves a finished upload alone.
    if (m_BakedParameters.width != 0 && !m_BakedData.empty())
    {
        // Baked data may replace a placeholder but never pixels that are already baked or
        // generated.
        if (m_Desc.uploadState == kSubstanceUploadNothing || m_Desc.uploadState == kSubstanceUploadPlaceholder)
        {
            if (HasCompleteBakedData())
                UploadBakedData();
            else if (m_Desc.uploadState == kSubstanceUploadNothing)
                UploadPlaceholder();
        }
    }
    else if (m_Desc.uploadState == kSubstanceUploadNothing)
    {
        UploadPlaceholder();
    }
    UpdateFormat();
}

void ProceduralTexture::UpdateFormat()
{
    // Derived from Format, so it has to be recomputed whenever Format is loaded.
    m_Desc.textureFormat = ProceduralFormatToTextureFormat(m_Desc.Format);
    // A value of 3 becomes 4 before it is mirrored into usageMode, so the two fields agree after
    // this call.
    if (m_LightmapFormat == 3)
        m_LightmapFormat = 4;
    m_Desc.usageMode = m_LightmapFormat;
}

bool ProceduralTexture::HasCompleteBakedData() const
{
    const TextureParameters& p = m_BakedParameters;
    // The short circuit matters: the mip count is computed only for sides already known to be
    // positive and within the limit.
    const bool sizeValid = p.width > 0 && p.height > 0 && p.width <= kMaxTextureSide && p.height <= kMaxTextureSide &&
                           p.mipLevels >= 1 && p.mipLevels <= CalculateFullMipCount(p.width, p.height);
    const std::int64_t chain =
        sizeValid ? CalculateMipMapSize(p.width, p.height, static_cast<TextureFormat>(p.textureFormat), p.mipLevels)
                  : 0;
    // The bytes may exceed the chain but not fall short. A 4x4 RGBA32 texture with three levels
    // needs 64 + 16 + 4 = 84 bytes, so 64 bytes are refused. A chain size of zero is refused too.
    if (sizeValid && chain > 0 && std::int64_t(m_BakedData.size()) >= chain)
        return true;
    // Uploading would read past the end of the stored bytes.
    ReportLogEntry(Format("ProceduralTexture '%s': baked data of %zu bytes does not hold the %dx%d chain of %d mip "
                          "levels in format %d it describes; it is ignored",
                          GetName(), m_BakedData.size(), p.width, p.height, p.mipLevels, p.textureFormat)
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
    return false;
}

void ProceduralTexture::ApplyDeviceSettings(bool hasMipMap, int colorSpace, int width, int height)
{
    if (GfxDevice* device = GetGfxDevice())
        m_TextureSettings.Apply(*device, m_TextureID, 2, hasMipMap, colorSpace, GetShadowSamplingMode(),
                                !IsPowerOfTwo(width) || !IsPowerOfTwo(height));
}

void ProceduralTexture::UploadPixels(const std::uint8_t* data, std::int64_t size, const TextureParameters& shape,
                                     std::uint32_t uploadFlags)
{
    // Both sides must be nonzero here. Callers ensure it, through HasCompleteBakedData for baked
    // data and through the zero-size return for generated output.
    m_TexelSizeX = 1.0f / float(shape.width);
    m_TexelSizeY = 1.0f / float(shape.height);
    UploadTextureDataParams params;
    params.textureID = m_TextureID;
    params.data = data;
    params.dataSize = size;
    params.width = shape.width;
    params.height = shape.height;
    params.mipCount = shape.mipLevels;
    params.format = static_cast<TextureFormat>(shape.textureFormat);
    params.uploadFlags = uploadFlags;
    params.usageMode = m_LightmapFormat;
    params.colorSpace = GetActiveTextureColorSpace();
    params.masterTextureLimit = GetMasterTextureLimit();
    params.device = GetGfxDevice();
    UploadTexture2DData(params);
    RegisterTextureID(m_TextureID, this);
    // From here on DeleteDeviceTexture has something to free; without the flag it would return
    // early and leave the texture on the device.
    m_Desc.textureFlags |= kSubstanceTextureHasDevice;
}

void ProceduralTexture::UploadBakedData()
{
    // The upload below creates a texture, so any earlier one under the same id is removed first.
    // This also resets the upload state, which is why the state is set only after the upload.
    DeleteDeviceTexture();
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    UploadPixels(m_BakedData.data(), std::int64_t(m_BakedData.size()), m_BakedParameters, kUploadTextureCreate);
    m_Desc.uploadState = kSubstanceUploadBaked;
    ApplyDeviceSettings(m_BakedParameters.mipLevels != 1, GetActiveTextureColorSpace(), m_BakedParameters.width,
                        m_BakedParameters.height);
    // Remembered so that a generated output can be compared with this shape in
    // UploadSubstanceOutput.
    m_Uploaded = m_BakedParameters;
    // The pixels now live on the device; the vector keeps its memory for
    // the next readable copy.
    m_BakedData.clear();
}

void ProceduralTexture::UploadPlaceholder()
{
    DeleteDeviceTexture();
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // One texel is enough to give the texture id something to sample until real pixels arrive.
    static constexpr std::uint8_t kPixel[4] = {0xFF, 0x00, 0x00, 0xFF};
    GfxTextureUploadDesc desc;
    desc.width = 1;
    desc.height = 1;
    desc.format = kARGB32;
    desc.mipCount = 1;
    desc.uploadFlags = kUploadTextureCreate;
    desc.usageMode = m_LightmapFormat;
    device->UploadTexture2D(m_TextureID, 2, kPixel, sizeof(kPixel), desc);
    RegisterTextureID(m_TextureID, this);
    m_Desc.textureFlags |= kSubstanceTextureHasDevice;
    // Unlike the baked and generated states, this one still lets FinishLoad upload baked data over
    // it.
    m_Desc.uploadState = kSubstanceUploadPlaceholder;
    ApplyDeviceSettings(false, 0, 1, 1);
}

void ProceduralTexture::UploadSubstanceOutput(SubstanceOutputImage& image)
{
    // Zero stands for a full chain: 512x256 gives 10 levels, from 512 down to 1. The count is
    // written back into the caller's image.
    if (image.mipCount == 0)
        image.mipCount = static_cast<std::uint8_t>(CalculateFullMipCount(image.width, image.height));
    int format = SubstanceKitFormatToTextureFormat(image.format);
    if (format < 0)
    {
        ReportLogEntry(
            Format("Substance output format %d is not supposed to be generated by the Substance engine", image.format)
                .c_str(),
            0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        // After the report, the output is still uploaded, with its bytes taken as RGBA32.
        format = kRGBA32;
    }
    const TextureParameters parameters{image.width, image.height, image.mipCount, format};
    // Width, height, level count and format must all match for the pixels to go up as an update;
    // any difference deletes the device texture and creates a new one.
    const bool sameShape = parameters.width == m_Uploaded.width && parameters.height == m_Uploaded.height &&
                           parameters.mipLevels == m_Uploaded.mipLevels &&
                           parameters.textureFormat == m_Uploaded.textureFormat;
    if (!sameShape)
        DeleteDeviceTexture();
    GfxDevice* device = GetGfxDevice();
    // Nothing past this point runs without a device or pixels to size, so a pending rebind stays
    // pending for a later output.
    if (device == nullptr || image.width == 0 || image.height == 0)
        return;

    UploadPixels(image.pixels,
                 CalculateMipMapSize(image.width, image.height, static_cast<TextureFormat>(format), image.mipCount),
                 parameters, sameShape ? kUploadTextureUpdate : kUploadTextureCreate);
    m_Uploaded = parameters;

    // A CPU copy is kept only for readable materials and uncompressed output, which is what
    // ExtractImage can serve.
    if (m_OwningMaterial != nullptr && m_OwningMaterial->GetSubstanceData().HasFlag(kSubstanceReadable) &&
        format == kRGBA32 && image.pixels != nullptr)
    {
        // Only the top level is copied: 256x128 takes 131072 bytes. The cast makes the
        // multiplication run in size_t rather than int.
        const std::size_t topBytes = std::size_t(image.width) * image.height * 4;
        m_BakedData.assign(image.pixels, image.pixels + topBytes);
        m_BakedParameters = parameters;
    }
    // Rebinding waits until the upload is done, so the material keeps showing the source texture
    // until this one has pixels.
    if ((m_Desc.textureFlags & kSubstanceTextureRebindPending) != 0)
        RebindToMaterial();
    ApplyDeviceSettings(image.mipCount != 1, GetActiveTextureColorSpace(), image.width, image.height);
    m_Desc.uploadState = kSubstanceUploadGenerated;
}

void ProceduralTexture::RebindToMaterial()
{
    ProceduralMaterial* material = m_OwningMaterial;
    if (material != nullptr)
    {
        // The property sheet is brought up to date and made private to this material before it is
        // searched; otherwise the new textures would also reach materials sharing the data.
        material->BuildProperties();
        material->UnshareMaterialData();
        // Names are gathered first and set afterwards, so SetTexture does not change the sheet
        // while it is being walked.
        std::vector<std::int32_t> names;
        if (const SharedMaterialData* data = material->GetSharedMaterialData())
        {
            const ShaderPropertySheet& sheet = data->properties;
            for (int i = sheet.GetKindBegin(kShaderPropTexture); i < sheet.GetKindEnd(kShaderPropTexture); ++i)
            {
                const ShaderTextureRecord& record =
                    sheet.GetTextureRecord(int(sheet.GetDescriptor(i) & kShaderPropOffsetMask));
                // The comparison uses the source's texture id saved by CreateCopy. One texture may
                // fill several slots, and each of them is switched.
                if (record.entry.texture == m_ReplacedTextureID)
                    names.push_back(sheet.GetName(i));
            }
        }
        for (std::int32_t name : names)
            material->SetTexture(name, this);
    }
    // Cleared even without an owning material or a matching slot, so the search is not repeated on
    // every output.
    m_Desc.textureFlags &= ~kSubstanceTextureRebindPending;
}

// Makes a separate texture for a cloned material. It takes the source's description and settings
// but no pixels, and it waits for its first upload before replacing the source. Returns null if
// the object cannot be created; a null material leaves the copy without an owner.
ProceduralTexture* ProceduralTexture::CreateCopy(ProceduralTexture& source, ProceduralMaterial* material)
{
    auto* copy = static_cast<ProceduralTexture*>(Produce(kClassID, 0, kMemTexture, ObjectCreationMode::Default));
    if (copy == nullptr)
        return nullptr;
    copy->Reset();
    copy->m_SubstanceMaterial = material != nullptr ? material->GetInstanceID() : 0;
    copy->m_OwningMaterial = material;
    // The whole description is copied first and the fields that belong to one object are
    // overwritten below, so this line must stay ahead of them.
    copy->m_Desc = source.m_Desc;
    // Counts as generated if the source has a recorded upload shape.
    copy->m_Desc.generated = source.m_Uploaded.width != 0;
    copy->m_Desc.usageMode = source.m_LightmapFormat;
    copy->m_Desc.textureInstanceID = copy->GetInstanceID();
    // Device state belongs to the source.
    copy->m_Desc.uploadState = kSubstanceUploadNothing;
    // RebindToMaterial looks for this id to find the slots that still point at the source.
    copy->m_ReplacedTextureID = source.GetTextureID();
    copy->SetName(source.GetName());
    // The copy has no device texture of its own yet; an inherited device flag would make
    // DeleteDeviceTexture delete an id that was never uploaded.
    copy->m_Desc.textureFlags &= ~(kSubstanceTextureRebindPending | kSubstanceTextureHasDevice | 0x8u);
    copy->m_Desc.textureFlags |= kSubstanceTextureRebindPending;
    copy->m_LightmapFormat = source.m_LightmapFormat;
    copy->m_ColorSpace = source.m_ColorSpace;
    copy->m_TextureSettings = source.m_TextureSettings;
    return copy;
}

void ProceduralTexture::DeleteDeviceTexture()
{
    // Makes repeated calls harmless, which lets each upload path call this without checking first.
    if ((m_Desc.textureFlags & kSubstanceTextureHasDevice) == 0)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->DeleteTexture(m_TextureID);
    // Flag and state are reset even when no device exists. The state returning to nothing is what
    // lets FinishLoad upload again.
    m_Desc.textureFlags &= ~kSubstanceTextureHasDevice;
    m_Desc.uploadState = kSubstanceUploadNothing;
}

void ProceduralTexture::UnloadFromGfxDevice(bool force)
{
    (void)force;
    DeleteDeviceTexture();
}

void ProceduralTexture::ReloadToDevice()
{
    // A zero width means no baked shape was ever stored, so there is nothing to restore here.
    if (m_BakedParameters.width == 0)
        return;
    // UploadBakedData clears the bytes once they are on the device, so they have to be read from
    // disk again. An object that is not persistent has no such source and is left as it is.
    if (m_BakedData.empty())
    {
        PersistentManager* manager = GetPersistentManagerPtr();
        if (IsPersistent() && manager != nullptr)
            manager->ReloadFromDisk(*this);
        return;
    }
    if (HasCompleteBakedData())
        UploadBakedData();
}

void ProceduralTexture::SetBakedData(std::vector<std::uint8_t> data, const TextureParameters& parameters)
{
    // Stores without checking or uploading; HasCompleteBakedData tests the bytes against the shape
    // before they go to the device.
    m_BakedData = std::move(data);
    m_BakedParameters = parameters;
}

bool ProceduralTexture::ExtractImage(ImageReference* destination, int blitMode, bool fitMipToDestination,
                                     int imageIndex) const
{
    (void)fitMipToDestination;
    (void)imageIndex;
    // A missing destination fails silently; the refusals below are logged.
    if (destination == nullptr || destination->GetImageData() == nullptr)
        return false;
    bool readable = true;
    // Only Format 1 passes. Format 3 also maps to RGBA32 but is refused here.
    if (m_Desc.Format != 1)
    {
        ReportLogEntry(Format("Substance %s should be set to RAW in order to use GetPixels32 on its texture outputs.",
                              MaterialName(*this))
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        readable = false;
    }
    else if (m_OwningMaterial != nullptr && !m_OwningMaterial->GetSubstanceData().HasFlag(kSubstanceReadable))
    {
        ReportLogEntry(Format("The isReadable property of Substance %s should be set to true in order to use "
                              "GetPixels32 on its texture outputs.",
                              MaterialName(*this))
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        readable = false;
    }
    const TextureParameters& p = m_BakedParameters;
    // A readable texture may still hold no bytes, for example after UploadBakedData cleared them.
    // Only the top level is needed, and the product is computed in 64 bits so that large sides
    // cannot overflow int.
    const bool copyHeld = !m_BakedData.empty() && (p.textureFormat == kRGBA32 || p.textureFormat == kARGB32) &&
                          p.width > 0 && p.height > 0 &&
                          std::uint64_t(m_BakedData.size()) >= std::uint64_t(p.width) * std::uint64_t(p.height) * 4;
    if (!readable || !copyHeld)
    {
        ReportLogEntry("Texture data not accessible.", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return false;
    }
    // Wraps the stored bytes without copying them. The const_cast is needed for the constructor,
    // and the wrapper serves only as a blit source, so this const method leaves the pixels
    // unchanged.
    const ImageReference copy(p.width, p.height, p.width * 4, static_cast<TextureFormat>(p.textureFormat),
                              const_cast<std::uint8_t*>(m_BakedData.data()));
    if (destination->GetFormat() == TextureFormat::RGBA32)
    {
        destination->BlitImage(copy, static_cast<ImageBlitMode>(blitMode));
        return true;
    }
    // Other destination formats go through an RGBA32 image first, so the final blit always starts
    // from one layout whether the held copy is RGBA32 or ARGB32.
    Image rgba(p.width, p.height, TextureFormat::RGBA32);
    rgba.BlitImage(copy, ImageBlitMode::Copy);
    destination->BlitImage(rgba, static_cast<ImageBlitMode>(blitMode));
    return true;
}

void RegisterProceduralTextureClass()
{
    RegisterEngineClassCallbacks(ProceduralTexture::kClassID, &ObjectClass<ProceduralTexture>::RegisterRTTI, nullptr,
                                 nullptr, nullptr);
}
