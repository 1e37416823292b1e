#include "Runtime/Textures/Texture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Serialization/TransferFunctions.h"

namespace
{
int s_MasterTextureLimit = 0;
int s_AnisotropicFilteringMode = 0;
} // namespace

Texture::Texture(MemoryLabel label) : NamedObject(label)
{
    if (GfxDevice* device = GetGfxDevice())
        m_TextureID = device->CreateTextureID();
}

template <class TransferFunction>
void Texture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

ORVAN_IMPLEMENT_SERIALIZE(Texture)

void Texture::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    if (m_TextureID == 0)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->FreeTextureID(m_TextureID);
    m_TextureID = 0;
}

void Texture::Reset()
{
    Super::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

void SetMasterTextureLimit(int limit, bool reloadTextures)
{
    (void)reloadTextures;
    s_MasterTextureLimit = limit;
}

int GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}

void SetAnisotropicFilteringMode(int mode, bool force)
{
    if (mode == s_AnisotropicFilteringMode && !force)
        return;
    s_AnisotropicFilteringMode = mode;
}

int GetAnisotropicFilteringMode()
{
    return s_AnisotropicFilteringMode;
}

void RegisterTexturesClasses()
{
    RegisterEngineClassCallbacks(Texture::kClassID, &ObjectClass<Texture>::RegisterRTTI, nullptr, nullptr, nullptr);
}
