#include "Runtime/Textures/Texture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Serialization/TransferFunctions.h"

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

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    Super::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

void RegisterTexturesClasses()
{
    RegisterEngineClassCallbacks(Texture::kClassID, &ObjectClass<Texture>::RegisterRTTI, nullptr, nullptr, nullptr);
}
